//===- BreakpointCommands.cpp - Breakpoint and watchpoint commands --------===//
//
// The breakpoints and watchpoints set by command are memory attributes on
// bytes of a memory space; these commands keep numbered tables of them,
// shared by all memory spaces. Numbers are never reused. Deleting clears
// the attribute bits of the bytes, so deleting one of two overlapping
// entries clears the attribute under both. Deleting an entry that is not
// in the table fails, and so does setting one beyond the 36-bit physical
// addresses of the space.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/Logging.h"
#include "vorn/Memory/PhysicalRange.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

using BreakKey = std::pair<vorn_Object *, uint64_t>;
/// Space, first address, length and kind bits (WatchRead, WatchWrite).
using WatchKey = std::tuple<vorn_Object *, uint64_t, uint64_t, unsigned>;

// Each kind of entry has two maps that mirror each other: key to number finds duplicates, number
// to key serves deletion by id and lists in number order. Every insertion or removal must change
// both.
struct Tables {
  std::map<BreakKey, int> Breakpoints;
  std::map<int, BreakKey> BreakpointIndex;
  std::map<WatchKey, int> Watchpoints;
  std::map<int, WatchKey> WatchpointIndex;
  int NextBreakpoint = 0;
  int NextWatchpoint = 0;
  /// The name of every space with entries, to tell a space that is gone.
  std::map<vorn_Object *, std::string> SpaceNames;
};

// The space may already be freed, so the pointer is only compared and never followed. The recorded
// name is looked up again: if it now belongs to no object, or to a new one at another address, the
// space is gone.
bool alive(const Tables &t, vorn_Object *space) {
  auto named = t.SpaceNames.find(space);
  return named != t.SpaceNames.end() &&
         vorn_objectForName(named->second.c_str()) == space;
}

/// The tables, without the entries of memory spaces that were disposed of
/// since the last command: their attributes went with them.
Tables &tables() {
  static Tables t;
  // erase returns the next position, so the iterator is advanced by hand only when an entry is
  // kept.
  for (auto it = t.BreakpointIndex.begin(); it != t.BreakpointIndex.end();) {
    if (alive(t, it->second.first)) {
      ++it;
      continue;
    }
    // The key is read from the index entry, so that entry has to be erased last.
    t.Breakpoints.erase(it->second);
    it = t.BreakpointIndex.erase(it);
  }
  for (auto it = t.WatchpointIndex.begin(); it != t.WatchpointIndex.end();) {
    if (alive(t, std::get<0>(it->second))) {
      ++it;
      continue;
    }
    t.Watchpoints.erase(it->second);
    it = t.WatchpointIndex.erase(it);
  }
  return t;
}

void remember(Tables &t, vorn_Object *space) {
  // Overwrites an older name on purpose: a new space can be allocated at the address of one that
  // was disposed of.
  t.SpaceNames[space] = space->Name ? space->Name : "";
}

// A null object gives false, so callers can pass the result of objectArg unchecked.
bool isMemorySpace(vorn_Object *obj) {
  const char *cls = obj ? vorn_nameForClass(vorn_classForObject(obj)) : nullptr;
  return cls && std::strcmp(cls, "MemorySpace") == 0;
}

/// "0x" and 16 zero-filled lower-case digits.
std::string address(uint64_t value) {
  // The text needs 2 + 16 characters and the terminator, 19 bytes in all. The value 0x1000 gives
  // 0x0000000000001000.
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
  return text;
}

int breakpointSet(cl::Interpreter *, const Named &named, const Positional &) {
  vorn_Object *space = cl::objectArg(named, "obj");
  if (!isMemorySpace(space)) {
    vorn_logError(space, "breakpoints can only be set on memory spaces");
    return 1;
  }
  uint64_t addr = uint64_t(cl::integerOr(named, "addr", 0));
  if (!memory::checkPhysicalRange(space, addr, 1))
    return 1;
  // This has to run before remember. It drops the entries of a dead space by its old name; once a
  // new space at the same address had been recorded, those entries would pass for live ones.
  Tables &t = tables();
  BreakKey key(space, addr);
  // Setting the same breakpoint twice succeeds without using up a number or logging.
  if (t.Breakpoints.count(key))
    return 0;
  // The attribute is what sends a fetch of this byte to the break manager of the space. The tables
  // only keep account of it.
  vorn_setMemAttr(space, addr, 1, voMA_Break);
  remember(t, space);
  int number = t.NextBreakpoint++;
  t.Breakpoints.emplace(key, number);
  t.BreakpointIndex.emplace(number, key);
  vorn_logInfo(space, "break %d set @ 0x%.8lx", number, (unsigned long)addr);
  return 0;
}

int breakpointDelete(cl::Interpreter *, const Named &named,
                     const Positional &) {
  Tables &t = tables();
  vorn_Object *space = cl::objectArg(named, "obj");
  int64_t addr = 0, id = 0;
  // An address counts only together with a space. With both given, the id is ignored, even when no
  // breakpoint is found at that address; an address alone falls through to the id.
  bool byAddress = space && cl::intArg(named, "addr", addr);
  auto entry = t.Breakpoints.end();
  if (byAddress) {
    entry = t.Breakpoints.find(BreakKey(space, uint64_t(addr)));
  } else if (cl::intArg(named, "id", id)) {
    auto indexed = t.BreakpointIndex.find(int(id));
    // The map is searched with the id cut to int, so the full value is compared as well:
    // 4294967296 is cut to 0 and would otherwise delete breakpoint 0.
    if (indexed != t.BreakpointIndex.end() && indexed->first == id)
      entry = t.Breakpoints.find(indexed->second);
  }
  if (entry == t.Breakpoints.end()) {
    errs() << "No such breakpoint\n";
    return -1;
  }
  // The entry supplies the space and address here and the number for the index below, so it is
  // erased last.
  vorn_clearMemAttr(entry->first.first, entry->first.second, 1, voMA_Break);
  t.BreakpointIndex.erase(entry->second);
  t.Breakpoints.erase(entry);
  return 0;
}

int breakpointList(cl::Interpreter *, const Named &, const Positional &) {
  Tables &t = tables();
  OutStream &os = outs();
  if (t.BreakpointIndex.empty()) {
    os << "No breakpoints currently set\n";
    return 0;
  }
  // The map is ordered by number, so the list follows the order of setting, with gaps where
  // entries were deleted: 0, 2 after deleting 1.
  for (const auto &entry : t.BreakpointIndex)
    os << std::to_string(entry.first) << " " << address(entry.second.second)
       << "\n";
  return 0;
}

/// The kind bits of a "kind" text; anything unknown watches writes.
unsigned watchKind(const char *text) {
  // The comparison is exact, so an upper-case R counts as unknown and watches writes.
  if (!text)
    return voMA_WatchWrite;
  if (std::strcmp(text, "r") == 0)
    return voMA_WatchRead;
  if (std::strcmp(text, "rw") == 0 || std::strcmp(text, "wr") == 0)
    return voMA_WatchRead | voMA_WatchWrite;
  return voMA_WatchWrite;
}

int watchpointSet(cl::Interpreter *, const Named &named, const Positional &) {
  vorn_Object *space = cl::objectArg(named, "obj");
  if (!isMemorySpace(space)) {
    vorn_logError(space, "watchpoints can only be set on memory spaces");
    return 1;
  }
  uint64_t addr = uint64_t(cl::integerOr(named, "addr", 0));
  // Without a len argument the watchpoint covers 4 bytes.
  int64_t len = 4;
  cl::intArg(named, "len", len);
  // Tested while still signed: as uint64_t a length of -1 would become 2^64 - 1. A length of 0
  // would put the last address, addr + len - 1, before the first.
  if (len <= 0) {
    vorn_logError(space, "watchpoint length %lld must be positive",
                  (long long)len);
    return 1;
  }
  if (!memory::checkPhysicalRange(space, addr, uint64_t(len)))
    return 1;
  unsigned kind = watchKind(cl::textArg(named, "kind"));
  Tables &t = tables();
  // Length and kind are part of the key, so w and rw on the same 4 bytes are two watchpoints with
  // their own numbers. Only an exact repeat is taken as already set.
  WatchKey key(space, addr, uint64_t(len), kind);
  if (t.Watchpoints.count(key))
    return 0;
  if (kind & voMA_WatchRead)
    vorn_setMemAttr(space, addr, uint64_t(len), voMA_WatchRead);
  if (kind & voMA_WatchWrite)
    vorn_setMemAttr(space, addr, uint64_t(len), voMA_WatchWrite);
  remember(t, space);
  int number = t.NextWatchpoint++;
  t.Watchpoints.emplace(key, number);
  t.WatchpointIndex.emplace(number, key);
  // The range is logged with its last byte included: address 0x1000 with length 4 reads 0x00001000
  // - 0x00001003.
  vorn_logInfo(space, "watch %d set @ 0x%.8lx - 0x%.8lx", number,
               (unsigned long)addr, (unsigned long)(addr + uint64_t(len) - 1));
  return 0;
}

int watchpointDelete(cl::Interpreter *, const Named &named,
                     const Positional &) {
  Tables &t = tables();
  // Numbers start at 0, so -1 matches no entry when the id is missing.
  int64_t id = -1;
  cl::intArg(named, "id", id);
  auto indexed = t.WatchpointIndex.find(int(id));
  // The full id is compared for the same reason as in breakpointDelete.
  if (indexed == t.WatchpointIndex.end() || indexed->first != id) {
    vorn_logError(nullptr, "No such watchpoint");
    return -1;
  }
  vorn_Object *space;
  uint64_t addr, len;
  unsigned kind;
  // The key is copied out so that the attributes can be cleared from its parts. Only the bits of
  // this kind are cleared, and a breakpoint on the same bytes keeps its own.
  std::tie(space, addr, len, kind) = indexed->second;
  if (kind & voMA_WatchRead)
    vorn_clearMemAttr(space, addr, len, voMA_WatchRead);
  if (kind & voMA_WatchWrite)
    vorn_clearMemAttr(space, addr, len, voMA_WatchWrite);
  // This erase still reads the key inside the index entry, so the index entry goes second.
  t.Watchpoints.erase(indexed->second);
  t.WatchpointIndex.erase(indexed);
  return 0;
}

int watchpointList(cl::Interpreter *, const Named &, const Positional &) {
  Tables &t = tables();
  OutStream &os = outs();
  if (t.WatchpointIndex.empty()) {
    os << "No watchpoints currently set\n";
    return 0;
  }
  // A read watchpoint on 4 bytes at 0x1000 ends in R-, a write one in -W and one for both in RW;
  // the second address is the last byte watched, 0x1003.
  for (const auto &entry : t.WatchpointIndex) {
    uint64_t addr = std::get<1>(entry.second), len = std::get<2>(entry.second);
    unsigned kind = std::get<3>(entry.second);
    os << std::to_string(entry.first) << " " << address(addr) << " - "
       << address(addr + len - 1) << ((kind & voMA_WatchRead) ? " R" : " -")
       << ((kind & voMA_WatchWrite) ? "W" : "-") << "\n";
  }
  return 0;
}

cl::Command BreakpointSetCommand(
    "breakpoint-set",
    {cl::Option("obj", voCOK_Obj, true, "", "", false),
     cl::Option("addr", voCOK_Int, true, "", "", false)},
    breakpointSet, "set breakpoint", {"break", "bp-set", "break-set"}, {});

// All three options carry false, unlike those of breakpoint-set, because breakpointDelete takes
// either obj with addr or id alone.
cl::Command BreakpointDeleteCommand(
    "breakpoint-delete",
    {cl::Option("obj", voCOK_Obj, false, "", "", false),
     cl::Option("id", voCOK_Int, false, "", "", false),
     cl::Option("addr", voCOK_Int, false, "", "", false)},
    breakpointDelete, "delete breakpoint", {"del", "bp-del", "break-del"}, {});

cl::Command BreakpointListCommand("breakpoint-list", {}, breakpointList,
                                  "list current breakpoints",
                                  {"bp-list", "break-list"}, {});

// The defaults for len and kind are not given here: watchpointSet supplies 4 bytes and watchKind
// supplies write.
cl::Command WatchpointSetCommand(
    "watchpoint-set",
    {cl::Option("obj", voCOK_Obj, true, "", "", false),
     cl::Option("addr", voCOK_Int, true, "", "", false),
     cl::Option("len", voCOK_Int, false, "", "", false),
     cl::Option("kind", voCOK_String, false, "", "", false)},
    watchpointSet,
    "Set watchpoint (default is write watchpoint)\n"
    "use kind=(r|w|rw) to change behaviour",
    {"watch", "wp-set", "watch-set"}, {});

// Only the number selects a watchpoint, since several with different lengths or kinds can start at
// one address.
cl::Command WatchpointDeleteCommand(
    "watchpoint-delete", {cl::Option("id", voCOK_Int, true, "", "", false)},
    watchpointDelete, "delete watchpoint", {"delwp", "wp-del", "watch-del"},
    {});

cl::Command WatchpointListCommand("watchpoint-list", {}, watchpointList,
                                  "list current watchpoints",
                                  {"wp-list", "watch-list"}, {});

} // namespace

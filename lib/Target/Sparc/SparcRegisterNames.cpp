//===- SparcRegisterNames.cpp - Names of SPARC registers and trap types ---===//

#include "Target/Sparc/SparcRegisterNames.h"

#include <cstdio>
#include <utility>

namespace vorn {
namespace sparc {

namespace {

// Holds both directions of one register class. Filling them through add alone keeps them in
// agreement.
struct NameMaps {
  IdNameMap IdNames;
  NameIdMap NameIds;

  void add(uint32_t id, std::vector<std::string> names) {
    // The reverse entries must be made first, since the names are moved away below. If a name
    // occurs twice, emplace keeps the id it was first given.
    for (const std::string &n : names)
      NameIds.emplace(n, id);
    IdNames.emplace(id, std::move(names));
  }
};

std::string num(const char *prefix, unsigned n) {
  return prefix + std::to_string(n);
}

template <size_t N>
const OwnRegisterName *findOwn(const OwnRegisterName (&names)[N], uint32_t id) {
  // A linear search is enough for tables of one or two entries.
  for (const OwnRegisterName &n : names)
    if (n.id == id)
      return &n;
  return nullptr;
}

// "%sp", "%r14", "%o6", "r14", "o6", "sp"; without an own name "%o1",
// "%r9", "r9", "o1".
NameMaps makeGprNames() {
  NameMaps m;
  for (uint32_t id = 0; id < 32; ++id) {
    std::string window = gprWindowName(id), number = gprNumberName(id);
    std::vector<std::string> names;
    const OwnRegisterName *own = ownGprName(id);
    // Callers depend on this order: the front name is the canonical one that getRegName and the
    // gpr bank report.
    if (own)
      names = {std::string("%") + own->name, number, window};
    else
      names = {window, number};
    // Dropping the first character removes the "%", so "%r9" is also known as "r9".
    names.push_back(number.substr(1));
    names.push_back(window.substr(1));
    // True for "sp" but not for "fp", so the frame pointer is found as "%fp", "%i6" or "i6" but
    // not as "fp".
    if (own && own->plainName)
      names.push_back(own->name);
    m.add(id, std::move(names));
  }
  return m;
}

// "%y", "%asr0", "y", "asr0"; without an own name "%asr1", "asr1".
NameMaps makeAsrNames() {
  NameMaps m;
  for (uint32_t id = 0; id < 32; ++id) {
    std::string number = num("%asr", id);
    const OwnRegisterName *own = ownAsrName(id);
    if (!own) {
      m.add(id, {number, number.substr(1)});
      continue;
    }
    // The number name must stay second, because the asr bank takes its alias from that position.
    std::vector<std::string> names = {std::string("%") + own->name, number};
    if (own->plainName)
      names.push_back(own->name);
    names.push_back(number.substr(1));
    m.add(id, std::move(names));
  }
  return m;
}

// These classes get one name per number, with the "%" only: "%f3" is found, "f3" is not.
NameMaps makeSingleNames(const char *prefix) {
  NameMaps m;
  for (unsigned id = 0; id < 32; ++id)
    m.add(id, {num(prefix, id)});
  return m;
}

const NameMaps &gprNames() {
  // Built on the first call, whichever file's initialiser makes it, and by one thread only; later
  // calls just read it.
  static const NameMaps m = makeGprNames();
  return m;
}
const NameMaps &asrNames() {
  static const NameMaps m = makeAsrNames();
  return m;
}
const NameMaps &fprNames() {
  static const NameMaps m = makeSingleNames("%f");
  return m;
}
const NameMaps &cprNames() {
  static const NameMaps m = makeSingleNames("%c");
  return m;
}

std::map<uint32_t, std::string> makeTraps() {
  std::map<uint32_t, std::string> t = {
      {0x00, "reset"},
      {0x01, "instruction_access_exception"},
      {0x02, "illegal_instruction"},
      {0x03, "privileged_instruction"},
      {0x04, "fp_disabled"},
      {0x05, "window_overflow"},
      {0x06, "window_underflow"},
      {0x07, "mem_address_not_aligned"},
      {0x08, "fp_exception"},
      {0x09, "data_access_exception"},
      {0x0A, "tag_overflow"},
      {0x0B, "watchpoint_detected"},
      {0x20, "r_register_access_error"},
      {0x21, "instruction_access_error"},
      {0x24, "cp_disabled"},
      {0x25, "unimplemented_FLUSH"},
      {0x28, "cp_exception"},
      {0x29, "data_access_error"},
      {0x2A, "division_by_zero"},
      {0x2B, "data_store_error"},
      {0x2C, "data_access_MMU_miss"},
      {0x3C, "instruction_access_MMU_miss"},
      {0x80, "trap_instruction"},
  };
  // Levels 1 to 15 land on 0x11 to 0x1F, which the list above leaves free, so no emplace is
  // refused.
  for (unsigned level = 1; level <= 15; ++level)
    t.emplace(0x10 + level, num("interrupt_level_", level));
  return t;
}

const std::map<uint32_t, std::string> TrapTable = makeTraps();

} // namespace

const OwnRegisterName *ownGprName(uint32_t id) { return findOwn(OwnGprNames, id); }
const OwnRegisterName *ownAsrName(uint32_t id) { return findOwn(OwnAsrNames, id); }

const char *gprGroup(uint32_t id) {
  static const char *const groups[] = {"g", "o", "l", "i"};
  // The mask keeps the index inside the array for an id above 31: 32 wraps to "g". Id 14 gives 1,
  // "o".
  return groups[(id / 8) & 3];
}
std::string gprWindowName(uint32_t id) {
  return std::string("%") + gprGroup(id) + std::to_string(id % 8);
}
std::string gprNumberName(uint32_t id) { return num("%r", id); }

const IdNameMap &gprIdNames() { return gprNames().IdNames; }
const IdNameMap &asrIdNames() { return asrNames().IdNames; }
const IdNameMap &fprIdNames() { return fprNames().IdNames; }
const IdNameMap &cprIdNames() { return cprNames().IdNames; }

// Binding these references builds the maps at load time, so later lookups only read and need no
// lock.
const IdNameMap &gpr_idNameMap = gprNames().IdNames;
const IdNameMap &asr_idNameMap = asrNames().IdNames;
const IdNameMap &fpr_idNameMap = fprNames().IdNames;
const IdNameMap &cpr_idNameMap = cprNames().IdNames;
const NameIdMap &gpr_nameIdMap = gprNames().NameIds;
const NameIdMap &asr_nameIdMap = asrNames().NameIds;
const NameIdMap &fpr_nameIdMap = fprNames().NameIds;
const NameIdMap &cpr_nameIdMap = cprNames().NameIds;
const std::map<uint32_t, std::string> &Traps = TrapTable;

int getRegId(void *, const char *name) {
  // The lookup makes a std::string from the name, which must not be done with null.
  if (!name)
    return -1;
  auto it = gpr_nameIdMap.find(name);
  return it == gpr_nameIdMap.end() ? -1 : int(it->second);
}

const char *getRegName(void *, int id) {
  // Checked while still signed, so a negative id cannot turn into a large unsigned key.
  if (id < 0 || id > 31)
    return nullptr;
  auto it = gpr_idNameMap.find(uint32_t(id));
  // The pointer leads into a map that is never changed, so it stays valid after the call.
  return it == gpr_idNameMap.end() ? nullptr : it->second.front().c_str();
}

const char *getTrapName(void *, int tt) {
  // Caught before the table lookup, so the table's 0x80 entry serves only direct readers of Traps.
  // For example, 0x85 gives "trap_instruction_5".
  if (tt >= 0x80 && tt <= 0xFF) {
    thread_local char buffer[32];
    // The longest result, "trap_instruction_127", takes 21 bytes with its terminator.
    std::snprintf(buffer, sizeof(buffer), "trap_instruction_%d", tt - 0x80);
    return buffer;
  }
  // A negative number converts to a large key that the table lacks, so it gives null.
  auto it = Traps.find(uint32_t(tt));
  return it == Traps.end() ? nullptr : it->second.c_str();
}

} // namespace sparc
} // namespace vorn

//===- MemoryAttrCommands.cpp - Upset, faulty and user attribute commands -===//
//
// Fault-injection campaigns mark memory with the upset (single event,
// correctable), faulty (multiple event, uncorrectable) and user attribute
// bits of a memory space and read the attribute byte of an address back.
// Break and watch bits belong to the breakpoint commands; these commands
// only show them.
//
// Only objects of the class "MemorySpace" are accepted. Every check comes
// before the memory space is touched, so a refused command changes nothing:
// the class first, then the user attribute number, then the range, which
// must lie wholly inside the space's physical address space (a range that
// wraps around or runs past its end would otherwise be marked in part).
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdArg.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/Memory/MemoryAttrNames.h"
#include "vorn/Memory/PhysicalRange.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vorn {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

constexpr int64_t DefaultLength = 4;

bool isMemorySpace(vorn_Object *obj) {
  vorn_Class *cls = obj ? vorn_classForObject(obj) : nullptr;
  const char *name = cls ? vorn_nameForClass(cls) : nullptr;
  return name && std::strcmp(name, "MemorySpace") == 0;
}

/// What one set or clear command does and how it refuses a wrong object.
struct AttrChange {
  bool Set;
  const char *WrongObject;
};

/// Sets or clears \p attr over "addr" and "len" of "obj" after the checks.
int changeAttr(const Named &named, const AttrChange &change,
               vorn_MemoryAttr attr, vorn_Object *obj) {
  int64_t addr = 0, len = DefaultLength;
  cl::intArg(named, "addr", addr);
  cl::intArg(named, "len", len);
  if (len == 0)
    return 0;
  if (!memory::checkPhysicalRange(obj, uint64_t(addr), uint64_t(len)))
    return 1;
  if (change.Set)
    vorn_memorySetAttr(obj, uint64_t(addr), uint64_t(len), attr);
  else
    vorn_memoryClearAttr(obj, uint64_t(addr), uint64_t(len), attr);
  return 0;
}

/// The body of a command that sets or clears one fixed bit.
int fixedAttr(const Named &named, const AttrChange &change,
              vorn_MemoryAttr attr) {
  vorn_Object *obj = cl::objectArg(named, "obj");
  if (!isMemorySpace(obj)) {
    vorn_logError(obj, "%s", change.WrongObject);
    return 1;
  }
  return changeAttr(named, change, attr, obj);
}

/// The body of a command that sets or clears user bit "num" (1 to 3).
int userAttr(const Named &named, const AttrChange &change) {
  vorn_Object *obj = cl::objectArg(named, "obj");
  if (!isMemorySpace(obj)) {
    vorn_logError(obj, "%s", change.WrongObject);
    return 1;
  }
  int64_t num = 0;
  cl::intArg(named, "num", num);
  static const vorn_MemoryAttr userBits[] = {voMA_User1, voMA_User2,
                                             voMA_User3};
  int32_t number = static_cast<int32_t>(num);
  if (number < 1 || number > 3) {
    vorn_logError(obj, "invalid user attribute number, valid numbers are 1-3");
    return 1;
  }
  return changeAttr(named, change, userBits[number - 1], obj);
}

cl::Option objOption() {
  return cl::Option("obj", voCOK_Obj, true, "Memory space object", "", false);
}
cl::Option addrOption() {
  return cl::Option("addr", voCOK_Int, true, "Physical address", "", false);
}
cl::Option numOption() {
  return cl::Option("num", voCOK_Int, true, "User attribute number (1-3)", "",
                    false);
}
cl::Option lenOption(const char *description) {
  return cl::Option("len", voCOK_Int, false, description, "", false);
}

const AttrChange SetUpset = {true, "upset bits can only be set on memory spaces"};
const AttrChange SetFaulty = {true,
                              "faulty bits can only be set on memory spaces"};
const AttrChange SetUser = {true, "user bits can only be set on memory spaces"};
const AttrChange ClearUpset = {
    false, "upset bits can only be cleared on memory spaces"};
const AttrChange ClearFaulty = {
    false, "faulty bits can only be cleared on memory spaces"};
const AttrChange ClearUser = {false,
                              "user bits can only be cleared on memory spaces"};

/// The listing of one attribute byte, as memory-get-attrs prints it.
std::string attrListing(uint64_t addr, uint8_t attr) {
  char head[64];
  std::snprintf(head, sizeof head, "Attribute for address 0x%" PRIx64 " is %x:\n",
                addr, unsigned(attr));
  std::string text = head;
  if (attr == 0)
    return text + "Empty\n";
  for (unsigned bit = 0; bit < memory::AttrBitCount; ++bit)
    if (attr & (1u << bit))
      text += std::string(memory::attrBitName(bit)) + "\n";
  return text;
}

cl::Command MemorySetUpset(
    "memory-set-upset",
    {objOption(), addrOption(),
     lenOption("Length of data block to set SEU attribute")},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return fixedAttr(named, SetUpset, voMA_Upset);
    },
    "Simulate single event upset", {"seu", "seu-set"}, {});

cl::Command MemorySetFaulty(
    "memory-set-faulty",
    {objOption(), addrOption(),
     lenOption("Length of data block to set faulty attribute")},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return fixedAttr(named, SetFaulty, voMA_Faulty);
    },
    "Simulate multiple event upset / uncorrectable",
    {"meu", "meu-set", "set-faulty"}, {});

cl::Command MemoryGETAttr(
    "memory-get-attrs", {objOption(), addrOption()},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Object *obj = cl::objectArg(named, "obj");
      if (!isMemorySpace(obj)) {
        vorn_logError(obj, "attributes can only be read on memory spaces");
        return 1;
      }
      int64_t addr = 0;
      cl::intArg(named, "addr", addr);
      if (!memory::checkPhysicalRange(obj, uint64_t(addr), 1))
        return 1;
      uint8_t attr = vorn_memoryGetAttrs(obj, uint64_t(addr));
      outs() << attrListing(uint64_t(addr), attr);
      return 0;
    },
    "Retrieves the attribute for the specified memory address", {"get-attr"},
    {});

cl::Command MemorySetUser(
    "memory-set-user",
    {objOption(), numOption(), addrOption(),
     lenOption("Length of data block to set user attribute")},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return userAttr(named, SetUser);
    },
    "Set user definable attribute in memory space", {}, {});

cl::Command MemoryClearUpset(
    "memory-clear-upset",
    {objOption(), addrOption(),
     lenOption("Length of data block to clear SEU attribute")},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return fixedAttr(named, ClearUpset, voMA_Upset);
    },
    "Clear single event upset bit", {"seu-clear"}, {});

cl::Command MemoryClearFaulty(
    "memory-clear-faulty",
    {objOption(), addrOption(),
     lenOption("Length of data block to clear faulty attribute")},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return fixedAttr(named, ClearFaulty, voMA_Faulty);
    },
    "Clear multiple event upset / uncorrectable bit",
    {"meu-clear", "clear-faulty"}, {});

cl::Command MemoryClearUser(
    "memory-clear-user",
    {objOption(), numOption(), addrOption(),
     lenOption("Length of data block to clear user attribute")},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return userAttr(named, ClearUser);
    },
    "Clear user definable attribute in memory space", {}, {});

} // namespace

} // namespace vorn

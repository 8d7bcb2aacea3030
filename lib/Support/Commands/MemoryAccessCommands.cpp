//===- MemoryAccessCommands.cpp - Reading, writing and translating memory -===//
//
// "memory-read" dumps a block of memory, "memory-write" stores up to eight
// bytes of an integer and "memory-translate" shows a processor's
// virtual-to-physical translation with the page-table entries its walk
// used. The commands reach memory only through the plain memory access
// functions and processors through their "CpuIface", so they work on any
// object that offers byte access or address translation.
//
// The element size is the unit code of the byte access (0 bytes, 1 16-bit,
// 2 32-bit, 3 64-bit units). The memory models copy whole, aligned units
// only, so a length that is not a multiple of the unit, or an address that
// is not aligned to it, is refused: the access would otherwise leave the
// last bytes untouched, or move to the aligned address, and still report
// the bytes as done.
//
//===----------------------------------------------------------------------===//

#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/MemoryDump.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

/// The largest block one "memory-read" dumps: 64 Ki lines of text.
constexpr uint32_t MaxReadLength = 1u << 20;

/// Page-table levels a walk asks for: the level field of the flags word has
/// four bits.
constexpr unsigned MaxWalkLevels = 16;

std::string hex(const char *format, uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

/// Whether the element size, the address and the length suit the byte
/// access; reports the fault on the error stream when they do not.
bool checkUnits(uint64_t addr, uint32_t length, uint32_t elemsize) {
  if (elemsize > 3) {
    errs() << ("invalid element size " + std::to_string(elemsize) +
               " (0 = u8, 1 = u16, 2 = u32, 3 = u64)\n");
    return false;
  }
  uint32_t unit = 1u << elemsize;
  if (length % unit != 0) {
    errs() << ("length " + std::to_string(length) +
               " is not a multiple of the element size (" +
               std::to_string(unit) + " bytes)\n");
    return false;
  }
  if (addr % unit != 0) {
    errs() << ("address " + hex("0x%" PRIx64, addr) +
               " is not aligned to the element size (" + std::to_string(unit) +
               " bytes)\n");
    return false;
  }
  return true;
}

int memoryRead(cl::Interpreter *, const Named &named, const Positional &) {
  int64_t requested = cl::integerOr(named, "length", 16);
  if (requested < 0 || requested > int64_t(MaxReadLength)) {
    errs() << ("memory-read: length " + std::to_string(requested) +
               " is outside 1 to " + std::to_string(MaxReadLength) +
               " bytes\n");
    return 1;
  }
  uint32_t length = uint32_t(requested);
  uint32_t elemsize = uint32_t(cl::integerOr(named, "elemsize", 0));
  uint64_t addr = uint64_t(named.at("addr").Integer);
  vorn_Object *obj = named.at("obj").Obj;
  if (!checkUnits(addr, length, elemsize))
    return 1;
  std::vector<uint8_t> buffer(length, 0);
  int got = vorn_memoryRead(obj, length ? buffer.data() : nullptr, addr, length,
                            int(elemsize));
  if (got < 1) {
    errs() << "error reading memory\n";
    return 1;
  }
  // Only what the memory delivered is shown, never the zeros behind it.
  size_t shown = uint32_t(got) < length ? size_t(got) : size_t(length);
  outs() << formatMemoryDump(addr, buffer.data(), shown);
  return 0;
}

int memoryWrite(cl::Interpreter *, const Named &named, const Positional &) {
  // Checked before anything else is looked at.
  uint32_t length = uint32_t(cl::integerOr(named, "length", 4));
  if (length > 8) {
    errs() << "cannot write datablocks larger than 8 bytes\n";
    return 1;
  }
  uint32_t elemsize = uint32_t(cl::integerOr(named, "elemsize", 0));
  uint64_t addr = uint64_t(named.at("addr").Integer);
  vorn_Object *obj = named.at("obj").Obj;
  int64_t data = named.at("data").Integer;
  if (!checkUnits(addr, length, elemsize))
    return 1;
  // The low-order bytes first, as the value lies in host memory.
  uint8_t source[sizeof data];
  std::memcpy(source, &data, sizeof data);
  int wrote = vorn_memoryWrite(obj, addr, source, length, int(elemsize));
  if (wrote != int(length)) {
    errs() << "could not write memory\n";
    return 1;
  }
  return 0;
}

int memoryTranslate(cl::Interpreter *, const Named &named, const Positional &) {
  vorn_Object *cpu = named.at("cpu").Obj;
  uint64_t va = uint64_t(named.at("addr").Integer);
  const auto *iface =
      static_cast<const vorn_CpuIface *>(vorn_getInterface(cpu, "CpuIface", 0));
  if (!iface || !iface->translateAddress) {
    const char *name = vorn_nameForObject(cpu);
    errs() << (std::string("'") + (name ? name : "") +
               "' is not a valid cpu\n");
    return 1;
  }
  // Bit 0 of the flags word comes back set when there is no translation;
  // some models set it alone, others add it to the request.
  uint32_t flags = 0;
  uint64_t pa = iface->translateAddress(cpu, va, &flags);
  if (flags & 1) {
    vorn_logError(cpu, "Invalid va = 0x%.8lx to pa translation",
                  (unsigned long)va);
    return 1;
  }
  std::string text = "va = " + hex("0x%08" PRIx64, va) +
                     " pa = " + hex("0x%09" PRIx64, pa) + "\n" +
                     "Translation done using the following page table "
                     "entries:\n";
  // A processor without a table walk answers every level with the address
  // itself: that, the end of the levels or a refusal ends the walk.
  for (unsigned level = 0; level < MaxWalkLevels; ++level) {
    flags = 2 + 16 * level;
    uint64_t entry = iface->translateAddress(cpu, va, &flags);
    if ((flags & 1) || entry == va)
      break;
    text += "Table entry: " + hex("0x%08" PRIx64, entry) + "\n";
  }
  outs() << text;
  return 0;
}

cl::Command memory_read(
    "memory-read",
    {cl::Option("obj", voCOK_Obj, true, "", "", false),
     cl::Option("addr", voCOK_Int, true, "physical address", "", false),
     cl::Option("length", voCOK_Int, false, "length in bytes", "", false),
     cl::Option("elemsize", voCOK_Int, false,
                "data element size (default = 0 = u8, 1 = u16, 2 = u32, 3 = "
                "u64)",
                "", false)},
    memoryRead, "Show the contents of the memory", {"read", "x"}, {});

cl::Command
    memory_write("memory-write",
                 {cl::Option("obj", voCOK_Obj, true, "", "", false),
                  cl::Option("addr", voCOK_Int, true, "", "", false),
                  cl::Option("length", voCOK_Int, false,
                             "bytes to store, up to 8 (default 4)", "", false),
                  cl::Option("elemsize", voCOK_Int, false,
                             "data element size (default = 0 = u8, 1 = u16, "
                             "2 = u32, 3 = u64); give the target's word size "
                             "(2 for a 32-bit word) to store data as the "
                             "target reads a word",
                             "", false),
                  cl::Option("data", voCOK_Int, true,
                             "value whose low length bytes are stored; with "
                             "elemsize 0 they are stored in host order, low "
                             "byte first",
                             "", false)},
                 memoryWrite, "write memory contents", {"write", "wr"},
                 {});

cl::Command
    memory_translate("memory-translate",
                     {cl::Option("cpu", voCOK_Obj, true, "", "", false),
                      cl::Option("addr", voCOK_Int, true, "", "", false)},
                     memoryTranslate,
                     "Translate virtual to physical address", {"walk"}, {});

} // namespace

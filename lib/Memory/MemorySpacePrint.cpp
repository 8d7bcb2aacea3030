//===- MemorySpacePrint.cpp - The printed form of a memory space ----------===//
//
// One table row per listed mapping: its range, its length in the largest
// binary unit that divides it, the byte order and kind the mapped table
// publishes, and the names of the object and of its interface.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/Interfaces.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/TablePrinter.h"

#include <string>

using namespace vorn;

namespace {

const char *endiannessText(vorn_MemoryEndianness e) {
  switch (e) {
  case voME_BigEndian:
    return "Big";
  case voME_LittleEndian:
    return "Little";
  default:
    return "Unspec";
  }
}

const char *kindText(vorn_MemoryKind k) {
  switch (unsigned(k)) {
  case voMK_RAM:
    return "RAM";
  case voMK_ROM:
    return "ROM";
  case voMK_MMIO:
    return "I/O";
  case voMK_MemSpace:
    return "Space";
  default:
    return "<error>";
  }
}

} // namespace

void memspacePrint(void *msp) {
  vorn_MemSpace *ms = static_cast<vorn_MemSpace *>(msp);
  OutStream &os = outs();
  os << "Memory Space '" << vorn_nameForObject(&ms->Super) << "'\n";

  utils::TablePrinter table(8, "  ", "  ", '-');
  for (int column : {0, 1})
    table.bases[size_t(column)] = utils::TablePrinter::Hexadecimal;
  for (int column : {3, 4, 5, 6, 7})
    table.alignments[size_t(column)] = utils::TablePrinter::Left;
  table << "Start" << "End" << "Length" << "Unit" << "Endianness" << "Type"
        << "Object" << "Interface";
  for (const vorn_MemSpaceMapEntry &e : ms->MapEntries) {
    uint64_t amount = e.Length;
    const char *unit = "B";
    if (e.Length && e.Length % (uint64_t(1) << 20) == 0) {
      amount = e.Length >> 20;
      unit = "MiB";
    } else if (e.Length && e.Length % 1024 == 0) {
      amount = e.Length >> 10;
      unit = "KiB";
    }
    const vorn_MemAccessCapabilities *caps =
        e.Iface && e.Iface->getCapabilities ? e.Iface->getCapabilities(e.Object)
                                            : nullptr;
    const char *object = vorn_nameForObject(e.Object);
    const char *iface = vorn_nameForInterface(e.Object, e.Iface);
    table << (unsigned long long)e.Base
          << (unsigned long long)(e.Base + e.Length - 1)
          << (unsigned long long)amount << unit
          << (caps ? endiannessText(caps->Endianness) : "Big")
          << (caps ? kindText(caps->Kind) : "I/O") << (object ? object : "")
          << (iface ? iface : "");
  }
  std::string text;
  table >> text;
  os << text;
}

//===- DwarfPrinting.h - Number formats shared by the DWARF dumps ---------===//

#ifndef VORN_LIB_SUPPORT_DEBUGGING_DWARF_DWARFPRINTING_H
#define VORN_LIB_SUPPORT_DEBUGGING_DWARF_DWARFPRINTING_H

#include "vorn/Support/Debugging/DWARF/DwarfNames.h"
#include "vorn/Support/OutStream.h"

#include <cstdint>

namespace vorn {
namespace dwarf {

/// Lower-case hexadecimal, with or without "0x".
inline OutStream &writeHex(OutStream &os, uint64_t value, bool prefix = true) {
  os.base = OutStream::Hexadecimal;
  os.hideBasePrefix = prefix ? 0 : 1;
  return os << (unsigned long long)value;
}

/// The name of \p code in \p table, or the code in decimal.
inline OutStream &writeCode(OutStream &os, const NameTable &table,
                            uint64_t code) {
  if (const char *name = lookupName(table, code))
    return os << name;
  return os << (unsigned long long)code;
}

} // namespace dwarf
} // namespace vorn

#endif

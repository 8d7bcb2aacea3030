//===- DwarfNames.h - Names of the DWARF codes the dumps print --*- C++ -*-===//
//
// Four fixed tables from a DWARF code to the standard's constant name, filled
// when the support library is loaded. The dumps print the name of a code
// that is present and the decimal code otherwise. FormNames is indexed with
// operator[] by the location diagnostics, which inserts an empty name for an
// unknown form; the others are only searched.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_DWARFNAMES_H
#define VORN_SUPPORT_DEBUGGING_DWARF_DWARFNAMES_H

#include "vorn/Compiler.h"

#include <cstdint>
#include <map>
#include <string>

namespace vorn {
namespace dwarf {

using NameTable = std::map<uint64_t, std::string>;

VORN_API extern NameTable TagNames;
VORN_API extern NameTable AtNames;
VORN_API extern NameTable FormNames;
VORN_API extern NameTable LangNames;

/// The name of \p code in \p table, or null when it has none.
VORN_API const char *lookupName(const NameTable &table, uint64_t code);

} // namespace dwarf
} // namespace vorn

#endif

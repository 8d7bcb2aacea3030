//===- Abbreviations.h - Declarations of .debug_abbrev ----------*- C++ -*-===//
//
// Every table of the section lives in one map keyed by the offset of each
// declaration. A lookup starts at a table's first declaration and walks on
// through the tables that follow it until the code is found.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_ABBREVIATIONS_H
#define VORN_SUPPORT_DEBUGGING_DWARF_ABBREVIATIONS_H

#include "vorn/Compiler.h"
#include "vorn/Support/MemoryBuffer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vorn {
namespace dwarf {

/// One attribute specification: a DW_AT and a DW_FORM code.
struct VORN_API AttrForm {
  uint64_t Attr = 0;
  uint64_t Form = 0;

  /// "attr: <name> : <form>" on the standard output.
  void print() const;
};

struct VORN_API DebugAbbrev {
  uint64_t Offset = 0;
  uint64_t Code = 0;
  uint64_t Tag = 0;
  /// Only a children byte of exactly 1 says there are children.
  bool HasChildren = false;
  std::vector<AttrForm> Forms;

  void print() const;
};

class VORN_API AbbrevMap {
public:
  /// Reads every declaration of a .debug_abbrev section; an offset already
  /// present keeps its first declaration.
  void setAbbrev(const MemoryBuffer &section);
  /// The declaration of \p code from the table at \p tableOffset on; null
  /// when no declaration starts exactly there or none with the code follows.
  const DebugAbbrev *getAbbrev(uint64_t tableOffset, uint64_t code) const;
  void print() const;

  size_t size() const { return Abbrevs.size(); }

private:
  using Decls = std::map<uint64_t, std::unique_ptr<DebugAbbrev>>;
  /// What a walk from one table's start has seen: the first declaration of
  /// each code, and where the walk stopped.
  struct Walk {
    std::unordered_map<uint64_t, const DebugAbbrev *> ByCode;
    Decls::const_iterator Next;
  };

  Decls Abbrevs;
  /// Filled by lookups, so every declaration is passed at most once per
  /// table and a unit's entries cost one hash lookup each.
  mutable std::unordered_map<uint64_t, Walk> Walks;
};

} // namespace dwarf
} // namespace vorn

#endif

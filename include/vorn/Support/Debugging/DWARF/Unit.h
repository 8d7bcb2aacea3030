//===- Unit.h - Units of .debug_info and .debug_types and their entries ---===//
//
// A unit owns its tree of debugging information entries; an entry owns its
// attributes and its children. Everything is read once, by the container's
// set-up, and never changed afterwards. Declarations point into the
// container's abbreviation map and attribute values into the image's
// section data.
//
// The header is read in the layout of DWARF 2 to 4 whatever its version
// says; a first word from 0xfffffff0 up selects 64-bit DWARF, whose fields
// of the offset size take 8 bytes.
//
// The compilation-unit queries that need the root's low_pc, high_pc or
// language throw the int 42 when it is missing.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_UNIT_H
#define VORN_SUPPORT_DEBUGGING_DWARF_UNIT_H

#include "vorn/Compiler.h"
#include "vorn/Support/Debugging/DWARF/Abbreviations.h"
#include "vorn/Support/Debugging/DWARF/Attribute.h"
#include "vorn/Support/MemoryBufferStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct vorn_AddrRange;

namespace vorn {
namespace dwarf {

class DebugInfo;
class LineNumberProgram;
class Unit;

class VORN_API DebugInfoEntry {
public:
  Unit *Owner = nullptr;
  /// Null for a null entry and for a code without a declaration.
  const DebugAbbrev *Abbrev = nullptr;
  /// 0 marks a null entry.
  uint64_t Code = 0;
  std::vector<Attribute> Attributes;
  DebugInfoEntry *Parent = nullptr;
  /// Section order; when the declaration has children the last one is the
  /// null entry that ended the list.
  std::vector<std::unique_ptr<DebugInfoEntry>> Children;
  /// Section offset of the entry's code.
  uint64_t Offset = 0;
  /// Bytes a null entry takes; 0 for every other entry.
  uint64_t Size = 0;
  /// Levels above this entry; reading refuses trees deeper than MaxDepth.
  uint32_t Depth = 0;

  static constexpr uint32_t MaxDepth = 512;

  /// Reads one entry and its children at the stream's position \p offset.
  DebugInfoEntry(Unit *unit, utils::MemoryBufferStream &stream,
                 uint64_t abbrevOffset, uint64_t offset,
                 DebugInfoEntry *parent = nullptr);

  const std::vector<std::unique_ptr<DebugInfoEntry>> &getChildren() const {
    return Children;
  }
  DebugInfoEntry *getParent() const { return Parent; }
  DebugInfo *getDebugInfo() const;
  /// The tag of the declaration; 0 without one.
  uint64_t getTag() const;
  /// The first attribute \p attr, or null.
  const Attribute *findAttribute(uint64_t attr) const;

  /// Placeholders that read nothing.
  uint64_t getDeclFile() const { return 0; }
  uint64_t getDeclLine() const { return ~uint64_t(0); }
  uint64_t getDeclCol() const { return ~uint64_t(0); }

  /// The text of the first DW_AT_name of a string form, or null.
  const char *getDIEName() const;
  /// 0 with the DW_AT_entry_pc (else DW_AT_low_pc) value in \p address; -1
  /// and \p address untouched when the entry has neither.
  int getDIEEntryAddr(uint64_t *address) const;
  /// The ranges of DW_AT_ranges in .debug_ranges, else the low/high pc pair,
  /// else none. Throws std::runtime_error for a range-list offset outside
  /// the section, a list without a base address and a list cut off by the
  /// section's end.
  std::vector<vorn_AddrRange> getDIERanges() const;

  void print(int indent) const;
};

class VORN_API Unit {
public:
  DebugInfo *Info = nullptr;
  bool Is64Bit = false;
  uint64_t UnitLength = 0;
  uint16_t Version = 0;
  uint64_t AbbrevOffset = 0;
  uint8_t AddressSize = 0;
  uint64_t UnitOffset = 0;
  /// UnitLength plus the length field: the next unit starts UnitSize on.
  uint64_t UnitSize = 0;
  std::unique_ptr<DebugInfoEntry> Root;

  virtual ~Unit();
  virtual void print() const = 0;

  /// The section this unit's values lie in.
  const MemoryBuffer &getSection() const { return *Section; }

  /// Root's direct child at \p offset from the unit's start, or null.
  DebugInfoEntry *getDIEWithLocalOffset(uint64_t offset) const;
  /// Root's direct child at section offset \p offset, or null.
  DebugInfoEntry *getDIEWithSectionOffset(uint64_t offset) const;

protected:
  Unit(DebugInfo *info, const MemoryBuffer &section)
      : Info(info), Section(&section) {}
  /// The length, version, abbreviation offset and address size.
  void readHeader(utils::MemoryBufferStream &stream);
  /// The entries up to the unit's end; throws when the last one runs past.
  void readEntries(utils::MemoryBufferStream &stream);
  void printHeader(const char *kind) const;

  const MemoryBuffer *Section;
};

class VORN_API CompilationUnit : public Unit {
public:
  /// Reads the unit at \p offset of the container's .debug_info. Throws
  /// std::runtime_error "invalid seek offset" for an offset at or past the
  /// section's end, "unit runs past the end of its section" for a length
  /// beyond it, and the errors of reading its entries.
  CompilationUnit(DebugInfo *info, uint64_t offset);

  void print() const override;

  uint64_t getBaseAddress() const;
  uint64_t getHighAddress() const;
  /// (low_pc, end) when the root has both, else none.
  std::vector<std::pair<uint64_t, uint64_t>> getRanges() const;
  const char *getName() const;
  uint64_t getLanguageID() const;
  const char *getLanguageName() const;
  /// All ones without a root or DW_AT_stmt_list.
  uint64_t getLineNumberOffset() const;
  LineNumberProgram *getLineNumberProgram() const;
};

class VORN_API TypeUnit : public Unit {
public:
  uint64_t TypeSignature = 0;
  uint64_t TypeOffset = 0;

  /// Reads the unit at the stream's position \p offset in .debug_types and
  /// leaves the stream just after it.
  TypeUnit(DebugInfo *info, utils::MemoryBufferStream &stream,
           uint64_t offset);

  void print() const override;
};

/// The end address of a DW_AT_high_pc value: DW_FORM_addr is absolute, a
/// data form is added to \p low, any other form gives low minus 1.
VORN_API uint64_t highPcEnd(const Attribute &high, uint64_t low);

} // namespace dwarf
} // namespace vorn

#endif

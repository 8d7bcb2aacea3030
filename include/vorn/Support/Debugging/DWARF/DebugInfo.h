//===- DebugInfo.h - The DWARF information of one target image --*- C++ -*-===//
//
// The container holds views of the image's DWARF sections, the units read
// from them, the abbreviation declarations, the address-range and public-name
// indexes and the caches that grow on demand (line-number programs, the
// call-frame information). Every source-level question starts here.
//
// The constructor reads everything but the line programs, location lists and
// call-frame information; malformed input throws std::runtime_error and no
// container remains. The views point into the image's data, which must
// outlive the container.
//
// Used from one thread at a time; the on-demand growth is not locked.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_DEBUGINFO_H
#define VORN_SUPPORT_DEBUGGING_DWARF_DEBUGINFO_H

#include "vorn/Compiler.h"
#include "vorn/Support/Debugging/DWARF/Abbreviations.h"
#include "vorn/Support/Debugging/DWARF/SourceRecords.h"
#include "vorn/Support/Debugging/DWARF/Unit.h"
#include "vorn/Support/MemoryBuffer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class ObjectFile;

namespace dwarf {

class CallFrameInfo;
class LineNumberProgram;

/// Where computeLoc found a variable.
struct VariableLocation {
  enum LocKind : int32_t { LK_None = 0, LK_Register = 1, LK_Memory = 2 };
  LocKind Kind = LK_None;
  /// The DWARF register number or the target address.
  uint64_t RegOrAddr = 0;
};

/// The DWARF versions whose units and line-number programs are read.
constexpr unsigned FirstReadVersion = 2;
constexpr unsigned LastReadVersion = 4;

/// Logs one warning naming \p imageName and the versions outside those read
/// that the headers of its ".debug_info" units and ".debug_line" programs
/// give, and nothing when there are none. Only the initial length and the
/// version of each header are looked at; a header that does not fit ends
/// the section's walk.
VORN_API void warnUnreadVersions(ObjectFile &image,
                                 const std::string &imageName);

class VORN_API DebugInfo {
public:
  AbbrevMap Abbrevs;
  std::map<uint64_t, std::unique_ptr<CompilationUnit>> CompUnits;
  /// Normalised unit names reversed, so a suffix search is a prefix range.
  std::map<std::string, CompilationUnit *> CompUnitsByName;
  std::map<uint64_t, std::unique_ptr<TypeUnit>> TypeUnits;
  std::map<uint64_t, std::unique_ptr<LineNumberProgram>> LinePrograms;
  /// (start, length) to the offset of the unit that covers the range.
  std::map<std::pair<uint64_t, uint64_t>, uint64_t> AddressRanges;
  /// Name to (unit offset, entry offset from the unit's start).
  std::map<std::string, std::pair<uint64_t, uint64_t>> PubNames;
  std::map<std::string, std::pair<uint64_t, uint64_t>> PubTypes;
  MemoryBuffer AbbrevSec, ArangesSec, FrameSec, InfoSec, LineSec, PubnamesSec,
      PubtypesSec, TypesSec, StrSec, RangesSec, LocSec;
  /// Each ends in "/"; the first is "./".
  std::vector<std::string> SourceDirs;
  std::vector<std::pair<std::string, std::string>> SourcePrefixRemaps;
  bool ArangesFixed = false;
  std::unique_ptr<CallFrameInfo> CFI;

  explicit DebugInfo(ObjectFile &image);
  ~DebugInfo();
  DebugInfo(const DebugInfo &) = delete;
  DebugInfo &operator=(const DebugInfo &) = delete;

  // Set-up steps, in the constructor's order.
  void setStrings(ObjectFile &image);
  void setAbbrevs(ObjectFile &image);
  void setInfo(ObjectFile &image);
  void setTypes(ObjectFile &image);
  void setAranges(ObjectFile &image);
  void setPubnames(ObjectFile &image);
  void setPubtypes(ObjectFile &image);
  void setRanges(ObjectFile &image);
  void setLine(ObjectFile &image);
  void setLoc(ObjectFile &image);
  void setFrame(ObjectFile &image);

  void addSourceDir(const char *dir);
  void addSourcePrefixRemap(const char *from, const char *to);

  // Units and functions.
  std::vector<CompilationUnit *> getCompUnitForName(const char *name) const;
  CompilationUnit *getCompUnitForAddress(uint64_t addr);
  DebugInfoEntry *getFunctionDIEForAddress(uint64_t addr);
  const char *getFunctionNameForAddress(uint64_t addr);
  const char *getFileNameForAddress(uint64_t addr);
  DebugInfoEntry *getFunctionDIEForName(const char *name);
  std::optional<std::pair<uint64_t, uint64_t>>
  getAddressRange(const char *name);
  /// Created once per offset and kept; a failed construction stores
  /// nothing and passes its exception on.
  LineNumberProgram *getLineNumberProgram(CompilationUnit *unit,
                                          uint64_t offset);
  CallFrameInfo *getCallFrameInfo();

  // Indexes.
  void fixAranges();
  void addDIEToPubNames(CompilationUnit *unit, DebugInfoEntry *entry);

  // Variable locations.
  std::vector<uint8_t> getLocationListProg(uint64_t base, uint64_t offset,
                                           uint64_t pc) const;
  VariableLocation computeLoc(void *processor, uint64_t pc, const char *name);

  // Source positions.
  int64_t getLine(uint64_t address);
  int64_t getCol(uint64_t address);
  const char *getFile(uint64_t address);
  const char *getLanguageName(uint64_t address);
  /// The path lives in per-thread storage that the next call overwrites.
  vorn_SourceLoc getSourceLocForAddr(uint64_t address);
  std::optional<uint64_t> getBreakLoc(const char *file, int64_t line);
  /// Per-thread storage, overwritten by the next call; null when the file
  /// cannot be read or \p line is not above \p n.
  const char *getSourceLinesAroundLoc(const vorn_SourceLoc *location,
                                      unsigned n);
  const char *getSourceLinesAroundAddr(uint64_t address, unsigned n);
  std::string remapPath(const char *path) const;

  // Dumps to the standard output.
  void print() const;
  void printInfo() const;
  void printAbbrevs() const;
  void printAddressRanges() const;
  void printPubnames() const;
  void printPubtypes() const;

private:
  /// The view of \p name, or false with \p view untouched.
  bool takeSection(ObjectFile &image, const char *name, MemoryBuffer &view);
  void readNameIndex(const MemoryBuffer &section,
                     std::map<std::string, std::pair<uint64_t, uint64_t>> &index);
  CompilationUnit *compUnitAt(uint64_t offset) const;
  /// The line program and row of an address.
  bool locate(uint64_t address, LineNumberProgram *&program, uint64_t &file,
              uint64_t &line, uint64_t &column);
};

} // namespace dwarf
} // namespace vorn

#endif

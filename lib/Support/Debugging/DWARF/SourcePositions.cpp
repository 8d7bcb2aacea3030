//===- SourcePositions.cpp - Addresses to source positions and back -------===//
//
// The address queries go through the line-number program of the unit that
// covers the address. Source listings read the file from the source
// directories (relative paths) or through the prefix remaps (absolute
// paths). The path and listing results live in per-thread strings that the
// next call on the same thread overwrites.
//
//===----------------------------------------------------------------------===//

#include "DwarfStreams.h"
#include "vorn/Logging.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"
#include "vorn/Support/Debugging/DWARF/DwarfLineNumber.h"
#include "vorn/Support/Debugging/DWARF/DwarfNames.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/OutStream.h"

#include <cstdio>
#include <stdexcept>

namespace vorn {
namespace dwarf {

namespace {

/// The line program of \p unit; a malformed program is reported and gives
/// none.
LineNumberProgram *programOf(DebugInfo &info, CompilationUnit *unit) {
  if (!unit || !unit->Root)
    return nullptr;
  const Attribute *list = unit->Root->findAttribute(DW_AT_stmt_list);
  if (!list)
    return nullptr;
  try {
    return info.getLineNumberProgram(unit, list->getU32());
  } catch (const std::exception &error) {
    errs() << "dwarf: line-number program: " << error.what() << "\n";
    return nullptr;
  }
}

} // namespace

bool DebugInfo::locate(uint64_t address, LineNumberProgram *&program,
                       uint64_t &file, uint64_t &line, uint64_t &column) {
  program = programOf(*this, getCompUnitForAddress(address));
  return program &&
         program->getLocationForAddress(address, file, line, column);
}

int64_t DebugInfo::getLine(uint64_t address) {
  LineNumberProgram *program;
  uint64_t file, line, column;
  return locate(address, program, file, line, column) ? int64_t(line) : -1;
}

int64_t DebugInfo::getCol(uint64_t address) {
  LineNumberProgram *program;
  uint64_t file, line, column;
  return locate(address, program, file, line, column) ? int64_t(column) : -1;
}

const char *DebugInfo::getFile(uint64_t address) {
  LineNumberProgram *program;
  uint64_t file, line, column;
  if (!locate(address, program, file, line, column))
    return nullptr;
  return program->getFileName(int64_t(file));
}

const char *DebugInfo::getLanguageName(uint64_t address) {
  CompilationUnit *unit = getCompUnitForAddress(address);
  const Attribute *language =
      unit && unit->Root ? unit->Root->findAttribute(DW_AT_language) : nullptr;
  if (!language || !isDataForm(language->Form))
    return nullptr;
  return lookupName(LangNames, language->getUnsigned());
}

vorn_SourceLoc DebugInfo::getSourceLocForAddr(uint64_t address) {
  static thread_local std::string path;
  LineNumberProgram *program;
  uint64_t file, line, column;
  if (!locate(address, program, file, line, column))
    return {nullptr, 0, 0};
  const char *dir = program->getFileDir(int64_t(file));
  const char *name = program->getFileName(int64_t(file));
  // Without a directory the name stands alone rather than under "/".
  std::string joined = name ? name : "";
  if (dir)
    joined = std::string(dir) + "/" + joined;
  path = fs::normalisePath(joined.c_str());
  return {path.c_str(), uint32_t(line), uint32_t(column)};
}

std::optional<uint64_t> DebugInfo::getBreakLoc(const char *file,
                                               int64_t line) {
  std::vector<CompilationUnit *> units = getCompUnitForName(file);
  if (units.size() != 1) {
    vorn_logError(nullptr, "get break loc: CU count = %d", int(units.size()));
    return std::nullopt;
  }
  CompilationUnit *unit = units.front();
  LineNumberProgram *program = programOf(*this, unit);
  if (!program) {
    vorn_logError(nullptr, "CU lacks LNP");
    return std::nullopt;
  }
  const char *name = unit->getName();
  uint64_t address;
  if (!name || !program->getBreakLocation(fs::normalisePath(name).c_str(),
                                          uint64_t(line), 0, address)) {
    vorn_logError(nullptr, "LNP could not compute break address");
    return std::nullopt;
  }
  return address;
}

std::string DebugInfo::remapPath(const char *path) const {
  std::string text(path);
  for (const auto &remap : SourcePrefixRemaps)
    if (text.compare(0, remap.first.size(), remap.first) == 0)
      return remap.second + "/" + text.substr(remap.first.size());
  return text;
}

const char *DebugInfo::getSourceLinesAroundLoc(const vorn_SourceLoc *location,
                                               unsigned n) {
  static thread_local std::string buffer;
  buffer.clear();
  if (!location || !location->File || location->Line <= n)
    return nullptr;
  uint64_t line = location->Line;
  vorn_logDebugFunc(nullptr, "get source from %s", location->File);
  vorn_logDebugFunc(nullptr, "get source loc %d +/- %d", int(line), int(n));
  bool absolute = fs::isAbsolutePath(location->File);
  std::string used;
  std::FILE *source = nullptr;
  if (absolute) {
    used = remapPath(location->File);
    source = std::fopen(used.c_str(), "r");
    if (!source) {
      vorn_logDebugFunc(nullptr, "could not open %s", used.c_str());
      return nullptr;
    }
  } else {
    for (const std::string &dir : SourceDirs) {
      used = dir + location->File;
      if ((source = std::fopen(used.c_str(), "r")))
        break;
    }
    if (!source)
      return nullptr;
  }
  uint64_t counter = 1;
  int c = 0;
  while (counter < line - n && (c = std::fgetc(source)) != EOF)
    if (c == '\n')
      ++counter;
  if (counter < line - n) {
    std::fclose(source);
    if (absolute)
      vorn_logDebugFunc(nullptr, "got EOF before first line");
    return nullptr;
  }
  while (counter <= line + n && (c = std::fgetc(source)) != EOF) {
    if (c == '\r')
      continue;
    buffer += char(c);
    if (c == '\n')
      ++counter;
  }
  std::fclose(source);
  vorn_logDebugFunc(nullptr, "found source in %s", used.c_str());
  return buffer.c_str();
}

const char *DebugInfo::getSourceLinesAroundAddr(uint64_t address, unsigned n) {
  vorn_SourceLoc location = getSourceLocForAddr(address);
  return getSourceLinesAroundLoc(&location, n);
}

const char *DebugInfoEntry::getDIEName() const {
  const Attribute *name = findAttribute(DW_AT_name);
  return name ? name->getCStr() : nullptr;
}

int DebugInfoEntry::getDIEEntryAddr(uint64_t *address) const {
  const Attribute *entry = findAttribute(DW_AT_entry_pc);
  if (!entry)
    entry = findAttribute(DW_AT_low_pc);
  if (!entry)
    return -1;
  *address = entry->getU32();
  return 0;
}

std::vector<vorn_AddrRange> DebugInfoEntry::getDIERanges() const {
  std::vector<vorn_AddrRange> ranges;
  if (const Attribute *list = findAttribute(DW_AT_ranges)) {
    const MemoryBuffer &section = Owner->Info->RangesSec;
    uint64_t offset = list->getU32();
    if (offset >= section.size())
      throw std::runtime_error("invalid seek offset");
    const Attribute *low = Owner->Root
                               ? Owner->Root->findAttribute(DW_AT_low_pc)
                               : nullptr;
    if (!low)
      throw std::runtime_error("range list in a unit without a base address");
    uint64_t base = low->getU32();
    utils::MemoryBufferStream stream(section);
    stream.swapBytes = true;
    stream.position = offset;
    for (;;) {
      uint32_t start, end;
      stream >> start >> end;
      if (start == 0xffffffffu)
        continue;
      if (start == 0 && end == 0)
        break;
      ranges.push_back({base + start, base + end});
    }
    return ranges;
  }
  const Attribute *low = findAttribute(DW_AT_low_pc);
  const Attribute *high = findAttribute(DW_AT_high_pc);
  if (low && high) {
    uint64_t start = low->getU32();
    ranges.push_back({start, highPcEnd(*high, start)});
  }
  return ranges;
}

} // namespace dwarf
} // namespace vorn

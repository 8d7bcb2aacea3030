//===- DebugInfo.cpp - Set-up of the container and its unit lookups -------===//

#include "vorn/Support/Debugging/DWARF/DebugInfo.h"

#include "DwarfPrinting.h"
#include "vorn/Logging.h"
#include "vorn/Support/Debugging/DWARF/CallFrameInfo.h"
#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"
#include "vorn/Support/Debugging/DWARF/DwarfLineNumber.h"
#include "vorn/Support/Debugging/ObjectFile.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/MemoryBufferStream.h"

#include <algorithm>
#include <exception>
#include <set>

namespace vorn {
namespace dwarf {

namespace {

/// The start and end of a subprogram entry: a data-form high_pc counts from
/// the entry's own low_pc whichever comes first; missing bounds are 0.
std::pair<uint64_t, uint64_t> functionBounds(const DebugInfoEntry &entry) {
  uint64_t start = 0, end = 0;
  const Attribute *high = nullptr;
  for (const Attribute &attribute : entry.Attributes) {
    if (attribute.Attr == DW_AT_low_pc) {
      start = attribute.getAddr();
    } else if (attribute.Attr == DW_AT_high_pc) {
      high = &attribute;
    } else if (attribute.Attr == DW_AT_ranges) {
      errs() << "discontinuous address ranges not yet supported\n"
             << "(please report this to OSTREL)\n";
    }
  }
  if (high)
    end = highPcEnd(*high, start);
  return {start, end};
}

/// Adds the versions outside those read that the length-prefixed headers
/// of \p section give to \p versions.
void collectUnreadVersions(const MemoryBuffer &section,
                           std::set<unsigned> &versions) {
  using Stream = utils::MemoryBufferStream;
  Stream stream(section);
  stream.swapBytes = true;
  try {
    while (stream.position < section.size()) {
      unsigned long length;
      stream >> Stream::UnitLength >> length;
      uint64_t next = stream.position;
      uint16_t version;
      stream >> version;
      if (version < FirstReadVersion || version > LastReadVersion)
        versions.insert(version);
      if (length > section.size() - next)
        break;
      stream.position = next + length;
    }
  } catch (const std::exception &) {
    // A truncated header: what was read so far is the answer.
  }
}

} // namespace

void warnUnreadVersions(ObjectFile &image, const std::string &imageName) {
  std::set<unsigned> versions;
  for (const char *name : {".debug_info", ".debug_line"})
    if (image.getSectionByName(name))
      collectUnreadVersions(image.getSectionSlice(name), versions);
  if (versions.empty())
    return;
  std::string list;
  for (unsigned version : versions)
    list += (list.empty() ? "" : ", ") + std::to_string(version);
  std::string named = versions.size() > 1 ? "versions " + list + " are"
                                          : "version " + list + " is";
  vorn_logWarning(nullptr,
                  "'%s': DWARF %s not read, only versions %u to %u are: its "
                  "units give no source lines, functions or variables",
                  imageName.c_str(), named.c_str(), FirstReadVersion,
                  LastReadVersion);
}

DebugInfo::DebugInfo(ObjectFile &image) {
  setStrings(image);
  setAbbrevs(image);
  setInfo(image);
  setTypes(image);
  setAranges(image);
  setPubnames(image);
  setPubtypes(image);
  setRanges(image);
  setLine(image);
  setLoc(image);
  setFrame(image);
  addSourceDir("./");
}

DebugInfo::~DebugInfo() = default;

bool DebugInfo::takeSection(ObjectFile &image, const char *name,
                            MemoryBuffer &view) {
  if (!image.getSectionByName(name))
    return false;
  view = image.getSectionSlice(name);
  return true;
}

void DebugInfo::setStrings(ObjectFile &image) {
  takeSection(image, ".debug_str", StrSec);
}

void DebugInfo::setAbbrevs(ObjectFile &image) {
  if (takeSection(image, ".debug_abbrev", AbbrevSec))
    Abbrevs.setAbbrev(AbbrevSec);
}

void DebugInfo::setInfo(ObjectFile &image) {
  if (!takeSection(image, ".debug_info", InfoSec))
    return;
  uint64_t offset = 0;
  while (offset < InfoSec.size()) {
    auto unit = std::make_unique<CompilationUnit>(this, offset);
    uint64_t size = unit->UnitSize;
    CompUnits[offset] = std::move(unit);
    offset += size;
  }
  for (const auto &entry : CompUnits) {
    const char *name = entry.second->getName();
    if (!name)
      continue;
    std::string key = fs::normalisePath(name);
    std::reverse(key.begin(), key.end());
    CompUnitsByName[key] = entry.second.get();
  }
}

void DebugInfo::setTypes(ObjectFile &image) {
  if (!takeSection(image, ".debug_types", TypesSec))
    return;
  utils::MemoryBufferStream stream(TypesSec);
  stream.swapBytes = true;
  while (stream.position < TypesSec.size()) {
    uint64_t offset = stream.position;
    TypeUnits[offset] = std::make_unique<TypeUnit>(this, stream, offset);
  }
}

void DebugInfo::setRanges(ObjectFile &image) {
  takeSection(image, ".debug_ranges", RangesSec);
}

void DebugInfo::setLine(ObjectFile &image) {
  takeSection(image, ".debug_line", LineSec);
}

void DebugInfo::setLoc(ObjectFile &image) {
  takeSection(image, ".debug_loc", LocSec);
}

void DebugInfo::setFrame(ObjectFile &image) {
  takeSection(image, ".debug_frame", FrameSec);
}

void DebugInfo::addSourceDir(const char *dir) {
  std::string entry(dir);
  if (entry.empty() || entry.back() != '/')
    entry += '/';
  SourceDirs.push_back(entry);
}

void DebugInfo::addSourcePrefixRemap(const char *from, const char *to) {
  if (!fs::isAbsolutePath(from)) {
    errs() << "added non absolute dwarf remap prefix, ignoring!\n";
    return;
  }
  SourcePrefixRemaps.emplace_back(from, to);
}

std::vector<CompilationUnit *>
DebugInfo::getCompUnitForName(const char *name) const {
  vorn_logDebugFunc(nullptr, "get comp unit for %s", name);
  std::string key(name);
  std::reverse(key.begin(), key.end());
  std::vector<CompilationUnit *> units;
  for (auto it = CompUnitsByName.lower_bound(key);
       it != CompUnitsByName.end() && it->first.compare(0, key.size(), key) == 0;
       ++it)
    units.push_back(it->second);
  return units;
}

CompilationUnit *DebugInfo::compUnitAt(uint64_t offset) const {
  auto found = CompUnits.find(offset);
  return found == CompUnits.end() ? nullptr : found->second.get();
}

DebugInfoEntry *DebugInfo::getFunctionDIEForAddress(uint64_t addr) {
  CompilationUnit *unit = getCompUnitForAddress(addr);
  if (!unit) {
    OutStream &os = errs();
    os << "no cu for ";
    writeHex(os, addr) << "\n";
    return nullptr;
  }
  if (!unit->Root)
    return nullptr;
  for (const auto &child : unit->Root->Children) {
    if (child->getTag() != DW_TAG_subprogram)
      continue;
    auto bounds = functionBounds(*child);
    if (bounds.first != bounds.second && bounds.first <= addr &&
        addr < bounds.second)
      return child.get();
  }
  return nullptr;
}

const char *DebugInfo::getFunctionNameForAddress(uint64_t addr) {
  DebugInfoEntry *entry = getFunctionDIEForAddress(addr);
  return entry ? entry->getDIEName() : nullptr;
}

const char *DebugInfo::getFileNameForAddress(uint64_t addr) {
  CompilationUnit *unit = getCompUnitForAddress(addr);
  if (!unit || !unit->Root)
    return nullptr;
  return unit->Root->getDIEName();
}

std::optional<std::pair<uint64_t, uint64_t>>
DebugInfo::getAddressRange(const char *name) {
  DebugInfoEntry *entry = getFunctionDIEForName(name);
  if (!entry)
    return std::nullopt;
  const Attribute *low = nullptr;
  for (const Attribute &attribute : entry->Attributes)
    if (attribute.Attr == DW_AT_low_pc)
      low = &attribute;
  const Attribute *high = entry->findAttribute(DW_AT_high_pc);
  if (!low || !high)
    return std::nullopt;
  uint64_t start = low->getAddr();
  uint64_t end = high->Form == DW_FORM_addr ? high->getAddr()
                                            : start + high->getUnsigned();
  return std::make_pair(start, end);
}

LineNumberProgram *DebugInfo::getLineNumberProgram(CompilationUnit *unit,
                                                   uint64_t offset) {
  auto found = LinePrograms.find(offset);
  if (found != LinePrograms.end())
    return found->second.get();
  auto program =
      std::make_unique<LineNumberProgram>(this, unit, size_t(offset), false);
  return LinePrograms.emplace(offset, std::move(program)).first->second.get();
}

CallFrameInfo *DebugInfo::getCallFrameInfo() {
  if (!CFI)
    CFI = std::make_unique<CallFrameInfo>(this);
  return CFI.get();
}

void DebugInfo::print() const {
  OutStream &os = outs();
  const std::pair<const char *, const MemoryBuffer *> sections[] = {
      {".debug_abbrev: ", &AbbrevSec},   {".debug_str: ", &StrSec},
      {".debug_info: ", &InfoSec},       {".debug_aranges: ", &ArangesSec},
      {".debug_pubnames: ", &PubnamesSec}, {".debug_pubtypes: ", &PubtypesSec},
      {".debug_line: ", &LineSec},       {".debug_types: ", &TypesSec},
      {".debug_frame: ", &FrameSec}};
  for (const auto &section : sections)
    os << section.first << (unsigned long long)section.second->size()
       << " B\n";
}

void DebugInfo::printInfo() const {
  for (const auto &unit : CompUnits)
    unit.second->print();
  for (const auto &unit : TypeUnits)
    unit.second->print();
}

void DebugInfo::printAbbrevs() const { Abbrevs.print(); }

} // namespace dwarf
} // namespace vorn

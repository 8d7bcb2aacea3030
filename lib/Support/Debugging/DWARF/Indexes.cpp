//===- Indexes.cpp - Address-range and public-name indexes ----------------===//
//
// The address-range index comes from .debug_aranges and is completed from the
// units' own ranges the first time a lookup misses. The public-name index
// comes from .debug_pubnames, or, when that gave no name, from the function
// entries of every unit on the first name lookup.
//
//===----------------------------------------------------------------------===//

#include "DwarfPrinting.h"
#include "vorn/Logging.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"

#include <stdexcept>

namespace vorn {
namespace dwarf {

namespace {

using Stream = utils::MemoryBufferStream;

/// Reads a set's initial length and returns the set's end.
uint64_t readSetLength(Stream &stream) {
  uint32_t word;
  stream >> word;
  uint64_t length = word;
  stream.dwarf64 = word >= Dwarf64Escape;
  if (stream.dwarf64) {
    unsigned long wide;
    stream >> Stream::Plain >> wide;
    length = wide;
  }
  uint64_t size = stream.buffer.size();
  if (length > size - stream.position)
    throw std::runtime_error("index set runs past the end of its section");
  return stream.position + length;
}

} // namespace

void DebugInfo::setAranges(ObjectFile &image) {
  if (!takeSection(image, ".debug_aranges", ArangesSec))
    return;
  Stream stream(ArangesSec);
  stream.swapBytes = true;
  uint64_t size = ArangesSec.size();
  while (stream.position < size) {
    uint64_t setEnd = readSetLength(stream);
    uint16_t version;
    unsigned long infoOffset;
    uint8_t addressSize, segmentSize;
    stream >> version >> Stream::Offset >> infoOffset >> addressSize >>
        segmentSize;
    if (segmentSize != 0 || (addressSize != 4 && addressSize != 8))
      throw std::runtime_error("malformed .debug_aranges set");
    uint64_t align = 2u * addressSize;
    stream.position = (stream.position + align - 1) / align * align;
    if (stream.position >= size)
      throw std::runtime_error("invalid seek offset");
    while (stream.position < setEnd) {
      uint64_t tupleStart = stream.position;
      unsigned long address, length;
      stream >> Stream::Offset >> address >> Stream::Offset >> length;
      if (stream.position - tupleStart != 8)
        throw std::runtime_error("malformed .debug_aranges set");
      if (address == 0 && length == 0) {
        if (stream.position != setEnd)
          throw std::runtime_error("malformed .debug_aranges set");
        break;
      }
      AddressRanges[{address, length}] = infoOffset;
    }
    if (stream.position != setEnd)
      throw std::runtime_error("malformed .debug_aranges set");
  }
}

void DebugInfo::readNameIndex(
    const MemoryBuffer &section,
    std::map<std::string, std::pair<uint64_t, uint64_t>> &index) {
  Stream stream(section);
  stream.swapBytes = true;
  while (stream.position < section.size()) {
    uint64_t setEnd = readSetLength(stream);
    uint16_t version;
    unsigned long infoOffset, infoLength;
    stream >> version >> Stream::Offset >> infoOffset >> Stream::Offset >>
        infoLength;
    while (stream.position < setEnd) {
      unsigned long entryOffset;
      stream >> Stream::Offset >> entryOffset;
      if (entryOffset == 0 && stream.position >= setEnd)
        break;
      std::string name;
      stream >> name;
      index[name] = {infoOffset, entryOffset};
    }
    if (stream.position != setEnd)
      throw std::runtime_error("malformed name index set");
  }
}

void DebugInfo::setPubnames(ObjectFile &image) {
  if (takeSection(image, ".debug_pubnames", PubnamesSec))
    readNameIndex(PubnamesSec, PubNames);
}

void DebugInfo::setPubtypes(ObjectFile &image) {
  if (takeSection(image, ".debug_pubtypes", PubtypesSec))
    readNameIndex(PubtypesSec, PubTypes);
}

void DebugInfo::fixAranges() {
  for (const auto &entry : CompUnits)
    for (const auto &range : entry.second->getRanges())
      AddressRanges[{range.first, range.second - range.first}] =
          entry.second->UnitOffset;
  ArangesFixed = true;
}

CompilationUnit *DebugInfo::getCompUnitForAddress(uint64_t addr) {
  // Only the last range that starts below addr and those that start at it
  // are tried.
  for (;;) {
    auto it = AddressRanges.lower_bound({addr, 0});
    if (it != AddressRanges.begin())
      --it;
    for (; it != AddressRanges.end(); ++it) {
      uint64_t start = it->first.first, length = it->first.second;
      if (start > addr)
        break;
      if (addr - start < length)
        return compUnitAt(it->second);
    }
    if (ArangesFixed)
      return nullptr;
    fixAranges();
  }
}

void DebugInfo::addDIEToPubNames(CompilationUnit *unit, DebugInfoEntry *entry) {
  if (!entry || entry->Code == 0)
    return;
  uint64_t tag = entry->getTag();
  if (tag == DW_TAG_subprogram || tag == DW_TAG_entry_point) {
    if (const Attribute *name = entry->findAttribute(DW_AT_name))
      if (const char *text = name->getCStr())
        PubNames[text] = {unit->UnitOffset, entry->Offset - unit->UnitOffset};
  }
  for (const auto &child : entry->Children)
    addDIEToPubNames(unit, child.get());
}

DebugInfoEntry *DebugInfo::getFunctionDIEForName(const char *name) {
  vorn_logDebugFunc(nullptr, "DWARF: try to find %s", name);
  if (PubNames.empty())
    for (const auto &entry : CompUnits)
      if (entry.second->Root)
        addDIEToPubNames(entry.second.get(), entry.second->Root.get());
  auto found = PubNames.find(name);
  if (found == PubNames.end())
    return nullptr;
  CompilationUnit *unit = compUnitAt(found->second.first);
  DebugInfoEntry *result =
      unit ? unit->getDIEWithLocalOffset(found->second.second) : nullptr;
  vorn_logDebugFunc(nullptr, "got DIE %p", static_cast<void *>(result));
  if (result && result->getTag() == DW_TAG_subprogram) {
    vorn_logDebugFunc(nullptr, "DIE is subprogram");
    if (const char *text = result->getDIEName())
      vorn_logDebugFunc(nullptr, "DIE name is %s", text);
  }
  return result;
}

void DebugInfo::printAddressRanges() const {
  OutStream &os = outs();
  os << "address range table: " << (unsigned long long)AddressRanges.size()
     << " entries\n";
  for (const auto &entry : AddressRanges) {
    writeHex(os, entry.first.first) << "-";
    writeHex(os, entry.first.first + entry.first.second)
        << " info offset: " << (unsigned long long)entry.second << "\n";
    if (!compUnitAt(entry.second))
      os << "\t<<no compilation unit found>>\n";
  }
}

namespace {

void printNameIndex(
    const char *heading,
    const std::map<std::string, std::pair<uint64_t, uint64_t>> &index) {
  OutStream &os = outs();
  os << heading;
  for (const auto &entry : index)
    os << entry.first << ": " << (unsigned long long)entry.second.first << " "
       << (unsigned long long)entry.second.second << "\n";
  os << "-- END --\n";
}

} // namespace

void DebugInfo::printPubnames() const {
  printNameIndex("-- PUBNAMES--\n", PubNames);
}

void DebugInfo::printPubtypes() const {
  printNameIndex("-- PUBTYPES--\n", PubTypes);
}

} // namespace dwarf
} // namespace vorn

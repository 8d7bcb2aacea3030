//===- Unit.cpp - Units, their headers and their entry trees --------------===//

#include "vorn/Support/Debugging/DWARF/Unit.h"

#include "DwarfPrinting.h"
#include "DwarfStreams.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"

#include <stdexcept>

namespace vorn {
namespace dwarf {

namespace {

using Stream = utils::MemoryBufferStream;

void indentBy(int indent) {
  for (int i = 0; i < indent; ++i)
    outs() << "  ";
}

} // namespace

uint64_t highPcEnd(const Attribute &high, uint64_t low) {
  if (high.Form == DW_FORM_addr)
    return high.getAddr();
  if (isDataForm(high.Form))
    return low + high.getUnsigned();
  return low - 1;
}

DebugInfoEntry::DebugInfoEntry(Unit *unit, Stream &stream,
                               uint64_t abbrevOffset, uint64_t offset,
                               DebugInfoEntry *parent)
    : Owner(unit), Parent(parent), Offset(offset),
      Depth(parent ? parent->Depth + 1 : 0) {
  if (Depth > MaxDepth)
    throw std::runtime_error("debugging entries nested too deeply");
  stream.position = offset;
  unsigned long code;
  stream >> Stream::LEB128 >> code;
  Code = code;
  if (Code == 0) {
    Size = stream.position - offset;
    return;
  }
  Abbrev = unit->Info->Abbrevs.getAbbrev(abbrevOffset, Code);
  if (!Abbrev)
    return;
  Attributes.reserve(Abbrev->Forms.size());
  for (const AttrForm &spec : Abbrev->Forms)
    Attributes.emplace_back(this, stream, spec.Attr, spec.Form,
                            stream.buffer.start + stream.position);
  if (!Abbrev->HasChildren)
    return;
  for (;;) {
    auto child = std::make_unique<DebugInfoEntry>(unit, stream, abbrevOffset,
                                                  stream.position, this);
    bool last = child->Code == 0;
    Children.push_back(std::move(child));
    if (last)
      break;
  }
}

DebugInfo *DebugInfoEntry::getDebugInfo() const {
  return Owner ? Owner->Info : nullptr;
}

uint64_t DebugInfoEntry::getTag() const { return Abbrev ? Abbrev->Tag : 0; }

const Attribute *DebugInfoEntry::findAttribute(uint64_t attr) const {
  for (const Attribute &attribute : Attributes)
    if (attribute.Attr == attr)
      return &attribute;
  return nullptr;
}

void DebugInfoEntry::print(int indent) const {
  OutStream &os = outs();
  if (Code == 0 && Size == 1) {
    indentBy(indent);
    os << "=== NULL-DIE ===\n";
    return;
  }
  indentBy(indent);
  os << "DIE size: " << (unsigned long long)Size << "\n";
  indentBy(indent);
  if (Abbrev) {
    os << "DIE tag: ";
    writeCode(os, TagNames, Abbrev->Tag) << "\n";
  } else {
    os << "no DIE abbrev found\n";
  }
  for (const Attribute &attribute : Attributes) {
    indentBy(indent + 1);
    attribute.print();
  }
  for (const auto &child : Children)
    child->print(indent + 1);
}

Unit::~Unit() = default;

void Unit::readHeader(Stream &stream) {
  UnitOffset = stream.position;
  uint32_t word;
  stream >> word;
  if (word >= Dwarf64Escape) {
    Is64Bit = true;
    stream.dwarf64 = true;
    unsigned long length;
    stream >> Stream::Plain >> length;
    UnitLength = length;
    UnitSize = UnitLength + 12;
  } else {
    Is64Bit = false;
    stream.dwarf64 = false;
    UnitLength = word;
    UnitSize = UnitLength + 4;
  }
  uint64_t size = stream.buffer.size();
  if (UnitLength > size || UnitOffset + UnitSize > size)
    throw std::runtime_error("unit runs past the end of its section");
  unsigned long abbrevOffset;
  stream >> Version >> Stream::Offset >> abbrevOffset >> AddressSize;
  AbbrevOffset = abbrevOffset;
}

void Unit::readEntries(Stream &stream) {
  uint64_t end = UnitOffset + UnitSize;
  while (stream.position < end)
    Root = std::make_unique<DebugInfoEntry>(this, stream, AbbrevOffset,
                                            stream.position);
  if (stream.position != end)
    throw std::runtime_error("unit entries run past the end of the unit");
}

DebugInfoEntry *Unit::getDIEWithLocalOffset(uint64_t offset) const {
  if (!Root)
    return nullptr;
  for (const auto &child : Root->Children)
    if (child->Offset - UnitOffset == offset)
      return child.get();
  return nullptr;
}

DebugInfoEntry *Unit::getDIEWithSectionOffset(uint64_t offset) const {
  if (!Root)
    return nullptr;
  for (const auto &child : Root->Children)
    if (child->Offset == offset)
      return child.get();
  return nullptr;
}

void Unit::printHeader(const char *kind) const {
  OutStream &os = outs();
  os << kind << ": 64bit = " << (Is64Bit ? 1 : 0) << "\n";
  os << kind << ": unit length = " << (unsigned long long)UnitLength << "\n";
  os << kind << ": version = " << (unsigned)Version << "\n";
  os << kind << ": abbrev offset = " << (unsigned long long)AbbrevOffset
     << "\n";
  os << kind << ": address size = " << (unsigned)AddressSize << "\n";
}

CompilationUnit::CompilationUnit(DebugInfo *info, uint64_t offset)
    : Unit(info, info->InfoSec) {
  Stream stream(info->InfoSec);
  stream.swapBytes = true;
  if (offset >= info->InfoSec.size())
    throw std::runtime_error("invalid seek offset");
  stream.position = offset;
  readHeader(stream);
  readEntries(stream);
}

void CompilationUnit::print() const {
  printHeader("compilation unit");
  outs() << "compilation unit: DIE count = "
         << (unsigned long long)(Root ? Root->Children.size() : 0) << "\n";
  if (Root)
    Root->print(0);
}

uint64_t CompilationUnit::getBaseAddress() const {
  const Attribute *low = Root ? Root->findAttribute(DW_AT_low_pc) : nullptr;
  if (!low)
    throw 42;
  return low->getAddr();
}

uint64_t CompilationUnit::getHighAddress() const {
  const Attribute *high = Root ? Root->findAttribute(DW_AT_high_pc) : nullptr;
  if (!high)
    throw 42;
  if (high->Form == DW_FORM_addr)
    return high->getAddr();
  return highPcEnd(*high, getBaseAddress());
}

std::vector<std::pair<uint64_t, uint64_t>> CompilationUnit::getRanges() const {
  if (!Root)
    return {};
  const Attribute *low = Root->findAttribute(DW_AT_low_pc);
  const Attribute *high = Root->findAttribute(DW_AT_high_pc);
  if (low && high)
    return {{low->getAddr(), highPcEnd(*high, low->getAddr())}};
  if (Root->findAttribute(DW_AT_ranges))
    errs() << "dwarf: got ranges...\n";
  return {};
}

const char *CompilationUnit::getName() const {
  const Attribute *name = Root ? Root->findAttribute(DW_AT_name) : nullptr;
  return name ? name->getCStr() : nullptr;
}

uint64_t CompilationUnit::getLanguageID() const {
  const Attribute *language =
      Root ? Root->findAttribute(DW_AT_language) : nullptr;
  if (!language)
    throw 42;
  return isDataForm(language->Form) ? language->getUnsigned() : ~uint64_t(0);
}

const char *CompilationUnit::getLanguageName() const {
  const Attribute *language =
      Root ? Root->findAttribute(DW_AT_language) : nullptr;
  if (!language)
    return nullptr;
  return lookupName(LangNames, getLanguageID());
}

uint64_t CompilationUnit::getLineNumberOffset() const {
  const Attribute *list = Root ? Root->findAttribute(DW_AT_stmt_list) : nullptr;
  return list ? list->getU32() : ~uint64_t(0);
}

LineNumberProgram *CompilationUnit::getLineNumberProgram() const {
  const Attribute *list = Root ? Root->findAttribute(DW_AT_stmt_list) : nullptr;
  if (!list)
    return nullptr;
  return Info->getLineNumberProgram(const_cast<CompilationUnit *>(this),
                                    list->getU32());
}

TypeUnit::TypeUnit(DebugInfo *info, Stream &stream, uint64_t offset)
    : Unit(info, info->TypesSec) {
  stream.position = offset;
  readHeader(stream);
  unsigned long signature, typeOffset;
  stream >> Stream::Plain >> signature >> Stream::Offset >> typeOffset;
  TypeSignature = signature;
  TypeOffset = typeOffset;
  readEntries(stream);
}

void TypeUnit::print() const {
  printHeader("type unit");
  OutStream &os = outs();
  os << "type unit: type sig = " << (unsigned long long)TypeSignature << "\n";
  os << "type unit: type offset = " << (unsigned long long)TypeOffset << "\n";
  os << "type unit: child DIE count = "
     << (unsigned long long)(Root ? Root->Children.size() : 0) << "\n";
  if (Root)
    Root->print(0);
}

} // namespace dwarf
} // namespace vorn

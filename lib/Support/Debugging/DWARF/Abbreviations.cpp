//===- Abbreviations.cpp - Declarations of .debug_abbrev ------------------===//

#include "vorn/Support/Debugging/DWARF/Abbreviations.h"

#include "DwarfPrinting.h"
#include "vorn/Support/MemoryBufferStream.h"

namespace vorn {
namespace dwarf {

namespace {

// Prints a numeric code through the name table that fits its kind: attributes, forms or tags.
void printCode(const NameTable &table, uint64_t code) {
  writeCode(outs(), table, code);
}

} // namespace

void AttrForm::print() const {
  outs() << "attr: ";
  printCode(AtNames, Attr);
  outs() << " : ";
  printCode(FormNames, Form);
  outs() << "\n";
}

void DebugAbbrev::print() const {
  outs() << "abbrev: " << (unsigned long long)Offset << " : "
         << (unsigned long long)Code << " : ";
  printCode(TagNames, Tag);
  outs() << "\n";
  outs() << (HasChildren ? "abbrev: has children\n" : "abbrev: no children\n");
  for (const AttrForm &form : Forms)
    form.print();
}

// Reads the whole section in one pass and files each declaration under its byte offset. Splitting
// the declarations by table and code is left to getAbbrev.
void AbbrevMap::setAbbrev(const MemoryBuffer &section) {
  utils::MemoryBufferStream stream(section);
  stream.swapBytes = true;
  while (stream.position < section.size()) {
    // Taken before the code is read, so the first declaration of a table has the table's own
    // offset as its key. getAbbrev relies on this to find where a table starts.
    uint64_t offset = stream.position;
    unsigned long code;
    stream >> utils::MemoryBufferStream::LEB128 >> code;
    // A zero code ends one table; another may follow, so reading goes on.
    if (code == 0)
      continue;
    auto decl = std::make_unique<DebugAbbrev>();
    decl->Offset = offset;
    decl->Code = code;
    unsigned long tag;
    uint8_t children;
    stream >> utils::MemoryBufferStream::LEB128 >> tag >> children;
    decl->Tag = tag;
    decl->HasChildren = children == 1;
    for (;;) {
      unsigned long attr, form;
      stream >> utils::MemoryBufferStream::LEB128 >> attr >>
          utils::MemoryBufferStream::LEB128 >> form;
      // The list of attributes ends with a pair in which both numbers are zero.
      if (attr == 0 && form == 0)
        break;
      decl->Forms.push_back({attr, form});
    }
    Abbrevs.emplace(offset, std::move(decl));
  }
  // Saved walks reflect the map as it was before these declarations were added, so they must start
  // afresh.
  Walks.clear();
}

// Declarations are indexed by code only as far as lookups have needed. If a table holds codes 1, 2
// and 3, asking for 3 also records 1 and 2, and a later request for 2 is answered from ByCode. The
// method is const, yet it updates Walks.
const DebugAbbrev *AbbrevMap::getAbbrev(uint64_t tableOffset,
                                        uint64_t code) const {
  auto walk = Walks.find(tableOffset);
  if (walk == Walks.end()) {
    auto first = Abbrevs.lower_bound(tableOffset);
    // The offset must be exactly that of a declaration; one that falls between two declarations
    // gives null.
    if (first == Abbrevs.end() || first->first != tableOffset)
      return nullptr;
    walk = Walks.emplace(tableOffset, Walk{{}, first}).first;
  }
  Walk &state = walk->second;
  auto seen = state.ByCode.find(code);
  if (seen != state.ByCode.end())
    return seen->second;
  while (state.Next != Abbrevs.end()) {
    const DebugAbbrev *decl = state.Next->second.get();
    ++state.Next;
    state.ByCode.emplace(decl->Code, decl);
    if (decl->Code == code)
      return decl;
  }
  return nullptr;
}

void AbbrevMap::print() const {
  for (const auto &entry : Abbrevs)
    entry.second->print();
}

} // namespace dwarf
} // namespace vorn

//===- TypePrinter.cpp - Structure types as text --------------------------===//

#include "vorn/Support/Debugging/DWARF/TypePrinter.h"

#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"
#include "vorn/Support/Debugging/DWARF/Unit.h"
#include "vorn/Support/OutStream.h"

namespace vorn {
namespace dwarf {

namespace {

const char *orPlaceholder(const char *text, const char *placeholder) {
  return text ? text : placeholder;
}

} // namespace

void LanguagePrinter::printType(DebugInfoEntry *entry) {
  if (!entry || entry->getTag() != DW_TAG_structure_type)
    return;
  OutStream &os = outs();
  os << "struct " << orPlaceholder(entry->getDIEName(), "<anonymous>")
     << "{\n";
  for (const auto &child : entry->Children) {
    if (child->Code == 0 || child->getTag() != DW_TAG_member)
      continue;
    const Attribute *type = child->findAttribute(DW_AT_type);
    DebugInfoEntry *typeEntry = type ? type->getRef() : nullptr;
    printMember(orPlaceholder(child->getDIEName(), "<anonymous>"),
                typeEntry ? orPlaceholder(typeEntry->getDIEName(),
                                          "<unknown type>")
                          : "<unknown type>");
  }
  os << "}\n";
}

void LanguagePrinter::printMember(const char *name, const char *type) {
  outs() << "  " << name << " : " << type << ";\n";
}

void CLangPrinter::printType(DebugInfoEntry *entry) {
  LanguagePrinter::printType(entry);
}

void CLangPrinter::printMember(const char *name, const char *type) {
  outs() << "  " << type << " " << name << ";\n";
}

} // namespace dwarf
} // namespace vorn

//===- TypePrinter.h - Structure types as text ------------------*- C++ -*-===//
//
// Writes the members of a structure entry to the standard output; every
// other kind of entry writes nothing. Only a type's own name is written:
// pointers, arrays and typedefs are not spelled out. A missing name writes
// "<anonymous>" and an unresolved type "<unknown type>".
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_TYPEPRINTER_H
#define VORN_SUPPORT_DEBUGGING_DWARF_TYPEPRINTER_H

#include "vorn/Compiler.h"

namespace vorn {
namespace dwarf {

class DebugInfoEntry;

/// "  name : type;" per member.
class VORN_API LanguagePrinter {
public:
  virtual ~LanguagePrinter() = default;
  virtual void printType(DebugInfoEntry *entry);

protected:
  virtual void printMember(const char *name, const char *type);
};

/// "  type name;" per member.
class VORN_API CLangPrinter : public LanguagePrinter {
public:
  void printType(DebugInfoEntry *entry) override;

protected:
  void printMember(const char *name, const char *type) override;
};

} // namespace dwarf
} // namespace vorn

#endif

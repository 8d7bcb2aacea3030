//===- Interface.h - One interface a class publishes ------------*- C++ -*-===//
//
// An entry of a class's interface table: the name under which the class
// publishes one record of operation pointers, or an array of such records,
// together with its interface type and documentation. The records belong to
// the plug-in and are never copied; the entry keeps their addresses, which
// references and the reverse lookups hand out unchanged.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_INTERFACE_H
#define VORN_SUPPORT_INTERFACE_H

#include "vorn/Compiler.h"

#include <string>
#include <vector>

namespace vorn {

class NativeClass;
class StructType;

class VORN_API Interface {
public:
  /// An interface with the one record \p first; arrays add the others with
  /// push_iface.
  Interface(NativeClass *cls, const char *name, const StructType *type,
            void *first, const char *doc);
  Interface(const Interface &other);
  ~Interface();

  /// Appends the record of the next array element.
  void push_iface(void *impl);

  /// The number of records: 1 for a plain interface.
  size_t size() const { return Impls.size(); }
  /// The record of element \p idx, or null beyond the last one.
  void *at(size_t idx) const {
    return idx < Impls.size() ? Impls[idx] : nullptr;
  }

  NativeClass *Class;
  std::string Name;
  std::string Doc;
  /// The interface type, found or made by its type name; null when none.
  const StructType *Type;
  std::vector<void *> Impls;
};

} // namespace vorn

#endif

//===- InterfaceRegistry.h - Interface types by operation ---*- C++ -*-===//
//
// Interface types that a plug-in describes operation by operation
// (vorn_registerInterfaceType, vorn_ifaceTypeAddFunc) are kept here, apart
// from the labels of the type registry that interface publications make:
// the type registry is emptied whenever the object system is cleared, while
// these descriptions live until the process ends, so that a description
// made once by a plug-in stays valid for every later use.
//
// Its two lookups hold the registry's own mutex, so that descriptions made
// once can be found from any thread; nothing else of the interface
// machinery locks.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_INTERFACEREGISTRY_H
#define VORN_SUPPORT_INTERFACEREGISTRY_H

#include "vorn/Compiler.h"
#include "vorn/Support/TypeSystem.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

class VORN_API InterfaceTypes {
public:
  InterfaceTypes();
  InterfaceTypes(const InterfaceTypes &) = delete;
  InterfaceTypes &operator=(const InterfaceTypes &) = delete;
  ~InterfaceTypes();

  /// Enters \p type under its type name and takes it, unless the name is
  /// present: then the first type stays and \p type is destroyed. Returns the
  /// type the registry keeps under the name (null for a null type).
  StructType *addType(std::unique_ptr<StructType> type);
  /// The type of that name, or null.
  StructType *findType(const char *name) const;

  /// Keeps a type that an interface type refers to (the function types of
  /// its operations) for as long as the interface types live.
  const Type *adoptType(std::unique_ptr<Type> type);

private:
  mutable std::mutex Lock;
  std::map<std::string, std::unique_ptr<StructType>, std::less<>> Types;
  std::vector<std::unique_ptr<Type>> Parts;
};

/// The registry, made on first use.
VORN_API InterfaceTypes &getIfTypes();

} // namespace vorn

#endif

//===- InterfaceRegistry.cpp - Interface types described by operation -----===//
//
// The registry holder is defined in this file, ahead of the object system
// and the type registry in the library's link order, so that it is destroyed
// after both at exit: the classes may still name these types while they go.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/InterfaceRegistry.h"

#include "vorn/Support/ManagedStatic.h"

namespace vorn {

InterfaceTypes::InterfaceTypes() = default;

// The interface types refer to their operations' function types: they go
// first.
InterfaceTypes::~InterfaceTypes() {
  Types.clear();
  Parts.clear();
}

StructType *InterfaceTypes::addType(std::unique_ptr<StructType> type) {
  if (!type)
    return nullptr;
  std::lock_guard<std::mutex> guard(Lock);
  auto found = Types.find(type->getName());
  if (found != Types.end())
    return found->second.get();
  StructType *kept = type.get();
  Types.emplace(kept->getName(), std::move(type));
  return kept;
}

StructType *InterfaceTypes::findType(const char *name) const {
  if (!name)
    return nullptr;
  std::lock_guard<std::mutex> guard(Lock);
  auto found = Types.find(name);
  return found == Types.end() ? nullptr : found->second.get();
}

const Type *InterfaceTypes::adoptType(std::unique_ptr<Type> type) {
  if (!type)
    return nullptr;
  std::lock_guard<std::mutex> guard(Lock);
  Parts.push_back(std::move(type));
  return Parts.back().get();
}

static ManagedStatic<InterfaceTypes> TheInterfaceTypes;

InterfaceTypes &getIfTypes() { return *TheInterfaceTypes; }

} // namespace vorn

//===- PublishedOperation.cpp - Published operations and properties -------===//

#include "Smp2Runtime/PublishedOperation.h"

#include "Smp2Runtime/TypeRegistry.h"
#include "vorn/Support/OutStream.h"

namespace vorn {
namespace smp2 {

// The run-time type name of a registered type; "" when the type is unknown
// or has none.
static std::string nativeName(Smp::Publication::ITypeRegistry *registry,
                              const Smp::Uuid &uuid, bool &found) {
  // Resolution takes two steps, uuid to registered type and then to run-time type. A missing
  // registry and a failure at either step all end in found being false.
  Smp::Publication::IType *type = registry ? registry->GetType(uuid) : nullptr;
  const ::vorn::Type *native = type ? getNativeBaseType(type) : nullptr;
  found = native != nullptr;
  return native ? native->getName() : std::string();
}

// A null name becomes an empty one, since std::string must not be built from null. The registry is
// only pointed to, so it has to outlive the operation.
PublishedOperation::PublishedOperation(
    Smp::Publication::ITypeRegistry *typeRegistry, const char *name,
    Smp::Uuid returnType)
    : name(name ? name : ""), returnType(returnType),
      typeRegistry(typeRegistry) {}

PublishedOperation::~PublishedOperation() = default;

void PublishedOperation::PublishParameter(Smp::String8 parameterName,
                                          Smp::String8, Smp::Uuid typeUuid) {
  // The parameter is stored before its type is looked up. One with an unresolved type therefore
  // still counts when a call compares its argument count with this list.
  parameters.emplace_back(parameterName ? parameterName : "", typeUuid);
  Smp::Publication::IType *type = typeRegistry->GetType(typeUuid);
  if (!type)
    vorn::outs() << "Smp type not found! \n";
  else if (!getNativeBaseType(type))
    vorn::outs() << "Can not convert smp type into vorn type \n";
}

// The object itself stays in place, so pointers to it remain valid. Clearing the list lets the
// parameters be published again without piling up behind the old ones.
void PublishedOperation::republish(Smp::Uuid newReturnType) {
  returnType = newReturnType;
  parameters.clear();
}

std::string PublishedOperation::getOperationInfo() const {
  std::string info = name + "( ";
  for (size_t i = 0; i < parameters.size(); ++i) {
    bool found;
    std::string typeName = nativeName(typeRegistry, parameters[i].second, found);
    // A parameter whose type has no run-time name is left out of the text, though it stays in the
    // list.
    if (!found)
      continue;
    info += parameters[i].first + ": " + typeName;
    if (i + 1 != parameters.size())
      info += ", ";
  }
  info += ") --> ";
  bool found;
  std::string returnName = nativeName(typeRegistry, returnType, found);
  // An unresolved return type also reads as void. An operation "scale" with parameters a and b of
  // a type named T gives "scale( a: T, b: T) --> void".
  info += found ? returnName : "void";
  return info;
}

PublishedProperty::PublishedProperty(
    Smp::Publication::ITypeRegistry *typeRegistry, const char *name,
    Smp::Uuid type, Smp::AccessKind access)
    : name(name ? name : ""), type(type), access(access),
      typeRegistry(typeRegistry) {}

std::string PublishedProperty::getPropertyInfo() const {
  bool found;
  // The found flag is not consulted here: an unresolved type leaves nothing between the colon and
  // the brace, as in "mass: { get() }; ".
  std::string info = name + ":" + nativeName(typeRegistry, type, found) + " { ";
  switch (access) {
  case Smp::AK_ReadWrite:
    info += "get(), set() ";
    break;
  case Smp::AK_ReadOnly:
    info += "get() ";
    break;
  case Smp::AK_WriteOnly:
    info += "set() ";
    break;
  }
  return info + "}; ";
}

} // namespace smp2
} // namespace vorn

//===- PublishedOperation.h - Published operations and properties -*- C++ -*-===//
//
// What a model publishes besides fields: operations with typed parameters
// and a return type, and properties, each of which becomes operations named
// "get_" and "set_" and the property's name. Descriptions are not kept.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_PUBLISHEDOPERATION_H
#define VORN_SMP2RUNTIME_PUBLISHEDOPERATION_H

#include "Smp/Publication/IPublishOperation.h"
#include "Smp/Publication/ITypeRegistry.h"

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace smp2 {

class SMP2_API PublishedOperation
    : public Smp::Publication::IPublishOperation {
public:
  using ParameterList = std::vector<std::pair<std::string, Smp::Uuid>>;

  PublishedOperation(Smp::Publication::ITypeRegistry *typeRegistry,
                     const char *name, Smp::Uuid returnType);
  ~PublishedOperation() override;
  /// Appends the parameter whatever its type; an unknown type or one
  /// without run-time type is reported on the console.
  void PublishParameter(Smp::String8 name, Smp::String8 description,
                        Smp::Uuid typeUuid) override;

  /// A second publication of the operation: new return type, no
  /// parameters.
  void republish(Smp::Uuid newReturnType);
  ParameterList getOperationParameters() const { return parameters; }
  /// "name( p: Type, q: Type) --> Return".
  std::string getOperationInfo() const;
  const std::string &getName() const { return name; }
  Smp::Uuid getReturnType() const { return returnType; }

private:
  std::string name;
  Smp::Uuid returnType;
  ParameterList parameters;
  Smp::Publication::ITypeRegistry *typeRegistry;
};

class SMP2_API PublishedProperty {
public:
  PublishedProperty(Smp::Publication::ITypeRegistry *typeRegistry,
                    const char *name, Smp::Uuid type, Smp::AccessKind access);
  /// "name:Type { get(), set() }; ".
  std::string getPropertyInfo() const;
  const std::string &getName() const { return name; }
  Smp::Uuid getType() const { return type; }
  Smp::AccessKind getAccess() const { return access; }

private:
  std::string name;
  Smp::Uuid type;
  Smp::AccessKind access;
  Smp::Publication::ITypeRegistry *typeRegistry;
};

} // namespace smp2
} // namespace vorn

#endif

//===- Container.h - Named containers of models and services ----*- C++ -*-===//
//
// A container lists the components added to it, in order of addition, and
// finds them by exact name. It owns none of them and has no upper bound.
// Adding checks the name before the type, so a component of the wrong type
// whose name is taken reports the duplicate name.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_CONTAINER_H
#define VORN_SMP2RUNTIME_CONTAINER_H

#include "Smp/Exception.h"
#include "Smp/Management/IManagedContainer.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {
namespace smp2 {

template <class T>
class Container : public virtual Smp::Management::IManagedContainer {
public:
  Container(std::string_view name, std::string_view description)
      : name(name), description(description) {}

  Smp::String8 GetName() const override {
    return const_cast<char *>(name.c_str());
  }
  Smp::String8 GetDescription() const override {
    return const_cast<char *>(description.c_str());
  }
  const Smp::ComponentCollection *GetComponents() const override {
    return &components;
  }
  Smp::IComponent *GetComponent(Smp::String8 componentName) const override {
    if (!componentName)
      return nullptr;
    auto it = componentMap.find(componentName);
    return it == componentMap.end() ? nullptr : it->second;
  }
  void AddComponent(Smp::IComponent *component) override {
    const char *componentName = component ? component->GetName() : nullptr;
    if (componentName && componentMap.count(componentName))
      throw Smp::DuplicateName(componentName);
    T *typed = dynamic_cast<T *>(component);
    if (!typed)
      throw Smp::InvalidObjectType(component);
    components.push_back(component);
    typedComponents.push_back(typed);
    componentMap[componentName ? componentName : ""] = component;
  }
  Smp::Int64 Count() const override { return Smp::Int64(components.size()); }
  Smp::Int64 Lower() const override { return 0; }
  Smp::Int64 Upper() const override { return -1; }

  /// The same components as models or services.
  const std::vector<T *> *getTypedComponents() const {
    return &typedComponents;
  }

private:
  std::string name;
  std::string description;
  Smp::ComponentCollection components;
  std::vector<T *> typedComponents;
  std::map<std::string, Smp::IComponent *> componentMap;
};

} // namespace smp2
} // namespace vorn

#endif

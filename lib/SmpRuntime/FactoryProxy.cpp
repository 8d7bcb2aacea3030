//===- FactoryProxy.cpp - A factory that forwards to another --------------===//

#include "FactoryProxy.h"

namespace vorn {
namespace smp {

namespace {
const Smp::Uuid NoUuid;
} // namespace

FactoryProxy::FactoryProxy(const char *) {}
FactoryProxy::~FactoryProxy() = default;

Smp::String8 FactoryProxy::GetName() const {
  return factory ? factory->GetName() : "";
}
Smp::String8 FactoryProxy::GetDescription() const {
  return factory ? factory->GetDescription() : "";
}
Smp::IObject *FactoryProxy::GetParent() const {
  return factory ? factory->GetParent() : nullptr;
}
const Smp::Uuid &FactoryProxy::GetUuid() const {
  return factory ? factory->GetUuid() : NoUuid;
}
Smp::String8 FactoryProxy::GetTypeName() const {
  return factory ? factory->GetTypeName() : "";
}
Smp::IComponent *FactoryProxy::CreateInstance(Smp::String8 name,
                                              Smp::String8 description,
                                              Smp::IComposite *parent) {
  return factory ? factory->CreateInstance(name, description, parent) : nullptr;
}
void FactoryProxy::DeleteInstance(Smp::IComponent *instance) {
  if (factory)
    factory->DeleteInstance(instance);
}

} // namespace smp
} // namespace vorn

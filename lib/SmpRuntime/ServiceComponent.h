//===- ServiceComponent.h - Component answers shared by the services -*- C++
//-*-===//
//
// The simulator's own services are components only in name: they have no
// parent, stay Created, publish, configure and connect nothing and have no
// fields. Each keeps its Uuid.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_SERVICECOMPONENT_H
#define VORN_SMPRUNTIME_SERVICECOMPONENT_H

#include "Smp/Export.h"
#include "Smp/IService.h"

namespace vorn {
namespace smp {

template <class Interface>
class SMP_EXPORT ServiceComponent : public Interface {
public:
  ServiceComponent(const char *name, const char *description, Smp::Uuid uuid)
      : serviceName(name), serviceDescription(description), uuid(uuid) {}

  Smp::String8 GetName() const override { return serviceName; }
  Smp::String8 GetDescription() const override { return serviceDescription; }
  Smp::IObject *GetParent() const override { return nullptr; }
  Smp::ComponentStateKind GetState() const override {
    return Smp::ComponentStateKind::CSK_Created;
  }
  void Publish(Smp::IPublication *) override {}
  void Configure(Smp::Services::ILogger *,
                 Smp::Services::ILinkRegistry *) override {}
  void Connect(Smp::ISimulator *) override {}
  void Disconnect() override {}
  Smp::IField *GetField(Smp::String8) const override { return nullptr; }
  const Smp::FieldCollection *GetFields() const override { return nullptr; }
  const Smp::Uuid &GetUuid() const override { return uuid; }

private:
  const char *serviceName;
  const char *serviceDescription;

protected:
  Smp::Uuid uuid;
};

} // namespace smp
} // namespace vorn

#endif

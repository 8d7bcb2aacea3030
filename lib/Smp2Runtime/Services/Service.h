//===- Service.h - Name, description and parent of a service ----*- C++ -*-===//

#ifndef VORN_SMP2RUNTIME_SERVICES_SERVICE_H
#define VORN_SMP2RUNTIME_SERVICES_SERVICE_H

#include "Smp/IComposite.h"
#include "Smp/IService.h"
#include "vorn/Object.h"

#include <string>
#include <string_view>

namespace vorn {
namespace smp2 {

/// The identity every service of the simulator shares.
class ServiceIdentity : public virtual Smp::IService {
public:
  ServiceIdentity(Smp::IComposite *parent, std::string_view name,
                  std::string_view description)
      : name(name), description(description), parent(parent) {}
  Smp::String8 GetName() const override {
    return const_cast<char *>(name.c_str());
  }
  Smp::String8 GetDescription() const override {
    return const_cast<char *>(description.c_str());
  }
  Smp::IComposite *GetParent() const override { return parent; }

private:
  std::string name;
  std::string description;
  Smp::IComposite *parent;
};

/// The host object of \p parent when it is the runtime's simulator, which
/// owns the services; null for any other parent.
vorn_Object *hostObjectOf(Smp::IComposite *parent);

} // namespace smp2
} // namespace vorn

#endif

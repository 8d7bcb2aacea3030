//===- FactoryProxy.h - A factory that forwards to another ------*- C++ -*-===//

#ifndef VORN_SMPRUNTIME_FACTORYPROXY_H
#define VORN_SMPRUNTIME_FACTORYPROXY_H

#include "Smp/Export.h"
#include "Smp/IFactory.h"

namespace vorn {
namespace smp {

/// Forwards every operation to `factory`; the constructor's text is not
/// used and no factory is set, so a proxy without one answers with empty
/// results.
class SMP_EXPORT FactoryProxy : public Smp::IFactory {
public:
  explicit FactoryProxy(const char *unused);
  ~FactoryProxy() override;

  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::IObject *GetParent() const override;
  const Smp::Uuid &GetUuid() const override;
  Smp::String8 GetTypeName() const override;
  Smp::IComponent *CreateInstance(Smp::String8 name, Smp::String8 description,
                                  Smp::IComposite *parent) override;
  void DeleteInstance(Smp::IComponent *instance) override;

  Smp::IFactory *factory = nullptr;
};

} // namespace smp
} // namespace vorn

#endif

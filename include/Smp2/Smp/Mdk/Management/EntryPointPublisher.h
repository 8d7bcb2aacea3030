//===- EntryPointPublisher.h - Collection of entry points ---------*- C++ -*-===//

#ifndef SMP2_SMP_MDK_MANAGEMENT_ENTRYPOINTPUBLISHER_H
#define SMP2_SMP_MDK_MANAGEMENT_ENTRYPOINTPUBLISHER_H

#include "Smp/Management/IEntryPointPublisher.h"

namespace Smp {
namespace Mdk {
namespace Management {

/// Lists the entry points added to it; it does not own them.
class SMP2_API EntryPointPublisher
    : public virtual Smp::Management::IEntryPointPublisher {
public:
  EntryPointPublisher();
  ~EntryPointPublisher() override;
  const EntryPointCollection *GetEntryPoints() const override;
  IEntryPoint *GetEntryPoint(String8 name) const override;
  void AddEntryPoint(IEntryPoint *entryPoint);

private:
  EntryPointCollection entryPoints;
};

} // namespace Management
} // namespace Mdk
} // namespace Smp

#endif

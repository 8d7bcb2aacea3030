//===- IEntryPointPublisher.h - Object offering entry points -----*- C++ -*-===//

#ifndef SMP2_SMP_MANAGEMENT_IENTRYPOINTPUBLISHER_H
#define SMP2_SMP_MANAGEMENT_IENTRYPOINTPUBLISHER_H

#include "Smp/IEntryPoint.h"

namespace Smp {
namespace Management {

class SMP2_API IEntryPointPublisher : public virtual IObject {
public:
  virtual const EntryPointCollection *GetEntryPoints() const = 0;
  /// The entry point of that name, or null.
  virtual IEntryPoint *GetEntryPoint(String8 name) const = 0;
};

} // namespace Management
} // namespace Smp

#endif

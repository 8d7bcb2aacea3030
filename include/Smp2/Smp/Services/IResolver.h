//===- IResolver.h - Path lookup service ---------------------------*- C++ -*-===//

#ifndef SMP2_SMP_SERVICES_IRESOLVER_H
#define SMP2_SMP_SERVICES_IRESOLVER_H

#include "Smp/IService.h"

namespace Smp {
namespace Services {

// Finds a component from a text path, which is either absolute or taken relative to the component
// passed as sender.
class SMP2_API IResolver : public virtual IService {
public:
  virtual IComponent *ResolveAbsolute(String8 absolutePath) = 0;
  virtual IComponent *ResolveRelative(String8 relativePath,
                                      IComponent *sender) = 0;
};

} // namespace Services
} // namespace Smp

#endif

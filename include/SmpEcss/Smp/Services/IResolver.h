//===- IResolver.h - Objects of the simulation tree by path -----*- C++ -*-===//

#ifndef SMPECSS_SMP_SERVICES_IRESOLVER_H
#define SMPECSS_SMP_SERVICES_IRESOLVER_H

#include "Smp/Export.h"
#include "Smp/IService.h"

namespace Smp {
namespace Services {

class SMP_EXPORT IResolver : public virtual IService {
public:
  virtual IObject *ResolveAbsolute(String8 absolutePath) = 0;
  virtual IObject *ResolveRelative(String8 relativePath,
                                   const IComponent *sender) = 0;
};

} // namespace Services
} // namespace Smp

#endif

//===- IService.h - A simulation service ------------------------*- C++ -*-===//

#ifndef SMPECSS_SMP_ISERVICE_H
#define SMPECSS_SMP_ISERVICE_H

#include "Smp/Export.h"
#include "Smp/IComponent.h"

namespace Smp {

class SMP_EXPORT IService : public virtual IComponent {};

typedef ICollection<IService> ServiceCollection;

} // namespace Smp

#endif

//===- IService.h - Service of the simulation environment --------*- C++ -*-===//

#ifndef SMP2_SMP_ISERVICE_H
#define SMP2_SMP_ISERVICE_H

#include "Smp/IComponent.h"

namespace Smp {

class SMP2_API IService : public virtual IComponent {};

typedef std::vector<IService *> ServiceCollection;

} // namespace Smp

#endif

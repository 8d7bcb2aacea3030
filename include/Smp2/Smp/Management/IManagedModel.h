//===- IManagedModel.h - Model managed by the environment --------*- C++ -*-===//

#ifndef SMP2_SMP_MANAGEMENT_IMANAGEDMODEL_H
#define SMP2_SMP_MANAGEMENT_IMANAGEDMODEL_H

#include "Smp/IModel.h"
#include "Smp/Management/IManagedComponent.h"

namespace Smp {
namespace Management {

class SMP2_API IManagedModel : public virtual IModel,
                               public virtual IManagedComponent {};

} // namespace Management
} // namespace Smp

#endif

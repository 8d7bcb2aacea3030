//===- IModel.h - A component that models part of the system ----*- C++ -*-===//

#ifndef SMPECSS_SMP_IMODEL_H
#define SMPECSS_SMP_IMODEL_H

#include "Smp/Export.h"
#include "Smp/IComponent.h"

namespace Smp {

class SMP_EXPORT IModel : public virtual IComponent {};

typedef ICollection<IModel> ModelCollection;

} // namespace Smp

#endif

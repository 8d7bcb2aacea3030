//===- IComposite.h - Object that holds containers ---------------*- C++ -*-===//

#ifndef SMP2_SMP_ICOMPOSITE_H
#define SMP2_SMP_ICOMPOSITE_H

#include "Smp/IContainer.h"

namespace Smp {

class SMP2_API IComposite : public virtual IObject {
public:
  virtual const ContainerCollection *GetContainers() const = 0;
  /// The container of that name, or null.
  virtual IContainer *GetContainer(String8 name) const = 0;
};

} // namespace Smp

#endif

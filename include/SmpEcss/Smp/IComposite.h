//===- IComposite.h - An object that holds containers -----------*- C++ -*-===//

#ifndef SMPECSS_SMP_ICOMPOSITE_H
#define SMPECSS_SMP_ICOMPOSITE_H

#include "Smp/Export.h"
#include "Smp/IContainer.h"

namespace Smp {

class SMP_EXPORT IComposite : public virtual IObject {
public:
  virtual const ContainerCollection *GetContainers() const = 0;
  virtual IContainer *GetContainer(String8 name) const = 0;
};

} // namespace Smp

#endif

//===- IPersist.h - Component that stores its state -------------*- C++ -*-===//

#ifndef SMP2_SMP_IPERSIST_H
#define SMP2_SMP_IPERSIST_H

#include "Smp/IComponent.h"

namespace Smp {

class IStorageReader;
class IStorageWriter;

class SMP2_API IPersist : public virtual IComponent {
public:
  virtual void Restore(IStorageReader *reader) = 0;
  virtual void Store(IStorageWriter *writer) = 0;
};

} // namespace Smp

#endif

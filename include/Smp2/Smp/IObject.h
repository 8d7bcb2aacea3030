//===- IObject.h - Named object of the SMP2 interfaces -----------*- C++ -*-===//

#ifndef SMP2_SMP_IOBJECT_H
#define SMP2_SMP_IOBJECT_H

#include "Smp/SimpleTypes.h"

namespace Smp {

class SMP2_API IObject {
public:
  virtual ~IObject() {}
  virtual String8 GetName() const = 0;
  virtual String8 GetDescription() const = 0;
};

typedef std::vector<IObject *> ObjectCollection;

} // namespace Smp

#endif

//===- IObject.h - The base of every interface ------------------*- C++ -*-===//

#ifndef SMPECSS_SMP_IOBJECT_H
#define SMPECSS_SMP_IOBJECT_H

#include "Smp/Export.h"
#include "Smp/PrimitiveTypes.h"

namespace Smp {

class SMP_EXPORT IObject {
public:
  virtual ~IObject() = default;
  virtual String8 GetName() const = 0;
  virtual String8 GetDescription() const = 0;
  virtual IObject *GetParent() const = 0;
};

} // namespace Smp

#endif

//===- IProperty.h - A published property of a component --------*- C++ -*-===//

#ifndef SMPECSS_SMP_IPROPERTY_H
#define SMPECSS_SMP_IPROPERTY_H

#include "Smp/AnySimple.h"
#include "Smp/Export.h"
#include "Smp/IObject.h"

namespace Smp {

class SMP_EXPORT IProperty : public virtual IObject {
public:
  virtual AccessKind GetAccess() const = 0;
  virtual ViewKind GetView() const = 0;
  virtual AnySimple GetValue() const = 0;
  virtual void SetValue(const AnySimple &value) = 0;
};

typedef ICollection<IProperty> PropertyCollection;

} // namespace Smp

#endif

//===- IField.h - A published field of a component --------------*- C++ -*-===//

#ifndef SMPECSS_SMP_IFIELD_H
#define SMPECSS_SMP_IFIELD_H

#include "Smp/Export.h"
#include "Smp/ICollection.h"

namespace Smp {

class SMP_EXPORT IField : public virtual IObject {
public:
  virtual ViewKind GetView() const = 0;
  virtual Bool IsState() const = 0;
  virtual Bool IsInput() const = 0;
  virtual Bool IsOutput() const = 0;
};

typedef ICollection<IField> FieldCollection;

} // namespace Smp

#endif

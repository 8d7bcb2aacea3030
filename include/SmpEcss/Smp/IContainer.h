//===- IContainer.h - A group of components ---------------------*- C++ -*-===//

#ifndef SMPECSS_SMP_ICONTAINER_H
#define SMPECSS_SMP_ICONTAINER_H

#include "Smp/Export.h"
#include "Smp/IComponent.h"

namespace Smp {

// Groups components, which are reached as a whole collection or singly by name and can be added
// and deleted, and reports their count beside a lower and an upper number.
class SMP_EXPORT IContainer : public virtual IObject {
public:
  virtual const ComponentCollection *GetComponents() const = 0;
  virtual IComponent *GetComponent(String8 name) const = 0;
  virtual void AddComponent(IComponent *component) = 0;
  virtual void DeleteComponent(IComponent *component) = 0;
  virtual Int64 GetCount() const = 0;
  virtual Int64 GetUpper() const = 0;
  virtual Int64 GetLower() const = 0;
};

typedef ICollection<IContainer> ContainerCollection;

} // namespace Smp

#endif

//===- IDynamicSimulator.h - Simulator that creates models -------*- C++ -*-===//

#ifndef SMP2_SMP_IDYNAMICSIMULATOR_H
#define SMP2_SMP_IDYNAMICSIMULATOR_H

#include "Smp/Exception.h"
#include "Smp/IFactory.h"
#include "Smp/ISimulator.h"

namespace Smp {

// Extends ISimulator with creation of components by Uuid, from factories handed over through
// RegisterFactory. An implementation Uuid leads to a single factory, while a specification Uuid
// may lead to several.
class SMP2_API IDynamicSimulator : public virtual ISimulator {
public:
  /// A factory registered with an implementation Uuid already taken.
  class SMP2_API DuplicateUuid : public Exception {
  public:
    DuplicateUuid(const char *newFactoryName,
                  const char *registeredFactoryName);
    const char *getNewName() const { return newName.c_str(); }
    const char *getOldName() const { return oldName.c_str(); }

  private:
    // Own copies, so the pointers from getNewName and getOldName last only as long as this
    // exception.
    std::string newName;
    std::string oldName;
  };

  virtual void RegisterFactory(IFactory *componentFactory) = 0;
  virtual IComponent *CreateInstance(Uuid implementation) = 0;
  virtual IFactory *GetFactory(Uuid implementation) const = 0;
  // Returned by value, so the vector belongs to the caller; its elements are still plain pointers.
  virtual FactoryCollection GetFactories(Uuid specification) const = 0;
};

} // namespace Smp

#endif

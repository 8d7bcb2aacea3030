//===- EntryPoint.h - Entry point bound to an action --------------*- C++ -*-===//

#ifndef SMP2_SMP_MDK_ENTRYPOINT_H
#define SMP2_SMP_MDK_ENTRYPOINT_H

#include "Smp/IEntryPoint.h"
#include "Smp/Mdk/Object.h"

#include <functional>

namespace Smp {
namespace Mdk {

/// An entry point of an owner whose Execute runs the action it was given,
/// typically a member function of the owner.
class SMP2_API EntryPoint : public Object, public virtual IEntryPoint {
public:
  EntryPoint(const char *name, const char *description, IComponent *owner,
             std::function<void()> action);
  ~EntryPoint() override;
  IComponent *GetOwner() const override;
  void Execute() const override;

private:
  IComponent *owner;
  std::function<void()> action;
};

} // namespace Mdk
} // namespace Smp

#endif

//===- EntryPoint.cpp - Entry point bound to an action --------------------===//

#include "Smp/Mdk/EntryPoint.h"

namespace Smp {
namespace Mdk {

EntryPoint::EntryPoint(const char *name, const char *description,
                       IComponent *owner, std::function<void()> action)
    : Object(name, description), owner(owner), action(std::move(action)) {}

EntryPoint::~EntryPoint() = default;

IComponent *EntryPoint::GetOwner() const { return owner; }

void EntryPoint::Execute() const {
  if (action)
    action();
}

} // namespace Mdk
} // namespace Smp

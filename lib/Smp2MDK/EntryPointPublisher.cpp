//===- EntryPointPublisher.cpp - Collection of entry points ---------------===//

#include "Smp/Mdk/Management/EntryPointPublisher.h"

#include <cstring>

namespace Smp {
namespace Mdk {
namespace Management {

// Keeps entry points in the order they were added, hands out a pointer to the live list and finds
// entries by name. Null pointers are dropped on adding, so the search can call GetName on what it
// finds.
EntryPointPublisher::EntryPointPublisher() = default;

EntryPointPublisher::~EntryPointPublisher() = default;

const EntryPointCollection *EntryPointPublisher::GetEntryPoints() const {
  return &entryPoints;
}

IEntryPoint *EntryPointPublisher::GetEntryPoint(String8 name) const {
  if (!name)
    return nullptr;
  // With duplicate names the first one added wins.
  for (IEntryPoint *entryPoint : entryPoints)
    if (std::strcmp(entryPoint->GetName(), name) == 0)
      return entryPoint;
  return nullptr;
}

void EntryPointPublisher::AddEntryPoint(IEntryPoint *entryPoint) {
  if (entryPoint)
    entryPoints.push_back(entryPoint);
}

} // namespace Management
} // namespace Mdk
} // namespace Smp

//===- BreakManager.cpp - Breakpoint tables of a debugging context --------===//
//
// The tables own their breakpoints; the marks in the memory space outlive
// them, and the memory models' break handler answers such a hit by its own
// rule once no manager claims the address.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/BreakManager.h"

namespace vorn {
namespace debugging {

BreakManager::~BreakManager() = default;

} // namespace debugging
} // namespace vorn

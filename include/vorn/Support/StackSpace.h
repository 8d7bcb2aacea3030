//===- StackSpace.h - How much of the thread's stack is left ----*- C++ -*-===//
//
// Recursive walks over input (scripts, nested values) stop on the stack
// that is really left rather than on a fixed depth, so that a limit holds
// on small thread stacks and under sanitizers, whose frames are larger.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_STACKSPACE_H
#define VORN_SUPPORT_STACKSPACE_H

#include "vorn/Compiler.h"

#include <cstddef>

namespace vorn {

/// Bytes of the calling thread's stack below the caller's frame; the
/// largest size_t when the stack's bounds cannot be learnt.
VORN_API size_t stackSpaceLeft();

/// The stack a recursion keeps in reserve for the work after its last
/// level (reporting the error, unwinding).
constexpr size_t StackReserve = size_t(256) << 10;

} // namespace vorn

#endif

//===- FfiCallInterface.h - libffi's description of one call ----*- C++ -*-===//
//
// The run-time types keep libffi out of their public header; this is the
// one place that names its call description. A FunctionType holds the one
// of its fixed arguments, and each variadic call prepares one of its own.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_OBJECTSYSTEM_FFICALLINTERFACE_H
#define VORN_SUPPORT_OBJECTSYSTEM_FFICALLINTERFACE_H

#include "vorn/Support/TypeSystem.h"

#include <ffi.h>

namespace vorn {

/// An ffi_cif under a name that can be declared ahead; it converts to
/// ffi_cif * wherever libffi wants one.
struct FfiCallInterface : ffi_cif {};

} // namespace vorn

#endif

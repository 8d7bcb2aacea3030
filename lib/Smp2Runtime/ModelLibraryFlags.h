//===- ModelLibraryFlags.h - How model libraries are opened --*- C++ -*-===//
//
// Both SMP runtimes define classes of namespace Smp under the same names,
// and either may be loaded with global symbols. A model library is opened
// with RTLD_DEEPBIND so that its references bind to its own definitions
// and dependencies (its runtime) before the global scope, where the other
// runtime's same-named classes may stand. The runtimes' exports carry
// version nodes of their own, so a model's references to its runtime bind
// there without deep binding too; deep binding adds the model's own
// definitions (inline functions, type information) ahead of the other
// runtime's.
//
// The sanitizers' run-time libraries refuse deep binding (their
// interceptors would be bypassed): a sanitized build opens model libraries
// without it and relies on the version nodes alone; a model library that
// must keep its own definitions there binds them to itself when it is
// linked (-Bsymbolic).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_MODELLIBRARYFLAGS_H
#define VORN_SMP2RUNTIME_MODELLIBRARYFLAGS_H

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_SANITIZED_BUILD 1
#endif
#endif

namespace vorn {
namespace smp2 {

/// The dlopen flags of a model library.
constexpr int ModelLibraryFlags = RTLD_NOW
#ifndef VORN_SANITIZED_BUILD
                                  | RTLD_DEEPBIND
#endif
    ;

} // namespace smp2
} // namespace vorn

#endif

//===- Diagnostic.h - Misuse of the model interfaces ------------*- C++ -*-===//
//
// A caller that breaks an interface's contract (a wrong state, a null entry
// point, an unknown type) gets a one-line diagnostic on the error console
// and the call does nothing; the simulation goes on.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_DIAGNOSTIC_H
#define VORN_SMPRUNTIME_DIAGNOSTIC_H

namespace vorn {
namespace smp {

/// Writes \p condition, the check that failed, as one line on the error
/// console.
void diagnose(const char *condition);

} // namespace smp
} // namespace vorn

#endif

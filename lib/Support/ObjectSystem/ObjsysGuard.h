//===- ObjsysGuard.h - Keeping C++ exceptions out of plain functions -----===//
//
// The plain functions of the object system are called from C. Whatever the
// C++ side throws (a malformed index, an allocation failure, a corrupted
// registry) is caught at that boundary, reported through the logging engine
// and turned into the function's failure result.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_OBJSYSGUARD_H
#define VORN_LIB_SUPPORT_OBJSYSGUARD_H

#include "vorn/Logging.h"

#include <exception>
#include <utility>

namespace vorn {
namespace objsys {

inline void reportBoundaryException(const char *function, const char *what) {
  vorn_logError(nullptr, "%s: %s", function, what);
}

/// Runs \p body; an exception gives \p failure.
template <class R, class F>
R guarded(const char *function, R failure, F &&body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (const std::exception &e) {
    reportBoundaryException(function, e.what());
  } catch (...) {
    reportBoundaryException(function, "unknown exception");
  }
  return failure;
}

/// The same for functions without a result.
template <class F> void guardedVoid(const char *function, F &&body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (const std::exception &e) {
    reportBoundaryException(function, e.what());
  } catch (...) {
    reportBoundaryException(function, "unknown exception");
  }
}

} // namespace objsys
} // namespace vorn

#endif

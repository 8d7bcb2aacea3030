//===- TranslationGuard.h - Translations that fail without harm -*- C++ -*-===//
//
// A translation that throws (the lists of a block failing to grow, say)
// leaves its block to the interpreter: the exception is logged as an error
// on the processor and goes no further. What the translation reserved or
// installed before it threw stays; an asmjit error never gets here, since
// the error handler ends the process.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_TRANSLATIONGUARD_H
#define VORN_TARGET_COMMON_RUNTIME_TRANSLATIONGUARD_H

#include "Target/Common/Runtime/Translator.h"

#include "vorn/Logging.h"

namespace emugen {

constexpr const char *blockTranslationFailure =
    "Exception when translating block";
constexpr const char *functionTranslationFailure =
    "Exception when translating function";

/// Runs \p work; false, with \p failure logged on the processor, when it
/// throws.
template <typename Work>
bool runGuarded(Runtime &runtime, const char *failure, Work &&work) noexcept {
  try {
    work();
    return true;
  } catch (...) {
    vorn_logError(runtime.cpu, "%s", failure);
    return false;
  }
}

} // namespace emugen

#endif

//===- BuiltinModels.cpp - Registrations of absent built-in models --------===//
//
// Each of these registrations does nothing: the library has no such model.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/BuiltinModels.h"

namespace vorn {

void profilermodel::registerProfiler() {}

void samplermodel::registerSampler() {}

void matchermodel::registerMatcher() {}

void sequencermodel::registerSequencer() {}

} // namespace vorn

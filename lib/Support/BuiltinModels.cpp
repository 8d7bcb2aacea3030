//===- BuiltinModels.cpp - Built-in models not yet in the library ---------===//
//
// Start-up calls every registration of a built-in model. A model whose code
// is not in the library yet registers nothing here; each definition leaves
// this file when its model arrives with its own.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/BuiltinModels.h"

namespace vorn {

// The execution profiler comes with its own work.
void profilermodel::registerProfiler() {}

// The sampler comes with its own work.
void samplermodel::registerSampler() {}

// The serial matcher comes with its own work.
void matchermodel::registerMatcher() {}

// The script sequencer comes with its own work.
void sequencermodel::registerSequencer() {}

} // namespace vorn

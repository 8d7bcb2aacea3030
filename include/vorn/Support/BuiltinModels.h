//===- BuiltinModels.h - Registration of the built-in models ----*- C++ -*-===//
//
// The support library carries a few model classes of its own, registered
// once by vorn_initSupportLib so that every configuration can create them
// without loading a plug-in. Each registration lives with its model; these
// are the entry points start-up calls.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_BUILTINMODELS_H
#define VORN_SUPPORT_BUILTINMODELS_H

#include "vorn/Compiler.h"

namespace vorn {

namespace profilermodel {
/// Registers the class "ExecutionProfiler".
VORN_API void registerProfiler();
} // namespace profilermodel

namespace samplermodel {
/// Registers the class "Sampler".
VORN_API void registerSampler();
} // namespace samplermodel

namespace pcaplogger {
/// Registers the class "PcapLogger".
VORN_API void registerUartPcapLogger();
} // namespace pcaplogger

namespace matchermodel {
/// Registers the class "SerialMatcher".
VORN_API void registerMatcher();
} // namespace matchermodel

namespace sequencermodel {
/// Registers the class "ScriptSequencer".
VORN_API void registerSequencer();
} // namespace sequencermodel

namespace scheduler {
/// Registers the time-source class "Scheduler" with its interface and
/// class commands; does nothing more when the class name is taken.
void init();
} // namespace scheduler

} // namespace vorn

#endif

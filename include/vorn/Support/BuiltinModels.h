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

#include "vorn/Support/Compiler.h"

namespace vorn {

namespace profilermodel {
/// Does nothing: there is no class "ExecutionProfiler".
void registerProfiler();
} // namespace profilermodel

namespace samplermodel {
/// Does nothing: there is no class "Sampler".
void registerSampler();
} // namespace samplermodel

namespace pcaplogger {
/// Registers the class "PcapLogger".
VORN_API void registerUartPcapLogger();
} // namespace pcaplogger

namespace matchermodel {
/// Does nothing: there is no class "SerialMatcher".
void registerMatcher();
} // namespace matchermodel

namespace sequencermodel {
/// Does nothing: there is no class "ScriptSequencer".
void registerSequencer();
} // namespace sequencermodel

namespace scheduler {
/// Registers the time-source class "Scheduler" with its interface and
/// class commands; does nothing more when the class name is taken.
void init();
} // namespace scheduler

} // namespace vorn

#endif

//===- TranslatorStatistics.h - Statistics switches by name --*- C++ -*-===//
//
// The statistics that the processor's "enableStats" and "disableStats"
// commands switch by name, and the assembler's instruction validation that
// "enable-dbt-validation" adds. The counters themselves live in the
// processor's execution statistics.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_TRANSLATORSTATISTICS_H
#define VORN_TARGET_COMMON_RUNTIME_TRANSLATORSTATISTICS_H

namespace emugen {

class Runtime;

/// Sets the switches of the statistic \p name, or clears its last one;
/// false, with nothing changed, when no statistic has that name.
bool setStatistic(Runtime &runtime, const char *name, bool enabled);

/// Makes the assembler validate every instruction it is given, or stop.
void setInstructionValidation(Runtime &runtime, bool enabled);

} // namespace emugen

#endif

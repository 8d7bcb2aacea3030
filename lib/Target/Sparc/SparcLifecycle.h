//===- SparcLifecycle.h - Creating, resetting, powering a SPARC processor -===//
//
// Shared by every SPARC class: a variant's create calls create first and
// adds its own settings; the class's reset slot is always reset, which ends
// with the variant's cpu_doVariantReset.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCLIFECYCLE_H
#define VORN_TARGET_SPARC_SPARCLIFECYCLE_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/CodePatterns.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace sparc {

/// A new zero-filled record with its window map, events, notifications,
/// branch-arc cache, idle patterns and pseudo-operation ids. Nominal and
/// powered off until the variant's cold reset.
void *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);

/// Kind 0 cold, 1 warm, -1 the processor alone; any other kind is a warm
/// reset without clearing the MMU registers.
void reset(void *obj, int kind);

void powerOn(void *obj);
void powerOff(void *obj);
vorn_PowerState getPowerState(void *obj);
void setPowerState(void *obj, vorn_PowerState state);
/// Nominal to idling; from any other state the run is left with panic.
void enterIdleMode(void *obj);
/// Leaves the run with \p reason, which must not be voCER_Normal.
[[noreturn]] void exitEmuCore(void *obj, vorn_CpuExitReason reason);

void enableTrapEvents(void *obj);
void disableTrapEvents(void *obj);
void enableErrorModeEvents(void *obj);
void disableErrorModeEvents(void *obj);
void enableModeSwitchEvents(void *obj);
void disableModeSwitchEvents(void *obj);

/// "CodePatternIface": a call pattern's callee and data become a call
/// operation whose index is the pattern's parameter.
const vorn_CodePatternIface &codePatternIface();

/// Reports error mode on the source processor.
void defaultErrorModeListner(void *arg, vorn_Object *source, void *info);

/// Empties both address-translation cache sets; flushAtc counts it.
void emptyAtc(cpu_t *cpu);
void flushAtc(cpu_t *cpu);

void cpuSerialise(void *obj, const char *path, void *ctx);
/// Re-posts the events and re-derives what is not saved.
void cpuDeserialise(void *obj, const char *path, void *ctx);

} // namespace sparc
} // namespace vorn

/// The interpreter registers in the rebound state.
void emu__init(cpu_t *cpu);

#endif

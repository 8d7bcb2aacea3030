//===- SparcLifecycle.h - Creating, resetting, powering a SPARC processor -===//
//
// Shared by every SPARC class: a variant's create calls create first and
// adds its own settings; the class's reset slot is always reset, which ends
// with the variant's cpu_doVariantReset.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCLIFECYCLE_H
#define VORN_TARGET_SPARC_SPARCLIFECYCLE_H

#include "Target/Common/CpuOperations.h"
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

using cpu::enterIdleMode;
using cpu::exitEmuCore;
using cpu::getPowerState;
using cpu::powerOff;
using cpu::powerOn;
using cpu::setPowerState;

void enableTrapEvents(void *obj);
void disableTrapEvents(void *obj);
void enableErrorModeEvents(void *obj);
void disableErrorModeEvents(void *obj);
void enableModeSwitchEvents(void *obj);
void disableModeSwitchEvents(void *obj);

using cpu::codePatternIface;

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

/*===- Clock.h - Advancing time sources, and the Clock class ------*- C -*-===*\
|*                                                                            *|
|* Everything that owns simulated time, processors included, is advanced    *|
|* through one interface, "ClockIface": by steps of its own, by cycles, or   *|
|* to an absolute cycle time. The scheduler and the run commands drive every *|
|* time source through it and read why it stopped.                           *|
|*                                                                            *|
|* The class "Clock" is a time source without a processor: it advances only *|
|* by running its events, jumping from one to the next, so that devices not  *|
|* attached to a processor (or a set-up without processors) can be driven.  *|
|* It may pace itself to the host's wall clock while advanced by cycles.    *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_CLOCK_H
#define VORN_CLOCK_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/TimeSource.h"

#include <stddef.h>
#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* Why an advance ended. Kept 32 bits wide. */
typedef VORN_CODES(vorn_ClockStopReason) {
  voCSR_Normal = 0,
  voCSR_Halt = 1,
  voCSR_BreakWatch = 2,
  voCSR_Early = 3,
  voCSR_Panic = 4,
  voCSR_Sync = 5 /* another processor's code must be synchronised first */
} vorn_ClockStopReason;

VORN_STATIC_ASSERT(sizeof(vorn_ClockStopReason) == 4, "vorn_ClockStopReason");

/* The record of "ClockIface"; Obj is the implementing object. The four
   synchronizing slots serve time sources that join in the scheduler's
   synchronisation (processors) and are null elsewhere. */
typedef struct vorn_ClockIface {
  vorn_ClockStopReason (*step)(void *Obj, uint64_t Steps);
  /* At most Steps, and not beyond the absolute cycle time CycleLimit. */
  vorn_ClockStopReason (*stepUntil)(void *Obj, uint64_t Steps,
                                    uint64_t CycleLimit);
  vorn_ClockStopReason (*advanceCycles)(void *Obj, uint64_t Cycles);
  vorn_ClockStopReason (*advanceToCycles)(void *Obj, uint64_t Cycles);
  uint64_t (*getSteps)(void *Obj);
  uint64_t (*getCycles)(void *Obj);
  uint64_t (*getNanos)(void *Obj);
  double (*getSecs)(void *Obj);
  void (*setSteps)(void *Obj, uint64_t Steps);
  void (*setCycles)(void *Obj, uint64_t Cycles);
  void (*setNanos)(void *Obj, uint64_t Nanos);
  void (*setSecs)(void *Obj, double Secs);
  double (*getFreq)(void *Obj);
  void (*setFreq)(void *Obj, double Freq);
  vorn_ClockStopReason (*synchronizingAdvanceCycles)(void *Obj,
                                                     uint64_t Cycles);
  vorn_ClockStopReason (*synchronizingAdvanceToCycles)(void *Obj,
                                                       uint64_t Cycles);
  vorn_ClockStopReason (*synchronizingStep)(void *Obj, uint64_t Steps);
  vorn_ClockStopReason (*synchronizingStepUntil)(void *Obj, uint64_t Steps,
                                                 uint64_t CycleLimit);
} vorn_ClockIface;

#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(sizeof(vorn_ClockIface) == 18 * 8, "vorn_ClockIface");
#endif

typedef struct vorn_ClockIfaceRef {
  vorn_Object *Obj;
  vorn_ClockIface *Iface;
} vorn_ClockIfaceRef;

/* The record of a "Clock" object. */
typedef struct vorn_Clock {
  vorn_TimeSource Super;
  uint64_t SyncFreq; /* period of the pacing event in cycles; 0 = none */
  int64_t SyncEvent; /* the pacing event "vorn.clockRTSyncEvent" */
  uint8_t EnableRealTime;
} vorn_Clock;

VORN_EXTERN_C_END

#ifdef __cplusplus
namespace vorn {
namespace clockmodel {

/// Registers the class "Clock"; the library's start-up calls it.
VORN_API void registerClock();
/// Registers nothing; kept for the start-up sequence.
VORN_API void registerRTClock();

} // namespace clockmodel
} // namespace vorn
#endif

#endif

/*===- TimeSource.h - The header of every record that owns time ---*- C -*-===*\
|*                                                                            *|
|* Processors, clocks, clock-like components and the scheduler all begin     *|
|* their records with vorn_TimeSource, so that the event machinery, the      *|
|* time arithmetic and the logging engine can read any of them through one   *|
|* layout. Plug-ins are compiled against this layout: the field order and    *|
|* widths must not change. The event queue and the event record are opaque   *|
|* here; their owners define them.                                           *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_TIMESOURCE_H
#define VORN_TIMESOURCE_H

#include "vorn/Assert.h"
#include "vorn/Object.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_EventQueue vorn_EventQueue;
typedef struct vorn_Event vorn_Event;

/* The synchronisation level of a time source. Levels are compared as
   signed numbers, so the enumeration keeps a signed underlying type. */
typedef enum vorn_SyncEvent { voSE_Cpu = 0, voSE_Machine = 1 } vorn_SyncEvent;

typedef struct vorn_TimeSource vorn_TimeSource;

struct vorn_TimeSource {
  vorn_Object Super;
  /* One synchronisation level up (the scheduler of a processor); null at
     the top. */
  vorn_TimeSource *ParentTimeSource;
  vorn_EventQueue *Queue;
  int64_t Frequency; /* Hz */
  int64_t Steps;     /* instructions of a processor, ticks of a clock */
  vorn_SyncEvent Level;
  /* Step time at which the owner must next call the dispatcher. */
  int64_t NextEvent;
  int64_t StartSteps;  /* steps at the start of the current quantum */
  int64_t TargetSteps; /* steps at which the current run ends */
  double InstructionsPerCycle;
  double CyclesPerInstruction;
};

VORN_STATIC_ASSERT(sizeof(vorn_SyncEvent) == 4, "vorn_SyncEvent");
#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(offsetof(struct vorn_TimeSource, ParentTimeSource) == 72,
                   "vorn_TimeSource");
VORN_STATIC_ASSERT(offsetof(struct vorn_TimeSource, Queue) == 80,
                   "vorn_TimeSource");
VORN_STATIC_ASSERT(offsetof(struct vorn_TimeSource, Frequency) == 88,
                   "vorn_TimeSource");
VORN_STATIC_ASSERT(offsetof(struct vorn_TimeSource, Steps) == 96,
                   "vorn_TimeSource");
VORN_STATIC_ASSERT(offsetof(struct vorn_TimeSource, Level) == 104,
                   "vorn_TimeSource");
VORN_STATIC_ASSERT(offsetof(struct vorn_TimeSource, NextEvent) == 112,
                   "vorn_TimeSource");
VORN_STATIC_ASSERT(offsetof(struct vorn_TimeSource, TargetSteps) == 128,
                   "vorn_TimeSource");
VORN_STATIC_ASSERT(offsetof(struct vorn_TimeSource, CyclesPerInstruction) ==
                       144,
                   "vorn_TimeSource");
VORN_STATIC_ASSERT(sizeof(struct vorn_TimeSource) == 152, "vorn_TimeSource");
#endif

#ifdef __cplusplus
}
#endif

#endif

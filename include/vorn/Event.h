/*===- Event.h - Timed events on the queues of time sources -------*- C -*-===*\
|*                                                                            *|
|* Every record that owns simulated time starts with a vorn_TimeSource and   *|
|* owns one event queue. Models publish each event once, by name and for an  *|
|* owning object, keep the id, and post it on the queue of their time source *|
|* (or a time source further up the parent chain, chosen by level): on the   *|
|* heap of timed events, on the stack queue (run at the next dispatch, newest *|
|* first) or on the immediate queue (run after the stack, oldest first).     *|
|* The owner of the time source calls vorn_eventTrigger whenever its Steps   *|
|* reach NextEvent and stores the result in NextEvent.                       *|
|*                                                                            *|
|* The queue is opaque to plug-ins. Handlers receive their event and read    *|
|* the owner from Obj; a model may embed the event record in its own record  *|
|* (vorn_eventPublishStruct). Operations that change or read one event's     *|
|* fields treat an id that was never handed out as a programming error and  *|
|* stop the process ("invalid event id"); posting operations log and ignore  *|
|* such ids, and vorn_eventIsScheduled answers 0.                            *|
|*                                                                            *|
|* Only vorn_eventPostAsync, vorn_eventRemoveAsync and the callback-list     *|
|* functions may be called from threads other than the one that runs the     *|
|* destination time source.                                                  *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_EVENT_H
#define VORN_EVENT_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/TimeSource.h"

#include <stddef.h>
#include <stdint.h>

VORN_EXTERN_C_BEGIN

typedef void (*vorn_EventFunc)(vorn_Event *Ev);
/* A callback handed in from another host thread, with its argument. */
typedef void (*vorn_AsyncCallback)(void *Arg);

/* Bits of vorn_Event::Flags. */
enum {
  /* The queue frees the record (free()) once it has run from the heap or
     is descheduled; no operation of the library sets it. */
  voEF_AdHoc = 1u,
  /* Allocated by vorn_eventPublish; the registry frees it. */
  voEF_RegistryAllocated = 2u,
  /* Re-inserted one Period later after each run from the heap. */
  voEF_Cyclic = 4u,
  /* Before each run from the heap the dispatcher waits for RTTime. */
  voEF_RealTime = 8u
};

struct vorn_Event {
  int64_t Steps;   /* absolute due time on the holding time source; -1 new */
  int64_t Cycles;  /* the same moment in cycles of the holding source */
  int64_t EventId; /* from 1 */
  uint32_t Flags;
  int32_t QueueIdx; /* heap slot; -1 new */
  /* The time source whose heap holds the event; null when not posted.
     Stack and immediate entries do not set it. */
  vorn_TimeSource *TimeSource;
  vorn_Object *Obj;
  vorn_EventFunc Func;
  int64_t Period;   /* cycles of the holding source; 0 when not cyclic */
  uint64_t RTTime;  /* wall-clock deadline, host monotonic nanoseconds */
  int64_t RTPeriod; /* wall-clock period in nanoseconds, never negative */
  uint64_t TriggerCount;
};

#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(offsetof(struct vorn_Event, Flags) == 24, "vorn_Event");
VORN_STATIC_ASSERT(offsetof(struct vorn_Event, QueueIdx) == 28, "vorn_Event");
VORN_STATIC_ASSERT(offsetof(struct vorn_Event, TimeSource) == 32, "vorn_Event");
VORN_STATIC_ASSERT(offsetof(struct vorn_Event, Func) == 48, "vorn_Event");
VORN_STATIC_ASSERT(offsetof(struct vorn_Event, Period) == 56, "vorn_Event");
VORN_STATIC_ASSERT(offsetof(struct vorn_Event, TriggerCount) == 80,
                   "vorn_Event");
VORN_STATIC_ASSERT(sizeof(struct vorn_Event) == 88, "vorn_Event");
#endif

/* --- Time sources and their queues ------------------------------------- */

/* Gives the header a new empty queue and the start values: Steps 0,
   NextEvent and TargetSteps the largest signed 64-bit value, both ratios
   1.0. The object header is not touched. */
VORN_API void vorn_initTimeSource(vorn_TimeSource *TS, uint64_t Freq,
                                  vorn_SyncEvent Level);
/* Disposes the queue and sets Queue null. */
VORN_API void vorn_deinitTimeSource(vorn_TimeSource *TS);
VORN_API vorn_EventQueue *vorn_allocateEventQueue(void);
/* Takes every event off the heap first (ad-hoc ones are freed); entries of
   the stack and immediate queues are dropped without running. */
VORN_API void vorn_disposeEventQueue(vorn_EventQueue *Q);
/* The standard properties of a time source, for classes whose records
   start with vorn_TimeSource. */
VORN_API void vorn_publishTimeSource(vorn_Class *Cls);

/* Runs the thread-safe callbacks, the stack events, the immediate events
   and the heap events due at or before Now; returns the next-event time. */
VORN_API int64_t vorn_eventTrigger(vorn_TimeSource *TS, int64_t Now);
/* Runs exactly the first waiting event, whatever its time. */
VORN_API int64_t vorn_eventTriggerFirst(vorn_TimeSource *TS);
VORN_API void vorn_eventTriggerThreadSafeCallbacks(vorn_TimeSource *TS);
/* Steps while a stack or immediate event waits; else the earlier of the
   heap head and TargetSteps; else TargetSteps. */
VORN_API int64_t vorn_eventGetFirstTime(vorn_TimeSource *TS);

VORN_API void vorn_postCallbackInQueue(vorn_TimeSource *TS,
                                       vorn_AsyncCallback Func, void *Arg);
/* Removes the first entry with this callback and argument, if any. */
VORN_API void vorn_removeCallbackInQueue(vorn_TimeSource *TS,
                                         vorn_AsyncCallback Func, void *Arg);

/* The memory space whose device lock is held around handlers; it must be
   of class "MemorySpace". Null detaches. */
VORN_API void vorn_eventSetMemorySpace(vorn_TimeSource *TS, vorn_Object *MS);
/* The device lock of the attached memory space, with TS as owner. */
VORN_API void vorn_eventLock(vorn_TimeSource *TS);
VORN_API void vorn_eventUnlock(vorn_TimeSource *TS);
/* Not supported: stops the process. */
VORN_API int vorn_eventTryLock(vorn_TimeSource *TS);

/* Debugging aids. */
VORN_API int vorn_verifyHeapOrder(vorn_TimeSource *TS);
VORN_API void vorn_printHeap(vorn_TimeSource *TS);

/* --- The event registry ------------------------------------------------- */

/* A record allocated by the registry; the id, from 1. */
VORN_API int64_t vorn_eventPublish(const char *Name, void *Obj,
                                   vorn_EventFunc Func);
/* A record the caller owns (Flags 0); the registry never frees it. */
VORN_API int64_t vorn_eventPublishStruct(const char *Name, vorn_Event *Ev,
                                         void *Obj, vorn_EventFunc Func);
VORN_API void vorn_eventDepublish(int64_t Id);
/* Erases every event Obj owns; the object system calls it on dispose. */
VORN_API void vorn_eventEraseAssociatedEvents(vorn_Object *Obj);
/* Empties the registry; the next id is 1 again. */
VORN_API void vorn_eventDepublishAll(void);
/* The record of a published id (null once depublished). */
VORN_API vorn_Event *vorn_eventPtrNS(int64_t Id);

/* --- Posting ------------------------------------------------------------ */

/* Each posting function starts at TS and climbs the parent chain while the
   current time source's Level is below Level, posts there, and returns that
   destination's new NextEvent. A negative delay counts as 0 (with a
   warning). */
VORN_API int64_t vorn_eventPostSteps(vorn_TimeSource *TS, int64_t Id,
                                     int64_t Steps, vorn_SyncEvent Level);
VORN_API int64_t vorn_eventPostCycles(vorn_TimeSource *TS, int64_t Id,
                                      int64_t Cycles, vorn_SyncEvent Level);
/* As vorn_eventPostCycles but rounded up, and without the warning when the
   event is already posted. */
VORN_API int64_t vorn_eventRescheduleCycles(vorn_TimeSource *TS, int64_t Id,
                                            int64_t Cycles,
                                            vorn_SyncEvent Level);
/* Cycles is an absolute cycle time of TS. */
VORN_API int64_t vorn_eventPostCyclesAbsolute(vorn_TimeSource *TS, int64_t Id,
                                              int64_t Cycles,
                                              vorn_SyncEvent Level);
VORN_API int64_t vorn_eventPostNanos(vorn_TimeSource *TS, int64_t Id,
                                     int64_t Nanos, vorn_SyncEvent Level);
/* Nanos is an absolute simulated time. */
VORN_API int64_t vorn_eventPostNanosAbsolute(vorn_TimeSource *TS, int64_t Id,
                                             int64_t Nanos,
                                             vorn_SyncEvent Level);
VORN_API int64_t vorn_eventPostSecs(vorn_TimeSource *TS, int64_t Id,
                                    double Secs, vorn_SyncEvent Level);
VORN_API int64_t vorn_eventPostStack(vorn_TimeSource *TS, int64_t Id,
                                     vorn_SyncEvent Level);
VORN_API int64_t vorn_eventPostImmediate(vorn_TimeSource *TS, int64_t Id,
                                         vorn_SyncEvent Level);
/* The only posting forms for other host threads. */
VORN_API void vorn_eventPostAsync(vorn_TimeSource *TS, vorn_AsyncCallback Func,
                                  void *Arg, vorn_SyncEvent Level);
VORN_API void vorn_eventRemoveAsync(vorn_TimeSource *TS,
                                    vorn_AsyncCallback Func, void *Arg,
                                    vorn_SyncEvent Level);

/* Takes the event off the heap that holds it. NextEvent is not recomputed;
   the owner's next dispatch returns the right value. */
VORN_API void vorn_eventDeschedule(int64_t Id);
/* Period > 0 makes the event cyclic, anything else clears it. */
VORN_API void vorn_eventSetPeriodCycles(int64_t Id, int64_t Period);
/* -1 (with an error) when the event is posted, else 0. */
VORN_API int vorn_eventSetRealTime(int64_t Id);
VORN_API void vorn_eventSetRTTime(int64_t Id, uint64_t Nanos);
VORN_API void vorn_eventSetRTPeriodNanos(int64_t Id, int64_t Nanos);

/* --- Snapshots ---------------------------------------------------------- */

/* For the serialise and deserialise operations of a time source's
   "ObjectIface"; Ctx is the model data handle they received. The heap is
   saved in heap order as "queueSteps", "queueTimes", "queuePeriods",
   "queueFuncs" and "queueObjs", each event by its published name and owner.
   Restoring drops what the heap holds and posts each saved event again at
   its saved time, found by name and owner. A queue with stack or immediate
   entries is neither saved nor restored (an error is logged). */
VORN_API void vorn_eventSerialise(vorn_TimeSource *TS, void *Ctx);
VORN_API void vorn_eventDeserialise(vorn_TimeSource *TS, void *Ctx);

/* --- Queries ------------------------------------------------------------ */

/* 1 when the event is on a heap; 0 otherwise, also for any invalid id. */
VORN_API int vorn_eventIsScheduled(int64_t Id);
/* The absolute due step; -1 (with an error) for an invalid id. */
VORN_API int64_t vorn_eventGetRawTime(int64_t Id);
/* Time from TS's now until the event; -1 (NaN) when it is not posted. */
VORN_API int64_t vorn_eventGetSteps(vorn_TimeSource *TS, int64_t Id);
VORN_API int64_t vorn_eventGetCycles(vorn_TimeSource *TS, int64_t Id);
VORN_API int64_t vorn_eventGetNanos(vorn_TimeSource *TS, int64_t Id);
VORN_API double vorn_eventGetSecs(vorn_TimeSource *TS, int64_t Id);
VORN_API int64_t vorn_eventQueueGetFreq(vorn_TimeSource *TS);

VORN_EXTERN_C_END

#endif

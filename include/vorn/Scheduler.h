/*===- Scheduler.h - Run control of the global scheduler ----------*- C -*-===*\
|*                                                                            *|
|* Plug-ins and programs drive the simulation through the most recently     *|
|* created "Scheduler" object, the global scheduler: run it, stop it, step  *|
|* one time source, list the time sources it runs, attach a debugger and    *|
|* drive the debugger hold, and read its time measurements.                 *|
|*                                                                            *|
|* The run functions and vorn_step block the calling thread (the command    *|
|* thread) until the run or step ends. vorn_asyncStop, vorn_stop and the    *|
|* debugger functions may be called from any other thread; code that runs   *|
|* inside a run (event handlers, processors) must use vorn_asyncStop, since *|
|* vorn_stop waits for the run to end.                                      *|
|*                                                                            *|
|* A debugger (the GDB server) attaches with vorn_debuggerAttach; the       *|
|* scheduler then reports breakpoints, stops and finished single steps      *|
|* through its vorn_DebuggerIface at quantum ends and holds the simulation  *|
|* until the debugger continues or steps.                                   *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SCHEDULER_H
#define VORN_SCHEDULER_H

#include "vorn/Compiler.h"
#include "vorn/MemTransaction.h"
#include "vorn/TimeSource.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* Implemented by a debugger (registered name "DebuggerIface"). A hit
   callback answers while an access runs: 1 stops the processor, 0 lets the
   access go on. A handle callback runs after the stop. The scheduler calls
   handleBreakpoint, stopped and stepped; a null slot is not called. */
typedef struct vorn_DebuggerIface {
  int (*breakpointHit)(void *Debugger, vorn_TimeSource *Cpu, int CpuIndex,
                       vorn_MemTransaction *Mt);
  int (*watchpointReadHit)(void *Debugger, vorn_TimeSource *Cpu, int CpuIndex,
                           vorn_MemTransaction *Mt);
  int (*watchpointWriteHit)(void *Debugger, vorn_TimeSource *Cpu,
                            int CpuIndex, vorn_MemTransaction *Mt);
  int (*ioReadHit)(void *Debugger, vorn_TimeSource *Cpu, int CpuIndex,
                   void *Device, vorn_MemTransaction *Mt);
  int (*ioWriteHit)(void *Debugger, vorn_TimeSource *Cpu, int CpuIndex,
                    void *Device, vorn_MemTransaction *Mt);
  /* A processor stopped at a breakpoint or watchpoint, or (Mt null) has
     halted since it last ran: 0 keeps the simulation held until the
     debugger continues or steps; non-zero lets it go on. */
  int (*handleBreakpoint)(void *Debugger, vorn_TimeSource *Cpu, int CpuIndex,
                          vorn_MemTransaction *Mt);
  int (*handleReadWatchpoint)(void *Debugger, vorn_TimeSource *Cpu,
                              int CpuIndex, vorn_MemTransaction *Mt);
  int (*handleWriteWatchpoint)(void *Debugger, vorn_TimeSource *Cpu,
                               int CpuIndex, vorn_MemTransaction *Mt);
  int (*handleIoRead)(void *Debugger, vorn_TimeSource *Cpu, int CpuIndex,
                      void *Device, vorn_MemTransaction *Mt);
  int (*handleIoWrite)(void *Debugger, vorn_TimeSource *Cpu, int CpuIndex,
                       void *Device, vorn_MemTransaction *Mt);
  /* Called once after vorn_debuggerStop, when the simulation has stopped. */
  void (*stopped)(void *Debugger);
  /* Called with null and 0 when a debugger step has done its last step. */
  void (*stepped)(void *Debugger, vorn_TimeSource *Cpu, int Unused);
} vorn_DebuggerIface;

/* Implemented by objects that report memory breakpoints and watchpoints to
   a debugger (the memory spaces), registered as "DebuggerAttachIface". */
typedef struct vorn_DebuggerAttachIface {
  void (*attachDebugger)(void *Obj, void *Debugger, vorn_DebuggerIface *Iface);
  void (*detachDebugger)(void *Obj);
} vorn_DebuggerAttachIface;

/* Execution states of vorn_getExecutionState. */
enum { voES_Idle = 0, voES_Running = 1, voES_Stepping = 2 };

/* --- Run control -------------------------------------------------------- */

/* Runs until a stop request. */
VORN_API void vorn_run(void);
/* Runs for the given number of scheduler ticks. */
VORN_API void vorn_runForSteps(int64_t Steps);
/* Runs for the given simulated seconds. */
VORN_API void vorn_runForTime(double Secs);
/* Steps one bound time source on the calling thread while the others stay
   at quantum boundaries; 0, or -1 without a scheduler. */
VORN_API int vorn_step(vorn_TimeSource *TS, int Steps);
/* Requests a stop and waits until the run or step in progress has ended. */
VORN_API void vorn_stop(void);
/* Requests a stop and returns; the run ends at its next quantum end. Safe
   from any thread and from signal handlers. */
VORN_API void vorn_asyncStop(void);
/* voES_Idle, voES_Running or voES_Stepping. */
VORN_API int vorn_getExecutionState(void);
/* Every time source bound to a group, processors and clocks. */
VORN_API int vorn_getScheduledProcessorCount(void);
/* Null when Index is not below the count. */
VORN_API void *vorn_getScheduledProcessor(unsigned Index);
/* Each notification of that name from Source starts a serial region of
   Secs simulated seconds; -1 when it is not published for Source. */
VORN_API int vorn_serializeOnNotification(void *Source,
                                          const char *Notification,
                                          double Secs);

/* --- Debugger ----------------------------------------------------------- */

/* Attaches the debugger to the scheduler and to every object that has
   "DebuggerAttachIface". */
VORN_API void vorn_debuggerAttach(void *Debugger, vorn_DebuggerIface *Iface);
/* The next run start or quantum end holds, without calling the debugger. */
VORN_API void vorn_debuggerConnected(void);
/* After vorn_debuggerConnected: returns once the simulation holds for the
   debugger, or at once while no run or step is in progress (the next run
   holds at its start), without a scheduler or when no debugger is
   attached. */
VORN_API void vorn_debuggerWaitForHold(void);
/* Releases every hold and detaches from the scheduler and the objects. The
   argument is not used. */
VORN_API void vorn_debuggerDetach(void *Debugger);
/* At the next run start or quantum end the debugger's stopped is called
   once and the simulation holds. */
VORN_API void vorn_debuggerStop(void);
/* Releases the hold. A stop asked for before a release (a continue or a
   step) is answered by the release and made no more. */
VORN_API void vorn_debuggerCont(void);
/* Releases the hold for the processor alone; the others stay held until
   the next vorn_debuggerCont, vorn_debuggerStep or detach. A processor not
   bound to a group releases all. */
VORN_API void vorn_debuggerContOnly(vorn_TimeSource *Cpu);
/* The processor's group steps it Steps steps, calls the debugger's stepped
   and holds again. Nothing happens for a processor not bound to a group. */
VORN_API void vorn_debuggerStep(vorn_TimeSource *Cpu, int Steps);
/* As vorn_debuggerStep, but every other processor stays where it is until
   the next vorn_debuggerCont, vorn_debuggerStep or detach. */
VORN_API void vorn_debuggerStepOnly(vorn_TimeSource *Cpu, int Steps);
/* The work item a scheduler step is at. */
VORN_API int vorn_debuggerGetCurrentProcessor(void);

/* --- Measurements and affinity ----------------------------------------- */

/* Host nanoseconds spent in the run functions while "measureTime" is 1. */
VORN_API uint64_t vorn_schedulerGetAccumulatedTime(void);
/* Host nanoseconds the thread spent in quantum-end steps, and in the
   barrier (quantum-end steps included); 0 for a thread that does not exist. */
VORN_API uint64_t vorn_schedulerGetSyncTime(int Thread);
VORN_API uint64_t vorn_schedulerGetWaitTime(int Thread);
/* Host core of a thread number (0 to 31); -1 for none. Takes effect when
   the threads are next created. */
VORN_API void vorn_schedulerSetAffinity(unsigned Thread, int Core);
VORN_API int64_t vorn_schedulerGetAffinity(unsigned Thread);

/* The ends of a link or bus (Ethernet, SpaceWire, MIL-STD-1553, CAN) call
   one another directly, inside the sender's call, so one host thread must
   advance all of them: the processors that the objects joined through
   links run on (where an object's time source leads, up its parent chain)
   must be bound to one group of a scheduler. vorn_joinOnOneThread records
   that a link joins A and B (a link and a device on it, or two ports) and
   answers 1; when a scheduler already runs them, or objects linked with
   them, in different groups it records nothing, logs an error that names
   the objects, their processors and groups, and answers 0. Binding a
   processor to a group is refused as long as one of its objects is linked
   with one of a processor in another group. vorn_partOnOneThread forgets
   what joined A and B. */
VORN_API int vorn_joinOnOneThread(vorn_Object *A, vorn_Object *B);
VORN_API void vorn_partOnOneThread(vorn_Object *A, vorn_Object *B);

VORN_EXTERN_C_END

#ifdef __cplusplus
namespace vorn {
using DebuggerAttachIface = vorn_DebuggerAttachIface;
} // namespace vorn
#endif

#endif

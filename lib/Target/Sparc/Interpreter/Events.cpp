//===- Events.cpp - Events and idling inside the run ----------------------===//

#include "Target/Sparc/Interpreter/Events.h"

#include "Target/Common/PublishedSteps.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Support/EventQueue.h"

#include <csetjmp>

namespace {

vorn_TimeSource *timeSource(cpu_t *cpu) { return &cpu->Super.Super; }

[[noreturn]] void leave(cpu_t *cpu, int code) {
  vorn_longjmp(&cpu->Super.jmpbuf, code);
}

} // namespace

void vorn::sparc::interp::releaseDeviceLock(cpu_t *cpu) {
  if (cpu->Super.memSpace)
    vorn::event::releaseDevice(timeSource(cpu));
}

void vorn::sparc::interp::landedByJump(const void *mark) {
  vorn::event::dropRunsBelow(mark);
}

void emu__checkEvents(cpu_t *cpu) {
  vorn_TimeSource *ts = timeSource(cpu);
  if (uint64_t(ts->Steps) < uint64_t(ts->NextEvent))
    return;
  // The long jump abandons the running handler, so the position has to be made explicit before it.
  vorn::sparc::makePositionExplicit(cpu);
  leave(cpu, voCER_Event);
}

vorn_CpuState emu__dispatchCurrentEvents(cpu_t *cpu) {
  vorn_TimeSource *ts = timeSource(cpu);
  ts->NextEvent = vorn_eventTrigger(ts, ts->Steps);
  return cpu->Super.State;
}

vorn_CpuState emu__dispatchNextEvents(cpu_t *cpu) {
  vorn_TimeSource *ts = timeSource(cpu);
  // With Steps at 100 and NextEvent at 250, 150 steps count as idle and Steps becomes 250; an
  // event already due runs without moving time.
  if (ts->NextEvent > ts->Steps) {
    cpu->Super.IdleSteps += ts->NextEvent - ts->Steps;
    vorn::cpu::publishSteps(*ts, ts->NextEvent);
  }
  ts->NextEvent = vorn_eventTrigger(ts, ts->Steps);
  return cpu->Super.State;
}

void emu__enterIdleMode(cpu_t *cpu, uint32_t) {
  cpu->Super.State = voCS_Idling;
  // Makes events due at once: an emu__checkEvents that follows finds Steps equal to NextEvent.
  timeSource(cpu)->NextEvent = timeSource(cpu)->Steps;
  leave(cpu, 0);
}

int emu__idleLoop(cpu_t *cpu, int64_t endSteps) {
  vorn_TimeSource *ts = timeSource(cpu);
  cpu->Super.State = voCS_Idling;
  // Each pass jumps all the way to the next event, so Steps can end beyond endSteps.
  while (cpu->Super.State == voCS_Idling &&
         uint64_t(ts->Steps) < uint64_t(endSteps)) {
    vorn::sparc::interp::releaseDeviceLock(cpu);
    emu__dispatchNextEvents(cpu);
    if (cpu->Super.PowerState == voPS_On)
      emu__raiseIrq(cpu);
    if (cpu->Super.Flags & voCF_ExitRun)
      return -1;
    if (cpu->Super.Flags & voCF_ForcedExit)
      return voCER_Early;
  }
  // The limit is tested before the state, so a wake-up that arrives at or past endSteps still
  // returns -1.
  if (uint64_t(ts->Steps) >= uint64_t(endSteps))
    return -1;
  if (cpu->Super.State == voCS_Halted)
    return voCER_Halt;
  if (cpu->Super.State != voCS_Nominal)
    return voCER_Panic;
  // The processor is awake again, but events are due as well: the jump takes precedence and the
  // caller gets no 0.
  if (ts->Steps >= ts->NextEvent) {
    vorn::sparc::makePositionExplicit(cpu);
    leave(cpu, voCER_Event);
  }
  return 0;
}

void emu__panic(cpu_t *cpu) { vorn_logError(cpu, "panic!"); }

bool vorn::sparc::interp::passIdleOnce(cpu_t *cpu, uint32_t tag) {
  if (tag == 0)
    return false;
  // Tags 64 apart share a bit: 1 and 65 both use bit 1. Bit 0 belongs to 64 and its multiples, as
  // tag 0 has already returned.
  uint64_t bit = uint64_t(1) << (tag % 64);
  if (!(cpu->Super.SkipNextIdleTag & bit))
    return false;
  cpu->Super.SkipNextIdleTag &= ~bit;
  return true;
}

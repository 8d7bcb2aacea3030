//===- CpuControl.cpp - Forced exits, halting, waking and profiling -------===//

#include "Target/Common/CpuOperations.h"

#include "vorn/Event.h"

#include <csetjmp>
#include <cstdint>

namespace vorn {
namespace cpu {

void forceSpecificExit(void *obj, vorn_CpuExitReason reason) {
  vorn_Cpu *cpu = header(obj);
  cpu->Flags |= voCF_ForcedExit;
  cpu->ForceReturnResult = reason;
  cpu->Super.NextEvent = cpu->Super.Steps;
}

void forceEarlyExit(void *cpu) { forceSpecificExit(cpu, voCER_Early); }

void runExitEvent(vorn_Event *event) {
  header(event->Obj)->Flags |= voCF_ExitRun;
}

void nullEvent(vorn_Event *event) {
  vorn_Cpu *cpu = header(event->Obj);
  vorn_eventPostSteps(&cpu->Super, event->EventId, 1000000, voSE_Cpu);
}

void enterHaltedEvent(vorn_Event *event) {
  vorn_Cpu *cpu = header(event->Obj);
  if (cpu->State != voCS_Nominal && cpu->State != voCS_Idling)
    return;
  cpu->State = voCS_Halted;
  cpu->Super.NextEvent = cpu->Super.Steps;
  vorn_longjmp(&cpu->jmpbuf, voCER_Halt);
}

void enterHaltedModeUsingEvent(void *obj) {
  vorn_Cpu *cpu = header(obj);
  vorn_eventPostStack(&cpu->Super, cpu->EnterHaltedEventID, voSE_Cpu);
}

int wakeUp(void *obj) {
  vorn_Cpu *cpu = header(obj);
  cpu->SkipNextIdleTag = ~uint64_t(0);
  if (cpu->State != voCS_Idling || cpu->PowerState != voPS_On)
    return 0;
  cpu->State = voCS_Nominal;
  return 1;
}

void enableProfiling(void *cpu) { header(cpu)->StickyFlags |= voSF_Profiling; }
void disableProfiling(void *cpu) {
  header(cpu)->StickyFlags &= ~uint32_t(voSF_Profiling);
}

void invalidateAtcCommon(void *, uint64_t, uint64_t, uint32_t) {}

} // namespace cpu
} // namespace vorn

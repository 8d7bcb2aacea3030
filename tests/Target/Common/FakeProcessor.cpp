//===- FakeProcessor.cpp - The model functions of the fake processor ------===//

#include "FakeProcessor.h"

#include <algorithm>
#include <csetjmp>

using vorn::cputest::FakeProcessor;

vorn_CpuExitReason emu__emulate(void *obj, int64_t endSteps) {
  auto *fake = static_cast<FakeProcessor *>(obj);
  vorn_Cpu *cpu = &fake->Cpu;
  ++fake->Runs;
  fake->SeenEnd = endSteps;
  fake->SeenStart = cpu->Super.StartSteps;
  fake->SeenTarget = cpu->Super.TargetSteps;
  fake->SeenNextEvent = cpu->Super.NextEvent;
  fake->NullEventPosted = vorn_eventIsScheduled(cpu->NullEventID) != 0;
  if (int reason = vorn_setjmp(&cpu->jmpbuf))
    return vorn_CpuExitReason(reason);
  cpu->Super.Steps = std::min(endSteps, std::max(fake->StopAt, cpu->Super.Steps));
  if (fake->HaltInRun) {
    vorn_Event ev{};
    ev.Obj = &cpu->Super.Super;
    ev.EventId = cpu->EnterHaltedEventID;
    vorn::cpu::enterHaltedEvent(&ev);
  }
  return fake->Reason;
}

void cpu_irq(void *obj) { ++static_cast<FakeProcessor *>(obj)->IrqChecks; }

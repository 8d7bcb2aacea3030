//===- CpuPower.cpp - Powering, idling and leaving the run of any processor -===//

#include "Target/Common/CpuOperations.h"

#include "vorn/Assert.h"
#include "vorn/Support/Scheduler/Scheduler.h"

#include <csetjmp>

namespace vorn {
namespace cpu {

namespace {

/// The run loop looks at its events before the next instruction.
void wakeEventCheck(vorn_Cpu *cpu) { cpu->Super.NextEvent = cpu->Super.Steps; }

/// True, with \p change handed to the quantum-end step, when another host
/// thread runs the processor: its state and next-event time are that
/// thread's until then (a processor powered on from another processor's
/// thread wakes at the quantum end, as an interrupt posted from there is
/// taken).
bool deferredToQuantumEnd(vorn_Cpu *cpu, void (*change)(void *)) {
  if (!runsOnOtherThread(&cpu->Super))
    return false;
  vorn_postCallbackInQueue(cpu->Super.ParentTimeSource, change, cpu);
  return true;
}

} // namespace

void powerOn(void *obj) {
  vorn_Cpu *cpu = header(obj);
  if (deferredToQuantumEnd(cpu, powerOn))
    return;
  if (cpu->PowerState == voPS_On)
    return;
  if (cpu->State == voCS_Idling) {
    cpu->State = voCS_Nominal;
    wakeEventCheck(cpu);
  }
  cpu->PowerState = voPS_On;
}

void powerOff(void *obj) {
  vorn_Cpu *cpu = header(obj);
  if (deferredToQuantumEnd(cpu, powerOff))
    return;
  if (cpu->PowerState == voPS_Off)
    return;
  if (cpu->State == voCS_Nominal) {
    cpu->State = voCS_Idling;
    wakeEventCheck(cpu);
  }
  cpu->PowerState = voPS_Off;
}

vorn_PowerState getPowerState(void *obj) { return header(obj)->PowerState; }

void setPowerState(void *obj, vorn_PowerState state) {
  if (state == voPS_On)
    powerOn(obj);
  else if (state == voPS_Off)
    powerOff(obj);
  else
    header(obj)->PowerState = state;
}

void enterIdleMode(void *obj) {
  vorn_Cpu *cpu = header(obj);
  if (cpu->State != voCS_Nominal)
    vorn_longjmp(&cpu->jmpbuf, voCER_Panic);
  cpu->State = voCS_Idling;
  wakeEventCheck(cpu);
}

void exitEmuCore(void *obj, vorn_CpuExitReason reason) {
  VORN_ASSERT(reason != voCER_Normal, "invalid reason");
  vorn_longjmp(&header(obj)->jmpbuf, reason);
}

} // namespace cpu
} // namespace vorn

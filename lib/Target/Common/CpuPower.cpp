//===- CpuPower.cpp - Powering, idling and leaving the run of any processor -===//

#include "Target/Common/CpuOperations.h"

#include "vorn/Support/Assert.h"

#include <csetjmp>

namespace vorn {
namespace cpu {

namespace {

/// The run loop looks at its events before the next instruction.
void wakeEventCheck(vorn_Cpu *cpu) { cpu->Super.NextEvent = cpu->Super.Steps; }

} // namespace

void powerOn(void *obj) {
  vorn_Cpu *cpu = header(obj);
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
  vorn_Cpu *cpu = header(obj);
  if (state == voPS_On && cpu->PowerState == voPS_Off)
    powerOn(obj);
  else if (state == voPS_Off && cpu->PowerState == voPS_On)
    powerOff(obj);
  else
    cpu->PowerState = state;
}

void enterIdleMode(void *obj) {
  vorn_Cpu *cpu = header(obj);
  if (cpu->State != voCS_Nominal)
    longjmp(cpu->jmpbuf.Buf, voCER_Panic);
  cpu->State = voCS_Idling;
  wakeEventCheck(cpu);
}

void exitEmuCore(void *obj, vorn_CpuExitReason reason) {
  VORN_ASSERT(reason != voCER_Normal, "invalid reason");
  longjmp(header(obj)->jmpbuf.Buf, reason);
}

} // namespace cpu
} // namespace vorn

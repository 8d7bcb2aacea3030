//===- SparcTraps.cpp - Trap entry, error mode and interrupts -------------===//

#include "Target/Sparc/SparcTraps.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Common/PublishedSteps.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"

#include <csetjmp>

namespace {

enum UnwindCode : int {
  Continue = 0,
  ContinueAfterObjectTrap = voCER_Trap,
  Halted = voCER_Halt,
  EventsDue = voCER_Event,
  TrapBreak = voCER_Break,
};

[[noreturn]] void unwind(cpu_t *cpu, int code) {
  vorn_longjmp(&cpu->Super.jmpbuf, code);
}

void notifyTrap(cpu_t *cpu, unsigned slot, uint32_t tt, uint32_t pc,
                uint32_t npc) {
  if (int64_t id = cpu->Events[slot]) {
    vorn_TrapEventInfo info = {tt, pc, npc};
    vorn_notify(id, &info);
  }
}

/// The highest pending level, -1 for none.
int highestPending(uint16_t pending) {
  return pending ? 31 - __builtin_clz(uint32_t(pending)) : -1;
}

uint16_t pendingOf(const cpu_t *cpu) {
  return __atomic_load_n(&cpu->PendingInterrupts, __ATOMIC_ACQUIRE);
}

bool acceptable(const cpu_t *cpu, int level) {
  uint32_t pil = (cpu->psr >> 8) & 0xf;
  return (cpu->psr & PsrEt) && level > 0 &&
         (level == 15 || uint32_t(level) > pil);
}

/// New window, supervisor, traps off; %l1/%l2 = pc/npc; pc = the trap
/// table entry, looked up afresh.
void enterTrap(cpu_t *cpu, uint32_t tt, uint32_t pc, uint32_t npc) {
  uint32_t psr = cpu->psr;
  uint32_t s = psr & PsrS;
  uint32_t low = emu__sparcCwpDec(psr & PsrCwpMask) | PsrS | (s ? PsrPs : 0);
  emu__sparcSetPsrKeepingIcc(cpu, (psr & ~0xffu) | low); // notifies a mode switch
  __emu_setgpr(cpu, 17, pc);
  __emu_setgpr(cpu, 18, npc);
  emu__sparcSetTbrTt(cpu, tt & 0xff);
  cpu->pc = cpu->tbr;
  cpu->npc = cpu->tbr + 4;
  // The vector is reached by no branch, which is where blocks are profiled:
  // the rebind at it profiles it as a jump's target.
  cpu->JmplTarget = cpu->tbr;
  cpu->i_pc = &cpu->RebindPC;
  cpu->i_npc = &cpu->RebindNPC;
  ++cpu->Super.Stats.TrapsRaised;
}

/// A trap with traps disabled: the processor halts and keeps the trap type.
void enterErrorMode(cpu_t *cpu, uint32_t tt, uint32_t pc, uint32_t npc) {
  cpu->ErrorModeTrap = tt + 1;
  emu__callErrorModeNotifyer(cpu, pc, npc, tt);
  cpu->Super.State = voCS_Halted;
}

/// Trap entry inside an instruction: 0 continue, 3 halted.
int trapState(cpu_t *cpu, uint32_t tt) {
  uint32_t pc = vorn::sparc::currentPc(cpu);
  uint32_t npc = vorn::sparc::nextPc(cpu);
  if (!(cpu->psr & PsrEt)) {
    enterErrorMode(cpu, tt, pc, npc);
    return Halted;
  }
  emu__callTrapNotifyer(cpu, pc, npc, tt);
  enterTrap(cpu, tt, pc, npc);
  return Continue;
}

/// The controller's acknowledge, under the memory space's device lock.
void acknowledge(cpu_t *cpu, int level) {
  vorn_IrqClientIfaceRef &client = cpu->IrqClient;
  if (!client.Obj || !client.Iface || !client.Iface->ackInterrupt)
    return;
  bool locked = cpu->Super.memSpace != nullptr;
  if (locked)
    vorn_eventLock(&cpu->Super.Super);
  client.Iface->ackInterrupt(client.Obj, uint8_t(level));
  if (locked)
    vorn_eventUnlock(&cpu->Super.Super);
}

void interruptTaken(cpu_t *cpu, int level) {
  ++cpu->Super.Stats.InterruptsTaken;
  __atomic_fetch_and(&cpu->PendingInterrupts, uint16_t(~(1u << level)),
                     __ATOMIC_ACQ_REL);
  acknowledge(cpu, level);
}

} // namespace

void emu__callTrapNotifyer(cpu_t *cpu, uint32_t pc, uint32_t npc, uint32_t tt) {
  notifyTrap(cpu, TrapEntryEvent, tt, pc, npc);
}
void emu__callErrorModeNotifyer(cpu_t *cpu, uint32_t pc, uint32_t npc,
                                uint32_t tt) {
  notifyTrap(cpu, ErrorModeEvent, tt, pc, npc);
}
void emu__notifyTrapExit(cpu_t *cpu, uint32_t pc, uint32_t npc) {
  notifyTrap(cpu, TrapExitEvent, 0, pc, npc);
}

void emu__stopAtTrapBreak(cpu_t *cpu, uint32_t tt) {
  vorn_logDebugFunc(cpu, "trap breakpoint %u @ %.8x", tt,
                    vorn::sparc::currentPc(cpu));
  unwind(cpu, TrapBreak);
}

void emu__raiseTrap(cpu_t *cpu, uint32_t tt) {
  emu__checkTrapBreak(cpu, tt);
  int code = trapState(cpu, tt);
  vorn::cpu::addSteps(cpu->Super.Super, 1); // the trapping instruction
  unwind(cpu, code);
}

int emu__raiseTrapWithoutJmp(cpu_t *cpu, uint32_t tt) {
  return trapState(cpu, tt);
}

void kvorn__raiseTrap(cpu_t *cpu, uint32_t tt) {
  emu__checkTrapBreak(cpu, tt);
  if (trapState(cpu, tt) == Halted)
    unwind(cpu, Halted);
  if (cpu->Super.Super.Steps >= cpu->Super.Super.NextEvent)
    unwind(cpu, EventsDue);
  unwind(cpu, Continue);
}

void emu__invalidFetch(cpu_t *cpu) { emu__raiseTrap(cpu, TrapInstructionAccess); }
void emu__invalidData(cpu_t *cpu) { emu__raiseTrap(cpu, TrapDataAccess); }

void emu__raiseIrq(cpu_t *cpu) {
  if (cpu->Super.PowerState != voPS_On)
    return;
  int level = highestPending(pendingOf(cpu));
  if (!acceptable(cpu, level))
    return;
  trapState(cpu, TrapInterruptBase + uint32_t(level));
  if (cpu->Super.State == voCS_Idling)
    cpu->Super.State = voCS_Nominal;
  interruptTaken(cpu, level);
}

void emu__postAcceptableInterrupt(cpu_t *cpu) {
  if (acceptable(cpu, highestPending(pendingOf(cpu))))
    vorn_eventPostStack(&cpu->Super.Super, cpu->InterruptEventID, voSE_Cpu);
}

void emu__setState(cpu_t *cpu, vorn_CpuState state) { cpu->Super.State = state; }
vorn_CpuState emu__getState(cpu_t *cpu) { return cpu->Super.State; }

namespace vorn {
namespace sparc {

void sparcTrap(cpu_t *cpu, uint32_t tt) {
  enterTrap(cpu, tt, currentPc(cpu), nextPc(cpu));
  cpu->vi_diff = 0;
}

void raiseTrap(void *obj, int tt) {
  cpu_t *cpu = sparcCpu(obj);
  uint32_t type = uint32_t(tt);
  if (cpu->psr & PsrEt) {
    emu__callTrapNotifyer(cpu, currentPc(cpu), nextPc(cpu), type);
    vorn::cpu::addSteps(cpu->Super.Super, 1);
    sparcTrap(cpu, type);
    cpu->Super.State = voCS_Nominal;
    unwind(cpu, ContinueAfterObjectTrap);
  }
  enterErrorMode(cpu, type, 0, 0);
  vorn::cpu::addSteps(cpu->Super.Super, 1);
  unwind(cpu, Halted);
}

void raiseTrapNoJmp(void *obj, int tt) {
  cpu_t *cpu = sparcCpu(obj);
  uint32_t type = uint32_t(tt);
  if (cpu->psr & PsrEt) {
    emu__callTrapNotifyer(cpu, 0, 0, type);
    sparcTrap(cpu, type);
    cpu->Super.State = voCS_Nominal;
    return;
  }
  enterErrorMode(cpu, type, 0, 0);
}

void sparcIrq(cpu_t *cpu) {
  int level = highestPending(pendingOf(cpu));
  if (!acceptable(cpu, level))
    return;
  uint32_t tt = TrapInterruptBase + uint32_t(level);
  emu__callTrapNotifyer(cpu, cpu->pc, cpu->npc, tt);
  sparcTrap(cpu, tt);
  cpu->Super.State = voCS_Nominal;
  cpu->Super.Super.NextEvent = cpu->Super.Super.Steps;
  interruptTaken(cpu, level);
}

void raiseInterrupt(void *obj, uint8_t level) {
  cpu_t *cpu = sparcCpu(obj);
  if (level > 15) {
    vorn_logError(cpu, "interrupt level %u ignored: levels are 0 to 15",
                  unsigned(level));
    return;
  }
  uint16_t pending = uint16_t(
      __atomic_or_fetch(&cpu->PendingInterrupts, uint16_t(1u << level),
                        __ATOMIC_ACQ_REL));
  if (!(__atomic_load_n(&cpu->psr, __ATOMIC_RELAXED) & PsrEt))
    return;
  int h = highestPending(pending);
  uint32_t pil = (__atomic_load_n(&cpu->psr, __ATOMIC_RELAXED) >> 8) & 0xf;
  if (h == 15 || (h > 0 && uint32_t(h) > pil))
    vorn_eventPostStack(&cpu->Super.Super, cpu->InterruptEventID, voSE_Cpu);
}

void lowerInterrupt(void *obj, uint8_t level) {
  if (level > 15)
    return;
  __atomic_fetch_and(&sparcCpu(obj)->PendingInterrupts,
                     uint16_t(~(1u << level)), __ATOMIC_ACQ_REL);
}

const vorn_IrqCtrlIface &irqCtrlIface() {
  static const vorn_IrqCtrlIface iface = {raiseInterrupt, lowerInterrupt};
  return iface;
}

void interruptMaskWasChanged(void *obj) {
  vorn_IrqClientIfaceRef &client = sparcCpu(obj)->IrqClient;
  if (client.Obj && client.Iface && client.Iface->updateInterrupts)
    client.Iface->updateInterrupts(client.Obj);
}

void takeInterruptEvent(vorn_Event *) {}

} // namespace sparc
} // namespace vorn

void cpu_irq(void *obj) { vorn::sparc::sparcIrq(vorn::sparc::sparcCpu(obj)); }

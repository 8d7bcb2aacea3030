//===- RuntimeSupport.cpp - Plain routines of the PowerPC interpreter -----===//

#include "Target/PowerPC/Common/RuntimeSupport.h"

#include "Target/Common/PublishedSteps.h"
#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/PowerPCClass.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Event.h"
#include "vorn/Notifications.h"

#include <csetjmp>

using vorn::powerpc::currentPc;

namespace {

/// Longjmp codes the interpreter resumes on.
constexpr int ResumeByState = 0, ResumeAtEventPoint = 4;

void bind(cpu_t *cpu, uint32_t pc) {
  vorn_ATC *atc = emu__getCurrentAtc(cpu);
  vorn_AtcEntry *e = emu__atcFetchLookup(atc, pc);
  ext_ir_t *slot = (e->Tag == (pc & 0xfffff000u) && e->IR)
                       ? e->IR + ((pc >> 2) & 0x3ff)
                       : kvorn__memoryFetchIr(cpu, pc);
  if (!slot)
    return;
  cpu->pc = pc;
  cpu->i_pc = slot;
  cpu->vi_diff = intptr_t(pc) - intptr_t(uintptr_t(slot) / 4);
  ext_ir_t *first = slot - ((pc >> 2) & 0x3ff);
  cpu->Super.bac_i_diff = intptr_t(uintptr_t(first)) -
                          intptr_t(uintptr_t(cpu->Super.branchArcCache));
}

void idle(cpu_t *cpu) {
  cpu->Super.State = voCS_Idling;
  cpu->pc = currentPc(cpu);
  cpu->Super.Super.NextEvent = cpu->Super.Super.Steps;
  vorn_longjmp(&cpu->Super.jmpbuf, ResumeByState);
}

} // namespace

void emu__ppc_setMsrReg(cpu_t *cpu, uint32_t v) {
  cpu->msr = v;
  if (v & MsrWE)
    idle(cpu);
}

void emu__rebindPC(cpu_t *cpu) { bind(cpu, cpu->pc); }

ext_ir_t *emu__slotAfterRebind(cpu_t *cpu, ext_ir_t *ip) {
  bind(cpu, uint32_t(cpu->vi_diff + intptr_t(uintptr_t(ip) / 4)));
  return cpu->i_pc == &cpu->RebindPC ? ip : cpu->i_pc;
}

void emu__endOfPage(cpu_t *cpu) {
  bind(cpu, currentPc(cpu));
  ++cpu->Super.Stats.EndOfPageFallthroughs;
}

ext_ir_t *emu__getIR(cpu_t *cpu, uint32_t a) {
  vorn_AtcEntry *e = emu__atcFetchLookup(emu__getCurrentAtc(cpu), a);
  if (e->Tag == (a & 0xfffff000u) && e->IR)
    return e->IR + ((a & 0xfff) >> 2);
  return static_cast<ext_ir_t *>(vorn::powerpc::translateIRAddress(cpu, a));
}

void emu__checkEvents(cpu_t *cpu) {
  const vorn_TimeSource &ts = cpu->Super.Super;
  if (uint64_t(ts.Steps) < uint64_t(ts.NextEvent))
    return;
  cpu->pc = currentPc(cpu);
  vorn_longjmp(&cpu->Super.jmpbuf, ResumeAtEventPoint);
}

void emu__skipOp(cpu_t *cpu, uint32_t n) {
  uint32_t p = currentPc(cpu), to = p + 4 * n;
  if ((p ^ to) < 0x1000) {
    cpu->i_pc += n;
    return;
  }
  cpu->pc = to;
  cpu->i_pc = &cpu->RebindPC;
}

int emu__callOp(cpu_t *cpu) {
  uint32_t old = currentPc(cpu);
  cpu->pc = old;
  uint32_t index = cpu->i_pc->inst.params;
  const vorn_CallOp &op = cpu->Super.CallOps[index];
  op.Call(cpu, op.Data);
  uint32_t now = cpu->pc;
  if (now == old)
    return 0;
  if ((now ^ old) < 0x1000)
    cpu->i_pc += int32_t(now - old) / 4;
  else
    cpu->i_pc = &cpu->RebindPC;
  return 1;
}

void emu__idleOp(cpu_t *cpu, uint32_t tag) {
  cpu->Super.Super.NextEvent = cpu->Super.Super.Steps;
  uint64_t bit = uint64_t(1) << (tag % 64);
  if (tag != 0 && (cpu->Super.SkipNextIdleTag & bit)) {
    cpu->Super.SkipNextIdleTag &= ~bit;
    return;
  }
  idle(cpu);
}

void emu__attribOp(cpu_t *cpu, uint32_t a) { (void)kvorn__memoryFetch64(cpu, a); }

void kvorn__installIndirectProfile(cpu_t *cpu) {
  if (emu__atcFetchProbe(emu__getCurrentAtc(cpu), cpu->JmpTarget))
    cpu->JmpTarget = 1;
}

void emu__callTrapNotifyer(cpu_t *cpu, uint32_t trap) {
  if (int64_t id = cpu->Events[TrapEntryEvent]) {
    vorn_TrapEventInfo info{trap, 0, 0};
    vorn_notify(id, &info);
  }
}

void emu__irqControlChanged(cpu_t *cpu) {
  if (cpu->IrqClient.Iface && cpu->IrqClient.Iface->updateInterrupts)
    cpu->IrqClient.Iface->updateInterrupts(cpu->IrqClient.Obj);
}

int32_t emu__idleLoop(cpu_t *cpu, uint64_t endSteps) {
  vorn_Cpu &h = cpu->Super;
  vorn_TimeSource &ts = h.Super;
  h.State = voCS_Idling;
  while (h.State == voCS_Idling && uint64_t(ts.Steps) < endSteps) {
    vorn_eventUnlock(&ts);
    h.IdleSteps += ts.NextEvent - ts.Steps;
    vorn::cpu::publishSteps(ts, ts.NextEvent);
    ts.NextEvent = vorn_eventTrigger(&ts, ts.Steps);
    if (h.PowerState == voPS_On)
      emu__raiseIrq(cpu);
    if (h.Flags & voCF_ExitRun)
      return -1;
    if (h.Flags & voCF_ForcedExit)
      return 8;
  }
  if (uint64_t(ts.Steps) >= endSteps)
    return -1;
  if (h.State != voCS_Nominal)
    return h.State == voCS_Halted ? 3 : 9;
  if (uint64_t(ts.Steps) >= uint64_t(ts.NextEvent)) {
    cpu->pc = currentPc(cpu);
    vorn_longjmp(&h.jmpbuf, ResumeAtEventPoint);
  }
  return 0;
}

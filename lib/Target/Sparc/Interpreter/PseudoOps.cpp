//===- PseudoOps.cpp - The work of the pseudo-operations ------------------===//

#include "Target/Sparc/Interpreter/PseudoOps.h"

#include "Target/Sparc/Interpreter/Events.h"
#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Interpreter/Profiling.h"
#include "Target/Sparc/Interpreter/Rebinding.h"

#include "vorn/Logging.h"

#include <csetjmp>

// The end slot lies just past the page's last instruction, so under the old binding its address is
// the start of the next page. That address must be computed before bindPage replaces vi_diff.
void emu__endOfPage(cpu_t *cpu) {
  ext_ir_t *old = cpu->i_pc;
  uint32_t pc = emu__irToVa(cpu, old);
  ext_ir_t *slot = emu__memoryFetchIr(cpu, emu__currentAtc(cpu), pc);
  bindPage(cpu, pc, slot);
  ++cpu->Super.Stats.EndOfPageFallthroughs;
  // i_pc moves only after the fetch. If that traps, i_pc and vi_diff still describe the old
  // position.
  cpu->i_pc = slot;
  // Sequential flow continues in the new array; an i_npc set by a transfer is left alone.
  if (cpu->i_npc == old + 1)
    cpu->i_npc = slot + 1;
}

uint32_t emu__trampoline(cpu_t *cpu, const ext_ir_t *slot) {
  if (slot->inst.target != uint32_t(cpu->PseudoTrampoline))
    vorn_logFatal(cpu, "Trampoline %x != %x", slot->inst.target,
                  uint32_t(cpu->PseudoTrampoline));
  // A block is entered only in sequential flow. In the delay slot of a taken transfer nothing has
  // been changed yet, and the caller gets 1.
  if (cpu->i_npc != cpu->i_pc + 1)
    return 1;
  // i_pc is the trampoline's own slot, of the bound page.
  uint32_t pc = emu__irToVa(cpu, cpu->i_pc);
  // Translated code is entered with pc and npc explicit and both pointers at the rebind slots, so
  // wherever it stops, the two fields can be resolved again.
  cpu->pc = pc;
  cpu->npc = pc + 4;
  cpu->i_pc = &cpu->RebindPC;
  cpu->i_npc = &cpu->RebindNPC;
  vorn_TimeSource &ts = cpu->Super.Super;
  if (cpu->LogTrampolines)
    vorn_logTrace(cpu, "Enter block pc: %.8x npc: %.8x steps: %ld blocksteps: %lu",
                  cpu->pc, cpu->npc, long(ts.Steps),
                  static_cast<unsigned long>(cpu->Super.BlockSteps));
  ++cpu->Super.Stats.ExecutedTrampolines;
  uint32_t r = kvorn__dotramp(cpu, emu__currentAtc(cpu), pc & 0xfffff000u,
                              reinterpret_cast<void *>(uintptr_t(slot->extpar)));
  // With an event due first, a fetch that would trap is left to the
  // rebind slots, which make it after the event, as the interpreter does.
  uint64_t pa = 0;
  if (ts.Steps < ts.NextEvent ||
      (!(cpu->pc & 3) &&
       emu__memoryProbeIRAndPA(cpu, emu__currentAtc(cpu), cpu->pc, &pa))) {
    ext_ir_t *now = emu__memoryFetchIr(cpu, emu__currentAtc(cpu), cpu->pc);
    bindPage(cpu, cpu->pc, now);
    cpu->i_pc = now;
    // Only a sequential npc is the next slot; any other stays in npc for the rebind slot to look
    // up.
    cpu->i_npc = cpu->npc == cpu->pc + 4 ? now + 1 : &cpu->RebindNPC;
    // A jump or indirect call of translated code that found its target
    // untranslated returns here rather than through the pc rebind slot,
    // which is where the interpreter profiles such targets.
    vorn::sparc::interp::checkIndirectTarget(cpu, cpu->pc, now);
  }
  // This test follows the rebinding, so early and normal returns leave the position in the same
  // form.
  if (r != 0) {
    if (cpu->LogTrampolines)
      vorn_logTrace(cpu, "Early return from translated code pc: %.8x npc: %.8x",
                    cpu->pc, cpu->npc);
    ++cpu->Super.Stats.EarlyReturns;
    return 1;
  }
  if (cpu->LogTrampolines)
    vorn_logTrace(cpu, "Normal return from translated code pc: %.8x npc: %.8x steps: %lu",
                  cpu->pc, cpu->npc, static_cast<unsigned long>(ts.Steps));
  return 0;
}

// The counter lives in the entry itself. With threshold 3 the first two executions store 1 and 2;
// the third reaches 3, signals and stores 4, after which it neither grows nor matches again.
void emu__profileOp(cpu_t *cpu, ext_ir_t *own) {
  uint32_t threshold = cpu->BinaryTranslationThreshold;
  uint32_t &counter = own->inst.params;
  if (counter < threshold)
    ++counter;
  if (counter != threshold)
    return;
  counter = threshold + 1;
  uint32_t pc = emu__getPc(cpu);
  if (cpu->LogTrampolines)
    vorn_logTrace(cpu, "Triggering profile overflow @ %.8x", pc);
  const vorn_TargetExecutionIfaceRef &t = cpu->Super.Target;
  if (t.Obj && t.Iface && t.Iface->profileCounterOverflow)
    t.Iface->profileCounterOverflow(t.Obj, pc);
}

void emu__idleOp(cpu_t *cpu, uint32_t tag) {
  // Making the next event time equal to the current steps brings the event check on at once, also
  // when the idle is passed over.
  cpu->Super.Super.NextEvent = cpu->Super.Super.Steps;
  if (vorn::sparc::interp::passIdleOnce(cpu, tag))
    return;
  // The long jump abandons the interpreter's frame, so the position must be in the record before
  // it.
  vorn::sparc::makePositionExplicit(cpu);
  cpu->Super.State = voCS_Idling;
  vorn_longjmp(&cpu->Super.jmpbuf, 0);
}

void emu__skipOp(cpu_t *cpu, uint32_t n) {
  uint32_t pc = emu__getPc(cpu), target = pc + 4 * n;
  // Pointer arithmetic works only within one page's array, and the rebind slots are not in it.
  // From 0x1ff0, n = 3 reaches 0x1ffc and stays; n = 4 reaches 0x2000 and goes through the rebind
  // slots.
  if ((pc ^ target) <= 0xfff && cpu->i_pc != &cpu->RebindPC &&
      cpu->i_pc != &cpu->RebindNPC) {
    cpu->i_pc += n;
    cpu->i_npc = cpu->i_pc + 1;
    return;
  }
  cpu->pc = target;
  cpu->npc = target + 4;
  cpu->i_pc = &cpu->RebindPC;
  cpu->i_npc = &cpu->RebindNPC;
}

bool emu__callOp(cpu_t *cpu, const ext_ir_t *own) {
  ext_ir_t *slot = cpu->i_pc;
  uint32_t old = emu__getPc(cpu);
  // The hook sees the current address in pc, and a move is detected by comparing afterwards. A
  // hook that stores the same address counts as not having moved.
  cpu->pc = old;
  size_t k = own->inst.params;
  vorn_Cpu &h = cpu->Super;
  // An index out of range or an empty entry is logged, and execution goes on as if the hook had
  // done nothing.
  if (k < h.CallOpsSize && h.CallOps[k].Call)
    h.CallOps[k].Call(cpu, h.CallOps[k].Data);
  else
    vorn_logError(cpu, "call operation %zu of %zu does not exist", k,
                  h.CallOpsSize);
  if (cpu->pc == old)
    return false;
  uint32_t pc = cpu->pc, npc = cpu->npc;
  if (((pc ^ old) & ~0xfffu) != 0) {
    cpu->i_pc = &cpu->RebindPC;
    cpu->i_npc = &cpu->RebindNPC;
    return true;
  }
  // The difference must be signed before the division for backward moves: from 0x1010 to 0x1008 is
  // -8, two slots back. vi_diff stays valid because the page is the same.
  cpu->i_pc = slot + int32_t(pc - old) / 4;
  cpu->i_npc = ((npc ^ old) & ~0xfffu) == 0 ? slot + int32_t(npc - old) / 4
                                             : &cpu->RebindNPC;
  return true;
}

//===- Rebinding.cpp - The interpreter's pc and npc as slot pointers ------===//

#include "Target/Sparc/Interpreter/Rebinding.h"

#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Interpreter/Profiling.h"
#include "Target/Sparc/SparcMemoryHandlers.h"

#include "vorn/Support/EventQueue.h"

namespace {

void toRebindSlots(cpu_t *cpu) {
  cpu->i_pc = &cpu->RebindPC;
  cpu->i_npc = &cpu->RebindNPC;
}

/// RebindPC, RebindNPC or the branch-target entry after them, which lie
/// one after the other in the record.
bool isRebindSlot(const cpu_t *cpu, const ext_ir_t *p) {
  uintptr_t first = uintptr_t(&cpu->RebindPC);
  return uintptr_t(p) - first <= 2 * sizeof(ext_ir_t);
}

bool rebindInPlace(cpu_t *cpu) {
  ext_ir_t *slot = cpu->i_pc;
  if (isRebindSlot(cpu, slot) || cpu->i_npc != slot + 1)
    return false;
  uint32_t pc = emu__irToVa(cpu, slot);
  vorn_AtcEntry *e = emu__atcFetchLookup(emu__currentAtc(cpu), pc);
  if (e->Tag != atcTag(pc, 2) || !e->IR || e->IR + slotIndex(pc) != slot)
    return false;
  cpu->pc = pc;
  cpu->npc = pc + 4;
  bindPage(cpu, pc, slot);
  vorn::sparc::interp::checkIndirectTarget(cpu, pc, slot);
  return true;
}

} // namespace

ext_ir_t *emu__getIR(cpu_t *cpu, uint32_t addr) {
  if (vorn_AtcEntry *e = emu__atcFetchProbe(emu__currentAtc(cpu), addr))
    if (e->IR)
      return e->IR + slotIndex(addr);
  auto *array = static_cast<ext_ir_t *>(
      vorn::sparc::translateIRAddress(cpu, addr & ~0xfffu));
  return array ? array + slotIndex(addr) : nullptr;
}

ext_ir_t *emu__getTrampIR(cpu_t *cpu) {
  ext_ir_t *p = cpu->i_pc;
  if (p->inst.target == uint32_t(cpu->PseudoAttribCheck))
    return reinterpret_cast<ext_ir_t *>(uintptr_t(p->extpar));
  return p;
}

bool emu__isAbsoluteOnPage(const cpu_t *cpu, uint32_t va) {
  uint32_t pc = emu__irToVa(cpu, cpu->i_pc);
  return ((pc ^ va) & ~0xfffu) == 0 && (pc & 0xfff) != 0xffc;
}

void emu__trapBlock(cpu_t *cpu) {
  toRebindSlots(cpu);
  cpu->vi_diff = 0;
  cpu->Super.bac_i_diff = 0;
}

void emu__rebindAll(cpu_t *cpu) {
  uint32_t pc = emu__getPc(cpu), npc = emu__getNPc(cpu);
  cpu->pc = pc;
  cpu->npc = npc;
  emu__trapBlock(cpu);
}

void emu__rebindAtEntry(cpu_t *cpu, int64_t end, int code) {
  vorn_TimeSource *ts = &cpu->Super.Super;
  bool continues = code == 0 || code == 1 || code == voCER_Trap;
  if (continues && cpu->Super.State == voCS_Nominal) {
    // A run that ended at its limit with nothing due left NextEvent there,
    // where this one starts. With nothing due now either and no exit asked
    // for, the event boundary the loop would take first would dispatch
    // nothing, and its interrupt check would find what the run's own check
    // before the entry found; the next event time it would store is taken
    // here instead.
    int64_t next;
    if (code == 0 && ts->NextEvent <= ts->Steps &&
        (cpu->Super.Flags & (voCF_ExitRun | voCF_ForcedExit)) == 0 &&
        vorn::event::noneDue(ts, ts->Steps, next))
      ts->NextEvent = next;
    if (ts->Steps < ts->NextEvent && uint64_t(ts->Steps) < uint64_t(end)) {
      if (code == 0 && rebindInPlace(cpu))
        return;
      // Back by a jump that continues, after a trap's entry most often:
      // the loop's first dispatch would be the pc rebind slot's, whose
      // rebind is taken here.
      if (code != 0) {
        emu__rebindAll(cpu);
        emu__rebindPC(cpu);
        return;
      }
    }
  }
  emu__rebindAll(cpu);
}

void emu__syncPC(cpu_t *cpu) {
  if (cpu->i_pc == &cpu->RebindNPC) {
    cpu->pc = cpu->npc;
    cpu->i_pc = &cpu->RebindPC;
  }
  if (cpu->i_npc == branchTargetSentinel(cpu)) {
    cpu->npc += 4;
    cpu->i_npc = &cpu->RebindNPC;
  }
  // Both in slots, as a run ends as a rule: their addresses at once.
  if (!isRebindSlot(cpu, cpu->i_pc) && !isRebindSlot(cpu, cpu->i_npc)) {
    cpu->pc = emu__irToVa(cpu, cpu->i_pc);
    cpu->npc = emu__irToVa(cpu, cpu->i_npc);
    return;
  }
  uint32_t pc = emu__getPc(cpu), npc = emu__getNPc(cpu);
  cpu->pc = pc;
  cpu->npc = npc;
}

void emu__rebindPC(cpu_t *cpu) {
  ext_ir_t *slot = emu__memoryFetchIr(cpu, emu__currentAtc(cpu), cpu->pc);
  cpu->i_pc = slot;
  bindPage(cpu, cpu->pc, slot);
  if (cpu->i_npc == &cpu->RebindNPC && cpu->npc == cpu->pc + 4)
    cpu->i_npc = slot + 1;
  vorn::sparc::interp::checkIndirectTarget(cpu, cpu->pc, slot);
}

void emu__rebindNPC(cpu_t *cpu) {
  ext_ir_t *after = cpu->i_npc;
  if (!isRebindSlot(cpu, after)) {
    // An on-page transfer in the delay slot of an off-page one left its
    // target slot, of the page still bound, as next: the position is then
    // what the pc rebind would take, both addresses explicit.
    cpu->pc = cpu->npc;
    cpu->npc = emu__irToVa(cpu, after);
    cpu->i_pc = &cpu->RebindPC;
    cpu->i_npc = &cpu->RebindNPC;
    emu__rebindPC(cpu);
    return;
  }
  ext_ir_t *slot = emu__memoryFetchIr(cpu, emu__currentAtc(cpu), cpu->npc);
  cpu->i_pc = slot;
  cpu->i_npc = slot + 1;
  bindPage(cpu, cpu->npc, slot);
  // After its delay slot a jump's target is reached here, not through the
  // pc rebind slot.
  vorn::sparc::interp::checkIndirectTarget(cpu, cpu->npc, slot);
}

void emu__rebindBranch(cpu_t *cpu) {
  if (cpu->i_npc == &cpu->RebindNPC) {
    cpu->pc = cpu->npc;
    cpu->i_npc = &cpu->RebindPC;
  }
}

void emu__reevaluateIntermediates(cpu_t *cpu) {
  ext_ir_t *slot = emu__getIR(cpu, cpu->pc);
  if (!slot) {
    toRebindSlots(cpu);
    return;
  }
  ext_ir_t *next = nullptr;
  if (((cpu->npc ^ cpu->pc) & ~0xfffu) == 0)
    next = slot + int32_t(cpu->npc - cpu->pc) / 4;
  else
    next = emu__getIR(cpu, cpu->npc);
  cpu->i_pc = slot;
  cpu->i_npc = next ? next : &cpu->RebindNPC;
  bindPage(cpu, cpu->pc, slot);
}

void emu__normalUpdatePc(cpu_t *cpu) { emu__incrementPc(cpu, 4); }

void emu__incrementPc(cpu_t *cpu, uint32_t n) {
  uint32_t npc = emu__getNPc(cpu);
  cpu->pc = npc;
  cpu->npc = npc + n;
}

void emu__incrementIPC(cpu_t *cpu, int32_t n) {
  cpu->i_pc = cpu->i_npc;
  cpu->i_npc = cpu->i_npc + n;
}

void emu__branchOnPage(cpu_t *cpu, int32_t diff) {
  ext_ir_t *c = cpu->i_pc;
  cpu->i_pc = cpu->i_npc;
  cpu->i_npc = c + diff / 4;
}

void emu__branchOnPageAnnull(cpu_t *cpu, int32_t diff) {
  cpu->i_pc = cpu->i_pc + diff / 4;
  cpu->i_npc = cpu->i_pc + 1;
}

void emu__branchOffPage(cpu_t *cpu, int32_t diff) {
  uint32_t target = emu__irToVa(cpu, cpu->i_pc) + uint32_t(diff);
  cpu->pc = emu__getNPc(cpu);
  cpu->npc = target;
  toRebindSlots(cpu);
}

void emu__branchOffPageAnnull(cpu_t *cpu, int32_t diff) {
  cpu->pc = emu__getPc(cpu) + uint32_t(diff);
  cpu->npc = cpu->pc + 4;
  toRebindSlots(cpu);
}

void emu__annull(cpu_t *cpu) {
  if (cpu->i_npc == &cpu->RebindNPC) {
    cpu->pc = cpu->npc + 4;
    cpu->npc = cpu->npc + 8;
    toRebindSlots(cpu);
    return;
  }
  cpu->i_pc = cpu->i_npc + 1;
  cpu->i_npc = cpu->i_npc + 2;
}

void emu__jumpOnPage(cpu_t *cpu, uint32_t addr) {
  cpu->JmplTarget = addr;
  if (cpu->i_npc == &cpu->RebindNPC) {
    cpu->pc = cpu->npc;
    cpu->npc = addr;
    toRebindSlots(cpu);
    return;
  }
  ext_ir_t *c = cpu->i_pc;
  int32_t diff = int32_t(addr - emu__getPc(cpu));
  cpu->i_pc = cpu->i_npc;
  cpu->i_npc = c + diff / 4;
}

void emu__jumpOffPage(cpu_t *cpu, uint32_t addr) {
  cpu->JmplTarget = addr;
  cpu->pc = emu__getNPc(cpu);
  cpu->npc = addr;
  toRebindSlots(cpu);
}

void emu__checkDest(cpu_t *cpu, uint32_t dest) {
  ext_ir_t *slot = emu__getIR(cpu, dest);
  if (!slot) {
    toRebindSlots(cpu);
    return;
  }
  cpu->i_npc = slot;
  bindPage(cpu, dest, slot);
}

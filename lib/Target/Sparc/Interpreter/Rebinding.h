//===- Rebinding.h - The interpreter's pc and npc as slot pointers --------===//
//
// While code runs, i_pc and i_npc point at pre-decoded slots and vi_diff
// turns a slot of the bound page back into its address: VA(p) = vi_diff +
// p / 4. A transfer whose target is not known as a slot stores the address
// in pc or npc and points the pointer at RebindPC or RebindNPC, whose
// pseudo-operations look the slot up when they are reached.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_REBINDING_H
#define VORN_TARGET_SPARC_INTERPRETER_REBINDING_H

#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisterAccess.h"

#include <cstdint>

inline uint32_t emu__irToVa(const cpu_t *cpu, const ext_ir_t *ir) {
  return uint32_t(cpu->vi_diff + intptr_t(uintptr_t(ir) / 4));
}
inline intptr_t emu__computeViDiff(uint32_t va, const ext_ir_t *ir) {
  return intptr_t(va) - intptr_t(uintptr_t(ir) / 4);
}
inline uint32_t emu__getPc(const cpu_t *cpu) { return vorn::sparc::currentPc(cpu); }
inline uint32_t emu__getNPc(const cpu_t *cpu) { return vorn::sparc::nextPc(cpu); }
inline uint32_t emu__getBranchTarget(const cpu_t *cpu) { return cpu->BranchTarget; }
inline ext_ir_t *branchTargetSentinel(cpu_t *cpu) {
  return reinterpret_cast<ext_ir_t *>(&cpu->BranchTarget);
}

// Readers and setters of the interpreter registers; the pc and npc setters
// store the architectural field only.
inline ext_ir_t *emu__getIPC(cpu_t *cpu) { return cpu->i_pc; }
inline ext_ir_t *emu__getINPC(cpu_t *cpu) { return cpu->i_npc; }
inline void emu__setIPC(cpu_t *cpu, ext_ir_t *ir) { cpu->i_pc = ir; }
inline void emu__setINPC(cpu_t *cpu, ext_ir_t *ir) { cpu->i_npc = ir; }
inline void emu__setPc(cpu_t *cpu, uint32_t pc) { cpu->pc = pc; }
inline void emu__setNPc(cpu_t *cpu, uint32_t npc) { cpu->npc = npc; }
inline uint32_t emu__btGetPCRaw(const cpu_t *cpu) { return cpu->pc; }
inline uint32_t emu__btGetNPCRaw(const cpu_t *cpu) { return cpu->npc; }
inline intptr_t emu__getVIDIFF(const cpu_t *cpu) { return cpu->vi_diff; }
inline void emu__setVIDIFF(cpu_t *cpu, intptr_t d) { cpu->vi_diff = d; }
inline intptr_t emu__getBACDiff(const cpu_t *cpu) { return cpu->Super.bac_i_diff; }
inline void emu__setBACDiff(cpu_t *cpu, intptr_t d) { cpu->Super.bac_i_diff = d; }

// Hooks of generated code that have nothing to do in this model.
inline void emu__syncWindows(cpu_t *) {}
inline void emu__syncWindowsLeaveFirst(cpu_t *) {}
inline void emu__syncWindowsLeaveLast(cpu_t *) {}
inline void emu__save(cpu_t *) {}
inline void emu__setIPCToDelayOp(cpu_t *, uint32_t) {}
inline void emu__setINPCToDelayOp(cpu_t *, uint32_t) {}

/// Binds vi_diff and bac_i_diff to the page whose slot of addr is \p slot.
/// Inline: each entry into translated code and each rebind binds a page.
inline void bindPage(cpu_t *cpu, uint32_t addr, ext_ir_t *slot) {
  cpu->vi_diff = emu__computeViDiff(addr, slot);
  ext_ir_t *base = slot - slotIndex(addr);
  cpu->Super.bac_i_diff = intptr_t(uintptr_t(base)) -
                          intptr_t(uintptr_t(cpu->Super.branchArcCache));
}
/// The slot of addr without side effects (the processor's translation and
/// the memory space's array), or null.
ext_ir_t *emu__getIR(cpu_t *cpu, uint32_t addr);
/// The slot i_pc designates, or the one its attribute check guards.
ext_ir_t *emu__getTrampIR(cpu_t *cpu);
inline ext_ir_t *emu__getPreTrampIR(cpu_t *cpu) { return emu__getTrampIR(cpu); }
inline ext_ir_t *emu__getProfIR(cpu_t *cpu) { return emu__getTrampIR(cpu); }
bool emu__isAbsoluteOnPage(const cpu_t *cpu, uint32_t va);

void emu__trapBlock(cpu_t *cpu);
void emu__rebindAll(cpu_t *cpu);
/// The position at the entry of a run with long-jump code \p code and step
/// limit \p end: emu__rebindAll, so that the loop starts through the rebind
/// slots. A run that goes straight to its first instruction (code 0, the
/// processor nominal, nothing due, the limit ahead) in the slot where the
/// last run stopped, the next slot after it, on a page the current ATC still
/// maps, gets at once what the rebind of pc would give there: pc and npc
/// explicit, the slots bound, the indirect target checked. A nominal run
/// that starts at the limit where the last one ended, with nothing due and
/// no exit asked for, first takes the next event time that an event
/// boundary there would. An entry back by a jump that continues (after a
/// trap's entry), nominal with nothing due and the limit ahead, takes the
/// rebind of pc that the loop's first dispatch would make (may trap).
void emu__rebindAtEntry(cpu_t *cpu, int64_t end, int code);
void emu__syncPC(cpu_t *cpu);
/// Binds i_pc to the slot of pc through the fetch path (may trap).
void emu__rebindPC(cpu_t *cpu);
/// Binds i_pc to the slot of npc, i_npc to the one after (may trap). An
/// i_npc that is a slot of the bound page (an on-page transfer's target
/// after an off-page one's) is npc after it: as emu__rebindPC from there.
void emu__rebindNPC(cpu_t *cpu);
void emu__rebindBranch(cpu_t *cpu);
/// Rebuilds both pointers from pc and npc through the lookup path; where
/// that finds no slot the pointers stay at the rebind slots.
void emu__reevaluateIntermediates(cpu_t *cpu);
void emu__normalUpdatePc(cpu_t *cpu);
void emu__incrementPc(cpu_t *cpu, uint32_t n);
void emu__incrementIPC(cpu_t *cpu, int32_t n);
void emu__branchOnPage(cpu_t *cpu, int32_t diff);
void emu__branchOnPageAnnull(cpu_t *cpu, int32_t diff);
void emu__branchOffPage(cpu_t *cpu, int32_t diff);
void emu__branchOffPageAnnull(cpu_t *cpu, int32_t diff);
void emu__annull(cpu_t *cpu);
void emu__jumpOnPage(cpu_t *cpu, uint32_t addr);
void emu__jumpOffPage(cpu_t *cpu, uint32_t addr);
void emu__checkDest(cpu_t *cpu, uint32_t dest);

#endif

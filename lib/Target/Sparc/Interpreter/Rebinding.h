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
inline ext_ir_t *branchTargetSentinel(cpu_t *cpu) {
  return reinterpret_cast<ext_ir_t *>(&cpu->BranchTarget);
}

/// Binds vi_diff and bac_i_diff to the page whose slot of addr is \p slot.
void bindPage(cpu_t *cpu, uint32_t addr, ext_ir_t *slot);
/// The slot of addr without side effects (the processor's translation and
/// the memory space's array), or null.
ext_ir_t *emu__getIR(cpu_t *cpu, uint32_t addr);
/// The slot i_pc designates, or the one its attribute check guards.
ext_ir_t *emu__getTrampIR(cpu_t *cpu);
bool emu__isAbsoluteOnPage(const cpu_t *cpu, uint32_t va);

void emu__trapBlock(cpu_t *cpu);
void emu__rebindAll(cpu_t *cpu);
void emu__syncPC(cpu_t *cpu);
/// Binds i_pc to the slot of pc through the fetch path (may trap).
void emu__rebindPC(cpu_t *cpu);
/// Binds i_pc to the slot of npc, i_npc to the one after (may trap).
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

//===- IrFetch.cpp - Pre-decoded slots of instruction addresses -----------===//

#include "Target/Sparc/Interpreter/IrFetch.h"

#include "Target/Sparc/SparcVariantContract.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcTraps.h"

// The slow path of emu__memoryFetchIr, taken when the entry's tag differs or it has no slot array.
ext_ir_t *kvorn__memoryFetchIr(cpu_t *cpu, uint32_t addr) {
  ++cpu->Super.Stats.AtcFetchIRMisses;
  if (addr & 3)
    emu__raiseTrap(cpu, TrapMisaligned);
  vorn_MemTransaction *mt = prepareTransaction(cpu, addr, 2, 0);
  // Cleared first, so that a fetch that delivers no array is seen as null below and traps.
  mt->IR = nullptr;
  cpu_memFetch(cpu, mt);
  if (!mt->IR || (mt->Flags & voMT_Failed))
    emu__raiseTrap(cpu, TrapInstructionAccess);
  // IR is the page's first slot: an address ending in 0x234 gives slot 0x8d, or 141.
  return static_cast<ext_ir_t *>(mt->IR) + slotIndex(addr);
}

// Unlike the fetch, tests no alignment; *pa is written only on success.
ext_ir_t *kvorn__memoryProbeIRAndPA(cpu_t *cpu, uint32_t addr, uint64_t *pa) {
  vorn_MemTransaction *mt =
      prepareTransaction(cpu, addr, 2, voMT_NeedIR | voMT_Probe);
  mt->IR = nullptr;
  cpu_memFetchProbe(cpu, mt);
  if ((mt->Flags & voMT_Failed) || !mt->IR)
    return nullptr;
  *pa = mt->Pa;
  return static_cast<ext_ir_t *>(mt->IR) + slotIndex(addr);
}

ext_ir_t *emu__memoryProbeIRAndPA(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                                  uint64_t *pa) {
  vorn_AtcEntry *e = emu__atcFetchProbe(atc, addr);
  // A matching tag is not enough: an entry without a slot array takes the slow probe.
  if (e && e->IR) {
    cpu->ProbeEntry = *e;
    *pa = e->Pa | (addr & 0xfff);
    return e->IR + slotIndex(addr);
  }
  return kvorn__memoryProbeIRAndPA(cpu, addr, pa);
}

// The attribute check pseudo-operation calls this for its effects and drops the value.
uint64_t kvorn__memoryFetch64(cpu_t *cpu, uint32_t addr) {
  vorn_MemTransaction *mt = prepareTransaction(
      cpu, addr, 2, voMT_Lock | voMT_Unlock | voMT_CheckFetchAttrs);
  mt->IR = nullptr;
  cpu_memFetch(cpu, mt);
  return mt->Value;
}

void emu__wrotePage(cpu_t *cpu, uint64_t addr) {
  const vorn_TargetExecutionIfaceRef &t = cpu->Super.Target;
  // Without a target, or with one that has no wrotePage hook, the write goes unreported.
  if (t.Obj && t.Iface && t.Iface->wrotePage)
    t.Iface->wrotePage(t.Obj, addr, addr);
}

uint32_t emu__fetchInst_sparc32Isa(cpu_t *cpu) {
  return emu__memoryFetch(cpu, emu__currentAtc(cpu), vorn::sparc::currentPc(cpu));
}

//===- Profiling.cpp - Profile counters at block starts -------------------===//

#include "Target/Sparc/Interpreter/Profiling.h"

#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Interpreter/SlotDecoding.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/CodePatterns.h"
#include "Target/Sparc/InstructionForms.h"

using namespace vorn::sparc::interp;

namespace {

// The addresses share a page when they differ only in their low 12 bits: 0x1ff4 and 0x1ffc do,
// 0x1ffc and 0x2004 do not.
bool onSamePage(uint32_t a, uint32_t b) { return ((a ^ b) & ~0xfffu) == 0; }

} // namespace

void kvorn__installProfile(cpu_t *cpu, vorn_ATC *atc, uint32_t pc,
                           uint32_t target, int profileMode) {
  (void)pc;
  uint64_t pa = 0;
  // The probe comes before the read of ProbeEntry below, which supplies the page's words and
  // physical address.
  ext_ir_t *slot = emu__memoryProbeIRAndPA(cpu, atc, target, &pa);
  const uint32_t *words = static_cast<const uint32_t *>(cpu->ProbeEntry.PageData);
  if (!slot || !words) {
    // Without a slot or the page's words nothing can be installed now, so the target is recorded
    // as pending.
    cpu->PendingProfileInstallAddress = target;
    return;
  }
  // An attribute check holds the address of the slot it guards in extpar. The tests and the store
  // below must apply to that slot, or the check itself would be overwritten.
  if (slot->inst.target == uint32_t(cpu->PseudoAttribCheck))
    slot = reinterpret_cast<ext_ir_t *>(uintptr_t(slot->extpar));
  uint32_t handler = slot->inst.target;
  if (handler == uint32_t(cpu->PseudoTrampoline) ||
      handler == uint32_t(cpu->PseudoProfile) ||
      handler == uint32_t(cpu->PseudoIdle))
    return;
  // The instruction is read from page memory, as the slot may not be decoded yet. Target 0x2014
  // has offset 0x14 and so word index 5.
  uint32_t word = words[(target & 0xfff) >> 2];
  const HandlerTable &table = vorn::sparc::variantHandlerTable();
  const DecodedSlot &decoded =
      decodeSlot(table, target, word, uint32_t(profileMode));
  const decinst_t d = decoded.Decoded;
  // A slot not yet decoded is filled from the decode just made; this stays even if one of the
  // later tests refuses the profile.
  if (handler == uint32_t(cpu->PseudoUnknown))
    *slot = decoded.Entry;
  // The physical page supplies bits 12 to 35 and the target the offset: page 0x123456000 with
  // target 0x40001014 gives 0x123456014.
  uint64_t targetPa = (cpu->ProbeEntry.Pa & 0xffffff000ull) | (target & 0xfff);
  Matcher m{cpu->Super.CodePatterns, nullptr, 0, 0};
  if (completesPattern(cpu, m, target, targetPa, word))
    return;
  if (d.meta->flags & vorn::sparc::SPARC_NOPROFILE)
    return;
  const vorn_PDCIfaceRef &pdc = cpu->PDCManager;
  // The interface and its method are optional; without them no profile is installed.
  if (pdc.Obj && pdc.Iface && pdc.Iface->installProfileForCpu)
    pdc.Iface->installProfileForCpu(pdc.Obj, int(cpu->Super.CPUId), targetPa);
}

void kvorn__installIndirectProfile(cpu_t *cpu) {
  vorn_ATC *atc = emu__currentAtc(cpu);
  // Returning here leaves JmplTarget set, so a later rebinding to that address can try again.
  if (!emu__atcFetchProbe(atc, cpu->JmplTarget))
    return;
  kvorn__installProfile(cpu, atc, cpu->JmplTarget, cpu->JmplTarget,
                        int(profilingMode(cpu)));
  // No aligned pc equals 1, so checkIndirectTarget will not match until another jump sets a
  // target.
  cpu->JmplTarget = 1;
}

namespace vorn {
namespace sparc {
namespace interp {

void installBlockProfiles(cpu_t *cpu, vorn_ATC *atc, uint32_t pc,
                          uint32_t word, const decentry_t *row) {
  int mode = int(profilingMode(cpu));
  if (row->getBranchTarget) {
    uint32_t target = row->getBranchTarget(pc, word);
    // The top two bits are 01 only for call, which has its own switch whichever page it reaches;
    // other transfers are chosen by page.
    bool wanted = (word >> 30) == 1 ? cpu->ProfileCallTargets
                  : onSamePage(pc, target) ? cpu->ProfileOnPageBranchTargets
                                           : cpu->ProfileOffPageBranchTargets;
    if (wanted)
      kvorn__installProfile(cpu, atc, pc, target, mode);
  }
  bool unconditional = row->flags & (SPARC_ALWAYS | SPARC_NEVER);
  if (!unconditional && cpu->ProfileFallthroughs) {
    // The delay slot is at pc + 4, so the fall-through is pc + 8. It can leave the page when the
    // branch does not: from 0x1ff8 it is 0x2000.
    uint32_t next = pc + 8;
    bool wanted = onSamePage(pc, next) ? cpu->ProfileOnPageBranchTargets
                                       : cpu->ProfileOffPageBranchTargets;
    if (wanted)
      kvorn__installProfile(cpu, atc, pc, next, mode);
  }
}

// Most rebindings end at the address comparison. A target already profiled or translated also
// returns, with JmplTarget left as it is.
void checkIndirectTarget(cpu_t *cpu, uint32_t pc, const ext_ir_t *slot) {
  if (pc != cpu->JmplTarget || !cpu->BinaryTranslationEnabled)
    return;
  if (slot->inst.target == uint32_t(cpu->PseudoProfile) ||
      slot->inst.target == uint32_t(cpu->PseudoTrampoline))
    return;
  if (cpu->ProfileJmplTargets)
    kvorn__installIndirectProfile(cpu);
}

} // namespace interp
} // namespace sparc
} // namespace vorn

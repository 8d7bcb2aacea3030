//===- Transfers.h - Handlers of the SPARC control transfers --------------===//
//
// Branches, call, jmpl, rett and the conditional traps move the two slot
// pointers. A taken transfer whose target the pre-decoder proved on the
// branch's page steps the pointer by the displacement; any other target is
// stored in pc/npc and reached through the rebind slots. Each function
// returns 0 when the transfer completed and the trap type otherwise; a
// trapping transfer changes no register. The counting forms, those of the
// profiling handler set, also count each taken arc between two slots of the
// page.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_TRANSFERS_H
#define VORN_TARGET_SPARC_INTERPRETER_TRANSFERS_H

#include "Target/Sparc/Interpreter/ArcCounting.h"
#include "Target/Sparc/Interpreter/FormTraits.h"
#include "Target/Sparc/Interpreter/Rebinding.h"
#include "Target/Sparc/Interpreter/Regs.h"
#include "Target/Sparc/Interpreter/SlotOperands.h"
#include "Target/Sparc/Semantics/Float.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

namespace vorn {
namespace sparc {
namespace interp {

constexpr uint32_t TrapIllegal = 2, TrapPrivileged = 3, TrapWindowUnderflow = 6,
                   TrapCpDisabled = 0x24, TrapTicc = 0x80;

/// What a branch returns when it was not taken: no trap type is this
/// large. Flow that goes on in sequence can close no loop, so the handler
/// need not look at the live NextEvent after it.
constexpr uint32_t BranchFellThrough = 0x100;

template <FormId F> constexpr bool immediateForm() {
  return (traitOf(F).match & 0x2000) != 0;
}

/// Register \p n of the current window, through the loop's window row.
VORN_INTERP_INLINE uint32_t &gpr(const Regs &r, unsigned n) { return *r.map[n]; }

/// rs1 + the second operand of a format-3 transfer.
template <FormId F>
VORN_INTERP_INLINE uint32_t sumOperands(const Regs &r, SlotWord w) {
  if constexpr (immediateForm<F>())
    return gpr(r, rs1Field(w)) + simm13(w);
  else
    return gpr(r, rs1Field(w)) + gpr(r, rs2Field(w));
}

/// In a call out with the record synced and the position in the rebind
/// slots: runs the pc rebind slot, which the dispatch would run next, when
/// nothing is due at the record's step count and the limit is not reached.
VORN_INTERP_INLINE void rebindPcUnlessDue(cpu_t *cpu, const RunFrame &frame) {
  const vorn_TimeSource *ts = &cpu->Super.Super;
  if (ts->Steps < liveNextEvent(ts) &&
      uint64_t(ts->Steps) < uint64_t(frame.end()) &&
      cpu->i_pc == &cpu->RebindPC)
    emu__rebindPC(cpu);
}

/// Delayed transfer to \p target through the rebind slots: the delay
/// instruction runs next, then the target.
VORN_INTERP_INLINE void throughRebindSlots(Regs &r, uint32_t target) {
  cpu_t *cpu = r.cpu;
  cpu->pc = r.npcValue();
  cpu->npc = target;
  r.toRebindSlots();
}

/// The same for a transfer that leaves the mode as it is: a delay
/// instruction in a slot of the page runs from it, and only the target is
/// reached through RebindNPC, which is where the pc rebind would leave the
/// position. A delay slot whose next word is the target goes through both,
/// as that rebind would take the slot after it instead.
VORN_INTERP_INLINE void delayedOffPage(Regs &r, uint32_t target) {
  cpu_t *cpu = r.cpu;
  ext_ir_t *n = r.np;
  uint32_t at = r.va(n);
  bool rebindSlot =
      uintptr_t(n) - uintptr_t(&cpu->RebindPC) <= 2 * sizeof(ext_ir_t);
  if (__builtin_expect(!rebindSlot && ((at ^ r.pcValue()) & ~0xfffu) == 0 &&
                           target != at + 4,
                       1)) {
    cpu->npc = target;
    r.ip = n;
    r.np = &cpu->RebindNPC;
    return;
  }
  throughRebindSlots(r, target);
}

/// The slot \p w's displacement leads to from \p c (of a call, one on the
/// page).
VORN_INTERP_INLINE ext_ir_t *dispSlot(ext_ir_t *c, SlotWord w) {
  return reinterpret_cast<ext_ir_t *>(reinterpret_cast<char *>(c) +
                                      dispSlotBytes(w));
}

/// Counts the arc from \p from to the slot now next (the target), unless
/// \p from is the rebind slot, which is no slot of this page.
template <bool Count>
VORN_INTERP_INLINE void countArc(Regs &r, ext_ir_t *from, ext_ir_t *to) {
  if constexpr (Count)
    if (__builtin_expect(from != &r.cpu->RebindNPC, 1))
      emu__incrementBranchCounter(r.cpu, from, to, 1);
}

/// Skips the delay instruction.
VORN_INTERP_INLINE void annulDelay(Regs &r) {
  cpu_t *cpu = r.cpu;
  if (r.np == &cpu->RebindNPC) {
    cpu->pc = cpu->npc + 4;
    cpu->npc = cpu->npc + 8;
    r.toRebindSlots();
    return;
  }
  r.ip = r.np + 1;
  r.np = r.np + 2;
}

/// AtSlot: ip is known to be the branch's own slot.
template <FormId F, bool OnPage, bool Count = false, bool AtSlot = false>
VORN_INTERP_INLINE uint32_t branch(Regs &r, SlotWord w) {
  constexpr unsigned cond = condOf(F);
  constexpr bool annul = annulOf(F);
  constexpr InstructionKind kind = kindOf(F);
  if constexpr (kind == InstructionKind::CpBranch) {
    return TrapCpDisabled;
  } else {
    bool taken;
    if constexpr (cond == 8)
      taken = true;
    else if constexpr (cond == 0)
      taken = false;
    else if constexpr (kind == InstructionKind::Branch)
      taken = iccHolds(cond, r.cpu->Super.HostFlags);
    else
      taken = sem::fccCondition(cond, fsrField(r.cpu, FsrFcc));
    if (taken) {
      // The target's address; on the page the slot comes from the slot's
      // displacement in bytes.
      auto target = [&r, w] {
        return r.pcValue() + fieldValue(OperandField::disp22, w) * 4;
      };
      if constexpr (cond == 8 && annul) {
        if constexpr (OnPage) {
          ext_ir_t *c = AtSlot ? r.ip : r.slot();
          r.ip = dispSlot(c, w);
          r.np = r.ip + 1;
          countArc<Count>(r, c, r.ip);
        } else {
          cpu_t *cpu = r.cpu;
          cpu->pc = target();
          cpu->npc = cpu->pc + 4;
          r.toRebindSlots();
        }
      } else if constexpr (OnPage) {
        // Conditional branches without annul count from the branch, the
        // others from the delay slot. A delay slot that is RebindNPC (this
        // branch in the delay slot of an off-page transfer) keeps the target
        // slot as next: the rebind there takes it over.
        ext_ir_t *c = AtSlot ? r.ip : r.slot(), *n = r.np;
        r.ip = n;
        r.np = dispSlot(c, w);
        countArc<Count>(r, cond != 8 && !annul ? c : n, r.np);
      } else {
        delayedOffPage(r, target());
      }
      return 0;
    }
    if constexpr (annul)
      annulDelay(r);
    else
      r.sequential();
    return BranchFellThrough;
  }
}

template <bool OnPage, bool Count = false>
VORN_INTERP_INLINE uint32_t call(Regs &r, SlotWord w) {
  ext_ir_t *c = r.slot();
  uint32_t pc = r.va(c);
  gpr(r, 15) = pc;
  if constexpr (OnPage) {
    // As for a branch, a delay slot that is RebindNPC keeps the target slot
    // as next.
    ext_ir_t *n = r.np, *t = dispSlot(c, w);
    r.ip = n;
    r.np = t;
    countArc<Count>(r, n, t);
  } else
    delayedOffPage(r, disp30Target(pc, w));
  return 0;
}

template <FormId F, bool Count = false>
VORN_INTERP_INLINE uint32_t jmpl(Regs &r, SlotWord w) {
  cpu_t *cpu = r.cpu;
  uint32_t t = sumOperands<F>(r, w);
  if (t & 3)
    return TrapMisaligned;
  ext_ir_t *c = r.slot();
  uint32_t pc = r.va(c);
  if (unsigned rd = rdField(w))
    gpr(r, rd) = pc;
  cpu->JmplTarget = t;
  // The target and the word after on the page of pc, in one compare; a
  // delay slot that is RebindNPC keeps the target slot as next, as for a
  // branch.
  if ((((t ^ pc) | ((pc + 4) ^ pc)) & ~0xfffu) == 0) {
    r.ip = r.np;
    // Both word aligned: a word is a slot of four times its bytes.
    r.np = reinterpret_cast<ext_ir_t *>(reinterpret_cast<char *>(c) +
                                        intptr_t(int32_t(t - pc)) * 4);
    countArc<Count>(r, r.ip, r.np);
  } else {
    delayedOffPage(r, t);
  }
  return 0;
}

/// Error cases write TBR.tt themselves: with ET 0 the trap sequence is
/// error mode, which does not.
template <FormId F> VORN_INTERP_INLINE uint32_t rett(Regs &r, SlotWord w) {
  cpu_t *cpu = r.cpu;
  uint32_t psr = cpu->psr;
  bool super = psr & PsrS;
  if (psr & PsrEt)
    return super ? TrapIllegal : TrapPrivileged;
  if (!super) {
    emu__sparcSetTbrTt(cpu, TrapPrivileged);
    return TrapPrivileged;
  }
  uint32_t cwp = emu__sparcCwpInc(psr & PsrCwpMask);
  if ((cpu->wim >> cwp) & 1) {
    emu__sparcSetTbrTt(cpu, TrapWindowUnderflow);
    return TrapWindowUnderflow;
  }
  uint32_t t = sumOperands<F>(r, w);
  if (t & 3) {
    emu__sparcSetTbrTt(cpu, TrapMisaligned);
    return TrapMisaligned;
  }
  emu__callTrapExitNotifyer(cpu, r.pcValue(), t);
  // As the notified code left it.
  uint32_t now = cpu->psr;
  uint32_t s = (now & PsrPs) ? PsrS : 0;
  emu__sparcSetPsrKeepingIcc(cpu, (now & ~(PsrCwpMask | PsrS)) | s | PsrEt | cwp);
  r.sync();
  emu__irqControlChanged(cpu);
  // The jump-target profile goes where a block can start. In the usual
  // "jmp %l1; rett %l2" with %l2 = %l1 + 4 that is %l1, the trapped pc:
  // %l2 follows it slot by slot without a rebind, so a profile recorded for
  // %l2 would never be installed, and a loop entered only by falling into
  // it and by interrupt returns would never be translated. A return into a
  // delay slot (%l2 the branch's target) keeps %l2: no block starts in the
  // slot, and the rebind after it meets %l2.
  uint32_t resume = r.npcValue();
  cpu->JmplTarget = t == resume + 4 ? resume : t;
  throughRebindSlots(r, t);
  // The pc rebind in this call out, counting rett's own step as the loop
  // will after it.
  cpu->i_pc = r.ip;
  cpu->i_npc = r.np;
  vorn_TimeSource *ts = &cpu->Super.Super;
  ++ts->Steps;
  rebindPcUnlessDue(cpu, *r.frame);
  --ts->Steps;
  r.reloadAll();
  return 0;
}

template <FormId F> VORN_INTERP_INLINE uint32_t ticc(Regs &r, SlotWord w) {
  constexpr unsigned cond = condOf(F);
  if constexpr (cond != 8) {
    if (!iccHolds(cond, r.cpu->Super.HostFlags)) {
      r.sequential();
      return 0;
    }
  }
  return TrapTicc + (sumOperands<F>(r, w) & 0x7f);
}

} // namespace interp
} // namespace sparc
} // namespace vorn

#endif

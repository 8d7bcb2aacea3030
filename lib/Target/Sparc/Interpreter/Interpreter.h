//===- Interpreter.h - The direct-threaded SPARC interpreter ----*- C++ -*-===//
//
// One function per variant holds a handler for every instruction form of
// the variant (two for branches and call: on-page and off-page), a counting
// handler for the transfers whose arcs the profiling set counts, and one per
// pseudo-operation. A handler number is the byte offset of its handler from
// the handler of number 0, so a dispatch is one add and one indirect jump.
// Step count, step bound, slot pointers and ATC set stay in locals; they go
// to the record only around calls out (Regs.h says how one compare with the
// bound stands for the event and limit checks). A compare to %g0 runs the
// be or bne after it in its own handler (VORN_DECIDE).
//
// A variant instantiates the interpreter with one line in one of its source
// files:
//   VORN_SPARC_INTERPRETER(vorn::sparc::SPARC_L5)
// which defines the interpreter's part of the variant contract
// (SparcVariantContract.h).
//
// Long jumps on the header's jmpbuf come back to emulate, which enters the
// loop again with the jump's code.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_INTERPRETER_H
#define VORN_TARGET_SPARC_INTERPRETER_INTERPRETER_H

#include "Target/Sparc/Interpreter/BlockDecoder.h"
#include "Target/Sparc/Interpreter/Events.h"
#include "Target/Sparc/Interpreter/FormTraits.h"
#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/Interpreter/PseudoOps.h"
#include "Target/Sparc/Interpreter/Rebinding.h"
#include "Target/Sparc/Interpreter/Regs.h"
#include "Target/Sparc/Interpreter/RunServices.h"
#include "Target/Sparc/Interpreter/SlotDecoding.h"
#include "Target/Sparc/Interpreter/SlotOperands.h"
#include "Target/Sparc/Interpreter/Transfers.h"
#include "Target/Sparc/Semantics/AllForms.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/Cpu.h"
#include "vorn/Event.h"
#include "vorn/Support/EventQueue.h"

#include <csetjmp>
#include <cstdint>

namespace vorn {
namespace sparc {
namespace interp {

/// The work of form F in variant V on the word of \p slot: 0 when done,
/// else the trap type. S says which operand the decoder found to be %g0;
/// AtSlot that r.ip is the instruction's own slot.
template <unsigned V, FormId F, bool OnPage, bool Count = false,
          Shape S = Shape::Plain, bool AtSlot = false>
VORN_INTERP_INLINE uint32_t execute(Regs &r, const ext_ir_t *slot) {
  ShapedWord<S> w(slot);
  constexpr InstructionKind kind = kindOf(F);
  // V7 has no ancillary state register to read but %y (rs1 0).
  if constexpr (F == FormId::rdasr && V == SPARC_V7)
    if (sem::rs1Field(w) != 0)
      return TrapIllegal;
  if constexpr (!inVariant(F, V)) {
    return TrapIllegal;
  } else if constexpr (kind == InstructionKind::Branch || kind == InstructionKind::FpBranch ||
                       kind == InstructionKind::CpBranch) {
    return branch<F, OnPage, Count, AtSlot>(r, w);
  } else if constexpr (kind == InstructionKind::Call) {
    return call<OnPage, Count>(r, w);
  } else if constexpr (kind == InstructionKind::Jump) {
    return jmpl<F, Count>(r, w);
  } else if constexpr (kind == InstructionKind::Rett) {
    return rett<F>(r, w);
  } else if constexpr (kind == InstructionKind::Trap) {
    return ticc<F>(r, w);
  } else if constexpr (sem::Sem<F>::Defined) {
    // The decoder gave the word of a form with a %g0 sibling only when rd
    // is not 0: its write needs no test.
    if constexpr (rdNeverG0(F))
      if (rdField(w) == 0)
        __builtin_unreachable();
    // A copy, so that semantics the compiler keeps out of line never see
    // the loop's own registers.
    Regs c = r;
    uint32_t tt = sem::Sem<F>::runOn(c, w);
    r = c;
    if (tt)
      return tt;
    // Only after the register operations: gcc's code for the other forms
    // is no shorter with the copy, for some longer.
    if constexpr (kind == InstructionKind::Alu || kind == InstructionKind::Sethi)
      r.sequentialFromCopy();
    else
      r.sequential();
    return 0;
  } else {
    return TrapIllegal;
  }
}

/// Handler offsets in table order: per form the plain, the on-page, the
/// counting, the ZeroRs1 and the ZeroRs2 handler, then the illegal
/// instruction, pseudo-operations 0 to 11 and the RdIsRs1 handlers.
void fillHandlerTable(HandlerTable &table, Variant v, const int32_t *offsets);

// GCC's straight-line vectoriser packs the slot pointers into a vector
// register, and the dispatches it thereby joins stay one shared indirect
// jump; the loop is compiled without it, and without global CSE, which
// costs compile time and gains the loop nothing.
#if defined(__GNUC__) && !defined(__clang__)
#define VORN_INTERP_LOOP                                                       \
  __attribute__((noinline, optimize("no-tree-slp-vectorize", "no-gcse")))
#else
#define VORN_INTERP_LOOP __attribute__((noinline))
#endif

template <unsigned V>
VORN_INTERP_LOOP vorn_CpuExitReason
run(cpu_t *cpu, int64_t end, int code, HandlerTable *fill) {
#define VORN_OFFSET(L)                                                         \
  int32_t(static_cast<char *>(__extension__ &&L) -                            \
          static_cast<char *>(__extension__ &&H_badIr))
  static const int32_t offsets[] = {
#define SPARC_FORM(Name, ...)                                                  \
  VORN_OFFSET(H_##Name), VORN_OFFSET(O_##Name), VORN_OFFSET(C_##Name),        \
      VORN_OFFSET(Z1_##Name), VORN_OFFSET(Z2_##Name),
#include "Target/Sparc/InstructionForms.def"
      VORN_OFFSET(H_illegal),   VORN_OFFSET(P_unknown),
      VORN_OFFSET(P_eop),       VORN_OFFSET(P_trampoline),
      VORN_OFFSET(P_rebindPc),  VORN_OFFSET(P_rebindNpc),
      VORN_OFFSET(P_attribCheck), VORN_OFFSET(P_profile),
      VORN_OFFSET(P_preTrampoline), VORN_OFFSET(P_idle),
      VORN_OFFSET(P_skip),      VORN_OFFSET(P_call),
      VORN_OFFSET(P_skipAndCall),
#define VORN_RD_IS_RS1_OFFSET(Name) VORN_OFFSET(R1_##Name),
      VORN_RD_IS_RS1_FORMS(VORN_RD_IS_RS1_OFFSET)
#undef VORN_RD_IS_RS1_OFFSET
  };
#undef VORN_OFFSET
  // The on-page handlers of decidedBranches.
  struct DecidedHandlers {
    uint32_t target[DecidedBranchCount];
  };
  static const DecidedHandlers decided = [] {
    DecidedHandlers d{};
    for (size_t k = 0; k < DecidedBranchCount; ++k)
      d.target[k] = uint32_t(offsets[5 * size_t(decidedBranches[k]) + 1]);
    return d;
  }();
  if (__builtin_expect(fill != nullptr, 0)) {
    fillHandlerTable(*fill, Variant(V), offsets);
    return voCER_Normal;
  }

  char *const base = static_cast<char *>(__extension__ && H_badIr);
  vorn_TimeSource *const ts = &cpu->Super.Super;
  // The working registers; handlers get them as a Regs of their own, so
  // that these stay in host registers. ip is the entry whose handler runs:
  // its slot, or an entry a pseudo-operation runs in its stead (frame says
  // which slot then), so that one register serves the dispatch and the
  // handler.
  ext_ir_t *ip = nullptr, *np = nullptr;
  // The step count as Regs keeps it: what is left to the bound in frame.
  RunFrame frame{end, Regs::boundOfEnd(end)};
  int64_t left = 0;
  vorn_ATC *atc = nullptr;
  uint32_t **map = nullptr; // the current window's row of the window map
  ext_ir_t fresh;          // an instruction decoded for one execution
  uint32_t trapType = 0;
  vorn_CpuExitReason reason = voCER_Normal;

#define VORN_DISPATCH(entry)                                                   \
  do {                                                                         \
    ip = (entry);                                                              \
    goto *(base + int32_t(ip->inst.target));                                   \
  } while (0)
// Runs \p entry in the stead of the executing instruction's slot.
#define VORN_DISPATCH_INSTEAD(entry)                                           \
  do {                                                                         \
    ext_ir_t *e_ = (entry);                                                    \
    frame.runInStead(e_, frame.slotOf(ip));                                    \
    VORN_DISPATCH(e_);                                                         \
  } while (0)
#define VORN_SYNC()                                                            \
  do {                                                                         \
    frame.storeSlotOf(cpu->i_pc, ip);                                          \
    cpu->i_npc = np;                                                           \
    vorn::cpu::publishSteps(*ts, VORN_STEPS());                                \
  } while (0)
#define VORN_RELOAD()                                                          \
  do {                                                                         \
    frame.forgetDisplaced();                                                   \
    ip = cpu->i_pc;                                                            \
    np = cpu->i_npc;                                                           \
    atc = emu__currentAtc(cpu);                                                \
    map = cpu->gpr_map_win;                                                    \
    VORN_SET_STEPS(ts->Steps);                                                 \
  } while (0)
#define VORN_STEPS() (frame.bound() - left)
#define VORN_SET_STEPS(s) (left = Regs::leftAt((s), liveNextEvent(ts), frame))
#define VORN_REFRESH_BOUND() VORN_SET_STEPS(VORN_STEPS())
#define VORN_PC()                                                              \
  uint32_t(cpu->vi_diff + intptr_t(uintptr_t(frame.slotOf(ip)) / 4))
#define VORN_DUE()                                                             \
  (VORN_STEPS() >= liveNextEvent(ts))
#define VORN_CHECK_BOUNDS()                                                    \
  do {                                                                         \
    if (VORN_DUE())                                                            \
      goto event_boundary;                                                     \
    if (uint64_t(VORN_STEPS()) >= uint64_t(frame.end()))                       \
      goto exit_normal;                                                        \
  } while (0)
// Counts N steps and dispatches, or goes to OnBound when nothing is left.
#define VORN_NEXT_OR(OnBound, N)                                               \
  do {                                                                         \
    if (__builtin_expect(countStep<N>(left), 0))                               \
      goto OnBound;                                                            \
    VORN_DISPATCH(ip);                                                         \
  } while (0)
#define VORN_NEXT() VORN_NEXT_OR(bound_reached, 1)
// Also the live NextEvent, which another thread may have lowered and this
// handler may have changed without a reload.
// On x86-64 the bound is compared where it lies in the frame.
#if defined(__x86_64__) && defined(__GNUC__)
#define VORN_NEXT_WATCHING_OR(OnBound, N)                                      \
  do {                                                                         \
    if (__builtin_expect(countStep<N>(left), 0))                               \
      goto OnBound;                                                            \
    asm goto("cmpq %[bound], %[next]\n\tjl %l[bound_reached]"                  \
             :                                                                 \
             : [next] "r"(liveNextEvent(ts)), [bound] "m"(frame.boundField())  \
             : "cc"                                                            \
             : bound_reached);                                                 \
    VORN_DISPATCH(ip);                                                         \
  } while (0)
#else
#define VORN_NEXT_WATCHING_OR(OnBound, N)                                      \
  do {                                                                         \
    if (__builtin_expect(countStep<N>(left), 0))                               \
      goto OnBound;                                                            \
    if (__builtin_expect(liveNextEvent(ts) < frame.bound(), 0))                \
      goto bound_reached;                                                      \
    VORN_DISPATCH(ip);                                                         \
  } while (0)
#endif
#define VORN_NEXT_WATCHING() VORN_NEXT_WATCHING_OR(bound_reached, 1)
// A compare whose next slot holds decidedBranches[K] (its on-page handler,
// so that the branch and its delay slot are slots of the page) runs the
// branch's handler on the icc it has just made, counting both steps at
// once: no dispatch and no load of HostFlags between the two. A bound
// after the compare's own step takes the branch back (decided_bound).
// r_ is the compare's handler context.
#define VORN_DECIDE(K)                                                         \
  do {                                                                         \
    if (__builtin_expect(next_ == decided.target[K], 1)) {                     \
      if (np == &cpu->RebindNPC)                                               \
        __builtin_unreachable();                                               \
      r_.ip = ip;                                                              \
      r_.np = np;                                                              \
      uint32_t bt_ = execute<V, decidedBranches[K], true, false, Shape::Plain, \
                             true>(r_, ip);                                    \
      ip = r_.ip;                                                              \
      np = r_.np;                                                              \
      if (__builtin_expect(bt_ == BranchFellThrough, 0))                       \
        VORN_NEXT_OR(decided_bound, 2);                                        \
      VORN_NEXT_WATCHING_OR(decided_bound, 2);                                 \
    }                                                                          \
  } while (0)
// The handler of form F for words of shape S.
#define VORN_RUN(F, OnPage, Count, S)                                          \
  do {                                                                         \
    Regs r_{cpu, atc, ip, np, left, &frame, map};                              \
    uint32_t tt_ = execute<V, F, OnPage, Count, S>(r_, ip);                    \
    atc = r_.atc;                                                              \
    ip = r_.ip;                                                                \
    np = r_.np;                                                                \
    left = r_.left;                                                            \
    map = keepsWindow(F) ? r_.map : cpu->gpr_map_win;                          \
    if (tt_ == BranchFellThrough)                                              \
      VORN_NEXT();                                                             \
    if (__builtin_expect(tt_ != 0, 0)) {                                       \
      trapType = tt_;                                                          \
      goto trap_entry;                                                         \
    }                                                                          \
    if constexpr (decidesNextBranch(F)) {                                      \
      static_assert(DecidedBranchCount == 2, "one VORN_DECIDE each");          \
      uint32_t next_ = ip->inst.target;                                        \
      VORN_DECIDE(0);                                                          \
      VORN_DECIDE(1);                                                          \
    }                                                                          \
    if constexpr (keepsBound(F))                                               \
      VORN_NEXT();                                                             \
    else                                                                       \
      VORN_NEXT_WATCHING();                                                    \
  } while (0)
#define VORN_HANDLER(Form, OnPage, Count)                                      \
  VORN_RUN(FormId::Form, OnPage, Count, Shape::Plain)

  // Entry: the position becomes explicit and the loop starts through the
  // rebind slots, or in the slot where the last run stopped (Rebinding.h).
  emu__rebindAtEntry(cpu, end, code);
  VORN_RELOAD();
  switch (code) {
  case 0:
  case 1:
  case voCER_Trap:
    break;
  case voCER_Halt:
    goto halted_wait;
  case voCER_Event:
    goto event_boundary;
  case voCER_Break:
  case voCER_WatchR:
  case voCER_WatchW:
    reason = vorn_CpuExitReason(code);
    goto exit;
  case voCER_Early:
    reason = voCER_Early;
    goto exit;
  case voCER_Sync:
    reason = voCER_Sync;
    goto exit;
  default:
    goto panic_exit;
  }
  switch (cpu->Super.State) {
  case voCS_Nominal:
    break;
  case voCS_Idling:
    goto idle_wait;
  case voCS_Halted:
    goto halted_wait;
  default:
    goto panic_exit;
  }
  VORN_CHECK_BOUNDS();
  VORN_DISPATCH(ip);

  // The shared paths come before the handlers that jump to them: a jump
  // back to a label the compiler has seen costs it nothing per scope.

  // A decided branch counted with its compare past the bound. When the
  // bound came right after the compare, the branch is taken back, which
  // moved only the slot pointers: it was ip with np one past it, and both
  // of its ways go on in that next slot.
decided_bound:
  if (left < 0) {
    ++left;
    np = ip;
    ip = ip - 1;
  }
  goto bound_reached;

  // The step count reached bound: the exact checks, as every instruction
  // has them.
bound_reached:
  VORN_REFRESH_BOUND();
  VORN_CHECK_BOUNDS();
  VORN_DISPATCH(ip);

  // --- Trap entry from a handler; the trapping instruction is one step.
trap_entry : {
  releaseDeviceLock(cpu);
  VORN_SYNC();
  emu__checkTrapBreak(cpu, trapType);
  int state = emu__raiseTrapWithoutJmp(cpu, trapType);
  ++ts->Steps;
  // The trap table's pc rebind slot in this one call out.
  if (state != voCER_Halt)
    rebindPcUnlessDue(cpu, frame);
  VORN_RELOAD();
  // Error mode ends the run as halted even on its last step, as the same
  // trap taken through a long jump does.
  if (state == voCER_Halt)
    goto halted_wait;
  VORN_CHECK_BOUNDS();
  VORN_DISPATCH(ip);
}

event_boundary:
  releaseDeviceLock(cpu);
  VORN_SYNC();
  ts->NextEvent = vorn::event::trigger(ts, ts->Steps);
  if (cpu->Super.PowerState == voPS_On)
    emu__raiseIrq(cpu);
  VORN_RELOAD();
  if (uint64_t(VORN_STEPS()) >= uint64_t(frame.end()) ||
      (cpu->Super.Flags & voCF_ExitRun))
    goto exit_normal;
  if (cpu->Super.Flags & voCF_ForcedExit) {
    reason = voCER_Early;
    goto exit;
  }
  switch (cpu->Super.State) {
  case voCS_Nominal:
    VORN_DISPATCH(ip);
  case voCS_Idling:
    goto idle_wait;
  case voCS_Halted:
    goto halted_wait;
  default:
    goto panic_exit;
  }

idle_wait : {
  cpu->Super.State = voCS_Idling;
  if (uint64_t(VORN_STEPS()) >= uint64_t(frame.end()))
    goto exit_normal;
  VORN_SYNC();
  int idle = emu__idleLoop(cpu, frame.end());
  VORN_RELOAD();
  switch (idle) {
  case 0:
    VORN_DISPATCH(ip);
  case voCER_Halt:
    goto halted_wait;
  case voCER_Early:
    reason = voCER_Early;
    goto exit;
  case voCER_Panic:
    goto panic_exit;
  default:
    goto exit_normal;
  }
}

halted_wait:
  releaseDeviceLock(cpu);
  cpu->Super.State = voCS_Halted;
  if (!(cpu->Super.StickyFlags & voSF_KeepRunningWhenHalted)) {
    reason = voCER_Halt;
    goto exit;
  }
  while (uint64_t(VORN_STEPS()) < uint64_t(frame.end())) {
    VORN_SYNC();
    emu__dispatchNextEvents(cpu);
    VORN_RELOAD();
    if (cpu->Super.State == voCS_Nominal) {
      if (VORN_DUE())
        goto event_boundary;
      VORN_DISPATCH(ip);
    }
    if (cpu->Super.State == voCS_Idling)
      goto panic_exit;
  }
  reason = voCER_Halt;
  goto exit;

panic_exit:
  emu__panic(cpu);
  reason = voCER_Panic;
  goto exit;

exit_normal:
  reason = voCER_Normal;
exit:
  releaseDeviceLock(cpu);
  VORN_SYNC();
  // pc and npc explicit; a pointer whose meaning depends on them goes to
  // its rebind slot, so that the stored position stays the same.
  emu__syncPC(cpu);
  return reason == voCER_Early ? cpu->Super.ForceReturnResult : reason;


  // --- Instruction forms.
#define SPARC_FORM(Name, ...)                                                  \
  H_##Name : VORN_HANDLER(Name, false, false);                                 \
  O_##Name : if constexpr (hasOnPage(FormId::Name))                            \
                 VORN_HANDLER(Name, true, false);                              \
  else goto H_##Name;                                                          \
  C_##Name : if constexpr (countsArcs(FormId::Name))                           \
                 VORN_HANDLER(Name, hasOnPage(FormId::Name), true);            \
  else goto O_##Name;
#include "Target/Sparc/InstructionForms.def"

  // --- The forms' handlers for words with a %g0 operand, apart from the
  // others, so that those stay as close together as without them.
#define SPARC_FORM(Name, ...)                                                  \
  Z1_##Name : if constexpr (hasShape(FormId::Name, Shape::ZeroRs1))            \
                  VORN_RUN(FormId::Name, false, false, Shape::ZeroRs1);        \
  else goto H_##Name;                                                          \
  Z2_##Name : if constexpr (hasShape(FormId::Name, Shape::ZeroRs2))            \
                  VORN_RUN(FormId::Name, false, false, Shape::ZeroRs2);        \
  else goto H_##Name;
#include "Target/Sparc/InstructionForms.def"

  // --- The RdIsRs1 handlers.
#define VORN_RD_IS_RS1_HANDLER(Name)                                           \
  R1_##Name : VORN_RUN(FormId::Name, false, false, Shape::RdIsRs1);
  VORN_RD_IS_RS1_FORMS(VORN_RD_IS_RS1_HANDLER)
#undef VORN_RD_IS_RS1_HANDLER

H_illegal:
  trapType = TrapIllegal;
  goto trap_entry;

  // Handler 0: a slot that was never given a handler.
H_badIr:
  trapType = TrapInstructionAccess;
  goto trap_entry;

  // --- Pseudo-operations; none counts a step.
P_unknown : {
  ext_ir_t *own = ip;
  VORN_SYNC();
  decinst_t d = kvorn__decode_sparc32Isa(cpu, atc, VORN_PC());
  VORN_RELOAD();
  if (!d.ir)
    goto H_badIr;
  if (own != ip)
    VORN_DISPATCH_INSTEAD(own);
  VORN_DISPATCH(ip);
}

P_eop:
  VORN_SYNC();
  emu__endOfPage(cpu);
  VORN_RELOAD();
  VORN_DISPATCH(ip);

P_rebindPc:
  VORN_SYNC();
  emu__rebindPC(cpu);
  VORN_RELOAD();
  VORN_DISPATCH(ip);

P_rebindNpc:
  VORN_SYNC();
  emu__rebindNPC(cpu);
  VORN_RELOAD();
  VORN_DISPATCH(ip);

P_attribCheck:
  VORN_SYNC();
  emu__attribOp(cpu, VORN_PC());
  VORN_RELOAD();
  if (ip->inst.target != uint32_t(cpu->PseudoAttribCheck))
    VORN_DISPATCH(ip);
  VORN_DISPATCH_INSTEAD(reinterpret_cast<ext_ir_t *>(uintptr_t(ip->extpar)));

  // Counting below the threshold, and a counter past it (no translator took
  // the block), need no call: emu__profileOp would do just this.
P_profile : {
  ext_ir_t *own = ip;
  uint32_t &counter = own->inst.params;
  uint32_t threshold = cpu->BinaryTranslationThreshold;
  if (counter > threshold)
    VORN_DISPATCH_INSTEAD(reinterpret_cast<ext_ir_t *>(uintptr_t(own->extpar)));
  if (uint64_t(counter) + 1 < threshold) {
    ++counter;
    VORN_DISPATCH_INSTEAD(reinterpret_cast<ext_ir_t *>(uintptr_t(own->extpar)));
  }
  VORN_SYNC();
  emu__profileOp(cpu, own);
  VORN_RELOAD();
  // A translation replaces the counter by the trampoline into its code.
  if (own->inst.target != uint32_t(cpu->PseudoProfile)) {
    if (own == ip)
      VORN_DISPATCH(ip);
    VORN_DISPATCH_INSTEAD(own);
  }
  VORN_DISPATCH_INSTEAD(reinterpret_cast<ext_ir_t *>(uintptr_t(own->extpar)));
}

P_trampoline : {
  VORN_SYNC();
  uint32_t result = emu__trampoline(cpu, ip);
  VORN_RELOAD();
  VORN_CHECK_BOUNDS();
  if (result == 0)
    VORN_DISPATCH(ip);
  goto fresh_decode;
}

P_preTrampoline:
  VORN_CHECK_BOUNDS();
  goto fresh_decode;

fresh_decode : {
  VORN_SYNC();
  kvorn__decode_instr_sparc32Isa(cpu, atc, VORN_PC(), &fresh);
  VORN_RELOAD();
  VORN_DISPATCH_INSTEAD(&fresh);
}

P_idle : {
  ext_ir_t *displaced = reinterpret_cast<ext_ir_t *>(uintptr_t(ip->extpar));
  if (np != frame.slotOf(ip) + 1)
    VORN_DISPATCH_INSTEAD(displaced);
  ts->NextEvent = VORN_STEPS();
  if (passIdleOnce(cpu, ip->inst.params)) {
    VORN_REFRESH_BOUND();
    VORN_DISPATCH_INSTEAD(displaced);
  }
  cpu->pc = VORN_PC();
  cpu->npc = cpu->pc + 4;
  goto idle_wait;
}

P_skip : {
  ext_ir_t *displaced = reinterpret_cast<ext_ir_t *>(uintptr_t(ip->extpar));
  if (np != frame.slotOf(ip) + 1)
    VORN_DISPATCH_INSTEAD(displaced);
  uint32_t n = ip->inst.params;
  VORN_SYNC();
  emu__skipOp(cpu, n);
  VORN_RELOAD();
  VORN_DISPATCH(ip);
}

P_call : {
  ext_ir_t *own = ip;
  VORN_SYNC();
  bool moved = emu__callOp(cpu, own);
  VORN_RELOAD();
  if (moved)
    VORN_DISPATCH(ip);
  VORN_DISPATCH_INSTEAD(reinterpret_cast<ext_ir_t *>(uintptr_t(own->extpar)));
}

P_skipAndCall:
  VORN_DISPATCH_INSTEAD(reinterpret_cast<ext_ir_t *>(uintptr_t(ip->extpar)));

#undef VORN_DISPATCH
#undef VORN_DISPATCH_INSTEAD
#undef VORN_SYNC
#undef VORN_RELOAD
#undef VORN_REFRESH_BOUND
#undef VORN_STEPS
#undef VORN_SET_STEPS
#undef VORN_PC
#undef VORN_DUE
#undef VORN_CHECK_BOUNDS
#undef VORN_NEXT_OR
#undef VORN_NEXT
#undef VORN_NEXT_WATCHING_OR
#undef VORN_NEXT_WATCHING
#undef VORN_HANDLER
#undef VORN_RUN
#undef VORN_DECIDE
}

/// The run entry: long jumps out of the loop land here and enter it again
/// with their code. A jump out of an event handler leaves its run behind.
template <unsigned V> vorn_CpuExitReason emulate(cpu_t *cpu, int64_t end) {
  int code = emu__setjmp(cpu);
  if (code != 0)
    landedByJump(__builtin_frame_address(0));
  return run<V>(cpu, end, code, nullptr);
}

template <unsigned V> const HandlerTable &handlerTable() {
  static const HandlerTable table = [] {
    HandlerTable t{};
    run<V>(nullptr, 0, 0, &t);
    return t;
  }();
  return table;
}

/// The handler number of pseudo-operation \p kind; 0 for kinds without
/// one.
uint64_t pseudoOp(const HandlerTable &table, int kind);

} // namespace interp
} // namespace sparc
} // namespace vorn

#define VORN_SPARC_INTERPRETER(VariantBit)                                     \
  vorn_CpuExitReason emu__emulate(void *cpu, int64_t endSteps) {               \
    return vorn::sparc::interp::emulate<VariantBit>(static_cast<cpu_t *>(cpu), \
                                                    endSteps);                 \
  }                                                                            \
  const vorn::sparc::interp::HandlerTable &                                    \
  vorn::sparc::variantHandlerTable() {                                         \
    return vorn::sparc::interp::handlerTable<VariantBit>();                    \
  }                                                                            \
  uint64_t emu__getPseudoOp(int kind) {                                        \
    return vorn::sparc::interp::pseudoOp(vorn::sparc::variantHandlerTable(),   \
                                         kind);                                \
  }                                                                            \
  int vorn::sparc::variantPseudoOpCount() { return vorn::PseudoOpCount; }

#endif

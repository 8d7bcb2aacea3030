//===- Interpreter.cpp - The direct-threaded PowerPC interpreter ----------===//
//
// One function holds a handler per form and kind (Dispatch.h), the illegal
// instruction handler and one handler per pseudo-operation; a dispatch is
// one add to the base label and an indirect jump. The current slot, the
// step count and the ATC stay in locals (Ctx) and go to the record only
// around calls that may leave or read them.
//
// Every instruction costs one step; after it the step count is compared
// with the record's NextEvent alone: the run functions lower it to the
// target and the event queue keeps it there (NextEvent never passes
// TargetSteps, the target they pass), and the event point, which checks
// the target, lowers it again should it have passed. Long jumps on the
// header's jmpbuf land in run, which enters the handler chain again with
// their code; the record then says where to resume.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"

#include "Target/Common/CpuOperations.h"
#include "Target/PowerPC/Common/Interpreter/FloatSemantics.h"
#include "Target/PowerPC/Common/Interpreter/Rounds.h"
#include "Target/PowerPC/Common/Interpreter/Semantics.h"
#include "Target/PowerPC/Common/PowerPCClass.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace vorn {
namespace powerpc {
namespace interp {

namespace {

constexpr bool inAVariant(FormId f) {
  switch (f) {
#define PPC_FORM(Name, Mnemonic, Opcode, Examined, Flags, Variants, Syntax)    \
  case FormId::Name:                                                           \
    return ((Variants) & (PPC_E500 | PPC_750)) != 0;
#include "Target/PowerPC/InstructionForms.def"
  default:
    return false;
  }
}

VORN_PPC_INLINE int64_t liveNextEvent(vorn_TimeSource *ts) {
  return __atomic_load_n(&ts->NextEvent, __ATOMIC_RELAXED);
}
/// Whether an event is due at \p steps, NextEvent read afresh from the
/// processor's record, which the handlers hold in a host register anyway:
/// on x86-64 one compare with the field itself, which gcc would not make
/// of an atomic load.
VORN_PPC_INLINE bool eventDue(cpu_t *cpu, int64_t steps) {
#if defined(__x86_64__) && defined(__GCC_ASM_FLAG_OUTPUTS__)
  bool due;
  asm volatile("cmpq %[next], %[steps]"
               : "=@ccge"(due)
               : [steps] "r"(steps), [next] "m"(cpu->Super.Super.NextEvent));
  return due;
#else
  return steps >= liveNextEvent(&cpu->Super.Super);
#endif
}

/// The handler of identifier \p target: on x86-64 the record's
/// DispatchBase added as a memory operand, one instruction where gcc would
/// make two of the base label's address and the add at every dispatch.
VORN_PPC_INLINE void *handlerAt(const cpu_t *cpu, uint32_t target) {
#if defined(__x86_64__)
  intptr_t at = int32_t(target);
  asm("addq %[base], %[at]" : [at] "+r"(at) : [base] "m"(cpu->DispatchBase));
  return reinterpret_cast<void *>(at);
#else
  return cpu->DispatchBase + int32_t(target);
#endif
}

/// The target as the highest NextEvent the handlers may meet.
int64_t highestNextEvent(int64_t target) {
  return uint64_t(target) > uint64_t(INT64_MAX) ? INT64_MAX : target;
}

/// The slot of pc through the fetch ATC, else the slow fetch; binds vi_diff
/// and bac_i_diff to its page. Null when the memory there has no slots.
ext_ir_t *bindPage(cpu_t *cpu, vorn_ATC *atc, uint32_t pc) {
  vorn_AtcEntry *e = emu__atcFetchLookup(atc, pc);
  ext_ir_t *slot;
  if (e->Tag == (pc & 0xfffff000u) && e->IR)
    slot = e->IR + ((pc >> 2) & 0x3ff);
  else
    slot = kvorn__memoryFetchIr(cpu, pc);
  if (!slot)
    return nullptr;
  cpu->vi_diff = intptr_t(pc) - intptr_t(uintptr_t(slot) / 4);
  ext_ir_t *first = slot - ((pc >> 2) & 0x3ff);
  cpu->Super.bac_i_diff =
      intptr_t(uintptr_t(first)) - intptr_t(uintptr_t(cpu->Super.branchArcCache));
  return slot;
}

/// The interrupt check of an instruction boundary, the variant's.
void boundaryIrq(cpu_t *cpu) { cpu_acceptInputAtBoundary(cpu); }

/// Runs a handler's semantics on a copy of the context: where they call
/// something not inlined, only the copy's address is taken, and the
/// interpreter's own context stays in host registers. The processor is not
/// taken back, so that one register holds it, not two.
template <class S> VORN_PPC_INLINE void runOnCopy(Ctx &c, uint32_t w) {
  Ctx copy = c;
  S::run(copy, w);
  c.ip = copy.ip;
  c.steps = copy.steps;
  c.atc = copy.atc;
}

/// The handlers that a fused pair's handler, or one that runs the bc after
/// its own word, expects in the slots after its own, filled with the
/// handler table before any slot is decoded.
struct ExpectedSlots {
  int32_t Next[FusedPairs][FusedTails];
  int32_t Bdnz;
  int32_t OnPageBc, BranchIfTrue, BranchIfFalse;
  /// The slot of each bc of cr0Branches, as one 64-bit value (the word
  /// above the handler) under slotMaskAfterCompare.
  uint64_t BcAfterCompare[std::size(cr0Branches)];
  uint64_t Bctr; ///< a bctr's slot, as one value
} expectedSlot;
/// What of a slot the handler of a compare before a bc on CR0 expects: the
/// bc's handler, BO and BI.
constexpr uint64_t slotMaskAfterCompare =
    uint64_t(Cr0Branch::Mask) << 32 | 0xffffffffu;
/// The pre-decoded word and handler of \p slot as one value.
VORN_PPC_INLINE uint64_t slotValue(const ext_ir_t *slot) {
  uint64_t v;
  std::memcpy(&v, &slot->inst, sizeof v);
  return v;
}

/// How rounds of a loop (Rounds.h) ended: the loop left, its slot after;
/// an event due at its first word; or its first word to run by its own
/// handler, an event due inside the next round or an access missing.
enum class RoundsEnd { Left, Event, WordByWord };
struct RoundsRun {
  int64_t steps;
  RoundsEnd end;
};
/// The rounds of R from its first slot \p ip, from \p steps, while the
/// slots still hold it. Out of line, so that its registers are its own and
/// not the handler chain's.
template <class R>
[[gnu::noinline]] RoundsRun runRounds(cpu_t *cpu, ext_ir_t *ip, int64_t steps,
                                      vorn_ATC *atc) {
  constexpr unsigned Words = R::Words;
  R round;
  if (!round.holds(ip, handlerTable()))
    return {steps, RoundsEnd::WordByWord};
  Ctx c{cpu, ip, steps, atc};
  round.start(c);
  if (eventDue(cpu, steps + (Words - 1)) || !round.run(c))
    return {steps, RoundsEnd::WordByWord};
  for (;;) {
    steps += Words;
    if (!round.again)
      break;
    if (eventDue(cpu, steps + (Words - 1))) {
      round.writeBack(c);
      return {steps, eventDue(cpu, steps) ? RoundsEnd::Event
                                          : RoundsEnd::WordByWord};
    }
    if (!round.run(c)) {
      round.writeBack(c);
      return {steps, RoundsEnd::WordByWord};
    }
  }
  round.writeBack(c);
  return {steps, RoundsEnd::Left};
}

} // namespace

// GCC's vectoriser would merge the dispatches into one shared jump, and
// its global CSE spill the slot and the processor to the stack. The chain
// starts on a cache line, so that its handlers lie on the same boundaries
// however the code before it grows.
#if defined(__GNUC__) && !defined(__clang__)
#define VORN_PPC_LOOP                                                          \
  __attribute__((noinline, aligned(64),                                        \
                 optimize("no-tree-slp-vectorize", "no-gcse")))
#else
#define VORN_PPC_LOOP __attribute__((noinline, aligned(64)))
#endif

namespace {

/// The handler chain, entered with the code of the long jump that came
/// back to run's restart point (0 on the first entry). It calls no setjmp
/// itself, so that the processor and the slot stay in host registers.
VORN_PPC_LOOP vorn_CpuExitReason loop(cpu_t *cpu, int64_t target, int code,
                                      HandlerTable *fill) {
#define VORN_OFFSET(L)                                                         \
  int32_t(static_cast<char *>(__extension__ &&L) -                            \
          static_cast<char *>(__extension__ &&H_base))
// The handlers the block decoder gives the words of a round after its
// first.
#define VORN_ROUND_FOLLOWERS                                                   \
  RoundFollowers {                                                             \
    {VORN_OFFSET(ThenBlt_cmpi), VORN_OFFSET(ThenBge_cmpi),                     \
     VORN_OFFSET(ThenBgt_cmpi), VORN_OFFSET(ThenBle_cmpi),                     \
     VORN_OFFSET(ThenBeq_cmpi), VORN_OFFSET(ThenBne_cmpi)},                    \
        VORN_OFFSET(S_BranchIfFalse), VORN_OFFSET(S_BranchIfTrue),             \
        VORN_OFFSET(T_ClearLeft), VORN_OFFSET(H_stbu), VORN_OFFSET(R_addi),    \
        VORN_OFFSET(H_lhau), VORN_OFFSET(FN_MullwAdd), VORN_OFFSET(N_add_),    \
        VORN_OFFSET(S_Bdnz)                                                    \
  }
  if (__builtin_expect(fill != nullptr, 0)) {
    size_t i = 0;
#define PPC_FORM(Name, ...)                                                    \
  fill->Form[i][Normal] = VORN_OFFSET(H_##Name);                               \
  fill->Form[i][Profiling] = VORN_OFFSET(P_##Name);                            \
  fill->Form[i][OnPage] = VORN_OFFSET(O_##Name);                               \
  fill->Form[i][OnPageProfiling] = VORN_OFFSET(Q_##Name);                      \
  fill->Form[i][BeforeBranch] = pairsWithBranch(FormId::Name)                  \
                                    ? VORN_OFFSET(B_##Name)                    \
                                    : VORN_OFFSET(H_##Name);                   \
  fill->Form[i][BeforeBdnz] = pairsWithBranch(FormId::Name)                    \
                                  ? VORN_OFFSET(N_##Name)                      \
                                  : VORN_OFFSET(H_##Name);                     \
  fill->Form[i][RegisterBase] = hasRegisterBase(FormId::Name)                  \
                                    ? VORN_OFFSET(R_##Name)                    \
                                    : VORN_OFFSET(H_##Name);                   \
  fill->Form[i][RegisterAddress] = hasRegisterAddress(FormId::Name)            \
                                       ? VORN_OFFSET(A_##Name)                 \
                                       : VORN_OFFSET(H_##Name);                \
  {                                                                            \
    fill->Form[i][IntoCr0] = Compare<FormId::Name>::Defined                    \
                                 ? VORN_OFFSET(Z_##Name)                       \
                                 : VORN_OFFSET(H_##Name);                      \
    constexpr bool compare = hasCr0Outcome<FormId::Name>;                      \
    fill->Form[i][ThenBlt] =                                                   \
        compare ? VORN_OFFSET(ThenBlt_##Name) : VORN_OFFSET(H_##Name);         \
    fill->Form[i][ThenBge] =                                                   \
        compare ? VORN_OFFSET(ThenBge_##Name) : VORN_OFFSET(H_##Name);         \
    fill->Form[i][ThenBgt] =                                                   \
        compare ? VORN_OFFSET(ThenBgt_##Name) : VORN_OFFSET(H_##Name);         \
    fill->Form[i][ThenBle] =                                                   \
        compare ? VORN_OFFSET(ThenBle_##Name) : VORN_OFFSET(H_##Name);         \
    fill->Form[i][ThenBeq] =                                                   \
        compare ? VORN_OFFSET(ThenBeq_##Name) : VORN_OFFSET(H_##Name);         \
    fill->Form[i][ThenBne] =                                                   \
        compare ? VORN_OFFSET(ThenBne_##Name) : VORN_OFFSET(H_##Name);         \
  }                                                                            \
  ++i;
#include "Target/PowerPC/InstructionForms.def"
    fill->Illegal = VORN_OFFSET(H_illegal);
    fill->ShapedBc[Bdnz] = VORN_OFFSET(S_Bdnz);
    fill->ShapedBc[Bdz] = VORN_OFFSET(S_Bdz);
    fill->ShapedBc[BranchIfTrue] = VORN_OFFSET(S_BranchIfTrue);
    fill->ShapedBc[BranchIfFalse] = VORN_OFFSET(S_BranchIfFalse);
    fill->ShapedRlwinm[ShiftLeft] = VORN_OFFSET(T_ShiftLeft);
    fill->ShapedRlwinm[ShiftRight] = VORN_OFFSET(T_ShiftRight);
    fill->ShapedRlwinm[ClearLeft] = VORN_OFFSET(T_ClearLeft);
#define VORN_FUSED_OFFSETS(Id, First, Second)                                  \
  fill->Fused[Id][FusedAlone] = VORN_OFFSET(FA_##Id);                          \
  fill->Fused[Id][FusedThenBdnz] =                                             \
      pairsWithBranch(FormId::Second) ? VORN_OFFSET(FN_##Id)                   \
                                      : VORN_OFFSET(H_##First);                \
  expectedSlot.Next[Id][FusedAlone] = VORN_OFFSET(H_##Second);               \
  expectedSlot.Next[Id][FusedThenBdnz] = VORN_OFFSET(N_##Second);
    VORN_PPC_FUSED_PAIRS(VORN_FUSED_OFFSETS)
#undef VORN_FUSED_OFFSETS
    expectedSlot.Bdnz = VORN_OFFSET(S_Bdnz);
    expectedSlot.OnPageBc = VORN_OFFSET(O_bc);
    expectedSlot.BranchIfTrue = VORN_OFFSET(S_BranchIfTrue);
    expectedSlot.BranchIfFalse = VORN_OFFSET(S_BranchIfFalse);
    for (size_t k = 0; k < std::size(cr0Branches); ++k)
      expectedSlot.BcAfterCompare[k] =
          uint64_t(cr0Branches[k].bits()) << 32 |
          uint32_t(cr0Branches[k].Sense ? expectedSlot.BranchIfTrue
                                        : expectedSlot.BranchIfFalse);
    fill->Round[Scan][0] = VORN_OFFSET(L_Scan0);
    fill->Round[Scan][1] = VORN_OFFSET(L_Scan1);
    fill->Round[Scan][2] = VORN_OFFSET(L_Scan2);
    fill->Round[Scan][3] = VORN_OFFSET(L_Scan3);
    fill->Round[Scan][4] = VORN_OFFSET(L_Scan4);
    fill->Round[Scan][5] = VORN_OFFSET(L_Scan5);
    fill->Round[Copy][0] = VORN_OFFSET(L_Copy0);
    fill->Round[Copy][1] = VORN_OFFSET(L_Copy1);
    fill->Round[Copy][2] = VORN_OFFSET(L_Copy2);
    fill->Round[Copy][3] = VORN_OFFSET(L_Copy3);
    fill->Round[Copy][4] = VORN_OFFSET(L_Copy4);
    fill->Round[Copy][5] = VORN_OFFSET(L_Copy5);
    fill->MultiplyAddRound = VORN_OFFSET(L_MultiplyAdd);
    fill->LowBitRound = VORN_OFFSET(L_LowBit);
    fill->HighBitRound = VORN_OFFSET(L_HighBit);
    fill->TableLookupRound = VORN_OFFSET(L_TableLookup);
    fill->MoveToCtr = VORN_OFFSET(M_MoveToCtr);
    fill->LoadImmediate = VORN_OFFSET(I_LoadImmediate);
    fill->LoadShifted = VORN_OFFSET(I_LoadShifted);
    expectedSlot.Bctr = uint64_t(0x4e800420u) << 32 |
                        uint32_t(VORN_OFFSET(H_bcctr));
    fill->Followers = VORN_ROUND_FOLLOWERS;
    fill->Pseudo[PseudoUnknown] = VORN_OFFSET(P_unknown);
    fill->Pseudo[PseudoEop] = VORN_OFFSET(P_eop);
    fill->Pseudo[PseudoTrampoline] = VORN_OFFSET(P_noHandler);
    fill->Pseudo[PseudoRebindPc] = VORN_OFFSET(P_rebindPc);
    fill->Pseudo[PseudoRebindNpc] = VORN_OFFSET(P_unknown);
    fill->Pseudo[PseudoAttribCheck] = VORN_OFFSET(P_attribCheck);
    fill->Pseudo[PseudoProfile] = VORN_OFFSET(P_displaced);
    fill->Pseudo[PseudoPreTrampoline] = VORN_OFFSET(P_noPreTrampoline);
    fill->Pseudo[PseudoIdle] = VORN_OFFSET(P_idle);
    fill->Pseudo[PseudoSkip] = VORN_OFFSET(P_skip);
    fill->Pseudo[PseudoCall] = VORN_OFFSET(P_call);
    fill->Pseudo[PseudoSkipAndCall] = VORN_OFFSET(P_skipAndCall);
    fill->Pseudo[PseudoMultiPage] = VORN_OFFSET(P_noMultiPage);
    return voCER_Normal;
  }

  char *const base = static_cast<char *>(__extension__ && H_base);
  cpu->DispatchBase = base;
  vorn_TimeSource *const ts = &cpu->Super.Super;
  if (ts->NextEvent > highestNextEvent(target))
    ts->NextEvent = highestNextEvent(target);
  Ctx c{cpu, nullptr, 0, nullptr};
  uint32_t w = 0; // the word of the entry being executed
  // The entry whose pseudo-operation runs: c.ip's, or one that runs in
  // c.ip's stead. Set on entry to those handlers only, so that no register
  // holds it across a dispatch beside c.ip.
  ext_ir_t *self = nullptr;
  vorn_CpuExitReason reason = voCER_Normal;

  cpu->pc = currentPc(cpu);
  cpu->i_pc = &cpu->RebindPC;
  cpu->vi_diff = 0;
  cpu->Super.bac_i_diff = 0;
  c.ip = &cpu->RebindPC;
  c.steps = ts->Steps;
  c.atc = emu__getCurrentAtc(cpu);

#define VORN_DISPATCH(entry)                                                   \
  do {                                                                         \
    c.ip = (entry);                                                            \
    w = c.ip->inst.params;                                                     \
    goto *handlerAt(cpu, c.ip->inst.target);                                   \
  } while (0)
// A pseudo-operation runs the instruction it displaced; c.ip stays. A
// displaced pseudo-operation that reads its own entry is entered past the
// point where its normal entry takes c.ip's.
#define VORN_DISPATCH_DISPLACED(entry)                                         \
  do {                                                                         \
    self = (entry);                                                            \
    w = self->inst.params;                                                     \
    void *h_ = base + int32_t(self->inst.target);                              \
    if (h_ == &&P_displaced || h_ == &&P_skipAndCall)                          \
      goto displaced_body;                                                     \
    if (h_ == &&P_idle)                                                        \
      goto idle_body;                                                          \
    if (h_ == &&P_call)                                                        \
      goto call_body;                                                          \
    goto *h_;                                                                  \
  } while (0)
#define VORN_RELOAD()                                                          \
  do {                                                                         \
    c.ip = cpu->i_pc;                                                          \
    c.steps = ts->Steps;                                                       \
    c.atc = emu__getCurrentAtc(cpu);                                           \
  } while (0)
#define VORN_TAIL()                                                            \
  do {                                                                         \
    ++c.steps;                                                                 \
    if (__builtin_expect(eventDue(c.cpu, c.steps), 0))                         \
      goto event_point;                                                        \
    VORN_DISPATCH(c.ip);                                                       \
  } while (0)

  switch (code) {
  case 0:
  case 1:
  case 2:
    goto by_state;
  case 3:
    goto halted_loop;
  case 4:
    goto event_point;
  case voCER_Break:
  case voCER_WatchR:
  case voCER_WatchW:
  case voCER_Early:
  case voCER_Sync:
    reason = vorn_CpuExitReason(code);
    goto exit_run;
  default:
    goto panic;
  }

by_state:
  switch (cpu->Super.State) {
  case voCS_Nominal:
    if (c.steps >= liveNextEvent(ts))
      goto event_point;
    if (uint64_t(c.steps) >= uint64_t(target))
      goto exit_normal;
    VORN_DISPATCH(c.ip);
  case voCS_Halted:
    goto halted_loop;
  case voCS_Idling:
    goto idle_loop;
  }
  goto panic;

event_point:
  vorn_eventUnlock(ts);
  c.sync();
  ts->NextEvent =
      std::min(vorn_eventTrigger(ts, c.steps), highestNextEvent(target));
  VORN_RELOAD();
  if (cpu->Super.PowerState == voPS_On) {
    boundaryIrq(cpu);
    VORN_RELOAD();
  }
  if (uint64_t(c.steps) >= uint64_t(target) || (cpu->Super.Flags & voCF_ExitRun))
    goto exit_normal;
  if (cpu->Super.Flags & voCF_ForcedExit) {
    reason = voCER_Early;
    goto exit_run;
  }
  switch (cpu->Super.State) {
  case voCS_Nominal:
    VORN_DISPATCH(c.ip);
  case voCS_Halted:
    goto halted_loop;
  case voCS_Idling:
    goto idle_loop;
  }
  goto panic;

halted_loop:
  for (;;) {
    vorn_eventUnlock(ts);
    cpu->Super.State = voCS_Halted;
    if (!(cpu->Super.StickyFlags & voSF_KeepRunningWhenHalted) ||
        uint64_t(c.steps) >= uint64_t(target)) {
      reason = voCER_Halt;
      goto exit_run;
    }
    cpu->i_pc = c.ip;
    cpu->Super.IdleSteps += ts->NextEvent - c.steps;
    vorn::cpu::publishSteps(*ts, ts->NextEvent);
    ts->NextEvent = vorn_eventTrigger(ts, ts->Steps);
    c.ip = cpu->i_pc;
    c.steps = ts->Steps + 1;
    c.atc = emu__getCurrentAtc(cpu);
    if (cpu->Super.State == voCS_Nominal) {
      if (c.steps < liveNextEvent(ts))
        VORN_DISPATCH(c.ip);
      goto event_point;
    }
    if (cpu->Super.State != voCS_Halted)
      goto panic;
  }

idle_loop:
  cpu->Super.State = voCS_Idling;
  if (uint64_t(c.steps) >= uint64_t(target))
    goto exit_normal;
  for (;;) {
    vorn_eventUnlock(ts);
    cpu->i_pc = c.ip;
    cpu->Super.IdleSteps += ts->NextEvent - c.steps;
    vorn::cpu::publishSteps(*ts, ts->NextEvent);
    ts->NextEvent = vorn_eventTrigger(ts, ts->Steps);
    VORN_RELOAD();
    if (cpu->Super.PowerState == voPS_On) {
      boundaryIrq(cpu);
      VORN_RELOAD();
    }
    if (cpu->Super.Flags & voCF_ExitRun)
      goto exit_normal;
    if (cpu->Super.Flags & voCF_ForcedExit) {
      reason = voCER_Early;
      goto exit_run;
    }
    if (cpu->Super.State != voCS_Idling || uint64_t(c.steps) >= uint64_t(target))
      break;
  }
  if (uint64_t(c.steps) >= uint64_t(target))
    goto exit_normal;
  switch (cpu->Super.State) {
  case voCS_Nominal:
    if (c.steps < liveNextEvent(ts))
      VORN_DISPATCH(c.ip);
    goto event_point;
  case voCS_Halted:
    goto halted_loop;
  default:
    goto panic;
  }

exit_normal:
  reason = voCER_Normal;
exit_run:
  vorn_eventUnlock(ts);
  if (reason == voCER_Early)
    reason = cpu->Super.ForceReturnResult;
  c.sync();
  cpu->pc = currentPc(cpu);
  return reason;

panic:
  vorn_eventUnlock(ts);
  cpu->pc = currentPc(cpu);
  vorn_logError(objectOf(cpu), "panic!");
  return voCER_Panic;

  // --- Handlers. The base label comes first; its offset is 0.
H_base:
  goto panic;

H_illegal:
  c.sync();
  emu__raiseProgramInterrupt(cpu, EsrPIL >> 24);
  emu__raiseTrapWithoutJmp(cpu, 0);
  vorn::cpu::addSteps(*ts, 1);
  vorn_longjmp(&cpu->Super.jmpbuf, 0);

// An on-page bc of a BO shape (Dispatch.h) runs with that BO.
#define VORN_SHAPED_BC(Shape)                                                  \
  S_##Shape:                                                                   \
  c.ip =                                                                       \
      shapedBranchTaken<Shape>(c.cpu, w) ? c.slotAt(bcOffset(w)) : c.ip + 1;   \
  VORN_TAIL();
  VORN_SHAPED_BC(Bdnz)
  VORN_SHAPED_BC(Bdz)
  VORN_SHAPED_BC(BranchIfTrue)
  VORN_SHAPED_BC(BranchIfFalse)
#undef VORN_SHAPED_BC
// An rlwinm of a mask's shape (Dispatch.h) runs with the mask implied.
#define VORN_SHAPED_ROTATE(Shape)                                              \
  T_##Shape:                                                                   \
  c.set(ra(w), shapedRotate<Shape>(c.r(rtOf<FormId::rlwinm_>(w)), w));         \
  c.next();                                                                    \
  VORN_TAIL();
  VORN_SHAPED_ROTATE(ShiftLeft)
  VORN_SHAPED_ROTATE(ShiftRight)
  VORN_SHAPED_ROTATE(ClearLeft)
#undef VORN_SHAPED_ROTATE
// An mtctr (Dispatch.h) runs the bctr after it too while its slot still
// holds that bctr and no event falls on either step: neither word can
// move the next event.
M_MoveToCtr : {
  uint32_t target = c.r(rtOf<FormId::mtspr>(w));
  cpu->ctr = target;
  c.next();
  if (slotValue(c.ip) != expectedSlot.Bctr || eventDue(c.cpu, c.steps + 2))
    VORN_TAIL();
  c.jump(target & ~3u);
  c.steps += 2;
  VORN_DISPATCH(c.ip);
}
// An addi or addis of rA r0 (Dispatch.h): the immediate alone.
I_LoadImmediate:
  c.set(rtOf<FormId::addi>(w), simm(w));
  c.next();
  VORN_TAIL();
I_LoadShifted:
  c.set(rtOf<FormId::addis>(w), w << 16);
  c.next();
  VORN_TAIL();
// A round (Rounds.h) whose words still hold their slots runs whole rounds
// while no event falls inside one and its accesses hit the ATC; else its
// first word, an lbzu or lha, runs by its own handler. w is read again
// there, so that it is not held across the round.
#define VORN_ROUND_OF(Label, R, AloneLabel)                                    \
  Label : {                                                                    \
    RoundsRun run = runRounds<R>(c.cpu, c.ip, c.steps, c.atc);                 \
    c.steps = run.steps;                                                       \
    if (run.end == RoundsEnd::WordByWord)                                      \
      goto AloneLabel;                                                         \
    if (run.end == RoundsEnd::Event)                                           \
      goto event_point;                                                        \
    c.ip += R::Words;                                                          \
    if (eventDue(c.cpu, c.steps))                                              \
      goto event_point;                                                        \
    VORN_DISPATCH(c.ip);                                                       \
  }
#define VORN_ROUND(Kind, K)                                                    \
  VORN_ROUND_OF(L_##Kind##K, Kind##Round<K>, word_by_word)
#define VORN_ROUNDS(Kind)                                                      \
  VORN_ROUND(Kind, 0)                                                          \
  VORN_ROUND(Kind, 1)                                                          \
  VORN_ROUND(Kind, 2)                                                          \
  VORN_ROUND(Kind, 3)                                                          \
  VORN_ROUND(Kind, 4)                                                          \
  VORN_ROUND(Kind, 5)
  VORN_ROUNDS(Scan)
  VORN_ROUNDS(Copy)
  VORN_ROUND_OF(L_MultiplyAdd, MultiplyAddRound, halfword_by_halfword)
  VORN_ROUND_OF(L_LowBit, LowBitRound, clear_left_alone)
  VORN_ROUND_OF(L_HighBit, HighBitRound, shift_left_alone)
  VORN_ROUND_OF(L_TableLookup, TableLookupRound, word_by_word)
#undef VORN_ROUNDS
#undef VORN_ROUND_OF
// A dispatch to the first word's handler, not a jump into it: one more
// way into that handler made GCC give the other handlers of the chain
// worse registers.
#define VORN_FIRST_WORD_ALONE(Label, Handler)                                  \
  Label:                                                                       \
  w = c.ip->inst.params;                                                       \
  goto *handlerAt(cpu, uint32_t(VORN_OFFSET(Handler)));
  VORN_FIRST_WORD_ALONE(word_by_word, H_lbzu)
  VORN_FIRST_WORD_ALONE(halfword_by_halfword, H_lha)
  VORN_FIRST_WORD_ALONE(clear_left_alone, T_ClearLeft)
  VORN_FIRST_WORD_ALONE(shift_left_alone, T_ShiftLeft)
#undef VORN_FIRST_WORD_ALONE
#undef VORN_ROUND

// A fused pair (Dispatch.h) runs while the slots after it hold what the
// block decoder found and no event falls before the last of its steps;
// else its first form runs alone by its own handler. Neither form can
// move the next event, so the one test before the pair stands for the
// tests after each of its words. The slots are tested against the
// handlers' identifiers kept in expectedSlot: one load and a compare with
// memory where the labels' addresses would take two more.
#define VORN_UNLESS_SLOT(Slot, Expected, Else)                                 \
  do {                                                                         \
    if ((Slot)->inst.target != uint32_t(Expected))                             \
      goto Else;                                                               \
  } while (0)
// Both words of a pair, each counting its step.
#define VORN_RUN_PAIR(First, Second)                                           \
  do {                                                                         \
    runOnCopy<Sem<First>>(c, w);                                               \
    c.next();                                                                  \
    ++c.steps;                                                                 \
    runOnCopy<Sem<Second>>(c, c.ip->inst.params);                              \
    c.next();                                                                  \
    ++c.steps;                                                                 \
  } while (0)
#define VORN_FUSED(Id, First, Second)                                          \
  FA_##Id : {                                                                  \
    constexpr FormId F1 = FormId::First, F2 = FormId::Second;                  \
    static_assert(registerOnly(F1) && registerOnly(F2));                       \
    VORN_UNLESS_SLOT(c.ip + 1, expectedSlot.Next[Id][FusedAlone], H_##First);  \
    if (eventDue(c.cpu, c.steps + 2))                                          \
      goto H_##First;                                                          \
    VORN_RUN_PAIR(F1, F2);                                                     \
    VORN_DISPATCH(c.ip);                                                       \
  }                                                                            \
  FN_##Id : {                                                                  \
    constexpr FormId F1 = FormId::First, F2 = FormId::Second;                  \
    if constexpr (pairsWithBranch(F2)) {                                       \
      VORN_UNLESS_SLOT(c.ip + 1, expectedSlot.Next[Id][FusedThenBdnz],         \
                       H_##First);                                             \
      VORN_UNLESS_SLOT(c.ip + 2, expectedSlot.Bdnz, H_##First);                \
      if (eventDue(c.cpu, c.steps + 3))                                        \
        goto H_##First;                                                        \
      VORN_RUN_PAIR(F1, F2);                                                   \
      if (--c.cpu->ctr != 0)                                                   \
        c.ip = c.slotAt(bcOffset(c.ip->inst.params));                          \
      else                                                                     \
        c.next();                                                              \
      ++c.steps;                                                               \
      VORN_DISPATCH(c.ip);                                                     \
    } else {                                                                   \
      goto H_##First;                                                          \
    }                                                                          \
  }
  VORN_PPC_FUSED_PAIRS(VORN_FUSED)
#undef VORN_FUSED
#undef VORN_RUN_PAIR
#undef VORN_UNLESS_SLOT

// A pair handler before a bdnz (Dispatch.h) runs it by CTR alone while the
// next slot still holds it. The profiling handlers run the normal ones. A
// form that sets a CR field for a branch, and the pair handler the block
// decoder put in front of an on-page bc, count the step and, when the next
// slot is (still) that bc, run it here (its step counted and checked as
// its own handler would). VORN_BC_NEXT_IF counts the step of the
// instruction run, checks for an event and dispatches the next slot unless
// its handler is Expected (an identifier of expectedSlot: one compare with
// memory, the handler's address made only for the dispatch) and its word
// under Mask is Bits, which the handler then runs from w.
#define VORN_BC_NEXT_IF(Expected, Mask, Bits)                                  \
  do {                                                                         \
    ++c.steps;                                                                 \
    if (__builtin_expect(eventDue(c.cpu, c.steps), 0))                         \
      goto event_point;                                                        \
    w = c.ip->inst.params;                                                     \
    uint32_t next = c.ip->inst.target;                                         \
    if (next != uint32_t(Expected) || (w & (Mask)) != (Bits))                  \
      goto *handlerAt(cpu, next);                                              \
  } while (0)
#define VORN_FOLLOWING_BC()                                                    \
  do {                                                                         \
    VORN_BC_NEXT_IF(expectedSlot.OnPageBc, 0u, 0u);                            \
    OnPageSem<FormId::bc>::run(c, w);                                          \
  } while (0)
// A compare into CR0, or a record form, before a bc on one of CR0's bits
// (Dispatch.h): the field written, then the bc run from the compare's
// outcome while the next slot still holds that bc (its word, handler, BO
// and BI tested as one value) and no event falls on the compare's step or
// the bc's; else the compare runs by its own handler. Neither word can
// move the next event, so the one test before the two stands for the
// tests after each.
#define VORN_COMPARE_THEN(Name, Kind)                                          \
  Kind##_##Name : {                                                            \
    constexpr FormId F = FormId::Name;                                         \
    if constexpr (inAVariant(F) && hasCr0Outcome<F>) {                         \
      constexpr unsigned K = Kind - ThenBlt;                                   \
      uint64_t bc = slotValue(c.ip + 1);                                       \
      if ((bc & slotMaskAfterCompare) != expectedSlot.BcAfterCompare[K] ||     \
          eventDue(c.cpu, c.steps + 2))                                        \
        goto H_##Name;                                                         \
      Ordering o = cr0Outcome<F>(c, w);                                        \
      setCr0Field(c.cpu, o);                                                   \
      c.next();                                                                \
      c.ip = taken(cr0Branches[K], o) ? c.slotAt(bcOffset(uint32_t(bc >> 32))) \
                                      : c.ip + 1;                              \
      c.steps += 2;                                                            \
      VORN_DISPATCH(c.ip);                                                     \
    } else {                                                                   \
      goto H_##Name;                                                           \
    }                                                                          \
  }
// A form whose rA is known not to be 0 (Dispatch.h), run on Word: the
// handler's word, or with D known to be 0 its upper half alone.
#define VORN_REGISTER_BASE(Kind, Name, Has, Word)                              \
  Kind##_##Name : {                                                            \
    constexpr FormId F = FormId::Name;                                         \
    if constexpr (inAVariant(F) && Sem<F>::Defined && Has(F)) {                \
      if (ra(w) == 0)                                                          \
        __builtin_unreachable();                                               \
      runOnCopy<Sem<F>>(c, Word);                                              \
      c.next();                                                                \
      VORN_TAIL();                                                             \
    } else {                                                                   \
      goto H_##Name;                                                           \
    }                                                                          \
  }
#define PPC_FORM(Name, ...)                                                    \
  P_##Name : goto H_##Name;                                                    \
  Q_##Name : goto O_##Name;                                                    \
  O_##Name : {                                                                 \
    constexpr FormId F = FormId::Name;                                         \
    if constexpr (inAVariant(F) && OnPageSem<F>::Defined) {                    \
      OnPageSem<F>::run(c, w);                                                 \
      VORN_TAIL();                                                             \
    } else {                                                                   \
      goto H_##Name;                                                           \
    }                                                                          \
  }                                                                            \
  H_##Name : {                                                                 \
    constexpr FormId F = FormId::Name;                                         \
    if constexpr (inAVariant(F) && Sem<F>::Defined) {                          \
      runOnCopy<Sem<F>>(c, w);                                                 \
      if constexpr (!Sem<F>::Transfers)                                        \
        c.next();                                                              \
      if constexpr (setsCrForBranch(F))                                        \
        VORN_FOLLOWING_BC();                                                   \
      VORN_TAIL();                                                             \
    } else {                                                                   \
      goto H_unimplemented;                                                    \
    }                                                                          \
  }                                                                            \
  B_##Name : {                                                                 \
    constexpr FormId F = FormId::Name;                                         \
    if constexpr (inAVariant(F) && Sem<F>::Defined && pairsWithBranch(F)) {    \
      runOnCopy<Sem<F>>(c, w);                                                 \
      c.next();                                                                \
      VORN_FOLLOWING_BC();                                                     \
      VORN_TAIL();                                                             \
    } else {                                                                   \
      goto H_##Name;                                                           \
    }                                                                          \
  }                                                                            \
  N_##Name : {                                                                 \
    constexpr FormId F = FormId::Name;                                         \
    if constexpr (inAVariant(F) && Sem<F>::Defined && pairsWithBranch(F)) {    \
      runOnCopy<Sem<F>>(c, w);                                                 \
      c.next();                                                                \
      VORN_BC_NEXT_IF(expectedSlot.Bdnz, 0u, 0u);                              \
      if (--c.cpu->ctr != 0)                                                   \
        c.ip = c.slotAt(bcOffset(w));                                          \
      else                                                                     \
        c.next();                                                              \
      VORN_TAIL();                                                             \
    } else {                                                                   \
      goto H_##Name;                                                           \
    }                                                                          \
  }                                                                            \
  VORN_REGISTER_BASE(R, Name, hasRegisterBase, w)                              \
  VORN_REGISTER_BASE(A, Name, hasRegisterAddress, w & 0xffff0000u)             \
  Z_##Name : {                                                                 \
    constexpr FormId F = FormId::Name;                                         \
    if constexpr (inAVariant(F) && Compare<F>::Defined) {                      \
      setCr0Field(c.cpu, Compare<F>::order(c, w));                             \
      c.next();                                                                \
      VORN_FOLLOWING_BC();                                                     \
      VORN_TAIL();                                                             \
    } else {                                                                   \
      goto H_##Name;                                                           \
    }                                                                          \
  }                                                                            \
  VORN_COMPARE_THEN(Name, ThenBlt)                                             \
  VORN_COMPARE_THEN(Name, ThenBge)                                             \
  VORN_COMPARE_THEN(Name, ThenBgt)                                             \
  VORN_COMPARE_THEN(Name, ThenBle)                                             \
  VORN_COMPARE_THEN(Name, ThenBeq)                                             \
  VORN_COMPARE_THEN(Name, ThenBne)
#include "Target/PowerPC/InstructionForms.def"
#undef VORN_COMPARE_THEN
#undef VORN_REGISTER_BASE

H_unimplemented:
  vorn_logTargetError(objectOf(cpu),
                      "instruction 0x%.8x at 0x%.8x is not implemented", w,
                      c.pc());
  goto H_illegal;

  // --- Pseudo-operations; none counts a step.
P_unknown : {
  c.sync();
  decinst_t d = kvorn__decode_ppc32(cpu, c.atc, c.pc());
  VORN_RELOAD();
  if (d.ir == 0)
    VORN_DISPATCH(c.ip);
  w = uint32_t(d.ir >> 32);
  goto *(base + int32_t(uint32_t(d.ir)));
}

P_eop:
  c.sync();
  ++cpu->Super.Stats.EndOfPageFallthroughs;
  cpu->pc = c.pc();
  goto bind;

P_rebindPc:
  c.sync();
bind : {
  ext_ir_t *s = bindPage(cpu, c.atc, cpu->pc);
  c.steps = ts->Steps;
  c.atc = emu__getCurrentAtc(cpu);
  if (!s) {
    vorn_logError(objectOf(cpu), "no instructions at 0x%.8x", cpu->pc);
    goto panic;
  }
  VORN_DISPATCH(s);
}

P_attribCheck:
  c.sync();
  kvorn__memoryFetch64(cpu, c.pc());
  VORN_RELOAD();
  VORN_DISPATCH_DISPLACED(reinterpret_cast<ext_ir_t *>(uintptr_t(c.ip->extpar)));

P_displaced:
P_skipAndCall:
  self = c.ip;
displaced_body:
  VORN_DISPATCH_DISPLACED(reinterpret_cast<ext_ir_t *>(uintptr_t(self->extpar)));

P_idle:
  self = c.ip;
idle_body : {
  uint32_t tag = w;
  ts->NextEvent = c.steps;
  uint64_t bit = uint64_t(1) << (tag % 64);
  if (tag != 0 && (cpu->Super.SkipNextIdleTag & bit)) {
    cpu->Super.SkipNextIdleTag &= ~bit;
    VORN_DISPATCH_DISPLACED(reinterpret_cast<ext_ir_t *>(uintptr_t(self->extpar)));
  }
  cpu->pc = c.pc();
  goto idle_loop;
}

P_skip : {
  uint32_t k = w ? w : 1;
  uint32_t pc = c.pc(), next = pc + 4 * k;
  if ((next ^ pc) < 0x1000)
    VORN_DISPATCH(c.ip + k);
  cpu->pc = next;
  VORN_DISPATCH(&cpu->RebindPC);
}

P_call:
  self = c.ip;
call_body : {
  ext_ir_t *at = c.ip; // the reload below takes the operation's pc
  uint32_t old = c.pc();
  cpu->pc = old;
  c.sync();
  const vorn_CallOp &op = cpu->Super.CallOps[w];
  op.Call(cpu, op.Data);
  VORN_RELOAD();
  uint32_t now = cpu->pc;
  if (now == old)
    VORN_DISPATCH_DISPLACED(reinterpret_cast<ext_ir_t *>(uintptr_t(self->extpar)));
  if ((now ^ old) < 0x1000)
    VORN_DISPATCH(at + (int32_t(now - old) >> 2));
  VORN_DISPATCH(&cpu->RebindPC);
}

P_noHandler:
P_noPreTrampoline:
P_noMultiPage:
  goto panic;

#undef VORN_DISPATCH
#undef VORN_DISPATCH_DISPLACED
#undef VORN_RELOAD
#undef VORN_TAIL
#undef VORN_FOLLOWING_BC
#undef VORN_BC_NEXT_IF
#undef VORN_ROUND_FOLLOWERS
#undef VORN_OFFSET
}

} // namespace

vorn_CpuExitReason run(cpu_t *cpu, int64_t target, HandlerTable *fill) {
  if (fill)
    return loop(cpu, target, 0, fill);
  int code = vorn_setjmp(&cpu->Super.jmpbuf);
  return loop(cpu, target, code, nullptr);
}

} // namespace interp
} // namespace powerpc
} // namespace vorn

vorn_CpuExitReason emu__emulate(void *cpu, int64_t endSteps) {
  return vorn::powerpc::interp::run(static_cast<cpu_t *>(cpu), endSteps,
                                    nullptr);
}

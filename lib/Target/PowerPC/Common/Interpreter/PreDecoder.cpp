//===- PreDecoder.cpp - Instruction words to handler identifiers ----------===//
//
// The form comes from the decode tree of the form description; the
// handler and decode entry from the form, the profiling mode and, for a
// direct branch, whether its target lies on pc's page.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"
#include "Target/PowerPC/Common/Interpreter/Rounds.h"
#include "Target/PowerPC/Common/VariantHooks.h"

#include <array>
#include <iterator>

using namespace vorn::powerpc;
using namespace vorn::powerpc::interp;

namespace {

struct Entries {
  std::array<std::array<decentry_t, BeforeBranch>, instructionFormCount> Form;
  decentry_t Illegal{"", DecodeIllegal, nullptr};

  Entries() {
    for (size_t i = 0; i < instructionFormCount; ++i) {
      const InstructionForm &f = instructionForms()[i];
      uint64_t flags = (f.flags & PPC_ENDS_BLOCK) ? uint64_t(DecodeEndsBlock) : 0;
      uint32_t (*target)(uint32_t, uint32_t) = branchTargetFunction(FormId(i));
      for (unsigned k = 0; k < BeforeBranch; ++k)
        Form[i][k] = {"", flags | (k >= OnPage ? uint64_t(DecodeOnPage) : 0), target};
    }
  }

  static uint32_t (*branchTargetFunction(FormId id))(uint32_t, uint32_t) {
    switch (id) {
    case FormId::b: return branchTargetDecode_b;
    case FormId::bl: return branchTargetDecode_bl;
    case FormId::ba: return branchTargetDecode_ba;
    case FormId::bla: return branchTargetDecode_bla;
    case FormId::bc: return branchTargetDecode_bc;
    case FormId::bcl: return branchTargetDecode_bcl;
    case FormId::bca: return branchTargetDecode_bca;
    case FormId::bcla: return branchTargetDecode_bcla;
    default: return nullptr;
    }
  }
};

const Entries &entries() {
  static const Entries e;
  return e;
}

} // namespace

#define PPC_BRANCH_TARGET_DECODE(Name)                                         \
  uint32_t branchTargetDecode_##Name(uint32_t pc, uint32_t instr) {            \
    return branchTarget(instructionForm(FormId::Name), pc, instr);             \
  }
PPC_BRANCH_TARGET_DECODE(b)
PPC_BRANCH_TARGET_DECODE(bl)
PPC_BRANCH_TARGET_DECODE(ba)
PPC_BRANCH_TARGET_DECODE(bla)
PPC_BRANCH_TARGET_DECODE(bc)
PPC_BRANCH_TARGET_DECODE(bcl)
PPC_BRANCH_TARGET_DECODE(bca)
PPC_BRANCH_TARGET_DECODE(bcla)
#undef PPC_BRANCH_TARGET_DECODE

decinst_t emu__pdcDecode_ppc32(uint32_t pc, uint32_t instr,
                               uint32_t profileMode) {
  const HandlerTable &t = handlerTable();
  FormId id = decodeForm(instr, cpu_variantForms());
  if (id == FormId::Count)
    return {uint64_t(instr) << 32 | uint32_t(t.Illegal), &entries().Illegal};
  const InstructionForm &f = instructionForm(id);
  unsigned kind = profileMode == 1 ? Profiling : Normal;
  if (branchTargetOf(f) != BranchTarget::None && branchOnPage(f, pc, instr))
    kind += OnPage;
  return {uint64_t(instr) << 32 | uint32_t(t.Form[size_t(id)][kind]),
          &entries().Form[size_t(id)][kind]};
}

uint64_t emu__getPseudoOp(int kind) {
  if (kind < 0 || kind >= int(vorn::PseudoOpCount))
    return 0;
  return uint32_t(handlerTable().Pseudo[kind]);
}

int emu__getPseudoOpCount() { return vorn::PseudoOpCount; }

namespace vorn {
namespace powerpc {
namespace interp {

namespace {

/// The handler of \p kind of \p d's form where \p d has the form's normal
/// handler and the form has such a handler of its own; else 0.
uint32_t blockDecodeHandler(decinst_t d, HandlerKind kind) {
  const decentry_t *base = &entries().Form[0][0];
  if (d.meta < base || d.meta >= base + instructionFormCount * BeforeBranch)
    return 0;
  size_t index = size_t(d.meta - base);
  if (index % BeforeBranch != Normal)
    return 0;
  const int32_t *handlers = handlerTable().Form[index / BeforeBranch];
  return handlers[kind] != handlers[Normal] ? uint32_t(handlers[kind]) : 0;
}

} // namespace

uint32_t beforeBranchHandler(decinst_t first, decinst_t next) {
  if (uint32_t(next.ir) !=
      uint32_t(handlerTable().Form[size_t(FormId::bc)][OnPage]))
    return 0;
  const BoPattern &count = boShapes[Bdnz];
  bool bdnz = (uint32_t(next.ir >> 32) & count.Mask) == count.Bits;
  return blockDecodeHandler(first, bdnz ? BeforeBdnz : BeforeBranch);
}

uint32_t registerBaseHandler(decinst_t d) {
  if (((d.ir >> 48) & 31) == 0) // rA of the word
    return 0;
  if (((d.ir >> 32) & 0xffff) == 0) // D of a load or store
    if (uint32_t h = blockDecodeHandler(d, RegisterAddress))
      return h;
  return blockDecodeHandler(d, RegisterBase);
}

uint32_t cr0Handler(decinst_t d, const decinst_t *next) {
  // Only the compares have an IntoCr0 handler; their crfD must be 0.
  if (blockDecodeHandler(d, IntoCr0) && ((d.ir >> 55) & 7) != 0)
    return 0;
  HandlerKind kind = IntoCr0;
  if (next && uint32_t(next->ir) ==
                  uint32_t(handlerTable().Form[size_t(FormId::bc)][OnPage]))
    for (unsigned k = 0; k < std::size(cr0Branches); ++k)
      if ((uint32_t(next->ir >> 32) & Cr0Branch::Mask) == cr0Branches[k].bits())
        kind = HandlerKind(ThenBlt + k);
  return blockDecodeHandler(d, kind);
}

uint32_t shapedBranchHandler(decinst_t d) {
  const HandlerTable &t = handlerTable();
  if (uint32_t(d.ir) != uint32_t(t.Form[size_t(FormId::bc)][OnPage]))
    return 0;
  uint32_t w = uint32_t(d.ir >> 32);
  for (unsigned s = 0; s < BoShapes; ++s)
    if ((w & boShapes[s].Mask) == boShapes[s].Bits)
      return uint32_t(t.ShapedBc[s]);
  return 0;
}

uint32_t ctrMoveHandler(decinst_t d) {
  const HandlerTable &t = handlerTable();
  if (uint32_t(d.ir) != uint32_t(t.Form[size_t(FormId::mtspr)][Normal]))
    return 0;
  uint32_t w = uint32_t(d.ir >> 32);
  constexpr uint32_t SprField = 0x001ff800, Ctr = 9u << 16;
  return (w & SprField) == Ctr ? uint32_t(t.MoveToCtr) : 0;
}

uint32_t loadImmediateHandler(decinst_t d) {
  const HandlerTable &t = handlerTable();
  if (((d.ir >> 48) & 31) != 0) // rA of the word
    return 0;
  if (uint32_t(d.ir) == uint32_t(t.Form[size_t(FormId::addi)][Normal]))
    return uint32_t(t.LoadImmediate);
  if (uint32_t(d.ir) == uint32_t(t.Form[size_t(FormId::addis)][Normal]))
    return uint32_t(t.LoadShifted);
  return 0;
}

uint32_t shapedRotateHandler(decinst_t d) {
  const HandlerTable &t = handlerTable();
  if (uint32_t(d.ir) != uint32_t(t.Form[size_t(FormId::rlwinm_)][Normal]))
    return 0;
  unsigned s = rotateShapeOf(uint32_t(d.ir >> 32));
  return s < RotateShapes ? uint32_t(t.ShapedRlwinm[s]) : 0;
}

uint32_t fusedPairHandler(uint32_t first, uint32_t second) {
  const HandlerTable &t = handlerTable();
  for (unsigned p = 0; p < FusedPairs; ++p) {
    const int32_t *one = t.Form[size_t(fusedForms[p].First)];
    const int32_t *two = t.Form[size_t(fusedForms[p].Second)];
    // The first as decoded, or with rA known not to be 0.
    if (first != uint32_t(one[Normal]) && first != uint32_t(one[RegisterBase]))
      continue;
    if (second == uint32_t(two[Normal]))
      return uint32_t(t.Fused[p][FusedAlone]);
    // A second whose rA is known not to be 0 is left alone: the pair's
    // handler would test it again, and costs more than it saves.
    if (second == uint32_t(two[BeforeBdnz]) &&
        t.Fused[p][FusedThenBdnz] != one[Normal])
      return uint32_t(t.Fused[p][FusedThenBdnz]);
  }
  return 0;
}

namespace {

/// The round of kind \p Kind, Round<K> its words, whose closing bc in
/// \p closing is of kind \p k of cr0Branches: its first slot, which holds
/// the lbzu's own handler, is given the round's.
template <template <unsigned> class Round, unsigned K = 0>
void giveRound(ext_ir_t *closing, unsigned index, unsigned k, RoundKind kind,
               const HandlerTable &t) {
  if constexpr (K < std::size(cr0Branches)) {
    if (k != K)
      return giveRound<Round, K + 1>(closing, index, k, kind, t);
    using R = Round<K>;
    if (index < R::Words - 1)
      return;
    ext_ir_t *head = closing - (R::Words - 1);
    R round;
    if (head->inst.target == uint32_t(t.Form[size_t(FormId::lbzu)][Normal]) &&
        round.holds(head, t))
      head->inst.target = uint32_t(t.Round[kind][K]);
  }
}

} // namespace

namespace {

/// The round R closed by a bdnz in \p closing, word \p index of its page:
/// its first slot, which holds one of \p firsts, is given \p handler.
template <class R, size_t N>
void giveCountedRound(ext_ir_t *closing, unsigned index,
                      const int32_t (&firsts)[N], int32_t handler,
                      const HandlerTable &t) {
  constexpr unsigned Before = R::Words - 1;
  if (index < Before || !closesWithBdnz(closing->inst.params, R::Words))
    return;
  ext_ir_t *head = closing - Before;
  R round;
  for (int32_t first : firsts)
    if (int32_t(head->inst.target) == first && round.holds(head, t)) {
      head->inst.target = uint32_t(handler);
      return;
    }
}

} // namespace

void giveRoundHandler(ext_ir_t *closing, unsigned index) {
  const HandlerTable &t = handlerTable();
  int k = closingBranch(closing->inst.params, ScanRound<0>::Words - 1);
  if (k >= 0)
    giveRound<ScanRound>(closing, index, unsigned(k), Scan, t);
  k = closingBranch(closing->inst.params, CopyRound<0>::Words - 1);
  if (k >= 0)
    giveRound<CopyRound>(closing, index, unsigned(k), Copy, t);
  const int32_t *lha = t.Form[size_t(FormId::lha)];
  giveCountedRound<MultiplyAddRound>(
      closing, index, {lha[Normal], lha[RegisterBase], lha[RegisterAddress]},
      t.MultiplyAddRound, t);
  giveCountedRound<LowBitRound>(closing, index, {t.ShapedRlwinm[ClearLeft]},
                                t.LowBitRound, t);
  giveCountedRound<HighBitRound>(closing, index, {t.ShapedRlwinm[ShiftLeft]},
                                 t.HighBitRound, t);
  giveCountedRound<TableLookupRound>(
      closing, index, {t.Form[size_t(FormId::lbzu)][Normal]},
      t.TableLookupRound, t);
}

const HandlerTable &handlerTable() {
  static const HandlerTable table = [] {
    HandlerTable t{};
    run(nullptr, 0, &t);
    return t;
  }();
  return table;
}

} // namespace interp
} // namespace powerpc
} // namespace vorn

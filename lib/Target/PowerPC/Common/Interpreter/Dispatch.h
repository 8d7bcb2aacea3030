//===- Dispatch.h - Handler identifiers, decode entries, block decode ----===//
//
// A slot's target is the byte offset of its handler from the interpreter's
// base label; the interpreter reports those offsets once (handlerTable).
// Each form has four: normal, profiling, and for the direct branches the
// on-page pair. The pre-decoder maps a word to its form through the decode
// tree of the form description and picks one of the four. A fifth, which
// the block decoder alone chooses, runs the form and an on-page bc in the
// next slot in one handler; a sixth, also the block decoder's, runs a form
// whose rA of 0 reads as 0 (addi, isel, the loads and stores) for a word
// whose rA is another register, without the test. A compare into CR0 has seven
// more: one with the field's place fixed, and one for each bc on CR0's
// LT, GT or EQ bit that may follow it, which runs that bc from the
// compare's own outcome; andi. and andis. have the last six. A form that
// has the pair handler before a bc has one more before a bdnz, and a
// load or store of rA + D one more for a word whose D is 0. An on-page
// bc of a common BO shape (bdnz, bdz, a CR bit true or false) has a
// handler with that BO built in, and an rlwinm whose mask is a shift's or
// clears the left bits alone one with that mask implied; the block decoder
// alone chooses them. Two register forms in a row of a fused pair have a
// handler that runs both, and one that runs the bdnz after them too; the
// block decoder gives it to the first slot (FusedPair below).
// The handler of a byte loop's, a product sum's or a checksum loop's first
// word that runs the whole loop is the block decoder's too (Rounds.h), as
// is the one of an mtctr, which moves past the SPR number and runs the
// bctr after it too, and those of an addi or addis whose rA is r0 (li,
// lis) outside a fused pair, which write the immediate alone.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_INTERPRETER_DISPATCH_H
#define VORN_TARGET_POWERPC_COMMON_INTERPRETER_DISPATCH_H

#include "Target/PowerPC/Common/PowerPCCpu.h"
#include "Target/PowerPC/InstructionForms.h"

#include <cstdint>
#include <iterator>

/// The decode entry of a handler.
struct decentry_t {
  const char *name;
  uint64_t flags; ///< DecodeFlags
  uint32_t (*getBranchTarget)(uint32_t pc, uint32_t instr);
};

/// A pre-decoded word: the IR (word << 32 | handler) and its entry.
struct decinst_t {
  uint64_t ir;
  const decentry_t *meta;
};

enum DecodeFlags : uint64_t {
  DecodeEndsBlock = 0x1,
  DecodeOnPage = 0x400,
  DecodeIllegal = 0x1000
};

namespace vorn {
namespace powerpc {
namespace interp {

/// Handler kinds of a form, in offset order.
enum HandlerKind : unsigned {
  Normal = 0,
  Profiling,
  OnPage,
  OnPageProfiling,
  BeforeBranch,
  RegisterBase,
  IntoCr0,
  ThenBlt,
  ThenBge,
  ThenBgt,
  ThenBle,
  ThenBeq,
  ThenBne,
  BeforeBdnz,
  RegisterAddress,
  HandlerKinds
};

/// The BO shapes of an on-page bc that have a handler of their own: a
/// word is of shape S when its BO under boShapes[S].Mask is its Bits, and
/// the handler runs it as BO = Bits (the hint bit and the bits under no
/// mask change nothing).
enum BoShape : unsigned {
  Bdnz,          ///< CTR decremented, taken while not 0; CR ignored
  Bdz,           ///< CTR decremented, taken at 0; CR ignored
  BranchIfTrue,  ///< taken when CR bit BI is 1; CTR left
  BranchIfFalse, ///< taken when CR bit BI is 0; CTR left
  BoShapes
};
struct BoPattern {
  uint32_t Mask, Bits;
  constexpr unsigned bo() const { return Bits >> 21; }
};
inline constexpr BoPattern boShapes[BoShapes] = {{0x16u << 21, 0x10u << 21},
                                                 {0x16u << 21, 0x12u << 21},
                                                 {0x1cu << 21, 0x0cu << 21},
                                                 {0x1cu << 21, 0x04u << 21}};

/// The rlwinm words whose mask follows from a shift, which have a handler
/// of their own: slwi (MB 0, ME 31 - SH), srwi (ME 31, MB 32 - SH) and
/// clrlwi (SH 0, ME 31).
enum RotateShape : unsigned {
  ShiftLeft,  ///< the value shifted left by SH
  ShiftRight, ///< the value shifted right by MB
  ClearLeft,  ///< the value with its MB left bits cleared
  RotateShapes
};
/// The shape of rlwinm word \p w; RotateShapes for another mask.
constexpr unsigned rotateShapeOf(uint32_t w) {
  uint32_t sh = (w >> 11) & 31, mb = (w >> 6) & 31, me = (w >> 1) & 31;
  if (mb == 0 && me == 31 - sh)
    return ShiftLeft;
  if (me == 31 && sh != 0 && mb == 32 - sh)
    return ShiftRight;
  if (sh == 0 && me == 31)
    return ClearLeft;
  return RotateShapes;
}

/// An on-page bc on bit Bit of CR0 (0 LT, 1 GT, 2 EQ), taken when the bit
/// is Sense, that leaves CTR: a word is one when its BO's top three bits
/// and its BI, under Mask, are bits().
struct Cr0Branch {
  static constexpr uint32_t Mask = 0x039f0000;
  unsigned Bit;
  bool Sense;
  constexpr uint32_t bits() const {
    return ((Sense ? 0x0cu : 0x04u) << 21) | (Bit << 16);
  }
};
/// In the order of the kinds ThenBlt to ThenBne.
inline constexpr Cr0Branch cr0Branches[] = {
    {0, true}, {0, false}, {1, true}, {1, false}, {2, true}, {2, false}};

/// Register forms that often follow each other, run by one handler on the
/// first slot while the next still holds the second (and, for the variant
/// before a bdnz, the slot after that the bdnz). Neither can fault or move
/// the next event (registerOnly, Semantics.h), so that the event tests
/// after each word are made once, before the pair runs; when an event
/// falls within it, its first form runs alone by its own handler.
/// X(Id, First, Second).
#define VORN_PPC_FUSED_PAIRS(X)                                                \
  X(MullwAdd, mullw_, add_)                                                    \
  X(AddAdd, add_, add_)                                                        \
  X(AddAddi, add_, addi)                                                       \
  X(AddiAdd, addi, add_)                                                       \
  X(AddiAddi, addi, addi)
enum FusedPair : unsigned {
#define VORN_PPC_FUSED_ID(Id, First, Second) Id,
  VORN_PPC_FUSED_PAIRS(VORN_PPC_FUSED_ID)
#undef VORN_PPC_FUSED_ID
  FusedPairs
};
struct FusedForms {
  FormId First, Second;
};
inline constexpr FusedForms fusedForms[FusedPairs] = {
#define VORN_PPC_FUSED_FORMS(Id, First, Second) {FormId::First, FormId::Second},
    VORN_PPC_FUSED_PAIRS(VORN_PPC_FUSED_FORMS)
#undef VORN_PPC_FUSED_FORMS
};
/// What follows a fused pair's second slot in its handler.
enum FusedTail : unsigned {
  FusedAlone,     ///< the next slot, by its own handler
  FusedThenBdnz,  ///< an on-page bdnz, run too
  FusedTails
};

/// The loops that run as one handler (Rounds.h).
enum RoundKind : unsigned {
  Scan, ///< lbzu, cmpwi, bc
  Copy, ///< lbzu, clrlwi, stbu, cmpwi, bc
  RoundKinds
};

/// The handler a round's check expects in the slot of each word after its
/// first: the block decoder's for that word in that place.
struct RoundFollowers {
  int32_t CompareThen[std::size(cr0Branches)]; ///< cmpi before each bc
  int32_t BranchIfFalse, BranchIfTrue;         ///< the bc by its BO shape
  int32_t ClearLeft;                           ///< clrlwi
  int32_t StoreByteWithUpdate;                 ///< stbu
  int32_t AddImmediateToRegister;              ///< addi of an rA not 0
  int32_t LoadHalfSignedWithUpdate;            ///< lhau
  int32_t MultiplyAddThenBdnz;                 ///< mullw; add; bdnz fused
  int32_t AddBeforeBdnz;                       ///< the add of that pair
  int32_t Bdnz;                                ///< bdnz
};

struct HandlerTable {
  int32_t Form[instructionFormCount][HandlerKinds];
  int32_t Illegal;
  int32_t Pseudo[PseudoOpCount];
  int32_t ShapedBc[BoShapes];         ///< the on-page bc by its BO shape
  int32_t ShapedRlwinm[RotateShapes]; ///< rlwinm by its mask's shape
  int32_t Fused[FusedPairs][FusedTails];
  /// The first word of a round, by the kind of its closing bc in
  /// cr0Branches.
  int32_t Round[RoundKinds][std::size(cr0Branches)];
  int32_t MultiplyAddRound; ///< the first word of a product's sum
  int32_t LowBitRound;      ///< of a reflected CRC's bit loop
  int32_t HighBitRound;     ///< of a CRC's bit loop by isel
  int32_t TableLookupRound; ///< of a CRC's table loop
  int32_t MoveToCtr;        ///< mtctr, and the bctr after it
  int32_t LoadImmediate;    ///< addi of rA r0: li
  int32_t LoadShifted;      ///< addis of rA r0: lis
  RoundFollowers Followers;
};

/// Filled once from the interpreter.
const HandlerTable &handlerTable();

/// The handler of \p first's word that also runs an on-page bc decoded as
/// \p next in the slot after it, the one for a bdnz when it is one; 0 when
/// there is none for the pair.
uint32_t beforeBranchHandler(decinst_t first, decinst_t next);

/// The handler of \p d's word, an address or sum whose rA is not 0, that
/// adds rA without testing it for 0, or for a D of 0 takes rA alone; 0
/// when the form has none or rA is 0.
uint32_t registerBaseHandler(decinst_t d);

/// The handler of \p d's word, a compare into CR0 or a record form, that
/// runs \p next too when that is an on-page bc on CR0, or else a compare's
/// that fixes the field's place; 0 for any other word.
uint32_t cr0Handler(decinst_t d, const decinst_t *next);

/// The handler of \p d's word, an on-page bc, for its BO shape; 0 for any
/// other word or BO.
uint32_t shapedBranchHandler(decinst_t d);

/// The handler of \p d's word, an rlwinm, for the shape of its mask; 0
/// for any other word or mask.
uint32_t shapedRotateHandler(decinst_t d);

/// The handler of \p d's word, an mtctr, that runs the bctr after it too;
/// 0 for any other word.
uint32_t ctrMoveHandler(decinst_t d);

/// The handler of \p d's word, an addi or addis whose rA is r0, that
/// writes the immediate alone; 0 for any other word.
uint32_t loadImmediateHandler(decinst_t d);

/// The handler of a fused pair for a slot whose handler is \p first before
/// one whose handler is \p second; 0 when the two are no such pair.
uint32_t fusedPairHandler(uint32_t first, uint32_t second);

/// Gives the first slot of a round (Rounds.h) that the bc in \p closing,
/// the slot of its page's word \p index, ends, the round's handler, when
/// the words before it form one. The slots have their final handlers,
/// pairs fused.
void giveRoundHandler(ext_ir_t *closing, unsigned index);

/// Runs the interpreter, or with \p fill only reports its handler offsets.
vorn_CpuExitReason run(cpu_t *cpu, int64_t target, HandlerTable *fill);

} // namespace interp
} // namespace powerpc
} // namespace vorn

/// The pre-decoder: a pure function of its arguments.
decinst_t emu__pdcDecode_ppc32(uint32_t pc, uint32_t instr,
                               uint32_t profileMode);
/// Decodes from pc to the end of the block or page into the slots; the
/// result of pc's word ({0, null} when its slot was already decoded).
decinst_t kvorn__decode_ppc32(cpu_t *cpu, vorn_ATC *atc, uint32_t pc);
/// Fetches and pre-decodes the word at pc.
decinst_t kvorn__decode_instr_ppc32(cpu_t *cpu, vorn_ATC *atc, uint32_t pc);
uint64_t emu__getPseudoOp(int kind);
int emu__getPseudoOpCount();

uint32_t branchTargetDecode_b(uint32_t pc, uint32_t instr);
uint32_t branchTargetDecode_bl(uint32_t pc, uint32_t instr);
uint32_t branchTargetDecode_ba(uint32_t pc, uint32_t instr);
uint32_t branchTargetDecode_bla(uint32_t pc, uint32_t instr);
uint32_t branchTargetDecode_bc(uint32_t pc, uint32_t instr);
uint32_t branchTargetDecode_bcl(uint32_t pc, uint32_t instr);
uint32_t branchTargetDecode_bca(uint32_t pc, uint32_t instr);
uint32_t branchTargetDecode_bcla(uint32_t pc, uint32_t instr);

#endif

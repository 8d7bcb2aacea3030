//===- EmitContext.h - Instruction semantics that emit host code -*- C++ -*-===//
//
// The value context of the instruction semantics (Sem.h) whose values are
// the register allocator's handles: running a form's semantics over it
// emits that form's host code, so the translator and the interpreter share
// one meaning of the instruction. Every value a body makes gets the next
// storage place of the emitter's plan, in the order the body makes them;
// an operation is emitted in two-address form, its result a copy of the
// first operand (or, for the commutative ones where the plan says so, of
// the second) with the other operand applied.
//
// %g0 reads as a constant 0 that takes its slot without a load. An
// addition whose flags nobody may want is a lea, and an operation of two
// constants its folded value: the host flags of such an operation are made
// only when the next step captures them, by emitting the two-address form
// then. An operation with a constant 0 is its operand: no code until a
// step needs the result in its own register; rd is written and the flags
// tested from the operand's register.
//
// A value written to a guest register stays in its host register, dirty,
// where the table may hold it so (HeldRegisters.h); else it is stored.
//
// The plan fixes the emitted code completely: the colours, which operand is
// copied, and the live-register mask of the call out of the instruction
// (the memory slow path or the trap). A plan that does not match the body
// it runs is a bug and stops the translation.
//
// A memory access or a trap test emits its run-time check and yields 0:
// the trap, when taken, never returns into the translated code. A trap type
// that the body returns while it runs was decided by the instruction's
// fields alone (an odd register pair), and the emitter translates the
// instruction to that trap.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_EMITCONTEXT_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_EMITCONTEXT_H

#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/BinaryTranslation/EmitSequences.h"
#include "Target/Sparc/BinaryTranslation/InstructionState.h"
#include "Target/Sparc/Semantics/Sem.h"

#include "vorn/Assert.h"

#include <cstdint>
#include <initializer_list>

namespace emugen {

/// The storage place of one value: its colour, and for an operation's
/// result whether it is a copy of the second operand.
struct Slot {
  constexpr Slot(unsigned colour) : colour(uint8_t(colour)) {}
  constexpr Slot(unsigned colour, bool copiesSecond)
      : colour(uint8_t(colour)), copiesSecond(copiesSecond) {}
  uint8_t colour;
  bool copiesSecond = false;
};

/// The result of a commutative operation as a copy of its second operand.
constexpr Slot copyOfSecond(unsigned colour) { return Slot(colour, true); }

struct EmitPlan {
  /// One slot per value, in the order the semantics make them.
  std::initializer_list<Slot> slots;
  /// The registers that the instruction's call out keeps.
  uint64_t liveRegs = 0xff;
};

/// A value of the instruction being emitted: a constant of its fields, or
/// a virtual register at a colour.
struct EmitValue {
  Value handle;
  unsigned colour = 0;
  /// A constant that stands for a register (%g0, or an operation on it):
  /// it has a slot of the plan, as a register value would.
  bool slotted = false;

  bool isConstant() const { return handle.kind == VK_Constant; }
  uint32_t constant() const { return uint32_t(handle.data); }
};

class EmitContext {
public:
  using Value = EmitValue;
  using Pair = EmitValue;
  using Icc = EmitValue;

  EmitContext(Runtime &runtime, InstructionState &state, const EmitPlan &plan)
      : runtime(runtime), state(state), plan(plan), next(plan.slots.begin()) {}

  Value constant(uint32_t k) const {
    return Value{emugen::Value{VK_Constant, RS_32, k}, 0};
  }

  Value gpr(unsigned n);
  void setGpr(unsigned n, Value v);
  Pair gprPair(unsigned n);
  void setGprPair(unsigned n, Pair v);
  Value fpr(unsigned n);
  void setFpr(unsigned n, Value v);
  Pair fprPair(unsigned n);
  void setFprPair(unsigned n, Pair v);
  /// FSR.ftt := \p ftt, then the fp_exception trap type.
  uint32_t fpException(uint32_t ftt);
  /// The run-time test of PSR.EF, fp_disabled when it is clear.
  void trapUnlessFpuEnabled();

  Value add(Value a, Value b);
  Value addCarry(Value a, Value b);
  Value sub(Value a, Value b);
  Value subBorrow(Value a, Value b);
  Value bitAnd(Value a, Value b);
  Value bitOr(Value a, Value b);
  Value bitXor(Value a, Value b);
  Value bitNot(Value a);
  Value shiftLeft(Value a, Value n) { return shift(Op::Shl, a, n); }
  Value shiftRight(Value a, Value n) { return shift(Op::Shr, a, n); }
  Value shiftRightArith(Value a, Value n) { return shift(Op::Sar, a, n); }

  void iccFromAdd(Value, Value, Value r) { captureFlagsOf(r); }
  void iccFromSub(Value, Value, Value r) { captureFlagsOf(r); }
  void iccFromLogic(Value r);
  Icc saveIcc();
  void setOverflowIf(Value v);
  uint32_t trapIfOverflow(Icc saved, uint32_t trap);

  template <unsigned Size, bool Signed = false>
  uint32_t load(Value a, Value &v) {
    static_assert(Size < 3, "a pair is loaded by loadPair");
    v = emitLoad(RegSize(Size), Signed, a);
    return 0;
  }
  uint32_t loadPair(Value a, Pair &v) {
    v = emitLoad(RS_64, false, a);
    return 0;
  }
  template <unsigned Size> uint32_t store(Value a, Value v);
  uint32_t storePair(Value a, Pair v);

  /// Whether every slot of the plan has been used.
  bool planUsed() const { return next == plan.slots.end(); }
  /// The plan's live registers, as the hosts of their colours.
  uint64_t liveRegs() const {
    return runtime.target.held.hostMask(plan.liveRegs);
  }
  /// Whether the host flags still hold the icc that the body stored.
  bool flagsLive() const { return liveFlags; }

private:
  enum class Op { Add, Adc, Sub, Sbb, And, Or, Xor, Shl, Shr, Sar };

  /// A new virtual register at the next slot of the plan; one that will
  /// be written to guest register \p becomes may take its host.
  Value make(RegSize size, bool *copiesSecond = nullptr,
             int becomes = HeldRegisters::None,
             const int (&inPlace)[2] = {HeldRegisters::None,
                                        HeldRegisters::None});
  /// The host register of \p v, an operand that holds rd alone in a form
  /// whose one operation makes rd (\p rd, as madeRd gives it), over which
  /// the result may be made; or None.
  int inPlace(const Value &v, const Value &other, int rd) const;
  /// rd, in a form whose one operation makes rd and that holds its
  /// registers; else None.
  int madeRd() const;
  /// The next slot of the plan, left unused: its colour gets no host.
  Slot skipSlot();
  /// HostFlags := the host flags, which stay live until the next value,
  /// memory access or test.
  void captureFlags(bool afterTest = false) {
    if (!runtime.target.iccCaptureLeftOut())
      emitFlagCapture(runtime, afterTest);
    liveFlags = true;
  }
  /// The flags of the arithmetic that made \p r, emitted now if it was
  /// emitted without them, captured.
  void captureFlagsOf(Value r);
  /// test \p reg, \p reg: the flags of a logic operation, or of x - 0.
  void emitTest(asmjit::x86::Gp reg);
  asmjit::x86::Gp reg(Value v) {
    VORN_ASSERT(!v.isConstant(), "a constant has no register");
    settle(v);
    return runtime.regalloc.ensureReg(v.handle, v.colour);
  }
  /// A new value in the next slot that is the constant \p k.
  asmjit::x86::Gp materialize(Value r, uint32_t k);
  /// Whether \p v is the operation with 0 whose copy is not emitted.
  bool isAlias(const Value &v) const {
    return alias.pending && v.handle.isVreg() && v.handle.data == alias.result;
  }
  /// Emits the copy of the aliased operand into \p v's register, if \p v
  /// is the alias, before a step reads it there.
  void settle(const Value &v) {
    if (isAlias(v))
      settleAlias();
    if (isLate(v))
      settleLate();
    if (isSum(v))
      settleSum();
  }
  void settleAlias();
  /// Whether \p v is the difference not yet emitted.
  bool isLate(const Value &v) const {
    return late.pending && v.handle.isVreg() && v.handle.data == late.result;
  }
  /// Emits the difference into its register.
  void settleLate();
  /// Whether \p v is the address sum not yet emitted.
  bool isSum(const Value &v) const {
    return sum.pending && v.handle.isVreg() && v.handle.data == sum.result;
  }
  /// Emits the address sum into its register.
  void settleSum();
  /// Whether the instruction is a plain load or store of a byte, halfword
  /// or word, whose one sum is its address and whose access alone reads it.
  bool accessMakesAddress() const;
  Value binary(Op op, Value a, Value b, bool commutes);
  /// Whether the host carry is icc.C where the carry of the instruction
  /// being emitted is read, with no load.
  bool carryLive() const;
  /// Whether x op 0 is x.
  static bool zeroIsIdentity(Op op);
  static uint32_t fold(Op op, uint32_t a, uint32_t b);
  static asmjit::InstId instruction(Op op);
  /// The count in cl, or an immediate of its low five bits.
  Value shift(Op op, Value a, Value n);
  /// The register \p v is read from by a step that changes it not (a
  /// memory access's address, a store's value): an operation with 0 is its
  /// operand's, with no copy.
  asmjit::x86::Gp unchanged(Value v);
  /// Whether the access of a plain byte or halfword form may change its
  /// address register \p address, that of \p a: no guest register is
  /// held there, and nothing reads it after the access.
  bool addressDies(const Value &a, asmjit::x86::Gp address) const;
  /// The access into a new value, extended to 32 bits below a word.
  Value emitLoad(RegSize size, bool isSigned, Value a);
  /// A byte or halfword store's value: the next slot is taken, and the
  /// value stays in its register, whose low bytes the store writes (its
  /// call out zero-extends them); a constant is narrowed.
  Value narrowForStore(Value w, RegSize size);
  uint32_t emitStore(RegSize size, Value a, Value v);
  /// The host register that holds guest register \p rd alone and makes
  /// the address \p a (its register, or a register of its sum), or None.
  int addressHostOf(const Value &a, unsigned rd) const;
  /// The address sum that \p a is, which the access now makes, or null.
  const asmjit::x86::Mem *takeSum(const Value &a);

  Runtime &runtime;
  InstructionState &state;
  const EmitPlan &plan;
  const Slot *next;
  bool liveFlags = false;

  /// The two-address form of the last arithmetic operation, when it was
  /// emitted without its flags: dst := first (unless dst holds it), then
  /// dst op= second.
  struct Unflagged {
    bool pending = false;
    uint64_t result = 0; ///< the value it made
    Op op = Op::Add;
    asmjit::x86::Gp dst;
    bool reload = false;
    asmjit::x86::Gp firstReg; ///< invalid: firstImm
    uint32_t firstImm = 0;
    asmjit::x86::Gp secondReg; ///< invalid: secondImm
    uint32_t secondImm = 0;
  } unflagged;

  /// A difference that no step has read yet: its flags come from a
  /// compare, and its value is emitted only when a step reads it (a
  /// compare's result goes to %g0).
  struct Late {
    bool pending = false;
    uint64_t result = 0;
    asmjit::x86::Gp dst;
    asmjit::x86::Gp first;
    asmjit::x86::Gp secondReg; ///< invalid: secondImm
    uint32_t secondImm = 0;
    bool flagsCaptured = false; ///< the host flags were made by its compare
  } late;

  /// The address of a plain access, left to the access to make where it
  /// needs it: on the hit path of a hinted access, in the scratch register
  /// alone.
  struct Sum {
    bool pending = false;
    uint64_t result = 0;
    asmjit::x86::Gp dst;
    asmjit::x86::Mem at; ///< [first + second]
  } sum;

  /// The value make() is about to give a host may stay an alias.
  bool resultMayStayUnused = false;
  /// The load's value make() is about to give a host takes a register of
  /// its address, which the access reads before it writes the value.
  bool valueOverAddress = false;

  /// The result of an operation with 0, still only in its operand's
  /// register.
  struct Alias {
    bool pending = false;
    uint64_t result = 0;
    unsigned colour = 0; ///< the result's own
    unsigned sourceColour = 0;
  } alias;
};

template <unsigned Size> uint32_t EmitContext::store(Value a, Value v) {
  static_assert(Size < 3, "a pair is stored by storePair");
  if (Size == 2)
    return emitStore(RS_32, a, v);
  return emitStore(RegSize(Size), a, narrowForStore(v, RegSize(Size)));
}

/// Emits one instruction by \p body (context, word) -> 0 or the trap type
/// its fields decide: the instruction's start first, the virtual registers
/// emptied last.
template <class Body>
void emitInstruction(Runtime &runtime, InstructionState &state,
                     const EmitPlan &plan, Body body) {
  uint32_t word = state.instr;
  runtime.assembler.startInstruction();
  EmitContext context(runtime, state, plan);
  HeldRegisters &held = runtime.target.held;
  uint16_t colours = 0;
  for (const Slot &slot : plan.slots)
    if (slot.colour < 16)
      colours = uint16_t(colours | 1u << slot.colour);
  held.chooseHosts(colours, BTTargetInfo::guestRegistersRead(word),
                   BTTargetInfo::guestRegistersWritten(word));
  held.active = held.allowed;
  uint32_t trap = body(context, word);
  held.active = false;
  if (trap) {
    emitTrapCall(runtime, state, trap, context.liveRegs());
    // No code of the run follows the trap.
    held.dropAll();
  } else {
    VORN_ASSERT(context.planUsed(), "");
    VORN_ASSERT(context.flagsLive() || !runtime.target.iccCaptureLeftOut(),
                "an icc left out of HostFlags is not in the host flags");
    held.kept = true;
    if (context.flagsLive())
      runtime.liveFlagsInstr = int64_t(state.instrIndex);
  }
  runtime.regalloc.resetVirtualRegisters();
}

/// Emits form \p F by its semantics.
template <vorn::sparc::FormId F>
void emitSemantics(Runtime &runtime, InstructionState &state,
                   const EmitPlan &plan) {
  static_assert(vorn::sparc::sem::Sem<F>::Defined, "the form has semantics");
  emitInstruction(runtime, state, plan, [](EmitContext &x, uint32_t word) {
    return vorn::sparc::sem::Sem<F>::run(x, word);
  });
}

} // namespace emugen

#endif

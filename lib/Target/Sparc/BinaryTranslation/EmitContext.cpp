//===- EmitContext.cpp - Instruction semantics that emit host code --------===//
//
// Each operation follows the allocator's protocol for x86 two-address
// code: ensureCopyReg puts the copied operand into the result's register
// (a move only when the colours differ) and locks it, ensureReg names the
// other operand's register, both are unlocked, the instruction is emitted
// and the result bound to its register. 32-bit operations leave the upper
// half of every host register 0.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitContext.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

#include <cstddef>
#include <utility>

using namespace asmjit;

namespace emugen {

namespace {

constexpr uint64_t HostFlagOverflow = HostFlagV;

} // namespace

InstId EmitContext::instruction(Op op) {
  static const InstId ids[] = {
      x86::Inst::kIdAdd, x86::Inst::kIdAdc, x86::Inst::kIdSub,
      x86::Inst::kIdSbb, x86::Inst::kIdAnd, x86::Inst::kIdOr,
      x86::Inst::kIdXor, x86::Inst::kIdShl, x86::Inst::kIdShr,
      x86::Inst::kIdSar};
  return ids[unsigned(op)];
}

Slot EmitContext::skipSlot() {
  VORN_ASSERT(next != plan.slots.end(), "");
  return *next++;
}

EmitValue EmitContext::make(RegSize size, bool *copiesSecond, int becomes,
                            const int (&inPlace)[2]) {
  VORN_ASSERT(next != plan.slots.end(), "");
  liveFlags = false;
  Slot slot = *next++;
  HeldRegisters &held = runtime.target.held;
  // A commutative operation may copy the other operand for it (only
  // binary gives a second candidate, and only when the operation commutes).
  int reuse = inPlace[slot.copiesSecond ? 1 : 0];
  if (reuse == HeldRegisters::None && inPlace[slot.copiesSecond ? 0 : 1] !=
                                          HeldRegisters::None) {
    slot.copiesSecond = !slot.copiesSecond;
    reuse = inPlace[slot.copiesSecond ? 1 : 0];
  }
  unsigned colour;
  if (reuse != HeldRegisters::None) {
    held.useHost(slot.colour, unsigned(reuse));
    colour = unsigned(reuse);
    becomes = int((state.instr >> 25) & 31);
  } else if (resultMayStayUnused) {
    colour = held.hostForUnused(slot.colour);
  } else {
    colour = held.hostFor(slot.colour, becomes);
  }
  // The alias's operand or its own register is about to be written.
  if (alias.pending &&
      (colour == alias.sourceColour || colour == alias.colour))
    settleAlias();
  // So are the late difference's operands or its register.
  if (late.pending &&
      (colour == late.dst.id() || colour == late.first.id() ||
       (late.secondReg.isValid() && colour == late.secondReg.id())))
    settleLate();
  // So are the address sum's operands or its register, but for a load's
  // value over its address, which the access reads before it writes.
  if (sum.pending && !valueOverAddress &&
      (colour == sum.dst.id() || colour == sum.at.baseId() ||
       (sum.at.hasIndex() && colour == sum.at.indexId())))
    settleSum();
  // The host of the guest register the value becomes keeps it until the
  // value is written there: a call out of the access stores it from there.
  if (becomes == HeldRegisters::None ||
      held.guestsIn(colour) != 1u << unsigned(becomes))
    runtime.target.releaseHost(colour);
  if (copiesSecond)
    *copiesSecond = slot.copiesSecond;
  else
    VORN_ASSERT(!slot.copiesSecond, "");
  return Value{runtime.regalloc.allocVirtualRegister(size, colour), colour};
}

//===-- Registers ---------------------------------------------------------===//

EmitValue EmitContext::gpr(unsigned n) {
  if (n == 0) {
    // The slot stays unused: %g0 is the constant.
    return Value{constant(0).handle, skipSlot().colour, true};
  }
  HeldRegisters &held = runtime.target.held;
  int heldIn = held.hostOf(n);
  // A host register that holds it and that the plan leaves alone is read
  // in place; the slot stays unused.
  if (heldIn != HeldRegisters::None && !held.planned(unsigned(heldIn))) {
    skipSlot();
    held.readInPlace(unsigned(heldIn));
    return Value{runtime.regalloc.allocVirtualRegister(RS_32, unsigned(heldIn)),
                 unsigned(heldIn)};
  }
  Value v = make(RS_32);
  x86::Gp r = reg(v);
  if (heldIn == HeldRegisters::None) {
    runtime.target.emitGprLoad(r, n);
  } else if (unsigned(heldIn) != v.colour) {
    // The value moves to the slot's register; a dirty one that cannot be
    // held there is stored from where it is.
    if (!HeldRegisters::holdable(v.colour))
      runtime.target.emitHeldWriteBack(n);
    runtime.assembler.mov(r,
                          runtime.regalloc.mapColor(RS_32, unsigned(heldIn)));
    if (held.isDirty(n)) {
      held.holdDirty(n, v.colour);
      return v;
    }
  }
  held.hold(n, v.colour);
  return v;
}

void EmitContext::setGpr(unsigned n, Value v) {
  if (n == 0)
    return;
  HeldRegisters &held = runtime.target.held;
  held.forget(n);
  if (isAlias(v)) {
    if (held.mayHoldDirty(alias.sourceColour)) {
      held.holdDirty(n, alias.sourceColour);
      return;
    }
    x86::Gp source = runtime.regalloc.mapColor(RS_32, alias.sourceColour);
    runtime.target.emitGprStore(n, source);
    held.hold(n, alias.sourceColour);
    return;
  }
  if (v.isConstant()) {
    runtime.target.emitGprStore(n, Imm(v.constant()));
    return;
  }
  x86::Gp r = reg(v);
  if (v.handle.size == RS_32 && held.mayHoldDirty(v.colour)) {
    held.holdDirty(n, v.colour);
    return;
  }
  runtime.target.emitGprStore(n, r);
  if (v.handle.size == RS_32)
    held.hold(n, v.colour);
}

EmitValue EmitContext::gprPair(unsigned n) {
  Value v = make(RS_64);
  // The pair is read from the record.
  runtime.target.emitHeldWriteBack(n & ~1u);
  runtime.target.emitHeldWriteBack(n | 1u);
  runtime.target.emitGprLoad64(reg(v), n);
  return v;
}

void EmitContext::setGprPair(unsigned n, Pair v) {
  settle(v);
  runtime.target.held.forget(n & ~1u);
  runtime.target.held.forget(n | 1u);
  runtime.target.emitGprStore64(n, reg(v));
}

EmitValue EmitContext::fpr(unsigned n) {
  Value v = make(RS_32);
  x86::Gp r = reg(v);
  runtime.target.emitFprLoad(r, n);
  runtime.regalloc.bind(v.handle, r);
  return v;
}

EmitValue EmitContext::fprPair(unsigned n) {
  Value v = make(RS_64);
  x86::Gp r = reg(v);
  runtime.target.emitFprLoad64(r, n);
  runtime.regalloc.bind(v.handle, r);
  return v;
}

void EmitContext::setFpr(unsigned n, Value v) {
  settle(v);
  runtime.target.emitFprStore(n, reg(v));
}

void EmitContext::setFprPair(unsigned n, Pair v) {
  settle(v);
  runtime.target.emitFprStore64(n, reg(v));
}

uint32_t EmitContext::fpException(uint32_t ftt) {
  emitFttWrite(runtime, ftt);
  return TrapFpException;
}

void EmitContext::trapUnlessFpuEnabled() {
  asmjit::x86::Assembler &as = runtime.assembler;
  asmjit::Label enabled = as.newLabel();
  as.test(cpuField(runtime, offsetof(cpu_t, psr), 4),
          asmjit::Imm(int32_t(PsrEf)));
  as.jnz(enabled);
  emitTrapCall(runtime, state, TrapFpDisabled, liveRegs());
  as.bind(enabled);
}

//===-- Operations --------------------------------------------------------===//

bool EmitContext::zeroIsIdentity(Op op) {
  return op == Op::Add || op == Op::Sub || op == Op::Or || op == Op::Xor;
}

uint32_t EmitContext::fold(Op op, uint32_t a, uint32_t b) {
  switch (op) {
  case Op::Add:
    return a + b;
  case Op::Sub:
    return a - b;
  case Op::And:
    return a & b;
  case Op::Or:
    return a | b;
  case Op::Xor:
    return a ^ b;
  default:
    VORN_UNREACHABLE("no folding with the carry or of a shift");
  }
}

x86::Gp EmitContext::materialize(Value r, uint32_t k) {
  Regalloc &ra = runtime.regalloc;
  x86::Gp dst = ra.alloc(r.handle, r.colour);
  runtime.assembler.mov(dst.r32(), Imm(k));
  return dst;
}

void EmitContext::settleLate() {
  x86::Assembler &as = runtime.assembler;
  late.pending = false;
  runtime.target.held.claimHost(late.dst.id());
  // The sub sets the host flags again: still the live ones only if they
  // are its own.
  if (!late.flagsCaptured)
    liveFlags = false;
  as.mov(late.dst.r32(), late.first.r32());
  if (late.secondReg.isValid())
    as.sub(late.dst.r32(), late.secondReg.r32());
  else
    as.sub(late.dst.r32(), Imm(int32_t(late.secondImm)));
}

void EmitContext::settleSum() {
  sum.pending = false;
  runtime.assembler.lea(sum.dst.r32(), sum.at);
}

bool EmitContext::accessMakesAddress() const {
  return BTTargetInfo::isPlainAccess(state.instr);
}

void EmitContext::settleAlias() {
  Regalloc &ra = runtime.regalloc;
  runtime.target.held.claimHost(alias.colour);
  runtime.assembler.mov(ra.mapColor(RS_64, alias.colour),
                        ra.mapColor(RS_64, alias.sourceColour));
  alias.pending = false;
}

int EmitContext::madeRd() const {
  // Forms whose one operation's result is rd: add, and, or, xor, sub,
  // their cc forms, whose icc is the operation's host flags, addx, subx
  // and the shifts.
  uint32_t w = state.instr;
  unsigned op3 = (w >> 19) & 0x3f, rd = (w >> 25) & 31;
  if (w >> 30 != 2 ||
      !(op3 <= 4 || (op3 >= 0x10 && op3 <= 0x14) || op3 == 0x08 ||
        op3 == 0x0c || (op3 >= 0x25 && op3 <= 0x27)) ||
      rd == 0 || !runtime.target.held.deferring)
    return HeldRegisters::None;
  return int(rd);
}

int EmitContext::inPlace(const Value &v, const Value &other, int rd) const {
  const HeldRegisters &held = runtime.target.held;
  if (rd == HeldRegisters::None || v.isConstant() || isAlias(v) ||
      isLate(v) || held.holder(unsigned(rd)) != int(v.colour) ||
      held.guestsIn(v.colour) != 1u << unsigned(rd) ||
      (!other.isConstant() && other.colour == v.colour))
    return HeldRegisters::None;
  return int(v.colour);
}

EmitValue EmitContext::binary(Op op, Value a, Value b, bool commutes) {
  settle(a);
  settle(b);
  bool copiesSecond = false;
  // An operation with 0 makes an alias below and a difference a late one:
  // no code uses their register unless they are settled.
  auto isZero = [](const Value &v) {
    return v.isConstant() && v.constant() == 0;
  };
  resultMayStayUnused =
      (op == Op::Sub && !a.isConstant()) ||
      (zeroIsIdentity(op) &&
       ((isZero(b) && !a.isConstant() && a.colour < 16) ||
        (commutes && isZero(a) && !b.isConstant() && b.colour < 16)));
  // Where a's or b's register holds rd alone, the result may be made over
  // it: rd's old value is read no more.
  // Else rd's own host, whose old value it no longer reads. 0 - b is
  // made over b as its negation.
  bool negates = op == Op::Sub && isZero(a) && !b.isConstant();
  int rd = madeRd();
  Value r = make(RS_32, &copiesSecond, rd,
                 {inPlace(a, b, rd), commutes || negates
                                         ? inPlace(b, a, rd)
                                         : HeldRegisters::None});
  bool mayStayUnused = resultMayStayUnused;
  resultMayStayUnused = false;
  VORN_ASSERT(commutes || negates || !copiesSecond, "");
  Regalloc &ra = runtime.regalloc;
  HitTrackingAssembler &as = runtime.assembler;
  if (copiesSecond && !commutes) {
    // The flags of neg are those of 0 - b.
    unflagged = Unflagged();
    x86::Gp dst = ra.ensureCopyReg(r.handle, r.colour, b.colour);
    ra.unlock(dst);
    as.neg(dst);
    ra.bind(r.handle, dst);
    return r;
  }
  Value copied = copiesSecond ? b : a;
  Value other = copiesSecond ? a : b;
  if (copied.isConstant() && !other.isConstant() && commutes)
    std::swap(copied, other);
  bool aliases = !copied.isConstant() && other.isConstant() &&
                 other.constant() == 0 && zeroIsIdentity(op) &&
                 copied.colour < 16;
  bool lateSub = !aliases && op == Op::Sub && !copied.isConstant() &&
              r.colour != copied.colour &&
              (other.isConstant() || r.colour != other.colour);
  if (mayStayUnused && !aliases && !lateSub)
    runtime.target.held.claimHost(r.colour);
  bool carries = op == Op::Sbb || op == Op::Adc;
  unflagged = Unflagged();
  unflagged.result = r.handle.data;
  unflagged.op = op;

  if (copied.isConstant() && other.isConstant() && !carries) {
    unflagged.dst =
        materialize(r, fold(op, copied.constant(), other.constant()));
    unflagged.pending = true;
    unflagged.reload = true;
    unflagged.firstImm = copied.constant();
    unflagged.secondImm = other.constant();
    ra.bind(r.handle, unflagged.dst);
    return r;
  }

  x86::Gp src;
  if (!other.isConstant())
    src = ra.ensureReg(other.handle, other.colour);
  x86::Gp dst;
  if (copied.isConstant()) {
    VORN_ASSERT(!src.isValid() || r.colour != other.colour, "");
    dst = materialize(r, copied.constant());
  } else if (aliases) {
    // The result is the operand, until a step needs it in its own
    // register; one alias at a time.
    if (alias.pending)
      settleAlias();
    alias = {true, r.handle.data, r.colour, copied.colour};
    ra.bind(r.handle, ra.alloc(r.handle, r.colour));
    return r;
  } else if (op == Op::Add && r.colour != copied.colour &&
             (other.isConstant() || r.colour != other.colour)) {
    // dst := copied + other, its flags made by the two-address form if
    // they are captured.
    dst = ra.alloc(r.handle, r.colour);
    x86::Gp from = ra.ensureReg(copied.handle, copied.colour).r64();
    x86::Mem at = src.isValid()
                      ? x86::ptr(from, src.r64())
                      : x86::ptr(from, int32_t(other.constant()));
    if (accessMakesAddress()) {
      if (sum.pending)
        settleSum();
      sum = {true, r.handle.data, dst, at};
    } else {
      as.lea(dst.r32(), at);
    }
    unflagged = {true, r.handle.data, op, dst, true, from, 0, src,
                 other.isConstant() ? other.constant() : 0};
    ra.bind(r.handle, dst);
    return r;
  } else if (lateSub) {
    // dst := copied - other when a step reads it; a compare makes its
    // flags.
    if (late.pending)
      settleLate();
    dst = ra.alloc(r.handle, r.colour);
    x86::Gp from = ra.ensureReg(copied.handle, copied.colour);
    late = {true, r.handle.data, dst, from, src,
            other.isConstant() ? other.constant() : 0, false};
    ra.bind(r.handle, dst);
    return r;
  } else {
    dst = ra.ensureCopyReg(r.handle, r.colour, copied.colour);
    ra.unlock(dst);
  }
  if (src.isValid())
    ra.unlock(src);
  if (carries)
    emitCarryLoad(runtime, carryLive());
  InstId id = instruction(op);
  if (other.isConstant())
    as.emit(id, dst, Imm(int32_t(other.constant())));
  else
    as.emit(id, dst, src);
  as.flagsMadeFrom(dst, op == Op::And || op == Op::Or || op == Op::Xor);
  ra.bind(r.handle, dst);
  return r;
}

void EmitContext::captureFlagsOf(Value r) {
  if (isLate(r)) {
    BTTargetInfo &target = runtime.target;
    if (target.compareUnseen && target.icc.deferred) {
      // Its branch compares the operands again; nothing reads these flags.
      captureFlags();
      liveFlags = false;
      return;
    }
    x86::Assembler &as = runtime.assembler;
    if (late.secondReg.isValid())
      as.cmp(late.first.r32(), late.secondReg.r32());
    else
      as.cmp(late.first.r32(), Imm(int32_t(late.secondImm)));
    captureFlags();
    late.flagsCaptured = true;
    return;
  }
  if (isAlias(r)) {
    // x + 0 and x - 0 carry and overflow nothing: the flags of x.
    x86::Gp source = runtime.regalloc.mapColor(RS_32, alias.sourceColour);
    emitTest(source);
    captureFlags(true);
    return;
  }
  if (unflagged.pending && r.handle.isVreg() &&
      unflagged.result == r.handle.data) {
    x86::Assembler &as = runtime.assembler;
    x86::Gp dst = unflagged.dst;
    if (unflagged.reload && unflagged.firstReg.isValid())
      as.mov(dst.r64(), unflagged.firstReg.r64());
    else if (unflagged.reload)
      as.mov(dst.r32(), Imm(unflagged.firstImm));
    InstId id = instruction(unflagged.op);
    if (unflagged.secondReg.isValid())
      as.emit(id, dst.r32(), unflagged.secondReg.r32());
    else
      as.emit(id, dst.r32(), Imm(int32_t(unflagged.secondImm)));
    unflagged.pending = false;
  }
  captureFlags();
}

void EmitContext::emitTest(x86::Gp reg) {
  // Left out where the host flags already are the test's, as far as their
  // readers look.
  if (!runtime.assembler.flagsStillFrom(
          reg, !runtime.target.flagsReadByBranchAlone()))
    runtime.assembler.test(reg, reg);
}

bool EmitContext::carryLive() const {
  // addx, subx, addxcc and subxcc read their operands by moves and make
  // the sum with the carry first, so the host flags that the instruction
  // before left live reach the carry's operation unchanged. A delay slot
  // shares its transfer's index and comes after the transfer's test.
  uint32_t w = state.instr;
  unsigned op3 = (w >> 19) & 0x3f;
  return w >> 30 == 2 && (op3 & 0x2b) == 0x08 && !state.inDelaySlot &&
         runtime.liveFlagsInstr >= 0 &&
         uint64_t(runtime.liveFlagsInstr) + 1 == state.instrIndex;
}

EmitValue EmitContext::add(Value a, Value b) {
  return binary(Op::Add, a, b, true);
}
EmitValue EmitContext::addCarry(Value a, Value b) {
  return binary(Op::Adc, a, b, true);
}
EmitValue EmitContext::sub(Value a, Value b) {
  return binary(Op::Sub, a, b, false);
}
EmitValue EmitContext::subBorrow(Value a, Value b) {
  return binary(Op::Sbb, a, b, false);
}
EmitValue EmitContext::bitAnd(Value a, Value b) {
  return binary(Op::And, a, b, true);
}
EmitValue EmitContext::bitOr(Value a, Value b) {
  return binary(Op::Or, a, b, true);
}
EmitValue EmitContext::bitXor(Value a, Value b) {
  return binary(Op::Xor, a, b, true);
}

EmitValue EmitContext::bitNot(Value a) {
  settle(a);
  if (a.isConstant() && a.slotted)
    return Value{constant(~a.constant()).handle, skipSlot().colour, true};
  if (a.isConstant())
    return constant(~a.constant());
  Value r = make(RS_32);
  Regalloc &ra = runtime.regalloc;
  x86::Gp dst = ra.ensureCopyReg(r.handle, r.colour, a.colour);
  ra.unlock(dst);
  runtime.assembler.not_(dst);
  ra.bind(r.handle, dst);
  return r;
}

EmitValue EmitContext::shift(Op op, Value a, Value n) {
  settle(a);
  settle(n);
  int rd = madeRd();
  Value r = make(RS_32, nullptr, rd, {inPlace(a, n, rd), HeldRegisters::None});
  Regalloc &ra = runtime.regalloc;
  x86::Gp dst;
  if (a.isConstant()) {
    VORN_ASSERT(n.isConstant() || r.colour != n.colour, "");
    dst = materialize(r, a.constant());
    ra.lock(dst);
  } else {
    dst = ra.ensureCopyReg(r.handle, r.colour, a.colour);
  }
  if (n.isConstant()) {
    ra.unlock(dst);
    runtime.assembler.emit(instruction(op), dst, Imm(n.constant() & 31));
    // A count of 0 leaves the flags as they were.
    if (n.constant() & 31)
      runtime.assembler.flagsMadeFrom(dst, false);
  } else {
    x86::Gp count = ra.ensureRegInCL(n.handle, n.colour);
    ra.unlock(dst);
    runtime.assembler.emit(instruction(op), dst, count);
  }
  ra.bind(r.handle, dst);
  return r;
}

//===-- Condition codes ---------------------------------------------------===//

void EmitContext::iccFromLogic(Value r) {
  x86::Gp result = isAlias(r)
                       ? runtime.regalloc.mapColor(RS_32, alias.sourceColour)
                       : reg(r);
  emitTest(result);
  captureFlags(true);
}

EmitValue EmitContext::saveIcc() {
  runtime.target.iccToRecord();
  Value saved = make(RS_64);
  runtime.assembler.mov(reg(saved), hostFlags(runtime));
  return saved;
}

void EmitContext::setOverflowIf(Value v) {
  settle(v);
  x86::Assembler &as = runtime.assembler;
  liveFlags = false;
  runtime.target.iccToRecord();
  Label overflow = as.newLabel();
  Label join = as.newLabel();
  as.cmp(reg(v), 0);
  as.je(join);
  as.bind(overflow);
  as.or_(hostFlags(runtime), Imm(HostFlagOverflow));
  as.bind(join);
  runtime.target.iccWritten();
}

uint32_t EmitContext::trapIfOverflow(Icc saved, uint32_t trap) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  liveFlags = false;
  runtime.target.iccToRecord();
  Label trapLabel = as.newLabel();
  Label writeBack = as.newLabel();
  // V read back from HostFlags into the byte register of the flag.
  Value flag = make(RS_8);
  x86::Gp flagReg = ra.alloc(flag.handle, flag.colour);
  ra.lock(flagReg);
  Value loaded = make(RS_64);
  as.mov(reg(loaded), hostFlags(runtime));
  Value shifted = make(RS_64);
  x86::Gp s = ra.ensureCopyReg(shifted.handle, shifted.colour, loaded.colour);
  ra.unlock(s);
  as.shr(s, __builtin_ctz(HostFlagOverflow));
  ra.bind(shifted.handle, s);
  Value low = make(RS_32);
  emitLowWord(runtime, reg(low), reg(shifted));
  Value bit = make(RS_32);
  x86::Gp b = ra.ensureCopyReg(bit.handle, bit.colour, low.colour);
  ra.unlock(b);
  as.and_(b, 1);
  ra.bind(bit.handle, b);
  VORN_ASSERT(bit.colour == flag.colour, "");
  ra.unlock(flagReg);

  as.cmp(flagReg, 0);
  as.je(writeBack);
  as.bind(trapLabel);
  as.mov(hostFlags(runtime), reg(saved));
  emitTrapCall(runtime, state, trap, liveRegs());
  as.bind(writeBack);
  return 0;
}

//===-- Memory ------------------------------------------------------------===//

EmitValue EmitContext::narrowForStore(Value w, RegSize size) {
  // The slot's register is not written: what it holds stays held.
  VORN_ASSERT(next != plan.slots.end(), "");
  ++next;
  if (w.isConstant())
    return constant(w.constant() & (size == RS_8 ? 0xff : 0xffff));
  return w;
}

x86::Gp EmitContext::unchanged(Value v) {
  if (isSum(v))
    return sum.dst;
  if (isAlias(v))
    return runtime.regalloc.mapColor(RS_32, alias.sourceColour);
  return reg(v);
}

bool EmitContext::addressDies(const Value &a, x86::Gp address) const {
  // The plain byte and halfword forms read their address once: ldub,
  // lduh, ldsb, ldsh, stb, sth.
  uint32_t w = state.instr;
  unsigned op3 = (w >> 19) & 0x3f;
  if (w >> 30 != 3 || !(op3 == 0x01 || op3 == 0x02 || op3 == 0x05 ||
                        op3 == 0x06 || op3 == 0x09 || op3 == 0x0a))
    return false;
  // Its register holds no guest register: it is the instruction's own.
  return !isAlias(a) && !runtime.target.held.guestsIn(address.id());
}

EmitValue EmitContext::emitLoad(RegSize size, bool isSigned, Value a) {
  if (!isAlias(a) && !isSum(a))
    settle(a);
  // An integer load's value becomes rd: ld, ldub, lduh, ldsb, ldsh.
  uint32_t w = state.instr;
  unsigned op3 = (w >> 19) & 0x3f, rd = (w >> 25) & 31;
  bool toRd = w >> 30 == 3 && size != RS_64 && rd != 0 &&
              (op3 <= 0x02 || op3 == 0x09 || op3 == 0x0a);
  // Where rd's host, holding rd alone, makes the address, the value goes
  // there: rd's old value is read no more.
  int over = toRd ? addressHostOf(a, rd) : HeldRegisters::None;
  valueOverAddress = over != HeldRegisters::None;
  Value v = make(size == RS_64 ? RS_64 : RS_32, nullptr,
                 toRd ? int(rd) : HeldRegisters::None,
                 {over, HeldRegisters::None});
  valueOverAddress = false;
  x86::Gp out = reg(v);
  x86::Gp access = runtime.regalloc.mapColor(size, v.colour);
  x86::Gp address = unchanged(a);
  const x86::Mem *made = takeSum(a);
  runtime.target.emitMemLoad(state, size, access, address, liveRegs(),
                             isSigned, addressDies(a, address), made);
  runtime.regalloc.bind(v.handle, out);
  return v;
}

int EmitContext::addressHostOf(const Value &a, unsigned rd) const {
  const HeldRegisters &held = runtime.target.held;
  int h = held.holder(rd);
  if (h == HeldRegisters::None || held.guestsIn(unsigned(h)) != 1u << rd ||
      a.isConstant() || isAlias(a) || isLate(a))
    return HeldRegisters::None;
  if (isSum(a))
    return int(sum.at.baseId()) == h ||
                   (sum.at.hasIndex() && int(sum.at.indexId()) == h)
               ? h
               : HeldRegisters::None;
  return int(a.colour) == h ? h : HeldRegisters::None;
}

const x86::Mem *EmitContext::takeSum(const Value &a) {
  if (!isSum(a))
    return nullptr;
  sum.pending = false;
  return &sum.at;
}

uint32_t EmitContext::emitStore(RegSize size, Value a, Value v) {
  liveFlags = false;
  x86::Gp address = unchanged(a);
  if (v.isConstant()) {
    bool dies = addressDies(a, address);
    runtime.target.emitMemStore(state, size, address, Imm(v.constant()),
                                liveRegs(), dies, takeSum(a));
  } else if (size == RS_64) {
    runtime.target.emitMemStore(state, size, address, reg(v), liveRegs());
  } else {
    x86::Gp value = unchanged(v);
    bool dies = addressDies(a, address) && value.id() != address.id();
    runtime.target.emitMemStore(state, size, address, value, liveRegs(), dies,
                                takeSum(a));
  }
  return 0;
}

uint32_t EmitContext::storePair(Value a, Pair v) {
  return emitStore(RS_64, a, v);
}

} // namespace emugen

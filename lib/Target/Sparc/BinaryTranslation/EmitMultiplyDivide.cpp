//===- EmitMultiplyDivide.cpp - The multiply and divide forms -------------===//
//
// The host's one-operand div ties its operands to rax and rdx, and rdx is
// pcBaseReg: it is bracketed by push rdx and pop rdx, its result moved out
// of rax and rdx into colour registers in between. That fixed sequence is
// written out here rather than through the value context.
//
// Multiply forms the 64-bit product by the host's 64-bit two-operand imul
// of the operands extended to 64 bits, by their signs for smul and by zeros
// for umul: the low 64 bits of either product are exact, as both products
// fit in 64 bits. rd takes the low word and Y the high word, rd first.
//
// The unsigned divide divides Y:rs1 by the zero-extended divisor with rdx
// 0, so the host div cannot fault; a quotient of 2^32 or more gives
// 0xFFFFFFFF, with V and N set in the cc form. The signed divide is described at its emitter. A zero divisor takes
// division_by_zero before anything is written; an immediate divisor of 0 is
// known while translating, and the instruction becomes the trap alone.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitSequences.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcTraps.h"

using namespace asmjit;
using namespace vorn::sparc::sem;

namespace emugen {

namespace {

constexpr int NoRegister = -1;

x86::Mem yRegister(Runtime &runtime) {
  return cpuField(runtime, offsetof(cpu_t, asr), 4);
}

/// A constant of the instruction's fields.
Value fieldConstant(uint32_t k) { return Value{VK_Constant, RS_32, k}; }

/// Guest register \p n for reading: a host register that holds it and
/// that the instruction leaves alone, else the host of \p colour loaded
/// with it (from a host register that holds it when one does), which then
/// holds it.
x86::Gp emitGprRead(Runtime &runtime, unsigned colour, unsigned n) {
  HeldRegisters &held = runtime.target.held;
  int heldIn = held.hostOf(n);
  if (heldIn != HeldRegisters::None && !held.planned(unsigned(heldIn))) {
    held.readInPlace(unsigned(heldIn));
    return runtime.regalloc.mapColor(RS_32, unsigned(heldIn));
  }
  unsigned id = held.hostFor(colour);
  x86::Gp dst = runtime.regalloc.mapColor(RS_32, id);
  if (unsigned(heldIn) != id)
    runtime.target.releaseHost(id);
  if (heldIn == HeldRegisters::None) {
    runtime.target.emitGprLoad(dst, n);
  } else if (unsigned(heldIn) != id) {
    runtime.assembler.mov(dst,
                          runtime.regalloc.mapColor(RS_32, unsigned(heldIn)));
    if (held.isDirty(n)) {
      held.holdDirty(n, id);
      return dst;
    }
  }
  held.hold(n, id);
  return dst;
}

struct MultiplyShape {
  bool cc;
  bool isSigned; ///< imul instead of mul
  unsigned rs1Colour;
  int rs2Colour; ///< NoRegister: simm13 as a constant
};

void emitMultiply(Runtime &runtime, InstructionState &state,
                  const MultiplyShape &shape) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  BTTargetInfo &target = runtime.target;
  constexpr unsigned ProductColour = 8;

  uint32_t w = state.instr;
  // The operands are read from host registers that hold them, and rd is
  // left held in the product register, as the value context does.
  HeldRegisters &held = target.held;
  uint16_t colours = uint16_t(1u << shape.rs1Colour | 1u << ProductColour);
  if (shape.rs2Colour != NoRegister)
    colours = uint16_t(colours | 1u << shape.rs2Colour);
  held.chooseHosts(colours, BTTargetInfo::guestRegistersRead(w),
                   BTTargetInfo::guestRegistersWritten(w));
  held.active = held.allowed;
  runtime.assembler.startInstruction();

  x86::Gp a = emitGprRead(runtime, shape.rs1Colour, rs1Field(w));
  x86::Gp b;
  if (shape.rs2Colour != NoRegister)
    b = emitGprRead(runtime, unsigned(shape.rs2Colour), rs2Field(w));
  // rax, the scratch register, takes the extended second operand.
  if (!b.isValid() && shape.isSigned)
    as.mov(x86::rax, Imm(int64_t(int32_t(simm13(w)))));
  else if (!b.isValid())
    as.mov(x86::eax, Imm(uint32_t(simm13(w))));
  else if (shape.isSigned)
    as.movsxd(x86::rax, b.r32());
  else
    as.mov(x86::eax, b.r32());
  // The product replaces rd in a host register that holds rd alone (an
  // operand that is rd, read by now), so that rd stays where it was held.
  unsigned rd = rdField(w);
  int rdHost = held.hostOf(rd);
  unsigned productColour;
  if (rd != 0 && rdHost != HeldRegisters::None &&
      held.guestsIn(unsigned(rdHost)) == 1u << rd) {
    held.forget(rd);
    held.useHost(ProductColour, unsigned(rdHost));
    productColour = unsigned(rdHost);
  } else {
    productColour = held.hostFor(ProductColour);
  }
  Value product = ra.allocVirtualRegister(RS_64, productColour);
  x86::Gp p = ra.ensureReg(product, productColour);
  target.releaseHost(p.id());
  if (shape.isSigned)
    as.movsxd(p, a.r32());
  else
    as.mov(p.r32(), a.r32());
  // Without cc the product is made in rax, and the product register takes
  // rd by a move, zero-extended as every held register is, which the host
  // makes without an operation; the flag capture of the cc forms needs
  // rax, so they make it in the product register and zero-extend it last.
  VORN_ASSERT(p.id() != x86::Gp::kIdAx, "the product needs rax apart");
  x86::Gp scratch = x86::rax;
  x86::Gp whole = shape.cc ? p : scratch;
  as.imul(whole, shape.cc ? scratch : p);
  if (shape.cc) {
    as.test(p.r32(), p.r32());
    emitFlagCapture(runtime, true);
  } else {
    as.mov(p.r32(), x86::eax);
  }
  bool deferred = rd != 0 && held.mayHoldDirty(p.id());
  if (!deferred)
    target.emitGprStore(rd, p.r32());
  // A loop that keeps Y in the frame (BTTargetInfo::yDeferred) takes the
  // whole product there.
  if (target.yDeferred) {
    as.mov(x86::qword_ptr(x86::rbp, BTTargetInfo::YSlot), whole);
  } else if (shape.cc) {
    as.rorx(x86::rax, p, 32);
    as.mov(yRegister(runtime), x86::eax);
  } else {
    as.shr(x86::rax, 32);
    as.mov(yRegister(runtime), x86::eax);
  }
  held.forget(rd);
  if (rd != 0) {
    if (shape.cc)
      as.mov(p.r32(), p.r32());
    if (deferred)
      held.holdDirty(rd, p.id());
    else
      held.hold(rd, p.id());
  }
  held.kept = held.active;
  held.active = false;
  ra.resetVirtualRegisters();
}

struct DivideShape {
  bool cc;
  int rs2Colour;           ///< NoRegister: simm13 as a constant
  unsigned divisorColour;  ///< rs2's colour, or the constant's
  unsigned yColour;        ///< Y as read; later the widened rs1 in cc forms
  unsigned shiftedYColour; ///< Y << 32
  unsigned quotientColour;
  uint64_t trapLiveRegs;
};

void emitDivide(Runtime &runtime, InstructionState &state,
                const DivideShape &shape) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  BTTargetInfo &target = runtime.target;
  constexpr unsigned Rs1Colour = 3, WidenedYColour = 3, WidenedRs1Colour = 9,
                     DividendColour = 3, LowColour = 3, ResultColour = 3,
                     ConstantResultColour = 8;

  Label trapLabel = as.newLabel();
  Label division = as.newLabel();
  Label overflow = as.newLabel();
  Label join = as.newLabel();
  uint32_t w = state.instr;
  bool immediate = shape.rs2Colour == NoRegister;
  VORN_ASSERT(shape.divisorColour != unsigned(BTTargetInfo::StepsHost) ||
                  target.stepsInRecord,
              "a block with this divide keeps its steps in the record");
  Value y = ra.allocVirtualRegister(RS_32, shape.yColour);
  Value widenedY, shiftedY, rs1, widenedRs1, rs2;
  if (shape.cc) {
    widenedY = ra.allocVirtualRegister(RS_64, WidenedYColour);
    shiftedY = ra.allocVirtualRegister(RS_64, shape.shiftedYColour);
    rs1 = ra.allocVirtualRegister(RS_32, Rs1Colour);
    widenedRs1 = ra.allocVirtualRegister(RS_64, WidenedRs1Colour);
    if (!immediate)
      rs2 = ra.allocVirtualRegister(RS_32, unsigned(shape.rs2Colour));
  } else {
    rs1 = ra.allocVirtualRegister(RS_32, Rs1Colour);
    if (!immediate)
      rs2 = ra.allocVirtualRegister(RS_32, unsigned(shape.rs2Colour));
    widenedRs1 = ra.allocVirtualRegister(RS_64, WidenedRs1Colour);
    widenedY = ra.allocVirtualRegister(RS_64, WidenedYColour);
    shiftedY = ra.allocVirtualRegister(RS_64, shape.shiftedYColour);
  }
  Value dividend = ra.allocVirtualRegister(RS_64, DividendColour);
  Value quotient = ra.allocVirtualRegister(RS_64, shape.quotientColour);
  Value low = ra.allocVirtualRegister(RS_32, LowColour);
  Value result = ra.allocVirtualRegister(RS_32, ResultColour);
  runtime.assembler.startInstruction();

  x86::Gp yReg = ra.ensureReg(y, shape.yColour);
  as.mov(yReg, yRegister(runtime));
  // Y << 32, and rs1 zero-extended into the second half of the dividend.
  auto widenAndShift = [&] {
    x86::Gp wy = ra.ensureReg(widenedY, WidenedYColour);
    as.mov(wy.r32(), yReg);
    x86::Gp sy = ra.ensureCopyReg(shiftedY, shape.shiftedYColour,
                                  WidenedYColour);
    ra.unlock(sy);
    as.shl(sy, 32);
    ra.bind(shiftedY, sy);
  };
  auto widenRs1 = [&] {
    x86::Gp wr = ra.ensureReg(widenedRs1, WidenedRs1Colour);
    as.mov(wr.r32(), ra.ensureReg(rs1, Rs1Colour));
  };
  if (shape.cc)
    widenAndShift();
  target.emitGprLoad(ra.ensureReg(rs1, Rs1Colour), rs1Field(w));
  if (shape.cc)
    widenRs1();
  x86::Gp divisor;
  if (!immediate) {
    divisor = ra.ensureReg(rs2, unsigned(shape.rs2Colour));
    target.emitGprLoad(divisor, rs2Field(w));
    as.cmp(divisor, 0);
    as.jne(division);
  }
  if (!immediate || simm13(w) == 0) {
    as.bind(trapLabel);
    emitTrapCall(runtime, state, TrapDivisionByZero, shape.trapLiveRegs);
    if (immediate) {
      ra.resetVirtualRegisters();
      return;
    }
  }
  as.bind(division);
  if (!shape.cc) {
    widenRs1();
    widenAndShift();
  }
  x86::Gp d = ra.ensureCopyReg(dividend, DividendColour, shape.shiftedYColour);
  ra.unlock(d);
  as.or_(d, ra.ensureReg(widenedRs1, WidenedRs1Colour));
  ra.bind(dividend, d);
  as.mov(x86::rax, d);
  if (immediate) {
    divisor = ra.ensureReg(fieldConstant(simm13(w)), shape.divisorColour);
    as.mov(divisor, Imm(int32_t(simm13(w))));
  }
  as.push(x86::rdx);
  as.mov(x86::rdx, 0);
  as.mov(divisor, divisor);
  as.div(divisor.r64());
  x86::Gp q = ra.ensureReg(quotient, shape.quotientColour);
  as.mov(q, x86::rax);
  as.pop(x86::rdx);

  x86::Gp l = ra.ensureReg(low, LowColour);
  emitLowWord(runtime, l, q);
  if (shape.cc) {
    as.test(l, l);
    runtime.target.emitIccCapture(true, true);
  }
  as.mov(x86::rax, Imm(0x100000000ull));
  as.cmp(q, x86::rax);
  ra.bindBlockArg(result, low, ResultColour, LowColour);
  as.jb(join);
  as.bind(overflow);
  if (shape.cc) {
    as.or_(hostFlags(runtime), Imm(HostFlagN | HostFlagV));
    as.and_(hostFlags(runtime), Imm(~int64_t(HostFlagZ)));
  }
  ra.bindBlockArgConst(result, fieldConstant(0xFFFFFFFFu), ResultColour,
                       ConstantResultColour, Imm(0xFFFFFFFFu));
  as.bind(join);
  target.emitGprStore(rdField(w), ra.ensureReg(result, ResultColour));
  ra.resetVirtualRegisters();
}

/// sdiv and sdivcc. The dividend Y:rs1 and the sign-extended divisor go to
/// the host's 64-bit idiv; -2^63 / -1, the one quotient idiv faults on, is
/// tested first and saturates like any quotient above 2^31 - 1. A quotient
/// outside the 32-bit signed range gives 0x7FFFFFFF or 0x80000000, with V
/// set in the cc form; N and Z come from the 32-bit result.
void emitSignedDivide(Runtime &runtime, InstructionState &state, bool cc,
                      bool immediate) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  BTTargetInfo &target = runtime.target;
  constexpr unsigned Rs1Colour = 3, DividendColour = 8, QuotientColour = 9,
                     DivisorColour = 10, ResultColour = 11;
  constexpr uint64_t TrapLiveRegs = 0xFFF;

  Label division = as.newLabel();
  Label positiveOverflow = as.newLabel();
  Label negativeOverflow = as.newLabel();
  Label inRange = as.newLabel();
  Label join = as.newLabel();
  uint32_t w = state.instr;
  Value rs1 = ra.allocVirtualRegister(RS_32, Rs1Colour);
  Value divisorValue = immediate
                           ? fieldConstant(simm13(w))
                           : ra.allocVirtualRegister(RS_32, DivisorColour);
  Value dividend = ra.allocVirtualRegister(RS_64, DividendColour);
  Value quotient = ra.allocVirtualRegister(RS_64, QuotientColour);
  Value result = ra.allocVirtualRegister(RS_32, ResultColour);
  runtime.assembler.startInstruction();

  if (immediate && simm13(w) == 0) {
    emitTrapCall(runtime, state, TrapDivisionByZero, TrapLiveRegs);
    ra.resetVirtualRegisters();
    return;
  }
  x86::Gp a = ra.ensureReg(rs1, Rs1Colour);
  target.emitGprLoad(a, rs1Field(w));
  x86::Gp d = ra.ensureReg(divisorValue, DivisorColour);
  if (immediate) {
    as.mov(d.r64(), Imm(int64_t(int32_t(simm13(w)))));
  } else {
    target.emitGprLoad(d, rs2Field(w));
    as.test(d.r32(), d.r32());
    as.jne(division);
    emitTrapCall(runtime, state, TrapDivisionByZero, TrapLiveRegs);
    as.bind(division);
    as.movsxd(d.r64(), d.r32());
  }
  x86::Gp n = ra.ensureReg(dividend, DividendColour);
  as.mov(n.r32(), yRegister(runtime));
  as.shl(n.r64(), 32);
  as.mov(x86::eax, a.r32());
  as.or_(n.r64(), x86::rax);
  x86::Gp r = ra.ensureReg(result, ResultColour);
  if (!immediate || int32_t(simm13(w)) == -1) {
    Label ordinary = as.newLabel();
    as.cmp(d.r64(), -1);
    as.jne(ordinary);
    as.mov(x86::rax, Imm(INT64_MIN));
    as.cmp(n.r64(), x86::rax);
    as.je(positiveOverflow);
    as.bind(ordinary);
  }
  as.push(x86::rdx);
  as.mov(x86::rax, n.r64());
  as.cqo();
  as.idiv(d.r64());
  x86::Gp q = ra.ensureReg(quotient, QuotientColour);
  as.mov(q.r64(), x86::rax);
  as.pop(x86::rdx);
  as.movsxd(x86::rax, q.r32());
  as.cmp(x86::rax, q.r64());
  as.je(inRange);
  as.test(q.r64(), q.r64());
  as.js(negativeOverflow);

  // Each way sets r, then N and Z from it; the overflows add V.
  auto finish = [&](bool overflow) {
    if (cc) {
      as.test(r.r32(), r.r32());
      runtime.target.emitIccCapture(true, true);
      if (overflow)
        as.or_(hostFlags(runtime), Imm(HostFlagV));
    }
    as.jmp(join);
  };
  as.bind(positiveOverflow);
  as.mov(r.r32(), Imm(0x7FFFFFFF));
  finish(true);
  as.bind(negativeOverflow);
  as.mov(r.r32(), Imm(0x80000000u));
  finish(true);
  as.bind(inRange);
  as.mov(r.r32(), q.r32());
  finish(false);
  as.bind(join);
  target.emitGprStore(rdField(w), r);
  ra.resetVirtualRegisters();
}

} // namespace

void emit_umul_ri(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {false, false, 3, NoRegister});
}
void emit_umul_rr(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {false, false, 10, 3});
}
void emit_umulcc_ri(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {true, false, 3, NoRegister});
}
void emit_umulcc_rr(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {true, false, 9, 3});
}

void emit_smul_ri(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {false, true, 3, NoRegister});
}
void emit_smul_rr(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {false, true, 10, 3});
}
void emit_smulcc_ri(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {true, true, 3, NoRegister});
}
void emit_smulcc_rr(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {true, true, 9, 3});
}

void emit_udiv_ri(Runtime &runtime, InstructionState &state) {
  emitDivide(runtime, state, {false, NoRegister, 13, 8, 8, 8, 0xF1FF});
}
void emit_udiv_rr(Runtime &runtime, InstructionState &state) {
  emitDivide(runtime, state, {false, 10, 10, 8, 8, 8, 0xE5FF});
}
void emit_udivcc_ri(Runtime &runtime, InstructionState &state) {
  emitDivide(runtime, state, {true, NoRegister, 13, 9, 10, 9, 0x3A7F7});
}
void emit_udivcc_rr(Runtime &runtime, InstructionState &state) {
  emitDivide(runtime, state, {true, 10, 10, 9, 11, 9, 0x68FF7});
}


void emit_sdiv_ri(Runtime &runtime, InstructionState &state) {
  emitSignedDivide(runtime, state, false, true);
}
void emit_sdiv_rr(Runtime &runtime, InstructionState &state) {
  emitSignedDivide(runtime, state, false, false);
}
void emit_sdivcc_ri(Runtime &runtime, InstructionState &state) {
  emitSignedDivide(runtime, state, true, true);
}
void emit_sdivcc_rr(Runtime &runtime, InstructionState &state) {
  emitSignedDivide(runtime, state, true, false);
}
} // namespace emugen

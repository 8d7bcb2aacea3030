//===- EmitMultiplyDivide.cpp - umul, umulcc, udiv and udivcc -------------===//
//
// The host's one-operand mul and div tie their operands to rax and rdx, and
// rdx is pcBaseReg: each is bracketed by push rdx and pop rdx, its result
// moved out of rax and rdx into colour registers in between. That fixed
// sequence is written out here rather than through the value context.
//
// Multiply forms the 64-bit product; rd takes the low word and Y the high
// word, rd first. Divide divides Y:rs1 by the zero-extended divisor with
// rdx 0, so the host div cannot fault; a quotient of 2^32 or more gives
// 0xFFFFFFFF, with V and N set in the cc form. A zero divisor takes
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

struct MultiplyShape {
  bool cc;
  unsigned rs1Colour;
  int rs2Colour; ///< NoRegister: simm13 as a constant at colour 9
};

void emitMultiply(Runtime &runtime, InstructionState &state,
                  const MultiplyShape &shape) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  BTTargetInfo &target = runtime.target;
  constexpr unsigned ConstantColour = 9, ProductColour = 8, LowColour = 3,
                     ShiftedColour = 3, HighColour = 10;

  state.instrLabel = as.newLabel();
  uint32_t w = state.instr;
  Value rs1 = ra.allocVirtualRegister(RS_32, shape.rs1Colour);
  Value rs2;
  if (shape.rs2Colour != NoRegister)
    rs2 = ra.allocVirtualRegister(RS_32, unsigned(shape.rs2Colour));
  Value product = ra.allocVirtualRegister(RS_64, ProductColour);
  Value low = ra.allocVirtualRegister(RS_32, LowColour);
  Value shifted = ra.allocVirtualRegister(RS_64, ShiftedColour);
  Value high = ra.allocVirtualRegister(RS_32, HighColour);
  as.bind(state.instrLabel);

  x86::Gp a = ra.ensureReg(rs1, shape.rs1Colour);
  target.emitGprLoad(a, rs1Field(w));
  x86::Gp b;
  if (rs2.isValid()) {
    b = ra.ensureReg(rs2, unsigned(shape.rs2Colour));
    target.emitGprLoad(b, rs2Field(w));
  }
  as.push(x86::rdx);
  as.mov(x86::eax, a);
  if (!rs2.isValid()) {
    b = ra.ensureReg(fieldConstant(simm13(w)), ConstantColour);
    as.mov(b, Imm(int32_t(simm13(w))));
  }
  as.mul(b);
  as.shl(x86::rdx, 32);
  as.or_(x86::rdx, x86::rax);
  x86::Gp p = ra.ensureReg(product, ProductColour);
  as.mov(p, x86::rdx);
  as.pop(x86::rdx);

  x86::Gp l = ra.ensureReg(low, LowColour);
  emitLowWord(runtime, l, p);
  if (shape.cc) {
    as.test(l, l);
    emitFlagCapture(runtime);
  }
  target.emitGprStore(rdField(w), l);

  x86::Gp s = ra.ensureCopyReg(shifted, ShiftedColour, ProductColour);
  ra.unlock(s);
  as.shr(s, 32);
  ra.bind(shifted, s);
  x86::Gp h = ra.ensureReg(high, HighColour);
  emitLowWord(runtime, h, s);
  as.mov(yRegister(runtime), h);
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

  state.instrLabel = as.newLabel();
  Label trapLabel = as.newLabel();
  Label division = as.newLabel();
  Label overflow = as.newLabel();
  Label join = as.newLabel();
  uint32_t w = state.instr;
  bool immediate = shape.rs2Colour == NoRegister;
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
  as.bind(state.instrLabel);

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
    emitFlagCapture(runtime);
  }
  as.mov(x86::rax, Imm(0x100000000ull));
  as.cmp(q, x86::rax);
  ra.bindBlockArg(result, low, ResultColour, LowColour);
  as.jb(join);
  as.bind(overflow);
  if (shape.cc) {
    as.or_(hostFlags(runtime), Imm(0x880));
    as.and_(hostFlags(runtime), Imm(-0x41));
  }
  ra.bindBlockArgConst(result, fieldConstant(0xFFFFFFFFu), ResultColour,
                       ConstantResultColour, Imm(0xFFFFFFFFu));
  as.bind(join);
  target.emitGprStore(rdField(w), ra.ensureReg(result, ResultColour));
  ra.resetVirtualRegisters();
}

} // namespace

void emit_umul_ri(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {false, 3, NoRegister});
}
void emit_umul_rr(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {false, 10, 3});
}
void emit_umulcc_ri(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {true, 3, NoRegister});
}
void emit_umulcc_rr(Runtime &runtime, InstructionState &state) {
  emitMultiply(runtime, state, {true, 9, 3});
}

void emit_udiv_ri(Runtime &runtime, InstructionState &state) {
  emitDivide(runtime, state, {false, NoRegister, 13, 8, 8, 8, 0xF1FF});
}
void emit_udiv_rr(Runtime &runtime, InstructionState &state) {
  emitDivide(runtime, state, {false, 10, 10, 8, 8, 8, 0xE5FF});
}
void emit_udivcc_ri(Runtime &runtime, InstructionState &state) {
  emitDivide(runtime, state, {true, NoRegister, 14, 9, 10, 9, 0x3C7F7});
}
void emit_udivcc_rr(Runtime &runtime, InstructionState &state) {
  emitDivide(runtime, state, {true, 10, 10, 9, 11, 9, 0x68FF7});
}

} // namespace emugen

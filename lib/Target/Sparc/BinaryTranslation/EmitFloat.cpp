//===- EmitFloat.cpp - Floating-point arithmetic, compares, conversions ---===//
//
// Each form loads its sources from the floating-point registers as raw
// patterns, a single into a 32-bit register and a double into a 64-bit
// one, runs the target's floating-point operation, stores the result to
// %f(rd) (a compare has none: its routine writes fcc) and brings FSR up to
// date with the operation's exceptions; fitod, which raises none, only
// clears cexc. An odd register named as a double is fp_exception with ftt
// invalid_fp_register, as in the semantics, decided while translating.
// With PSR.EF clear or an FSR that asks for another rounding or for IEEE
// traps, the form runs by its semantics instead (FloatFallback.h); so does
// a form with an odd double register, whose trap depends on PSR.EF.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitSequences.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/BinaryTranslation/FloatFallback.h"
#include "Target/Sparc/Semantics/Float.h"
#include "Target/Sparc/SparcTraps.h"

using namespace asmjit;
using namespace vorn::sparc::sem;

namespace emugen {

namespace {

constexpr unsigned FirstColour = 8, SecondColour = 9, ResultColour = 10;
constexpr uint64_t NoLiveRegisters = 0;

using Binary = void (BTTargetInfo::*)(x86::Gp, x86::Gp, x86::Gp, uint64_t);
using Unary = void (BTTargetInfo::*)(x86::Gp, x86::Gp, uint64_t);
using Compare = void (BTTargetInfo::*)(x86::Gp, x86::Gp, uint64_t);

/// The operands of one form: which sources it reads, which are doubles.
struct FloatShape {
  bool rs1Read;
  bool rdWritten;
  bool rs1Double, rs2Double, rdDouble;
};

class FloatEmission {
public:
  FloatEmission(Runtime &runtime, InstructionState &state,
                const FloatShape &shape, void *fallback)
      : runtime(runtime), state(state), shape(shape), fallback(fallback),
        w(state.instr) {}

  /// The fallback alone when a double names an odd register, else the
  /// fallback test, the operand loads and \p operation (dst, rs1, rs2),
  /// then the store and the FSR update.
  template <class Operation> void emit(Operation operation, bool raises) {
    Regalloc &ra = runtime.regalloc;
    x86::Assembler &as = runtime.assembler;
    unsigned doubles = 0;
    if (shape.rdDouble && shape.rdWritten)
      doubles |= DoubleRd;
    if (shape.rs1Double && shape.rs1Read)
      doubles |= DoubleRs1;
    if (shape.rs2Double)
      doubles |= DoubleRs2;
    Value first, second, result;
    if (shape.rs1Read)
      first = ra.allocVirtualRegister(width(shape.rs1Double), FirstColour);
    second = ra.allocVirtualRegister(width(shape.rs2Double), SecondColour);
    if (shape.rdWritten)
      result = ra.allocVirtualRegister(width(shape.rdDouble), ResultColour);
    runtime.assembler.startInstruction();
    if (oddDoubleRegister(w, doubles)) {
      emitFloatFallbackCall(runtime, state, fallback, NoLiveRegisters);
      ra.resetVirtualRegisters();
      return;
    }
    Label slow = as.newLabel(), done = as.newLabel();
    emitFloatFallbackTest(runtime, slow, true);
    x86::Gp a, b, d;
    if (shape.rs1Read)
      a = load(first, FirstColour, rs1Field(w), shape.rs1Double);
    b = load(second, SecondColour, rs2Field(w), shape.rs2Double);
    if (shape.rdWritten)
      d = ra.ensureReg(result, ResultColour);
    operation(runtime.target, d, a, b);
    if (shape.rdWritten) {
      if (shape.rdDouble)
        runtime.target.emitFprStore64(rdField(w), d);
      else
        runtime.target.emitFprStore(rdField(w), d);
    }
    if (raises)
      runtime.target.emitFSyncE(0);
    else
      runtime.target.emitFSync(0);
    as.jmp(done);
    as.bind(slow);
    emitFloatFallbackCall(runtime, state, fallback, NoLiveRegisters);
    as.bind(done);
    ra.resetVirtualRegisters();
  }

private:
  static RegSize width(bool isDouble) { return isDouble ? RS_64 : RS_32; }

  x86::Gp load(Value v, unsigned colour, unsigned n, bool isDouble) {
    x86::Gp r = runtime.regalloc.ensureReg(v, colour);
    if (isDouble)
      runtime.target.emitFprLoad64(r, n);
    else
      runtime.target.emitFprLoad(r, n);
    return r;
  }

  Runtime &runtime;
  InstructionState &state;
  const FloatShape &shape;
  void *fallback;
  uint32_t w;
};

constexpr FloatShape Singles{true, true, false, false, false};
constexpr FloatShape Doubles{true, true, true, true, true};
constexpr FloatShape SinglesToDouble{true, true, false, false, true};

void emitBinary(Runtime &runtime, InstructionState &state,
                const FloatShape &shape, Binary operation, void *fallback) {
  FloatEmission(runtime, state, shape, fallback)
      .emit(
          [operation](BTTargetInfo &t, x86::Gp d, x86::Gp a, x86::Gp b) {
            (t.*operation)(d, a, b, NoLiveRegisters);
          },
          true);
}

/// rs2 to rd, of the given precisions.
void emitUnary(Runtime &runtime, InstructionState &state, bool fromDouble,
               bool toDouble, Unary operation, void *fallback,
               bool raises = true) {
  FloatShape shape{false, true, false, fromDouble, toDouble};
  FloatEmission(runtime, state, shape, fallback)
      .emit([operation](BTTargetInfo &t, x86::Gp d, x86::Gp,
                        x86::Gp b) { (t.*operation)(d, b, NoLiveRegisters); },
            raises);
}

void emitCompare(Runtime &runtime, InstructionState &state, bool isDouble,
                 Compare operation, void *fallback) {
  FloatShape shape{true, false, isDouble, isDouble, false};
  FloatEmission(runtime, state, shape, fallback)
      .emit([operation](BTTargetInfo &t, x86::Gp, x86::Gp a,
                        x86::Gp b) { (t.*operation)(a, b, NoLiveRegisters); },
            true);
}

/// The fallback of form \p F.
template <vorn::sparc::FormId F> void *fallbackOf() {
  return reinterpret_cast<void *>(&interpretFloatOperation<F>);
}

using vorn::sparc::FormId;

} // namespace

void emit_fadds(Runtime &runtime, InstructionState &state) {
  emitBinary(runtime, state, Singles, &BTTargetInfo::emitFprAdd,
             fallbackOf<FormId::fadds>());
}
void emit_faddd(Runtime &runtime, InstructionState &state) {
  emitBinary(runtime, state, Doubles, &BTTargetInfo::emitFprAdd,
             fallbackOf<FormId::faddd>());
}
void emit_fsubs(Runtime &runtime, InstructionState &state) {
  emitBinary(runtime, state, Singles, &BTTargetInfo::emitFprSub,
             fallbackOf<FormId::fsubs>());
}
void emit_fsubd(Runtime &runtime, InstructionState &state) {
  emitBinary(runtime, state, Doubles, &BTTargetInfo::emitFprSub,
             fallbackOf<FormId::fsubd>());
}
void emit_fmuls(Runtime &runtime, InstructionState &state) {
  emitBinary(runtime, state, Singles, &BTTargetInfo::emitFprMul,
             fallbackOf<FormId::fmuls>());
}
void emit_fmuld(Runtime &runtime, InstructionState &state) {
  emitBinary(runtime, state, Doubles, &BTTargetInfo::emitFprMul,
             fallbackOf<FormId::fmuld>());
}
void emit_fsmuld(Runtime &runtime, InstructionState &state) {
  emitBinary(runtime, state, SinglesToDouble, &BTTargetInfo::emitFprMul,
             fallbackOf<FormId::fsmuld>());
}
void emit_fdivs(Runtime &runtime, InstructionState &state) {
  emitBinary(runtime, state, Singles, &BTTargetInfo::emitFprDiv,
             fallbackOf<FormId::fdivs>());
}
void emit_fdivd(Runtime &runtime, InstructionState &state) {
  emitBinary(runtime, state, Doubles, &BTTargetInfo::emitFprDiv,
             fallbackOf<FormId::fdivd>());
}
void emit_fsqrts(Runtime &runtime, InstructionState &state) {
  emitUnary(runtime, state, false, false, &BTTargetInfo::emitFprSqrt,
            fallbackOf<FormId::fsqrts>());
}
void emit_fsqrtd(Runtime &runtime, InstructionState &state) {
  emitUnary(runtime, state, true, true, &BTTargetInfo::emitFprSqrt,
            fallbackOf<FormId::fsqrtd>());
}
void emit_fitos(Runtime &runtime, InstructionState &state) {
  emitUnary(runtime, state, false, false, &BTTargetInfo::emitFprI32ToS,
            fallbackOf<FormId::FiTOs>());
}
void emit_fitod(Runtime &runtime, InstructionState &state) {
  emitUnary(runtime, state, false, true, &BTTargetInfo::emitFprI32ToD,
            fallbackOf<FormId::FiTOd>(), false);
}
void emit_fstoi(Runtime &runtime, InstructionState &state) {
  emitUnary(runtime, state, false, false, &BTTargetInfo::emitFprSToI32,
            fallbackOf<FormId::fstoi>());
}
void emit_fdtoi(Runtime &runtime, InstructionState &state) {
  emitUnary(runtime, state, true, false, &BTTargetInfo::emitFprDToI32,
            fallbackOf<FormId::fdtoi>());
}
void emit_fstod(Runtime &runtime, InstructionState &state) {
  emitUnary(runtime, state, false, true, &BTTargetInfo::emitFprSToD,
            fallbackOf<FormId::fstod>());
}
void emit_fdtos(Runtime &runtime, InstructionState &state) {
  emitUnary(runtime, state, true, false, &BTTargetInfo::emitFprDToS,
            fallbackOf<FormId::fdtos>());
}
void emit_fcmps(Runtime &runtime, InstructionState &state) {
  emitCompare(runtime, state, false, &BTTargetInfo::emitFprCmp,
              fallbackOf<FormId::fcmps>());
}
void emit_fcmpd(Runtime &runtime, InstructionState &state) {
  emitCompare(runtime, state, true, &BTTargetInfo::emitFprCmp,
              fallbackOf<FormId::fcmpd>());
}
void emit_fcmpes(Runtime &runtime, InstructionState &state) {
  emitCompare(runtime, state, false, &BTTargetInfo::emitFprCmpE,
              fallbackOf<FormId::fcmpes>());
}
void emit_fcmped(Runtime &runtime, InstructionState &state) {
  emitCompare(runtime, state, true, &BTTargetInfo::emitFprCmpE,
              fallbackOf<FormId::fcmped>());
}

} // namespace emugen

//===- EmitFloatMove.cpp - fmovs, fnegs and fabss -------------------------===//
//
// The three single-precision moves work on the raw pattern of %f(rs2) in a
// general-purpose register: copied, bit 31 flipped, or bit 31 cleared, and
// stored to %f(rd). They raise no exception and leave FSR as it was.
// With PSR.EF clear the form runs by its semantics (FloatFallback.h), which
// take fp_disabled.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/BinaryTranslation/FloatFallback.h"
#include "Target/Sparc/BinaryTranslation/InstructionState.h"
#include "Target/Sparc/Semantics/Operands.h"

using namespace asmjit;
using namespace vorn::sparc::sem;

namespace emugen {

namespace {

enum class SignChange { None, Flip, Clear };

void emitFloatMove(Runtime &runtime, InstructionState &state, SignChange change,
                   void *fallback) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  constexpr unsigned ValueColour = 3;

  uint32_t w = state.instr;
  Value value = ra.allocVirtualRegister(RS_32, ValueColour);
  runtime.assembler.startInstruction();
  Label slow = as.newLabel(), done = as.newLabel();
  emitFloatFallbackTest(runtime, slow, false);
  x86::Gp v = ra.ensureReg(value, ValueColour);
  runtime.target.emitFprLoad(v, rs2Field(w));
  if (change == SignChange::Flip)
    as.xor_(v, Imm(int32_t(0x80000000u)));
  else if (change == SignChange::Clear)
    as.and_(v, Imm(0x7FFFFFFF));
  runtime.target.emitFprStore(rdField(w), v);
  as.jmp(done);
  as.bind(slow);
  emitFloatFallbackCall(runtime, state, fallback, 0);
  as.bind(done);
  ra.resetVirtualRegisters();
}

} // namespace

void emit_fmovs(Runtime &runtime, InstructionState &state) {
  emitFloatMove(runtime, state, SignChange::None,
                reinterpret_cast<void *>(
                    &interpretFloatOperation<vorn::sparc::FormId::fmovs>));
}
void emit_fnegs(Runtime &runtime, InstructionState &state) {
  emitFloatMove(runtime, state, SignChange::Flip,
                reinterpret_cast<void *>(
                    &interpretFloatOperation<vorn::sparc::FormId::fnegs>));
}
void emit_fabss(Runtime &runtime, InstructionState &state) {
  emitFloatMove(runtime, state, SignChange::Clear,
                reinterpret_cast<void *>(
                    &interpretFloatOperation<vorn::sparc::FormId::fabss>));
}

} // namespace emugen

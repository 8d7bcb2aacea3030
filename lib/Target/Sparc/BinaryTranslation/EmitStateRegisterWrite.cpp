//===- EmitStateRegisterWrite.cpp - wr to Y, WIM and TBR ------------------===//
//
// The value written is rs1 XOR operand 2, stored straight into the record
// and seen by the next instruction; no run-time function is called. WIM
// keeps its eight window bits; TBR takes the trap base address and keeps
// its trap type. The privileged writes test PSR.S each time the code runs
// and take privileged_instruction in user mode before anything is read or
// written. The record's layout fixes these stores, so they are written out
// here rather than through the value context.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitSequences.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

using namespace asmjit;
using namespace vorn::sparc::sem;

namespace emugen {

namespace {

constexpr int NoRegister = -1;

enum class Target { Y, Wim, Tbr };

struct WriteShape {
  Target target;
  unsigned rs1Colour;
  int rs2Colour;      ///< NoRegister for the immediate forms
  unsigned xorColour; ///< a copy of rs2 (or of rs1 with simm13) xored
  int maskedColour;   ///< WIM's eight bits, or NoRegister
};

void emitWrite(Runtime &runtime, InstructionState &state,
               const WriteShape &shape) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  constexpr uint64_t TrapLiveRegs = 0xF7;

  bool privileged = shape.target != Target::Y;
  Label trapLabel, write;
  if (privileged) {
    trapLabel = as.newLabel();
    write = as.newLabel();
  }
  uint32_t w = state.instr;
  bool immediate = shape.rs2Colour == NoRegister;
  Value rs1 = ra.allocVirtualRegister(RS_32, shape.rs1Colour);
  Value rs2;
  if (!immediate)
    rs2 = ra.allocVirtualRegister(RS_32, unsigned(shape.rs2Colour));
  Value x = ra.allocVirtualRegister(RS_32, shape.xorColour);
  Value masked;
  if (shape.maskedColour != NoRegister)
    masked = ra.allocVirtualRegister(RS_32, unsigned(shape.maskedColour));
  runtime.assembler.startInstruction();

  if (privileged) {
    as.test(cpuField(runtime, offsetof(cpu_t, psr), 4), Imm(PsrS));
    as.jne(write);
    as.bind(trapLabel);
    emitTrapCall(runtime, state, TrapPrivilegedInstruction, TrapLiveRegs);
    as.bind(write);
  }

  x86::Gp a = ra.ensureReg(rs1, shape.rs1Colour);
  runtime.target.emitGprLoad(a, rs1Field(w));
  x86::Gp value;
  if (immediate) {
    value = ra.ensureCopyReg(x, shape.xorColour, shape.rs1Colour);
    ra.unlock(value);
    as.xor_(value, Imm(int32_t(simm13(w))));
  } else {
    x86::Gp b = ra.ensureReg(rs2, unsigned(shape.rs2Colour));
    runtime.target.emitGprLoad(b, rs2Field(w));
    value = ra.ensureCopyReg(x, shape.xorColour, unsigned(shape.rs2Colour));
    ra.unlock(value);
    as.xor_(value, a);
  }
  ra.bind(x, value);

  size_t field = offsetof(cpu_t, asr);
  if (shape.target == Target::Wim) {
    field = offsetof(cpu_t, wim);
    value = ra.ensureCopyReg(masked, unsigned(shape.maskedColour),
                             shape.xorColour);
    ra.unlock(value);
    as.and_(value, Imm(0xFF));
    ra.bind(masked, value);
  } else if (shape.target == Target::Tbr) {
    field = offsetof(cpu_t, tbr);
    as.mov(x86::eax, cpuField(runtime, field, 4));
    as.and_(x86::eax, Imm(0xFF0));
    as.and_(value, Imm(0xFFFFF000u));
    as.or_(value, x86::eax);
  }
  as.mov(cpuField(runtime, field, 4), value);
  ra.resetVirtualRegisters();
}

} // namespace

void emit_wry_ri(Runtime &runtime, InstructionState &state) {
  emitWrite(runtime, state, {Target::Y, 3, NoRegister, 10, NoRegister});
}
void emit_wry_rr(Runtime &runtime, InstructionState &state) {
  emitWrite(runtime, state, {Target::Y, 9, 3, 10, NoRegister});
}
void emit_wrwim_ri(Runtime &runtime, InstructionState &state) {
  emitWrite(runtime, state, {Target::Wim, 9, NoRegister, 3, 10});
}
void emit_wrwim_rr(Runtime &runtime, InstructionState &state) {
  emitWrite(runtime, state, {Target::Wim, 9, 3, 8, 10});
}
void emit_wrtbr_ri(Runtime &runtime, InstructionState &state) {
  emitWrite(runtime, state, {Target::Tbr, 3, NoRegister, 10, NoRegister});
}
void emit_wrtbr_rr(Runtime &runtime, InstructionState &state) {
  emitWrite(runtime, state, {Target::Tbr, 9, 3, 10, NoRegister});
}

} // namespace emugen

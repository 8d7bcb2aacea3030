//===- EmitSequences.cpp - Host sequences the emitters share --------------===//

#include "Target/Sparc/BinaryTranslation/EmitSequences.h"

#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisters.h"

using namespace asmjit;

namespace emugen {

x86::Mem cpuField(Runtime &runtime, size_t offset, uint32_t bytes) {
  return x86::ptr(runtime.regalloc.cpuReg, int32_t(offset), bytes);
}

x86::Mem hostFlags(Runtime &runtime) {
  return cpuField(runtime, offsetof(cpu_t, Super.HostFlags), 8);
}

void emitFlagCapture(Runtime &runtime) {
  x86::Assembler &as = runtime.assembler;
  as.pushfq();
  as.pop(hostFlags(runtime));
}

void emitFttWrite(Runtime &runtime, uint32_t ftt) {
  x86::Mem fsr = cpuField(runtime, offsetof(cpu_t, fsr), 4);
  runtime.assembler.and_(fsr, Imm(int32_t(~FsrFtt.mask())));
  runtime.assembler.or_(fsr, Imm(int32_t(ftt << FsrFtt.Shift)));
}

void emitCarryLoad(Runtime &runtime) {
  x86::Assembler &as = runtime.assembler;
  as.mov(x86::rax, hostFlags(runtime));
  as.bt(x86::eax, Imm(0));
}

void emitTrapCall(Runtime &runtime, InstructionState &state, unsigned trap,
                  uint64_t liveRegs) {
  BTTargetInfo &target = runtime.target;
  target.emitCpuUpdateForCall(state);
  runtime.spillBeforeCall(liveRegs);
  runtime.emitCall(state, target.getTrapFunc(trap), trap);
  runtime.restoreAfterCall(liveRegs);
  target.emitStepsAfterCall();
}

void emitLowWord(Runtime &runtime, x86::Gp narrow, x86::Gp wide) {
  x86::Assembler &as = runtime.assembler;
  // A 32-bit move clears the upper half.
  as.mov(narrow.r32(), wide.r32());
}

} // namespace emugen

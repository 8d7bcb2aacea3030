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

void emitFlagCapture(Runtime &runtime, bool afterTest) {
  // C, Z and N by lahf into ah, V by seto; they become V << 11 | the low
  // flag byte by moves that change no flag, so that the flags stay live.
  x86::Assembler &as = runtime.assembler;
  if (afterTest) {
    as.lahf();
    as.movzx(x86::eax, x86::ah);
    as.mov(hostFlags(runtime), x86::rax);
    return;
  }
  as.seto(x86::al);
  as.movzx(x86::eax, x86::al);
  as.lea(x86::eax, x86::ptr(0, x86::rax, 3));
  as.lahf();
  as.bswap(x86::eax);
  as.rorx(x86::eax, x86::eax, 16);
  as.mov(hostFlags(runtime), x86::rax);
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

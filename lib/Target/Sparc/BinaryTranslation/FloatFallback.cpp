//===- FloatFallback.cpp - FPops run by their semantics from host code ----===//

#include "Target/Sparc/BinaryTranslation/FloatFallback.h"

#include "Target/Sparc/BinaryTranslation/EmitSequences.h"
#include "Target/Sparc/SparcRegisters.h"

#include <cstddef>

using namespace asmjit;

namespace emugen {

void emitFloatFallbackTest(Runtime &runtime, Label fallback, bool fsrMatters) {
  x86::Assembler &as = runtime.assembler;
  if (fsrMatters) {
    as.test(cpuField(runtime, offsetof(cpu_t, fsr), 4),
            Imm(int32_t(FsrRD.mask() | FsrTEM.mask())));
    as.jnz(fallback);
  }
  as.test(cpuField(runtime, offsetof(cpu_t, psr), 4), Imm(int32_t(PsrEf)));
  as.jz(fallback);
}

void emitFloatFallbackCall(Runtime &runtime, InstructionState &state,
                           void *routine, uint64_t liveRegs) {
  runtime.target.emitCpuUpdateForCall(state);
  runtime.spillBeforeCall(liveRegs);
  runtime.emitCall(state, routine, state.instr);
  runtime.restoreAfterCall(liveRegs);
  runtime.target.emitStepsAfterCall();
}

} // namespace emugen

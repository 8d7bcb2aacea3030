//===- FloatFallback.h - FPops run by their semantics from host code -*- C++
//-*-===//
//
// The host arithmetic of the floating-point emitters rounds to nearest and
// takes no IEEE trap, and their code does not test PSR.EF. So each FPop
// first tests the state it depends on: with PSR.EF clear, or FSR.RD or
// FSR.TEM not zero, it calls the form's semantics as the interpreter runs
// them, which round by RD, take fp_disabled and the IEEE trap, and leave
// the FSR as the interpreter does. A trap they return is raised from the
// routine and never returns into the block; otherwise the block goes on
// after the instruction.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_FLOATFALLBACK_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_FLOATFALLBACK_H

#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/BinaryTranslation/InstructionState.h"
#include "Target/Sparc/Semantics/Float.h"
#include "Target/Sparc/SparcTraps.h"

#include <cstdint>

namespace emugen {

/// The FPop of form \p F in \p word, as the interpreter runs it.
template <vorn::sparc::FormId F>
void interpretFloatOperation(cpu_t *cpu, uint32_t word) {
  struct {
    cpu_t *cpu;
  } context{cpu};
  if (uint32_t trap = vorn::sparc::sem::Sem<F>::run(context, word))
    emu__raiseTrap(cpu, trap);
}

/// Jumps to \p fallback unless PSR.EF is set and, when \p fsrMatters,
/// FSR.RD and FSR.TEM are both zero.
void emitFloatFallbackTest(Runtime &runtime, asmjit::Label fallback,
                           bool fsrMatters);
/// The processor record made exact, then the call of \p routine with the
/// instruction word; the registers of \p liveRegs are kept around it.
void emitFloatFallbackCall(Runtime &runtime, InstructionState &state,
                           void *routine, uint64_t liveRegs);

} // namespace emugen

#endif

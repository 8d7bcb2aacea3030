//===- Leon2Interpreter.cpp - The LEON2's instance of the interpreter -----===//
//
// The LEON2 runs "sparcv8": the words of casa, umac and smac are illegal
// instructions, and every wr %psr, whatever its rd, is the whole write.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Leon2/Leon2Cpu.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Interpreter/Interpreter.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcVariantContract.h"

VORN_SPARC_INTERPRETER(vorn::sparc::leon2::FeatureSet)

// Nothing of the LEON2 resets beyond the common processor.
void cpu_doVariantReset(cpu_t *, int) {}

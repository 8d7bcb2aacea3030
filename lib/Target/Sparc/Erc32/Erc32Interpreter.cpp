//===- Erc32Interpreter.cpp - The ERC32's instance of the interpreter -----===//
//
// The ERC32 runs "sparcv7": the words of the V8 multiply and divide
// instructions, flush, casa, umac and smac are illegal instructions, and
// every wr %psr, whatever its rd, is the whole write.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Erc32/Erc32Cpu.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Interpreter/Interpreter.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcVariantContract.h"

VORN_SPARC_INTERPRETER(vorn::sparc::erc32::FeatureSet)

// Nothing of the ERC32 resets beyond the common processor.
void cpu_doVariantReset(cpu_t *, int) {}

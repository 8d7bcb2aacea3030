//===- Leon3Interpreter.cpp - The LEON3's instance of the interpreter -----===//
//
// The LEON3 runs "sparcv8/mac": SPARC V8 with umac, smac and casa, and one
// PSR write for every rd.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Interpreter/Interpreter.h"
#include "Target/Sparc/SparcLifecycle.h"

VORN_SPARC_INTERPRETER(vorn::sparc::SPARC_MAC)

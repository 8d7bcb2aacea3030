//===- Leon4Interpreter.cpp - The LEON4's instance of the interpreter -----===//
//
// The LEON4 runs "sparcv8/mac/casa": SPARC V8 with umac, smac and casa, and
// the partial PSR write for every rd but 0.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Interpreter/Interpreter.h"
#include "Target/Sparc/SparcLifecycle.h"

VORN_SPARC_INTERPRETER(vorn::sparc::SPARC_L4)

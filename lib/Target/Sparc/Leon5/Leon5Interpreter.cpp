//===- Leon5Interpreter.cpp - The LEON5's instance of the interpreter -----===//
//
// The LEON5 runs the full SPARC instruction set.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Interpreter/Interpreter.h"
#include "Target/Sparc/SparcLifecycle.h"

VORN_SPARC_INTERPRETER(vorn::sparc::SPARC_L5)

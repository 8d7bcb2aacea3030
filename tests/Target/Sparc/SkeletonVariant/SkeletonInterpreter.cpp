//===- SkeletonInterpreter.cpp - The skeleton's instance of the interpreter ===//

#include "SkeletonCpu.h"

#include "Target/Sparc/Interpreter/Interpreter.h"

VORN_SPARC_INTERPRETER(vorn::sparc::skeleton::FeatureSet)

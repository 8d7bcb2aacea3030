//===- AllForms.h - The semantics of every instruction class ----*- C++ -*-===//
//
// One include per class of instructions; the interpreter includes this file
// to see every Sem<> specialisation.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_ALLFORMS_H
#define VORN_TARGET_SPARC_SEMANTICS_ALLFORMS_H

#include "Target/Sparc/Semantics/Atomic.h"
#include "Target/Sparc/Semantics/Coprocessor.h"
#include "Target/Sparc/Semantics/Float.h"
#include "Target/Sparc/Semantics/FloatLoadStore.h"
#include "Target/Sparc/Semantics/Integer.h"
#include "Target/Sparc/Semantics/LoadStore.h"
#include "Target/Sparc/Semantics/StateRegisters.h"
#include "Target/Sparc/Semantics/Window.h"

#endif

//===- AllForms.h - Every class header of instruction semantics -*- C++ -*-===//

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

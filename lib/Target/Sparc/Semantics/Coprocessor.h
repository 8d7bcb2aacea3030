//===- Coprocessor.h - Coprocessor loads and stores -------------*- C++ -*-===//
//
// No coprocessor is attached: every coprocessor load and store takes
// cp_disabled before any access. CPop1 and CPop2 are not forms and reach
// the illegal-instruction handler through the pre-decoder.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_COPROCESSOR_H
#define VORN_TARGET_SPARC_SEMANTICS_COPROCESSOR_H

#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/SparcTraps.h"

#include <cstdint>

#define VORN_SPARC_CP_DISABLED(Form)                                           \
  SPARC_SEM(Form) {                                                            \
    (void)c;                                                                   \
    (void)w;                                                                   \
    return TrapCpDisabled;                                                     \
  }

VORN_SPARC_CP_DISABLED(ldc_rr)
VORN_SPARC_CP_DISABLED(ldc_ri)
VORN_SPARC_CP_DISABLED(lddc_rr)
VORN_SPARC_CP_DISABLED(lddc_ri)
VORN_SPARC_CP_DISABLED(ldcsr_rr)
VORN_SPARC_CP_DISABLED(ldcsr_ri)
VORN_SPARC_CP_DISABLED(stc_rr)
VORN_SPARC_CP_DISABLED(stc_ri)
VORN_SPARC_CP_DISABLED(stdc_rr)
VORN_SPARC_CP_DISABLED(stdc_ri)
VORN_SPARC_CP_DISABLED(stcsr_rr)
VORN_SPARC_CP_DISABLED(stcsr_ri)
VORN_SPARC_CP_DISABLED(stdcq_rr)
VORN_SPARC_CP_DISABLED(stdcq_ri)

#undef VORN_SPARC_CP_DISABLED

#endif

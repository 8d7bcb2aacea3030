/*===- CodePatterns.h - Known instruction sequences a processor replaces -*- C -*-===*\
|*                                                                            *|
|* A code pattern describes a short instruction sequence (an idle loop, a   *|
|* routine to skip or to call out for) that a processor replaces by a       *|
|* pseudo-operation where it finds it. Patterns reach a processor through   *|
|* its "CodePatternIface".                                                   *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_CODEPATTERNS_H
#define VORN_CODEPATTERNS_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* One instruction word w of a pattern matches when (w & Mask) == Value. */
typedef struct vorn_CodePatternEntry {
  uint32_t Value;
  uint32_t Mask;
} vorn_CodePatternEntry;

typedef enum vorn_CodePatternAction {
  voCPA_Idle = 0,
  voCPA_Skip = 1,
  voCPA_Call = 2,
  voCPA_None = 3
} vorn_CodePatternAction;

typedef struct vorn_CodePattern {
  /* The pattern applies where (pa & PhysAddrMask) == PhysAddrValue. */
  uint64_t PhysAddrValue;
  uint64_t PhysAddrMask;
  uint32_t Action; /* vorn_CodePatternAction */
  /* For a call: void (*)(void *Cpu, void *Data), run with Data. */
  uint64_t Callee;
  void *Data;
  uint32_t Parameter; /* passed to the installed pseudo-operation */
  uint32_t EntryCount;
  const vorn_CodePatternEntry *Entries;
} vorn_CodePattern;

#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(sizeof(vorn_CodePattern) == 56, "vorn_CodePattern");
#endif

/* "CodePatternIface". */
typedef struct vorn_CodePatternIface {
  void (*installPattern)(void *Cpu, vorn_CodePattern *Pattern);
} vorn_CodePatternIface;

VORN_EXTERN_C_END

#endif

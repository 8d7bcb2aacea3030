//===- SparcTraps.h - Trap entry of the SPARC run time --------------------===//

#ifndef VORN_TARGET_SPARC_SPARCTRAPS_H
#define VORN_TARGET_SPARC_SPARCTRAPS_H

#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

/// Takes trap \p tt inside the executing instruction; never returns.
[[noreturn]] void emu__raiseTrap(cpu_t *cpu, uint32_t tt);

/// fp_exception.
constexpr uint32_t TrapFpException = 0x08;

#endif

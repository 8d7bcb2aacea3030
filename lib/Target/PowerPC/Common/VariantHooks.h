//===- VariantHooks.h - What the shared PowerPC code asks of a variant ----===//
//
// The shared code calls these by name; each variant's plug-in supplies
// them (the e500 in lib/Target/PowerPC/e500).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_VARIANTHOOKS_H
#define VORN_TARGET_POWERPC_COMMON_VARIANTHOOKS_H

#include "Target/PowerPC/Common/PowerPCCpu.h"

#include <cstdint>

// The TLB instructions, after their privilege check.
void cpu_tlbwe(cpu_t *cpu);
void cpu_tlbre(cpu_t *cpu);
void cpu_tlbsx(cpu_t *cpu, uint32_t ea);
void cpu_tlbivax(cpu_t *cpu, uint32_t ea);
/// The variant's part of a processor reset (its MMU, its boot state).
void cpu_variantReset(cpu_t *cpu, int kind);

#endif

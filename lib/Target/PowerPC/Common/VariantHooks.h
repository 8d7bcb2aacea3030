//===- VariantHooks.h - What the shared PowerPC code asks of a variant ----===//
//
// The shared code calls these by name; each variant's plug-in supplies
// them (the e500 in lib/Target/PowerPC/e500, the 750 in ppc750), as it
// supplies the deferred interrupt forms of BookE.h.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_VARIANTHOOKS_H
#define VORN_TARGET_POWERPC_COMMON_VARIANTHOOKS_H

#include "Target/PowerPC/Common/PowerPCCpu.h"
#include "Target/PowerPC/InstructionForms.h"

#include <cstdint>

// The TLB instructions, after their privilege check.
void cpu_tlbwe(cpu_t *cpu);
void cpu_tlbre(cpu_t *cpu);
void cpu_tlbsx(cpu_t *cpu, uint32_t ea);
void cpu_tlbivax(cpu_t *cpu, uint32_t ea);
/// The classic MMU's TLB invalidations, of the entries of \p ea's page and
/// of all; either empties the address-translation caches.
void cpu_tlbie(cpu_t *cpu, uint32_t ea);
void cpu_tlbia(cpu_t *cpu);
/// The variant's part of a processor reset (its MMU, its boot state).
void cpu_variantReset(cpu_t *cpu, int kind);
/// The forms the variant decodes.
vorn::powerpc::Variant cpu_variantForms();

/// The variant's SPR access by number, and its PMR access (null for a
/// variant without performance-monitor registers).
struct vorn_PpcSprAccess {
  uint32_t (*get)(cpu_t *cpu, uint32_t id);
  void (*set)(cpu_t *cpu, uint32_t id, uint32_t value);
  bool (*isValid)(cpu_t *cpu, uint32_t id);
  uint32_t (*pmcrGet)(cpu_t *cpu, uint32_t id);
  void (*pmcrSet)(cpu_t *cpu, uint32_t id, uint32_t value);
  bool (*pmcrIsValid)(cpu_t *cpu, uint32_t id);
};
const vorn_PpcSprAccess *cpu_variantSprAccess();

/// Whether the variant's decrementer interrupt waits only for MSR[EE]
/// (the e500's Book-E decrementer; the 750 holds its own and answers
/// false).
bool cpu_decrementerAsserted(const cpu_t *cpu);

/// Takes a pending interrupt input, if any is pending and enabled (the
/// check at the start of a run and in the idle loop).
void cpu_acceptInput(cpu_t *cpu);

/// The interrupt check of an instruction boundary: takes at most one
/// pending input, returning to the instruction that was about to run.
/// Costs no step; Irq is left for the controller.
void cpu_acceptInputAtBoundary(cpu_t *cpu);

#endif

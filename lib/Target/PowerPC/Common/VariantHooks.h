//===- VariantHooks.h - What the shared PowerPC code asks of a variant ----===//
//
// The shared code calls these by name; each variant's plug-in supplies
// them (the e500 in lib/Target/PowerPC/e500).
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

/// SPR access by number for a variant with its own SPR set.
struct vorn_PpcSprAccess {
  uint32_t (*get)(cpu_t *cpu, uint32_t id);
  void (*set)(cpu_t *cpu, uint32_t id, uint32_t value);
  bool (*isValid)(cpu_t *cpu, uint32_t id);
};
/// The variant's SPR access, or null for the shared table.
const vorn_PpcSprAccess *cpu_variantSprAccess();

/// A variant with its own interrupt model enters interrupt \p number (a
/// BookEInterrupt) itself and answers true; \p arg is the program reason
/// or the effective address. Answering false leaves the Book-E delivery.
bool cpu_variantInterrupt(cpu_t *cpu, int number, uint32_t arg);

/// A variant with its own interrupt inputs takes a pending one itself (if
/// enabled, returning to the instruction currentPc names) and answers true;
/// false leaves the Book-E acceptance of Irq 0 and 1.
bool cpu_variantAcceptInput(cpu_t *cpu);

#endif

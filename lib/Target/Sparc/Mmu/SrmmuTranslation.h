//===- SrmmuTranslation.h - Translation services of the reference MMU -----===//
//
// Virtual-to-physical translation for debuggers, commands and the profile
// machinery: the table walk without traps, fault registers, R or M bits. A
// status of 0 on return means translated. translateAddress also answers
// entry queries: a status with bit 1 set and a level L in bits 7..4 asks
// for the table entry after L levels.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_MMU_SRMMUTRANSLATION_H
#define VORN_TARGET_SPARC_MMU_SRMMUTRANSLATION_H

#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace srmmu {

uint64_t translateAddress(void *cpu, uint64_t va, uint32_t *status);
/// 0 translated, 1 not; \p root is the physical address of a context-table
/// entry.
int translateAddressWithRoot(void *cpu, uint64_t va, uint32_t *status,
                             uint64_t root, uint64_t *pa);
/// The pre-decoded slot of \p va, or null.
void *translateIRAddress(void *cpu, uint64_t va);

/// "MmuMemAccessIface": the memory paths for other users; Initiator must
/// be the processor.
extern vorn_MemAccessIface MemAccessIface;

/// Puts the translation services into the plug-in's "CpuIface" table and
/// adds "MmuMemAccessIface" to \p cls.
void init(vorn_Class *cls);

} // namespace srmmu
} // namespace sparc
} // namespace vorn

#endif

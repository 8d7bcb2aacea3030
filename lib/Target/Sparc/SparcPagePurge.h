//===- SparcPagePurge.h - Dropping pre-decoded code on physical pages -----===//
//
// A processor keeps pre-decoded arrays on the pages of the memory space
// connected as "memAccessL2". A cold reset drops all of them; at its
// synchronisation points a processor with "config.processorHasSync" set
// drops those of the pages that RAM writes listed as dirty. Both go through
// the memory space's "PDCIface".
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCPAGEPURGE_H
#define VORN_TARGET_SPARC_SPARCPAGEPURGE_H

#include "Target/Sparc/SparcCpu.h"

namespace vorn {
namespace sparc {

/// Frees this processor's pre-decoded arrays on every existing page; no
/// memory space, nothing to do.
void purgeAllPages(cpu_t *cpu);

/// "CpuIface" purgeDirtyPages: the dirty pages lose the arrays of every
/// processor of the space, every processor's fetch entries are dropped,
/// and this processor leaves the arrays for its rebind state.
void purgeDirtyPages(void *obj);

} // namespace sparc
} // namespace vorn

#endif

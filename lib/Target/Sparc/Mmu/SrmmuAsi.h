//===- SrmmuAsi.h - The reference MMU's alternate spaces ------------------===//
//
// ASI 0x19 reaches the MMU registers (selected by address bits 8 and up:
// control, context table pointer, context, fault status, fault address);
// ASI 0x18 flushes on a write and probes on a read; ASI 0x1C passes an
// access untranslated and uncached to "memAccessL2". Guest mistakes are
// logged in the target category and never trap. A handler that drops
// translations sets flag bit 21, so that the instruction position is looked
// up afresh after the access. Asis maps the three spaces as every LEON
// with the MMU has them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_MMU_SRMMUASI_H
#define VORN_TARGET_SPARC_MMU_SRMMUASI_H

#include "Target/Sparc/LeonVariant.h"
#include "Target/Sparc/SparcMemoryHandlers.h"

#include "vorn/MemTransaction.h"

namespace vorn {
namespace sparc {
namespace srmmu {

void flushProbeRead(void *cpu, vorn_MemTransaction *mt);
void flushProbeWrite(void *cpu, vorn_MemTransaction *mt);
void registerRead(void *cpu, vorn_MemTransaction *mt);
void registerWrite(void *cpu, vorn_MemTransaction *mt);
void passThroughRead(void *cpu, vorn_MemTransaction *mt);
void passThroughWrite(void *cpu, vorn_MemTransaction *mt);

/// The MMU's flush-and-probe and register spaces and its bypass.
inline const leon::AsiHandlers Asis[] = {
    {0x18, flushProbeRead, flushProbeWrite, nullptr},
    {0x19, registerRead, registerWrite, nullptr},
    {0x1C, passThroughRead, passThroughWrite, bypassProbeMemory},
};

} // namespace srmmu
} // namespace sparc
} // namespace vorn

#endif

//===- SparcMemoryHandlers.h - Address-space handlers and memory faces ----===//
//
// The handlers behind the alternate-space tables every SPARC class starts
// with (ASIs 8 to 11, and a logging default for the rest), the processor's
// "InvalidMemAccessIface" that the memory space calls when an access finds
// nothing mapped, its "MemoryIface" for tools, and the translation slots of
// a processor without an MMU.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCMEMORYHANDLERS_H
#define VORN_TARGET_SPARC_SPARCMEMORYHANDLERS_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/MemAccess.h"
#include "vorn/Memory/PDCIface.h"

#include <cstdint>

/// The reference-MMU probe path (or its pass-through) of the plug-in.
void cpu_memReadWriteProbe(cpu_t *cpu, vorn_MemTransaction *mt);

namespace vorn {
namespace sparc {

/// Fills all three tables with the defaults and installs ASIs 8 to 11.
void installDefaultAsiHandlers(cpu_t *cpu);

void userInstructionRead(void *cpu, vorn_MemTransaction *mt);
void userInstructionWrite(void *cpu, vorn_MemTransaction *mt);
void userInstructionProbe(void *cpu, vorn_MemTransaction *mt);
void superInstructionRead(void *cpu, vorn_MemTransaction *mt);
void superInstructionWrite(void *cpu, vorn_MemTransaction *mt);
void superInstructionProbe(void *cpu, vorn_MemTransaction *mt);
void userDataRead(void *cpu, vorn_MemTransaction *mt);
void userDataWrite(void *cpu, vorn_MemTransaction *mt);
void userDataProbe(void *cpu, vorn_MemTransaction *mt);
void superDataRead(void *cpu, vorn_MemTransaction *mt);
void superDataWrite(void *cpu, vorn_MemTransaction *mt);
void superDataProbe(void *cpu, vorn_MemTransaction *mt);
/// Unassigned ASIs: log and complete with the dispatcher's defaults.
void dummyAsiHandlerRead(void *cpu, vorn_MemTransaction *mt);
void dummyAsiHandlerWrite(void *cpu, vorn_MemTransaction *mt);
void dummyAsiProbeHandler(void *cpu, vorn_MemTransaction *mt);
/// Probes on memAccess, or on memAccessL2 past the caches.
void probeMemory(void *cpu, vorn_MemTransaction *mt);
void bypassProbeMemory(void *cpu, vorn_MemTransaction *mt);

// "InvalidMemAccessIface": report, then the access trap.
void invalidFetch(void *cpu, vorn_MemTransaction *mt);
void invalidRead(void *cpu, vorn_MemTransaction *mt);
void invalidWrite(void *cpu, vorn_MemTransaction *mt);
const vorn_MemAccessIface &invalidMemAccessIface();

/// "MemoryIface": through the "memory" reference; -1 without one.
int readBytes(void *cpu, void *dst, uint64_t addr, uint32_t size, int swap);
int writeBytes(void *cpu, uint64_t addr, uint32_t size, const void *src,
               int swap);
const vorn_MemoryIface &memoryIface();

/// The pre-decoded entry of \p addr from the "pdcManager", or null.
void *translateIRAddress(void *cpu, uint64_t addr);

/// Connects "pdcManager": the manager learns this processor's
/// pseudo-operation ids, and the rebind slots get theirs. CPUId must be set
/// before.
void connectPDCManager(cpu_t *cpu, vorn_Object *manager, vorn_PDCIface *iface);

// Translation without an MMU: the virtual address is the physical one.
uint64_t translateAddress(void *cpu, uint64_t va, uint32_t *status);
int translateAddressWithRoot(void *cpu, uint64_t va, uint32_t *status,
                             uint64_t root, uint64_t *pa);

} // namespace sparc
} // namespace vorn

#endif

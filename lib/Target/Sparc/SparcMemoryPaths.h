//===- SparcMemoryPaths.h - The slow memory paths of a SPARC plug-in ------===//
//
// Every SPARC plug-in links one set of these functions: the pass-through of
// a processor without an MMU, or the reference MMU's, which translates while
// the MMU is enabled and passes through while it is not. The ATC helpers
// call them by name on a miss; each takes the transaction as the caller
// filled it (Va, Size, Flags, Value for stores) and returns its results in
// it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCMEMORYPATHS_H
#define VORN_TARGET_SPARC_SPARCMEMORYPATHS_H

#include "Target/Sparc/SparcCpu.h"

void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memExchange(cpu_t *cpu, vorn_MemTransaction *mt);
/// Instruction probe: a fetch without a trap or an ATC fill.
void cpu_memProbe(cpu_t *cpu, vorn_MemTransaction *mt);
/// IR-and-physical-address probe: fills ProbeEntry, or sets voMT_Failed.
void cpu_memFetchProbe(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memPeek(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memReadWriteProbe(cpu_t *cpu, vorn_MemTransaction *mt);

/// Take and release the device lock of the memAccessL2 memory space, with
/// the processor as its owner: a processor cannot release a lock another
/// holds. Nothing happens without a memory space there.
void cpu_memLock(cpu_t *cpu);
void cpu_memUnlock(cpu_t *cpu);

#endif

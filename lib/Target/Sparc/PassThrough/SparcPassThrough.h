//===- SparcPassThrough.h - Memory paths of a processor without translation ===//
//
// The slow memory paths of a SPARC processor while no MMU translates: the
// physical address is the virtual one and the access goes straight to the
// "memAccessL2" space. A path that gets a host page back fills the ATC set
// of the transaction's mode (flag bit 5) so that the next access hits.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_PASSTHROUGH_SPARCPASSTHROUGH_H
#define VORN_TARGET_SPARC_PASSTHROUGH_SPARCPASSTHROUGH_H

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

#endif

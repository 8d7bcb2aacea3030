//===- SparcPassThrough.h - Memory paths of a processor without translation ===//
//
// The slow memory paths of a SPARC processor while no MMU translates: the
// physical address is the virtual one and the access goes straight to the
// "memAccessL2" space, or for PassThroughL1 to "memAccess". A path that
// gets a host page back fills the ATC set of the transaction's mode (flag
// bit 5) so that the next access hits.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_PASSTHROUGH_SPARCPASSTHROUGH_H
#define VORN_TARGET_SPARC_PASSTHROUGH_SPARCPASSTHROUGH_H

#include "Target/Sparc/SparcVariantContract.h"

#include <cstdint>

// Operations of the set that no path of the processor calls: an instruction
// write is a write, and the read and write page probes are the read-write
// one.
void cpu_memInstrWrite(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memReadProbe(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memWriteProbe(cpu_t *cpu, vorn_MemTransaction *mt);

// Without an MMU every address is its own physical address.
extern "C" {
uint32_t vorn_sparcMmuTranslateFetch(void *cpu, uint32_t va);
uint32_t vorn_sparcMmuTranslateRead(void *cpu, uint32_t va);
uint32_t vorn_sparcMmuTranslateWrite(void *cpu, uint32_t va);
}

#endif

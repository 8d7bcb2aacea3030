//===- SparcAtomicAccess.h - Memory helpers of the read-modify-write forms ===//
//
// LDSTUB, SWAP and CASA need the read and the write of one location to be
// one step for every processor sharing the memory space. On a page that the
// ATC holds for reading and for writing the step is a host atomic exchange
// on the page data; anything else (a device register, a page not cached
// both ways) takes the locking pair: a read that takes the memory space's
// device lock and keeps it (voMT_Lock alone), then a write that releases it
// (voMT_Unlock alone). The memory space acts on the lock bits only for I/O
// mappings, so the pair costs RAM nothing.
//
// The probe tells translated code which of the two it may use: the host
// page of an address when reads and writes may go straight to it, else null.
//
// These are exported with C linkage: translated code calls them by address,
// the processor record in the first argument register. Byte order and the
// alignment trap (7, before any transaction) are those of the ATC helpers;
// a 64-bit value carries the word at the lower address in bits 63..32.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCATOMICACCESS_H
#define VORN_TARGET_SPARC_SPARCATOMICACCESS_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/Compiler.h"

#include <cstdint>

extern "C" {

// Locked reads: never through the ATC; the device lock is taken and kept.
VORN_API uint8_t emu__memoryLockingRead8(cpu_t *cpu, vorn_ATC *atc,
                                         uint32_t addr);
VORN_API uint16_t emu__memoryLockingRead16(cpu_t *cpu, vorn_ATC *atc,
                                           uint32_t addr);
VORN_API uint32_t emu__memoryLockingRead32(cpu_t *cpu, vorn_ATC *atc,
                                           uint32_t addr);
VORN_API uint64_t emu__memoryLockingRead64(cpu_t *cpu, vorn_ATC *atc,
                                           uint32_t addr);

// Unlocking writes: the device lock is released after the access. A write
// to the page that is executing is marked self-modifying.
VORN_API void emu__memoryUnlockingWrite8(cpu_t *cpu, vorn_ATC *atc,
                                         uint32_t addr, uint8_t value);
VORN_API void emu__memoryUnlockingWrite16(cpu_t *cpu, vorn_ATC *atc,
                                          uint32_t addr, uint16_t value);
VORN_API void emu__memoryUnlockingWrite32(cpu_t *cpu, vorn_ATC *atc,
                                          uint32_t addr, uint32_t value);
VORN_API void emu__memoryUnlockingWrite64(cpu_t *cpu, vorn_ATC *atc,
                                          uint32_t addr, uint64_t value);

/// An exchange transaction through the memory path; the old value.
VORN_API uint64_t kvorn__memoryExchange(cpu_t *cpu, uint32_t addr,
                                        uint64_t value, unsigned size);
/// Host atomic exchange when the page is cached for reading and writing,
/// else the exchange transaction; the old value.
VORN_API uint8_t emu__memoryExchange8(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                                      uint8_t value);
VORN_API uint32_t emu__memoryExchange32(cpu_t *cpu, vorn_ATC *atc,
                                        uint32_t addr, uint32_t value);

/// The host page of \p addr when reads and writes may use it directly: the
/// write entry's page when the ATC holds the page both ways, else the
/// read-write probe's answer; null for a device or nothing mapped.
VORN_API void *emu__memoryProbePage(cpu_t *cpu, vorn_ATC *atc, uint32_t addr);
/// The read-write probe alone (flags voMT_Probe and both probe kinds). The
/// word at \p addr first loses this processor's decoded and translated
/// forms, which the atomic may rewrite (physical::rewritesInPlace).
VORN_API void *kvorn__memoryProbePage(cpu_t *cpu, uint32_t addr);
VORN_API void *kvorn__memoryReadWriteProbePage(cpu_t *cpu, uint32_t addr);

} // extern "C"

#endif

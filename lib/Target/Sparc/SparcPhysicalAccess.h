//===- SparcPhysicalAccess.h - Physical accesses and the ATC fills after --===//
//
// The second half of every slow memory path, with or without the MMU: the
// transaction goes to "memAccessL2" at the physical address already in its
// Pa and Offset, and when a host page comes back the ATC set of the
// transaction's mode (flag bit 5) learns the page, so that the next access
// to it hits. A path without memAccessL2 fails with no page and says so.
// A processor without an MMU may instead send its accesses to "memAccess"
// (Level::L1) and keep memAccessL2 for page probes and the device lock.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCPHYSICALACCESS_H
#define VORN_TARGET_SPARC_SPARCPHYSICALACCESS_H

#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

struct vorn_MemSpace;

/// Empties the fetch, read and write entries in \p va's slot whose tag is
/// \p va's page.
void atc_invalidatePage(vorn_ATC *atc, uint32_t va);

/// Take and release the device lock of the memAccessL2 memory space, with
/// the processor as its owner: a processor cannot release a lock another
/// holds. Nothing happens without a memory space there.
void cpu_memLock(cpu_t *cpu);
void cpu_memUnlock(cpu_t *cpu);

namespace vorn {
namespace sparc {
namespace physical {

using Operation = void (*vorn_MemAccessIface::*)(void *, vorn_MemTransaction *);

/// The reference an access goes through: "memAccessL2" or "memAccess".
enum class Level { L2, L1 };

/// The memory space connected as memAccessL2, or while nothing is there
/// as memAccess; null when neither is a memory space.
vorn_MemSpace *memorySpace(cpu_t *cpu);

/// After a read-write probe that gave an atomic the host page: where the
/// page holds the processor's decoded code, the word at the probed address
/// loses its decoded and translated forms, as on a self-modifying write,
/// before the atomic rewrites it in place (the processor runs nothing in
/// between). Another processor's code there is left as by its own stores.
void rewritesInPlace(cpu_t *cpu, const vorn_MemTransaction &mt);

/// The ATC set of the transaction's mode: 0 user, 1 supervisor.
inline unsigned setOf(const vorn_MemTransaction *mt) {
  return (mt->Flags & (1u << 5)) ? 1 : 0;
}

/// Pa and Offset := the 32-bit virtual address.
void untranslated(vorn_MemTransaction *mt);

/// The bare operation on memAccessL2 (or memAccess at \p level L1).
void access(cpu_t *cpu, vorn_MemTransaction *mt, Operation op,
            Level level = Level::L2);

/// Fetch with voMT_NeedIR; a page fills the fetch entry and empties the
/// write entry of its slot and the processor's other write entries onto
/// the page.
void fetch(cpu_t *cpu, vorn_MemTransaction *mt,
           Level level = Level::L2);
/// A page fills the read entry.
void read(cpu_t *cpu, vorn_MemTransaction *mt,
          Level level = Level::L2);
/// A page fills the write entry unless the write was self-modifying. When
/// the fetch entry holds the page: \p translated empties the page's
/// entries and fills the write entry; otherwise the page's entries are
/// emptied, counted as an eviction, and the write entry stays empty.
void write(cpu_t *cpu, vorn_MemTransaction *mt, bool translated,
           Level level = Level::L2);
/// A page fills the read entry, and the write entry unless the page is
/// being executed. A memory space, which serves no exchanges, gets a read
/// under its device lock and a write that releases it.
void exchange(cpu_t *cpu, vorn_MemTransaction *mt,
              Level level = Level::L2);
/// Probe with voMT_NeedIR; a page with pre-decoded code fills ProbeEntry,
/// anything else sets voMT_Failed.
void fetchProbe(cpu_t *cpu, vorn_MemTransaction *mt,
                Level level = Level::L2);
/// ProbeEntry := the page with pre-decoded code that probe \p mt found.
/// The processor is to run that code without a fetch, so its write
/// entries onto the page go, as a fetch's do.
void takeProbedPage(cpu_t *cpu, const vorn_MemTransaction &mt);

} // namespace physical
} // namespace sparc
} // namespace vorn

#endif

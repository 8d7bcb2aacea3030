//===- AddressTranslationCache.h - The processor's virtual-page cache -*- C++ -*-//
//
// The address-translation cache every processor model keeps per privilege
// level: one table of 4 KiB pages each for fetches, reads and writes,
// indexed by address bits 20-12, with a bit per entry that marks it valid.
// An entry whose Tag is AtcEmptyTag is empty; no page address equals it.
// An entry is 64 bytes, so that its offset is the page bits shifted, and
// holds the host address of guest address 0 of its page's mapping
// (Addend), so that a hit adds the address to one field.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_ADDRESSTRANSLATIONCACHE_H
#define VORN_TARGET_COMMON_ADDRESSTRANSLATIONCACHE_H

#include "vorn/PredecodedSlot.h"

#include <cstdint>

/// A 4 KiB virtual page cached with the host memory behind it.
struct vorn_AtcEntry {
  uint32_t Tag; ///< page address; 8 marks an empty entry
  uint64_t Pa;
  void *PageData;
  ext_ir_t *IR; ///< fetch entries: the page's pre-decoded array
  void *PageInfo;
  uint64_t Cycles;
  uintptr_t Addend; ///< PageData less Tag: the page data of address 0
  uint64_t Unused;
};

/// Fills \p e's page: its Tag, its PageData and the Addend of the two.
inline void atcSetPage(vorn_AtcEntry &e, uint32_t tag, void *data) {
  e.Tag = tag;
  e.PageData = data;
  e.Addend = reinterpret_cast<uintptr_t>(data) - tag;
}

constexpr unsigned AtcEntries = 512;
constexpr uint32_t AtcEmptyTag = 8;

/// One privilege level's translation cache, indexed by address bits 20-12.
struct vorn_ATC {
  vorn_AtcEntry fetchEntries[AtcEntries];
  vorn_AtcEntry readEntries[AtcEntries];
  vorn_AtcEntry writeEntries[AtcEntries];
  uint64_t fetchValid[AtcEntries / 64];
  uint64_t readValid[AtcEntries / 64];
  uint64_t writeValid[AtcEntries / 64];
};

/// The slot of an address: bits 20-12.
inline unsigned atcSlot(uint32_t addr) { return (addr >> 12) & (AtcEntries - 1); }

/// Empties an entry of a part and clears its valid bit.
void atcEmpty(vorn_AtcEntry *entries, uint64_t *valid, unsigned slot);
/// Empties the valid entries of a part onto physical page \p page, which
/// other virtual pages than one address's may map; the number emptied.
unsigned emptyEntriesOnto(vorn_AtcEntry *entries, uint64_t *valid,
                          uint64_t page);
/// Empties the entries whose valid bits are set, in all three parts.
void atc_invalidateAll(vorn_ATC *atc);
/// The same for the fetch part alone.
void atc_invalidateFetch(vorn_ATC *atc);

#endif

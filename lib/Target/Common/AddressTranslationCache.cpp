//===- AddressTranslationCache.cpp - Emptying cache entries -----------------===//

#include "Target/Common/AddressTranslationCache.h"

namespace {

/// Empties the valid entries of one part, lowest set bit first.
void invalidatePart(vorn_AtcEntry *entries, uint64_t *valid) {
  for (unsigned w = 0; w < AtcEntries / 64; ++w) {
    for (uint64_t bits = valid[w]; bits; bits &= bits - 1)
      entries[64 * w + unsigned(__builtin_ctzll(bits))].Tag = AtcEmptyTag;
    valid[w] = 0;
  }
}

} // namespace

void atcEmpty(vorn_AtcEntry *entries, uint64_t *valid, unsigned slot) {
  entries[slot].Tag = AtcEmptyTag;
  valid[slot / 64] &= ~(uint64_t(1) << (slot % 64));
}

unsigned emptyEntriesOnto(vorn_AtcEntry *entries, uint64_t *valid,
                          uint64_t page) {
  unsigned emptied = 0;
  for (unsigned word = 0; word < AtcEntries / 64; ++word)
    for (uint64_t bits = valid[word]; bits; bits &= bits - 1) {
      unsigned slot = word * 64 + unsigned(__builtin_ctzll(bits));
      if (entries[slot].Pa == page) {
        atcEmpty(entries, valid, slot);
        ++emptied;
      }
    }
  return emptied;
}

void atc_invalidateAll(vorn_ATC *atc) {
  invalidatePart(atc->fetchEntries, atc->fetchValid);
  invalidatePart(atc->readEntries, atc->readValid);
  invalidatePart(atc->writeEntries, atc->writeValid);
}

void atc_invalidateFetch(vorn_ATC *atc) {
  invalidatePart(atc->fetchEntries, atc->fetchValid);
}

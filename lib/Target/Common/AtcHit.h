//===- AtcHit.h - The hit path of a read or write ATC lookup ----*- C++ -*-===//
//
// The tag compare and the host address of a hit, each one instruction on
// x86-64: the slot scaled as an index addresses the entry's fields from
// the set's base, and the entry's Addend plus the address is the unit.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_ATCHIT_H
#define VORN_TARGET_COMMON_ATCHIT_H

#include "Target/Common/AddressTranslationCache.h"
#include "Target/Common/PageUnits.h"

#include <cstddef>
#include <cstdint>

namespace vorn {

/// \p a's slot in the read or write entries as a multiple of 16 bytes: one
/// shift and one mask give it, and as a scaled index it addresses the
/// entry's fields from the set's base.
inline __attribute__((always_inline)) uintptr_t atcSlot16(uint32_t a) {
  return (a >> 8) & ((AtcEntries - 1) << 4);
}
constexpr unsigned AtcSlotScale = sizeof(vorn_AtcEntry) / 16;
static_assert(sizeof(vorn_AtcEntry) % 16 == 0 &&
                  (AtcSlotScale == 1 || AtcSlotScale == 2 ||
                   AtcSlotScale == 4 || AtcSlotScale == 8),
              "an entry's offset is a scaled index of its slot");

/// The offset in the set of \p field of the first read or write entry.
template <bool Write>
constexpr uintptr_t atcFieldOffset(uintptr_t field) {
  return (Write ? offsetof(vorn_ATC, writeEntries)
                : offsetof(vorn_ATC, readEntries)) +
         field;
}

/// Field \p field of the read or write entry at \p slot16.
template <class T, bool Write>
inline __attribute__((always_inline)) const T &
atcField(const vorn_ATC *atc, uintptr_t slot16, uintptr_t field) {
  return *reinterpret_cast<const T *>(reinterpret_cast<const char *>(atc) +
                                      atcFieldOffset<Write>(field) +
                                      slot16 * AtcSlotScale);
}

/// Whether the read or write entry at \p slot16 has tag \p tag. On x86-64
/// the compare addresses the Tag itself, so that it and the Addend load of
/// a hit are one instruction each; gcc would first compute the entry's
/// address for the two, one instruction more on every access.
template <bool Write>
inline __attribute__((always_inline)) bool atcTagIs(const vorn_ATC *atc,
                                                     uintptr_t slot16,
                                                     uint32_t tag) {
#if defined(__x86_64__) && defined(__GCC_ASM_FLAG_OUTPUTS__)
  bool equal;
  asm("cmpl %[tag], %c[off](%[atc],%[slot],%c[scale])"
      : "=@ccz"(equal)
      : [tag] "r"(tag),
        [off] "i"(atcFieldOffset<Write>(offsetof(vorn_AtcEntry, Tag))),
        [atc] "r"(atc), [slot] "r"(slot16), [scale] "i"(AtcSlotScale),
        "m"(*atc));
  return equal;
#else
  return atcField<uint32_t, Write>(atc, slot16,
                                   offsetof(vorn_AtcEntry, Tag)) == tag;
#endif
}

/// The host address of the unit of 2^Size bytes at \p a, on a hit of the
/// entry at \p slot16: the page data of address 0 plus the address, its low
/// bits swapped as pageUnit swaps them within the page.
template <unsigned Size, bool Write>
inline __attribute__((always_inline)) unsigned char *
hitUnit(const vorn_ATC *atc, uintptr_t slot16, uint32_t a) {
  uintptr_t addend = atcField<uintptr_t, Write>(
      atc, slot16, offsetof(vorn_AtcEntry, Addend));
  return reinterpret_cast<unsigned char *>(addend + (a ^ unitSwap(Size)));
}

} // namespace vorn

#endif

//===- Access.h - Memory accesses of the instruction semantics --*- C++ -*-===//
//
// A load or store of 2^Size bytes: the ATC hit path inline, the slow path
// between c.sync() and c.reload(), since it may leave by long jump (trap 7
// for a misaligned address, access faults) and may invalidate the next
// slot. Doublewords travel as (word at a) << 32 | (word at a + 4).
// loadUnit and storeUnit return trap 7 for a misaligned address before any
// access; such an address never hits, so only their miss path tests it.
// They are always inline, as the plain loads and stores that use them are.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_ACCESS_H
#define VORN_TARGET_SPARC_SEMANTICS_ACCESS_H

#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcTraps.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vorn {
namespace sparc {
namespace sem {

template <unsigned Size> struct AccessUnit;
template <> struct AccessUnit<0> { using Type = uint8_t; };
template <> struct AccessUnit<1> { using Type = uint16_t; };
template <> struct AccessUnit<2> { using Type = uint32_t; };
template <> struct AccessUnit<3> { using Type = uint64_t; };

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

template <unsigned Size, class Ctx>
inline typename AccessUnit<Size>::Type load(Ctx &c, uint32_t a) {
  using T = typename AccessUnit<Size>::Type;
  T v;
  uintptr_t slot = atcSlot16(a);
  if (__builtin_expect(atcTagIs<false>(c.atc, slot, atcTag(a, Size)), 1)) {
    std::memcpy(&v, hitUnit<Size, false>(c.atc, slot, a), sizeof(T));
  } else {
    c.sync();
    v = T(kvorn__memoryRead(c.cpu, a, Size));
    c.reload();
  }
  if constexpr (Size == 3)
    v = swapWords(v);
  return v;
}

template <unsigned Size, class Ctx>
inline void store(Ctx &c, uint32_t a, typename AccessUnit<Size>::Type v) {
  using T = typename AccessUnit<Size>::Type;
  if constexpr (Size == 3)
    v = swapWords(v);
  uintptr_t slot = atcSlot16(a);
  if (__builtin_expect(atcTagIs<true>(c.atc, slot, atcTag(a, Size)), 1)) {
    std::memcpy(hitUnit<Size, true>(c.atc, slot, a), &v, sizeof(T));
    return;
  }
  c.sync();
  kvorn__memoryStoreMiss(c.cpu, a, v, Size);
  c.reload();
}

inline bool misaligned(uint32_t a, unsigned size) {
  return (a & ((1u << size) - 1)) != 0;
}

/// Reads the unit of 2^Size bytes at \p a into \p v (a doubleword with the
/// word at a in bits 63..32), sign-extended when Signed. 0 or the trap type.
/// A hit's tag has the alignment bits clear, so the alignment is tested on
/// the miss path only.
template <class T, unsigned Size, bool Signed = false, class Ctx>
inline __attribute__((always_inline)) uint32_t loadUnit(Ctx &c, uint32_t a,
                                                        T &v) {
  using U = typename AccessUnit<Size>::Type;
  using Extended = std::conditional_t<Signed, std::make_signed_t<U>, U>;
  U u;
  uintptr_t slot = atcSlot16(a);
  if (__builtin_expect(atcTagIs<false>(c.atc, slot, atcTag(a, Size)), 1)) {
    std::memcpy(&u, hitUnit<Size, false>(c.atc, slot, a), sizeof(U));
    // A byte or halfword is extended where it is loaded, in one host
    // instruction; after the join with the miss path it would take a second.
    if constexpr (Size < 2) {
      v = T(Extended(u));
      return 0;
    }
  } else {
    if (misaligned(a, Size))
      return TrapMisaligned;
    c.sync();
    u = U(kvorn__memoryRead(c.cpu, a, Size));
    c.reload();
  }
  if constexpr (Size == 3)
    u = swapWords(u);
  v = T(Extended(u));
  return 0;
}

template <class T, unsigned Size, class Ctx>
inline __attribute__((always_inline)) uint32_t storeUnit(Ctx &c, uint32_t a,
                                                         T v) {
  using U = typename AccessUnit<Size>::Type;
  U u = U(v);
  if constexpr (Size == 3)
    u = swapWords(u);
  uintptr_t slot = atcSlot16(a);
  if (__builtin_expect(atcTagIs<true>(c.atc, slot, atcTag(a, Size)), 1)) {
    std::memcpy(hitUnit<Size, true>(c.atc, slot, a), &u, sizeof(U));
    return 0;
  }
  if (misaligned(a, Size))
    return TrapMisaligned;
  c.sync();
  kvorn__memoryStoreMiss(c.cpu, a, u, Size);
  c.reload();
  return 0;
}

} // namespace sem
} // namespace sparc
} // namespace vorn

#endif

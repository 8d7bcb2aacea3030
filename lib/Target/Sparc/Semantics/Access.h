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

#include "Target/Common/AtcHit.h"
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

using vorn::atcSlot16;
using vorn::atcTagIs;
using vorn::hitUnit;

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

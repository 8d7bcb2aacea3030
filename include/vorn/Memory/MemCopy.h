//===- MemCopy.h - Copies in and out of host-word-ordered memory *- C++ -*-===//
//
// RAM and ROM keep big-endian simulated memory as host-order 32-bit words
// (the byte at offset o lies at host byte o ^ 3). These two copies move
// bytes between such storage and a caller's buffer that holds host-order
// units of 2^unit bytes, so that a caller asking for words gets plain host
// words and one asking for bytes gets them in simulated memory order.
//
// A unit outside 0 to 3 is a programming error of the caller and stops the
// process. The storage side is addressed at any offset; counts that are not
// a multiple of the unit leave the trailing partial unit uncopied.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_MEMCOPY_H
#define VORN_MEMORY_MEMCOPY_H

#include "vorn/Assert.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VORN_MEMCOPY_AVX2 1
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the storage layout of simulated memory assumes a little-endian host"
#endif

namespace vorn {
namespace memory {

#if defined(VORN_MEMCOPY_AVX2)
/// Byte-reverses each 32-bit word of the first \p count bytes (a multiple
/// of 32), from \p from to \p to, 32 bytes at a time.
__attribute__((target("avx2"))) inline void
reverseWordsAvx2(uint8_t *to, const uint8_t *from, uint64_t count) {
  const __m256i reverse =
      _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                       2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  for (uint64_t i = 0; i < count; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + i),
                        _mm256_shuffle_epi8(v, reverse));
  }
}

/// Whether the host runs AVX2 code (asked once).
inline bool hostHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

/// The one copy behind memcpySzRd and memcpySzWr. \p FromStorage says which
/// side is host-word-ordered storage: its positions are mirrored within a
/// word (bytes by ^3, halfwords by ^1, doublewords by swapping their words),
/// the buffer side's are plain. Each mirror is its own inverse, so the same
/// steps serve both directions.
template <bool FromStorage>
inline void copyUnits(uint8_t *to, const uint8_t *from, uint64_t toOffset,
                      uint64_t fromOffset, uint64_t count, int unit) {
  VORN_ASSERT(unit >= 0 && unit <= 3, "invalid memcopy word-size");
  const uint64_t storageOffset = FromStorage ? fromOffset : toOffset;
  auto fromAt = [](uint64_t pos, uint64_t mirror) {
    return FromStorage ? pos ^ mirror : pos;
  };
  auto toAt = [](uint64_t pos, uint64_t mirror) {
    return FromStorage ? pos : pos ^ mirror;
  };
  switch (unit) {
  case 0: {
    uint64_t i = 0;
    // Whole storage words move byte-reversed; the ragged ends go byte by
    // byte.
    for (; i < count && ((storageOffset + i) & 3); ++i)
      to[toAt(toOffset + i, 3)] = from[fromAt(fromOffset + i, 3)];
#if defined(VORN_MEMCOPY_AVX2)
    if (count - i >= 64 && hostHasAvx2()) {
      uint64_t wide = (count - i) & ~uint64_t(31);
      reverseWordsAvx2(to + toOffset + i, from + fromOffset + i, wide);
      i += wide;
    }
#endif
#if defined(__SSE2__)
    // Four words at a time: the bytes of each halfword exchanged, then the
    // halfwords of each word.
    for (; i + 16 <= count; i += 16) {
      __m128i v = _mm_loadu_si128(
          reinterpret_cast<const __m128i *>(from + fromOffset + i));
      v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(to + toOffset + i), v);
    }
#endif
    for (; i + 4 <= count; i += 4) {
      uint32_t word;
      std::memcpy(&word, from + fromOffset + i, 4);
      word = __builtin_bswap32(word);
      std::memcpy(to + toOffset + i, &word, 4);
    }
    for (; i < count; ++i)
      to[toAt(toOffset + i, 3)] = from[fromAt(fromOffset + i, 3)];
    break;
  }
  case 1: {
    for (uint64_t k = 0; k < count / 2; ++k) {
      uint16_t half;
      std::memcpy(&half, from + 2 * fromAt(fromOffset / 2 + k, 1), 2);
      std::memcpy(to + 2 * toAt(toOffset / 2 + k, 1), &half, 2);
    }
    break;
  }
  case 2:
    std::memcpy(to + (toOffset & ~uint64_t(3)), from + (fromOffset & ~uint64_t(3)),
                count & ~uint64_t(3));
    break;
  case 3: {
    for (uint64_t k = 0; k < count / 8; ++k) {
      uint64_t dword;
      std::memcpy(&dword, from + 8 * (fromOffset / 8 + k), 8);
      dword = (dword << 32) | (dword >> 32);
      std::memcpy(to + 8 * (toOffset / 8 + k), &dword, 8);
    }
    break;
  }
  }
}

/// Copies \p count bytes out of host-word-ordered \p src (from \p srcOffset)
/// into \p dst (from \p dstOffset), which receives host-order units of
/// 2^\p unit bytes.
inline void memcpySzRd(void *dst, const void *src, uint64_t dstOffset,
                       uint64_t srcOffset, uint64_t count, int unit) {
  copyUnits<true>(static_cast<uint8_t *>(dst), static_cast<const uint8_t *>(src),
                  dstOffset, srcOffset, count, unit);
}

/// The inverse of memcpySzRd: copies \p count bytes of host-order units of
/// 2^\p unit bytes from \p src (from \p srcOffset) into host-word-ordered
/// \p dst (from \p dstOffset).
inline void memcpySzWr(void *dst, const void *src, uint64_t dstOffset,
                       uint64_t srcOffset, uint64_t count, int unit) {
  copyUnits<false>(static_cast<uint8_t *>(dst), static_cast<const uint8_t *>(src),
                   dstOffset, srcOffset, count, unit);
}

/// The host-order unit of 2^code bytes at \p at (no alignment needed).
inline uint64_t loadUnit(const uint8_t *at, unsigned code) {
  switch (code) {
  case 0:
    return *at;
  case 1: {
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }
  case 2: {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  }
  default: {
    uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
  }
  }
}

/// Stores the low 2^code bytes of \p value at \p at in host order.
inline void storeUnit(uint8_t *at, unsigned code, uint64_t value) {
  switch (code) {
  case 0:
    *at = uint8_t(value);
    break;
  case 1: {
    uint16_t v = uint16_t(value);
    std::memcpy(at, &v, 2);
    break;
  }
  case 2: {
    uint32_t v = uint32_t(value);
    std::memcpy(at, &v, 4);
    break;
  }
  default:
    std::memcpy(at, &value, 8);
    break;
  }
}

} // namespace memory
} // namespace vorn

#endif

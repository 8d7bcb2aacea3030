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

#include "vorn/Support/Assert.h"

#include <cstdint>
#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the storage layout of simulated memory assumes a little-endian host"
#endif

namespace vorn {
namespace memory {

/// Copies \p count bytes out of host-word-ordered \p src (from \p srcOffset)
/// into \p dst (from \p dstOffset), which receives host-order units of
/// 2^\p unit bytes.
inline void memcpySzRd(void *dst, const void *src, uint64_t dstOffset,
                       uint64_t srcOffset, uint64_t count, int unit) {
  VORN_ASSERT(unit >= 0 && unit <= 3, "invalid memcopy word-size");
  auto *out = static_cast<uint8_t *>(dst);
  const auto *in = static_cast<const uint8_t *>(src);
  switch (unit) {
  case 0: {
    uint64_t i = 0;
    // Whole source words come out byte-reversed; the ragged ends go byte
    // by byte.
    for (; i < count && ((srcOffset + i) & 3); ++i)
      out[dstOffset + i] = in[(srcOffset + i) ^ 3];
    for (; i + 4 <= count; i += 4) {
      uint32_t word;
      std::memcpy(&word, in + srcOffset + i, 4);
      word = __builtin_bswap32(word);
      std::memcpy(out + dstOffset + i, &word, 4);
    }
    for (; i < count; ++i)
      out[dstOffset + i] = in[(srcOffset + i) ^ 3];
    break;
  }
  case 1: {
    uint64_t first = srcOffset / 2;
    uint64_t target = dstOffset / 2;
    for (uint64_t k = 0; k < count / 2; ++k) {
      uint16_t half;
      std::memcpy(&half, in + 2 * ((first + k) ^ 1), 2);
      std::memcpy(out + 2 * (target + k), &half, 2);
    }
    break;
  }
  case 2:
    std::memcpy(out + (dstOffset & ~uint64_t(3)), in + (srcOffset & ~uint64_t(3)),
                count & ~uint64_t(3));
    break;
  case 3: {
    uint64_t first = srcOffset / 8;
    uint64_t target = dstOffset / 8;
    for (uint64_t k = 0; k < count / 8; ++k) {
      uint64_t dword;
      std::memcpy(&dword, in + 8 * (first + k), 8);
      dword = (dword << 32) | (dword >> 32);
      std::memcpy(out + 8 * (target + k), &dword, 8);
    }
    break;
  }
  }
}

/// The inverse of memcpySzRd: copies \p count bytes of host-order units of
/// 2^\p unit bytes from \p src (from \p srcOffset) into host-word-ordered
/// \p dst (from \p dstOffset).
inline void memcpySzWr(void *dst, const void *src, uint64_t dstOffset,
                       uint64_t srcOffset, uint64_t count, int unit) {
  VORN_ASSERT(unit >= 0 && unit <= 3, "invalid memcopy word-size");
  auto *out = static_cast<uint8_t *>(dst);
  const auto *in = static_cast<const uint8_t *>(src);
  switch (unit) {
  case 0: {
    uint64_t i = 0;
    for (; i < count && ((dstOffset + i) & 3); ++i)
      out[(dstOffset + i) ^ 3] = in[srcOffset + i];
    for (; i + 4 <= count; i += 4) {
      uint32_t word;
      std::memcpy(&word, in + srcOffset + i, 4);
      word = __builtin_bswap32(word);
      std::memcpy(out + dstOffset + i, &word, 4);
    }
    for (; i < count; ++i)
      out[(dstOffset + i) ^ 3] = in[srcOffset + i];
    break;
  }
  case 1: {
    uint64_t first = srcOffset / 2;
    uint64_t target = dstOffset / 2;
    for (uint64_t k = 0; k < count / 2; ++k) {
      uint16_t half;
      std::memcpy(&half, in + 2 * (first + k), 2);
      std::memcpy(out + 2 * ((target + k) ^ 1), &half, 2);
    }
    break;
  }
  case 2:
    std::memcpy(out + (dstOffset & ~uint64_t(3)), in + (srcOffset & ~uint64_t(3)),
                count & ~uint64_t(3));
    break;
  case 3: {
    uint64_t first = srcOffset / 8;
    uint64_t target = dstOffset / 8;
    for (uint64_t k = 0; k < count / 8; ++k) {
      uint64_t dword;
      std::memcpy(&dword, in + 8 * (first + k), 8);
      dword = (dword << 32) | (dword >> 32);
      std::memcpy(out + 8 * (target + k), &dword, 8);
    }
    break;
  }
  }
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

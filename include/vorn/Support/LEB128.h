//===- LEB128.h - Decoding LEB128 values from byte ranges -------*- C++ -*-===//
//
// A 64-bit value needs up to ten bytes, the tenth carrying bit 63 alone (the
// signed form: bit 63 and its sign repeated). A tenth byte that would set
// bits beyond 63, or an eleventh byte, is an overflow and fails; nothing is
// silently cut off.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_LEB128_H
#define VORN_SUPPORT_LEB128_H

#include <cstdint>
#include <vector>

namespace vorn {
namespace utils {

namespace leb128 {

constexpr unsigned MaxBytes = 10;

/// The decoders for every cursor type. The cursor moves past every byte
/// consumed, also on failure. Always inlined: each caller is a decoding
/// loop, and a call with its cursor in memory costs more than the decoding.
template <typename Iterator>
__attribute__((always_inline)) inline bool
decodeUnsigned(Iterator &cursor, Iterator end, unsigned long &value) {
  uint64_t result = 0;
  value = 0;
  for (unsigned index = 0; index < MaxBytes; ++index) {
    if (cursor == end)
      return false;
    uint8_t byte = uint8_t(*cursor);
    ++cursor;
    uint64_t group = byte & 0x7f;
    if (index == MaxBytes - 1 && ((byte & 0x80) || group > 1))
      return false;
    result |= group << (7 * index);
    value = result;
    if (!(byte & 0x80))
      return true;
  }
  return false;
}

template <typename Iterator>
__attribute__((always_inline)) inline bool
decodeSigned(Iterator &cursor, Iterator end, long &value) {
  uint64_t result = 0;
  value = 0;
  for (unsigned index = 0; index < MaxBytes; ++index) {
    if (cursor == end)
      return false;
    uint8_t byte = uint8_t(*cursor);
    ++cursor;
    uint64_t group = byte & 0x7f;
    unsigned shift = 7 * index;
    if (index == MaxBytes - 1) {
      if ((byte & 0x80) || (group != 0 && group != 0x7f))
        return false;
      result |= group << shift;
      value = long(result);
      return true;
    }
    result |= group << shift;
    if (!(byte & 0x80)) {
      shift += 7;
      if (byte & 0x40)
        result |= ~uint64_t(0) << shift;
      value = long(result);
      return true;
    }
    value = long(result);
  }
  return false;
}

} // namespace leb128

/// Decode one LEB128 value from \p cursor, never reading at or past \p end;
/// \p value starts at 0 and \p cursor moves past every byte consumed. True
/// when a terminating byte was found within ten bytes and the value fits in
/// 64 bits.
inline bool decodeULEB128(const unsigned char *&cursor,
                          const unsigned char *end, unsigned long &value) {
  return leb128::decodeUnsigned(cursor, end, value);
}
inline bool decodeSLEB128(const unsigned char *&cursor,
                          const unsigned char *end, long &value) {
  return leb128::decodeSigned(cursor, end, value);
}
inline bool
decodeULEB128(std::vector<unsigned char>::const_iterator &cursor,
              std::vector<unsigned char>::const_iterator end,
              unsigned long &value) {
  return leb128::decodeUnsigned(cursor, end, value);
}
inline bool decodeSLEB128(std::vector<unsigned char>::const_iterator &cursor,
                          std::vector<unsigned char>::const_iterator end,
                          long &value) {
  return leb128::decodeSigned(cursor, end, value);
}

} // namespace utils
} // namespace vorn

#endif

//===- ByteRangeReader.h - The typed reads of the byte streams --*- C++ -*-===//
//
// The one implementation of the readers that MemoryBufferStream and
// VectorStream offer. A stream derives from ByteRangeReader<Stream> and
// provides its bytes and its errors:
//
//   const unsigned char *data() const;  uint64_t length() const;
//   [[noreturn]] void throwPastEnd(uint64_t index) const;
//   [[noreturn]] static void throwBadLEB128(bool isSigned, bool pastEnd);
//
// and the public members position, type, dwarf64 and swapBytes with a Type
// that has Plain, Offset and LEB128 (and UnitLength when HasUnitLength).
// The base holds no data, so the stream's members keep their own order.
//
// Every read checks its whole width against the end before it touches a
// byte and writes the stream's members only once it has succeeded, which
// is what lets a caller catch a failed read and keep using the stream.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_BYTERANGEREADER_H
#define VORN_SUPPORT_BYTERANGEREADER_H

#include "vorn/Support/LEB128.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace vorn {
namespace utils {

/// How a stream does its next 64-bit read; each stream names its values.
struct ByteStreamType {
  int32_t value;
  constexpr bool operator==(const ByteStreamType &other) const {
    return value == other.value;
  }
  constexpr bool operator!=(const ByteStreamType &other) const {
    return value != other.value;
  }
};

template <class Stream> class ByteRangeReader {
public:
  Stream &operator>>(uint8_t &value) { return fixedRead(value); }
  Stream &operator>>(int8_t &value) { return fixedRead(value); }
  Stream &operator>>(uint16_t &value) { return fixedRead(value); }
  Stream &operator>>(int16_t &value) { return fixedRead(value); }
  Stream &operator>>(uint32_t &value) { return fixedRead(value); }
  Stream &operator>>(int32_t &value) { return fixedRead(value); }

  Stream &operator>>(unsigned long &value) {
    Stream &s = self();
    if (s.type == Stream::LEB128) {
      value = leb128Read<unsigned long>();
    } else if (isUnitLength()) {
      value = unitLength();
    } else if (s.type == Stream::Offset && !s.dwarf64) {
      value = readFixed<uint32_t>();
    } else {
      value = readFixed<uint64_t>();
    }
    s.type = Stream::Plain;
    return s;
  }

  Stream &operator>>(long &value) {
    Stream &s = self();
    if (s.type == Stream::LEB128) {
      value = leb128Read<long>();
    } else if (isUnitLength()) {
      value = long(unitLength());
    } else if (s.type == Stream::Offset && !s.dwarf64) {
      value = readFixed<int32_t>();
    } else {
      value = readFixed<int64_t>();
    }
    s.type = Stream::Plain;
    return s;
  }

  /// Up to and past the next NUL, which is not stored. Without a NUL the
  /// read throws with position at the end and the bytes found in \p value.
  Stream &operator>>(std::string &value) {
    Stream &s = self();
    value.clear();
    const unsigned char *bytes = s.data();
    uint64_t length = s.length();
    for (;;) {
      if (s.position >= length)
        s.throwPastEnd(s.position);
      unsigned char byte = bytes[s.position++];
      if (byte == 0)
        break;
      value.push_back(char(byte));
    }
    s.type = Stream::Plain;
    return s;
  }

private:
  Stream &self() { return static_cast<Stream &>(*this); }

  template <typename T> static T byteSwapped(T value) {
    if constexpr (sizeof(T) == 1)
      return value;
    else if constexpr (sizeof(T) == 2)
      return T(__builtin_bswap16(uint16_t(value)));
    else if constexpr (sizeof(T) == 4)
      return T(__builtin_bswap32(uint32_t(value)));
    else
      return T(__builtin_bswap64(uint64_t(value)));
  }

  template <typename T> T readFixed() {
    Stream &s = self();
    uint64_t length = s.length();
    if (s.position > length || length - s.position < sizeof(T))
      // The first index that is not there.
      s.throwPastEnd(s.position > length ? s.position : length);
    T value;
    std::memcpy(&value, s.data() + s.position, sizeof(T));
    s.position += sizeof(T);
    return s.swapBytes ? byteSwapped(value) : value;
  }

  template <typename T> Stream &fixedRead(T &value) {
    value = readFixed<T>();
    self().type = Stream::Plain;
    return self();
  }

  template <typename T> T leb128Read() {
    Stream &s = self();
    uint64_t length = s.length();
    if (s.position > length)
      s.throwBadLEB128(std::is_signed<T>::value, true);
    const unsigned char *cursor = s.data() + s.position;
    T decoded;
    bool ok;
    if constexpr (std::is_signed<T>::value)
      ok = decodeSLEB128(cursor, s.data() + length, decoded);
    else
      ok = decodeULEB128(cursor, s.data() + length, decoded);
    if (!ok)
      s.throwBadLEB128(std::is_signed<T>::value, false);
    s.position = uint64_t(cursor - s.data());
    return decoded;
  }

  bool isUnitLength() const {
    if constexpr (Stream::HasUnitLength)
      return static_cast<const Stream &>(*this).type == Stream::UnitLength;
    else
      return false;
  }

  /// A DWARF initial length: 0xffffffff and 8 bytes switch to 64-bit DWARF.
  uint64_t unitLength() {
    Stream &s = self();
    uint64_t saved = s.position;
    uint32_t initial = readFixed<uint32_t>();
    if (initial != 0xffffffffu) {
      s.dwarf64 = false;
      return initial;
    }
    uint64_t value;
    try {
      value = readFixed<uint64_t>();
    } catch (...) {
      s.position = saved;
      throw;
    }
    s.dwarf64 = true;
    return value;
  }
};

} // namespace utils
} // namespace vorn

#endif

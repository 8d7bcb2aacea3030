//===- MemoryBufferStream.cpp - Typed readers over byte ranges ------------===//
//
// Every read checks its whole width against the end before it touches a
// byte, and writes the stream's members only once it has succeeded, which is
// what lets a caller catch a failed read and keep using the stream.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/MemoryBufferStream.h"

#include <cstring>
#include <stdexcept>

namespace vorn {
namespace utils {

namespace {

template <typename T> T byteSwapped(T value) {
  if constexpr (sizeof(T) == 1)
    return value;
  else if constexpr (sizeof(T) == 2)
    return T(__builtin_bswap16(uint16_t(value)));
  else if constexpr (sizeof(T) == 4)
    return T(__builtin_bswap32(uint32_t(value)));
  else
    return T(__builtin_bswap64(uint64_t(value)));
}

} // namespace

//===----------------------------------------------------------------------===//
// MemoryBufferStream
//===----------------------------------------------------------------------===//

MemoryBufferStream::MemoryBufferStream(const MemoryBuffer &buffer)
    : buffer(buffer.start, buffer.end) {}

MemoryBufferStream::MemoryBufferStream(const MemoryBuffer &buffer,
                                       size_t offset, size_t size)
    : buffer(buffer.getSlice(offset, size)) {}

void MemoryBufferStream::throwPastEnd() {
  throw std::runtime_error("invalid index for buffer.at()");
}

template <typename T> T MemoryBufferStream::readFixed() {
  uint64_t length = buffer.size();
  if (position > length || length - position < sizeof(T))
    throwPastEnd();
  T value;
  std::memcpy(&value, buffer.start + position, sizeof(T));
  position += sizeof(T);
  return swapBytes ? byteSwapped(value) : value;
}

MemoryBufferStream &MemoryBufferStream::operator>>(uint8_t &value) {
  value = readFixed<uint8_t>();
  type = Plain;
  return *this;
}

MemoryBufferStream &MemoryBufferStream::operator>>(int8_t &value) {
  value = readFixed<int8_t>();
  type = Plain;
  return *this;
}

MemoryBufferStream &MemoryBufferStream::operator>>(uint16_t &value) {
  value = readFixed<uint16_t>();
  type = Plain;
  return *this;
}

MemoryBufferStream &MemoryBufferStream::operator>>(int16_t &value) {
  value = readFixed<int16_t>();
  type = Plain;
  return *this;
}

MemoryBufferStream &MemoryBufferStream::operator>>(uint32_t &value) {
  value = readFixed<uint32_t>();
  type = Plain;
  return *this;
}

MemoryBufferStream &MemoryBufferStream::operator>>(int32_t &value) {
  value = readFixed<int32_t>();
  type = Plain;
  return *this;
}

MemoryBufferStream &MemoryBufferStream::operator>>(unsigned long &value) {
  if (type == LEB128) {
    uint64_t length = buffer.size();
    if (position > length)
      throwPastEnd();
    const unsigned char *cursor = buffer.start + position;
    unsigned long decoded;
    if (!decodeULEB128(cursor, buffer.end, decoded))
      throw std::runtime_error("invalid die code");
    value = decoded;
    position = uint64_t(cursor - buffer.start);
  } else if (type == UnitLength) {
    uint64_t saved = position;
    uint32_t initial = readFixed<uint32_t>();
    if (initial == 0xffffffffu) {
      try {
        value = readFixed<uint64_t>();
      } catch (...) {
        position = saved;
        throw;
      }
      dwarf64 = true;
    } else {
      value = initial;
      dwarf64 = false;
    }
  } else if (type == Offset && !dwarf64) {
    value = readFixed<uint32_t>();
  } else {
    value = readFixed<uint64_t>();
  }
  type = Plain;
  return *this;
}

MemoryBufferStream &MemoryBufferStream::operator>>(long &value) {
  if (type == LEB128) {
    uint64_t length = buffer.size();
    if (position > length)
      throwPastEnd();
    const unsigned char *cursor = buffer.start + position;
    long decoded;
    if (!decodeSLEB128(cursor, buffer.end, decoded))
      throw std::runtime_error("invalid die code");
    value = decoded;
    position = uint64_t(cursor - buffer.start);
    type = Plain;
    return *this;
  }
  if (type == Offset && !dwarf64) {
    value = readFixed<int32_t>();
    type = Plain;
    return *this;
  }
  if (type == UnitLength) {
    unsigned long length;
    *this >> length;
    value = long(length);
    return *this;
  }
  value = readFixed<int64_t>();
  type = Plain;
  return *this;
}

MemoryBufferStream &MemoryBufferStream::operator>>(std::string &value) {
  value.clear();
  uint64_t length = buffer.size();
  for (;;) {
    if (position >= length)
      throwPastEnd();
    unsigned char byte = buffer.start[position++];
    if (byte == 0)
      break;
    value.push_back(char(byte));
  }
  type = Plain;
  return *this;
}

//===----------------------------------------------------------------------===//
// VectorStream
//===----------------------------------------------------------------------===//

template <typename T> T VectorStream::readFixed() {
  uint64_t length = bytes.size();
  if (position > length || length - position < sizeof(T))
    // Let the vector report the first index it does not hold, with the
    // standard library's own message.
    (void)bytes.at(position > length ? position : length);
  T value;
  std::memcpy(&value, bytes.data() + position, sizeof(T));
  position += sizeof(T);
  return swapBytes ? byteSwapped(value) : value;
}

VectorStream &VectorStream::operator>>(uint8_t &value) {
  value = readFixed<uint8_t>();
  type = Plain;
  return *this;
}

VectorStream &VectorStream::operator>>(int8_t &value) {
  value = readFixed<int8_t>();
  type = Plain;
  return *this;
}

VectorStream &VectorStream::operator>>(uint16_t &value) {
  value = readFixed<uint16_t>();
  type = Plain;
  return *this;
}

VectorStream &VectorStream::operator>>(int16_t &value) {
  value = readFixed<int16_t>();
  type = Plain;
  return *this;
}

VectorStream &VectorStream::operator>>(uint32_t &value) {
  value = readFixed<uint32_t>();
  type = Plain;
  return *this;
}

VectorStream &VectorStream::operator>>(int32_t &value) {
  value = readFixed<int32_t>();
  type = Plain;
  return *this;
}

VectorStream &VectorStream::operator>>(unsigned long &value) {
  if (type == LEB128) {
    if (position > bytes.size())
      throw std::runtime_error("uleb128 found");
    auto cursor = bytes.cbegin() + std::ptrdiff_t(position);
    unsigned long decoded;
    if (!decodeULEB128(cursor, bytes.cend(), decoded))
      throw std::runtime_error("uleb128 found");
    value = decoded;
    position = uint64_t(cursor - bytes.cbegin());
  } else if (type == Offset && !dwarf64) {
    value = readFixed<uint32_t>();
  } else {
    value = readFixed<uint64_t>();
  }
  type = Plain;
  return *this;
}

VectorStream &VectorStream::operator>>(long &value) {
  if (type == LEB128) {
    if (position > bytes.size())
      throw std::runtime_error("sleb128 found");
    auto cursor = bytes.cbegin() + std::ptrdiff_t(position);
    long decoded;
    if (!decodeSLEB128(cursor, bytes.cend(), decoded))
      throw std::runtime_error("sleb128 found");
    value = decoded;
    position = uint64_t(cursor - bytes.cbegin());
  } else if (type == Offset && !dwarf64) {
    value = readFixed<int32_t>();
  } else {
    value = readFixed<int64_t>();
  }
  type = Plain;
  return *this;
}

VectorStream &VectorStream::operator>>(std::string &value) {
  value.clear();
  for (;;) {
    unsigned char byte = bytes.at(position);
    ++position;
    if (byte == 0)
      break;
    value.push_back(char(byte));
  }
  type = Plain;
  return *this;
}

} // namespace utils
} // namespace vorn

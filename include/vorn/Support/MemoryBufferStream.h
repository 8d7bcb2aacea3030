//===- MemoryBufferStream.h - Typed readers over byte ranges ----*- C++ -*-===//
//
// Cursors that read integers of either byte order, NUL-terminated strings,
// LEB128 values and DWARF offsets and initial lengths from bytes, checking
// every access against the end: a truncated or corrupt image gives an
// exception, never a read outside the bytes. A failed read leaves position
// and type as they were, so a caller may catch and carry on.
//
// The mode for the next 64-bit read is set in the stream itself:
//
//   stream >> MemoryBufferStream::UnitLength >> length  // settles dwarf64
//          >> version
//          >> MemoryBufferStream::Offset >> abbrevOffset;
//
// All members are public: readers set swapBytes from the byte order of the
// image, set dwarf64 by hand where needed and move position. The bytes must
// outlive the stream.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_MEMORYBUFFERSTREAM_H
#define VORN_SUPPORT_MEMORYBUFFERSTREAM_H

#include "vorn/Compiler.h"
#include "vorn/Support/ByteRangeReader.h"
#include "vorn/Support/MemoryBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace utils {

/// A reader over a MemoryBuffer. Reads past the end throw std::runtime_error
/// "invalid index for buffer.at()"; a LEB128 read that fails throws
/// std::runtime_error "invalid die code".
class VORN_API MemoryBufferStream
    : public ByteRangeReader<MemoryBufferStream> {
public:
  /// How the next 64-bit read is done; applied with operator>>.
  using Type = ByteStreamType;
  /// The value's own width.
  static constexpr Type Plain{0};
  /// A DWARF offset: 4 bytes, or 8 when dwarf64 is set.
  static constexpr Type Offset{1};
  static constexpr Type LEB128{2};
  /// A DWARF initial length: 0xffffffff and 8 bytes switch to 64-bit DWARF.
  static constexpr Type UnitLength{3};
  static constexpr bool HasUnitLength = true;

  /// The bytes read; a view that owns nothing.
  MemoryBuffer buffer;
  /// Offset of the next byte from buffer.start.
  uint64_t position = 0;
  Type type = Plain;
  bool dwarf64 = false;
  bool swapBytes = false;

  explicit MemoryBufferStream(const MemoryBuffer &buffer);
  /// The slice of \p buffer that MemoryBuffer::getSlice cuts (and throws
  /// for).
  MemoryBufferStream(const MemoryBuffer &buffer, size_t offset, size_t size);

  using ByteRangeReader<MemoryBufferStream>::operator>>;
  MemoryBufferStream &operator>>(const Type &next) {
    type = next;
    return *this;
  }

private:
  friend class ByteRangeReader<MemoryBufferStream>;
  const unsigned char *data() const { return buffer.start; }
  uint64_t length() const { return buffer.size(); }
  [[noreturn]] void throwPastEnd(uint64_t index) const;
  [[noreturn]] static void throwBadLEB128(bool isSigned, bool pastEnd);
};

/// A reader over a byte vector. Reads past the end throw std::out_of_range;
/// LEB128 reads that fail throw std::runtime_error "uleb128 found" or
/// "sleb128 found".
class VORN_API VectorStream : public ByteRangeReader<VectorStream> {
public:
  using Type = ByteStreamType;
  static constexpr Type Plain{0};
  static constexpr Type Offset{1};
  static constexpr Type LEB128{2};
  static constexpr bool HasUnitLength = false;

  const std::vector<unsigned char> &bytes;
  uint64_t position = 0;
  Type type = Plain;
  bool dwarf64 = false;
  bool swapBytes = false;

  explicit VectorStream(const std::vector<unsigned char> &bytes)
      : bytes(bytes) {}

  using ByteRangeReader<VectorStream>::operator>>;
  VectorStream &operator>>(const Type &next) {
    type = next;
    return *this;
  }

private:
  friend class ByteRangeReader<VectorStream>;
  const unsigned char *data() const { return bytes.data(); }
  uint64_t length() const { return bytes.size(); }
  [[noreturn]] void throwPastEnd(uint64_t index) const;
  [[noreturn]] static void throwBadLEB128(bool isSigned, bool pastEnd);
};

} // namespace utils
} // namespace vorn

#endif

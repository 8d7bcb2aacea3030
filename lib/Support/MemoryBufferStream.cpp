//===- MemoryBufferStream.cpp - Typed readers over byte ranges ------------===//
//
// The reads themselves are ByteRangeReader's; each stream has its own bytes
// and its own errors.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/MemoryBufferStream.h"

#include <stdexcept>

namespace vorn {
namespace utils {

MemoryBufferStream::MemoryBufferStream(const MemoryBuffer &buffer)
    : buffer(buffer.start, buffer.end) {}

MemoryBufferStream::MemoryBufferStream(const MemoryBuffer &buffer,
                                       size_t offset, size_t size)
    : buffer(buffer.getSlice(offset, size)) {}

void MemoryBufferStream::throwPastEnd(uint64_t) const {
  throw std::runtime_error("invalid index for buffer.at()");
}

void MemoryBufferStream::throwBadLEB128(bool, bool pastEnd) {
  if (pastEnd)
    throw std::runtime_error("invalid index for buffer.at()");
  throw std::runtime_error("invalid die code");
}

void VectorStream::throwPastEnd(uint64_t index) const {
  // The standard library's own message for the first index not there.
  (void)bytes.at(index);
  throw std::out_of_range("VectorStream read past the end");
}

void VectorStream::throwBadLEB128(bool isSigned, bool) {
  throw std::runtime_error(isSigned ? "sleb128 found" : "uleb128 found");
}

} // namespace utils
} // namespace vorn

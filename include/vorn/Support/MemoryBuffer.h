//===- MemoryBuffer.h - Read-only byte ranges over files --------*- C++ -*-===//
//
// Target images, symbol tables, DWARF sections and scripts are read as byte
// ranges. A plain MemoryBuffer is a view over bytes owned elsewhere; the
// derived classes own their bytes (a private file mapping, a file read into
// memory, or a copy of a data block), so their range is valid exactly as long
// as the buffer object lives.
//
// Loading a file throws standard exceptions; the caller decides what a
// missing or unreadable file means.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_MEMORYBUFFER_H
#define VORN_SUPPORT_MEMORYBUFFER_H

#include "vorn/Compiler.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace vorn {

class VORN_API MemoryBuffer {
public:
  /// First byte of the range.
  const unsigned char *start = nullptr;
  /// One past the last byte.
  const unsigned char *end = nullptr;

  MemoryBuffer() = default;
  MemoryBuffer(const unsigned char *start, const unsigned char *end)
      : start(start), end(end) {}
  MemoryBuffer(const MemoryBuffer &) = default;
  MemoryBuffer &operator=(const MemoryBuffer &) = default;
  virtual ~MemoryBuffer();

  size_t size() const { return size_t(end - start); }

  /// A view of the \p size bytes that begin \p offset bytes into the buffer;
  /// it owns nothing and is valid while this buffer lives. Throws
  /// std::runtime_error "membuffer slice invalid index" when \p offset is not
  /// below the length and "membuffer slice invalid size" when the slice would
  /// end beyond the end of the buffer.
  MemoryBuffer getSlice(size_t offset, size_t size) const;

  /// The whole file, mapped privately (writable pages stay inside the
  /// process). Throws std::length_error "mapped file has no length" for an
  /// empty or missing file and std::system_error when opening or mapping
  /// fails.
  static std::unique_ptr<MemoryBuffer> mapFile(const char *path,
                                               bool writable = false);

  /// The whole file, read into memory. Throws std::runtime_error "could not
  /// open file" when it cannot be opened or read.
  static std::unique_ptr<MemoryBuffer> readFile(const char *path);

  /// A view of \p first to \p last inclusive, not copied; null when \p last
  /// lies before \p first (so an empty range cannot be expressed).
  static std::unique_ptr<MemoryBuffer> getBuffer(const char *first,
                                                 const char *last);
  static std::unique_ptr<MemoryBuffer> getBuffer(const unsigned char *first,
                                                 const unsigned char *last);

  /// A copy of \p first to \p last inclusive; null when \p last lies before
  /// \p first.
  static std::unique_ptr<MemoryBuffer> getBufferCopy(const char *first,
                                                     const char *last);
};

/// A private mapping of a whole file; owns the mapping and the descriptor.
class VORN_API MappedMemoryBuffer : public MemoryBuffer {
public:
  /// Descriptor of the mapped file; -1 when none is held.
  int fd = -1;

  /// Throws as MemoryBuffer::mapFile.
  MappedMemoryBuffer(const char *path, bool writable);
  ~MappedMemoryBuffer() override;

  MappedMemoryBuffer(const MappedMemoryBuffer &) = delete;
  MappedMemoryBuffer &operator=(const MappedMemoryBuffer &) = delete;
};

/// A whole file read into memory.
class VORN_API FileMemoryBuffer : public MemoryBuffer {
public:
  std::vector<unsigned char> bytes;

  /// Throws as MemoryBuffer::readFile. An empty file gives an empty buffer.
  explicit FileMemoryBuffer(const char *path);
  ~FileMemoryBuffer() override;

  FileMemoryBuffer(const FileMemoryBuffer &) = delete;
  FileMemoryBuffer &operator=(const FileMemoryBuffer &) = delete;
};

/// A copy of a data block.
class VORN_API DataMemoryBuffer : public MemoryBuffer {
public:
  std::vector<unsigned char> bytes;

  DataMemoryBuffer(const unsigned char *data, size_t length);
  ~DataMemoryBuffer() override;

  DataMemoryBuffer(const DataMemoryBuffer &) = delete;
  DataMemoryBuffer &operator=(const DataMemoryBuffer &) = delete;
};

} // namespace vorn

#endif

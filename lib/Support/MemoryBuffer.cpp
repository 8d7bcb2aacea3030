//===- MemoryBuffer.cpp - Read-only byte ranges over files and data -------===//
//
// Mapping is the cheap way to look at large images: nothing is read until a
// page is touched. The mapping is sized from the opened descriptor, not from
// the path looked at before opening, so a file replaced or truncated in
// between cannot leave the range longer than the file that was mapped.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/MemoryBuffer.h"

#include "vorn/Support/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vorn {

MemoryBuffer::~MemoryBuffer() = default;

MemoryBuffer MemoryBuffer::getSlice(size_t offset, size_t size) const {
  size_t length = this->size();
  if (offset >= length)
    throw std::runtime_error("membuffer slice invalid index");
  if (size > length - offset)
    throw std::runtime_error("membuffer slice invalid size");
  return MemoryBuffer(start + offset, start + offset + size);
}

std::unique_ptr<MemoryBuffer> MemoryBuffer::mapFile(const char *path,
                                                    bool writable) {
  return std::make_unique<MappedMemoryBuffer>(path, writable);
}

std::unique_ptr<MemoryBuffer> MemoryBuffer::readFile(const char *path) {
  return std::make_unique<FileMemoryBuffer>(path);
}

std::unique_ptr<MemoryBuffer> MemoryBuffer::getBuffer(const char *first,
                                                      const char *last) {
  return getBuffer(reinterpret_cast<const unsigned char *>(first),
                   reinterpret_cast<const unsigned char *>(last));
}

std::unique_ptr<MemoryBuffer>
MemoryBuffer::getBuffer(const unsigned char *first, const unsigned char *last) {
  if (!first || !last || last < first)
    return nullptr;
  return std::make_unique<MemoryBuffer>(first, last + 1);
}

std::unique_ptr<MemoryBuffer> MemoryBuffer::getBufferCopy(const char *first,
                                                          const char *last) {
  if (!first || !last || last < first)
    return nullptr;
  return std::make_unique<DataMemoryBuffer>(
      reinterpret_cast<const unsigned char *>(first), size_t(last - first) + 1);
}

//===----------------------------------------------------------------------===//
// MappedMemoryBuffer
//===----------------------------------------------------------------------===//

MappedMemoryBuffer::MappedMemoryBuffer(const char *path, bool writable) {
  if (!path || fs::size(path) == 0)
    throw std::length_error("mapped file has no length");

  int descriptor;
  do
    descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  while (descriptor == -1 && errno == EINTR);
  if (descriptor == -1)
    throw std::system_error(errno, std::generic_category(), path);

  struct stat info;
  if (::fstat(descriptor, &info) != 0) {
    int error = errno;
    fs::closeRetrying(descriptor);
    throw std::system_error(error, std::generic_category(), path);
  }
  if (info.st_size <= 0) {
    fs::closeRetrying(descriptor);
    throw std::length_error("mapped file has no length");
  }
  size_t length = size_t(info.st_size);

  int protection = PROT_READ | (writable ? PROT_WRITE : 0);
  void *mapping;
  do
    mapping = ::mmap(nullptr, length, protection, MAP_PRIVATE, descriptor, 0);
  while (mapping == MAP_FAILED && errno == EINTR);
  if (mapping == MAP_FAILED) {
    int error = errno;
    fs::closeRetrying(descriptor);
    throw std::system_error(error, std::generic_category(), path);
  }

  fd = descriptor;
  start = static_cast<const unsigned char *>(mapping);
  end = start + length;
}

MappedMemoryBuffer::~MappedMemoryBuffer() {
  if (fd < 0)
    return;
  int rc;
  do
    rc = ::munmap(const_cast<unsigned char *>(start), size());
  while (rc == -1 && errno == EINTR);
  fs::closeRetrying(fd);
}

//===----------------------------------------------------------------------===//
// FileMemoryBuffer and DataMemoryBuffer
//===----------------------------------------------------------------------===//

FileMemoryBuffer::FileMemoryBuffer(const char *path) {
  int descriptor = -1;
  if (path) {
    do
      descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    while (descriptor == -1 && errno == EINTR);
  }
  if (descriptor == -1)
    throw std::runtime_error("could not open file");

  // A read error (a directory, an I/O error) is as useless to the caller as
  // a file that did not open, and must not pass for a shorter file.
  unsigned char chunk[65536];
  for (;;) {
    ssize_t got = ::read(descriptor, chunk, sizeof(chunk));
    if (got > 0) {
      bytes.insert(bytes.end(), chunk, chunk + got);
      continue;
    }
    if (got == 0)
      break;
    if (errno == EINTR)
      continue;
    fs::closeRetrying(descriptor);
    throw std::runtime_error("could not open file");
  }
  fs::closeRetrying(descriptor);

  start = bytes.data();
  end = start + bytes.size();
}

FileMemoryBuffer::~FileMemoryBuffer() = default;

DataMemoryBuffer::DataMemoryBuffer(const unsigned char *data, size_t length) {
  if (data && length)
    bytes.assign(data, data + length);
  start = bytes.data();
  end = start + bytes.size();
}

DataMemoryBuffer::~DataMemoryBuffer() = default;

} // namespace vorn

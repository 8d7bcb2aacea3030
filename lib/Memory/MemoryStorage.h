//===- MemoryStorage.h - The storage shared by RAM and ROM ------*- C++ -*-===//
//
// RAM and ROM share one record and one storage: a private anonymous host
// mapping of `mapped` bytes holding big-endian simulated memory as
// host-order 32-bit words. Clearing keeps the mapping (and so every page
// pointer a processor holds) and only zeroes the contents; only a change of
// size makes a new mapping.
//
// `size` is what the "size" property shows, and writing the property
// through the object system's plain setter changes it without a new mapping
// (a restore does so before the model's own data comes): every access and
// every copy is bounded by `mapped`, never by `size`, and a restore maps
// anew whenever the two differ.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_MEMORY_MEMORYSTORAGE_H
#define VORN_LIB_MEMORY_MEMORYSTORAGE_H

#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Object.h"

#include <cstdint>
#include <string>

/// The record of a Ram or Rom object.
struct vorn_MemoryStore {
  vorn_Object Super;
  uint64_t size; ///< bytes of storage ("size")
  uint16_t ws;   ///< wait states: the cycles of every access ("ws")
  uint8_t *storage;
  uint64_t mapped; ///< bytes mapped at storage (0 without storage)
};

namespace vorn {
namespace memory {

/// The largest storage: the decoded physical address range of a space.
constexpr uint64_t MaxStorageSize = uint64_t(1) << 36;

/// Replaces the storage by fresh zero-filled storage of \p size bytes (none
/// for 0). A mapping that cannot be made is logged and leaves size 0; a
/// size above MaxStorageSize is logged and leaves the storage as it is.
void resizeStorage(vorn_MemoryStore *m, uint64_t size, const char *name);
/// Releases the storage; size is left as it is.
void releaseStorage(vorn_MemoryStore *m);
/// Zeroes the contents in place.
void clearStorage(vorn_MemoryStore *m);

/// The create argument "size": a number sets the size and maps storage;
/// anything else logs \p badArgText without an object. False when a size
/// did not convert or its storage could not be made.
bool applySizeArgs(vorn_MemoryStore *m, const char *name, int32_t argc,
                   const vorn_CreateArg *args, const char *badArgText);
/// The "size" property writer.
void writeSize(vorn_MemoryStore *m, vorn_Propval value);

// Transactions. \p mt carries the device-relative Offset.
/// Single-unit or block read (also fetch); Cycles, Page and Value set.
void storageRead(vorn_MemoryStore *m, vorn_MemTransaction *mt);
/// Single-unit or block write; Cycles and Page set.
void storageWrite(vorn_MemoryStore *m, vorn_MemTransaction *mt);
/// Single-unit exchange; a block exchange fails.
void storageExchange(vorn_MemoryStore *m, vorn_MemTransaction *mt);
/// The host page of the offset, or null when it lies outside the storage.
void *storagePage(const vorn_MemoryStore *m, uint64_t offset);

// Byte access; \p what is "readBytes" or "writeBytes" for the message.
int storageReadBytes(vorn_MemoryStore *m, void *dst, uint64_t address,
                     uint32_t size, int swap);
int storageWriteBytes(vorn_MemoryStore *m, uint64_t address, uint32_t size,
                      const void *src, int swap);

// Snapshot side files.
/// The side file of object \p objectName beside the snapshot \p path:
/// path + "." + name + ".bin", with every character of the name that could
/// leave the directory or name another file replaced by "_".
std::string sideFileName(const char *path, const char *objectName);
/// Writes the whole storage to \p file; false when it cannot be written or
/// \p file is there and is not a regular file.
bool writeSideFile(const std::string &file, const uint8_t *storage,
                   uint64_t size);
/// Reads up to \p size bytes of \p file into the storage; the rest stays as
/// it is. False when the file cannot be opened or holds fewer bytes.
bool readSideFile(const char *file, uint8_t *storage, uint64_t size);
/// The serialise and deserialise slots of RAM and ROM; \p writeError is the
/// message of a side file that cannot be written.
void serialiseStorage(vorn_MemoryStore *m, const char *path, void *extra,
                      const char *writeError);
void deserialiseStorage(vorn_MemoryStore *m, const char *path, void *extra);
/// The check of RAM and ROM before a restore: a size that can be mapped and
/// a side file beside the snapshot that holds exactly that many bytes.
void checkStorage(const char *objName, const char *path, void *properties,
                  void *extra);

} // namespace memory
} // namespace vorn

#endif

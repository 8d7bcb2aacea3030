//===- MemoryStorage.cpp - Storage, unit access and side files of RAM/ROM -===//
//
// Single units are the hot path of every processor access that misses its
// translation cache: one bound test, one switch on the unit, one host load
// or store at the XOR-adjusted offset. A single 64-bit unit is the host
// word (the word at the lower address in its low half); block transfers
// hand out target values instead (the word at the lower address in the
// high half), byte-swapped for little-endian initiators. A block is served
// only when all of its units lie inside the storage; blocks of bytes, and
// of words in target order, move as one copy of the run.
//
// The side file of a snapshot holds the storage as it lies in host memory.
//
//===----------------------------------------------------------------------===//

#include "MemoryStorage.h"

#include "vorn/Logging.h"
#include "vorn/Memory/MemCopy.h"
#include "vorn/Objsys.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::memory;

namespace {

constexpr uint64_t PageMask = 4095;

/// The storage offset of a single unit at \p offset (aligned down).
inline uint64_t unitOffset(uint64_t offset, unsigned code) {
  switch (code) {
  case 0:
    return offset ^ 3;
  case 1:
    return (offset & ~uint64_t(1)) ^ 2;
  case 2:
    return offset & ~uint64_t(3);
  default:
    return offset & ~uint64_t(7);
  }
}

/// True when \p units units of 2^code bytes from the aligned \p offset lie
/// inside the storage.
inline bool inRange(const vorn_MemoryStore *m, uint64_t offset, unsigned code,
                    uint64_t units) {
  uint64_t width = uint64_t(1) << code;
  uint64_t start = offset & ~(width - 1);
  if (start >= m->mapped || !m->storage)
    return false;
  return units <= (m->mapped - start) / width;
}

inline uint64_t loadRaw(const uint8_t *storage, uint64_t offset,
                        unsigned code) {
  return loadUnit(storage + unitOffset(offset, code), code);
}

inline void storeRaw(uint8_t *storage, uint64_t offset, unsigned code,
                     uint64_t value) {
  storeUnit(storage + unitOffset(offset, code), code, value);
}

inline uint64_t exchangeHalves(uint64_t v) { return (v << 32) | (v >> 32); }

/// The target value of a block unit; byte-swapped for little endian.
uint64_t toTarget(uint64_t raw, unsigned code, bool little) {
  switch (code) {
  case 1:
    return little ? __builtin_bswap16(uint16_t(raw)) : raw;
  case 2:
    return little ? __builtin_bswap32(uint32_t(raw)) : raw;
  case 3: {
    uint64_t v = exchangeHalves(raw);
    return little ? __builtin_bswap64(v) : v;
  }
  default:
    return raw;
  }
}

uint64_t fromTarget(uint64_t value, unsigned code, bool little) {
  switch (code) {
  case 1:
    return little ? __builtin_bswap16(uint16_t(value)) : uint16_t(value);
  case 2:
    return little ? __builtin_bswap32(uint32_t(value)) : uint32_t(value);
  case 3:
    return exchangeHalves(little ? __builtin_bswap64(value) : value);
  default:
    return uint8_t(value);
  }
}

/// True when a block of 2^code-byte units is the storage run itself, so
/// that it moves in one copy: bytes in either byte order, and words the
/// initiator wants in the storage's own order.
inline bool plainRun(unsigned code, bool little) {
  return code == 0 || (code == 2 && !little);
}

void *mapStorage(uint64_t size) {
  void *at = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

} // namespace

//===----------------------------------------------------------------------===//
// Storage
//===----------------------------------------------------------------------===//

void vorn::memory::releaseStorage(vorn_MemoryStore *m) {
  if (m->storage)
    ::munmap(m->storage, size_t(m->mapped));
  m->storage = nullptr;
  m->mapped = 0;
}

void vorn::memory::resizeStorage(vorn_MemoryStore *m, uint64_t size,
                                 const char *name) {
  // A size no memory space can map is refused before the old storage goes.
  if (size > MaxStorageSize) {
    vorn_logError(nullptr,
                  "refused %llu bytes of storage for '%s': at most %llu "
                  "bytes can be mapped",
                  (unsigned long long)size, name ? name : "",
                  (unsigned long long)MaxStorageSize);
    return;
  }
  releaseStorage(m);
  m->size = 0;
  if (size == 0)
    return;
  void *at = mapStorage(size);
  if (!at) {
    vorn_logError(nullptr, "could not allocate %llu bytes of storage for '%s'",
                  (unsigned long long)size, name ? name : "");
    return;
  }
  m->storage = static_cast<uint8_t *>(at);
  m->mapped = size;
  m->size = size;
}

void vorn::memory::clearStorage(vorn_MemoryStore *m) {
  if (!m->storage)
    return;
  // Dropping the pages of a private anonymous mapping makes them read as
  // zero again at the same addresses.
  if (::madvise(m->storage, size_t(m->mapped), MADV_DONTNEED) != 0)
    std::memset(m->storage, 0, size_t(m->mapped));
}

bool vorn::memory::applySizeArgs(vorn_MemoryStore *m, const char *name,
                                 int32_t argc, const vorn_CreateArg *args,
                                 const char *badArgText) {
  bool ok = true;
  for (int32_t i = 0; i < argc && args; ++i) {
    if (!args[i].Key || std::strcmp(args[i].Key, "size") != 0)
      continue;
    const vorn_Propval &value = args[i].Val;
    if (!vorn_isNumber(value) ||
        (vorn_isSigned(value) && vorn_asInteger(value) < 0) ||
        (vorn_isReal(value) && !(vorn_asDouble(value) >= 0))) {
      vorn_logError(nullptr, "%s", badArgText);
      ok = false;
      continue;
    }
    uint64_t size = vorn_asUnsigned(value);
    resizeStorage(m, size, name);
    if (m->size != size)
      ok = false;
  }
  return ok;
}

void vorn::memory::writeSize(vorn_MemoryStore *m, vorn_Propval value) {
  if (!vorn_isDiscrete(value))
    return;
  uint64_t size = vorn_asUnsigned(value);
  if (size == m->mapped && m->storage) {
    m->size = size;
    clearStorage(m);
    return;
  }
  resizeStorage(m, size, vorn_nameForObject(&m->Super));
}

void *vorn::memory::storagePage(const vorn_MemoryStore *m, uint64_t offset) {
  if (offset >= m->mapped || !m->storage)
    return nullptr;
  return m->storage + (offset & ~PageMask);
}

//===----------------------------------------------------------------------===//
// Transactions
//===----------------------------------------------------------------------===//

void vorn::memory::storageRead(vorn_MemoryStore *m, vorn_MemTransaction *mt) {
  mt->Cycles = m->ws;
  unsigned code = unsigned(mt->Size & 3);
  uint64_t units = mt->Size >> 2;
  uint64_t offset = mt->Offset;
  if (!units) {
    if (!inRange(m, offset, code, 1)) {
      mt->Value = 0;
      mt->Page = nullptr;
      return;
    }
    mt->Value = loadRaw(m->storage, offset, code);
    mt->Page = m->storage + (offset & ~PageMask);
    return;
  }
  auto *buffer = reinterpret_cast<uint8_t *>(mt->Value);
  if (!buffer || !inRange(m, offset, code, units)) {
    mt->Value = 0;
    mt->Page = nullptr;
    return;
  }
  bool little = mt->Flags & voMT_LittleEndian;
  uint64_t width = uint64_t(1) << code;
  uint64_t start = offset & ~(width - 1);
  if (plainRun(code, little)) {
    memcpySzRd(buffer, m->storage, 0, start, units * width, int(code));
    mt->Page = m->storage + (offset & ~PageMask);
    return;
  }
  for (uint64_t k = 0; k < units; ++k) {
    uint64_t v = toTarget(loadRaw(m->storage, start + k * width, code), code,
                          little);
    std::memcpy(buffer + k * width, &v, size_t(width));
  }
  mt->Page = m->storage + (offset & ~PageMask);
}

void vorn::memory::storageWrite(vorn_MemoryStore *m, vorn_MemTransaction *mt) {
  mt->Cycles = m->ws;
  unsigned code = unsigned(mt->Size & 3);
  uint64_t units = mt->Size >> 2;
  uint64_t offset = mt->Offset;
  if (!units) {
    if (!inRange(m, offset, code, 1)) {
      mt->Page = nullptr;
      return;
    }
    storeRaw(m->storage, offset, code, mt->Value);
    mt->Page = m->storage + (offset & ~PageMask);
    return;
  }
  const auto *buffer = reinterpret_cast<const uint8_t *>(mt->Value);
  if (!buffer || !inRange(m, offset, code, units)) {
    mt->Page = nullptr;
    return;
  }
  bool little = mt->Flags & voMT_LittleEndian;
  uint64_t width = uint64_t(1) << code;
  uint64_t start = offset & ~(width - 1);
  if (plainRun(code, little)) {
    memcpySzWr(m->storage, buffer, start, 0, units * width, int(code));
    mt->Page = m->storage + (offset & ~PageMask);
    return;
  }
  for (uint64_t k = 0; k < units; ++k) {
    uint64_t v = 0;
    std::memcpy(&v, buffer + k * width, size_t(width));
    storeRaw(m->storage, start + k * width, code, fromTarget(v, code, little));
  }
  mt->Page = m->storage + (offset & ~PageMask);
}

void vorn::memory::storageExchange(vorn_MemoryStore *m,
                                   vorn_MemTransaction *mt) {
  mt->Cycles = m->ws;
  unsigned code = unsigned(mt->Size & 3);
  if ((mt->Size >> 2) || !inRange(m, mt->Offset, code, 1)) {
    // A block cannot be exchanged atomically; it is refused as a whole.
    if (mt->Size >> 2)
      mt->Flags |= voMT_Failed;
    mt->Page = nullptr;
    return;
  }
  uint64_t old = loadRaw(m->storage, mt->Offset, code);
  storeRaw(m->storage, mt->Offset, code, mt->Value);
  mt->Value = old;
  mt->Page = m->storage + (mt->Offset & ~PageMask);
}

//===----------------------------------------------------------------------===//
// Byte access
//===----------------------------------------------------------------------===//

namespace {

bool bytesInBounds(const vorn_MemoryStore *m, uint64_t address, uint32_t size) {
  return address <= m->mapped && size <= m->mapped - address &&
         (m->storage || size == 0);
}

} // namespace

int vorn::memory::storageReadBytes(vorn_MemoryStore *m, void *dst,
                                   uint64_t address, uint32_t size, int swap) {
  if (!bytesInBounds(m, address, size)) {
    vorn_logError(m, "readBytes: out of bounds");
    return -1;
  }
  if (size)
    memcpySzRd(dst, m->storage, 0, address, size, swap);
  return int(size);
}

int vorn::memory::storageWriteBytes(vorn_MemoryStore *m, uint64_t address,
                                    uint32_t size, const void *src, int swap) {
  if (!bytesInBounds(m, address, size)) {
    vorn_logError(m, "writeBytes: out of bounds");
    return -1;
  }
  if (size)
    memcpySzWr(m->storage, src, address, 0, size, swap);
  return int(size);
}

//===----------------------------------------------------------------------===//
// Snapshot side files
//===----------------------------------------------------------------------===//

std::string vorn::memory::sideFileName(const char *path,
                                       const char *objectName) {
  std::string name = objectName && *objectName ? objectName : "_";
  // Only letters, digits, "_" and "-" stay: no separator, no dot (so no
  // ".."), nothing that would take the file out of the snapshot's
  // directory or make it another file's name.
  for (char &c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain)
      c = '_';
  }
  return std::string(path ? path : "") + "." + name + ".bin";
}

bool vorn::memory::writeSideFile(const std::string &file,
                                 const uint8_t *storage, uint64_t size) {
  // A new file renamed into place: a link or another file at the name is
  // replaced, never written through.
  return vorn::fs::replaceFile(file.c_str(), storage, size, false);
}

namespace {

/// The file to open for the saved \p dataFile of \p objName: relative to the
/// snapshot's directory. The name this very snapshot path gives the object
/// (the form older saves stored, relative to the working directory) is
/// taken as it is, since it lies beside the snapshot too. Null, with the
/// operation failed, for a name that leaves the directory.
std::string sideFileToOpen(const char *path, const char *objName,
                           const char *dataFile, bool &ok) {
  ok = true;
  std::string name = dataFile;
  if (sideFileName(path, objName) == name)
    name = name.substr(name.find_last_of('/') + 1);
  char *resolved = vorn_snapshotSideFile(path, name.c_str());
  if (!resolved) {
    ok = false;
    return std::string();
  }
  std::string file = resolved;
  std::free(resolved);
  return file;
}

void refuseSnapshot(const std::string &text) {
  vorn_snapshotRefuse(text.c_str());
}

/// The side file of \p objName that holds exactly \p size bytes, or "" with
/// the operation failed.
std::string checkedSideFile(const char *path, const char *objName,
                            void *extra, uint64_t size) {
  vorn_Propval file = vorn_checkpointGetValue(extra, "dataFile", 0);
  if (file.Typ != voTY_String || !file.String) {
    if (file.Typ != voTY_Invalid)
      refuseSnapshot("deserialisation without valid extra.dataFile[0]");
    return std::string();
  }
  std::string saved = file.String;
  std::free(const_cast<char *>(file.String)); // the reader's copy
  bool ok;
  std::string open = sideFileToOpen(path, objName, saved.c_str(), ok);
  if (!ok)
    return std::string();
  struct stat info;
  if (::stat(open.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    refuseSnapshot(std::string("the side file '") + saved + "' of '" + objName +
                   "' is missing");
    return std::string();
  }
  if (uint64_t(info.st_size) != size) {
    refuseSnapshot(std::string("the side file '") + saved + "' of '" + objName +
                   "' has " + std::to_string(info.st_size) + " bytes, not " +
                   std::to_string(size));
    return std::string();
  }
  return open;
}

} // namespace

bool vorn::memory::readSideFile(const char *file, uint8_t *storage,
                                uint64_t size) {
  // The name is the resolved one: a link put in its place since is refused.
  int fd = ::open(file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  std::FILE *in = ::fdopen(fd, "rb");
  if (!in) {
    ::close(fd);
    return false;
  }
  uint64_t done = 0;
  while (done < size) {
    size_t part = size - done > (uint64_t(1) << 30) ? size_t(1) << 30
                                                     : size_t(size - done);
    size_t got = std::fread(storage + done, 1, part, in);
    done += got;
    if (got != part)
      break;
  }
  std::fclose(in);
  return done == size;
}

void vorn::memory::serialiseStorage(vorn_MemoryStore *m, const char *path,
                                    void *extra, const char *writeError) {
  if (m->mapped == 0 || !m->storage)
    return;
  std::string file = sideFileName(path, vorn_nameForObject(&m->Super));
  // Saved relative to the snapshot's directory, where a restore looks.
  std::string base = file.substr(file.find_last_of('/') + 1);
  errno = 0;
  if (!writeSideFile(file, m->storage, m->mapped)) {
    // A snapshot without the contents would not restore: the save fails.
    std::string why = errno ? std::string(": ") + std::strerror(errno) : "";
    refuseSnapshot(std::string(writeError) + " '" + base + "'" + why);
    return;
  }
  const char *name = base.c_str();
  vorn_serialiseProp(extra, "dataFile", voTY_String, 1, &name);
}

void vorn::memory::checkStorage(const char *objName, const char *path,
                                void *properties, void *extra) {
  uint64_t size = 0;
  if (properties) {
    vorn_Propval saved = vorn_checkpointGetValue(properties, "size", 0);
    size = saved.u64;
  } else if (vorn_Object *obj = vorn_objectForName(objName)) {
    size = reinterpret_cast<vorn_MemoryStore *>(obj)->size;
  }
  if (size > MaxStorageSize) {
    refuseSnapshot(std::string("'") + objName + "' has the size " +
                   std::to_string(size) + ": at most " +
                   std::to_string(MaxStorageSize) + " bytes can be mapped");
    return;
  }
  if (size == 0)
    return;
  if (!extra) {
    refuseSnapshot(std::string("'") + objName + "' has no side file");
    return;
  }
  checkedSideFile(path, objName, extra, size);
}

void vorn::memory::deserialiseStorage(vorn_MemoryStore *m, const char *path,
                                      void *extra) {
  if (m->size == 0) {
    releaseStorage(m);
    return;
  }
  const char *name = vorn_nameForObject(&m->Super);
  std::string file = checkedSideFile(path, name, extra, m->size);
  if (file.empty())
    return;
  // The restored size may differ from the mapping's: the contents go only
  // into storage of exactly that size.
  uint64_t size = m->size;
  if (m->storage && m->mapped == size)
    clearStorage(m);
  else
    resizeStorage(m, size, name);
  if (!m->storage || m->mapped != size) {
    refuseSnapshot(std::string("no storage for '") + name + "'");
    return;
  }
  if (!readSideFile(file.c_str(), m->storage, m->mapped))
    refuseSnapshot(std::string("could not read the side file of '") + name +
                   "'");
}

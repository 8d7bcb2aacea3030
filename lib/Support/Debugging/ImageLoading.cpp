//===- ImageLoading.cpp - Putting target images into memory ---------------===//
//
// The loaders read images with the object-file readers and write their
// bytes with vorn_memoryWrite, so the target may be any object with byte
// access. A segment that cannot be written is reported and the load goes on,
// so that one unmapped range does not hide what else the image holds; the
// result then reports the failure. Every reader error is caught here: these
// functions are plain C entry points.
//
//===----------------------------------------------------------------------===//

#include "vorn/ImageLoading.h"

#include "vorn/CpuIface.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/Support/Debugging/ElfReader.h"
#include "vorn/Support/Debugging/ObjectFile.h"
#include "vorn/Support/Debugging/SRecord.h"
#include "vorn/Support/MemoryBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace vorn;

namespace {

/// The file mapped privately, or null when it is missing, empty or cannot
/// be mapped.
std::unique_ptr<MemoryBuffer> mapImageOrNull(const char *path, bool writable) {
  if (!path)
    return nullptr;
  try {
    return MemoryBuffer::mapFile(path, writable);
  } catch (...) {
    return nullptr;
  }
}

unsigned u32(uint64_t v) { return unsigned(uint32_t(v)); }

/// The ELF machine number of the code a processor architecture runs, 0
/// when it is none that an image names. The SPARC processors are V8: a
/// SPARC32+ image holds V9 instructions.
unsigned elfMachineOf(const char *arch) {
  if (!arch)
    return 0;
  if (std::strncmp(arch, "sparc", 5) == 0)
    return 2; // SPARC
  if (std::strncmp(arch, "powerpc", 7) == 0 ||
      std::strncmp(arch, "ppc", 3) == 0)
    return 20; // PowerPC
  return 0;
}

/// Whether a processor of the system runs the image; when not, the reason
/// is logged on \p mem. With processors on the memory space ("cpus") one of
/// them must run it, else the machine must be one a processor model runs.
/// Every processor here is 32-bit, so a 64-bit image runs on none of them
/// whatever its machine.
bool runsHere(void *mem, const ElfIdentity &image, const char *path) {
  auto runs = [&](const char *arch) {
    return image.Class == 1 && elfMachineOf(arch) == image.Machine;
  };
  auto *space = static_cast<vorn_Object *>(mem);
  std::string others;
  int count = space && vorn_objectHasProp(space, "cpus")
                  ? vorn_getPropDynLength(space, "cpus")
                  : 0;
  for (int i = 0; i < count; ++i) {
    vorn_Propval ref = vorn_getValue(space, "cpus", i);
    if (ref.Typ != voTY_IfaceRef || !ref.IfaceRef.Obj)
      break;
    auto *cpu = static_cast<const vorn_CpuIface *>(ref.IfaceRef.Iface);
    const vorn_CpuInfo *info =
        cpu && cpu->getCPUInfo ? cpu->getCPUInfo(ref.IfaceRef.Obj) : nullptr;
    if (!info)
      continue;
    if (runs(info->ArchName))
      return true;
    const char *name = vorn_nameForObject(ref.IfaceRef.Obj);
    others += std::string(others.empty() ? "" : ", ") + (name ? name : "?") +
              " (" + (info->ArchName ? info->ArchName : "?") + ")";
  }
  if (!others.empty()) {
    vorn_logError(mem, "'%s' is an image for %s: %s does not run it", path,
                  image.targetString().c_str(), others.c_str());
    return false;
  }
  if (runs("sparc") || runs("powerpc"))
    return true;
  vorn_logError(mem,
                "'%s' is an image for %s: no processor of this system runs it",
                path, image.targetString().c_str());
  return false;
}

/// Writes zeros over \p size bytes from \p address, in chunks, so that a
/// segment's size in memory, which a few bytes of file may give, costs no
/// more host memory than a chunk; false at the first chunk not written.
bool clearRange(void *mem, uint64_t address, uint64_t size) {
  static const std::vector<unsigned char> zeros(0x10000, 0);
  for (uint64_t done = 0; done < size;) {
    uint64_t chunk = std::min<uint64_t>(size - done, zeros.size());
    int cleared = vorn_memoryWrite(mem, address + done, zeros.data(),
                                   uint32_t(chunk), 0);
    if (cleared < 0 || uint64_t(cleared) != chunk)
      return false;
    done += chunk;
  }
  return true;
}

int loadElf(void *mem, const char *path, uint64_t *startAddr, bool physical) {
  try {
    std::unique_ptr<MemoryBuffer> buffer = mapImageOrNull(path, true);
    if (!buffer) {
      vorn_logError(mem, "'%s' is not a readable elf-file", path ? path : "");
      return -1;
    }
    // The machine is checked before the rest is read, so that an image for
    // another machine is named as such even where the reader reads no
    // further (a 64-bit one).
    std::optional<ElfIdentity> identity =
        readElfIdentity(buffer->start, buffer->size());
    if (identity && !runsHere(mem, *identity, path))
      return -1;
    std::unique_ptr<ObjectFile> elf =
        ObjectFile::createELFObjectFile(std::move(buffer), path);
    size_t count = elf->getNumSegments();
    if (startAddr)
      *startAddr = elf->getStartAddress().value_or(0);
    vorn_logInfo(mem, "loading %s", elf->getTargetString().c_str());

    bool failed = false;
    for (size_t index = 0; index < count; ++index) {
      const Segment *seg = elf->getSegment(index);
      int i = int(index + 1);
      uint64_t va = seg->getStartAddress();
      uint64_t pa = seg->getPhysStartAddress();
      uint64_t filesz = seg->getFileSize();
      uint64_t memsz = seg->getMemSize();
      uint64_t to = physical ? pa : va;

      if (filesz == 0) {
        vorn_logInfo(mem,
                     physical ? "Skipping zero byte segment %d/%d va = 0x%.8x, "
                                "pa = 0x%.8x"
                              : "loading zero byte segment %d/%d va = 0x%.8x, "
                                "pa = 0x%.8x",
                     i, int(count), u32(va), u32(pa));
      } else {
        vorn_logInfo(mem,
                     "loading segment %d/%d va = 0x%.8x - 0x%.8x, pa = 0x%.8x "
                     "- 0x%.8x",
                     i, int(count), u32(va), u32(va + filesz - 1), u32(pa),
                     u32(pa + filesz - 1));
        // The byte-access interface counts in 32 bits; a larger segment
        // cannot be written in one call and is reported as not loaded.
        int wrote = filesz > 0x7fffffff
                        ? -1
                        : vorn_memoryWrite(mem, to, seg->data,
                                           uint32_t(filesz), 0);
        if (wrote < 0 || uint64_t(wrote) != filesz) {
          vorn_logError(mem, "when loading '%s' could not load segment %d at "
                             "0x%.8x",
                        path, i, u32(to));
          failed = true;
        }
      }

      // The bytes beyond the file's (.bss) are cleared where the segment
      // was written, at its physical address in the physical form.
      if (memsz <= filesz)
        continue;
      uint64_t n = memsz - filesz;
      vorn_logInfo(mem, "clearing %.8x - %.8x (%.8x B)", u32(to + filesz),
                   u32(to + filesz + n - 1), u32(n));
      if (clearRange(mem, to + filesz, n)) {
        vorn_logInfo(mem, "elf segment %d loaded with range 0x%.8x 0x%.8x", i,
                     u32(to + filesz), u32(to + memsz - 1));
      } else {
        vorn_logError(mem, "when loading '%s' could not clear end of segment "
                           "%d at 0x%.8x",
                      path, i, u32(to));
        failed = true;
      }
    }
    return failed ? -1 : 0;
  } catch (...) {
    vorn_logError(mem, "'%s' is not a readable elf-file", path ? path : "");
    return -1;
  }
}

/// Whether \p path is a file to read raw bytes from; logs why not. A
/// directory opens for reading but holds no bytes to load.
bool isReadableFile(void *mem, const char *path) {
  if (!path)
    return false;
  struct stat status;
  if (::stat(path, &status) != 0) {
    vorn_logError(mem, "'%s' cannot be read: %s", path, std::strerror(errno));
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    vorn_logError(mem, "'%s' is a directory, not an image", path);
    return false;
  }
  return true;
}

/// An S-record load with a start-address variable that starts at 0, widened
/// for the generic loaders.
int loadSrecWidened(void *mem, const char *path, uint64_t *startAddr) {
  uint32_t start = 0;
  int rc = vorn_loadSrecImageAndStartAddr(mem, path, &start);
  if (startAddr)
    *startAddr = start;
  return rc;
}

int dispatch(void *mem, const char *path, uint64_t *startAddr,
             bool physical) {
  switch (vorn_identifyImageFormat(path)) {
  case voFT_SRec:
    return loadSrecWidened(mem, path, startAddr);
  case voFT_ELF:
    return physical ? vorn_loadElfImagePhys(mem, path, startAddr)
                    : vorn_loadElfImageAndStartAddr(mem, path, startAddr);
  case voFT_Binary:
    break;
  }
  if (startAddr)
    *startAddr = 0;
  if (!isReadableFile(mem, path))
    return -1;
  return vorn_loadBinaryImage(mem, path, 0);
}

} // namespace

extern "C" {

vorn_FileType vorn_identifyImageFormat(const char *path) {
  // The object files' identification, with a file that cannot be read taken
  // as raw bytes.
  switch (ObjectFile::identifyType(path)) {
  case ObjectFile::OFT_SRec:
    return voFT_SRec;
  case ObjectFile::OFT_ELF:
    return voFT_ELF;
  default:
    return voFT_Binary;
  }
}

int vorn_imageIsELF(const char *path) {
  return vorn_identifyImageFormat(path) == voFT_ELF ? 1 : 0;
}

int vorn_loadImage(void *mem, const char *path) {
  uint64_t start = 0;
  return dispatch(mem, path, &start, false);
}

int vorn_loadImageAndStartAddr(void *mem, const char *path,
                               uint64_t *startAddr) {
  return dispatch(mem, path, startAddr, false);
}

int vorn_loadImagePhys(void *mem, const char *path, uint64_t *startAddr) {
  return dispatch(mem, path, startAddr, true);
}

int vorn_loadBinaryImage(void *mem, const char *path, uint64_t address) {
  std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
  if (!file)
    return -1;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0)
    size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return -1;
  }
  try {
    std::vector<unsigned char> bytes(size_t(size), 0);
    size_t got = size ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
    std::fclose(file);
    if (got != bytes.size())
      return -1;
    // The whole file lands in mapped memory, or the load fails.
    int wrote = bytes.size() > 0x7fffffff
                    ? -1
                    : vorn_memoryWrite(mem, address, bytes.data(),
                                       uint32_t(bytes.size()), 0);
    if (wrote < 0 || size_t(wrote) != bytes.size()) {
      vorn_logError(mem,
                    "when loading '%s' could not write its %zu bytes at "
                    "0x%.8llx: the range is not all mapped memory",
                    path, bytes.size(), (unsigned long long)address);
      return -1;
    }
  } catch (...) {
    return -1;
  }
  return 0;
}

int vorn_loadElfImageAndStartAddr(void *mem, const char *path,
                                  uint64_t *startAddr) {
  return loadElf(mem, path, startAddr, false);
}

int vorn_loadElfImage(void *mem, const char *path) {
  uint64_t start = 0;
  return loadElf(mem, path, &start, false);
}

int vorn_loadElfImagePhys(void *mem, const char *path, uint64_t *startAddr) {
  return loadElf(mem, path, startAddr, true);
}

int vorn_loadSrecImageAndStartAddr(void *mem, const char *path,
                                   uint32_t *startAddr) {
  try {
    std::unique_ptr<MemoryBuffer> buffer = mapImageOrNull(path, false);
    if (!buffer) {
      vorn_logError(mem, "'%s' is not a readable S-record file",
                    path ? path : "");
      return -1;
    }
    std::unique_ptr<ObjectFile> srec =
        ObjectFile::createSRECObjectFile(std::move(buffer));
    size_t count = srec->getNumSegments();
    vorn_logInfo(mem, "loading '%s' with %u segments", path, unsigned(count));
    bool failed = false;
    for (size_t i = 0; i < count; ++i) {
      const Segment *seg = srec->getSegment(i);
      uint64_t start = seg->getStartAddress();
      uint64_t size = seg->getFileSize();
      int wrote = vorn_memoryWrite(mem, start, seg->data, uint32_t(size), 0);
      if (wrote >= 0 && uint64_t(wrote) == size) {
        vorn_logInfo(mem, "srec segment %d loaded with range 0x%.8x 0x%.8x",
                     int(i), u32(start), u32(start + size - 1));
      } else {
        vorn_logError(mem,
                      "when loading '%s' could not load segment %d at 0x%.8x",
                      path, int(i), u32(start));
        failed = true;
      }
    }
    std::optional<uint64_t> entry = srec->getStartAddress();
    if (entry) {
      if (startAddr)
        *startAddr = uint32_t(*entry);
      vorn_logInfo(mem, "start address is 0x%.8x", u32(*entry));
      return failed ? -1 : 0;
    }
    vorn_logInfo(mem, "no start address in file '%s'", path);
    return failed ? -1 : 1;
  } catch (...) {
    vorn_logError(mem, "'%s' is not a readable S-record file",
                  path ? path : "");
    return -1;
  }
}

int vorn_loadSrecImage(void *mem, const char *path) {
  uint32_t start = 0;
  return vorn_loadSrecImageAndStartAddr(mem, path, &start);
}

int vorn_storeSrecImage(void *mem, const char *path,
                        const vorn_SrecRegion *regions) {
  if (!path)
    return -1;
  try {
    return writeSrecImage(
        path, regions,
        [mem](unsigned char *buffer, uint64_t address,
              uint64_t size) -> uint64_t {
          uint64_t done = 0;
          // Byte access counts in 32 bits; read large ranges in chunks.
          while (done < size) {
            uint64_t chunk = size - done;
            if (chunk > 0x10000000)
              chunk = 0x10000000;
            int got = vorn_memoryRead(mem, buffer + done, address + done,
                                      uint32_t(chunk), 0);
            if (got < 0 || uint64_t(got) != chunk)
              return done + (got > 0 ? uint64_t(got) : 0);
            done += chunk;
          }
          return done;
        });
  } catch (...) {
    return -1;
  }
}

int vorn_elfHasDwarf(const char *path) {
  std::unique_ptr<MemoryBuffer> buffer = mapImageOrNull(path, true);
  if (!buffer)
    return 0;
  // A reader error must not leave this C entry point; a file that is not a
  // readable ELF image has no DWARF information either.
  try {
    std::unique_ptr<ObjectFile> elf =
        ObjectFile::createELFObjectFile(std::move(buffer), path);
    return elf->getSectionByName(".debug_info") ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

} // extern "C"

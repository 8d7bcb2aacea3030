//===- ImageReaderFuzz.cpp - Fuzz entries of the ELF and S-record readers -===//
//
// Whatever the bytes, the ELF reader either refuses them with a runtime
// error or builds an image whose segments, sections and names lie inside
// the bytes it was given, and which it never changed; the S-record reader
// builds segments that follow one another in its data array and hold no
// more bytes than two digits each allow. Then the input, as a file, is
// loaded by the image loader into a memory space of two small RAMs, one at
// 0 and one at 0x40000000: the load answers -1, 0 or 1, and an ELF image
// that loaded leaves each of its segments that overlaps no other in memory,
// its file's bytes followed by zeros. A broken rule aborts, which libFuzzer
// and the replay test both report.
//
// The reader gets its own heap copy of exactly the input's size, so a read
// past its end is caught by AddressSanitizer.
//
// Built with libFuzzer (VORN_FUZZ), VORN_FUZZ_ELF or VORN_FUZZ_SREC picks
// the entry this file defines; otherwise the corpus replay calls both.
//
//===----------------------------------------------------------------------===//

#include "vorn/ImageLoading.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Propval.h"
#include "vorn/Support/Diagnostics.h"
#include "vorn/Support/Debugging/ElfReader.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/Debugging/SRecord.h"

#include "FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

int vorn_fuzzElfReader(const uint8_t *data, size_t size);
int vorn_fuzzSRecordReader(const uint8_t *data, size_t size);

namespace image_reader_fuzz {
namespace {

using namespace vorn;
using fuzz::check;

/// The reader's own copy of the input, and the bounds every pointer it
/// hands out must keep to.
struct Bytes {
  std::unique_ptr<MemoryBuffer> Buffer;
  const unsigned char *Start;
  const unsigned char *End;
  Bytes(const uint8_t *data, size_t size) {
    // The buffer's copy is a block of exactly the input's size.
    Buffer = std::make_unique<DataMemoryBuffer>(data, size);
    Start = Buffer->start;
    End = Buffer->end;
  }
  bool inside(const unsigned char *p) const { return p >= Start && p <= End; }
  bool nameInside(const char *name) const {
    auto *p = reinterpret_cast<const unsigned char *>(name);
    if (!inside(p) || p == End)
      return false;
    return std::memchr(p, 0, size_t(End - p)) != nullptr;
  }
};

constexpr uint64_t RamSize = 0x10000;
constexpr uint64_t RamBases[] = {0, 0x40000000};

void quiet(void *, vorn_Object *, unsigned, vorn_LogLevel, const char *) {}

/// The file the loader reads each input from.
const std::string &imagePath() {
  static std::string path = [] {
    const char *base = std::getenv("VORN_TEST_TMP");
    std::string pattern =
        std::string(base && *base ? base : "/tmp") + "/imagefuzz-XXXXXX";
    int fd = ::mkstemp(&pattern[0]);
    check(fd >= 0, "an image file");
    ::close(fd);
    return pattern;
  }();
  return path;
}

/// A memory space with a RAM at each of RamBases, the RAMs filled with
/// 0xa5; null when the memory plug-in is missing.
vorn_Object *buildSystem() {
  static bool loaded = [] {
    vorn_pluginPathAppend(VORN_MEMORY_PLUGIN_DIR);
    return vorn_classForName("MemorySpace") || vorn_loadPlugin("Memory") == 0;
  }();
  check(loaded, "the memory plug-in loads");
  vorn_objsysClearObjects();
  vorn_Object *ms = vorn_createObject("MemorySpace", "ms0", nullptr);
  check(ms != nullptr, "the memory space is made");
  auto *space = static_cast<const MemorySpaceIface *>(
      vorn_getInterface(ms, "MemorySpaceIface", 0));
  const std::vector<unsigned char> fill(RamSize, 0xa5);
  for (uint64_t base : RamBases) {
    vorn_CreateArg args[2];
    std::memset(args, 0, sizeof args);
    args[0].Key = "size";
    args[0].Val = vorn_unsignedPropval(voTY_U64, RamSize);
    std::string name = "ram" + std::to_string(base);
    vorn_Object *ram = vorn_createObject("Ram", name.c_str(), args);
    check(ram != nullptr, "the RAM is made");
    check(space->mapMemorySpaceFlags(ms, base, RamSize, ram, 0) == 0,
          "the RAM is mapped");
    check(vorn_memoryWrite(ms, base, fill.data(), uint32_t(RamSize), 0) ==
              int(RamSize),
          "the RAM is filled");
  }
  return ms;
}

bool insideOneRam(uint64_t start, uint64_t size) {
  for (uint64_t base : RamBases)
    if (start >= base && size <= RamSize && start - base <= RamSize - size)
      return true;
  return false;
}

/// Loads the input through the loader and checks what an ELF image that
/// loaded left in memory against \p image (null for an S-record input).
void loadIntoMemory(const uint8_t *data, size_t size, const ObjectFile *image) {
  {
    std::ofstream out(imagePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
  }
  vorn_logSetAdvancedFunc(quiet, nullptr);
  vorn_Object *ms = buildSystem();
  uint64_t start = 0;
  int result = vorn_loadImageAndStartAddr(ms, imagePath().c_str(), &start);
  check(result >= -1 && result <= 1, "a load answers -1, 0 or 1");
  if (result == 0 && image && vorn_imageIsELF(imagePath().c_str())) {
    size_t count = image->getNumSegments();
    for (size_t i = 0; i < count && count <= 16; ++i) {
      const Segment *s = image->getSegment(i);
      uint64_t at = s->getStartAddress();
      uint64_t length = std::max(s->getMemSize(), s->getFileSize());
      bool alone = true;
      for (size_t j = 0; j < count && alone; ++j) {
        const Segment *t = image->getSegment(j);
        uint64_t tLength = std::max(t->getMemSize(), t->getFileSize());
        uint64_t tAt = t->getStartAddress();
        alone = j == i || tLength == 0 || tAt >= at + length ||
                at >= tAt + tLength;
      }
      if (!alone || length == 0 || !insideOneRam(at, length))
        continue;
      std::vector<unsigned char> want(size_t(length), 0);
      std::memcpy(want.data(), s->data, size_t(s->getFileSize()));
      std::vector<unsigned char> got(static_cast<size_t>(length));
      check(vorn_memoryRead(ms, got.data(), at, uint32_t(length), 0) ==
                int(length),
            "a loaded segment reads back");
      check(got == want, "a loaded segment holds its bytes, then zeros");
    }
  }
  vorn_objsysClearObjects();
  vorn_logSetAdvancedFunc(nullptr, nullptr);
}

} // namespace
} // namespace image_reader_fuzz

int vorn_fuzzElfReader(const uint8_t *data, size_t size) {
  using namespace image_reader_fuzz;
  using vorn::fuzz::check;
  Bytes bytes(data, size);
  std::unique_ptr<ELFObjectFile> image;
  try {
    image = std::make_unique<ELFObjectFile>(std::move(bytes.Buffer), "fuzz.elf");
  } catch (const std::runtime_error &) {
    loadIntoMemory(data, size, nullptr);
    return 0;
  }
  unsigned long sum = 0;
  for (size_t i = 0; i < image->getNumSegments(); ++i) {
    const Segment *s = image->getSegment(i);
    check(bytes.inside(s->data) && bytes.inside(s->dataEnd) &&
              s->data <= s->dataEnd,
          "segment bytes inside the image");
    for (const unsigned char *p = s->data; p < s->dataEnd; ++p)
      sum += *p;
    sum += s->getStartAddress() + s->getMemSize();
  }
  for (size_t i = 0; i < image->getNumSections(); ++i) {
    const Section *s = image->getSection(i);
    check(bytes.inside(s->data) && bytes.inside(s->dataEnd) &&
              s->data <= s->dataEnd,
          "section bytes inside the image");
    if (!s->getName())
      continue;
    check(bytes.nameInside(s->getName()), "section name inside the image");
    try {
      MemoryBuffer slice = image->getSectionSlice(s->getName());
      check(bytes.inside(slice.start) && bytes.inside(slice.end),
            "section slice inside the image");
    } catch (const std::runtime_error &) {
      // An empty section at the very end has no slice.
    }
  }
  for (size_t i = 0; i < image->getNumSymbols(); ++i) {
    const vorn::Symbol *s = image->getSymbol(i);
    check(bytes.nameInside(s->getName()), "symbol name inside the image");
    if (const char *file = s->getFileName())
      check(file == image->getFileName().c_str() || bytes.nameInside(file),
            "symbol file name inside the image");
    sum += image->getSymbolsForAddress(s->getAddress()).size();
  }
  try {
    image->getTargetString();
  } catch (const std::out_of_range &) {
    // A machine without a name.
  }
  check(size == 0 || std::memcmp(bytes.Start, data, size) == 0,
        "the reader left the bytes as they were");
  loadIntoMemory(data, size, image.get());
  return sum == ~0ul ? 1 : 0;
}

int vorn_fuzzSRecordReader(const uint8_t *data, size_t size) {
  using namespace image_reader_fuzz;
  using vorn::fuzz::check;
  Bytes bytes(data, size);
  DiagnosticsEngine diagnostics;
  diagnostics.Clients.clear();
  diagnostics.Clients.push_back(std::make_unique<StringDiagClient>(false));
  SRECObjectFile file(std::move(bytes.Buffer), std::move(diagnostics));
  size_t total = 0;
  const unsigned char *previousEnd = nullptr;
  const unsigned char *first = nullptr;
  for (size_t i = 0; i < file.getNumSegments(); ++i) {
    const Segment *s = file.getSegment(i);
    check(s->data <= s->dataEnd, "segment bounds in order");
    check(uint64_t(s->dataEnd - s->data) == s->getMemSize(),
          "segment size matches its bytes");
    check(s->getMemSize() > 0, "no empty segment");
    check(!previousEnd || s->data == previousEnd,
          "segments follow one another");
    if (!first)
      first = s->data;
    previousEnd = s->dataEnd;
    total += s->getFileSize();
  }
  check(total <= size / 2, "two digits per byte at the least");
  check(!first || size_t(previousEnd - first) == total,
        "the data array holds exactly the segments");
  loadIntoMemory(data, size, nullptr);
  return 0;
}

#if defined(VORN_LIBFUZZER) && defined(VORN_FUZZ_ELF)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vorn_fuzzElfReader(data, size);
}
#elif defined(VORN_LIBFUZZER) && defined(VORN_FUZZ_SREC)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vorn_fuzzSRecordReader(data, size);
}
#endif

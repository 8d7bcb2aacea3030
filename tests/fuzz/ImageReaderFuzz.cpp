//===- ImageReaderFuzz.cpp - Fuzz entries of the ELF and S-record readers -===//
//
// Whatever the bytes, the ELF reader either refuses them with a runtime
// error or builds an image whose segments, sections and names lie inside
// the bytes it was given, and which it never changed; the S-record reader
// builds segments that follow one another in its data array and hold no
// more bytes than two digits each allow. A broken rule aborts, which
// libFuzzer and the replay test both report.
//
// The reader gets its own heap copy of exactly the input's size, so a read
// past its end is caught by AddressSanitizer.
//
// Built with libFuzzer (VORN_FUZZ), VORN_FUZZ_ELF or VORN_FUZZ_SREC picks
// the entry this file defines; otherwise the corpus replay calls both.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Diagnostics.h"
#include "vorn/Support/Debugging/ElfReader.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/Debugging/SRecord.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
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

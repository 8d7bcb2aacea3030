//===- ElfReaderBench.cpp - Reading a large ELF image ---------------------===//
//
// Boot images of the larger targets reach 16 MiB, with tens of thousands of
// symbols. Reading one must cost the headers and the symbol tables, not the
// bytes of the segments: the reader only points into them. The image here is
// a big-endian 16 MiB segment with 40000 function and data symbols spread
// over 200 source files; "bytes_per_second" counts the whole file, and the
// time per read is the one to look at (well under 50 ms).
//
// S-record images are text and are read digit by digit; the second bench
// reads the S-record form of a 1 MiB image for comparison.
//
//===----------------------------------------------------------------------===//

#include "../tests/Support/Debugging/ElfTestImage.h"

#include "vorn/Support/Debugging/ElfReader.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Debugging/SRecord.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace vorn;
using namespace vorn::test;

namespace {

const std::string &largeImage() {
  static const std::string image = [] {
    ElfTestImage elf;
    elf.BigEndian = true;
    elf.Entry = 0x40000000;
    const uint32_t size = 16u << 20;
    elf.Segments = {{1, 0x40000000, 0x40000000, std::string(size, '\x5a'),
                     size}};
    elf.Sections = {{".text", 1, std::string(1024, '\x01'), 0x40000000}};
    for (unsigned i = 0; i < 40000; ++i) {
      if (i % 200 == 0)
        elf.Symbols.push_back(
            {"file" + std::to_string(i / 200) + ".c", 0, 0, 4, 0});
      elf.Symbols.push_back({"symbol_" + std::to_string(i),
                             0x40000000 + 16 * i, 16, 1 + i % 2, i % 3});
    }
    return elf.build();
  }();
  return image;
}

void BM_ReadLargeElf(benchmark::State &state) {
  const std::string &image = largeImage();
  auto *start = reinterpret_cast<const unsigned char *>(image.data());
  // The reader names each symbol table on standard error; keep that out of
  // the measurement's output.
  std::fflush(stderr);
  int saved = ::dup(2);
  int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, 2);
    ::close(null);
  }
  for (auto _ : state) {
    ELFObjectFile file(
        std::make_unique<MemoryBuffer>(start, start + image.size()),
        "large.elf");
    benchmark::DoNotOptimize(file.getNumSymbols());
  }
  errs().flush();
  std::fflush(stderr);
  if (saved >= 0) {
    ::dup2(saved, 2);
    ::close(saved);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_ReadLargeElf)->Unit(benchmark::kMillisecond);

const std::string &srecImage() {
  static const std::string text = [] {
    std::string bytes(1u << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = char(i * 31);
    std::FILE *out = std::tmpfile();
    vorn_SrecRegion regions[] = {{0x40000000, bytes.size()}, {0, UINT64_MAX}};
    writeSrecImage(out, regions,
                   [&](unsigned char *buffer, uint64_t address, uint64_t size) {
                     std::copy_n(bytes.data() + (address - 0x40000000), size,
                                 buffer);
                     return size;
                   });
    std::string result;
    std::rewind(out);
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
      result.append(chunk, n);
    std::fclose(out);
    return result;
  }();
  return text;
}

void BM_ReadSrec(benchmark::State &state) {
  const std::string &text = srecImage();
  auto *start = reinterpret_cast<const unsigned char *>(text.data());
  for (auto _ : state) {
    SRECObjectFile file(
        std::make_unique<MemoryBuffer>(start, start + text.size()));
    benchmark::DoNotOptimize(file.getNumSegments());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadSrec)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

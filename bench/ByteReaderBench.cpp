//===- ByteReaderBench.cpp - Throughput of the typed byte readers ---------===//
//
// Debug information is read as a mix of fixed-width fields and LEB128
// values, mostly from big-endian targets; the records here mimic that mix
// (byte, half-word, word, double word, 4-byte offset, short and long ULEB128,
// SLEB128) over a buffer larger than the caches. The target is at least
// 200 MB/s; the counter "bytes_per_second" is the one to look at.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/MemoryBufferStream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using vorn::MemoryBuffer;
using vorn::utils::MemoryBufferStream;
using vorn::utils::VectorStream;

namespace {

constexpr size_t Records = 1 << 20;

void putULEB(std::vector<unsigned char> &out, uint64_t value) {
  do {
    unsigned char byte = value & 0x7f;
    value >>= 7;
    out.push_back(byte | (value ? 0x80 : 0));
  } while (value);
}

void putSLEB(std::vector<unsigned char> &out, int64_t value) {
  for (;;) {
    unsigned char byte = value & 0x7f;
    value >>= 7;
    bool done =
        (value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40));
    out.push_back(byte | (done ? 0 : 0x80));
    if (done)
      return;
  }
}

/// One record: u8, u16, u32, u64, a 4-byte offset, a one-byte ULEB128, a
/// three-byte ULEB128 and an SLEB128 of varying length (24 to 33 bytes).
const std::vector<unsigned char> &records() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> out;
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (size_t i = 0; i < Records; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      for (int n = 0; n < 1 + 2 + 4 + 8 + 4; ++n)
        out.push_back((unsigned char)(seed >> (n % 8 * 8)));
      putULEB(out, seed >> 58);
      putULEB(out, ((seed >> 20) & 0x1fffff) | 0x4000);
      putSLEB(out, int64_t(seed) >> (seed & 63));
    }
    return out;
  }();
  return bytes;
}

template <typename Stream, typename Types> void readRecords(Stream &s) {
  uint8_t u8;
  uint16_t u16;
  uint32_t u32;
  unsigned long u64, offset, shortLEB, longLEB;
  long signedLEB;
  uint64_t sum = 0;
  for (size_t i = 0; i < Records; ++i) {
    s >> u8 >> u16 >> u32 >> u64 >> Types::Offset >> offset >> Types::LEB128 >>
        shortLEB >> Types::LEB128 >> longLEB >> Types::LEB128 >> signedLEB;
    sum += u8 + u16 + u32 + u64 + offset + shortLEB + longLEB +
           uint64_t(signedLEB);
  }
  benchmark::DoNotOptimize(sum);
}

void BM_MemoryBufferStreamMixed(benchmark::State &state) {
  const std::vector<unsigned char> &bytes = records();
  MemoryBuffer buffer(bytes.data(), bytes.data() + bytes.size());
  for (auto _ : state) {
    MemoryBufferStream s(buffer);
    s.swapBytes = true;
    readRecords<MemoryBufferStream, MemoryBufferStream>(s);
    if (s.position != bytes.size())
      state.SkipWithError("records misread");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemoryBufferStreamMixed)->Unit(benchmark::kMillisecond);

void BM_VectorStreamMixed(benchmark::State &state) {
  const std::vector<unsigned char> &bytes = records();
  for (auto _ : state) {
    VectorStream s(bytes);
    s.swapBytes = true;
    readRecords<VectorStream, VectorStream>(s);
    if (s.position != bytes.size())
      state.SkipWithError("records misread");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_VectorStreamMixed)->Unit(benchmark::kMillisecond);

void BM_DecodeULEB128(benchmark::State &state) {
  std::vector<unsigned char> bytes;
  for (uint64_t i = 0; i < Records; ++i)
    putULEB(bytes, (i * 2654435761u) >> (i % 40));
  for (auto _ : state) {
    const unsigned char *cursor = bytes.data();
    const unsigned char *end = cursor + bytes.size();
    unsigned long value, sum = 0;
    while (cursor != end && vorn::utils::decodeULEB128(cursor, end, value))
      sum += value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeULEB128)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

//===- OutStreamBench.cpp - Throughput of integer formatting --------------===//
//
// Traces and reports print millions of numbers, so integer formatting must
// stay well above ten million items per second. The items/s counter of each
// benchmark is the figure to watch; the discarding sink shows the cost of
// the formatting alone, the string stream the cost with a real sink.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/OutStream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace {

/// Keeps only a running checksum of what it is given.
class DiscardStream : public vorn::OutStream {
public:
  DiscardStream() : OutStream(false) {}
  void write(const char *data, size_t length) override {
    Bytes += length;
    if (length)
      Last = data[length - 1];
  }
  void flush() override {}

  uint64_t Bytes = 0;
  char Last = 0;
};

const int ItemsPerBatch = 1000;

/// Values of mixed lengths, as in real traces.
uint64_t valueAt(int i) { return uint64_t(i) * 2654435761u >> (i & 31); }

void BM_DecimalToDiscard(benchmark::State &state) {
  DiscardStream os;
  for (auto _ : state)
    for (int i = 0; i < ItemsPerBatch; ++i)
      os << (unsigned long long)valueAt(i);
  benchmark::DoNotOptimize(os.Bytes);
  state.SetItemsProcessed(state.iterations() * ItemsPerBatch);
}
BENCHMARK(BM_DecimalToDiscard);

void BM_DecimalToSStream(benchmark::State &state) {
  for (auto _ : state) {
    vorn::SStream os;
    for (int i = 0; i < ItemsPerBatch; ++i)
      os << (unsigned long long)valueAt(i);
    benchmark::DoNotOptimize(os);
  }
  state.SetItemsProcessed(state.iterations() * ItemsPerBatch);
}
BENCHMARK(BM_DecimalToSStream);

void BM_SignedDecimalToSStream(benchmark::State &state) {
  for (auto _ : state) {
    vorn::SStream os;
    for (int i = 0; i < ItemsPerBatch; ++i)
      os << (i & 1 ? -(long long)valueAt(i) : (long long)valueAt(i));
    benchmark::DoNotOptimize(os);
  }
  state.SetItemsProcessed(state.iterations() * ItemsPerBatch);
}
BENCHMARK(BM_SignedDecimalToSStream);

void BM_PaddedHexToSStream(benchmark::State &state) {
  for (auto _ : state) {
    vorn::SStream os;
    for (int i = 0; i < ItemsPerBatch; ++i) {
      os.base = vorn::OutStream::Hexadecimal;
      os.width = 8;
      os.fill = '0';
      os << (unsigned long long)(valueAt(i) & 0xffffffffu);
    }
    benchmark::DoNotOptimize(os);
  }
  state.SetItemsProcessed(state.iterations() * ItemsPerBatch);
}
BENCHMARK(BM_PaddedHexToSStream);

void BM_AutoDecimalToSStream(benchmark::State &state) {
  for (auto _ : state) {
    vorn::SStream os;
    for (int i = 0; i < ItemsPerBatch; ++i) {
      os.prefix = vorn::OutStream::AutoDecimal;
      os << (unsigned long long)valueAt(i);
    }
    benchmark::DoNotOptimize(os);
  }
  state.SetItemsProcessed(state.iterations() * ItemsPerBatch);
}
BENCHMARK(BM_AutoDecimalToSStream);

} // namespace

BENCHMARK_MAIN();

//===- SoftFloatBench.cpp - Nanoseconds per IEEE operation ----------------===//
//
// Each operation over a ring of ordinary operands (normal values of moderate
// magnitude with random fractions, so most results are inexact), one call per
// iteration, rounding to nearest. The target is 50 ns or less per operation.
//
//===----------------------------------------------------------------------===//

#include "vorn/Target/SoftFloat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace vorn::softfloat;

namespace {

// Times single soft-float calls over operands prepared in advance. The two macros at the end turn
// an operation into a benchmark function and register it; that function passes a lambda to binary
// or unary, which walks the ring and feeds one call per iteration. The operand arrays are built
// once, on first use, and shared read-only by the benchmarks. Indices wrap with a mask, which
// works only while RingSize is a power of two: (1023 + 1) & 1023 is 0.
constexpr size_t RingSize = 1024; // a power of two

struct Operands {
  std::vector<float32> singles;
  std::vector<float64> doubles;
  std::vector<int32_t> integers;
  Operands() {
    // The fixed seed gives the same operands in every run, so timings stay comparable.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> magnitude(-30.0, 30.0);
    for (size_t i = 0; i < RingSize; ++i) {
      // The shift keeps 53 random bits, which the factor 2^-53 scales to a fraction below 1. The
      // cast drops the exponent's fraction: 1.5 with 3.7 gives 1.5 * 2^3 = 12.
      double d = std::ldexp(1.0 + double(rng() >> 11) * 0x1p-53, int(magnitude(rng)));
      if (rng() & 1)
        d = -d;
      float f = float(d * 1.2345);
      float32 s;
      float64 w;
      // The soft-float types hold the encoded bits, so the bytes are copied; an assignment would
      // convert the value instead.
      std::memcpy(&s, &f, 4);
      std::memcpy(&w, &d, 8);
      singles.push_back(s);
      doubles.push_back(w);
      // Keeps the low 32 bits, so the integers take both signs.
      integers.push_back(int32_t(rng()));
    }
  }
};

const Operands &operands() {
  static const Operands ops;
  return ops;
}

// Pairs each operand with its ring neighbour, the last with the first. The flags byte is not
// cleared between calls.
template <typename T, typename Op> void binary(benchmark::State &state, const std::vector<T> &v, Op op) {
  uint8_t flags = 0;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(op(v[i], v[(i + 1) & (RingSize - 1)], &flags));
    i = (i + 1) & (RingSize - 1);
  }
  // Using the flags after the loop keeps the compiler from treating the writes to them as dead.
  benchmark::DoNotOptimize(flags);
}

template <typename T, typename Op> void unary(benchmark::State &state, const std::vector<T> &v, Op op) {
  uint8_t flags = 0;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(op(v[i], &flags));
    i = (i + 1) & (RingSize - 1);
  }
  benchmark::DoNotOptimize(flags);
}

constexpr RoundingMode RN = RoundNearestEven;

// vec is pasted in as a member name of Operands, and fn must accept two operands, the rounding
// mode and the flags pointer.
#define VORN_BINARY(name, vec, fn)                                                         \
  void name(benchmark::State &s) {                                                         \
    binary(s, operands().vec, [](auto a, auto b, uint8_t *f) { return fn(a, b, RN, f); }); \
  }                                                                                        \
  BENCHMARK(name);
// Takes a whole expression because the unary calls differ in their arguments; it must refer to the
// operand as a and the flags pointer as f. The square roots mask off the sign bit there, as about
// half the operands are negative.
#define VORN_UNARY(name, vec, expr)                                        \
  void name(benchmark::State &s) {                                         \
    unary(s, operands().vec, [](auto a, uint8_t *f) { return expr; });     \
  }                                                                        \
  BENCHMARK(name);

VORN_BINARY(BM_f32Add, singles, f32Add)
VORN_BINARY(BM_f32Sub, singles, f32Sub)
VORN_BINARY(BM_f32Mul, singles, f32Mul)
VORN_BINARY(BM_f32Div, singles, f32Div)
VORN_UNARY(BM_f32Sqrt, singles, f32Sqrt(a & 0x7FFFFFFFu, RN, f))
VORN_BINARY(BM_f64Add, doubles, f64Add)
VORN_BINARY(BM_f64Sub, doubles, f64Sub)
VORN_BINARY(BM_f64Mul, doubles, f64Mul)
VORN_BINARY(BM_f64Div, doubles, f64Div)
VORN_UNARY(BM_f64Sqrt, doubles, f64Sqrt(a & 0x7FFFFFFFFFFFFFFFull, RN, f))
VORN_UNARY(BM_f32ToF64, singles, f32ToF64(a, f))
VORN_UNARY(BM_f64ToF32, doubles, f64ToF32(a, RN, f))
VORN_UNARY(BM_i32ToF32, integers, i32ToF32(a, RN, f))
VORN_UNARY(BM_i32ToF64, integers, i32ToF64(a) + *f)
VORN_UNARY(BM_f32ToI32RoundToZero, singles, f32ToI32RoundToZero(a, f))
VORN_UNARY(BM_f64ToI32RoundToZero, doubles, f64ToI32RoundToZero(a, f))
VORN_BINARY(BM_f64LtQuiet, doubles, [](float64 a, float64 b, RoundingMode, uint8_t *f) {
  return f64LtQuiet(a, b, f);
})

} // namespace

BENCHMARK_MAIN();

//===- EmbeddedFloatBench.cpp - Nanoseconds per e500 embedded-float op ----===//
//
// Each operation of the e500's floating-point core over a ring of ordinary
// operands (normal values of moderate magnitude with random fractions, so
// most results are inexact), one call per iteration on a fresh state record,
// rounding to nearest, as the instruction handlers call it.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/EmbeddedFloat/EmbeddedFloat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace vorn::powerpc::e500;

namespace {

// Masking with RingSize - 1 replaces a modulo only for a power of two: (1023 + 1) & 1023 is 0, so
// the index wraps to the start.
constexpr size_t RingSize = 1024; // a power of two

struct Operands {
  std::vector<float32_t> singles;
  std::vector<float64_t> doubles;
  std::vector<int32_t> integers;
  Operands() {
    // The fixed seed repeats the same operands on each run of one binary, so timings of different
    // runs compare.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> magnitude(-30.0, 30.0);
    for (size_t i = 0; i < RingSize; ++i) {
      // Shifting by 11 leaves 53 random bits, scaled to a fraction below 1 and added to 1.0. The
      // int cast truncates toward zero, so exponents run from about -29 to 29, and neither zeros,
      // subnormals nor infinities arise.
      double d = std::ldexp(1.0 + double(rng() >> 11) * 0x1p-53, int(magnitude(rng)));
      // About half the operands turn negative, so additions also meet opposite signs and
      // f64_to_ui32 also gets values below its range.
      if (rng() & 1)
        d = -d;
      // The factor gives the single a fraction of its own. The magnitude stays near 1.33e9 at
      // most, below 2^31, so f32_to_i32 does not overflow.
      float f = float(d * 1.2345);
      float32_t s;
      float64_t w;
      // The core's types carry raw bit patterns in v, so the bytes are copied; an assignment could
      // convert the number instead.
      std::memcpy(&s.v, &f, 4);
      std::memcpy(&w.v, &d, 8);
      singles.push_back(s);
      doubles.push_back(w);
      integers.push_back(int32_t(rng()));
    }
  }
};

const Operands &operands() {
  static const Operands ops;
  return ops;
}

template <typename T, typename Op>
void binary(benchmark::State &state, const std::vector<T> &v, Op op) {
  size_t i = 0;
  for (auto _ : state) {
    // Built inside the loop so that flags raised by one operation do not carry into the next.
    sf_ctxt_t context{0, RoundNearEven};
    benchmark::DoNotOptimize(op(&context, v[i], v[(i + 1) & (RingSize - 1)]));
    // The flags are a second result; keeping them alive stops the compiler from dropping the work
    // that sets them.
    benchmark::DoNotOptimize(context.exceptionFlags);
    i = (i + 1) & (RingSize - 1);
  }
}

template <typename T, typename Op>
void unary(benchmark::State &state, const std::vector<T> &v, Op op) {
  size_t i = 0;
  for (auto _ : state) {
    sf_ctxt_t context{0, RoundNearEven};
    benchmark::DoNotOptimize(op(&context, v[i]));
    benchmark::DoNotOptimize(context.exceptionFlags);
    i = (i + 1) & (RingSize - 1);
  }
}

#define VORN_BINARY(name, vec, fn)                                                                 \
  void name(benchmark::State &s) {                                                                 \
    binary(s, operands().vec, [](sf_ctxt_t *c, auto a, auto b) { return fn(c, a, b); });           \
  }                                                                                                \
  BENCHMARK(name);
// expr is pasted into the lambda body, so call sites must name the context c and the operand a.
// This lets conversions pass extra arguments such as a rounding mode.
#define VORN_UNARY(name, vec, expr)                                                                \
  void name(benchmark::State &s) {                                                                 \
    unary(s, operands().vec, [](sf_ctxt_t *c, auto a) { return expr; });                           \
  }                                                                                                \
  BENCHMARK(name);

VORN_BINARY(BM_f32_add, singles, f32_add)
VORN_BINARY(BM_f32_sub, singles, f32_sub)
VORN_BINARY(BM_f32_mul, singles, f32_mul)
VORN_BINARY(BM_f32_div, singles, f32_div)
VORN_BINARY(BM_f64_add, doubles, f64_add)
VORN_BINARY(BM_f64_sub, doubles, f64_sub)
VORN_BINARY(BM_f64_mul, doubles, f64_mul)
VORN_BINARY(BM_f64_div, doubles, f64_div)
VORN_BINARY(BM_f32_lt, singles, f32_lt)
VORN_BINARY(BM_f64_eq, doubles, f64_eq)
VORN_UNARY(BM_f32_to_f64, singles, f32_to_f64(c, a))
VORN_UNARY(BM_f64_to_f32, doubles, f64_to_f32(c, a))
VORN_UNARY(BM_i32_to_f32, integers, i32_to_f32(c, a))
VORN_UNARY(BM_i32_to_f64, integers, i32_to_f64(c, a))
VORN_UNARY(BM_f32_to_i32, singles, f32_to_i32(c, a, RoundNearEven, true))
VORN_UNARY(BM_f32_to_i32_r_minMag, singles, f32_to_i32_r_minMag(c, a, true))
VORN_UNARY(BM_f64_to_ui32, doubles, f64_to_ui32(c, a, RoundNearEven, true))

} // namespace

BENCHMARK_MAIN();

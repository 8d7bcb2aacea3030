//===- HostFloatMpfrTest.cpp - The host fast path against MPFR ------------===//
//
// Where the host's arithmetic keeps its result it must be MPFR's in every
// bit and flag, in all four modes; it must keep exactly the results whose
// biased exponent lies in [2, max - 1], and decline every NaN, infinity,
// zero, subnormal, overflow and underflow. Afterwards the thread rounds to
// nearest again.
//
//===----------------------------------------------------------------------===//
#include "MpfrReference.h"

#include "vorn/Target/HostFloat.h"

#include <gtest/gtest.h>

#include <cfenv>

using namespace vorn::softfloat;
using namespace vorn::softfloat::reference;

namespace {

// Applies to each operation and mode, so the ten operations in four modes check 800,000 operand
// pairs.
constexpr uint64_t HostSamplePerOperationAndMode = 20000;
constexpr RoundingMode HostModes[] = {RoundNearestEven, RoundTowardZero, RoundUp, RoundDown};

// What the fast path did with one operation. The bits and flags in `out` are compared only when
// `taken` is true.
struct HostOutcome {
  bool taken = false;
  Outcome out;
};

// Dispatches to the host overload of the operation's width. The flags go straight into the
// returned outcome, and an operation without a host version reports `taken` as false.
HostOutcome hostActual(Op op, RoundingMode rm, uint64_t a, uint64_t b) {
  HostOutcome h;
  uint32_t a32 = uint32_t(a), b32 = uint32_t(b), r32 = 0;
  uint64_t r64 = 0;
  uint8_t &fl = h.out.flags;
  switch (op) {
  case Op::Add32: h.taken = host::add(a32, b32, rm, r32, fl); break;
  case Op::Sub32: h.taken = host::sub(a32, b32, rm, r32, fl); break;
  case Op::Mul32: h.taken = host::mul(a32, b32, rm, r32, fl); break;
  case Op::Div32: h.taken = host::div(a32, b32, rm, r32, fl); break;
  case Op::Sqrt32: h.taken = host::sqrt(a32, rm, r32, fl); break;
  case Op::Add64: h.taken = host::add(a, b, rm, r64, fl); break;
  case Op::Sub64: h.taken = host::sub(a, b, rm, r64, fl); break;
  case Op::Mul64: h.taken = host::mul(a, b, rm, r64, fl); break;
  case Op::Div64: h.taken = host::div(a, b, rm, r64, fl); break;
  case Op::Sqrt64: h.taken = host::sqrt(a, rm, r64, fl); break;
  default: break;
  }
  // Only the result of the operation's own width is ever written and the other stays 0, so the OR
  // selects it.
  h.out.bits = r32 | r64;
  return h;
}

// Relies on the 64-bit arithmetic operations being contiguous in `Op`, from Add64 to Sqrt64.
bool isDouble(Op op) { return op >= Op::Add64 && op <= Op::Sqrt64; }

/// The results the fast path must keep: biased exponent in [2, max - 1].
bool plain(Op op, uint64_t bits) {
  // Shifting out the fraction leaves the sign above the exponent, and the mask drops it. The
  // accepted fields are 2 to 253 for singles and 2 to 2045 for doubles, so the largest finite
  // exponent, 254 or 2046, is already refused.
  unsigned e = isDouble(op) ? unsigned(bits >> 52) & 0x7FF : unsigned(bits >> 23) & 0xFF;
  unsigned max = isDouble(op) ? 0x7FF : 0xFF;
  return e >= 2 && e <= max - 2;
}

/// Ordinary magnitudes, where the fast path is meant to be taken.
std::pair<uint64_t, uint64_t> ordinary(Op op, std::mt19937_64 &rng) {
  // Exponent fields run from 993 to 1052 for doubles and 107 to 146 for singles. Two such singles
  // multiply to a field between 87 and 166, far from either limit, but a sum can still cancel to
  // zero.
  auto value = [&] {
    if (isDouble(op))
      return uint64_t(rng() & 1) << 63 | uint64_t(1023 - 30 + rng() % 60) << 52 |
             (uint64_t(rng()) & 0xFFFFFFFFFFFFFu);
    return uint64_t(rng() & 1) << 31 | uint64_t(127 - 20 + rng() % 40) << 23 |
           (uint64_t(rng()) & 0x7FFFFFu);
  };
  uint64_t a = value(), b = value();
  // A negative operand would give an invalid root, which the fast path has to decline.
  if (op == Op::Sqrt32 || op == Op::Sqrt64)
    a &= isDouble(op) ? ~(uint64_t(1) << 63) : ~(uint64_t(1) << 31);
  // Leaves b the top 12 fraction bits of a double or the top 7 of a single.
  if (rng() % 8 == 0) // short significands: exact results
    b &= ~uint64_t(0) << (isDouble(op) ? 40 : 16);
  return {a, b};
}

class HostFloatMpfr : public testing::TestWithParam<Op> {};

TEST_P(HostFloatMpfr, KeepsExactlyThePlainResultsAndAgreesOnThem) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "no fast path on this host";
#endif
  Op op = GetParam();
  for (RoundingMode rm : HostModes) {
    SCOPED_TRACE(modeName(rm));
    // Multiplying by 4 leaves room for the mode, so each operation and mode gets its own
    // repeatable sequence.
    OperandSource source(0x4057F00u + uint64_t(op) * 4 + rm);
    std::mt19937_64 rng(0x4057F01u + uint64_t(op) * 4 + rm);
    uint64_t taken = 0, bad = 0;
    for (uint64_t i = 0; i < HostSamplePerOperationAndMode; ++i) {
      // Even rounds draw ordinary operands, odd rounds the reference's mix with edge values.
      auto [a, b] = i % 2 ? source.next(op) : ordinary(op, rng);
      Outcome want = expected(op, rm, a, b);
      HostOutcome got = hostActual(op, rm, a, b);
      // Inexact is the one flag a kept result may carry.
      bool mustTake = plain(op, want.bits) && !(want.flags & ~FlagInexact);
      taken += got.taken;
      // Keeping too much and declining too much both count as errors. After a correct decline the
      // bits and flags are not compared.
      if (got.taken == mustTake && (!got.taken || got.out == want))
        continue;
      if (++bad <= 5)
        ADD_FAILURE() << std::hex << opName(op) << " a=0x" << a << " b=0x" << b << ": want 0x"
                      << want.bits << " flags 0x" << int(want.flags) << (mustTake ? " kept" : " declined")
                      << ", got 0x" << got.out.bits << " flags 0x" << int(got.out.flags)
                      << (got.taken ? " kept" : " declined");
    }
    EXPECT_EQ(bad, 0u);
    // Guards against a sample with too few plain results: more than 5,000 of the 20,000 must be
    // kept.
    EXPECT_GT(taken, HostSamplePerOperationAndMode / 4);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  }
}

constexpr Op HostOps[] = {Op::Add32, Op::Sub32, Op::Mul32, Op::Div32, Op::Sqrt32,
                          Op::Add64, Op::Sub64, Op::Mul64, Op::Div64, Op::Sqrt64};

INSTANTIATE_TEST_SUITE_P(Arithmetic, HostFloatMpfr, testing::ValuesIn(HostOps),
                         [](const testing::TestParamInfo<Op> &info) {
                           // GoogleTest needs unique alphanumeric names here, such as add32.
                           return std::string(opName(info.param));
                         });

TEST(HostFloat, DeclinesEveryExceptionButInexact) {
  // Declining is wider than raising a flag. The third sum is merely inexact but has exponent field
  // 2046, and the fifth is exact but subnormal with field 0.
  struct Case {
    uint64_t a, b;
    RoundingMode rm;
  } cases[] = {
      {0x7FEFFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFF, RoundNearestEven}, // overflow to infinity
      {0x7FEFFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFF, RoundTowardZero},  // to the largest finite
      {0x7FE0000000000000, 0x3FF0000000000000, RoundNearestEven}, // 2^1023 + 1: rounds to 2^1023
      {0x0010000000000001, 0x8010000000000000, RoundNearestEven}, // a subnormal difference (2^-1074)
      {0x0020000000000000, 0x8010000000000001, RoundUp},          // the largest subnormal, exact
      {0x3FF0000000000000, 0xBFF0000000000000, RoundNearestEven}, // zero
      {0x7FF0000000000000, 0xFFF0000000000000, RoundNearestEven}, // invalid
      {0x7FF4000000000000, 0x3FF0000000000000, RoundNearestEven}, // signalling NaN
      {0x7FF8000000000000, 0x3FF0000000000000, RoundNearestEven}, // quiet NaN
  };
  for (const Case &k : cases) {
    uint64_t r = 0;
    uint8_t flags = 0;
    EXPECT_FALSE(host::add(k.a, k.b, k.rm, r, flags)) << std::hex << k.a << " + " << k.b;
  }
  uint64_t r = 0;
  uint8_t flags = 0;
  // Division by zero and the root of -1 must be declined without touching `flags`, which the
  // caller may already be accumulating into.
  EXPECT_FALSE(host::div(uint64_t(0x3FF0000000000000), uint64_t(0), RoundNearestEven, r, flags));
  EXPECT_FALSE(host::sqrt(uint64_t(0xBFF0000000000000), RoundNearestEven, r, flags));
  EXPECT_EQ(flags, 0);
  // The declining paths must restore the rounding mode too.
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

} // namespace

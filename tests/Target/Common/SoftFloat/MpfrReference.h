//===- MpfrReference.h - MPFR as the reference for the IEEE arithmetic ----===//
//
// Computes what each operation must return, bits and flags, with MPFR:
// the exact result rounded once to the format's precision and exponent range
// (mpfr_check_range and mpfr_subnormalize), overflow from MPFR, tininess
// before rounding (the result rounded toward zero with an unbounded exponent
// lies below the smallest normal) and underflow as tiny and inexact. NaN
// operands get the SPARC rules, which MPFR does not model, from a separate
// small implementation here. Operands come from a seeded generator that mixes
// random bit patterns with edge values and pairs chosen to cancel, to round
// at a tie and to land on the underflow and overflow thresholds.
//
// Shared by the unit tests (a small fixed-seed sample) and bench/SoftFloatSweep
// (millions of operands on demand).
//
//===----------------------------------------------------------------------===//
#ifndef VORN_TESTS_SOFTFLOAT_MPFRREFERENCE_H
#define VORN_TESTS_SOFTFLOAT_MPFRREFERENCE_H

#include "vorn/Target/SoftFloat.h"

#include <mpfr.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vorn::softfloat::reference {

enum class Op {
  Add32, Sub32, Mul32, Div32, Sqrt32,
  Add64, Sub64, Mul64, Div64, Sqrt64,
  F64ToF32, F32ToF64, I32ToF32, I32ToF64, F32ToI32, F64ToI32,
  Compare32, Compare64,
};

constexpr Op AllOps[] = {
    Op::Add32, Op::Sub32, Op::Mul32, Op::Div32, Op::Sqrt32,
    Op::Add64, Op::Sub64, Op::Mul64, Op::Div64, Op::Sqrt64,
    Op::F64ToF32, Op::F32ToF64, Op::I32ToF32, Op::I32ToF64, Op::F32ToI32, Op::F64ToI32,
    Op::Compare32, Op::Compare64,
};

inline const char *opName(Op op) {
  static const char *const names[] = {
      "add32", "sub32", "mul32", "div32", "sqrt32", "add64", "sub64", "mul64", "div64",
      "sqrt64", "f64tof32", "f32tof64", "i32tof32", "i32tof64", "f32toi32", "f64toi32",
      "compare32", "compare64"};
  return names[int(op)];
}

// Names the operation in test output.
inline void PrintTo(Op op, std::ostream *os) { *os << opName(op); }

inline const char *modeName(RoundingMode rm) {
  static const char *const names[] = {"nearest", "zero", "up", "down"};
  return names[rm];
}

struct Outcome {
  uint64_t bits = 0; // result bits, int32 as its two's complement, or compare bits
  uint8_t flags = 0;
  bool operator==(const Outcome &o) const { return bits == o.bits && flags == o.flags; }
};

// Binary format constants as the reference sees them.
struct FormatInfo {
  int precision, expBits, fracBits;
  mpfr_exp_t emin, emax; // MPFR's exponent range, significands in [1/2, 1)
  int minNormalExp;      // log2 of the smallest normal
  bool isNaN(uint64_t a) const {
    uint64_t inf = ((uint64_t(1) << expBits) - 1) << fracBits;
    uint64_t magnitude = a & ((uint64_t(1) << (expBits + fracBits)) - 1);
    return magnitude > inf;
  }
  bool isSignaling(uint64_t a) const { return isNaN(a) && !(a >> (fracBits - 1) & 1); }
  uint64_t quiet() const { return uint64_t(1) << (fracBits - 1); }
  uint64_t defaultNaN() const { return (uint64_t(1) << (expBits + fracBits)) - 1; }
};

constexpr FormatInfo Binary32{24, 8, 23, -148, 128, -126};
constexpr FormatInfo Binary64{53, 11, 52, -1073, 1024, -1022};

inline mpfr_rnd_t toMpfr(RoundingMode rm) {
  switch (rm) {
  case RoundNearestEven: return MPFR_RNDN;
  case RoundTowardZero: return MPFR_RNDZ;
  case RoundUp: return MPFR_RNDU;
  default: return MPFR_RNDD;
  }
}

// Sets x exactly to the format value a (not a NaN).
inline void setFrom(mpfr_t x, const FormatInfo &f, uint64_t a) {
  if (f.precision == 24) {
    float v;
    uint32_t w = uint32_t(a);
    std::memcpy(&v, &w, 4);
    mpfr_set_flt(x, v, MPFR_RNDN);
  } else {
    double v;
    std::memcpy(&v, &a, 8);
    mpfr_set_d(x, v, MPFR_RNDN);
  }
}

inline uint64_t bitsOf(mpfr_t x, const FormatInfo &f) {
  if (mpfr_nan_p(x))
    return f.defaultNaN();
  if (f.precision == 24) {
    float v = mpfr_get_flt(x, MPFR_RNDN);
    uint32_t w;
    std::memcpy(&w, &v, 4);
    return w;
  }
  double v = mpfr_get_d(x, MPFR_RNDN);
  uint64_t w;
  std::memcpy(&w, &v, 8);
  return w;
}

// Rounds the result of `compute(rop, rnd)` (an MPFR operation on operands
// already set) into format f.
template <class Compute>
Outcome roundInto(const FormatInfo &f, RoundingMode rm, Compute compute) {
  Outcome out;
  mpfr_t r, minNormal;
  mpfr_init2(r, f.precision);
  mpfr_init2(minNormal, 2);
  mpfr_set_ui_2exp(minNormal, 1, f.minNormalExp, MPFR_RNDN);

  mpfr_clear_flags();
  compute(r, MPFR_RNDZ);
  bool tiny = mpfr_regular_p(r) && mpfr_cmpabs(r, minNormal) < 0;

  mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
  mpfr_set_emin(f.emin);
  mpfr_set_emax(f.emax);
  mpfr_clear_flags();
  mpfr_rnd_t rnd = toMpfr(rm);
  int ternary = compute(r, rnd);
  ternary = mpfr_check_range(r, ternary, rnd);
  ternary = mpfr_subnormalize(r, ternary, rnd);
  if (mpfr_nanflag_p())
    out.flags |= FlagInvalid;
  if (mpfr_divby0_p())
    out.flags |= FlagDivByZero;
  if (mpfr_overflow_p())
    out.flags |= FlagOverflow;
  if (ternary != 0) {
    out.flags |= FlagInexact;
    if (tiny)
      out.flags |= FlagUnderflow;
  }
  mpfr_set_emin(savedMin);
  mpfr_set_emax(savedMax);
  out.bits = bitsOf(r, f);
  mpfr_clear(r);
  mpfr_clear(minNormal);
  return out;
}

// SPARC NaN rules, written independently of the implementation under test.
inline Outcome nanPropagation(const FormatInfo &f, uint64_t a, uint64_t b, bool binary) {
  Outcome out;
  bool aNaN = f.isNaN(a), bNaN = binary && f.isNaN(b);
  bool aS = f.isSignaling(a), bS = binary && f.isSignaling(b);
  if (aS || bS)
    out.flags = FlagInvalid;
  out.bits = (bS ? b : aS ? a : bNaN ? b : aNaN ? a : 0) | f.quiet();
  return out;
}

inline Outcome expected(Op op, RoundingMode rm, uint64_t a, uint64_t b) {
  const FormatInfo &f32 = Binary32, &f64 = Binary64;
  mpfr_t x, y;
  mpfr_init2(x, 64);
  mpfr_init2(y, 64);
  Outcome out;
  auto binary = [&](const FormatInfo &f, auto mpfrOp) {
    if (f.isNaN(a) || f.isNaN(b))
      return nanPropagation(f, a, b, true);
    setFrom(x, f, a);
    setFrom(y, f, b);
    return roundInto(f, rm, [&](mpfr_t r, mpfr_rnd_t rnd) { return mpfrOp(r, x, y, rnd); });
  };
  auto unary = [&](const FormatInfo &from, const FormatInfo &to, auto mpfrOp) {
    if (from.isNaN(a)) {
      Outcome n = nanPropagation(from, a, 0, false);
      uint64_t sign = a >> (from.expBits + from.fracBits) & 1;
      uint64_t frac = a & ((uint64_t(1) << from.fracBits) - 1);
      frac = to.fracBits >= from.fracBits ? frac << (to.fracBits - from.fracBits)
                                          : frac >> (from.fracBits - to.fracBits);
      n.bits = sign << (to.expBits + to.fracBits) |
               (((uint64_t(1) << to.expBits) - 1) << to.fracBits) | frac | to.quiet();
      return n;
    }
    setFrom(x, from, a);
    return roundInto(to, rm, [&](mpfr_t r, mpfr_rnd_t rnd) { return mpfrOp(r, x, rnd); });
  };
  auto toInt = [&](const FormatInfo &f) {
    Outcome o;
    if (f.isNaN(a)) {
      o.bits = 0x7FFFFFFF;
      o.flags = FlagInvalid;
      return o;
    }
    setFrom(x, f, a);
    if (mpfr_inf_p(x)) {
      o.bits = mpfr_signbit(x) ? 0x80000000u : 0x7FFFFFFFu;
      o.flags = FlagInvalid;
      return o;
    }
    mpfr_t i;
    mpfr_init2(i, 2048);
    mpfr_rint(i, x, toMpfr(rm));
    if (mpfr_cmp_si(i, INT32_MAX) > 0 || mpfr_cmp_si(i, INT32_MIN) < 0) {
      o.bits = mpfr_signbit(x) ? 0x80000000u : 0x7FFFFFFFu;
      o.flags = FlagInvalid;
    } else {
      o.bits = uint32_t(int32_t(mpfr_get_si(i, MPFR_RNDN)));
      o.flags = mpfr_integer_p(x) ? 0 : FlagInexact;
    }
    mpfr_clear(i);
    return o;
  };
  // Six predicates: eq, eq signaling, lt, le, lt quiet, le quiet, one bit each.
  auto compare = [&](const FormatInfo &f) {
    Outcome o;
    if (f.isNaN(a) || f.isNaN(b)) {
      // Unordered: all false; the signaling predicates flag invalid (the
      // quiet ones are checked against the NaN kinds by `actual`).
      o.flags = FlagInvalid;
      return o;
    }
    setFrom(x, f, a);
    setFrom(y, f, b);
    bool eq = mpfr_equal_p(x, y), lt = mpfr_less_p(x, y), le = mpfr_lessequal_p(x, y);
    o.bits = eq | eq << 1 | lt << 2 | le << 3 | lt << 4 | le << 5;
    return o;
  };
  switch (op) {
  case Op::Add32: out = binary(f32, mpfr_add); break;
  case Op::Sub32: out = binary(f32, mpfr_sub); break;
  case Op::Mul32: out = binary(f32, mpfr_mul); break;
  case Op::Div32: out = binary(f32, mpfr_div); break;
  case Op::Sqrt32: out = unary(f32, f32, mpfr_sqrt); break;
  case Op::Add64: out = binary(f64, mpfr_add); break;
  case Op::Sub64: out = binary(f64, mpfr_sub); break;
  case Op::Mul64: out = binary(f64, mpfr_mul); break;
  case Op::Div64: out = binary(f64, mpfr_div); break;
  case Op::Sqrt64: out = unary(f64, f64, mpfr_sqrt); break;
  case Op::F64ToF32: out = unary(f64, f32, mpfr_set); break;
  case Op::F32ToF64: out = unary(f32, f64, mpfr_set); break;
  case Op::I32ToF32:
  case Op::I32ToF64: {
    const FormatInfo &to = op == Op::I32ToF32 ? f32 : f64;
    out = roundInto(to, op == Op::I32ToF32 ? rm : RoundNearestEven,
                    [&](mpfr_t r, mpfr_rnd_t rnd) { return mpfr_set_si(r, int32_t(a), rnd); });
    break;
  }
  case Op::F32ToI32: out = toInt(f32); break;
  case Op::F64ToI32: out = toInt(f64); break;
  case Op::Compare32: out = compare(f32); break;
  case Op::Compare64: out = compare(f64); break;
  }
  mpfr_clear(x);
  mpfr_clear(y);
  return out;
}

// The operation under test, in the same shape.
inline Outcome actual(Op op, RoundingMode rm, uint64_t a, uint64_t b) {
  Outcome o;
  uint8_t &fl = o.flags;
  uint32_t a32 = uint32_t(a), b32 = uint32_t(b);
  switch (op) {
  case Op::Add32: o.bits = f32Add(a32, b32, rm, &fl); break;
  case Op::Sub32: o.bits = f32Sub(a32, b32, rm, &fl); break;
  case Op::Mul32: o.bits = f32Mul(a32, b32, rm, &fl); break;
  case Op::Div32: o.bits = f32Div(a32, b32, rm, &fl); break;
  case Op::Sqrt32: o.bits = f32Sqrt(a32, rm, &fl); break;
  case Op::Add64: o.bits = f64Add(a, b, rm, &fl); break;
  case Op::Sub64: o.bits = f64Sub(a, b, rm, &fl); break;
  case Op::Mul64: o.bits = f64Mul(a, b, rm, &fl); break;
  case Op::Div64: o.bits = f64Div(a, b, rm, &fl); break;
  case Op::Sqrt64: o.bits = f64Sqrt(a, rm, &fl); break;
  case Op::F64ToF32: o.bits = f64ToF32(a, rm, &fl); break;
  case Op::F32ToF64: o.bits = f32ToF64(a32, &fl); break;
  case Op::I32ToF32: o.bits = i32ToF32(int32_t(a32), rm, &fl); break;
  case Op::I32ToF64: o.bits = i32ToF64(int32_t(a32)); break;
  case Op::F32ToI32:
    o.bits = uint32_t(rm == RoundTowardZero ? f32ToI32RoundToZero(a32, &fl)
                                            : f32ToI32(a32, rm, &fl));
    break;
  case Op::F64ToI32:
    o.bits = uint32_t(rm == RoundTowardZero ? f64ToI32RoundToZero(a, &fl)
                                            : f64ToI32(a, rm, &fl));
    break;
  case Op::Compare32:
  case Op::Compare64: {
    bool wide = op == Op::Compare64;
    uint8_t quietFlags = 0, signalingFlags = 0;
    bool r[6];
    auto predicates = [&](auto eq, auto eqSignaling, auto lt, auto le, auto ltQuiet,
                          auto leQuiet, auto x, auto y) {
      r[0] = eq(x, y, &quietFlags);
      r[1] = eqSignaling(x, y, &signalingFlags);
      r[2] = lt(x, y, &signalingFlags);
      r[3] = le(x, y, &signalingFlags);
      r[4] = ltQuiet(x, y, &quietFlags);
      r[5] = leQuiet(x, y, &quietFlags);
    };
    if (wide)
      predicates(f64Eq, f64EqSignaling, f64Lt, f64Le, f64LtQuiet, f64LeQuiet, a, b);
    else
      predicates(f32Eq, f32EqSignaling, f32Lt, f32Le, f32LtQuiet, f32LeQuiet, a32, b32);
    for (int i = 0; i < 6; ++i)
      o.bits |= uint64_t(r[i]) << i;
    // The signaling predicates must flag any NaN; the quiet ones only a
    // signaling NaN: fold both into the one flag byte the reference gives.
    const FormatInfo &f = wide ? Binary64 : Binary32;
    bool anySignaling = f.isSignaling(a) || f.isSignaling(b);
    bool quietRight = quietFlags == (anySignaling ? FlagInvalid : 0);
    o.flags = quietRight ? signalingFlags : uint8_t(0x80 | quietFlags);
    break;
  }
  }
  return o;
}

// Seeded operand source: random patterns, edge values, and second operands
// chosen against the first.
class OperandSource {
public:
  explicit OperandSource(uint64_t seed) : rng(seed) {}

  std::pair<uint64_t, uint64_t> next(Op op) {
    switch (op) {
    case Op::Add32: case Op::Sub32: case Op::Compare32: return pairFor(Binary32, false);
    case Op::Mul32: return pairFor(Binary32, true, +1);
    case Op::Div32: return pairFor(Binary32, true, -1);
    case Op::Add64: case Op::Sub64: case Op::Compare64: return pairFor(Binary64, false);
    case Op::Mul64: return pairFor(Binary64, true, +1);
    case Op::Div64: return pairFor(Binary64, true, -1);
    case Op::Sqrt32: return {mostlyPositive(Binary32), 0};
    case Op::Sqrt64: return {mostlyPositive(Binary64), 0};
    case Op::F64ToF32: return {narrowingOperand(), 0};
    case Op::F32ToF64: return {value(Binary32), 0};
    case Op::I32ToF32: case Op::I32ToF64: return {integer(), 0};
    case Op::F32ToI32: return {integralRange(Binary32), 0};
    case Op::F64ToI32: return {integralRange(Binary64), 0};
    }
    return {0, 0};
  }

private:
  std::mt19937_64 rng;

  uint64_t below(uint64_t n) { return rng() % n; }

  static uint64_t pack(const FormatInfo &f, uint64_t sign, int64_t exp, uint64_t frac) {
    uint64_t maxExp = (uint64_t(1) << f.expBits) - 1;
    if (exp < 0)
      exp = 0;
    if (uint64_t(exp) > maxExp)
      exp = int64_t(maxExp);
    return sign << (f.expBits + f.fracBits) | uint64_t(exp) << f.fracBits |
           (frac & ((uint64_t(1) << f.fracBits) - 1));
  }

  uint64_t fraction(const FormatInfo &f) {
    uint64_t mask = (uint64_t(1) << f.fracBits) - 1;
    switch (below(6)) {
    case 0: return 0;
    case 1: return mask;                                     // all ones
    case 2: return uint64_t(1) << below(f.fracBits);         // one bit
    case 3: return mask >> below(f.fracBits);                // low run of ones
    case 4: return (mask << below(f.fracBits)) & mask;       // high run of ones
    default: return rng() & mask;
    }
  }

  uint64_t special(const FormatInfo &f) {
    uint64_t maxExp = (uint64_t(1) << f.expBits) - 1;
    uint64_t sign = below(2);
    switch (below(9)) {
    case 0: return pack(f, sign, 0, 0);               // zero
    case 1: return pack(f, sign, maxExp, 0);          // infinity
    case 2: return pack(f, sign, 0, 1);               // smallest subnormal
    case 3: return pack(f, sign, 0, ~uint64_t(0));    // largest subnormal
    case 4: return pack(f, sign, 1, 0);               // smallest normal
    case 5: return pack(f, sign, maxExp - 1, ~uint64_t(0)); // largest finite
    case 6: return pack(f, sign, maxExp >> 1, 0);     // one
    case 7: return pack(f, sign, maxExp, f.quiet() | (rng() & 0xFF)); // quiet NaN
    default: return pack(f, sign, maxExp, 1 + (rng() & 0xFF));         // signaling NaN
    }
  }

  // A value with the exponent field `exp` (clamped to the finite range).
  uint64_t withExp(const FormatInfo &f, int64_t exp) {
    int64_t maxFinite = (int64_t(1) << f.expBits) - 2;
    if (exp > maxFinite)
      exp = maxFinite;
    return pack(f, below(2), exp, fraction(f));
  }

  uint64_t value(const FormatInfo &f) {
    int64_t bias = (int64_t(1) << (f.expBits - 1)) - 1;
    int64_t maxExp = (int64_t(1) << f.expBits) - 1;
    switch (below(10)) {
    case 0: case 1: case 2: return rng() & ((uint64_t(2) << (f.expBits + f.fracBits)) - 1);
    case 3: case 4: return withExp(f, bias - 20 + int64_t(below(41)));
    case 5: return withExp(f, int64_t(below(3)));                    // subnormal, tiny normal
    case 6: return withExp(f, maxExp - 3 + int64_t(below(3)));       // near overflow
    case 7: return special(f);
    default: return withExp(f, int64_t(below(uint64_t(maxExp))));
    }
  }

  uint64_t mostlyPositive(const FormatInfo &f) {
    uint64_t v = value(f);
    if (below(8) != 0)
      v &= ~(uint64_t(1) << (f.expBits + f.fracBits));
    return v;
  }

  // For products (direction +1) and quotients (-1) a second operand that
  // puts the result's exponent on an edge of the range some of the time.
  std::pair<uint64_t, uint64_t> pairFor(const FormatInfo &f, bool product, int direction = 0) {
    uint64_t a = value(f);
    int64_t bias = (int64_t(1) << (f.expBits - 1)) - 1;
    int64_t maxExp = (int64_t(1) << f.expBits) - 1;
    int64_t ea = int64_t(a >> f.fracBits & uint64_t(maxExp));
    switch (below(4)) {
    case 0: case 1: return {a, value(f)};
    case 2: {
      if (!product) {
        // Close exponents: cancellation and rounding of the sum.
        int64_t eb = ea - int64_t(f.precision) - 2 + int64_t(below(2 * f.precision + 5));
        if (below(3) == 0) { // a near neighbour, for deep cancellation
          uint64_t widthMask = (uint64_t(2) << (f.expBits + f.fracBits)) - 1;
          uint64_t b = (a + (rng() % 5) - 2) ^ (below(2) << (f.expBits + f.fracBits));
          return {a, b & widthMask};
        }
        return {a, withExp(f, eb < 0 ? 0 : eb)};
      }
      // Result exponent near the underflow threshold.
      int64_t target = 1 - int64_t(below(uint64_t(f.precision) + 2));
      int64_t eb = direction > 0 ? target - ea + bias : ea - target + bias;
      return {a, withExp(f, eb < 0 ? 0 : eb)};
    }
    default: {
      if (!product)
        return {a, value(f)};
      // Result exponent near the overflow threshold.
      int64_t target = maxExp - 2 + int64_t(below(3));
      int64_t eb = direction > 0 ? target - ea + bias : ea - target + bias;
      return {a, withExp(f, eb < 0 ? 0 : eb)};
    }
    }
  }

  uint64_t narrowingOperand() {
    // Doubles around the single range: its edges, its subnormals, ties.
    int64_t bias64 = 1023;
    switch (below(4)) {
    case 0: return value(Binary64);
    case 1: return withExp(Binary64, bias64 - 126 - 26 + int64_t(below(30))); // underflow zone
    case 2: return withExp(Binary64, bias64 + 125 + int64_t(below(4)));       // overflow zone
    default: {
      // A single's neighbourhood: the tie, just above and just below it.
      uint64_t v = withExp(Binary64, bias64 - 30 + int64_t(below(60)));
      uint64_t tie = uint64_t(1) << 28;
      v = (v & ~((uint64_t(1) << 29) - 1)) | tie;
      return v + (rng() % 3) - 1;
    }
    }
  }

  uint64_t integer() {
    switch (below(5)) {
    case 0: return uint32_t(rng());
    case 1: return uint32_t(int32_t(below(2001)) - 1000);
    case 2: return uint32_t(int32_t(1) << below(31)) + uint32_t(below(5)) - 2;
    case 3: return uint32_t(-(int32_t(1) << below(31))) + uint32_t(below(5)) - 2;
    default: return uint32_t(rng() >> below(32));
    }
  }

  // Values whose integer part lies around int32's range, and halfway values.
  uint64_t integralRange(const FormatInfo &f) {
    int64_t bias = (int64_t(1) << (f.expBits - 1)) - 1;
    switch (below(3)) {
    case 0: return value(f);
    case 1: return withExp(f, bias - 2 + int64_t(below(36)));
    default: {
      // n + 1/2 for a random n (exact in both formats for small n).
      int32_t n = int32_t(rng() >> (40 + below(24)));
      double d = double(n) + 0.5;
      if (below(2))
        d = -d;
      if (f.precision == 24) {
        float v = float(d);
        uint32_t w;
        std::memcpy(&w, &v, 4);
        return w;
      }
      uint64_t w;
      std::memcpy(&w, &d, 8);
      return w;
    }
    }
  }
};

struct Mismatch {
  uint64_t a, b;
  Outcome expected, actual;
};

// Compares `count` operand pairs of one operation in one mode; returns the
// number of differences and keeps the first few.
inline uint64_t compareWithMpfr(Op op, RoundingMode rm, uint64_t count, uint64_t seed,
                                std::vector<Mismatch> *firstFew = nullptr) {
  OperandSource source(seed);
  uint64_t differences = 0;
  for (uint64_t i = 0; i < count; ++i) {
    auto [a, b] = source.next(op);
    Outcome want = expected(op, rm, a, b), got = actual(op, rm, a, b);
    if (!(want == got)) {
      ++differences;
      if (firstFew && firstFew->size() < 5)
        firstFew->push_back({a, b, want, got});
    }
  }
  return differences;
}

inline std::string describe(const Mismatch &m) {
  char text[200];
  std::snprintf(text, sizeof text,
                "a=%#llx b=%#llx expected %#llx flags %#x, got %#llx flags %#x",
                (unsigned long long)m.a, (unsigned long long)m.b,
                (unsigned long long)m.expected.bits, m.expected.flags,
                (unsigned long long)m.actual.bits, m.actual.flags);
  return text;
}

} // namespace vorn::softfloat::reference

#endif // VORN_TESTS_SOFTFLOAT_MPFRREFERENCE_H

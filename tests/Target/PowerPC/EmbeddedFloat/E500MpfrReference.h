//===- E500MpfrReference.h - MPFR with the e500's result rules ------------===//
//
// What each operation must return for normal operands, worked out from MPFR,
// which rounds correctly in every mode, and the unit's rules on top of IEEE:
//   - overflow (the result rounded with an unbounded exponent reaches
//     2^(emax+1)) gives the largest finite value with overflow and inexact;
//   - a tiny result (the exact value below the smallest normal) is a signed
//     zero with underflow alone, unless it is exactly a denormal and either
//     in single precision or the difference of two doubles with the same
//     exponent (an exact difference the unit packs as it is);
//   - single division whose exact quotient is a power of two no larger than
//     2^-126 gives a signed zero and no flag;
//   - single precision raises overflow for an inexact result whose exact
//     value lies in the top binade, and rounding carry when the rounded
//     result moved into the next binade;
//   - exact cancellation gives -0 toward minus infinity, and in single
//     precision also for a - b of two negative operands.
// Operands come from a seeded generator of normal values, with pairs chosen
// to cancel, to tie and to land near the underflow and overflow thresholds.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_TESTS_TARGET_POWERPC_EMBEDDEDFLOAT_E500MPFRREFERENCE_H
#define VORN_TESTS_TARGET_POWERPC_EMBEDDEDFLOAT_E500MPFRREFERENCE_H

#include "Operations.h"

#include <mpfr.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vorn::powerpc::e500::testing {

struct Format {
  int precision, fracBits, expBits;
  int minNormalExp, maxExp; // log2 of the smallest normal and of the top binade
  uint64_t bias() const { return (uint64_t(1) << (expBits - 1)) - 1; }
  uint64_t signBit() const { return uint64_t(1) << (expBits + fracBits); }
  uint64_t max() const { return signBit() - (uint64_t(1) << fracBits) - 1; }
  int expField(uint64_t a) const { return int(a >> fracBits & ((uint64_t(1) << expBits) - 1)); }
};

constexpr Format Single{24, 23, 8, -126, 127};
constexpr Format Double{53, 52, 11, -1022, 1023};

inline mpfr_rnd_t toMpfr(uint8_t mode) {
  switch (mode) {
  case RoundNearEven: return MPFR_RNDN;
  case RoundTowardZero: return MPFR_RNDZ;
  case RoundTowardPlusInfinity: return MPFR_RNDU;
  default: return MPFR_RNDD;
  }
}

// RAII for one MPFR number.
class Number {
public:
  explicit Number(mpfr_prec_t precision) { mpfr_init2(value, precision); }
  ~Number() { mpfr_clear(value); }
  Number(const Number &) = delete;
  Number &operator=(const Number &) = delete;
  mpfr_ptr get() { return value; }

private:
  mpfr_t value;
};

// Sets x exactly to the finite pattern a of format f.
inline void setFrom(mpfr_ptr x, const Format &f, uint64_t a) {
  uint64_t frac = a & ((uint64_t(1) << f.fracBits) - 1);
  int exp = f.expField(a);
  if (exp)
    frac |= uint64_t(1) << f.fracBits;
  int scale = (exp ? exp : 1) - int(f.bias()) - f.fracBits;
  mpfr_set_uj_2exp(x, frac, scale, MPFR_RNDN);
  if (a & f.signBit())
    mpfr_neg(x, x, MPFR_RNDN);
}

// The pattern of x, a value exactly representable in f (normal or denormal).
inline uint64_t patternOf(mpfr_srcptr x, const Format &f) {
  uint64_t sign = mpfr_signbit(x) ? f.signBit() : 0;
  if (mpfr_zero_p(x))
    return sign;
  long exp2 = mpfr_get_exp(x) - 1; // |x| in [2^exp2, 2^(exp2+1))
  Number scaled(f.precision + 1);
  uint64_t pattern;
  if (exp2 < f.minNormalExp) {
    mpfr_abs(scaled.get(), x, MPFR_RNDN);
    mpfr_mul_2si(scaled.get(), scaled.get(), f.fracBits - f.minNormalExp, MPFR_RNDN);
    pattern = mpfr_get_uj(scaled.get(), MPFR_RNDN);
  } else {
    mpfr_abs(scaled.get(), x, MPFR_RNDN);
    mpfr_mul_2si(scaled.get(), scaled.get(), f.fracBits - exp2, MPFR_RNDN);
    uint64_t sig = mpfr_get_uj(scaled.get(), MPFR_RNDN);
    pattern = (uint64_t(exp2 + long(f.bias())) << f.fracBits) |
              (sig & ((uint64_t(1) << f.fracBits) - 1));
  }
  return sign | pattern;
}

enum class Kind { Add, Sub, Mul, Div, Convert };

// The unit's result of an exact value, given by `compute(result, rounding)`
// (MPFR's ternary convention), rounded into f. `equalExponents` marks a
// difference of operands with the same exponent field; `negativeOperands`
// a - b of two negative operands.
template <class Compute>
Outcome roundLikeTheUnit(const Format &f, uint8_t mode, Kind kind, bool equalExponents,
                         bool negativeOperands, Compute compute) {
  bool single = f.precision == 24;
  Outcome out;
  Number towardZero(f.precision), rounded(f.precision);
  int inexact = compute(towardZero.get(), MPFR_RNDZ);
  if (mpfr_zero_p(towardZero.get())) {
    bool negative = mode == RoundTowardMinusInfinity || (single && negativeOperands);
    out.bits = negative ? f.signBit() : 0;
    return out;
  }
  bool sign = mpfr_signbit(towardZero.get());
  uint64_t signBits = sign ? f.signBit() : 0;
  long binade = mpfr_get_exp(towardZero.get()) - 1;
  if (single && kind == Kind::Div && inexact == 0 && binade <= f.minNormalExp) {
    Number magnitude(f.precision);
    mpfr_abs(magnitude.get(), towardZero.get(), MPFR_RNDN);
    if (mpfr_cmp_ui_2exp(magnitude.get(), 1, binade) == 0) {
      out.bits = signBits; // a power of two at or below 2^-126
      return out;
    }
  }
  if (binade < f.minNormalExp) {
    bool exactDenormal = false;
    if (inexact == 0) {
      Number scaled(f.precision);
      mpfr_mul_2si(scaled.get(), towardZero.get(), f.fracBits - f.minNormalExp, MPFR_RNDN);
      exactDenormal = mpfr_integer_p(scaled.get());
    }
    if (exactDenormal && (single || equalExponents)) {
      out.bits = patternOf(towardZero.get(), f);
      return out;
    }
    out.bits = signBits;
    out.flags = FlagUnderflow;
    return out;
  }
  int ternary = compute(rounded.get(), toMpfr(mode));
  if (mpfr_get_exp(rounded.get()) - 1 > f.maxExp) {
    out.bits = signBits | f.max();
    out.flags = FlagOverflow | FlagInexact;
    return out;
  }
  out.bits = patternOf(rounded.get(), f);
  if (ternary)
    out.flags |= FlagInexact;
  if (single) {
    if (ternary && binade == f.maxExp)
      out.flags |= FlagOverflow;
    if (mpfr_get_exp(rounded.get()) - 1 > binade)
      out.flags |= FlagRoundCarry;
  }
  return out;
}

// Rounds a finite value to an integer in `mode` (toward zero for the
// truncating forms), with the unit's saturation.
inline Outcome integerLikeTheUnit(const Format &f, uint64_t a, mpfr_rnd_t rounding,
                                  bool isSigned) {
  Number x(64), integer(2100);
  setFrom(x.get(), f, a);
  mpfr_rint(integer.get(), x.get(), rounding);
  Outcome out;
  bool negative = mpfr_signbit(x.get());
  bool fits = isSigned ? mpfr_cmp_si(integer.get(), INT32_MIN) >= 0 &&
                             mpfr_cmp_si(integer.get(), INT32_MAX) <= 0
                       : mpfr_cmp_ui(integer.get(), 0) >= 0 &&
                             mpfr_cmp_ui(integer.get(), UINT32_MAX) <= 0;
  if (!fits) {
    out.flags = FlagInvalid;
    out.bits = isSigned ? (negative ? 0x80000000u : 0x7FFFFFFFu) : (negative ? 0u : 0xFFFFFFFFu);
    return out;
  }
  out.bits = isSigned ? uint32_t(int32_t(mpfr_get_si(integer.get(), MPFR_RNDN)))
                      : uint32_t(mpfr_get_ui(integer.get(), MPFR_RNDN));
  if (!mpfr_integer_p(x.get()))
    out.flags = FlagInexact;
  return out;
}

inline Outcome expected(Op op, uint8_t mode, uint64_t a, uint64_t b) {
  Number x(64), y(64);
  auto arithmetic = [&](const Format &f, Kind kind, auto mpfrOp) {
    setFrom(x.get(), f, a);
    setFrom(y.get(), f, b);
    bool sameSigns = ((a ^ b) & f.signBit()) == 0;
    bool subtracting = (kind == Kind::Sub && sameSigns) || (kind == Kind::Add && !sameSigns);
    bool equalExponents = subtracting && f.expField(a) == f.expField(b);
    bool negativeOperands = kind == Kind::Sub && (a & b & f.signBit());
    return roundLikeTheUnit(f, mode, kind, equalExponents, negativeOperands,
                            [&](mpfr_ptr r, mpfr_rnd_t rnd) { return mpfrOp(r, x.get(), y.get(), rnd); });
  };
  auto convert = [&](const Format &to, auto set) {
    return roundLikeTheUnit(to, mode, Kind::Convert, false, false, set);
  };
  auto compare = [&](const Format &f, auto predicate) {
    setFrom(x.get(), f, a);
    setFrom(y.get(), f, b);
    return Outcome{uint64_t(predicate(x.get(), y.get()) != 0), 0};
  };
  switch (op) {
  case Op::Add32: return arithmetic(Single, Kind::Add, mpfr_add);
  case Op::Sub32: return arithmetic(Single, Kind::Sub, mpfr_sub);
  case Op::Mul32: return arithmetic(Single, Kind::Mul, mpfr_mul);
  case Op::Div32: return arithmetic(Single, Kind::Div, mpfr_div);
  case Op::Add64: return arithmetic(Double, Kind::Add, mpfr_add);
  case Op::Sub64: return arithmetic(Double, Kind::Sub, mpfr_sub);
  case Op::Mul64: return arithmetic(Double, Kind::Mul, mpfr_mul);
  case Op::Div64: return arithmetic(Double, Kind::Div, mpfr_div);
  case Op::I32ToF32:
  case Op::I32ToF64: {
    const Format &to = op == Op::I32ToF32 ? Single : Double;
    if (uint32_t(a) == 0)
      return {};
    return convert(to, [&](mpfr_ptr r, mpfr_rnd_t rnd) { return mpfr_set_si(r, int32_t(uint32_t(a)), rnd); });
  }
  case Op::UI32ToF32:
  case Op::UI32ToF64: {
    const Format &to = op == Op::UI32ToF32 ? Single : Double;
    if (uint32_t(a) == 0)
      return {};
    return convert(to, [&](mpfr_ptr r, mpfr_rnd_t rnd) { return mpfr_set_ui(r, uint32_t(a), rnd); });
  }
  case Op::F32ToF64:
  case Op::F64ToF32: {
    const Format &from = op == Op::F32ToF64 ? Single : Double;
    const Format &to = op == Op::F32ToF64 ? Double : Single;
    if ((a & ~from.signBit()) == 0)
      return {a & from.signBit() ? to.signBit() : 0, 0};
    setFrom(x.get(), from, a);
    return convert(to, [&](mpfr_ptr r, mpfr_rnd_t rnd) { return mpfr_set(r, x.get(), rnd); });
  }
  case Op::F32ToI32: return integerLikeTheUnit(Single, a, toMpfr(mode), true);
  case Op::F32ToUI32: return integerLikeTheUnit(Single, a, toMpfr(mode), false);
  case Op::F64ToI32: return integerLikeTheUnit(Double, a, toMpfr(mode), true);
  case Op::F64ToUI32: return integerLikeTheUnit(Double, a, toMpfr(mode), false);
  case Op::F32ToI32MinMag: return integerLikeTheUnit(Single, a, MPFR_RNDZ, true);
  case Op::F32ToUI32MinMag: return integerLikeTheUnit(Single, a, MPFR_RNDZ, false);
  case Op::F64ToI32MinMag: return integerLikeTheUnit(Double, a, MPFR_RNDZ, true);
  case Op::F64ToUI32MinMag: return integerLikeTheUnit(Double, a, MPFR_RNDZ, false);
  case Op::Eq32: return compare(Single, mpfr_equal_p);
  case Op::Le32: return compare(Single, mpfr_lessequal_p);
  case Op::Lt32: return compare(Single, mpfr_less_p);
  case Op::Eq64: return compare(Double, mpfr_equal_p);
  case Op::Le64: return compare(Double, mpfr_lessequal_p);
  case Op::Lt64: return compare(Double, mpfr_less_p);
  }
  return {};
}

// Seeded source of normal operands (and of integers for the conversions
// from integers; conversions to integers and comparisons also see zeros and
// denormals, which they take by value).
class OperandSource {
public:
  explicit OperandSource(uint64_t seed) : rng(seed) {}

  std::pair<uint64_t, uint64_t> next(Op op) {
    switch (op) {
    case Op::Add32: case Op::Sub32: return sumPair(Single);
    case Op::Add64: case Op::Sub64: return sumPair(Double);
    case Op::Mul32: return scaledPair(Single, +1);
    case Op::Mul64: return scaledPair(Double, +1);
    case Op::Div32: return scaledPair(Single, -1);
    case Op::Div64: return scaledPair(Double, -1);
    case Op::I32ToF32: case Op::UI32ToF32: case Op::I32ToF64: case Op::UI32ToF64:
      return {integer(), 0};
    case Op::F32ToF64: return {finite(Single), 0};
    case Op::F64ToF32: return {narrowing(), 0};
    case Op::F32ToI32: case Op::F32ToUI32: case Op::F32ToI32MinMag: case Op::F32ToUI32MinMag:
      return {integral(Single), 0};
    case Op::F64ToI32: case Op::F64ToUI32: case Op::F64ToI32MinMag: case Op::F64ToUI32MinMag:
      return {integral(Double), 0};
    case Op::Eq32: case Op::Le32: case Op::Lt32: return comparePair(Single);
    case Op::Eq64: case Op::Le64: case Op::Lt64: return comparePair(Double);
    }
    return {0, 0};
  }

private:
  std::mt19937_64 rng;

  uint64_t below(uint64_t n) { return rng() % n; }

  static uint64_t pack(const Format &f, uint64_t sign, int64_t exp, uint64_t frac) {
    int64_t top = (int64_t(1) << f.expBits) - 2;
    exp = exp < 1 ? 1 : exp > top ? top : exp;
    return (sign ? f.signBit() : 0) | uint64_t(exp) << f.fracBits |
           (frac & ((uint64_t(1) << f.fracBits) - 1));
  }

  uint64_t fraction(const Format &f) {
    uint64_t mask = (uint64_t(1) << f.fracBits) - 1;
    switch (below(6)) {
    case 0: return 0;
    case 1: return mask;
    case 2: return uint64_t(1) << below(uint64_t(f.fracBits));
    case 3: return mask >> below(uint64_t(f.fracBits));
    case 4: return (mask << below(uint64_t(f.fracBits))) & mask;
    default: return rng() & mask;
    }
  }

  // A normal value with the exponent field exp (clamped to the normal range).
  uint64_t normal(const Format &f, int64_t exp) { return pack(f, below(2), exp, fraction(f)); }

  uint64_t normal(const Format &f) {
    int64_t top = (int64_t(1) << f.expBits) - 2;
    int64_t bias = int64_t(f.bias());
    switch (below(6)) {
    case 0: return normal(f, 1 + int64_t(below(4)));      // near the bottom
    case 1: return normal(f, top - int64_t(below(4)));    // near the top
    case 2: case 3: return normal(f, bias - 30 + int64_t(below(61)));
    default: return normal(f, 1 + int64_t(below(uint64_t(top))));
    }
  }

  std::pair<uint64_t, uint64_t> sumPair(const Format &f) {
    uint64_t a = normal(f);
    int64_t ea = f.expField(a);
    switch (below(4)) {
    case 0: return {a, normal(f)};
    case 1: { // a neighbour: deep cancellation, exact and denormal differences
      uint64_t b = a + below(5) - 2;
      if (f.expField(b) == 0 || f.expField(b) == (1 << f.expBits) - 1)
        b = a;
      return {a, b ^ (below(2) ? f.signBit() : 0)};
    }
    default: // close exponents: alignment, rounding and carries
      return {a, normal(f, ea - f.precision - 2 + int64_t(below(uint64_t(2 * f.precision + 5))))};
    }
  }

  // A pair whose product (+1) or quotient (-1) lands near the edges.
  std::pair<uint64_t, uint64_t> scaledPair(const Format &f, int direction) {
    uint64_t a = normal(f);
    int64_t ea = f.expField(a), bias = int64_t(f.bias());
    int64_t top = (int64_t(1) << f.expBits) - 2;
    int64_t target;
    switch (below(4)) {
    case 0: return {a, normal(f)};
    case 1: target = 1 - int64_t(below(uint64_t(f.precision) + 3)); break; // underflow
    case 2: target = top - 1 + int64_t(below(3)); break;                  // overflow
    default: target = bias - 10 + int64_t(below(21)); break;
    }
    int64_t eb = direction > 0 ? target - ea + bias : ea - target + bias;
    uint64_t b = normal(f, eb);
    if (below(8) == 0) // fractions that multiply or divide exactly
      b = pack(f, below(2), eb, 0);
    return {a, b};
  }

  uint64_t finite(const Format &f) {
    if (below(8) == 0)
      return (below(2) ? f.signBit() : 0) | (rng() & ((uint64_t(1) << f.fracBits) - 1));
    return normal(f);
  }

  uint64_t narrowing() {
    int64_t bias = int64_t(Double.bias());
    switch (below(5)) {
    case 0: return normal(Double);
    case 1: return normal(Double, bias - 126 - 26 + int64_t(below(30))); // single's denormals
    case 2: return normal(Double, bias + 125 + int64_t(below(4)));       // single's top
    case 3: { // ties of the single precision and their neighbours
      uint64_t v = normal(Double, bias - 30 + int64_t(below(60)));
      v = (v & ~((uint64_t(1) << 29) - 1)) | (uint64_t(1) << 28);
      return v + below(3) - 1;
    }
    default: return below(16) == 0 ? (rng() & ((uint64_t(1) << 52) - 1)) : normal(Double);
    }
  }

  uint64_t integer() {
    switch (below(4)) {
    case 0: return uint32_t(rng());
    case 1: return uint32_t(int32_t(below(2001)) - 1000);
    case 2: return (uint32_t(1) << below(32)) + uint32_t(below(5)) - 2;
    default: return uint32_t(rng() >> below(32));
    }
  }

  // Values around the integer ranges and halfway cases.
  uint64_t integral(const Format &f) {
    int64_t bias = int64_t(f.bias());
    switch (below(4)) {
    case 0: return finite(f);
    case 1: return normal(f, bias - 2 + int64_t(below(37)));
    case 2: { // n + 1/2, and its neighbours
      uint64_t n = rng() >> (40 + below(24));
      uint64_t v = 0;
      Number x(64);
      mpfr_set_uj(x.get(), n, MPFR_RNDN);
      mpfr_add_d(x.get(), x.get(), 0.5, MPFR_RNDN);
      if (f.precision == 24) {
        float g = mpfr_get_flt(x.get(), MPFR_RNDN);
        uint32_t w;
        std::memcpy(&w, &g, 4);
        v = w;
      } else {
        double d = mpfr_get_d(x.get(), MPFR_RNDN);
        std::memcpy(&v, &d, 8);
      }
      return (v + below(3) - 1) ^ (below(2) ? f.signBit() : 0);
    }
    default: // the ends of the int32 and uint32 ranges
      return normal(f, bias + 30 + int64_t(below(3)));
    }
  }

  std::pair<uint64_t, uint64_t> comparePair(const Format &f) {
    uint64_t a = finite(f);
    switch (below(4)) {
    case 0: return {a, a};
    case 1: return {a, a ^ f.signBit()};
    case 2: { // a neighbour of the same sign, if it is finite
      uint64_t b = a + below(3) - 1;
      bool sameSign = ((a ^ b) & f.signBit()) == 0 && b < 2 * f.signBit();
      return {a, sameSign && f.expField(b) != (1 << f.expBits) - 1 ? b : a};
    }
    default: return {a, finite(f)};
    }
  }
};

struct Mismatch {
  uint64_t a, b;
  Outcome expected, actual;
};

inline std::string describe(const Mismatch &m) {
  char text[200];
  std::snprintf(text, sizeof text, "a=%#llx b=%#llx expected %#llx flags %#x, got %#llx flags %#x",
                (unsigned long long)m.a, (unsigned long long)m.b,
                (unsigned long long)m.expected.bits, m.expected.flags,
                (unsigned long long)m.actual.bits, m.actual.flags);
  return text;
}

// Compares `count` operand pairs of one operation in one mode; returns the
// number of differences and keeps the first few.
inline uint64_t compareWithMpfr(Op op, uint8_t mode, uint64_t count, uint64_t seed,
                                std::vector<Mismatch> *firstFew = nullptr) {
  OperandSource source(seed);
  uint64_t differences = 0;
  for (uint64_t i = 0; i < count; ++i) {
    auto [a, b] = source.next(op);
    Outcome want = expected(op, mode, a, b), got = apply(op, mode, a, b);
    if (!(want == got)) {
      ++differences;
      if (firstFew && firstFew->size() < 5)
        firstFew->push_back({a, b, want, got});
    }
  }
  return differences;
}

} // namespace vorn::powerpc::e500::testing

#endif // VORN_TESTS_TARGET_POWERPC_EMBEDDEDFLOAT_E500MPFRREFERENCE_H

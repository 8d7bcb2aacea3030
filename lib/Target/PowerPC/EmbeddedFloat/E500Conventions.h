//===- E500Conventions.h - Where e500 embedded float departs from IEEE ----===//
//
// The special-operand layer that addition, subtraction, multiplication and
// division pass their operands through before any arithmetic, and the signs
// of the zeros they make. Operands fall in four classes by their exponent
// field; infinities and NaNs are one class ("special") and never told apart.
// A denormal operand always raises invalid and then counts as a zero of its
// sign. No result of this layer is an infinity or a NaN: where IEEE 754 has
// one, the unit gives the largest finite value (`max`) or a zero. Rounding
// (RoundPack.cpp) takes its overflow and tiny results from here too.
//
// In the tables s is sign(a) XOR sign(b); "s max" and "s 0" carry it.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_POWERPC_EMBEDDEDFLOAT_E500CONVENTIONS_H
#define VORN_LIB_TARGET_POWERPC_EMBEDDEDFLOAT_E500CONVENTIONS_H

#include "EmbeddedFloat.h"

#include "Target/Common/SoftFloat/Format.h"

namespace vorn::powerpc::e500::conventions {

using softfloat::core::F32;
using softfloat::core::F64;

enum class OperandClass : uint8_t { Zero, Denormal, Normal, Special };

template <class F> inline OperandClass classify(typename F::Bits a) {
  int exp = F::expField(a);
  if (exp == F::MaxExp)
    return OperandClass::Special;
  if (exp != 0)
    return OperandClass::Normal;
  return F::frac(a) ? OperandClass::Denormal : OperandClass::Zero;
}

// The outcome of the layer: `decided` is false when both operands are normal
// and the finite path computes the result.
template <class F> struct SpecialOutcome {
  bool decided;
  typename F::Bits value;
  uint8_t flags;
};

template <class F> inline typename F::Bits signedMax(bool sign) {
  return F::signBit(sign) | F::MaxFinite;
}

// A rounded result too large for the format, in every rounding mode (with
// overflow and inexact).
template <class F> inline typename F::Bits overflowResult(bool sign) { return signedMax<F>(sign); }

// A tiny result that rounding does not keep (with underflow alone). Single
// precision keeps a tiny result that is exactly a denormal; double
// precision keeps none.
template <class F> inline typename F::Bits tinyResult(bool sign) { return F::signBit(sign); }

// Sign of the zero that a sum of two zeros gives (`subtract`: a - b).
//   add, mode 3: sa XOR sb; other modes: single +0, double sa AND sb
//   sub, mode 3: sa XOR NOT sb; other modes: single +0, double sa AND NOT sb
template <class F> inline bool zeroSumSign(bool signA, bool signB, bool subtract, uint8_t mode) {
  bool effectiveB = signB != subtract;
  if (mode == RoundTowardMinusInfinity)
    return signA != effectiveB;
  if constexpr (F::Width == 32)
    return false;
  else
    return signA && effectiveB;
}

// Sign of the zero that normal operands of equal magnitude subtract to:
// negative toward minus infinity; single precision also when both operands
// are negative (a - b of two negative values).
template <class F> inline bool cancellationSign(bool signA, bool signB, uint8_t mode) {
  if (mode == RoundTowardMinusInfinity)
    return true;
  if constexpr (F::Width == 32)
    return signA && signB;
  else
    return false;
}

// Addition and subtraction (rows a, columns b):
//            zero        denormal       normal          special
//   zero     zero rule   zero rule,inv  b (sub: -b)     max signed as b (sub: -b), inv
//   denormal zero rule,inv  zero rule,inv  b (-b), inv  as for zero, inv
//   normal   a           a, inv         finite path     as for zero, inv
//   special  max with the sign of a, invalid, whatever b is
// A zero-rule result is a pure signed zero, whatever fraction a denormal had.
template <class F>
inline SpecialOutcome<F> addSubSpecial(typename F::Bits a, typename F::Bits b, bool subtract,
                                       uint8_t mode) {
  using Bits = typename F::Bits;
  OperandClass classA = classify<F>(a), classB = classify<F>(b);
  bool signA = F::sign(a), signB = F::sign(b);
  if (classA == OperandClass::Special)
    return {true, signedMax<F>(signA), FlagInvalid};
  if (classB == OperandClass::Special)
    return {true, signedMax<F>(signB != subtract), FlagInvalid};
  if (classA == OperandClass::Normal && classB == OperandClass::Normal)
    return {false, 0, 0};
  uint8_t flags = (classA == OperandClass::Denormal || classB == OperandClass::Denormal)
                      ? uint8_t(FlagInvalid)
                      : uint8_t(0);
  if (classA == OperandClass::Normal)
    return {true, a, flags};
  if (classB == OperandClass::Normal)
    return {true, subtract ? Bits(b ^ F::SignMask) : b, flags};
  return {true, F::signBit(zeroSumSign<F>(signA, signB, subtract, mode)), flags};
}

// Multiplication:
//            zero     denormal  normal     special
//   zero     s0       s0, inv   s0         s0, inv
//   denormal s0, inv  s0, inv   s0, inv    s0, inv
//   normal   s0       s0, inv   finite     smax, inv
//   special  s0, inv  s0, inv   smax, inv  smax, inv
template <class F> inline SpecialOutcome<F> mulSpecial(typename F::Bits a, typename F::Bits b) {
  OperandClass classA = classify<F>(a), classB = classify<F>(b);
  if (classA == OperandClass::Normal && classB == OperandClass::Normal)
    return {false, 0, 0};
  bool sign = F::sign(a) != F::sign(b);
  bool anyDenormal = classA == OperandClass::Denormal || classB == OperandClass::Denormal;
  bool anySpecial = classA == OperandClass::Special || classB == OperandClass::Special;
  uint8_t flags = (anyDenormal || anySpecial) ? uint8_t(FlagInvalid) : uint8_t(0);
  bool anyZero = anyDenormal || classA == OperandClass::Zero || classB == OperandClass::Zero;
  return {true, anyZero ? F::signBit(sign) : signedMax<F>(sign), flags};
}

// Division (a / b):
//            zero         denormal  normal     special
//   zero     smax, inv    smax, inv s0         s0, inv
//   denormal smax, inv    smax, inv s0, inv    s0, inv
//   normal   smax, divz   smax, inv finite     s0, inv
//   special  smax, inv    smax, inv smax, inv  s0, inv
template <class F> inline SpecialOutcome<F> divSpecial(typename F::Bits a, typename F::Bits b) {
  OperandClass classA = classify<F>(a), classB = classify<F>(b);
  if (classA == OperandClass::Normal && classB == OperandClass::Normal)
    return {false, 0, 0};
  bool sign = F::sign(a) != F::sign(b);
  if (classB == OperandClass::Special)
    return {true, F::signBit(sign), FlagInvalid};
  if (classA == OperandClass::Special)
    return {true, signedMax<F>(sign), FlagInvalid};
  if (classB != OperandClass::Normal) {
    bool byZero = classA == OperandClass::Normal && classB == OperandClass::Zero;
    return {true, signedMax<F>(sign), byZero ? uint8_t(FlagDivideByZero) : uint8_t(FlagInvalid)};
  }
  return {true, F::signBit(sign),
          classA == OperandClass::Denormal ? uint8_t(FlagInvalid) : uint8_t(0)};
}

} // namespace vorn::powerpc::e500::conventions

#endif // VORN_LIB_TARGET_POWERPC_EMBEDDEDFLOAT_E500CONVENTIONS_H

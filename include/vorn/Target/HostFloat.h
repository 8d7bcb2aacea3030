//===- HostFloat.h - The host's IEEE arithmetic where it is bit-exact -----===//
//
// A fast path in front of the software arithmetic: the host's SSE (and FMA)
// instruction computes the operation under an MXCSR with every exception
// masked, flags clear, no flush or denormals-are-zero, and the rounding mode
// asked for; its inexact flag is read back at once. IEEE 754 fixes the
// correctly rounded result of + - * / sqrt and fused multiply-add in each
// mode, so where the host's result is a normal number at least twice the
// smallest normal and below 2^1023 (2^127 for binary32), it is the software
// result bit for bit and inexact is the only exception the operation could
// raise: no NaN, so no invalid; no infinity, so no overflow or division by
// zero, and no overflow to the largest finite value in a directed mode; no
// tiny result before or after rounding, so no underflow. Every other result
// (zeros, whose sign rules the callers own, subnormals, infinities and NaNs
// with the callers' NaN rules) is declined and left to the software.
//
// The thread's MXCSR is left at the default control word (round to nearest,
// every exception masked); only its sticky flags may differ.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_TARGET_HOSTFLOAT_H
#define VORN_TARGET_HOSTFLOAT_H

#include "vorn/Target/SoftFloat.h"

#include <cstdint>
#include <cstring>

namespace vorn::softfloat::host {

#if defined(__x86_64__)

#define VORN_HOST_FLOAT_INLINE inline __attribute__((always_inline))

constexpr uint32_t DefaultControl = 0x1F80; // exceptions masked, nearest
constexpr uint32_t InexactFlag = 0x20;

/// MXCSR for a rounding mode in FPSCR[RN] / FSR.RD numbering.
VORN_HOST_FLOAT_INLINE uint32_t controlWord(RoundingMode rm) {
  // x86 RC: 0 nearest, 1 down, 2 up, 3 toward zero.
  return DefaultControl | ((-unsigned(rm) & 3) << 13);
}

/// The processor has FMA3 and the system saves its registers. False until
/// the library's static initialisation has run, which only declines.
inline bool detectFusedMultiplyAdd() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma") != 0;
}
inline const bool HasFusedMultiplyAdd = detectFusedMultiplyAdd();
inline bool hasFusedMultiplyAdd() { return HasFusedMultiplyAdd; }

template <class T> struct Traits;
template <> struct Traits<float64> {
  using Host = double;
  static constexpr unsigned FracBits = 52;
  static constexpr unsigned ExpMask = 0x7FF;
};
template <> struct Traits<float32> {
  using Host = float;
  static constexpr unsigned FracBits = 23;
  static constexpr unsigned ExpMask = 0xFF;
};

/// Biased exponent in [2, max - 1]: a normal result the software would give
/// with no exception but inexact.
template <class T> VORN_HOST_FLOAT_INLINE bool plainResult(T r) {
  unsigned e = unsigned(r >> Traits<T>::FracBits) & Traits<T>::ExpMask;
  return e - 2 < Traits<T>::ExpMask - 3;
}

template <class T> VORN_HOST_FLOAT_INLINE typename Traits<T>::Host toHost(T bits) {
  typename Traits<T>::Host v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

template <class T> VORN_HOST_FLOAT_INLINE T fromHost(typename Traits<T>::Host v) {
  T bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

/// Keeps a plain result: its bits into r, inexact ORed into flags. Any
/// other mode than nearest is undone on the thread.
template <class T>
VORN_HOST_FLOAT_INLINE bool accept(typename Traits<T>::Host v, uint32_t status,
                                   RoundingMode rm, T &r, uint8_t &flags) {
  if (rm != RoundNearestEven) {
    uint32_t restore = DefaultControl;
    asm volatile("ldmxcsr %0" : : "m"(restore));
  }
  T bits = fromHost<T>(v);
  if (!plainResult(bits))
    return false;
  r = bits;
  flags |= (status & InexactFlag) ? FlagInexact : 0;
  return true;
}

// One instruction between loading the control word and storing the status.
#define VORN_HOST_FLOAT_BINARY(Name, Insn)                                     \
  template <class T>                                                           \
  VORN_HOST_FLOAT_INLINE bool Name(T a, T b, RoundingMode rm, T &r,            \
                                   uint8_t &flags) {                           \
    auto x = toHost(a), y = toHost(b);                                         \
    uint32_t control = controlWord(rm), status;                                \
    if constexpr (sizeof(T) == 8)                                              \
      asm volatile("ldmxcsr %[c]\n\t" Insn "sd %[y], %[x]\n\tstmxcsr %[s]"     \
                   : [x] "+x"(x), [s] "=m"(status)                             \
                   : [y] "x"(y), [c] "m"(control));                            \
    else                                                                       \
      asm volatile("ldmxcsr %[c]\n\t" Insn "ss %[y], %[x]\n\tstmxcsr %[s]"     \
                   : [x] "+x"(x), [s] "=m"(status)                             \
                   : [y] "x"(y), [c] "m"(control));                            \
    return accept<T>(x, status, rm, r, flags);                                 \
  }

VORN_HOST_FLOAT_BINARY(add, "add")
VORN_HOST_FLOAT_BINARY(sub, "sub")
VORN_HOST_FLOAT_BINARY(mul, "mul")
VORN_HOST_FLOAT_BINARY(div, "div")
#undef VORN_HOST_FLOAT_BINARY

template <class T>
VORN_HOST_FLOAT_INLINE bool sqrt(T a, RoundingMode rm, T &r, uint8_t &flags) {
  auto x = toHost(a);
  uint32_t control = controlWord(rm), status;
  if constexpr (sizeof(T) == 8)
    asm volatile("ldmxcsr %[c]\n\tsqrtsd %[x], %[x]\n\tstmxcsr %[s]"
                 : [x] "+x"(x), [s] "=m"(status)
                 : [c] "m"(control));
  else
    asm volatile("ldmxcsr %[c]\n\tsqrtss %[x], %[x]\n\tstmxcsr %[s]"
                 : [x] "+x"(x), [s] "=m"(status)
                 : [c] "m"(control));
  return accept<T>(x, status, rm, r, flags);
}

/// a * b + c, or a * b - c, with one rounding.
template <class T>
VORN_HOST_FLOAT_INLINE bool mulAdd(T a, T b, T c, bool subtractAddend,
                                   RoundingMode rm, T &r, uint8_t &flags) {
  if (!hasFusedMultiplyAdd())
    return false;
  auto x = toHost(a), y = toHost(b), z = toHost(c);
  uint32_t control = controlWord(rm), status;
  // vfm*231: z = x * y +- z.
#define VORN_HOST_FLOAT_FMA(Insn)                                              \
  asm volatile("ldmxcsr %[c]\n\t" Insn " %[y], %[x], %[z]\n\tstmxcsr %[s]"    \
               : [z] "+x"(z), [s] "=m"(status)                                 \
               : [x] "x"(x), [y] "x"(y), [c] "m"(control))
  if constexpr (sizeof(T) == 8) {
    if (subtractAddend)
      VORN_HOST_FLOAT_FMA("vfmsub231sd");
    else
      VORN_HOST_FLOAT_FMA("vfmadd231sd");
  } else {
    if (subtractAddend)
      VORN_HOST_FLOAT_FMA("vfmsub231ss");
    else
      VORN_HOST_FLOAT_FMA("vfmadd231ss");
  }
#undef VORN_HOST_FLOAT_FMA
  return accept<T>(z, status, rm, r, flags);
}

#else // no fast path on other hosts

inline bool hasFusedMultiplyAdd() { return false; }

template <class T> inline bool add(T, T, RoundingMode, T &, uint8_t &) { return false; }
template <class T> inline bool sub(T, T, RoundingMode, T &, uint8_t &) { return false; }
template <class T> inline bool mul(T, T, RoundingMode, T &, uint8_t &) { return false; }
template <class T> inline bool div(T, T, RoundingMode, T &, uint8_t &) { return false; }
template <class T> inline bool sqrt(T, RoundingMode, T &, uint8_t &) { return false; }
template <class T>
inline bool mulAdd(T, T, T, bool, RoundingMode, T &, uint8_t &) {
  return false;
}

#endif

} // namespace vorn::softfloat::host

#endif // VORN_TARGET_HOSTFLOAT_H

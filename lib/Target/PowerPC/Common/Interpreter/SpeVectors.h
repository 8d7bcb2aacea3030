//===- SpeVectors.h - Two-word views of a 64-bit SPE register ---*- C++ -*-===//
//
// Element 0 is the lower word (bits 0-31), element 1 the upper word. The
// integer overflow bits of SPEFSCR are updated here for every SPE integer
// instruction that can overflow. Included by Semantics.h only.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_INTERPRETER_SPEVECTORS_H
#define VORN_TARGET_POWERPC_COMMON_INTERPRETER_SPEVECTORS_H

namespace spe {

VORN_PPC_INLINE uint64_t words(uint32_t upper, uint32_t lower) {
  return (uint64_t(upper) << 32) | lower;
}
VORN_PPC_INLINE uint32_t upperWord(uint64_t v) { return uint32_t(v >> 32); }
VORN_PPC_INLINE uint32_t lowerWord(uint64_t v) { return uint32_t(v); }

struct uint32_vec2 {
  uint32_t e[2];
};
struct int32_vec2 {
  int32_t e[2];
};
struct uint64_vec2 {
  uint64_t e[2];
};
struct int64_vec2 {
  int64_t e[2];
};

inline uint32_vec2 u64_to_u32v2(uint64_t x) {
  return {{uint32_t(x), uint32_t(x >> 32)}};
}
inline int32_vec2 u64_to_i32v2(uint64_t x) {
  return {{int32_t(uint32_t(x)), int32_t(uint32_t(x >> 32))}};
}
inline uint64_t u32v2_to_u64(uint32_vec2 v) {
  return (uint64_t(v.e[1]) << 32) | v.e[0];
}
inline uint64_t i32v2_to_u64(int32_vec2 v) {
  return (uint64_t(uint32_t(v.e[1])) << 32) | uint32_t(v.e[0]);
}
inline uint64_vec2 u64_to_u64v2(uint64_t x) {
  return {{uint64_t(uint32_t(x)), x >> 32}};
}
inline int64_vec2 u64_to_i64v2(uint64_t x) {
  return {{int64_t(int32_t(uint32_t(x))), int64_t(int32_t(uint32_t(x >> 32)))}};
}
inline uint64_t u64v2_to_u64(uint64_vec2 v) {
  return (v.e[1] << 32) | uint32_t(v.e[0]);
}
inline uint64_t i64v2_to_u64(int64_vec2 v) {
  return (uint64_t(v.e[1]) << 32) | uint32_t(uint64_t(v.e[0]));
}

inline uint32_t sat_i32(int64_t x) {
  if (x > INT32_MAX)
    return 0x7fffffffu;
  if (x < INT32_MIN)
    return 0x80000000u;
  return uint32_t(x);
}
inline uint32_t sat_u32(uint64_t x) {
  return x > 0xffffffffu ? 0xffffffffu : uint32_t(x);
}
inline bool outsideI32(int64_t x) { return x > INT32_MAX || x < INT32_MIN; }

inline uint32_t vorn_rotate32Left(uint32_t a, unsigned n) {
  n &= 31;
  return n ? (a << n) | (a >> (32 - n)) : a;
}
inline uint32_t vorn_bitreverse32(uint32_t w) {
  w = ((w >> 1) & 0x55555555u) | ((w & 0x55555555u) << 1);
  w = ((w >> 2) & 0x33333333u) | ((w & 0x33333333u) << 2);
  w = ((w >> 4) & 0x0f0f0f0fu) | ((w & 0x0f0f0f0fu) << 4);
  return __builtin_bswap32(w);
}

/// Applies op to the upper words and to the lower words of a and b.
template <class Op> inline uint64_t eachWord(uint64_t a, uint64_t b, Op op) {
  return (uint64_t(op(uint32_t(a >> 32), uint32_t(b >> 32))) << 32) |
         op(uint32_t(a), uint32_t(b));
}

// SPEFSCR integer overflow bits.
constexpr uint32_t SpefscrSOVH = 0x80000000u, SpefscrOVH = 0x40000000u,
                   SpefscrSOV = 0x00008000u, SpefscrOV = 0x00004000u;

/// OV and OVH show this instruction's overflow; SOV and SOVH collect it.
inline void setIntegerOverflow(cpu_t *cpu, bool ovh, bool ovl) {
  uint32_t s = e500Cpu(cpu)->spefscr & ~(SpefscrOV | SpefscrOVH);
  if (ovl)
    s |= SpefscrOV | SpefscrSOV;
  if (ovh)
    s |= SpefscrOVH | SpefscrSOVH;
  e500Cpu(cpu)->spefscr = s;
}

} // namespace spe

#endif

//===- Integer.h - Arithmetic, logic, shift, multiply and divide -*- C++ -*-===//
//
// Each operation is one function of the two operands that yields the result
// or a trap type; the four forms of a stem (register or immediate operand,
// rd or %g0) share it. The %g0 forms drop the result but keep every other
// effect: icc, Y, the accumulator and the traps.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_INTEGER_H
#define VORN_TARGET_SPARC_SEMANTICS_INTEGER_H

#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/SparcTraps.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

/// ASR 18 holds the low 32 bits of the multiply-accumulate accumulator,
/// Y's low 8 bits its bits 39..32.
constexpr unsigned AsrMacLow = 18;

inline uint32_t carryIn(const cpu_t *cpu) {
  return (cpu->Super.HostFlags & HostFlagC) ? 1 : 0;
}
/// icc of a logical, multiply or divide result: N and Z, the V given, C 0.
inline void setIccLogic(cpu_t *cpu, uint32_t r, uint32_t v = 0) {
  emu__sparcSetPsrIcc(cpu, r >> 31, r == 0, v, 0);
}
inline uint32_t addOverflow(uint32_t a, uint32_t b, uint32_t r) {
  return ((a ^ r) & (b ^ r)) >> 31;
}
inline uint32_t subOverflow(uint32_t a, uint32_t b, uint32_t r) {
  return ((a ^ b) & (a ^ r)) >> 31;
}
inline uint32_t addWithFlags(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t cin) {
  uint64_t wide = uint64_t(a) + b + cin;
  uint32_t r = uint32_t(wide);
  emu__sparcSetPsrIcc(cpu, r >> 31, r == 0, addOverflow(a, b, r),
                      uint32_t(wide >> 32));
  return r;
}
inline uint32_t subWithFlags(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t cin) {
  uint32_t r = a - b - cin;
  uint32_t borrow = uint64_t(a) < uint64_t(b) + cin;
  emu__sparcSetPsrIcc(cpu, r >> 31, r == 0, subOverflow(a, b, r), borrow);
  return r;
}

// --- Operations: (cpu, operand 1, operand 2, result) -> 0 or trap type

inline uint32_t opAdd(cpu_t *, uint32_t a, uint32_t b, uint32_t &r) {
  r = a + b;
  return 0;
}
inline uint32_t opAddcc(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  r = addWithFlags(cpu, a, b, 0);
  return 0;
}
inline uint32_t opAddx(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  r = a + b + carryIn(cpu);
  return 0;
}
inline uint32_t opAddxcc(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  r = addWithFlags(cpu, a, b, carryIn(cpu));
  return 0;
}
inline uint32_t opSub(cpu_t *, uint32_t a, uint32_t b, uint32_t &r) {
  r = a - b;
  return 0;
}
inline uint32_t opSubcc(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  r = subWithFlags(cpu, a, b, 0);
  return 0;
}
inline uint32_t opSubx(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  r = a - b - carryIn(cpu);
  return 0;
}
inline uint32_t opSubxcc(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  r = subWithFlags(cpu, a, b, carryIn(cpu));
  return 0;
}

#define VORN_SPARC_LOGIC_OP(Name, Expr)                                        \
  inline uint32_t op##Name(cpu_t *, uint32_t a, uint32_t b, uint32_t &r) {     \
    r = (Expr);                                                                \
    return 0;                                                                  \
  }                                                                            \
  inline uint32_t op##Name##cc(cpu_t *cpu, uint32_t a, uint32_t b,             \
                               uint32_t &r) {                                  \
    r = (Expr);                                                                \
    setIccLogic(cpu, r);                                                       \
    return 0;                                                                  \
  }
VORN_SPARC_LOGIC_OP(And, a &b)
VORN_SPARC_LOGIC_OP(Andn, a & ~b)
VORN_SPARC_LOGIC_OP(Or, a | b)
VORN_SPARC_LOGIC_OP(Orn, a | ~b)
VORN_SPARC_LOGIC_OP(Xor, a ^ b)
VORN_SPARC_LOGIC_OP(Xnor, ~(a ^ b))
#undef VORN_SPARC_LOGIC_OP

inline uint32_t opSll(cpu_t *, uint32_t a, uint32_t b, uint32_t &r) {
  r = a << (b & 31);
  return 0;
}
inline uint32_t opSrl(cpu_t *, uint32_t a, uint32_t b, uint32_t &r) {
  r = a >> (b & 31);
  return 0;
}
inline uint32_t opSra(cpu_t *, uint32_t a, uint32_t b, uint32_t &r) {
  r = uint32_t(int32_t(a) >> (b & 31));
  return 0;
}

// --- Multiply, multiply step and divide

inline uint32_t opUmul(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  uint64_t p = uint64_t(a) * b;
  emu__sparcSetY(cpu, uint32_t(p >> 32));
  r = uint32_t(p);
  return 0;
}
inline uint32_t opSmul(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  uint64_t p = uint64_t(int64_t(int32_t(a)) * int32_t(b));
  emu__sparcSetY(cpu, uint32_t(p >> 32));
  r = uint32_t(p);
  return 0;
}
inline uint32_t opUmulcc(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  opUmul(cpu, a, b, r);
  setIccLogic(cpu, r);
  return 0;
}
inline uint32_t opSmulcc(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  opSmul(cpu, a, b, r);
  setIccLogic(cpu, r);
  return 0;
}

/// One step of the shift-and-add multiply: rs1 shifted right with N xor V
/// on top, plus operand 2 when Y's low bit is set; Y takes rs1's low bit.
inline uint32_t opMulscc(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  uint64_t f = cpu->Super.HostFlags;
  uint32_t nxv = ((f & HostFlagN) != 0) != ((f & HostFlagV) != 0);
  uint32_t y = emu__sparcGetY32(cpu);
  r = addWithFlags(cpu, nxv << 31 | a >> 1, (y & 1) ? b : 0, 0);
  emu__sparcSetY(cpu, (y >> 1) | (a << 31));
  return 0;
}

/// Y:rs1 by operand 2; the quotient saturates to 32 bits, \p v tells.
inline uint32_t udivide(const cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &v) {
  uint64_t q = (uint64_t(cpu->asr[0]) << 32 | a) / b;
  v = q > 0xffffffffu;
  return v ? 0xffffffffu : uint32_t(q);
}
inline uint32_t sdivide(const cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &v) {
  int64_t n = int64_t(uint64_t(cpu->asr[0]) << 32 | a);
  int64_t d = int32_t(b);
  // The one 64-bit quotient the host cannot form saturates like the rest.
  if (n == INT64_MIN && d == -1) {
    v = 1;
    return 0x7fffffffu;
  }
  int64_t q = n / d;
  v = q > INT32_MAX || q < INT32_MIN;
  return q > INT32_MAX ? 0x7fffffffu : q < INT32_MIN ? 0x80000000u : uint32_t(q);
}
using Quotient = uint32_t (*)(const cpu_t *, uint32_t, uint32_t, uint32_t &);
/// The quotient Q of Y:rs1 by operand 2, with icc when Cc; operand 2 zero
/// traps first.
template <Quotient Q, bool Cc>
inline uint32_t opDivide(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  if (b == 0)
    return TrapDivisionByZero;
  uint32_t v;
  r = Q(cpu, a, b, v);
  if (Cc)
    setIccLogic(cpu, r, v);
  return 0;
}

// --- Multiply-accumulate: the 40-bit accumulator Y[7:0] : ASR 18

inline uint64_t macAccumulator(const cpu_t *cpu) {
  return uint64_t(cpu->asr[0] & 0xff) << 32 | cpu->asr[AsrMacLow];
}
inline uint32_t setMacAccumulator(cpu_t *cpu, uint64_t acc) {
  cpu->asr[AsrMacLow] = uint32_t(acc);
  emu__sparcSetY(cpu, uint32_t(acc >> 32) & 0xff);
  return uint32_t(acc);
}
inline uint32_t opUmac(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  r = setMacAccumulator(cpu, macAccumulator(cpu) + (a & 0xffff) * (b & 0xffff));
  return 0;
}
/// Signed 16 by 16 bits; the accumulator wraps at 40 bits either way, so
/// the sign of the product is all the sum needs.
inline uint32_t opSmac(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  int64_t p = int32_t(int16_t(a)) * int32_t(int16_t(b));
  r = setMacAccumulator(cpu, macAccumulator(cpu) + uint64_t(p));
  return 0;
}

// --- Tagged arithmetic: V also reports a set tag bit (bits 1..0)

inline uint32_t taggedAdd(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r,
                          bool trapOnV) {
  uint64_t wide = uint64_t(a) + b;
  uint32_t sum = uint32_t(wide);
  uint32_t v = addOverflow(a, b, sum) | (((a | b) & 3) != 0);
  if (trapOnV && v)
    return TrapTagOverflow;
  emu__sparcSetPsrIcc(cpu, sum >> 31, sum == 0, v, uint32_t(wide >> 32));
  r = sum;
  return 0;
}
inline uint32_t taggedSub(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r,
                          bool trapOnV) {
  uint32_t diff = a - b;
  uint32_t v = subOverflow(a, b, diff) | (((a | b) & 3) != 0);
  if (trapOnV && v)
    return TrapTagOverflow;
  emu__sparcSetPsrIcc(cpu, diff >> 31, diff == 0, v, a < b);
  r = diff;
  return 0;
}
inline uint32_t opTaddcc(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  return taggedAdd(cpu, a, b, r, false);
}
inline uint32_t opTaddcctv(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  return taggedAdd(cpu, a, b, r, true);
}
inline uint32_t opTsubcc(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  return taggedSub(cpu, a, b, r, false);
}
inline uint32_t opTsubcctv(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  return taggedSub(cpu, a, b, r, true);
}

} // namespace sem
} // namespace sparc
} // namespace vorn

/// The four forms of an operation: rs2 or simm13, rd or %g0.
#define VORN_SPARC_ALU_FORMS(Stem, Op)                                         \
  SPARC_SEM(Stem##_rr) {                                                       \
    uint32_t r;                                                                \
    if (uint32_t tt = Op(c.cpu, rs1(c.cpu, w), op2rr(c.cpu, w), r))            \
      return tt;                                                               \
    setRd(c.cpu, w, r);                                                        \
    return 0;                                                                  \
  }                                                                            \
  SPARC_SEM(Stem##_ri) {                                                       \
    uint32_t r;                                                                \
    if (uint32_t tt = Op(c.cpu, rs1(c.cpu, w), op2ri(c.cpu, w), r))            \
      return tt;                                                               \
    setRd(c.cpu, w, r);                                                        \
    return 0;                                                                  \
  }                                                                            \
  SPARC_SEM(Stem##_rr_g0) {                                                    \
    uint32_t r;                                                                \
    return Op(c.cpu, rs1(c.cpu, w), op2rr(c.cpu, w), r);                       \
  }                                                                            \
  SPARC_SEM(Stem##_ri_g0) {                                                    \
    uint32_t r;                                                                \
    return Op(c.cpu, rs1(c.cpu, w), op2ri(c.cpu, w), r);                       \
  }

VORN_SPARC_ALU_FORMS(add, opAdd)
VORN_SPARC_ALU_FORMS(addcc, opAddcc)
VORN_SPARC_ALU_FORMS(addx, opAddx)
VORN_SPARC_ALU_FORMS(addxcc, opAddxcc)
VORN_SPARC_ALU_FORMS(sub, opSub)
VORN_SPARC_ALU_FORMS(subcc, opSubcc)
VORN_SPARC_ALU_FORMS(subx, opSubx)
VORN_SPARC_ALU_FORMS(subxcc, opSubxcc)
VORN_SPARC_ALU_FORMS(and, opAnd)
VORN_SPARC_ALU_FORMS(andcc, opAndcc)
VORN_SPARC_ALU_FORMS(andn, opAndn)
VORN_SPARC_ALU_FORMS(andncc, opAndncc)
VORN_SPARC_ALU_FORMS(or, opOr)
VORN_SPARC_ALU_FORMS(orcc, opOrcc)
VORN_SPARC_ALU_FORMS(orn, opOrn)
VORN_SPARC_ALU_FORMS(orncc, opOrncc)
VORN_SPARC_ALU_FORMS(xor, opXor)
VORN_SPARC_ALU_FORMS(xorcc, opXorcc)
VORN_SPARC_ALU_FORMS(xnor, opXnor)
VORN_SPARC_ALU_FORMS(xnoxcc, opXnorcc)
VORN_SPARC_ALU_FORMS(sll, opSll)
VORN_SPARC_ALU_FORMS(srl, opSrl)
VORN_SPARC_ALU_FORMS(sra, opSra)
VORN_SPARC_ALU_FORMS(umul, opUmul)
VORN_SPARC_ALU_FORMS(umulcc, opUmulcc)
VORN_SPARC_ALU_FORMS(smul, opSmul)
VORN_SPARC_ALU_FORMS(smulcc, opSmulcc)
VORN_SPARC_ALU_FORMS(mulscc, opMulscc)
VORN_SPARC_ALU_FORMS(udiv, (opDivide<udivide, false>))
VORN_SPARC_ALU_FORMS(udivcc, (opDivide<udivide, true>))
VORN_SPARC_ALU_FORMS(sdiv, (opDivide<sdivide, false>))
VORN_SPARC_ALU_FORMS(sdivcc, (opDivide<sdivide, true>))
VORN_SPARC_ALU_FORMS(umac, opUmac)
VORN_SPARC_ALU_FORMS(smac, opSmac)
VORN_SPARC_ALU_FORMS(taddcc, opTaddcc)
VORN_SPARC_ALU_FORMS(taddcctv, opTaddcctv)
VORN_SPARC_ALU_FORMS(tsubcc, opTsubcc)
VORN_SPARC_ALU_FORMS(tsubcctv, opTsubcctv)
#undef VORN_SPARC_ALU_FORMS

/// rd = imm22 << 10; with rd 0 it is the NOP.
SPARC_SEM(sethi) {
  setRd(c.cpu, w, imm22(w) << 10);
  return 0;
}

#endif

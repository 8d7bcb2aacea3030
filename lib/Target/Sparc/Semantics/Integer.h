//===- Integer.h - Arithmetic, logic, shift, multiply and divide -*- C++ -*-===//
//
// The four forms of a stem (register or immediate operand, rd or %g0) share
// one operation. The %g0 forms drop the result but keep every other
// effect: icc, Y, the accumulator and the traps.
//
// Add, subtract, tagged arithmetic, logic, shifts and sethi are written over
// a value context (Sem.h): an operation is a struct whose apply(x, a, b)
// makes the result from the two operand values through x, and aluForm
// reads the operands and writes rd around it, so the interpreter and the
// translator run these very bodies. Multiply, divide and multiply-
// accumulate still work on the record (Y, ASR 18) through the handler
// context: (cpu, operand 1, operand 2, result) -> 0 or the trap type.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_INTEGER_H
#define VORN_TARGET_SPARC_SEMANTICS_INTEGER_H

#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/Semantics/PlainContext.h"
#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/Semantics/ValueOperands.h"
#include "Target/Sparc/SparcTraps.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

/// ASR 18 holds the low 32 bits of the multiply-accumulate accumulator,
/// Y's low 8 bits its bits 39..32.
constexpr unsigned AsrMacLow = 18;

// --- Value-context operations: apply(x, operand 1, operand 2) -> result

#define VORN_SPARC_VALUE_OP(Name, ...)                                         \
  struct Name {                                                                \
    template <class X, class V> static VORN_SEM_INLINE V apply(X &x, V a,     \
                                                               V b) {          \
      __VA_ARGS__                                                              \
    }                                                                          \
  };
VORN_SPARC_VALUE_OP(Add, return x.add(a, b);)
VORN_SPARC_VALUE_OP(Addcc, V r = x.add(a, b); x.iccFromAdd(a, b, r); return r;)
VORN_SPARC_VALUE_OP(Addx, return x.addCarry(a, b);)
VORN_SPARC_VALUE_OP(Addxcc, V r = x.addCarry(a, b); x.iccFromAdd(a, b, r);
                    return r;)
VORN_SPARC_VALUE_OP(Sub, return x.sub(a, b);)
VORN_SPARC_VALUE_OP(Subcc, V r = x.sub(a, b); x.iccFromSub(a, b, r); return r;)
VORN_SPARC_VALUE_OP(Subx, return x.subBorrow(a, b);)
VORN_SPARC_VALUE_OP(Subxcc, V r = x.subBorrow(a, b); x.iccFromSub(a, b, r);
                    return r;)
VORN_SPARC_VALUE_OP(Sll, return x.shiftLeft(a, b);)
VORN_SPARC_VALUE_OP(Srl, return x.shiftRight(a, b);)
VORN_SPARC_VALUE_OP(Sra, return x.shiftRightArith(a, b);)
#undef VORN_SPARC_VALUE_OP

/// A logical operation and its cc twin, which sets N and Z from the result
/// and clears V and C.
#define VORN_SPARC_LOGIC_OP(Name, Expr)                                        \
  struct Name {                                                                \
    template <class X, class V> static VORN_SEM_INLINE V apply(X &x, V a,     \
                                                               V b) {          \
      return Expr;                                                             \
    }                                                                          \
  };                                                                           \
  struct Name##cc {                                                            \
    template <class X, class V> static VORN_SEM_INLINE V apply(X &x, V a,     \
                                                               V b) {          \
      V r = Expr;                                                              \
      x.iccFromLogic(r);                                                       \
      return r;                                                                \
    }                                                                          \
  };
VORN_SPARC_LOGIC_OP(And, x.bitAnd(a, b))
VORN_SPARC_LOGIC_OP(Andn, x.bitAnd(a, x.bitNot(b)))
VORN_SPARC_LOGIC_OP(Or, x.bitOr(a, b))
VORN_SPARC_LOGIC_OP(Orn, x.bitOr(a, x.bitNot(b)))
VORN_SPARC_LOGIC_OP(Xor, x.bitXor(a, b))
VORN_SPARC_LOGIC_OP(Xnor, x.bitNot(x.bitXor(a, b)))
#undef VORN_SPARC_LOGIC_OP

/// Tagged add or subtract: icc of the arithmetic, V also set by a tag bit
/// (bits 1..0) of either operand. The trapping forms take the tag-overflow
/// trap when V is set, with icc as before and rd unwritten.
template <bool Subtract, bool TrapOnV> struct Tagged {
  template <class X, class V>
  static VORN_SEM_INLINE uint32_t apply(X &x, V a, V b, V &r) {
    [[maybe_unused]] typename X::Icc saved{};
    if constexpr (TrapOnV)
      saved = x.saveIcc();
    if constexpr (Subtract) {
      r = x.sub(a, b);
      x.iccFromSub(a, b, r);
    } else {
      r = x.add(a, b);
      x.iccFromAdd(a, b, r);
    }
    x.setOverflowIf(x.bitAnd(x.bitOr(a, b), x.constant(3)));
    if constexpr (TrapOnV)
      return x.trapIfOverflow(saved, TrapTagOverflow);
    return 0;
  }
};

using Taddcc = Tagged<false, false>;
using Taddcctv = Tagged<false, true>;
using Tsubcc = Tagged<true, false>;
using Tsubcctv = Tagged<true, true>;

/// rd = Op(rs1, operand 2); the %g0 forms leave rd alone.
template <class Op, bool Imm, bool WritesRd, class X, class W>
VORN_SEM_INLINE uint32_t aluForm(X &x, W w) {
  auto a = x.gpr(rs1Field(w));
  auto b = operand2<Imm>(x, w);
  auto r = Op::apply(x, a, b);
  if constexpr (WritesRd)
    x.setGpr(rdField(w), r);
  return 0;
}

/// A tagged form: rd is written only when no trap is taken.
template <class Op, bool Imm, bool WritesRd, class X, class W>
VORN_SEM_INLINE uint32_t taggedForm(X &x, W w) {
  auto a = x.gpr(rs1Field(w));
  auto b = operand2<Imm>(x, w);
  typename X::Value r;
  if (uint32_t tt = Op::apply(x, a, b, r))
    return tt;
  if constexpr (WritesRd)
    x.setGpr(rdField(w), r);
  return 0;
}

// --- Multiply, multiply step and divide

/// The 64-bit product of \p a and \p b, signed or not: Y takes its high
/// word, \p r its low one. On x86-64 the one-operand multiply leaves the
/// halves in two registers, so that Y takes the high one without a shift
/// of the 64-bit product.
template <bool Signed>
inline uint32_t multiplyIntoY(cpu_t *cpu, uint32_t a, uint32_t b,
                              uint32_t &r) {
#if defined(__x86_64__) && defined(__GNUC__)
  uint32_t low, high;
  if constexpr (Signed)
    asm("imull %[b]" : "=a"(low), "=d"(high) : "a"(a), [b] "rm"(b) : "cc");
  else
    asm("mull %[b]" : "=a"(low), "=d"(high) : "a"(a), [b] "rm"(b) : "cc");
  emu__sparcSetY(cpu, high);
  r = low;
#else
  uint64_t p = Signed ? uint64_t(int64_t(int32_t(a)) * int32_t(b))
                      : uint64_t(a) * b;
  emu__sparcSetY(cpu, uint32_t(p >> 32));
  r = uint32_t(p);
#endif
  return 0;
}
inline uint32_t opUmul(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  return multiplyIntoY<false>(cpu, a, b, r);
}
inline uint32_t opSmul(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t &r) {
  return multiplyIntoY<true>(cpu, a, b, r);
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
  uint32_t addend = nxv << 31 | a >> 1, other = (y & 1) ? b : 0;
  r = addend + other;
  setIccAdd(cpu, addend, other, 0, r);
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

} // namespace sem
} // namespace sparc
} // namespace vorn

/// The four forms of a value-context operation: rs2 or simm13, rd or %g0.
/// They are always inline in their handlers.
#define VORN_SPARC_VALUE_FORMS(Stem, Form, Op)                                 \
  SPARC_SEM_INLINE(Stem##_rr) {                                                \
    auto &&x = valuesOf(c);                                                    \
    return Form<Op, false, true>(x, w);                                        \
  }                                                                            \
  SPARC_SEM_INLINE(Stem##_ri) {                                                \
    auto &&x = valuesOf(c);                                                    \
    return Form<Op, true, true>(x, w);                                         \
  }                                                                            \
  SPARC_SEM_INLINE(Stem##_rr_g0) {                                             \
    auto &&x = valuesOf(c);                                                    \
    return Form<Op, false, false>(x, w);                                       \
  }                                                                            \
  SPARC_SEM_INLINE(Stem##_ri_g0) {                                             \
    auto &&x = valuesOf(c);                                                    \
    return Form<Op, true, false>(x, w);                                        \
  }

VORN_SPARC_VALUE_FORMS(add, aluForm, Add)
VORN_SPARC_VALUE_FORMS(addcc, aluForm, Addcc)
VORN_SPARC_VALUE_FORMS(addx, aluForm, Addx)
VORN_SPARC_VALUE_FORMS(addxcc, aluForm, Addxcc)
VORN_SPARC_VALUE_FORMS(sub, aluForm, Sub)
VORN_SPARC_VALUE_FORMS(subcc, aluForm, Subcc)
VORN_SPARC_VALUE_FORMS(subx, aluForm, Subx)
VORN_SPARC_VALUE_FORMS(subxcc, aluForm, Subxcc)
VORN_SPARC_VALUE_FORMS(and, aluForm, And)
VORN_SPARC_VALUE_FORMS(andcc, aluForm, Andcc)
VORN_SPARC_VALUE_FORMS(andn, aluForm, Andn)
VORN_SPARC_VALUE_FORMS(andncc, aluForm, Andncc)
VORN_SPARC_VALUE_FORMS(or, aluForm, Or)
VORN_SPARC_VALUE_FORMS(orcc, aluForm, Orcc)
VORN_SPARC_VALUE_FORMS(orn, aluForm, Orn)
VORN_SPARC_VALUE_FORMS(orncc, aluForm, Orncc)
VORN_SPARC_VALUE_FORMS(xor, aluForm, Xor)
VORN_SPARC_VALUE_FORMS(xorcc, aluForm, Xorcc)
VORN_SPARC_VALUE_FORMS(xnor, aluForm, Xnor)
VORN_SPARC_VALUE_FORMS(xnoxcc, aluForm, Xnorcc)
VORN_SPARC_VALUE_FORMS(sll, aluForm, Sll)
VORN_SPARC_VALUE_FORMS(srl, aluForm, Srl)
VORN_SPARC_VALUE_FORMS(sra, aluForm, Sra)
VORN_SPARC_VALUE_FORMS(taddcc, taggedForm, Taddcc)
VORN_SPARC_VALUE_FORMS(taddcctv, taggedForm, Taddcctv)
VORN_SPARC_VALUE_FORMS(tsubcc, taggedForm, Tsubcc)
VORN_SPARC_VALUE_FORMS(tsubcctv, taggedForm, Tsubcctv)
#undef VORN_SPARC_VALUE_FORMS

/// The four forms of a record operation. The registers are read and
/// written through the plain value context, which takes the handler
/// context's window row when it has one.
#define VORN_SPARC_RECORD_FORMS(Stem, Op)                                      \
  SPARC_SEM(Stem##_rr) {                                                       \
    auto x = PlainContext<Ctx>(c);                                             \
    uint32_t r;                                                                \
    if (uint32_t tt = Op(c.cpu, x.gpr(rs1Field(w)), x.gpr(rs2Field(w)), r))    \
      return tt;                                                               \
    x.setGpr(rdField(w), r);                                                   \
    return 0;                                                                  \
  }                                                                            \
  SPARC_SEM(Stem##_ri) {                                                       \
    auto x = PlainContext<Ctx>(c);                                             \
    uint32_t r;                                                                \
    if (uint32_t tt = Op(c.cpu, x.gpr(rs1Field(w)), simm13(w), r))             \
      return tt;                                                               \
    x.setGpr(rdField(w), r);                                                   \
    return 0;                                                                  \
  }                                                                            \
  SPARC_SEM(Stem##_rr_g0) {                                                    \
    auto x = PlainContext<Ctx>(c);                                             \
    uint32_t r;                                                                \
    return Op(c.cpu, x.gpr(rs1Field(w)), x.gpr(rs2Field(w)), r);               \
  }                                                                            \
  SPARC_SEM(Stem##_ri_g0) {                                                    \
    auto x = PlainContext<Ctx>(c);                                             \
    uint32_t r;                                                                \
    return Op(c.cpu, x.gpr(rs1Field(w)), simm13(w), r);                        \
  }

VORN_SPARC_RECORD_FORMS(umul, opUmul)
VORN_SPARC_RECORD_FORMS(umulcc, opUmulcc)
VORN_SPARC_RECORD_FORMS(smul, opSmul)
VORN_SPARC_RECORD_FORMS(smulcc, opSmulcc)
VORN_SPARC_RECORD_FORMS(mulscc, opMulscc)
VORN_SPARC_RECORD_FORMS(udiv, (opDivide<udivide, false>))
VORN_SPARC_RECORD_FORMS(udivcc, (opDivide<udivide, true>))
VORN_SPARC_RECORD_FORMS(sdiv, (opDivide<sdivide, false>))
VORN_SPARC_RECORD_FORMS(sdivcc, (opDivide<sdivide, true>))
VORN_SPARC_RECORD_FORMS(umac, opUmac)
VORN_SPARC_RECORD_FORMS(smac, opSmac)
#undef VORN_SPARC_RECORD_FORMS

/// rd = imm22 << 10; with rd 0 it is the NOP.
SPARC_SEM(sethi) {
  auto &&x = valuesOf(c);
  x.setGpr(rdField(w), x.constant(imm22(w) << 10));
  return 0;
}

#endif

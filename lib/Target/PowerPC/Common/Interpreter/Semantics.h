//===- Semantics.h - What each PowerPC instruction form computes -*- C++ -*-===//
//
// Sem<F>::run(c, w) executes form F on the instruction word w. Forms whose
// Sem is not Defined are executed as illegal instructions. A form with
// Transfers set chooses its successor itself (c.jump); every other form
// continues at the next slot.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_INTERPRETER_SEMANTICS_H
#define VORN_TARGET_POWERPC_COMMON_INTERPRETER_SEMANTICS_H

#include "Target/PowerPC/Common/FpscrHelpers.h"
#include "Target/PowerPC/Common/Interpreter/Dispatch.h"
#include "Target/PowerPC/Common/Interpreter/Context.h"
#include "Target/PowerPC/Common/Registers.h"
#include "Target/PowerPC/Common/VariantHooks.h"
#include "Target/PowerPC/EmbeddedFloat/EmbeddedFloat.h"

#include <cstdint>

namespace vorn {
namespace powerpc {
namespace interp {

template <FormId F> struct Sem {
  static constexpr bool Defined = false;
  static constexpr bool Transfers = false;
  static void run(Ctx &, uint32_t) {}
};

#define PPC_SEM_DECL(Name, Transfer)                                           \
  template <> struct Sem<FormId::Name> {                                       \
    static constexpr FormId Form = FormId::Name;                               \
    static constexpr bool Defined = true;                                      \
    static constexpr bool Transfers = Transfer;                                \
    static VORN_PPC_INLINE void run([[maybe_unused]] Ctx &c,                   \
                                    [[maybe_unused]] uint32_t w);              \
  };                                                                           \
  VORN_PPC_INLINE void Sem<FormId::Name>::run([[maybe_unused]] Ctx &c,         \
                                              [[maybe_unused]] uint32_t w)
#define PPC_SEM(Name) PPC_SEM_DECL(Name, false)
#define PPC_TRANSFER(Name) PPC_SEM_DECL(Name, true)

// --- Add and subtract: rD = a + b + carry-in, with the record (rc),
// overflow (o) and both (orc) forms.

struct AddResult {
  uint32_t value;
  bool carry, overflow;
};
VORN_PPC_INLINE AddResult addWithCarry(uint32_t a, uint32_t b, uint32_t cin) {
  uint64_t wide = uint64_t(a) + b + cin;
  uint32_t r = uint32_t(wide);
  return {r, bool(wide >> 32), bool(((a ^ r) & (b ^ r)) >> 31)};
}

/// The sum into register \p d.
template <bool Record, bool Overflow, bool Carry>
VORN_PPC_INLINE void finishAdd(Ctx &c, intptr_t d, AddResult r) {
  c.set(d, r.value);
  if (Carry)
    setCa(c.cpu, r.carry);
  if (Overflow)
    setOv(c.cpu, r.overflow);
  if (Record)
    setCr0(c.cpu, r.value);
}

#define PPC_ADD_FAMILY(Stem, A, B, Cin, Carry)                                 \
  PPC_SEM(Stem##_) {                                                           \
    finishAdd<false, false, Carry>(c, rtOf<Form>(w), addWithCarry(A, B, Cin)); \
  }                                                                            \
  PPC_SEM(Stem##rc) {                                                          \
    finishAdd<true, false, Carry>(c, rtOf<Form>(w), addWithCarry(A, B, Cin));  \
  }                                                                            \
  PPC_SEM(Stem##o) {                                                           \
    finishAdd<false, true, Carry>(c, rtOf<Form>(w), addWithCarry(A, B, Cin));  \
  }                                                                            \
  PPC_SEM(Stem##orc) {                                                         \
    finishAdd<true, true, Carry>(c, rtOf<Form>(w), addWithCarry(A, B, Cin));   \
  }

PPC_ADD_FAMILY(add, c.r(ra(w)), c.r(rb(w)), 0, false)
PPC_ADD_FAMILY(addc, c.r(ra(w)), c.r(rb(w)), 0, true)
PPC_ADD_FAMILY(adde, c.r(ra(w)), c.r(rb(w)), ca(c.cpu), true)
PPC_ADD_FAMILY(addze, c.r(ra(w)), 0u, ca(c.cpu), true)
PPC_ADD_FAMILY(addme, c.r(ra(w)), 0xffffffffu, ca(c.cpu), true)
PPC_ADD_FAMILY(subf, ~c.r(ra(w)), c.r(rb(w)), 1, false)
PPC_ADD_FAMILY(subfc, ~c.r(ra(w)), c.r(rb(w)), 1, true)
PPC_ADD_FAMILY(subfe, ~c.r(ra(w)), c.r(rb(w)), ca(c.cpu), true)
PPC_ADD_FAMILY(subfze, ~c.r(ra(w)), 0u, ca(c.cpu), true)
PPC_ADD_FAMILY(subfme, ~c.r(ra(w)), 0xffffffffu, ca(c.cpu), true)
PPC_ADD_FAMILY(neg, ~c.r(ra(w)), 0u, 1, false)
#undef PPC_ADD_FAMILY

PPC_SEM(addi) { c.set(rtOf<Form>(w), c.ra0(ra(w)) + simm(w)); }
PPC_SEM(addis) { c.set(rtOf<Form>(w), c.ra0(ra(w)) + (uimm(w) << 16)); }
PPC_SEM(addic) {
  finishAdd<false, false, true>(c, rtOf<Form>(w),
                                addWithCarry(c.r(ra(w)), simm(w), 0));
}
PPC_SEM(addicDot) {
  finishAdd<true, false, true>(c, rtOf<Form>(w),
                               addWithCarry(c.r(ra(w)), simm(w), 0));
}
PPC_SEM(subfic) {
  finishAdd<false, false, true>(c, rtOf<Form>(w),
                                addWithCarry(~c.r(ra(w)), simm(w), 1));
}
PPC_SEM(mulli) { c.set(rtOf<Form>(w), c.r(ra(w)) * simm(w)); }

// --- Multiply and divide.

/// The product's low word into register \p d; only the overflow forms
/// need the whole product.
template <bool Record, bool Overflow>
VORN_PPC_INLINE void mullw(Ctx &c, uint32_t w, intptr_t d) {
  uint32_t a = c.r(ra(w)), b = c.r(rb(w));
  uint32_t v = a * b;
  c.set(d, v);
  if (Overflow) {
    int64_t p = int64_t(int32_t(a)) * int32_t(b);
    setOv(c.cpu, p != int64_t(int32_t(v)));
  }
  if (Record)
    setCr0(c.cpu, v);
}
PPC_SEM(mullw_) { mullw<false, false>(c, w, rtOf<Form>(w)); }
PPC_SEM(mullwrc) { mullw<true, false>(c, w, rtOf<Form>(w)); }
PPC_SEM(mullwo) { mullw<false, true>(c, w, rtOf<Form>(w)); }
PPC_SEM(mullworc) { mullw<true, true>(c, w, rtOf<Form>(w)); }

template <bool Record, bool Signed>
VORN_PPC_INLINE void mulhw(Ctx &c, uint32_t w, intptr_t d) {
  uint32_t v;
  if (Signed)
    v = uint32_t(uint64_t(int64_t(int32_t(c.r(ra(w)))) * int32_t(c.r(rb(w)))) >>
                 32);
  else
    v = uint32_t((uint64_t(c.r(ra(w))) * c.r(rb(w))) >> 32);
  c.set(d, v);
  if (Record)
    setCr0(c.cpu, v);
}
PPC_SEM(mulhw_) { mulhw<false, true>(c, w, rtOf<Form>(w)); }
PPC_SEM(mulhwrc) { mulhw<true, true>(c, w, rtOf<Form>(w)); }
PPC_SEM(mulhwu_) { mulhw<false, false>(c, w, rtOf<Form>(w)); }
PPC_SEM(mulhwurc) { mulhw<true, false>(c, w, rtOf<Form>(w)); }

/// An undefined quotient (division by zero, or the most negative number
/// by -1 when signed) is 0 with OV set.
template <bool Record, bool Overflow, bool Signed>
VORN_PPC_INLINE void divw(Ctx &c, uint32_t w, intptr_t d) {
  uint32_t a = c.r(ra(w)), b = c.r(rb(w));
  bool undefined = b == 0 || (Signed && a == 0x80000000u && b == 0xffffffffu);
  uint32_t v = 0;
  if (!undefined)
    v = Signed ? uint32_t(int32_t(a) / int32_t(b)) : a / b;
  c.set(d, v);
  if (Overflow)
    setOv(c.cpu, undefined);
  if (Record)
    setCr0(c.cpu, v);
}
PPC_SEM(divw_) { divw<false, false, true>(c, w, rtOf<Form>(w)); }
PPC_SEM(divwrc) { divw<true, false, true>(c, w, rtOf<Form>(w)); }
PPC_SEM(divwo) { divw<false, true, true>(c, w, rtOf<Form>(w)); }
PPC_SEM(divworc) { divw<true, true, true>(c, w, rtOf<Form>(w)); }
PPC_SEM(divwu_) { divw<false, false, false>(c, w, rtOf<Form>(w)); }
PPC_SEM(divwurc) { divw<true, false, false>(c, w, rtOf<Form>(w)); }
PPC_SEM(divwuo) { divw<false, true, false>(c, w, rtOf<Form>(w)); }
PPC_SEM(divwuorc) { divw<true, true, false>(c, w, rtOf<Form>(w)); }

// --- Logical: rA = rS op rB.

#define PPC_LOGICAL(Stem, Expr)                                                \
  PPC_SEM(Stem##_) {                                                           \
    uint32_t s = c.r(rtOf<Form>(w)), b = c.r(rb(w));                           \
    c.set(ra(w), Expr);                                                        \
  }                                                                            \
  PPC_SEM(Stem##rc) {                                                          \
    uint32_t s = c.r(rtOf<Form>(w)), b = c.r(rb(w));                           \
    uint32_t v = Expr;                                                         \
    c.set(ra(w), v);                                                           \
    setCr0(c.cpu, v);                                                          \
  }
PPC_LOGICAL(and, s & b)
PPC_LOGICAL(andc, s & ~b)
PPC_LOGICAL(or, s | b)
PPC_LOGICAL(orc, s | ~b)
PPC_LOGICAL(xor, s ^ b)
PPC_LOGICAL(nor, ~(s | b))
PPC_LOGICAL(nand, ~(s & b))
PPC_LOGICAL(eqv, ~(s ^ b))
#undef PPC_LOGICAL

PPC_SEM(oriDot) { c.set(ra(w), c.r(rtOf<Form>(w)) | uimm(w)); }
PPC_SEM(orisDot) { c.set(ra(w), c.r(rtOf<Form>(w)) | (uimm(w) << 16)); }
PPC_SEM(xoriDot) { c.set(ra(w), c.r(rtOf<Form>(w)) ^ uimm(w)); }
PPC_SEM(xorisDot) { c.set(ra(w), c.r(rtOf<Form>(w)) ^ (uimm(w) << 16)); }
/// Record forms that a bc on CR0 often follows: run(c, w) does all but
/// the CR0 write and gives the result's sign, so that the handler that
/// also runs the bc (Interpreter.cpp) takes it from there.
template <FormId F> struct Recorded {
  static constexpr bool Defined = false;
  static Ordering run(Ctx &, uint32_t) { return {}; }
};
#define PPC_RECORDED_BEFORE_BRANCH(Name, Value)                                \
  template <> struct Recorded<FormId::Name> {                                  \
    static constexpr bool Defined = true;                                      \
    static VORN_PPC_INLINE Ordering run(Ctx &c, uint32_t w) {                  \
      uint32_t v = Value;                                                      \
      c.set(ra(w), v);                                                         \
      return signOf(v);                                                        \
    }                                                                          \
  };                                                                           \
  PPC_SEM(Name) {                                                              \
    setCr0Field(c.cpu, Recorded<FormId::Name>::run(c, w));                     \
  }
PPC_RECORDED_BEFORE_BRANCH(andiDot, c.r(rt(w)) & uimm(w))
PPC_RECORDED_BEFORE_BRANCH(andisDot, c.r(rt(w)) & (uimm(w) << 16))
#undef PPC_RECORDED_BEFORE_BRANCH

#define PPC_UNARY(Stem, Expr)                                                  \
  PPC_SEM(Stem##_) {                                                           \
    uint32_t s = c.r(rtOf<Form>(w));                                           \
    c.set(ra(w), Expr);                                                        \
  }                                                                            \
  PPC_SEM(Stem##rc) {                                                          \
    uint32_t s = c.r(rtOf<Form>(w));                                           \
    uint32_t v = Expr;                                                         \
    c.set(ra(w), v);                                                           \
    setCr0(c.cpu, v);                                                          \
  }
PPC_UNARY(cntlzw, s ? uint32_t(__builtin_clz(s)) : 32u)
PPC_UNARY(extsb, uint32_t(int32_t(int8_t(s))))
PPC_UNARY(extsh, uint32_t(int32_t(int16_t(s))))
#undef PPC_UNARY

// --- Rotate and shift.

VORN_PPC_INLINE uint32_t rotl(uint32_t v, unsigned n) {
  n &= 31;
  return (v << n) | (v >> ((32 - n) & 31));
}
/// The masks of the rotate instructions by MB << 5 | ME, the word's bits
/// 1 to 10: one load where the handler would build it.
struct RotateMasks {
  uint32_t Mask[1024];
  constexpr RotateMasks() : Mask() {
    for (unsigned i = 0; i < 1024; ++i)
      Mask[i] = emu__ppc_genMask32(i >> 5, i & 31);
  }
};
inline constexpr RotateMasks rotateMasks{};
VORN_PPC_INLINE uint32_t rotateMask(uint32_t w) {
  return rotateMasks.Mask[(w >> 1) & 0x3ff];
}

#define PPC_RECORDED(Stem, Body)                                               \
  PPC_SEM(Stem##_) {                                                           \
    uint32_t v = Body;                                                         \
    c.set(ra(w), v);                                                           \
  }                                                                            \
  PPC_SEM(Stem##rc) {                                                          \
    uint32_t v = Body;                                                         \
    c.set(ra(w), v);                                                           \
    setCr0(c.cpu, v);                                                          \
  }
PPC_RECORDED(rlwinm, rotl(c.r(rtOf<Form>(w)), rb(w)) & rotateMask(w))
/// rlwinm of shape \p S (Dispatch.h) on \p v: the rotate and mask with the
/// mask that the shape implies.
template <RotateShape S>
VORN_PPC_INLINE uint32_t shapedRotate(uint32_t v, uint32_t w) {
  if constexpr (S == ShiftLeft)
    return v << ((w >> 11) & 31);
  else if constexpr (S == ShiftRight)
    return v >> ((w >> 6) & 31);
  else
    return v & (~0u >> ((w >> 6) & 31));
}
PPC_RECORDED(rlwnm, rotl(c.r(rtOf<Form>(w)), c.r(rb(w)) & 31) & rotateMask(w))
PPC_RECORDED(rlwimi, (rotl(c.r(rtOf<Form>(w)), rb(w)) & rotateMask(w)) |
                         (c.r(ra(w)) & ~rotateMask(w)))
PPC_RECORDED(slw,
             (c.r(rb(w)) & 32) ? 0u : c.r(rtOf<Form>(w)) << (c.r(rb(w)) & 31))
PPC_RECORDED(srw,
             (c.r(rb(w)) & 32) ? 0u : c.r(rtOf<Form>(w)) >> (c.r(rb(w)) & 31))
#undef PPC_RECORDED

/// Arithmetic shift right; CA when a negative value loses one bits.
VORN_PPC_INLINE uint32_t sraw(Ctx &c, uint32_t s, unsigned n) {
  int32_t v = int32_t(s);
  if (n > 31) {
    setCa(c.cpu, v < 0);
    return v < 0 ? 0xffffffffu : 0;
  }
  uint32_t lost = n ? s & ((1u << n) - 1) : 0;
  setCa(c.cpu, v < 0 && lost);
  return uint32_t(v >> n);
}
PPC_SEM(sraw_) { c.set(ra(w), sraw(c, c.r(rtOf<Form>(w)), c.r(rb(w)) & 63)); }
PPC_SEM(srawrc) {
  uint32_t v = sraw(c, c.r(rt(w)), c.r(rb(w)) & 63);
  c.set(ra(w), v);
  setCr0(c.cpu, v);
}
PPC_SEM(srawi_) { c.set(ra(w), sraw(c, c.r(rtOf<Form>(w)), rb(w))); }
PPC_SEM(srawirc) {
  uint32_t v = sraw(c, c.r(rt(w)), rb(w));
  c.set(ra(w), v);
  setCr0(c.cpu, v);
}

// --- Compare.

VORN_PPC_INLINE unsigned crfd(uint32_t w) { return (w >> 23) & 7; }

/// The compare forms: rA against \p b, signed or not.
template <FormId F> struct Compare {
  static constexpr bool Defined = false;
  static Ordering order(const Ctx &, uint32_t) { return {}; }
};
#define PPC_COMPARE(Name, IsSigned, B)                                         \
  template <> struct Compare<FormId::Name> {                                   \
    static constexpr bool Defined = true;                                      \
    static VORN_PPC_INLINE Ordering order(const Ctx &c, uint32_t w) {          \
      uint32_t a = c.r(ra(w)), b = B;                                          \
      if (IsSigned)                                                            \
        return {int32_t(a) < int32_t(b), int32_t(a) > int32_t(b)};             \
      return {a < b, a > b};                                                   \
    }                                                                          \
  };                                                                           \
  PPC_SEM(Name) {                                                              \
    setCrFieldBits(c.cpu, crfd(w),                                             \
                   crFieldOf(c.cpu, Compare<FormId::Name>::order(c, w)));      \
  }
PPC_COMPARE(cmp, true, c.r(rb(w)))
PPC_COMPARE(cmpl, false, c.r(rb(w)))
PPC_COMPARE(cmpi, true, simm(w))
PPC_COMPARE(cmpli, false, uimm(w))
#undef PPC_COMPARE

/// The forms whose handlers may run a bc on CR0 from their own outcome:
/// the compares into CR0 and the record forms above.
template <FormId F>
inline constexpr bool hasCr0Outcome = Compare<F>::Defined || Recorded<F>::Defined;
/// What such a form found, CR0 not yet written; a record form's result
/// written.
template <FormId F> VORN_PPC_INLINE Ordering cr0Outcome(Ctx &c, uint32_t w) {
  if constexpr (Compare<F>::Defined)
    return Compare<F>::order(c, w);
  else
    return Recorded<F>::run(c, w);
}

/// Whether the bc that \p b describes is taken after a compare into CR0
/// that found \p o.
VORN_PPC_INLINE bool taken(Cr0Branch b, Ordering o) {
  bool set = b.Bit == 0 ? o.lt : b.Bit == 1 ? o.gt : o.eq();
  return set == b.Sense;
}

// --- Condition register.

/// Bit n of CR from the top: the shift left that a host's shift by the low
/// five bits of n makes without a mask.
VORN_PPC_INLINE uint32_t crBit(const cpu_t *cpu, unsigned n) {
  return (cpu->cr << n) >> 31;
}
VORN_PPC_INLINE void setCrBit(cpu_t *cpu, unsigned n, uint32_t v) {
  cpu->cr = (cpu->cr & ~(1u << (31 - n))) | ((v & 1) << (31 - n));
}
#define PPC_CR_LOGICAL(Name, Expr)                                             \
  PPC_SEM(Name) {                                                              \
    uint32_t a = crBit(c.cpu, ra(w)), b = crBit(c.cpu, rb(w));                 \
    setCrBit(c.cpu, rt(w), Expr);                                              \
  }
PPC_CR_LOGICAL(crand, a & b)
PPC_CR_LOGICAL(crandc, a & ~b)
PPC_CR_LOGICAL(creqv, ~(a ^ b))
PPC_CR_LOGICAL(crnand, ~(a & b))
PPC_CR_LOGICAL(crnor, ~(a | b))
PPC_CR_LOGICAL(cror, a | b)
PPC_CR_LOGICAL(crorc, a | ~b)
PPC_CR_LOGICAL(crxor, a ^ b)
#undef PPC_CR_LOGICAL

PPC_SEM(mcrf) {
  unsigned from = 28 - 4 * ((w >> 18) & 7), to = 28 - 4 * crfd(w);
  uint32_t f = (c.cpu->cr >> from) & 0xf;
  c.cpu->cr = (c.cpu->cr & ~(0xfu << to)) | (f << to);
}
PPC_SEM(mcrxr) {
  unsigned to = 28 - 4 * crfd(w);
  c.cpu->cr = (c.cpu->cr & ~(0xfu << to)) | ((c.cpu->xer >> 28) << to);
  if (cpu_variantForms() == PPC_750) // the e500 model leaves XER
    c.cpu->xer &= 0x0FFFFFFF;
}
PPC_SEM(mfcr) { c.set(rt(w), c.cpu->cr); }

// The branch-buffer lock operations do nothing on this model.
PPC_SEM(bbelr) {}
PPC_SEM(bblels) {}

// FPSCR operations: no availability test; they act on FPSCR alone.
VORN_PPC_INLINE void fpscrToCr1(Ctx &c) {
  ppc_setCrFieldNibbleHW(c.cpu, 1, ppc_getFpscrFieldNibble(c.cpu, 0));
}
PPC_SEM(mcrfs) {
  unsigned from = (w >> 18) & 7;
  ppc_setCrFieldNibbleHW(c.cpu, crfd(w), ppc_getFpscrFieldNibble(c.cpu, from));
  ppc_clearFpscrExceptionBitsInField(c.cpu, from);
  ppc_evalFpscrSummaryFields(c.cpu, false);
}
/// mtfsb0/mtfsb1: FEX and VX (bits 1 and 2) cannot be written.
VORN_PPC_INLINE void fpscrBit(Ctx &c, uint32_t w, bool set, bool record) {
  unsigned bt = (w >> 21) & 31;
  if (bt != 1 && bt != 2) {
    uint32_t m = 1u << (31 - bt);
    c.cpu->fpscr = set ? (c.cpu->fpscr | m) : (c.cpu->fpscr & ~m);
    ppc_evalFpscrSummaryFields(c.cpu, false);
  }
  if (record)
    fpscrToCr1(c);
}
PPC_SEM(mtfsb0_) { fpscrBit(c, w, false, false); }
PPC_SEM(mtfsb0lk) { fpscrBit(c, w, false, true); }
PPC_SEM(mtfsb1_) { fpscrBit(c, w, true, false); }
PPC_SEM(mtfsb1lk) { fpscrBit(c, w, true, true); }
PPC_SEM(mtfsfi_) {
  ppc_setFpscrFieldNibbleHW(c.cpu, crfd(w), (w >> 12) & 0xf, true);
}
PPC_SEM(mtfsfilk) {
  ppc_setFpscrFieldNibbleHW(c.cpu, crfd(w), (w >> 12) & 0xf, true);
  fpscrToCr1(c);
}

// Segment registers: privileged, indexed by the SR field or rB's top bits.
PPC_SEM(mfsr) {
  if (!privileged(c))
    c.set(rt(w), c.cpu->sr[(w >> 16) & 15]);
}
PPC_SEM(mtsr) {
  if (!privileged(c))
    c.cpu->sr[(w >> 16) & 15] = c.r(rt(w));
  if (cpu_variantForms() == PPC_750) // the 750 translates through them
    invalidateBothAtcs(c.cpu);
}
PPC_SEM(mfsrin) {
  if (!privileged(c))
    c.set(rt(w), c.cpu->sr[c.r(rb(w)) >> 28]);
}
PPC_SEM(mtsrin) {
  if (!privileged(c))
    c.cpu->sr[c.r(rb(w)) >> 28] = c.r(rt(w));
  if (cpu_variantForms() == PPC_750) // the 750 translates through them
    invalidateBothAtcs(c.cpu);
}
PPC_SEM(mtcrf) {
  uint32_t fxm = (w >> 12) & 0xff, mask = 0;
  for (unsigned i = 0; i < 8; ++i)
    if (fxm & (0x80u >> i))
      mask |= 0xf0000000u >> (4 * i);
  c.cpu->cr = (c.cpu->cr & ~mask) | (c.r(rt(w)) & mask);
}
/// Selects all 64 bits: rA (0 for field 0) or rB. The source register is
/// picked by a mask, as the CR bit is mostly data (a checksum's top bit)
/// that a branch would mispredict, and both halves are copied from it.
PPC_SEM(isel) {
  unsigned a = ra(w), b = rb(w);
  unsigned pickA = 0u - crBit(c.cpu, (w >> 6) & 31);
  unsigned from = b ^ ((a ^ b) & pickA);
  uint32_t keep = a == 0 ? ~pickA : ~0u;
  uint32_t low = c.cpu->gpr[from] & keep;
  uint32_t high = e500Cpu(c.cpu)->gprHigh[from] & keep;
  c.cpu->gpr[rt(w)] = low;
  e500Cpu(c.cpu)->gprHigh[rt(w)] = high;
}

// --- Loads and stores.

VORN_PPC_INLINE uint32_t dEa(Ctx &c, uint32_t w) {
  return c.ra0(ra(w)) + simm(w);
}
VORN_PPC_INLINE uint32_t dEaUpdate(Ctx &c, uint32_t w) {
  return c.r(ra(w)) + simm(w);
}
VORN_PPC_INLINE uint32_t xEa(Ctx &c, uint32_t w) {
  return c.ra0(ra(w)) + c.r(rb(w));
}
VORN_PPC_INLINE uint32_t xEaUpdate(Ctx &c, uint32_t w) {
  return c.r(ra(w)) + c.r(rb(w));
}

/// The base of an access at \p ea, rA plus D or, \p Indexed, rB: with
/// update, rA written with it before the access (Rebase, Context.h), rB
/// read before.
template <bool Update, bool Indexed>
VORN_PPC_INLINE auto baseFor(Ctx &c, uint32_t w, uint32_t ea) {
  if constexpr (Update) {
    uint32_t disp = Indexed ? c.r(rb(w)) : simm(w);
    intptr_t reg = ra(w);
    c.set(reg, ea);
    return Rebase{reg, disp};
  } else {
    return NoRebase{};
  }
}

#define PPC_LOAD(Name, Ea, Update, Indexed, Load)                              \
  PPC_SEM(Name) {                                                              \
    uint32_t ea = Ea(c, w);                                                    \
    [[maybe_unused]] auto base = baseFor<Update, Indexed>(c, w, ea);           \
    uint32_t v = Load;                                                         \
    c.set(rtOf<Form>(w), v);                                                   \
  }
#define PPC_LOADS(Stem, Load)                                                  \
  PPC_LOAD(Stem, dEa, false, false, Load)                                      \
  PPC_LOAD(Stem##u, dEaUpdate, true, false, Load)                              \
  PPC_LOAD(Stem##x, xEa, false, true, Load)                                    \
  PPC_LOAD(Stem##ux, xEaUpdate, true, true, Load)
PPC_LOADS(lwz, load32(c, ea, Instruction_other, base))
PPC_LOADS(lbz, uint32_t(load8(c, ea, base)))
PPC_LOADS(lhz, uint32_t(load16(c, ea, base)))
PPC_LOADS(lha, load16Signed(c, ea, base))
PPC_LOAD(lwbrx, xEa, false, true, __builtin_bswap32(load32(c, ea)))
PPC_LOAD(lhbrx, xEa, false, true, uint32_t(__builtin_bswap16(load16(c, ea))))
#undef PPC_LOADS
#undef PPC_LOAD

// rS is read before rA is written: a store with update may store rA.
#define PPC_STORE(Name, Ea, Update, Indexed, Store)                            \
  PPC_SEM(Name) {                                                              \
    uint32_t ea = Ea(c, w);                                                    \
    uint32_t s = c.r(rtOf<Form>(w));                                           \
    [[maybe_unused]] auto base = baseFor<Update, Indexed>(c, w, ea);           \
    Store;                                                                     \
  }
#define PPC_STORES(Stem, Store)                                                \
  PPC_STORE(Stem, dEa, false, false, Store)                                    \
  PPC_STORE(Stem##u, dEaUpdate, true, false, Store)                            \
  PPC_STORE(Stem##x, xEa, false, true, Store)                                  \
  PPC_STORE(Stem##ux, xEaUpdate, true, true, Store)
PPC_STORES(stw, store32(c, ea, s, Instruction_other, base))
PPC_STORES(stb, store8(c, ea, uint8_t(s), base))
PPC_STORES(sth, store16(c, ea, uint16_t(s), base))
PPC_STORE(stwbrx, xEa, false, true, store32(c, ea, __builtin_bswap32(s)))
PPC_STORE(sthbrx, xEa, false, true,
          store16(c, ea, __builtin_bswap16(uint16_t(s))))
#undef PPC_STORES
#undef PPC_STORE

/// The alignment interrupt of the multiple-word accesses.
VORN_PPC_INLINE void alignWord(Ctx &c, uint32_t ea, uint32_t esr) {
  if (ea & 3) {
    c.sync();
    emu__raiseAlignmentInterruptNow(c.cpu, ea, esr);
  }
}
PPC_SEM(lmw) {
  uint32_t ea = dEa(c, w);
  alignWord(c, ea, 0);
  for (unsigned r = rt(w); r < 32; ++r, ea += 4)
    c.set(r, load32(c, ea));
}
PPC_SEM(stmw) {
  uint32_t ea = dEa(c, w);
  alignWord(c, ea, EsrST);
  for (unsigned r = rt(w); r < 32; ++r, ea += 4)
    store32(c, ea, c.r(r));
}

// String instructions: n bytes in ascending address order through k =
// (n + 3) / 4 registers from rT, wrapping from r31 to r0, each register
// filled from its most significant byte down.
VORN_PPC_INLINE bool amongStringRegisters(unsigned first, unsigned k,
                                          unsigned r) {
  return ((r - first) & 31) < k;
}
VORN_PPC_INLINE void illegalStringForm(Ctx &c) {
  c.sync();
  emu__raiseProgramInterruptNow(c.cpu, EsrPIL >> 24);
}
VORN_PPC_INLINE void loadString(Ctx &c, uint32_t w, uint32_t ea, unsigned n) {
  unsigned first = rt(w), k = (n + 3) / 4;
  for (unsigned j = 0; j < k; ++j) {
    uint32_t v = 0;
    for (unsigned b = 0; b < 4; ++b) {
      unsigned i = 4 * j + b;
      uint32_t byte = i < n ? load8(c, ea + i) : 0;
      v |= byte << (24 - 8 * b);
    }
    c.set((first + j) & 31, v);
  }
}
VORN_PPC_INLINE void storeString(Ctx &c, uint32_t w, uint32_t ea, unsigned n) {
  unsigned first = rt(w);
  for (unsigned i = 0; i < n; ++i) {
    uint32_t v = c.r((first + i / 4) & 31);
    store8(c, ea + i, uint8_t(v >> (24 - 8 * (i % 4))));
  }
}
VORN_PPC_INLINE unsigned immediateCount(uint32_t w) {
  unsigned nb = (w >> 11) & 31;
  return nb ? nb : 32;
}
PPC_SEM(lswi) {
  unsigned n = immediateCount(w);
  if (amongStringRegisters(rt(w), (n + 3) / 4, ra(w)))
    illegalStringForm(c);
  loadString(c, w, c.ra0(ra(w)), n);
}
PPC_SEM(lswx) {
  unsigned n = c.cpu->xer & 0x7f;
  if (!n)
    return;
  unsigned k = (n + 3) / 4;
  if (amongStringRegisters(rt(w), k, ra(w)) ||
      amongStringRegisters(rt(w), k, rb(w)))
    illegalStringForm(c);
  loadString(c, w, xEa(c, w), n);
}
PPC_SEM(stswi) { storeString(c, w, c.ra0(ra(w)), immediateCount(w)); }
PPC_SEM(stswx) { storeString(c, w, xEa(c, w), c.cpu->xer & 0x7f); }

PPC_SEM(lwarx) {
  uint32_t ea = xEa(c, w);
  if (ea & 3) {
    c.sync();
    emu__raiseAlignmentInterruptNow(c.cpu, ea, 0);
  }
  uint32_t v = load32(c, ea, Instruction_lwarx);
  c.cpu->reserve = 1;
  c.cpu->reserveAddress = ea;
  c.set(rt(w), v);
}
PPC_SEM(stwcx) {
  uint32_t v = c.r(rt(w));
  uint32_t ea = xEa(c, w);
  uint32_t so = (c.cpu->xer >> 31) & 1;
  bool held = c.cpu->reserve && c.cpu->reserveAddress == ea;
  if (held) {
    if (ea & 3) {
      c.sync();
      emu__raiseAlignmentInterruptNow(c.cpu, ea, EsrST);
    }
    store32(c, ea, v, Instruction_stwcx);
  }
  c.cpu->reserve = 0;
  uint32_t field = (held ? 2u : 0u) | so;
  c.cpu->cr = (c.cpu->cr & 0x0fffffffu) | (field << 28);
}
/// Only the alignment test; nothing is read.
PPC_SEM(eciwx) {
  uint32_t ea = xEa(c, w);
  if (ea & 3) {
    c.sync();
    emu__raiseAlignmentInterruptNow(c.cpu, ea, 0);
  }
}
PPC_SEM(ecowx) {}

PPC_SEM(dcbz) {
  uint32_t ea = xEa(c, w) & ~31u;
  for (unsigned i = 0; i < 32; i += 4)
    store32(c, ea + i, 0, Instruction_dcbz);
}

// Cache and ordering instructions have no effect on the model.
#define PPC_NO_EFFECT(Name)                                                    \
  PPC_SEM(Name) {}
PPC_NO_EFFECT(dcbf)
PPC_NO_EFFECT(dcbst)
PPC_NO_EFFECT(dcbt)
PPC_NO_EFFECT(dcbtst)
PPC_NO_EFFECT(icbi)
PPC_NO_EFFECT(isync)
PPC_NO_EFFECT(sync)
PPC_NO_EFFECT(eieio)
PPC_NO_EFFECT(dcbtls)
PPC_NO_EFFECT(dcbtstls)
PPC_NO_EFFECT(dcblc)
PPC_NO_EFFECT(icblc)
PPC_NO_EFFECT(icbtls)
#undef PPC_NO_EFFECT

// --- Branches.

/// The BO/BI test of the conditional branches; decrements CTR unless BO2.
VORN_PPC_INLINE bool branchTaken(cpu_t *cpu, unsigned bo, unsigned bi,
                                 bool mayDecrement) {
  bool ctrOk = true;
  if (mayDecrement && !(bo & 0x04)) {
    --cpu->ctr;
    ctrOk = (cpu->ctr != 0) != bool(bo & 0x02);
  }
  bool condOk = (bo & 0x10) || crBit(cpu, bi) == ((bo >> 3) & 1);
  return ctrOk && condOk;
}
VORN_PPC_INLINE bool branchTaken(cpu_t *cpu, uint32_t w, bool mayDecrement) {
  return branchTaken(cpu, (w >> 21) & 31, (w >> 16) & 31, mayDecrement);
}
/// The test of a bc of shape \p S (Dispatch.h), its BO a constant.
template <BoShape S> VORN_PPC_INLINE bool shapedBranchTaken(cpu_t *cpu, uint32_t w) {
  return branchTaken(cpu, boShapes[S].bo(), (w >> 16) & 31, true);
}

VORN_PPC_INLINE uint32_t liDisp(uint32_t w) {
  return uint32_t(int32_t(w << 6) >> 6) & ~3u;
}
VORN_PPC_INLINE uint32_t bdDisp(uint32_t w) {
  return uint32_t(int32_t(int16_t(w & 0xfffc)));
}
/// BD as a signed host offset, the low bits cleared after the extension.
VORN_PPC_INLINE intptr_t bdOffset(uint32_t w) {
  return intptr_t(int16_t(w)) & ~intptr_t(3);
}
/// BD of a bc word, whose AA and LK, the low bits, are 0: the extension
/// alone.
VORN_PPC_INLINE intptr_t bcOffset(uint32_t w) { return intptr_t(int16_t(w)); }
/// LI likewise.
VORN_PPC_INLINE intptr_t liOffset(uint32_t w) {
  return intptr_t(int32_t(w << 6) >> 6) & ~intptr_t(3);
}

#define PPC_DIRECT(Name, Target, Link, Cond)                                   \
  PPC_TRANSFER(Name) {                                                         \
    uint32_t pc = c.pc();                                                      \
    if (Link)                                                                  \
      c.cpu->lr = pc + 4;                                                      \
    if (Cond)                                                                  \
      c.jump(Target);                                                          \
    else                                                                       \
      c.next();                                                                \
  }
PPC_DIRECT(b, pc + liDisp(w), false, true)
PPC_DIRECT(bl, pc + liDisp(w), true, true)
PPC_DIRECT(ba, liDisp(w), false, true)
PPC_DIRECT(bla, liDisp(w), true, true)
PPC_DIRECT(bc, pc + bdDisp(w), false, branchTaken(c.cpu, w, true))
PPC_DIRECT(bcl, pc + bdDisp(w), true, branchTaken(c.cpu, w, true))
PPC_DIRECT(bca, bdDisp(w), false, branchTaken(c.cpu, w, true))
PPC_DIRECT(bcla, bdDisp(w), true, branchTaken(c.cpu, w, true))
#undef PPC_DIRECT

/// The on-page handlers of the relative direct branches: the pre-decoder
/// chose them for a target on the branch's own page, so a taken branch
/// moves the slot by its displacement alone, as the page's slots follow
/// its words. The absolute ones keep their normal handler.
template <FormId F> struct OnPageSem {
  static constexpr bool Defined = false;
  static void run(Ctx &, uint32_t) {}
};
#define PPC_ON_PAGE(Name, Disp, Link, Cond)                                    \
  template <> struct OnPageSem<FormId::Name> {                                 \
    static constexpr bool Defined = true;                                      \
    static VORN_PPC_INLINE void run(Ctx &c, uint32_t w) {                      \
      if (Link)                                                                \
        c.cpu->lr = c.pc() + 4;                                                \
      if (Cond)                                                                \
        c.ip = c.slotAt(Disp);                                                 \
      else                                                                     \
        c.next();                                                              \
    }                                                                          \
  };
PPC_ON_PAGE(b, liOffset(w), false, true)
PPC_ON_PAGE(bl, liOffset(w), true, true)
PPC_ON_PAGE(bc, bcOffset(w), false, branchTaken(c.cpu, w, true))
PPC_ON_PAGE(bcl, bdOffset(w), true, branchTaken(c.cpu, w, true))
#undef PPC_ON_PAGE

/// Forms that set a CR field a following conditional branch mostly tests:
/// their handler runs an on-page bc in the next slot itself (one dispatch
/// fewer, and the field still in a host register).
constexpr bool setsCrForBranch(FormId f) {
  switch (f) {
  case FormId::cmp:
  case FormId::cmpl:
  case FormId::cmpi:
  case FormId::cmpli:
  case FormId::andiDot:
  case FormId::andisDot:
  case FormId::addicDot:
  case FormId::addrc:
  case FormId::subfrc:
  case FormId::andrc:
  case FormId::orrc:
  case FormId::xorrc:
  case FormId::negrc:
  case FormId::rlwinmrc:
  case FormId::srawirc:
  case FormId::extsbrc:
  case FormId::extshrc:
    return true;
  default:
    return false;
  }
}

/// Forms that read and write registers alone and raise nothing: they
/// cannot fault, reach a device or move the next event, so a fused pair
/// (Dispatch.h) may run them without an event test after them.
constexpr bool registerOnly(FormId f) {
  switch (f) {
  case FormId::add_:
  case FormId::addi:
  case FormId::addis:
  case FormId::subf_:
  case FormId::mullw_:
  case FormId::rlwinm_:
  case FormId::or_:
  case FormId::xor_:
  case FormId::and_:
    return true;
  default:
    return false;
  }
}

/// Forms that often end a loop's body before its closing bc or bdnz: where
/// the block decoder finds one before an on-page bc, it gives the slot a
/// handler that runs both (the pair's own dispatch, well predicted).
constexpr bool pairsWithBranch(FormId f) {
  if (registerOnly(f))
    return true;
  switch (f) {
  case FormId::oriDot:
  case FormId::xoriDot:
  case FormId::xorisDot:
  case FormId::isel:
  case FormId::lwz:
  case FormId::lwzu:
  case FormId::lwzx:
  case FormId::lbz:
  case FormId::lbzu:
  case FormId::lhz:
  case FormId::lha:
  case FormId::lhau:
  case FormId::stw:
  case FormId::stwu:
  case FormId::stwx:
  case FormId::stb:
  case FormId::stbu:
  case FormId::sth:
  case FormId::sthu:
    return true;
  default:
    return false;
  }
}

/// The loads and stores among them of rA + D, common with a D of 0: the
/// block decoder gives such a word a handler that takes rA alone.
constexpr bool hasRegisterAddress(FormId f) {
  switch (f) {
  case FormId::lwz:
  case FormId::lbz:
  case FormId::lhz:
  case FormId::lha:
  case FormId::stw:
  case FormId::stb:
  case FormId::sth:
    return true;
  default:
    return false;
  }
}

/// Forms whose rA of 0 reads as 0, common with another rA: the block
/// decoder gives such a word a handler that knows rA is not 0.
constexpr bool hasRegisterBase(FormId f) {
  if (hasRegisterAddress(f))
    return true;
  switch (f) {
  case FormId::addi:
  case FormId::addis:
  case FormId::isel:
  case FormId::lwzx:
  case FormId::lbzx:
  case FormId::lhzx:
  case FormId::lhax:
  case FormId::stwx:
  case FormId::stbx:
  case FormId::sthx:
  case FormId::lfs:
  case FormId::lfd:
  case FormId::stfs:
  case FormId::stfd:
  case FormId::lfsx:
  case FormId::lfdx:
  case FormId::stfsx:
  case FormId::stfdx:
    return true;
  default:
    return false;
  }
}

#define PPC_INDIRECT(Name, Reg, Link, Decrement)                               \
  PPC_TRANSFER(Name) {                                                         \
    uint32_t pc = c.pc();                                                      \
    uint32_t target = c.cpu->Reg & ~3u;                                        \
    bool taken = branchTaken(c.cpu, w, Decrement);                             \
    if (Link)                                                                  \
      c.cpu->lr = pc + 4;                                                      \
    if (taken)                                                                 \
      c.jump(target);                                                          \
    else                                                                       \
      c.next();                                                                \
  }
PPC_INDIRECT(bclr, lr, false, true)
PPC_INDIRECT(bclrl, lr, true, true)
PPC_INDIRECT(bcctr, ctr, false, false)
PPC_INDIRECT(bcctrl, ctr, true, false)
#undef PPC_INDIRECT

/// Returns from an interrupt through a save/restore pair; \p kept are the
/// bits of the current MSR that stay (CE and WE among them for rfi and
/// rfci), the others come from the pair.
VORN_PPC_INLINE void returnFrom(Ctx &c, const uint32_t *pair, uint32_t kept) {
  if (privileged(c))
    return;
  uint32_t target = pair[0] & ~3u;
  c.cpu->pc = target;
  c.cpu->JmpTarget = target;
  c.ip = &c.cpu->RebindPC;
  writeMsr(c, (pair[1] & ~kept) | (c.cpu->msr & kept), c.ip);
}
PPC_TRANSFER(rfi) { returnFrom(c, c.cpu->srr, 0x783F0000u); }
PPC_TRANSFER(rfci) { returnFrom(c, e500Cpu(c.cpu)->csrr, 0x783F0000u); }
PPC_TRANSFER(rfmci) { returnFrom(c, e500Cpu(c.cpu)->mcsrr, 0); }

PPC_SEM(sc) {
  c.sync();
  emu__raiseSyscallNow(c.cpu);
}

/// The trap condition of tw and twi.
VORN_PPC_INLINE bool trapCondition(uint32_t w, uint32_t a, uint32_t b) {
  unsigned to = (w >> 21) & 31;
  return ((to & 0x10) && int32_t(a) < int32_t(b)) ||
         ((to & 0x08) && int32_t(a) > int32_t(b)) || ((to & 0x04) && a == b) ||
         ((to & 0x02) && a < b) || ((to & 0x01) && a > b);
}
VORN_PPC_INLINE void trapIf(Ctx &c, bool condition) {
  if (!condition)
    return;
  c.sync();
  emu__raiseProgramInterruptNow(c.cpu, EsrPTR >> 24);
}
PPC_SEM(tw) { trapIf(c, trapCondition(w, c.r(ra(w)), c.r(rb(w)))); }
PPC_SEM(twi) { trapIf(c, trapCondition(w, c.r(ra(w)), simm(w))); }

// --- System registers.

VORN_PPC_INLINE uint32_t sprNumber(uint32_t w) {
  return ((w >> 6) & 0x3e0) | ((w >> 16) & 0x1f);
}
/// The checks of the move instructions: an unknown number is illegal, a
/// number above 9 is privileged in problem state.
VORN_PPC_INLINE void checkSpr(Ctx &c, uint32_t n, bool valid) {
  if (!valid) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu, EsrPIL >> 24);
  }
  if (n > 9 && (c.cpu->msr & MsrPR)) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu, EsrPPR >> 24);
  }
}
// LR and CTR, which every variant has as plain registers open to problem
// state, are moved without the SPR table.
constexpr uint32_t SprLr = 8, SprCtr = 9;
PPC_SEM(mfspr) {
  uint32_t n = sprNumber(w);
  if (n == SprLr || n == SprCtr) {
    c.set(rt(w), n == SprLr ? c.cpu->lr : c.cpu->ctr);
    return;
  }
  checkSpr(c, n, spr_isValidId(c.cpu, n));
  c.sync(); // the time base reads the step count
  c.set(rt(w), spr_get(c.cpu, n));
}
PPC_SEM(mtspr) {
  uint32_t n = sprNumber(w);
  if (n == SprLr || n == SprCtr) {
    (n == SprLr ? c.cpu->lr : c.cpu->ctr) = c.r(rt(w));
    return;
  }
  checkSpr(c, n, spr_isValidId(c.cpu, n));
  c.sync();
  spr_set(c.cpu, n, c.r(rt(w)));
}
/// The time-base number is read as one unsplit field: 268 and 269 only,
/// in either state; any other number is privileged or illegal by its
/// bit 4.
PPC_SEM(mftb) {
  // The 750 splits the number as mfspr does.
  uint32_t tbr = cpu_variantForms() == PPC_750 ? sprNumber(w) : (w >> 11) & 0x3ff;
  if (tbr != 268 && tbr != 269) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu,
                                  ((tbr & 0x10) ? EsrPPR : EsrPIL) >> 24);
  }
  c.sync();
  uint64_t tb = emu__readTimeBase(c.cpu);
  c.set(rt(w), tbr == 269 ? uint32_t(tb >> 32) : uint32_t(tb));
}
/// A performance-monitor number with bit 4 set is privileged; an unknown
/// one is illegal, or privileged in problem state when it has that bit.
VORN_PPC_INLINE void checkPmr(Ctx &c, uint32_t n) {
  bool privilegedNumber = (n & 0x10) && (c.cpu->msr & MsrPR);
  if (!pmcr_isValidId(c.cpu, n) || privilegedNumber) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu,
                                  (privilegedNumber ? EsrPPR : EsrPIL) >> 24);
  }
}
PPC_SEM(mfpmr) {
  uint32_t n = sprNumber(w);
  checkPmr(c, n);
  c.set(rt(w), pmcr_get(c.cpu, n));
}
PPC_SEM(mtpmr) {
  uint32_t n = sprNumber(w);
  checkPmr(c, n);
  pmcr_set(c.cpu, n, c.r(rt(w)));
}
/// Readable in either state.
PPC_SEM(mfmsr) { c.set(rt(w), c.cpu->msr); }
/// The 750's mtmsr: problem state implies EE, IR and DR; with the L field
/// only the bits under 0xFFFE change.
VORN_PPC_INLINE uint32_t classicMtmsr(Ctx &c, uint32_t w) {
  uint32_t v = c.r(rt(w));
  if (w & 0x10000)
    return (c.cpu->msr & ~0xFFFEu) | (v & 0xFFFEu);
  return (v & MsrPR) ? v | MsrEE | MsrIS | MsrDS : v;
}
PPC_SEM(mtmsr) {
  if (!privileged(c))
    writeMsr(c, cpu_variantForms() == PPC_750 ? classicMtmsr(c, w) : c.r(rt(w)),
             c.ip + 1);
}
PPC_SEM(wrtee) {
  if (!privileged(c))
    writeMsr(c, (c.cpu->msr & ~MsrEE) | (c.r(rt(w)) & MsrEE), c.ip + 1);
}
PPC_SEM(wrteei) {
  if (!privileged(c))
    writeMsr(c, (c.cpu->msr & ~MsrEE) | (w & MsrEE), c.ip + 1);
}

// --- TLB management.

PPC_SEM(tlbwe) {
  if (!privileged(c))
    cpu_tlbwe(c.cpu);
}
PPC_SEM(tlbre) {
  if (!privileged(c))
    cpu_tlbre(c.cpu);
}
PPC_SEM(tlbsx) {
  if (!privileged(c))
    cpu_tlbsx(c.cpu, xEa(c, w));
}
PPC_SEM(tlbivax) {
  if (!privileged(c))
    cpu_tlbivax(c.cpu, xEa(c, w));
}
PPC_SEM(tlbsync) { privileged(c); }
// The classic MMU's: no privilege check, both run in problem state as in
// supervisor state.
PPC_SEM(tlbie) { cpu_tlbie(c.cpu, c.r(rb(w))); }
PPC_SEM(tlbia) { cpu_tlbia(c.cpu); }

// The SPE and embedded floating-point forms, which only the e500 decodes,
// are here for the reason the classic FPU's are (FloatSemantics.h): the
// interpreter holds one handler for every form of the family, whichever
// variant decodes it, and their semantics need nothing of a variant.
#include "Target/PowerPC/Common/Interpreter/SpeVectors.h"
#include "Target/PowerPC/Common/Interpreter/SpeLoadStore.h"
#include "Target/PowerPC/Common/Interpreter/SpeInteger.h"
#include "Target/PowerPC/Common/Interpreter/SpeMultiply.h"
#include "Target/PowerPC/Common/Interpreter/EmbeddedFloatInstructions.h"

#undef PPC_SEM
#undef PPC_TRANSFER
#undef PPC_SEM_DECL

} // namespace interp
} // namespace powerpc
} // namespace vorn

#endif

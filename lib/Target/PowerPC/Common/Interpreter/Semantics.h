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
    static constexpr bool Defined = true;                                      \
    static constexpr bool Transfers = Transfer;                                \
    static inline void run([[maybe_unused]] Ctx &c,                            \
                           [[maybe_unused]] uint32_t w);                       \
  };                                                                           \
  inline void Sem<FormId::Name>::run([[maybe_unused]] Ctx &c,                  \
                                     [[maybe_unused]] uint32_t w)
#define PPC_SEM(Name) PPC_SEM_DECL(Name, false)
#define PPC_TRANSFER(Name) PPC_SEM_DECL(Name, true)

// --- Add and subtract: rD = a + b + carry-in, with the record (rc),
// overflow (o) and both (orc) forms.

struct AddResult {
  uint32_t value;
  bool carry, overflow;
};
inline AddResult addWithCarry(uint32_t a, uint32_t b, uint32_t cin) {
  uint64_t wide = uint64_t(a) + b + cin;
  uint32_t r = uint32_t(wide);
  return {r, bool(wide >> 32), bool(((a ^ r) & (b ^ r)) >> 31)};
}

template <bool Record, bool Overflow, bool Carry>
inline void finishAdd(Ctx &c, uint32_t w, AddResult r) {
  c.set(rt(w), r.value);
  if (Carry)
    setCa(c.cpu, r.carry);
  if (Overflow)
    setOv(c.cpu, r.overflow);
  if (Record)
    setCr0(c.cpu, r.value);
}

#define PPC_ADD_FAMILY(Stem, A, B, Cin, Carry)                                 \
  PPC_SEM(Stem##_) { finishAdd<false, false, Carry>(c, w, addWithCarry(A, B, Cin)); } \
  PPC_SEM(Stem##rc) { finishAdd<true, false, Carry>(c, w, addWithCarry(A, B, Cin)); } \
  PPC_SEM(Stem##o) { finishAdd<false, true, Carry>(c, w, addWithCarry(A, B, Cin)); }  \
  PPC_SEM(Stem##orc) { finishAdd<true, true, Carry>(c, w, addWithCarry(A, B, Cin)); }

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

PPC_SEM(addi) { c.set(rt(w), c.ra0(ra(w)) + simm(w)); }
PPC_SEM(addis) { c.set(rt(w), c.ra0(ra(w)) + (uimm(w) << 16)); }
PPC_SEM(addic) {
  finishAdd<false, false, true>(c, w, addWithCarry(c.r(ra(w)), simm(w), 0));
}
PPC_SEM(addicDot) {
  finishAdd<true, false, true>(c, w, addWithCarry(c.r(ra(w)), simm(w), 0));
}
PPC_SEM(subfic) {
  finishAdd<false, false, true>(c, w, addWithCarry(~c.r(ra(w)), simm(w), 1));
}
PPC_SEM(mulli) { c.set(rt(w), uint32_t(int32_t(c.r(ra(w))) * int32_t(simm(w)))); }

// --- Multiply and divide.

template <bool Record, bool Overflow> inline void mullw(Ctx &c, uint32_t w) {
  int64_t p = int64_t(int32_t(c.r(ra(w)))) * int32_t(c.r(rb(w)));
  uint32_t v = uint32_t(p);
  c.set(rt(w), v);
  if (Overflow)
    setOv(c.cpu, p != int64_t(int32_t(v)));
  if (Record)
    setCr0(c.cpu, v);
}
PPC_SEM(mullw_) { mullw<false, false>(c, w); }
PPC_SEM(mullwrc) { mullw<true, false>(c, w); }
PPC_SEM(mullwo) { mullw<false, true>(c, w); }
PPC_SEM(mullworc) { mullw<true, true>(c, w); }

template <bool Record, bool Signed> inline void mulhw(Ctx &c, uint32_t w) {
  uint32_t v;
  if (Signed)
    v = uint32_t(uint64_t(int64_t(int32_t(c.r(ra(w)))) * int32_t(c.r(rb(w)))) >> 32);
  else
    v = uint32_t((uint64_t(c.r(ra(w))) * c.r(rb(w))) >> 32);
  c.set(rt(w), v);
  if (Record)
    setCr0(c.cpu, v);
}
PPC_SEM(mulhw_) { mulhw<false, true>(c, w); }
PPC_SEM(mulhwrc) { mulhw<true, true>(c, w); }
PPC_SEM(mulhwu_) { mulhw<false, false>(c, w); }
PPC_SEM(mulhwurc) { mulhw<true, false>(c, w); }

/// An undefined quotient (division by zero, or the most negative number
/// by -1 when signed) is 0 with OV set.
template <bool Record, bool Overflow, bool Signed>
inline void divw(Ctx &c, uint32_t w) {
  uint32_t a = c.r(ra(w)), b = c.r(rb(w));
  bool undefined = b == 0 || (Signed && a == 0x80000000u && b == 0xffffffffu);
  uint32_t v = 0;
  if (!undefined)
    v = Signed ? uint32_t(int32_t(a) / int32_t(b)) : a / b;
  c.set(rt(w), v);
  if (Overflow)
    setOv(c.cpu, undefined);
  if (Record)
    setCr0(c.cpu, v);
}
PPC_SEM(divw_) { divw<false, false, true>(c, w); }
PPC_SEM(divwrc) { divw<true, false, true>(c, w); }
PPC_SEM(divwo) { divw<false, true, true>(c, w); }
PPC_SEM(divworc) { divw<true, true, true>(c, w); }
PPC_SEM(divwu_) { divw<false, false, false>(c, w); }
PPC_SEM(divwurc) { divw<true, false, false>(c, w); }
PPC_SEM(divwuo) { divw<false, true, false>(c, w); }
PPC_SEM(divwuorc) { divw<true, true, false>(c, w); }

// --- Logical: rA = rS op rB.

#define PPC_LOGICAL(Stem, Expr)                                                \
  PPC_SEM(Stem##_) {                                                           \
    uint32_t s = c.r(rt(w)), b = c.r(rb(w));                                  \
    c.set(ra(w), Expr);                                                        \
  }                                                                            \
  PPC_SEM(Stem##rc) {                                                          \
    uint32_t s = c.r(rt(w)), b = c.r(rb(w));                                  \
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

PPC_SEM(oriDot) { c.set(ra(w), c.r(rt(w)) | uimm(w)); }
PPC_SEM(orisDot) { c.set(ra(w), c.r(rt(w)) | (uimm(w) << 16)); }
PPC_SEM(xoriDot) { c.set(ra(w), c.r(rt(w)) ^ uimm(w)); }
PPC_SEM(xorisDot) { c.set(ra(w), c.r(rt(w)) ^ (uimm(w) << 16)); }
PPC_SEM(andiDot) {
  uint32_t v = c.r(rt(w)) & uimm(w);
  c.set(ra(w), v);
  setCr0(c.cpu, v);
}
PPC_SEM(andisDot) {
  uint32_t v = c.r(rt(w)) & (uimm(w) << 16);
  c.set(ra(w), v);
  setCr0(c.cpu, v);
}

#define PPC_UNARY(Stem, Expr)                                                  \
  PPC_SEM(Stem##_) {                                                           \
    uint32_t s = c.r(rt(w));                                                   \
    c.set(ra(w), Expr);                                                        \
  }                                                                            \
  PPC_SEM(Stem##rc) {                                                          \
    uint32_t s = c.r(rt(w));                                                   \
    uint32_t v = Expr;                                                         \
    c.set(ra(w), v);                                                           \
    setCr0(c.cpu, v);                                                          \
  }
PPC_UNARY(cntlzw, s ? uint32_t(__builtin_clz(s)) : 32u)
PPC_UNARY(extsb, uint32_t(int32_t(int8_t(s))))
PPC_UNARY(extsh, uint32_t(int32_t(int16_t(s))))
#undef PPC_UNARY

// --- Rotate and shift.

inline uint32_t rotl(uint32_t v, unsigned n) {
  n &= 31;
  return n ? (v << n) | (v >> (32 - n)) : v;
}
inline uint32_t emu__ppc_genMask32(unsigned mb, unsigned me) {
  uint32_t begin = uint32_t((uint64_t(1) << (32 - mb)) - 1);
  uint32_t end = ~uint32_t((uint64_t(1) << (31 - me)) - 1);
  return mb <= me ? begin & end : begin ^ end;
}
inline uint32_t rotateMask(uint32_t w) {
  return emu__ppc_genMask32((w >> 6) & 31, (w >> 1) & 31);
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
PPC_RECORDED(rlwinm, rotl(c.r(rt(w)), rb(w)) & rotateMask(w))
PPC_RECORDED(rlwnm, rotl(c.r(rt(w)), c.r(rb(w)) & 31) & rotateMask(w))
PPC_RECORDED(rlwimi, (rotl(c.r(rt(w)), rb(w)) & rotateMask(w)) |
                         (c.r(ra(w)) & ~rotateMask(w)))
PPC_RECORDED(slw, (c.r(rb(w)) & 32) ? 0u : c.r(rt(w)) << (c.r(rb(w)) & 31))
PPC_RECORDED(srw, (c.r(rb(w)) & 32) ? 0u : c.r(rt(w)) >> (c.r(rb(w)) & 31))
#undef PPC_RECORDED

/// Arithmetic shift right; CA when a negative value loses one bits.
inline uint32_t sraw(Ctx &c, uint32_t s, unsigned n) {
  int32_t v = int32_t(s);
  if (n > 31) {
    setCa(c.cpu, v < 0);
    return v < 0 ? 0xffffffffu : 0;
  }
  uint32_t lost = n ? s & ((1u << n) - 1) : 0;
  setCa(c.cpu, v < 0 && lost);
  return uint32_t(v >> n);
}
PPC_SEM(sraw_) { c.set(ra(w), sraw(c, c.r(rt(w)), c.r(rb(w)) & 63)); }
PPC_SEM(srawrc) {
  uint32_t v = sraw(c, c.r(rt(w)), c.r(rb(w)) & 63);
  c.set(ra(w), v);
  setCr0(c.cpu, v);
}
PPC_SEM(srawi_) { c.set(ra(w), sraw(c, c.r(rt(w)), rb(w))); }
PPC_SEM(srawirc) {
  uint32_t v = sraw(c, c.r(rt(w)), rb(w));
  c.set(ra(w), v);
  setCr0(c.cpu, v);
}

// --- Compare.

inline unsigned crfd(uint32_t w) { return (w >> 23) & 7; }
PPC_SEM(cmp) { setCrField(c.cpu, crfd(w), int32_t(c.r(ra(w))), int32_t(c.r(rb(w)))); }
PPC_SEM(cmpl) { setCrFieldUnsigned(c.cpu, crfd(w), c.r(ra(w)), c.r(rb(w))); }
PPC_SEM(cmpi) { setCrField(c.cpu, crfd(w), int32_t(c.r(ra(w))), int32_t(simm(w))); }
PPC_SEM(cmpli) { setCrFieldUnsigned(c.cpu, crfd(w), c.r(ra(w)), uimm(w)); }

// --- Condition register.

inline uint32_t crBit(const cpu_t *cpu, unsigned n) { return (cpu->cr >> (31 - n)) & 1; }
inline void setCrBit(cpu_t *cpu, unsigned n, uint32_t v) {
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
}
PPC_SEM(mfcr) { c.set(rt(w), c.cpu->cr); }
PPC_SEM(mtcrf) {
  uint32_t fxm = (w >> 12) & 0xff, mask = 0;
  for (unsigned i = 0; i < 8; ++i)
    if (fxm & (0x80u >> i))
      mask |= 0xf0000000u >> (4 * i);
  c.cpu->cr = (c.cpu->cr & ~mask) | (c.r(rt(w)) & mask);
}
/// Selects all 64 bits: rA (0 for field 0) or rB.
PPC_SEM(isel) {
  unsigned bc = (w >> 6) & 31;
  uint64_t a = ra(w) ? c.cpu->gpr[ra(w)] : 0;
  c.cpu->gpr[rt(w)] = crBit(c.cpu, bc) ? a : c.cpu->gpr[rb(w)];
}

// --- Loads and stores.

inline uint32_t dEa(Ctx &c, uint32_t w) { return c.ra0(ra(w)) + simm(w); }
inline uint32_t dEaUpdate(Ctx &c, uint32_t w) { return c.r(ra(w)) + simm(w); }
inline uint32_t xEa(Ctx &c, uint32_t w) { return c.ra0(ra(w)) + c.r(rb(w)); }
inline uint32_t xEaUpdate(Ctx &c, uint32_t w) { return c.r(ra(w)) + c.r(rb(w)); }

#define PPC_LOAD(Name, Ea, Update, Load)                                       \
  PPC_SEM(Name) {                                                              \
    uint32_t ea = Ea(c, w);                                                    \
    uint32_t v = Load;                                                         \
    if (Update)                                                                \
      c.set(ra(w), ea);                                                        \
    c.set(rt(w), v);                                                           \
  }
#define PPC_LOADS(Stem, Load)                                                  \
  PPC_LOAD(Stem, dEa, false, Load)                                             \
  PPC_LOAD(Stem##u, dEaUpdate, true, Load)                                     \
  PPC_LOAD(Stem##x, xEa, false, Load)                                          \
  PPC_LOAD(Stem##ux, xEaUpdate, true, Load)
PPC_LOADS(lwz, load32(c, ea))
PPC_LOADS(lbz, uint32_t(load8(c, ea)))
PPC_LOADS(lhz, uint32_t(load16(c, ea)))
PPC_LOADS(lha, uint32_t(int32_t(int16_t(load16(c, ea)))))
PPC_LOAD(lwbrx, xEa, false, __builtin_bswap32(load32(c, ea)))
PPC_LOAD(lhbrx, xEa, false, uint32_t(__builtin_bswap16(load16(c, ea))))
#undef PPC_LOADS
#undef PPC_LOAD

#define PPC_STORE(Name, Ea, Update, Store)                                     \
  PPC_SEM(Name) {                                                              \
    uint32_t ea = Ea(c, w);                                                    \
    uint32_t s = c.r(rt(w));                                                   \
    Store;                                                                     \
    if (Update)                                                                \
      c.set(ra(w), ea);                                                        \
  }
#define PPC_STORES(Stem, Store)                                                \
  PPC_STORE(Stem, dEa, false, Store)                                           \
  PPC_STORE(Stem##u, dEaUpdate, true, Store)                                   \
  PPC_STORE(Stem##x, xEa, false, Store)                                        \
  PPC_STORE(Stem##ux, xEaUpdate, true, Store)
PPC_STORES(stw, store32(c, ea, s))
PPC_STORES(stb, store8(c, ea, uint8_t(s)))
PPC_STORES(sth, store16(c, ea, uint16_t(s)))
PPC_STORE(stwbrx, xEa, false, store32(c, ea, __builtin_bswap32(s)))
PPC_STORE(sthbrx, xEa, false, store16(c, ea, __builtin_bswap16(uint16_t(s))))
#undef PPC_STORES
#undef PPC_STORE

<<<<<<< HEAD
=======
// --- SPE loads and stores: 64-bit registers, units that must be aligned
// (never split), no availability test.

inline uint32_t speEa(Ctx &c, uint32_t w, bool indexed, unsigned unit) {
  uint32_t base = c.ra0(ra(w));
  return indexed ? base + c.r(rb(w)) : base + ((w >> 11) & 31) * unit;
}
inline void speAlign(Ctx &c, uint32_t ea, unsigned unit) {
  if (ea & (unit - 1)) {
    c.sync();
    emu__raiseAlignmentInterruptNow(c.cpu, ea, 0);
  }
}
inline uint64_t pair(uint32_t hi, uint32_t lo) {
  return (uint64_t(hi) << 32) | lo;
}
inline uint32_t sext16(uint32_t h) { return uint32_t(int32_t(int16_t(h))); }

#define PPC_SPE_LOAD(Name, Unit, Value)                                          PPC_SEM(Name) { speLoad<Unit>(c, w, false, [](uint64_t d) { return Value; }); }   PPC_SEM(Name##x) {                                                               speLoad<Unit>(c, w, true, [](uint64_t d) { return Value; });                 }
template <unsigned Unit, class F>
inline void speLoad(Ctx &c, uint32_t w, bool indexed, F form) {
  uint32_t ea = speEa(c, w, indexed, Unit);
  speAlign(c, ea, Unit);
  uint64_t d = Unit == 8   ? load64(c, ea)
               : Unit == 4 ? load32(c, ea)
                           : load16(c, ea);
  c.cpu->gpr[rt(w)] = form(d);
}
// d: the doubleword, the word (Wh:Wl) or the halfword H loaded.
PPC_SPE_LOAD(evldd, 8, d)
PPC_SPE_LOAD(evldw, 8, d)
PPC_SPE_LOAD(evldh, 8, d)
PPC_SPE_LOAD(evlwhe, 4, pair(uint32_t(d) & 0xffff0000u, uint32_t(d) << 16))
PPC_SPE_LOAD(evlwhou, 4, pair(uint32_t(d) >> 16, uint32_t(d) & 0xffff))
PPC_SPE_LOAD(evlwhos, 4, pair(sext16(uint32_t(d) >> 16), sext16(uint32_t(d))))
PPC_SPE_LOAD(evlwwsplat, 4, pair(uint32_t(d), uint32_t(d)))
PPC_SPE_LOAD(evlwhsplat, 4,
             pair((uint32_t(d) & 0xffff0000u) | (uint32_t(d) >> 16),
                  (uint32_t(d) << 16) | (uint32_t(d) & 0xffff)))
PPC_SPE_LOAD(evlhhesplat, 2, pair(uint32_t(d) << 16, uint32_t(d) << 16))
PPC_SPE_LOAD(evlhhousplat, 2, pair(uint32_t(d), uint32_t(d)))
PPC_SPE_LOAD(evlhhossplat, 2, pair(sext16(uint32_t(d)), sext16(uint32_t(d))))
#undef PPC_SPE_LOAD

#define PPC_SPE_STORE(Name, Unit, Value)                                         PPC_SEM(Name) {                                                                  speStore<Unit>(c, w, false, [](uint64_t s) { return uint64_t(Value); });     }                                                                              PPC_SEM(Name##x) {                                                               speStore<Unit>(c, w, true, [](uint64_t s) { return uint64_t(Value); });      }
template <unsigned Unit, class F>
inline void speStore(Ctx &c, uint32_t w, bool indexed, F form) {
  uint64_t v = form(c.cpu->gpr[rt(w)]);
  uint32_t ea = speEa(c, w, indexed, Unit);
  speAlign(c, ea, Unit);
  if (Unit == 8)
    store64(c, ea, v);
  else
    store32(c, ea, uint32_t(v));
}
// s: the source register, all 64 bits.
PPC_SPE_STORE(evstdd, 8, s)
PPC_SPE_STORE(evstdw, 8, s)
PPC_SPE_STORE(evstdh, 8, s)
PPC_SPE_STORE(evstwwe, 4, s >> 32)
PPC_SPE_STORE(evstwwo, 4, uint32_t(s))
PPC_SPE_STORE(evstwhe, 4,
              ((s >> 32) & 0xffff0000u) | ((uint32_t(s) >> 16) & 0xffff))
PPC_SPE_STORE(evstwho, 4, ((s >> 16) & 0xffff0000u) | (s & 0xffff))
#undef PPC_SPE_STORE

// --- SPE integer instructions: two 32-bit words per register, each
// computed on its own; sources are read before rd is written.

inline uint32_t hiWord(uint64_t v) { return uint32_t(v >> 32); }
inline uint32_t loWord(uint64_t v) { return uint32_t(v); }
inline uint64_t gprA(Ctx &c, uint32_t w) { return c.cpu->gpr[ra(w)]; }
inline uint64_t gprB(Ctx &c, uint32_t w) { return c.cpu->gpr[rb(w)]; }
inline void setRd(Ctx &c, uint32_t w, uint64_t v) { c.cpu->gpr[rt(w)] = v; }

/// Applies f(a, b) to the upper and to the lower words.
template <class F> inline uint64_t perWord(uint64_t a, uint64_t b, F f) {
  return pair(f(hiWord(a), hiWord(b)), f(loWord(a), loWord(b)));
}
#define PPC_EV_BINARY(Name, Expr)                                                PPC_SEM(Name) {                                                                  setRd(c, w, perWord(gprA(c, w), gprB(c, w),                                                        [](uint32_t a, uint32_t b) -> uint32_t {                                         (void)b;                                                                       return Expr;                                                                 }));                                                     }
#define PPC_EV_WHOLE(Name, Expr)                                                 PPC_SEM(Name) {                                                                  uint64_t a = gprA(c, w), b = gprB(c, w);                                       setRd(c, w, Expr);                                                           }

inline uint32_t leadingZeros(uint32_t x) { return x ? __builtin_clz(x) : 32; }
inline uint32_t shiftLeft(uint32_t a, uint32_t n) {
  return (n & 63) >= 32 ? 0 : a << (n & 63);
}
inline uint32_t shiftRight(uint32_t a, uint32_t n) {
  return (n & 63) >= 32 ? 0 : a >> (n & 63);
}
inline uint32_t shiftRightSigned(uint32_t a, uint32_t n) {
  unsigned k = (n & 63) >= 32 ? 31 : (n & 63);
  return uint32_t(int32_t(a) >> k);
}
PPC_EV_BINARY(evaddw, a + b)
PPC_EV_BINARY(evsubfw, b - a)
PPC_EV_BINARY(evabs, int32_t(a) < 0 ? 0u - a : a)
PPC_EV_BINARY(evneg, 0u - a)
PPC_EV_BINARY(evextsb, uint32_t(int32_t(int8_t(a))))
PPC_EV_BINARY(evextsh, uint32_t(int32_t(int16_t(a))))
PPC_EV_BINARY(evrndw, (a + 0x8000u) & 0xffff0000u)
PPC_EV_BINARY(evcntlzw, leadingZeros(a))
PPC_EV_BINARY(evcntlsw, leadingZeros(int32_t(a) < 0 ? ~a : a))
PPC_EV_BINARY(evsrwu, shiftRight(a, b))
PPC_EV_BINARY(evsrws, shiftRightSigned(a, b))
PPC_EV_BINARY(evslw, shiftLeft(a, b))
PPC_EV_BINARY(evrlw, rotl(a, b))
PPC_EV_WHOLE(evand, a & b)
PPC_EV_WHOLE(evandc, a & ~b)
PPC_EV_WHOLE(evxor, a ^ b)
PPC_EV_WHOLE(evor, a | b)
PPC_EV_WHOLE(evnor, ~(a | b))
PPC_EV_WHOLE(eveqv, ~(a ^ b))
PPC_EV_WHOLE(evorc, a | ~b)
PPC_EV_WHOLE(evnand, ~(a & b))
PPC_EV_WHOLE(evmergehi, pair(hiWord(a), hiWord(b)))
PPC_EV_WHOLE(evmergelo, pair(loWord(a), loWord(b)))
PPC_EV_WHOLE(evmergehilo, pair(hiWord(a), loWord(b)))
PPC_EV_WHOLE(evmergelohi, pair(loWord(a), hiWord(b)))
#undef PPC_EV_WHOLE
#undef PPC_EV_BINARY

/// The 5-bit immediates.
inline uint32_t uimmAt16(uint32_t w) { return (w >> 16) & 31; }
inline uint32_t uimmAt11(uint32_t w) { return (w >> 11) & 31; }
#define PPC_EV_IMMEDIATE(Name, Source, Expr)                                     PPC_SEM(Name) {                                                                  uint32_t n = Source;                                                           uint64_t v = c.cpu->gpr[Name##Operand(w)];                                     setRd(c, w, pair([&](uint32_t a) { return Expr; }(hiWord(v)),                                 [&](uint32_t a) { return Expr; }(loWord(v))));            }
inline unsigned evaddiwOperand(uint32_t w) { return rb(w); }
inline unsigned evsubifwOperand(uint32_t w) { return rb(w); }
inline unsigned evslwiOperand(uint32_t w) { return ra(w); }
inline unsigned evsrwiuOperand(uint32_t w) { return ra(w); }
inline unsigned evsrwisOperand(uint32_t w) { return ra(w); }
inline unsigned evrlwiOperand(uint32_t w) { return ra(w); }
PPC_EV_IMMEDIATE(evaddiw, uimmAt16(w), a + n)
PPC_EV_IMMEDIATE(evsubifw, uimmAt16(w), a - n)
PPC_EV_IMMEDIATE(evslwi, uimmAt11(w), a << n)
PPC_EV_IMMEDIATE(evsrwiu, uimmAt11(w), a >> n)
PPC_EV_IMMEDIATE(evsrwis, uimmAt11(w), uint32_t(int32_t(a) >> n))
PPC_EV_IMMEDIATE(evrlwi, uimmAt11(w), rotl(a, n))
#undef PPC_EV_IMMEDIATE
PPC_SEM(evsplati) {
  uint32_t v = uint32_t(int32_t(uimmAt16(w) << 27) >> 27);
  setRd(c, w, pair(v, v));
}
PPC_SEM(evsplatfi) {
  uint32_t v = uimmAt16(w) << 27;
  setRd(c, w, pair(v, v));
}

/// CR field crfd from the upper (ch) and lower (cl) word tests.
inline void evCompare(Ctx &c, uint32_t w, bool ch, bool cl) {
  uint32_t nibble = (ch << 3) | (cl << 2) | ((ch | cl) << 1) | (ch & cl);
  unsigned shift = 4 * (7 - ((w >> 23) & 7));
  c.cpu->cr = (c.cpu->cr & ~(0xfu << shift)) | (nibble << shift);
}
#define PPC_EV_COMPARE(Name, Type, Op)                                           PPC_SEM(Name) {                                                                  uint64_t a = gprA(c, w), b = gprB(c, w);                                       evCompare(c, w, Type(hiWord(a)) Op Type(hiWord(b)),                                      Type(loWord(a)) Op Type(loWord(b)));                               }
PPC_EV_COMPARE(evcmpgtu, uint32_t, >)
PPC_EV_COMPARE(evcmpgts, int32_t, >)
PPC_EV_COMPARE(evcmpltu, uint32_t, <)
PPC_EV_COMPARE(evcmplts, int32_t, <)
PPC_EV_COMPARE(evcmpeq, uint32_t, ==)
#undef PPC_EV_COMPARE

PPC_SEM(evsel) {
  unsigned f = w & 7;
  bool ch = (c.cpu->cr >> (31 - 4 * f)) & 1, cl = (c.cpu->cr >> (30 - 4 * f)) & 1;
  uint64_t a = gprA(c, w), b = gprB(c, w);
  setRd(c, w, pair(ch ? hiWord(a) : hiWord(b), cl ? loWord(a) : loWord(b)));
}

/// SPEFSCR after an instruction that can overflow.
constexpr uint32_t SpeOV = 0x00004000, SpeSOV = 0x00008000,
                   SpeOVH = 0x40000000, SpeSOVH = 0x80000000;
inline void speOverflow(Ctx &c, bool ovh, bool ovl) {
  uint32_t v = c.cpu->spefscr & ~(SpeOV | SpeOVH);
  if (ovl)
    v |= SpeOV | SpeSOV;
  if (ovh)
    v |= SpeOVH | SpeSOVH;
  c.cpu->spefscr = v;
}
inline uint32_t divideSigned(uint32_t a, uint32_t b, bool &ov) {
  int32_t x = int32_t(a), y = int32_t(b);
  ov = true;
  if (y == 0)
    return x < 0 ? 0x80000000u : 0x7fffffffu;
  if (y == -1 && a == 0x80000000u)
    return 0x7fffffffu;
  ov = false;
  return uint32_t(x / y);
}
inline uint32_t divideUnsigned(uint32_t a, uint32_t b, bool &ov) {
  ov = b == 0;
  return ov ? 0xffffffffu : a / b;
}
#define PPC_EV_DIVIDE(Name, Divide)                                              PPC_SEM(Name) {                                                                  uint64_t a = gprA(c, w), b = gprB(c, w);                                       bool ovh, ovl;                                                                 uint32_t h = Divide(hiWord(a), hiWord(b), ovh);                                uint32_t l = Divide(loWord(a), loWord(b), ovl);                                setRd(c, w, pair(h, l));                                                       speOverflow(c, ovh, ovl);                                                    }
PPC_EV_DIVIDE(evdivws, divideSigned)
PPC_EV_DIVIDE(evdivwu, divideUnsigned)
#undef PPC_EV_DIVIDE

// The accumulator forms: rd and ACC receive the result.
inline uint32_t addSignedSat(uint32_t acc, uint32_t r, bool &ov) {
  int64_t t = int64_t(int32_t(acc)) + int32_t(r);
  ov = t < INT32_MIN || t > INT32_MAX;
  return uint32_t(t < INT32_MIN ? INT32_MIN : t > INT32_MAX ? INT32_MAX : t);
}
inline uint32_t subSignedSat(uint32_t acc, uint32_t r, bool &ov) {
  int64_t t = int64_t(int32_t(acc)) - int32_t(r);
  ov = t < INT32_MIN || t > INT32_MAX;
  return uint32_t(t < INT32_MIN ? INT32_MIN : t > INT32_MAX ? INT32_MAX : t);
}
inline uint32_t addUnsignedSat(uint32_t acc, uint32_t r, bool &ov) {
  uint64_t t = uint64_t(acc) + r;
  ov = t > 0xffffffffu;
  return ov ? 0xffffffffu : uint32_t(t);
}
inline uint32_t subUnsignedSat(uint32_t acc, uint32_t r, bool &ov) {
  ov = r > acc;
  return ov ? 0 : acc - r;
}
#define PPC_EV_ACCUMULATE_SAT(Name, Op)                                          PPC_SEM(Name) {                                                                  uint64_t acc = c.cpu->acc, a = gprA(c, w);                                     bool ovh, ovl;                                                                 uint32_t h = Op(hiWord(acc), hiWord(a), ovh);                                  uint32_t l = Op(loWord(acc), loWord(a), ovl);                                  setRd(c, w, pair(h, l));                                                       c.cpu->acc = pair(h, l);                                                       speOverflow(c, ovh, ovl);                                                    }
PPC_EV_ACCUMULATE_SAT(evaddssiaaw, addSignedSat)
PPC_EV_ACCUMULATE_SAT(evsubfssiaaw, subSignedSat)
PPC_EV_ACCUMULATE_SAT(evaddusiaaw, addUnsignedSat)
PPC_EV_ACCUMULATE_SAT(evsubfusiaaw, subUnsignedSat)
#undef PPC_EV_ACCUMULATE_SAT
#define PPC_EV_ACCUMULATE(Name, Op)                                              PPC_SEM(Name) {                                                                  uint64_t acc = c.cpu->acc, a = gprA(c, w);                                     uint64_t v = pair(hiWord(acc) Op hiWord(a), loWord(acc) Op loWord(a));        setRd(c, w, v);                                                                c.cpu->acc = v;                                                              }
PPC_EV_ACCUMULATE(evaddumiaaw, +)
PPC_EV_ACCUMULATE(evaddsmiaaw, +)
PPC_EV_ACCUMULATE(evsubfumiaaw, -)
PPC_EV_ACCUMULATE(evsubfsmiaaw, -)
#undef PPC_EV_ACCUMULATE
PPC_SEM(evmra) {
  uint64_t a = gprA(c, w);
  c.cpu->acc = a;
  setRd(c, w, a);
}

inline uint32_t bitReverse32(uint32_t x) {
  x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
  x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
  x = ((x >> 4) & 0x0f0f0f0fu) | ((x & 0x0f0f0f0fu) << 4);
  return __builtin_bswap32(x);
}
/// Bit-reversed increment of the lower word; the upper word of rd stays.
PPC_SEM(brinc) {
  uint32_t mask = loWord(gprB(c, w)) & 0xffff, a = loWord(gprA(c, w));
  uint32_t d = bitReverse32(bitReverse32(a | ~mask) + 1);
  c.set(rt(w), (a & 0xffff0000u) | (d & mask));
}

// --- SPE multiplies: one family whose members differ by the choices their
// names spell: operand size and halfword, guard, product part, signedness,
// saturation, fraction and accumulation.

enum class EvmSize { Half, Word };
enum class EvmHalf { NoHalf, Even, Odd };
enum class EvmPart { NoPart, High, Low, Double };
enum class EvmAcc { None, Set, AddWords, SubWords, Add64, Sub64 };

/// The selected halfword of a word, extended by signedness.
template <EvmHalf H, bool Signed> inline int64_t evmHalf(uint32_t x) {
  uint32_t h = H == EvmHalf::Even ? x >> 16 : x & 0xffff;
  return Signed ? int64_t(int16_t(h)) : int64_t(h);
}
inline int64_t evmWord(uint32_t x, bool isSigned) {
  return isSigned ? int64_t(int32_t(x)) : int64_t(x);
}

/// One word position of a per-word member: the word of rd, and the
/// overflow indication of that word.
template <EvmSize S, EvmHalf H, EvmPart P, bool Signed, bool Sat, bool Frac,
          EvmAcc Acc>
inline uint32_t evmPerWord(uint32_t a, uint32_t b, uint32_t c, bool &ov) {
  bool m = false;
  uint32_t p;
  if constexpr (S == EvmSize::Half) {
    int64_t x = evmHalf<H, Signed>(a), y = evmHalf<H, Signed>(b);
    if constexpr (Frac) {
      if (Sat && x == -32768 && y == -32768) {
        p = 0x7fffffffu;
        m = true;
      } else {
        p = uint32_t(uint64_t(x * y) << 1);
      }
    } else {
      p = uint32_t(x * y);
    }
  } else if constexpr (P == EvmPart::High) {
    uint64_t q;
    if constexpr (Frac) {
      if (Sat && a == 0x80000000u && b == 0x80000000u) {
        q = 0x7fffffffffffffffull;
        m = true;
      } else {
        q = uint64_t(int64_t(int32_t(a)) * int32_t(b)) << 1;
      }
    } else if constexpr (Signed) {
      q = uint64_t(int64_t(int32_t(a)) * int32_t(b));
    } else {
      q = uint64_t(a) * b;
    }
    p = uint32_t(q >> 32);
  } else {
    p = a * b; // the low word of the product, whatever the signedness
  }
  ov = m;
  if constexpr (Acc == EvmAcc::AddWords || Acc == EvmAcc::SubWords) {
    constexpr bool add = Acc == EvmAcc::AddWords;
    if constexpr (!Sat) {
      return add ? c + p : c - p;
    } else if constexpr (Signed) {
      int64_t t = add ? int64_t(int32_t(c)) + int32_t(p)
                      : int64_t(int32_t(c)) - int32_t(p);
      bool over = t < INT32_MIN || t > INT32_MAX;
      ov = m || over;
      return uint32_t(t < INT32_MIN ? INT32_MIN : t > INT32_MAX ? INT32_MAX : t);
    } else if constexpr (add) {
      uint64_t t = uint64_t(c) + p;
      ov = t > 0xffffffffu;
      return ov ? 0xffffffffu : uint32_t(t);
    } else {
      ov = p > c;
      return ov ? 0 : c - p;
    }
  } else {
    return p;
  }
}

template <EvmSize S, EvmHalf H, bool Guard, EvmPart P, bool Signed, bool Sat,
          bool Frac, EvmAcc Acc>
inline void evm(Ctx &c, uint32_t w) {
  uint64_t a = gprA(c, w), b = gprB(c, w), acc = c.cpu->acc;
  constexpr bool doubleword = Guard || P == EvmPart::Double;
  if constexpr (!doubleword) {
    bool ovh, ovl;
    uint32_t hi = evmPerWord<S, H, P, Signed, Sat, Frac, Acc>(
        hiWord(a), hiWord(b), hiWord(acc), ovh);
    uint32_t lo = evmPerWord<S, H, P, Signed, Sat, Frac, Acc>(
        loWord(a), loWord(b), loWord(acc), ovl);
    uint64_t d = pair(hi, lo);
    setRd(c, w, d);
    if constexpr (Acc != EvmAcc::None)
      c.cpu->acc = d;
    if constexpr (Sat)
      speOverflow(c, ovh, ovl);
  } else {
    uint32_t x = loWord(a), y = loWord(b);
    uint64_t q;
    bool m = false;
    if constexpr (Guard) {
      int64_t prod = evmHalf<H, Signed>(x) * evmHalf<H, Signed>(y);
      q = Frac ? uint64_t(prod) << 1 : uint64_t(prod);
    } else if constexpr (Frac) {
      if (Sat && x == 0x80000000u && y == 0x80000000u) {
        q = 0x7fffffffffffffffull;
        m = true;
      } else {
        q = uint64_t(int64_t(int32_t(x)) * int32_t(y)) << 1;
      }
    } else {
      q = Signed ? uint64_t(int64_t(int32_t(x)) * int32_t(y)) : uint64_t(x) * y;
    }
    uint64_t d = q;
    bool accOverflow = false;
    if constexpr (Acc == EvmAcc::Add64) {
      d = acc + q;
      accOverflow = __builtin_add_overflow(int64_t(acc), int64_t(q),
                                           reinterpret_cast<int64_t *>(&d));
    } else if constexpr (Acc == EvmAcc::Sub64) {
      d = acc - q;
      accOverflow = __builtin_sub_overflow(int64_t(acc), int64_t(q),
                                           reinterpret_cast<int64_t *>(&d));
    }
    setRd(c, w, d);
    if constexpr (Acc != EvmAcc::None)
      c.cpu->acc = d;
    if constexpr (Sat) {
      uint32_t v = c.cpu->spefscr & ~(SpeOV | SpeOVH);
      if (m)
        v |= SpeOV | SpeSOV;
      if (accOverflow)
        v |= SpeSOV;
      c.cpu->spefscr = v;
    }
  }
}

#define PPC_EVM(Name, Size, Half, Guard, Part, Signed, Sat, Frac, Acc)         \
  PPC_SEM(Name) {                                                              \
    evm<EvmSize::Size, EvmHalf::Half, Guard, EvmPart::Part, Signed, Sat, Frac, \
        EvmAcc::Acc>(c, w);                                                    \
  }
PPC_EVM(evmhessf, Half, Even, 0, NoPart, 1, 1, 1, None)
PPC_EVM(evmhossf, Half, Odd, 0, NoPart, 1, 1, 1, None)
PPC_EVM(evmheumi, Half, Even, 0, NoPart, 0, 0, 0, None)
PPC_EVM(evmhesmi, Half, Even, 0, NoPart, 1, 0, 0, None)
PPC_EVM(evmhesmf, Half, Even, 0, NoPart, 1, 0, 1, None)
PPC_EVM(evmhoumi, Half, Odd, 0, NoPart, 0, 0, 0, None)
PPC_EVM(evmhosmi, Half, Odd, 0, NoPart, 1, 0, 0, None)
PPC_EVM(evmhosmf, Half, Odd, 0, NoPart, 1, 0, 1, None)
PPC_EVM(evmhessfa, Half, Even, 0, NoPart, 1, 1, 1, Set)
PPC_EVM(evmhossfa, Half, Odd, 0, NoPart, 1, 1, 1, Set)
PPC_EVM(evmheumia, Half, Even, 0, NoPart, 0, 0, 0, Set)
PPC_EVM(evmhesmia, Half, Even, 0, NoPart, 1, 0, 0, Set)
PPC_EVM(evmhesmfa, Half, Even, 0, NoPart, 1, 0, 1, Set)
PPC_EVM(evmhoumia, Half, Odd, 0, NoPart, 0, 0, 0, Set)
PPC_EVM(evmhosmia, Half, Odd, 0, NoPart, 1, 0, 0, Set)
PPC_EVM(evmhosmfa, Half, Odd, 0, NoPart, 1, 0, 1, Set)
PPC_EVM(evmheusiaaw, Half, Even, 0, NoPart, 0, 1, 0, AddWords)
PPC_EVM(evmhessiaaw, Half, Even, 0, NoPart, 1, 1, 0, AddWords)
PPC_EVM(evmhessfaaw, Half, Even, 0, NoPart, 1, 1, 1, AddWords)
PPC_EVM(evmhousiaaw, Half, Odd, 0, NoPart, 0, 1, 0, AddWords)
PPC_EVM(evmhossiaaw, Half, Odd, 0, NoPart, 1, 1, 0, AddWords)
PPC_EVM(evmhossfaaw, Half, Odd, 0, NoPart, 1, 1, 1, AddWords)
PPC_EVM(evmheumiaaw, Half, Even, 0, NoPart, 0, 0, 0, AddWords)
PPC_EVM(evmhesmiaaw, Half, Even, 0, NoPart, 1, 0, 0, AddWords)
PPC_EVM(evmhesmfaaw, Half, Even, 0, NoPart, 1, 0, 1, AddWords)
PPC_EVM(evmhoumiaaw, Half, Odd, 0, NoPart, 0, 0, 0, AddWords)
PPC_EVM(evmhosmiaaw, Half, Odd, 0, NoPart, 1, 0, 0, AddWords)
PPC_EVM(evmhosmfaaw, Half, Odd, 0, NoPart, 1, 0, 1, AddWords)
PPC_EVM(evmheusianw, Half, Even, 0, NoPart, 0, 1, 0, SubWords)
PPC_EVM(evmhessianw, Half, Even, 0, NoPart, 1, 1, 0, SubWords)
PPC_EVM(evmhessfanw, Half, Even, 0, NoPart, 1, 1, 1, SubWords)
PPC_EVM(evmhousianw, Half, Odd, 0, NoPart, 0, 1, 0, SubWords)
PPC_EVM(evmhossianw, Half, Odd, 0, NoPart, 1, 1, 0, SubWords)
PPC_EVM(evmhossfanw, Half, Odd, 0, NoPart, 1, 1, 1, SubWords)
PPC_EVM(evmheumianw, Half, Even, 0, NoPart, 0, 0, 0, SubWords)
PPC_EVM(evmhesmianw, Half, Even, 0, NoPart, 1, 0, 0, SubWords)
PPC_EVM(evmhesmfanw, Half, Even, 0, NoPart, 1, 0, 1, SubWords)
PPC_EVM(evmhoumianw, Half, Odd, 0, NoPart, 0, 0, 0, SubWords)
PPC_EVM(evmhosmianw, Half, Odd, 0, NoPart, 1, 0, 0, SubWords)
PPC_EVM(evmhosmfanw, Half, Odd, 0, NoPart, 1, 0, 1, SubWords)
PPC_EVM(evmhegumiaa, Half, Even, 1, NoPart, 0, 0, 0, Add64)
PPC_EVM(evmhegsmiaa, Half, Even, 1, NoPart, 1, 0, 0, Add64)
PPC_EVM(evmhegsmfaa, Half, Even, 1, NoPart, 1, 0, 1, Add64)
PPC_EVM(evmhogumiaa, Half, Odd, 1, NoPart, 0, 0, 0, Add64)
PPC_EVM(evmhogsmiaa, Half, Odd, 1, NoPart, 1, 0, 0, Add64)
PPC_EVM(evmhogsmfaa, Half, Odd, 1, NoPart, 1, 0, 1, Add64)
PPC_EVM(evmhegumian, Half, Even, 1, NoPart, 0, 0, 0, Sub64)
PPC_EVM(evmhegsmian, Half, Even, 1, NoPart, 1, 0, 0, Sub64)
PPC_EVM(evmhegsmfan, Half, Even, 1, NoPart, 1, 0, 1, Sub64)
PPC_EVM(evmhogumian, Half, Odd, 1, NoPart, 0, 0, 0, Sub64)
PPC_EVM(evmhogsmian, Half, Odd, 1, NoPart, 1, 0, 0, Sub64)
PPC_EVM(evmhogsmfan, Half, Odd, 1, NoPart, 1, 0, 1, Sub64)
PPC_EVM(evmwhssf, Word, NoHalf, 0, High, 1, 1, 1, None)
PPC_EVM(evmwhumi, Word, NoHalf, 0, High, 0, 0, 0, None)
PPC_EVM(evmwhsmi, Word, NoHalf, 0, High, 1, 0, 0, None)
PPC_EVM(evmwhsmf, Word, NoHalf, 0, High, 1, 0, 1, None)
PPC_EVM(evmwhssfa, Word, NoHalf, 0, High, 1, 1, 1, Set)
PPC_EVM(evmwhumia, Word, NoHalf, 0, High, 0, 0, 0, Set)
PPC_EVM(evmwhsmia, Word, NoHalf, 0, High, 1, 0, 0, Set)
PPC_EVM(evmwhsmfa, Word, NoHalf, 0, High, 1, 0, 1, Set)
PPC_EVM(evmwlumi, Word, NoHalf, 0, Low, 0, 0, 0, None)
PPC_EVM(evmwlumia, Word, NoHalf, 0, Low, 0, 0, 0, Set)
PPC_EVM(evmwlusiaaw, Word, NoHalf, 0, Low, 0, 1, 0, AddWords)
PPC_EVM(evmwlssiaaw, Word, NoHalf, 0, Low, 1, 1, 0, AddWords)
PPC_EVM(evmwlumiaaw, Word, NoHalf, 0, Low, 0, 0, 0, AddWords)
PPC_EVM(evmwlsmiaaw, Word, NoHalf, 0, Low, 1, 0, 0, AddWords)
PPC_EVM(evmwlusianw, Word, NoHalf, 0, Low, 0, 1, 0, SubWords)
PPC_EVM(evmwlssianw, Word, NoHalf, 0, Low, 1, 1, 0, SubWords)
PPC_EVM(evmwlumianw, Word, NoHalf, 0, Low, 0, 0, 0, SubWords)
PPC_EVM(evmwlsmianw, Word, NoHalf, 0, Low, 1, 0, 0, SubWords)
PPC_EVM(evmwssf, Word, NoHalf, 0, Double, 1, 1, 1, None)
PPC_EVM(evmwumi, Word, NoHalf, 0, Double, 0, 0, 0, None)
PPC_EVM(evmwsmi, Word, NoHalf, 0, Double, 1, 0, 0, None)
PPC_EVM(evmwsmf, Word, NoHalf, 0, Double, 1, 0, 1, None)
PPC_EVM(evmwssfa, Word, NoHalf, 0, Double, 1, 1, 1, Set)
PPC_EVM(evmwumia, Word, NoHalf, 0, Double, 0, 0, 0, Set)
PPC_EVM(evmwsmia, Word, NoHalf, 0, Double, 1, 0, 0, Set)
PPC_EVM(evmwsmfa, Word, NoHalf, 0, Double, 1, 0, 1, Set)
PPC_EVM(evmwssfaa, Word, NoHalf, 0, Double, 1, 1, 1, Add64)
PPC_EVM(evmwumiaa, Word, NoHalf, 0, Double, 0, 0, 0, Add64)
PPC_EVM(evmwsmiaa, Word, NoHalf, 0, Double, 1, 0, 0, Add64)
PPC_EVM(evmwsmfaa, Word, NoHalf, 0, Double, 1, 0, 1, Add64)
PPC_EVM(evmwssfan, Word, NoHalf, 0, Double, 1, 1, 1, Sub64)
PPC_EVM(evmwumian, Word, NoHalf, 0, Double, 0, 0, 0, Sub64)
PPC_EVM(evmwsmian, Word, NoHalf, 0, Double, 1, 0, 0, Sub64)
PPC_EVM(evmwsmfan, Word, NoHalf, 0, Double, 1, 0, 1, Sub64)
#undef PPC_EVM

>>>>>>> s63-ppc750
/// The alignment interrupt of the multiple-word accesses.
inline void alignWord(Ctx &c, uint32_t ea, uint32_t esr) {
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
inline bool amongStringRegisters(unsigned first, unsigned k, unsigned r) {
  return ((r - first) & 31) < k;
}
inline void illegalStringForm(Ctx &c) {
  c.sync();
  emu__raiseProgramInterruptNow(c.cpu, EsrPIL >> 24);
}
inline void loadString(Ctx &c, uint32_t w, uint32_t ea, unsigned n) {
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
inline void storeString(Ctx &c, uint32_t w, uint32_t ea, unsigned n) {
  unsigned first = rt(w);
  for (unsigned i = 0; i < n; ++i) {
    uint32_t v = c.r((first + i / 4) & 31);
    store8(c, ea + i, uint8_t(v >> (24 - 8 * (i % 4))));
  }
}
inline unsigned immediateCount(uint32_t w) {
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
#define PPC_NO_EFFECT(Name) PPC_SEM(Name) {}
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
inline bool branchTaken(cpu_t *cpu, uint32_t w, bool mayDecrement) {
  unsigned bo = (w >> 21) & 31, bi = (w >> 16) & 31;
  bool ctrOk = true;
  if (mayDecrement && !(bo & 0x04)) {
    --cpu->ctr;
    ctrOk = (cpu->ctr != 0) != bool(bo & 0x02);
  }
  bool condOk = (bo & 0x10) || crBit(cpu, bi) == ((bo >> 3) & 1);
  return ctrOk && condOk;
}

inline uint32_t liDisp(uint32_t w) { return uint32_t(int32_t(w << 6) >> 6) & ~3u; }
inline uint32_t bdDisp(uint32_t w) { return uint32_t(int32_t(int16_t(w & 0xfffc))); }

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
inline void returnFrom(Ctx &c, const uint32_t *pair, uint32_t kept) {
  if (privileged(c))
    return;
  uint32_t target = pair[0] & ~3u;
  writeMsr(c, (pair[1] & ~kept) | (c.cpu->msr & kept));
  c.cpu->pc = target;
  c.cpu->JmpTarget = target;
  c.ip = &c.cpu->RebindPC;
}
PPC_TRANSFER(rfi) { returnFrom(c, c.cpu->srr, 0x783F0000u); }
PPC_TRANSFER(rfci) { returnFrom(c, c.cpu->csrr, 0x783F0000u); }
PPC_TRANSFER(rfmci) { returnFrom(c, c.cpu->mcsrr, 0); }

PPC_SEM(sc) {
  c.sync();
  emu__raiseSyscallNow(c.cpu);
}

/// The trap condition of tw and twi.
inline bool trapCondition(uint32_t w, uint32_t a, uint32_t b) {
  unsigned to = (w >> 21) & 31;
  return ((to & 0x10) && int32_t(a) < int32_t(b)) ||
         ((to & 0x08) && int32_t(a) > int32_t(b)) || ((to & 0x04) && a == b) ||
         ((to & 0x02) && a < b) || ((to & 0x01) && a > b);
}
inline void trapIf(Ctx &c, bool condition) {
  if (!condition)
    return;
  c.sync();
  emu__raiseProgramInterruptNow(c.cpu, EsrPTR >> 24);
}
PPC_SEM(tw) { trapIf(c, trapCondition(w, c.r(ra(w)), c.r(rb(w)))); }
PPC_SEM(twi) { trapIf(c, trapCondition(w, c.r(ra(w)), simm(w))); }

// --- System registers.

inline uint32_t sprNumber(uint32_t w) {
  return ((w >> 6) & 0x3e0) | ((w >> 16) & 0x1f);
}
/// The checks of the move instructions: an unknown number is illegal, a
/// number above 9 is privileged in problem state.
inline void checkSpr(Ctx &c, uint32_t n, bool valid) {
  if (!valid) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu, EsrPIL >> 24);
  }
  if (n > 9 && (c.cpu->msr & MsrPR)) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu, EsrPPR >> 24);
  }
}
PPC_SEM(mfspr) {
  uint32_t n = sprNumber(w);
  checkSpr(c, n, spr_isValidId(c.cpu, n));
  c.sync(); // the time base reads the step count
  c.set(rt(w), spr_get(c.cpu, n));
}
PPC_SEM(mtspr) {
  uint32_t n = sprNumber(w);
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
    emu__raiseProgramInterruptNow(c.cpu, ((tbr & 0x10) ? EsrPPR : EsrPIL) >> 24);
  }
  c.sync();
  uint64_t tb = emu__readTimeBase(c.cpu);
  c.set(rt(w), tbr == 269 ? uint32_t(tb >> 32) : uint32_t(tb));
}
/// A performance-monitor number with bit 4 set is privileged; an unknown
/// one is illegal, or privileged in problem state when it has that bit.
inline void checkPmr(Ctx &c, uint32_t n) {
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
PPC_SEM(mtmsr) {
  if (!privileged(c))
    writeMsr(c, c.r(rt(w)));
}
PPC_SEM(wrtee) {
  if (!privileged(c))
    writeMsr(c, (c.cpu->msr & ~MsrEE) | (c.r(rt(w)) & MsrEE));
}
PPC_SEM(wrteei) {
  if (!privileged(c))
    writeMsr(c, (c.cpu->msr & ~MsrEE) | (w & MsrEE));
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

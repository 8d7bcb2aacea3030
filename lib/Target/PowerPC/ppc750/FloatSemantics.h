//===- FloatSemantics.h - The 750's floating-point instructions -*- C++ -*-===//
//
// Loads and stores, register and FPSCR moves, and the arithmetic,
// multiply-add, square root, estimate, select, round-to-single, integer
// conversion and compare instructions, on the shared binary32/binary64 core
// with the 750's NaN rules (the fused multiply-add is built here on its
// rounding). Computational instructions check MSR[FP] first and end with
// the record form and the enabled-exception check. A single-precision
// value goes into a register through the single store and comes out
// through the single view, both exact bit operations here.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_FLOATSEMANTICS_H
#define VORN_TARGET_POWERPC_PPC750_FLOATSEMANTICS_H

#include "Target/Common/SoftFloat/Arithmetic.h"
#include "Target/Common/SoftFloat/Conversions.h"
#include "Target/Common/SoftFloat/Compare.h"
#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/FpscrHelpers.h"
#include "Target/PowerPC/Common/Interpreter/Semantics.h"
#include "Target/PowerPC/Common/RuntimeSupport.h"
#include "Target/PowerPC/ppc750/ClassicInterrupts.h"
#include "Target/PowerPC/ppc750/SingleFormat.h"

namespace vorn {
namespace powerpc {
namespace interp {

/// Word accesses: one access when aligned, else bytes (reads ascending,
/// writes from the highest address down).
inline uint32_t fpLoad32(Ctx &c, uint32_t a) {
  if (!(a & 3))
    return load32(c, a);
  // Big-endian assembly: each byte pushes the earlier ones up by eight bits, so the byte at a ends
  // on top. Bytes 3F 80 00 00 give 0x3F800000.
  uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i)
    v = (v << 8) | load8(c, a + i);
  return v;
}
inline void fpStore32(Ctx &c, uint32_t a, uint32_t v) {
  if (!(a & 3)) {
    store32(c, a, v);
    return;
  }
  // The shift runs after each store, so the low byte goes to the highest address. For 0x11223344,
  // 0x44 goes to a + 3 first and 0x11 to a last.
  for (unsigned i = 4; i-- > 0; v >>= 8)
    store8(c, a + i, uint8_t(v));
}
/// Doubleword accesses: two words (high first on reads, low first on
/// writes) when a multiple of 8, else bytes.
inline uint64_t fpLoad64(Ctx &c, uint32_t a) {
  // An address that is a multiple of 4 but not of 8, such as 0x1004, also takes the byte path.
  if (!(a & 7)) {
    // hi has to be 64 bits wide already, because shifting a 32-bit value left by 32 is undefined.
    uint64_t hi = load32(c, a);
    return (hi << 32) | load32(c, a + 4);
  }
  uint64_t v = 0;
  for (unsigned i = 0; i < 8; ++i)
    v = (v << 8) | load8(c, a + i);
  return v;
}
inline void fpStore64(Ctx &c, uint32_t a, uint64_t v) {
  if (!(a & 7)) {
    store32(c, a + 4, uint32_t(v));
    store32(c, a, uint32_t(v >> 32));
    return;
  }
  for (unsigned i = 8; i-- > 0; v >>= 8)
    store8(c, a + i, uint8_t(v));
}

/// The update forms with rA = 0 are invalid: illegal before any access.
inline void fpUpdateForm(Ctx &c, uint32_t w) {
  // The test is on the register number in the instruction, not on the contents of r0.
  if (ra(w) == 0) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu, EsrPIL >> 24);
  }
}

// Specializes Sem for one form and leaves the definition of run open, so each use is followed by
// the body in braces. Inside it, c is the context and w the instruction word.
#define PPC_FP_SEM(Name)                                                       \
  template <> struct Sem<FormId::Name> {                                       \
    static constexpr bool Defined = true;                                      \
    static constexpr bool Transfers = false;                                   \
    static inline void run(Ctx &c, uint32_t w);                                \
  };                                                                           \
  inline void Sem<FormId::Name>::run([[maybe_unused]] Ctx &c,                  \
                                     [[maybe_unused]] uint32_t w)

// Value is an expression expanded after ea is set, so it may use c, w and ea. The access comes
// before both register writes: if it leaves through an exception, rA and the target FPR still hold
// their old values. The store macro below keeps the same order for rA.
#define PPC_FP_LOAD(Name, Ea, Update, Value)                                   \
  PPC_FP_SEM(Name) {                                                           \
    if (Update)                                                                \
      fpUpdateForm(c, w);                                                      \
    uint32_t ea = Ea(c, w);                                                    \
    uint64_t v = Value;                                                        \
    if (Update)                                                                \
      c.set(ra(w), ea);                                                        \
    c.cpu->fpr[rt(w)] = v;                                                     \
  }
// Token pasting yields the four addressing forms. The stem lfs gives lfs, lfsu, lfsx and lfsux,
// and the two with a u write ea back to rA.
#define PPC_FP_LOADS(Stem, Value)                                              \
  PPC_FP_LOAD(Stem, dEa, false, Value)                                         \
  PPC_FP_LOAD(Stem##u, dEaUpdate, true, Value)                                 \
  PPC_FP_LOAD(Stem##x, xEa, false, Value)                                      \
  PPC_FP_LOAD(Stem##ux, xEaUpdate, true, Value)
PPC_FP_LOADS(lfs, singleStore(fpLoad32(c, ea)))
PPC_FP_LOADS(lfd, fpLoad64(c, ea))
#undef PPC_FP_LOADS
#undef PPC_FP_LOAD

#define PPC_FP_STORE(Name, Ea, Update, Store)                                  \
  PPC_FP_SEM(Name) {                                                           \
    if (Update)                                                                \
      fpUpdateForm(c, w);                                                      \
    uint32_t ea = Ea(c, w);                                                    \
    uint64_t s = c.cpu->fpr[rt(w)];                                            \
    Store;                                                                     \
    if (Update)                                                                \
      c.set(ra(w), ea);                                                        \
  }
#define PPC_FP_STORES(Stem, Store)                                             \
  PPC_FP_STORE(Stem, dEa, false, Store)                                        \
  PPC_FP_STORE(Stem##u, dEaUpdate, true, Store)                                \
  PPC_FP_STORE(Stem##x, xEa, false, Store)                                     \
  PPC_FP_STORE(Stem##ux, xEaUpdate, true, Store)
PPC_FP_STORES(stfs, fpStore32(c, ea, singleView(s)))
PPC_FP_STORES(stfd, fpStore64(c, ea, s))
PPC_FP_STORE(stfiwx, xEa, false, fpStore32(c, ea, uint32_t(s)))
#undef PPC_FP_STORES
#undef PPC_FP_STORE

/// The FP-available check of the computational instructions.
inline void fpAvailable(Ctx &c) {
  // There is no result for the caller to test, and the callers read and write registers as soon as
  // this returns, so leaving the instruction is up to the raise. That is why it must be the first
  // step of each of them.
  if (!(c.cpu->msr & MsrFP)) {
    c.sync();
    emu__raiseFPUnavailableNow(c.cpu);
  }
}
/// The record forms' CR field 1 = FPSCR field 0.
inline void fpRecord(Ctx &c) {
  ppc_setCrFieldNibbleHW(c.cpu, 1, ppc_getFpscrFieldNibble(c.cpu, 0));
}
/// The enabled-exception check, after the instruction's effects.
inline void fpEnabledCheck(Ctx &c) {
  // By now the target register, FPSCR and, for record forms, CR1 are written, so a handler sees
  // the finished instruction rather than its starting state.
  if (emu__ppc_isFpuExceptionTriggered(c.cpu)) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu, ppc750::ReasonFloatingPointEnabled);
  }
}

// f maps the raw 64-bit image of frB to that of the target. No arithmetic is involved: NaNs are
// not quieted and the result class in FPSCR stays as it was; only FI is cleared.
template <bool Record, class F> inline void fpMove(Ctx &c, uint32_t w, F f) {
  fpAvailable(c);
  c.cpu->fpr[rt(w)] = f(c.cpu->fpr[rb(w)]);
  c.cpu->fpscr &= ~fpscr::FI;
  if (Record)
    fpRecord(c);
  fpEnabledCheck(c);
}
constexpr uint64_t FpSignBit = 1ull << 63;
// Value is an expression in b, the operand's bits. The suffix _ names the plain form and lk the
// record form.
#define PPC_FP_MOVE(Stem, Value)                                               \
  PPC_FP_SEM(Stem##_) {                                                        \
    fpMove<false>(c, w, [](uint64_t b) { return Value; });                     \
  }                                                                            \
  PPC_FP_SEM(Stem##lk) {                                                       \
    fpMove<true>(c, w, [](uint64_t b) { return Value; });                      \
  }
PPC_FP_MOVE(fmr, b)
PPC_FP_MOVE(fneg, b ^ FpSignBit)
PPC_FP_MOVE(fabs, b & ~FpSignBit)
PPC_FP_MOVE(fnabs, b | FpSignBit)
#undef PPC_FP_MOVE

// FPSCR moves: no FP-available and no enabled-exception check.
template <bool Record> inline void fpMffs(Ctx &c, uint32_t w) {
  // FPSCR is 32 bits wide, so the upper word of the target becomes zero.
  c.cpu->fpr[rt(w)] = c.cpu->fpscr;
  if (Record)
    fpRecord(c);
}
template <bool Record> inline void fpMtfsf(Ctx &c, uint32_t w) {
  // The mask FM sits in bits 17 to 24 of the instruction word, and its top bit selects field 0,
  // the most significant nibble. With src = 0x12345678, FM = 0x80 gives i = 0 and a shift of 28,
  // which leaves 1; FM = 0x01 gives i = 7 and no shift, so the low nibble is 8.
  uint32_t src = uint32_t(c.cpu->fpr[rb(w)]), fm = (w >> 17) & 0xFF;
  for (unsigned i = 0; i < 8; ++i)
    if (fm & (0x80u >> i))
      ppc_setFpscrFieldNibbleHW(c.cpu, i, src >> (28 - 4 * i), true);
  if (Record)
    fpRecord(c);
}
PPC_FP_SEM(mffs_) { fpMffs<false>(c, w); }
PPC_FP_SEM(mffslk) { fpMffs<true>(c, w); }
PPC_FP_SEM(mtfsf_) { fpMtfsf<false>(c, w); }
PPC_FP_SEM(mtfsflk) { fpMtfsf<true>(c, w); }

// --- Arithmetic: the shared binary32/binary64 core with the 750's NaN
// rules: invalid for every NaN operand, the first NaN operand quieted,
// default NaN positive and quiet with a zero payload.

namespace sfc = ::vorn::softfloat::core;
using sfc::F32;
using sfc::F64;

// A policy class: the shared core takes it as a template argument and calls it when an operand is
// a NaN or an invalid operation needs a result.
struct Ppc750Nan {
  // For binary32 this is 0x7F800000 | 0x00400000 = 0x7FC00000.
  template <class F> static typename F::Bits defaultNaN() {
    return F::Infinity | F::QuietBit;
  }
  template <class F>
  static typename F::Bits propagate(typename F::Bits a, typename F::Bits b,
                                    uint8_t &flags) {
    flags |= softfloat::FlagInvalid;
    // At least one operand has to be a NaN. When a is not, b is taken without a test, and an
    // ordinary number would be turned into a different value.
    return (F::isNaN(a) ? a : b) | F::QuietBit;
  }
  template <class F>
  static typename F::Bits propagate(typename F::Bits a, uint8_t &flags) {
    flags |= softfloat::FlagInvalid;
    return a | F::QuietBit;
  }
};

// The multiplies take their second factor from this field, in bits 6 to 10, and not from rB.
inline unsigned frc(uint32_t w) { return (w >> 6) & 31; }
inline softfloat::RoundingMode fpRounding(cpu_t *cpu) {
  // The cast relies on the enumerators having the same values as the RN field: 0 nearest, 1 toward
  // zero, 2 up, 3 down.
  return softfloat::RoundingMode(cpu->fpscr & fpscr::RN);
}

/// A VX bit, then the summary evaluation.
inline void fpSetVx(cpu_t *cpu, uint32_t bit) {
  cpu->fpscr |= bit;
  ppc_evalFpscrSummaryFields(cpu, false);
}
/// The flag merge: inexact, zero divide, underflow and overflow into XX,
/// ZX, UX and OX (FX for a new one), inexact into FI.
inline void fpMerge(cpu_t *cpu, uint8_t flags) {
  // The four low flags are in the same order as the FPSCR bits, so one shift places them all: flag
  // bit 0 lands in bit 25, which is XX. The invalid flag is masked off here, and the callers turn
  // it into a specific VX bit.
  uint32_t bits = uint32_t(flags & 0xF) << 25;
  // This must be worked out before the bits are merged, since afterwards none would look new. An
  // exception bit that is already set does not set FX again. XX, ZX, UX and OX are sticky, while
  // FI follows the latest instruction in both directions.
  bool fresh = (bits & ~cpu->fpscr) != 0;
  if (fresh)
    cpu->fpscr |= fpscr::FX;
  cpu->fpscr |= bits;
  if (flags & softfloat::FlagInexact)
    cpu->fpscr |= fpscr::FI;
  else
    cpu->fpscr &= ~fpscr::FI;
  if (fresh)
    ppc_evalFpscrSummaryFields(cpu, false);
}
/// FPRF (C, FL, FG, FE, FU) from a result of format F.
template <class F> inline void fpResultClass(cpu_t *cpu, typename F::Bits r) {
  // Examples: -0 gives C and FE, +infinity gives FG and FU, a NaN gives C and FU, and a negative
  // subnormal gives C and FL.
  bool nan = F::isNaN(r), zero = F::isZero(r), neg = F::sign(r);
  bool subnormal = F::expField(r) == 0 && !zero;
  uint32_t v = ((nan || subnormal || (zero && neg)) ? fpscr::C : 0) |
               ((neg && !zero && !nan) ? fpscr::FL : 0) |
               ((!neg && !zero && !nan) ? fpscr::FG : 0) |
               (zero ? fpscr::FE : 0) |
               ((F::isInf(r) || nan) ? fpscr::FU : 0);
  // 0x1F000 covers the five class bits, so the class of the previous result is removed before the
  // new one goes in.
  cpu->fpscr = (cpu->fpscr & ~0x1F000u) | v;
}
/// The end of every computational instruction.
template <bool Record> inline void fpFinish(Ctx &c) {
  // The record step copies FPSCR field 0, so it must follow all FPSCR updates, and it must precede
  // the check, which may raise an interrupt.
  if (Record)
    fpRecord(c);
  fpEnabledCheck(c);
}

/// The value of a register as format F: raw, or the single view.
template <class F> inline typename F::Bits fpOperand(Ctx &c, unsigned n) {
  // The width of Bits picks the path, so one template body serves both the double and the single
  // instructions.
  if constexpr (sizeof(typename F::Bits) == 4)
    return singleView(c.cpu->fpr[n]);
  else
    return c.cpu->fpr[n];
}
/// A result of format F into a register: raw, or the single store.
template <class F> inline void fpResult(Ctx &c, unsigned n, typename F::Bits r) {
  if constexpr (sizeof(typename F::Bits) == 4)
    c.cpu->fpr[n] = singleStore(r);
  else
    c.cpu->fpr[n] = r;
}

enum class FpOp { Add, Sub, Mul, Div };

// Runs one two-operand instruction: operands, core operation, result, class, flag merge, then the
// cause of an invalid operation. Both operands are copied before the result is written, because
// the target may be the same register as a source, and the cause tests below still need the
// original values.
template <class F, FpOp Op, bool Record> inline void fpArith(Ctx &c, uint32_t w) {
  fpAvailable(c);
  cpu_t *cpu = c.cpu;
  using Bits = typename F::Bits;
  Bits a = fpOperand<F>(c, ra(w));
  Bits b = fpOperand<F>(c, Op == FpOp::Mul ? frc(w) : rb(w));
  uint8_t flags = 0;
  softfloat::RoundingMode rm = fpRounding(cpu);
  Bits r;
  switch (Op) {
  case FpOp::Add: r = sfc::add<F, Ppc750Nan>(a, b, rm, flags); break;
  case FpOp::Sub: r = sfc::sub<F, Ppc750Nan>(a, b, rm, flags); break;
  case FpOp::Mul: r = sfc::mul<F, Ppc750Nan>(a, b, rm, flags); break;
  default: r = sfc::div<F, Ppc750Nan>(a, b, rm, flags); break;
  }
  fpResult<F>(c, rt(w), r);
  fpResultClass<F>(cpu, r);
  fpMerge(cpu, flags);
  // The NaN policy raises invalid for quiet NaNs too, so the flag alone does not name a cause; it
  // is derived again from the operands. A quiet NaN plus 1.0 matches none of the tests and sets no
  // VX bit.
  if (flags & softfloat::FlagInvalid) {
    if (F::isSignalingNaN(a) || F::isSignalingNaN(b) || F::isSignalingNaN(r))
      fpSetVx(cpu, fpscr::VXSNAN);
    // Infinities of opposite sign cancel in an addition and those of equal sign in a subtraction,
    // hence the two mirrored tests below. For a division, 0 / 0 is found here, while 1 / 0 is a
    // zero divide and has already gone through the merge.
    bool infs = F::isInf(a) && F::isInf(b), zeros = F::isZero(a) && F::isZero(b);
    bool sameSign = F::sign(a) == F::sign(b);
    if (Op == FpOp::Add && infs && !sameSign)
      fpSetVx(cpu, fpscr::VXISI);
    if (Op == FpOp::Sub && infs && sameSign)
      fpSetVx(cpu, fpscr::VXISI);
    if (Op == FpOp::Mul && ((F::isZero(a) && F::isInf(b)) ||
                            (F::isInf(a) && F::isZero(b))))
      fpSetVx(cpu, fpscr::VXIMZ);
    if (Op == FpOp::Div && infs)
      fpSetVx(cpu, fpscr::VXIDI);
    if (Op == FpOp::Div && zeros)
      fpSetVx(cpu, fpscr::VXZDZ);
  }
  fpFinish<Record>(c);
}

// Follows the sequence of fpArith with a single operand, taken from frB.
template <class F, bool Record> inline void fpSqrt(Ctx &c, uint32_t w) {
  fpAvailable(c);
  cpu_t *cpu = c.cpu;
  auto b = fpOperand<F>(c, rb(w));
  uint8_t flags = 0;
  auto r = sfc::sqrt<F, Ppc750Nan>(b, fpRounding(cpu), flags);
  fpResult<F>(c, rt(w), r);
  fpResultClass<F>(cpu, r);
  fpMerge(cpu, flags);
  if (flags & softfloat::FlagInvalid) {
    if (F::isSignalingNaN(b) || F::isSignalingNaN(r))
      fpSetVx(cpu, fpscr::VXSNAN);
    if (F::sign(b) && !F::isZero(b))
      fpSetVx(cpu, fpscr::VXSQRT);
  }
  fpFinish<Record>(c);
}

/// A zero-divide of the estimates: FX first when ZX was clear.
inline void fpEstimateZeroDivide(cpu_t *cpu) {
  // Once ZX is set, a further zero divide leaves FX alone, so software that cleared only FX does
  // not see it set again by this path.
  if (!(cpu->fpscr & fpscr::ZX)) {
    cpu->fpscr |= fpscr::FX;
    ppc_evalFpscrSummaryFields(cpu, false);
  }
  cpu->fpscr |= fpscr::ZX;
  ppc_evalFpscrSummaryFields(cpu, false);
}

/// fre, fres: the correctly rounded reciprocal; no flag merge.
template <class F, bool Record> inline void fpReciprocal(Ctx &c, uint32_t w) {
  fpAvailable(c);
  cpu_t *cpu = c.cpu;
  auto b = fpOperand<F>(c, rb(w));
  // The core requires a flag byte, but its contents are dropped: 1/3 is inexact, yet XX and FI
  // keep their earlier values. Zero divide and signalling NaNs are therefore recognized from the
  // operand below.
  uint8_t flags = 0;
  // The biased exponent of 1.0 with an empty fraction; for binary32 that is 127 << 23 =
  // 0x3F800000.
  typename F::Bits one = typename F::Bits(F::Bias) << F::FracBits;
  auto r = sfc::div<F, Ppc750Nan>(one, b, fpRounding(cpu), flags);
  fpResult<F>(c, rt(w), r);
  fpResultClass<F>(cpu, r);
  if (F::isZero(b))
    fpEstimateZeroDivide(cpu);
  if (F::isSignalingNaN(b))
    fpSetVx(cpu, fpscr::VXSNAN);
  fpFinish<Record>(c);
}

/// frsqrte, frsqrtes: by operand class; no flag merge.
template <class F, bool Record> inline void fpRsqrtEstimate(Ctx &c, uint32_t w) {
  fpAvailable(c);
  cpu_t *cpu = c.cpu;
  using Bits = typename F::Bits;
  Bits b = fpOperand<F>(c, rb(w)), r;
  Bits defaultNaN = Ppc750Nan::defaultNaN<F>();
  if (F::isNaN(b)) {
    r = b | F::QuietBit;
    if (F::isSignalingNaN(b)) {
      if (!(cpu->fpscr & fpscr::VXSNAN))
        cpu->fpscr |= fpscr::FX;
      fpSetVx(cpu, fpscr::VXSNAN);
    }
  } else if (F::isZero(b)) {
    // The sign of the zero carries over, so -0 gives -infinity.
    r = F::signBit(F::sign(b)) | F::Infinity;
    fpEstimateZeroDivide(cpu);
  } else if (F::isInf(b)) {
    if (F::sign(b)) {
      r = defaultNaN;
      if (!(cpu->fpscr & fpscr::VXSQRT))
        cpu->fpscr |= fpscr::FX;
      fpSetVx(cpu, fpscr::VXSQRT);
    } else {
      r = 0;
    }
  } else if (F::sign(b)) {
    r = defaultNaN;
    fpSetVx(cpu, fpscr::VXSQRT);
  } else {
    // Two rounded steps, first the root and then its reciprocal: 4.0 gives 2.0 and then 0.5. The
    // flags of both are dropped, so an inexact estimate leaves XX and FI alone.
    uint8_t flags = 0;
    softfloat::RoundingMode rm = fpRounding(cpu);
    Bits one = Bits(F::Bias) << F::FracBits;
    r = sfc::div<F, Ppc750Nan>(one, sfc::sqrt<F, Ppc750Nan>(b, rm, flags), rm,
                               flags);
  }
  fpResultClass<F>(cpu, r);
  fpResult<F>(c, rt(w), r);
  fpFinish<Record>(c);
}

/// fsel, fsels: frB when frA is below +0 or a NaN, else frC.
template <class F, bool Record> inline void fpSelect(Ctx &c, uint32_t w) {
  fpAvailable(c);
  cpu_t *cpu = c.cpu;
  auto a = fpOperand<F>(c, ra(w));
  bool nan = F::isNaN(a);
  // -0 is not below zero: it selects frC, as +0 does. A NaN is excluded first because its sign bit
  // says nothing about order.
  bool below = !nan && F::sign(a) && !F::isZero(a);
  unsigned from = (nan || below) ? rb(w) : frc(w);
  // The double form copies the raw image of the chosen register. The single form passes it through
  // the single view and the single store, so the target then holds a value in single form.
  if constexpr (sizeof(typename F::Bits) == 4)
    fpResult<F>(c, rt(w), fpOperand<F>(c, from));
  else
    c.cpu->fpr[rt(w)] = c.cpu->fpr[from];
  cpu->fpscr &= ~fpscr::FI; // the comparison's merge: at most invalid
  if (sizeof(typename F::Bits) == 4 && nan)
    fpSetVx(cpu, fpscr::VXSNAN);
  fpFinish<Record>(c);
}

template <bool Record> inline void fpRoundToSingle(Ctx &c, uint32_t w) {
  fpAvailable(c);
  cpu_t *cpu = c.cpu;
  uint64_t b = cpu->fpr[rb(w)];
  uint8_t flags = 0;
  // The only rounding happens here, under the FPSCR mode. The single store that follows merely
  // puts the binary32 result back into the register's binary64 form.
  uint32_t s = sfc::convert<F64, F32>(b, fpRounding(cpu), flags);
  uint64_t r = singleStore(s);
  cpu->fpr[rt(w)] = r;
  fpResultClass<F64>(cpu, r);
  fpMerge(cpu, flags);
  if (flags & softfloat::FlagInvalid)
    fpSetVx(cpu, fpscr::VXSNAN);
  fpFinish<Record>(c);
}

// Converts frB to a signed 32-bit integer, whose image fills the whole FPR. The result class in
// FPSCR is not touched, as an integer has none.
template <bool TowardZero, bool Record> inline void fpToInteger(Ctx &c, uint32_t w) {
  fpAvailable(c);
  cpu_t *cpu = c.cpu;
  uint64_t b = cpu->fpr[rb(w)];
  uint8_t flags = 0;
  softfloat::RoundingMode rm =
      TowardZero ? softfloat::RoundTowardZero : fpRounding(cpu);
  int32_t i = sfc::toI32<F64>(b, rm, flags);
  // Sign extension fills the upper word, so -1 becomes all ones in 64 bits.
  uint64_t r = uint64_t(int64_t(i));
  // Out-of-range values saturate. 3e9 gives 0x7FFFFFFF, and -3e9 gives 0x80000000 when truncating
  // but 0xFFFFFFFF80000000 otherwise. NaNs give 0x80000000 in both kinds. The low word, which is
  // what stfiwx stores, is the same for both negative forms.
  if (F64::isNaN(b) || ((flags & softfloat::FlagInvalid) && F64::sign(b) &&
                        TowardZero))
    r = 0x80000000u;
  else if (flags & softfloat::FlagInvalid)
    r = F64::sign(b) ? 0xFFFFFFFF80000000ull : 0x7FFFFFFFull;
  cpu->fpr[rt(w)] = r;
  fpMerge(cpu, flags);
  if (flags & softfloat::FlagInvalid) {
    if (F64::isSignalingNaN(b))
      fpSetVx(cpu, fpscr::VXSNAN);
    fpSetVx(cpu, fpscr::VXCVI);
  }
  fpFinish<Record>(c);
}

// Compares two registers as binary64 and writes the outcome to FPSCR and to a CR field. There is
// no target FPR and no record form, so it ends with the bare exception check and not with
// fpFinish.
template <bool Ordered> inline void fpCompare(Ctx &c, uint32_t w) {
  fpAvailable(c);
  cpu_t *cpu = c.cpu;
  uint64_t a = cpu->fpr[ra(w)], b = cpu->fpr[rb(w)];
  cpu->fpscr &= ~fpscr::FI;
  uint32_t v;
  // The outcome is a one-hot nibble: 8 less, 4 greater, 2 equal, 1 unordered. NaNs must be sorted
  // out first, since the greater case is inferred from "not less or equal", which would also hold
  // for them. +0 against -0 is not less but is less or equal, so it gives 2.
  if (F64::isNaN(a) || F64::isNaN(b))
    v = 1;
  else if (sfc::lessOrdered<F64>(a, b, false))
    v = 8;
  else if (!sfc::lessOrdered<F64>(a, b, true))
    v = 4;
  else
    v = 2;
  // Field 4 holds FL, FG, FE and FU. The C bit lies in the field above and keeps its value.
  ppc_setFpscrFieldNibbleHW(cpu, 4, v, false);
  ppc_setCrFieldNibbleHW(cpu, crfd(w), v);
  bool signalling = F64::isSignalingNaN(a) || F64::isSignalingNaN(b);
  // A signalling NaN sets VXSNAN in both compares. The ordered one adds VXVC only while
  // invalid-operation exceptions are disabled; with a quiet NaN it sets VXVC whatever VE says.
  if (signalling) {
    fpSetVx(cpu, fpscr::VXSNAN);
    if (Ordered && !(cpu->fpscr & fpscr::VE))
      fpSetVx(cpu, fpscr::VXVC);
  } else if (Ordered && v == 1) {
    fpSetVx(cpu, fpscr::VXVC);
  }
  fpEnabledCheck(c);
}

// Call must be a template whose only explicit parameter is the record flag.
#define PPC_FP_PAIR(Stem, Call)                                                \
  PPC_FP_SEM(Stem##_) { Call<false>(c, w); }                                   \
  PPC_FP_SEM(Stem##lk) { Call<true>(c, w); }
// Four forms per operation: the plain stem works on binary64, and the stem with s on binary32,
// each with and without the record step.
#define PPC_FP_ARITH(Stem, Op)                                                 \
  PPC_FP_SEM(Stem##_) { fpArith<F64, FpOp::Op, false>(c, w); }                 \
  PPC_FP_SEM(Stem##lk) { fpArith<F64, FpOp::Op, true>(c, w); }                 \
  PPC_FP_SEM(Stem##s_) { fpArith<F32, FpOp::Op, false>(c, w); }                \
  PPC_FP_SEM(Stem##slk) { fpArith<F32, FpOp::Op, true>(c, w); }
PPC_FP_ARITH(fadd, Add)
PPC_FP_ARITH(fsub, Sub)
PPC_FP_ARITH(fmul, Mul)
PPC_FP_ARITH(fdiv, Div)
#undef PPC_FP_ARITH
#define PPC_FP_BOTH(Stem, Template)                                            \
  PPC_FP_SEM(Stem##_) { Template<F64, false>(c, w); }                          \
  PPC_FP_SEM(Stem##lk) { Template<F64, true>(c, w); }                          \
  PPC_FP_SEM(Stem##s_) { Template<F32, false>(c, w); }                         \
  PPC_FP_SEM(Stem##slk) { Template<F32, true>(c, w); }
PPC_FP_BOTH(fsqrt, fpSqrt)
PPC_FP_BOTH(fre, fpReciprocal)
PPC_FP_BOTH(frsqrte, fpRsqrtEstimate)
PPC_FP_BOTH(fsel, fpSelect)
#undef PPC_FP_BOTH
PPC_FP_PAIR(frsp, fpRoundToSingle)
PPC_FP_SEM(fctiw_) { fpToInteger<false, false>(c, w); }
PPC_FP_SEM(fctiwlk) { fpToInteger<false, true>(c, w); }
PPC_FP_SEM(fctiwz_) { fpToInteger<true, false>(c, w); }
PPC_FP_SEM(fctiwzlk) { fpToInteger<true, true>(c, w); }
// The two compares write the same nibbles and differ only in VXVC, which the ordered one can set.
PPC_FP_SEM(fcmpu) { fpCompare<false>(c, w); }
PPC_FP_SEM(fcmpo) { fpCompare<true>(c, w); }
#undef PPC_FP_PAIR

/// a × c + b with one rounding. NaNs first, in the order a, b, c; then
/// infinity times zero; then the infinities; then the exact sum of the
/// exact product and the addend, rounded once.
template <class F>
inline typename F::Bits fusedMulAdd(typename F::Bits a, typename F::Bits c,
                                    typename F::Bits b, softfloat::RoundingMode rm,
                                    uint8_t &flags) {
  using Bits = typename F::Bits;
  using sfc::u128;
  // This comes before the test for infinity times zero, so infinity × 0 + NaN returns the quieted
  // NaN and not the default one. The caller finds the invalid product itself from the operands.
  if (F::isNaN(a) || F::isNaN(b) || F::isNaN(c)) {
    flags |= softfloat::FlagInvalid;
    Bits n = F::isNaN(a) ? a : F::isNaN(b) ? b : c;
    return n | F::QuietBit;
  }
  bool ps = F::sign(a) != F::sign(c);
  if ((F::isInf(a) && F::isZero(c)) || (F::isZero(a) && F::isInf(c))) {
    flags |= softfloat::FlagInvalid;
    return Ppc750Nan::defaultNaN<F>();
  }
  if (F::isInf(a) || F::isInf(c)) {
    // The product is infinite here, so only an infinite addend of the opposite sign makes the sum
    // undefined; any other addend is absorbed.
    if (F::isInf(b) && F::sign(b) != ps) {
      flags |= softfloat::FlagInvalid;
      return Ppc750Nan::defaultNaN<F>();
    }
    return F::signBit(ps) | F::Infinity;
  }
  // Both factors are finite at this point, so the infinite addend decides, even where the product
  // alone would overflow its format.
  if (F::isInf(b))
    return b;
  if (F::isZero(a) || F::isZero(c)) {
    if (!F::isZero(b))
      return b;
    // The product is an exact zero and so is the addend. Equal signs keep their sign; opposite
    // signs give +0, or -0 when rounding down.
    if (F::sign(b) == ps)
      return b;
    return F::signBit(rm == softfloat::RoundDown);
  }
  // With nothing to add, the rounded product is the answer, and the code below can rely on three
  // nonzero significands.
  if (F::isZero(b))
    return sfc::mul<F, Ppc750Nan>(a, c, rm, flags);
  // value = S × 2^(E - Bias - 124): the product below 2^126, the addend
  // below 2^125, so their sum fits.
  sfc::Unpacked x = sfc::unpack<F>(a), y = sfc::unpack<F>(c),
                z = sfc::unpack<F>(b);
  u128 sp = u128(x.sig) * y.sig, sz = u128(z.sig) << 62;
  // Each exponent carries the bias, so their sum holds it twice and one is taken off. The addend's
  // shift by 62 gives it the scale of the product: 1.0 × 1.0 and 1.0 both come out as 2^124.
  int ep = x.exp + y.exp - F::Bias, ez = z.exp;
  // Shifts right but keeps a trace of lost bits in the lowest one, so that rounding can still tell
  // an exact value from an inexact one. jam(0b1011, 2) keeps 0b10, sees that bits were lost and
  // returns 0b11. Counts of 128 and more are handled apart because shifting by the full width is
  // undefined.
  auto jam = [](u128 v, int n) -> u128 {
    if (n <= 0)
      return v;
    if (n >= 128)
      return v != 0;
    u128 kept = v >> n;
    return kept | u128((kept << n) != v);
  };
  int e;
  // The operand with the smaller exponent is shifted down to the larger one. Shifting the other
  // way could overflow 128 bits.
  if (ep >= ez) {
    sz = jam(sz, ep - ez);
    e = ep;
  } else {
    sp = jam(sp, ez - ep);
    e = ez;
  }
  bool sign;
  u128 sum;
  if (ps == z.sign) {
    sum = sp + sz;
    sign = ps;
  } else if (sp >= sz) {
    sum = sp - sz;
    sign = ps;
  } else {
    sum = sz - sp;
    sign = z.sign;
  }
  // Exact cancellation gives +0, or -0 when rounding down. It must be caught here because
  // __builtin_clzll is undefined for zero.
  if (sum == 0)
    return F::signBit(rm == softfloat::RoundDown);
  uint64_t hi = uint64_t(sum >> 64);
  int lead = hi ? 127 - __builtin_clzll(hi) : 63 - __builtin_clzll(uint64_t(sum));
  // Moves the leading bit to position 62, where roundPack is given it, with lost bits jammed.
  // Trace of 1.5 × 2 + 1: the product is 1.5 × 2^124 at exponent Bias + 1, the addend shifts down
  // to 2^123, and the sum is 2^125. So lead is 125 and the exponent Bias + 2, which is 4.0.
  uint64_t sig = lead > 62 ? uint64_t(jam(sum, lead - 62))
                           : uint64_t(sum) << (62 - lead);
  return sfc::roundPack<F>(sign, e + lead - 124, sig, rm, flags);
}

enum class FpMulAdd { Add, Sub, NegAdd, NegSub };

template <class F, FpMulAdd Op, bool Record> inline void fpMulAdd(Ctx &c, uint32_t w) {
  fpAvailable(c);
  cpu_t *cpu = c.cpu;
  using Bits = typename F::Bits;
  // The multiplier m comes from the frC field and the addend from frB, so the instruction computes
  // a × m with b added or subtracted.
  Bits a = fpOperand<F>(c, ra(w)), b = fpOperand<F>(c, rb(w)),
       m = fpOperand<F>(c, frc(w));
  bool anyNaN = F::isNaN(a) || F::isNaN(b) || F::isNaN(m);
  bool sub = Op == FpMulAdd::Sub || Op == FpMulAdd::NegSub;
  if (Op == FpMulAdd::NegAdd && !anyNaN) {
    a ^= F::SignMask;
    b ^= F::SignMask;
  }
  uint8_t flags = 0;
  softfloat::RoundingMode rm = fpRounding(cpu);
  // Subtraction is addition of the negated b. A NaN keeps its sign, since its bits are to be
  // handed on with only the quiet bit added.
  Bits addend = sub && !F::isNaN(b) ? Bits(b ^ F::SignMask) : b;
  Bits r = fusedMulAdd<F>(a, m, addend, rm, flags);
  if (Op == FpMulAdd::NegAdd && !anyNaN && !F::isNaN(r) && r == 0)
    r = F::SignMask;
  // The sign flip comes after the rounding, so it cannot change the rounded magnitude. NaN results
  // are left as they are.
  if (Op == FpMulAdd::NegSub && !anyNaN && !F::isNaN(r))
    r ^= F::SignMask;
  fpResult<F>(c, rt(w), r);
  fpResultClass<F>(cpu, r);
  fpMerge(cpu, flags);
  if (flags & softfloat::FlagInvalid) {
    // The product is formed again only to learn whether it is infinite and with which sign; its
    // flags are dropped because the real ones are already merged.
    uint8_t ignored = 0;
    Bits p = sfc::mul<F, Ppc750Nan>(a, m, rm, ignored);
    if (F::isSignalingNaN(a) || F::isSignalingNaN(b) || F::isSignalingNaN(m) ||
        F::isSignalingNaN(r))
      fpSetVx(cpu, fpscr::VXSNAN);
    if ((F::isZero(a) && F::isInf(m)) || (F::isInf(a) && F::isZero(m)))
      fpSetVx(cpu, fpscr::VXIMZ);
    // The sign comparison is inverted for the subtracting forms, as b still has its sign from
    // before the negation. For infinity × 1 - infinity the signs are equal and sub is true, so
    // VXISI is set.
    if (F::isInf(p) && F::isInf(b) && ((F::sign(p) != F::sign(b)) != sub))
      fpSetVx(cpu, fpscr::VXISI);
  }
  fpFinish<Record>(c);
}

// Generates the same four forms per stem as the arithmetic macro above, with the operation fixed
// at compile time.
#define PPC_FP_MULADD(Stem, Op)                                                \
  PPC_FP_SEM(Stem##_) { fpMulAdd<F64, FpMulAdd::Op, false>(c, w); }            \
  PPC_FP_SEM(Stem##lk) { fpMulAdd<F64, FpMulAdd::Op, true>(c, w); }            \
  PPC_FP_SEM(Stem##s_) { fpMulAdd<F32, FpMulAdd::Op, false>(c, w); }           \
  PPC_FP_SEM(Stem##slk) { fpMulAdd<F32, FpMulAdd::Op, true>(c, w); }
PPC_FP_MULADD(fmadd, Add)
PPC_FP_MULADD(fmsub, Sub)
PPC_FP_MULADD(fnmadd, NegAdd)
PPC_FP_MULADD(fnmsub, NegSub)
#undef PPC_FP_MULADD
#undef PPC_FP_SEM

} // namespace interp
} // namespace powerpc
} // namespace vorn

#endif

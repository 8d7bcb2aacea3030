//===- FloatSemantics.h - The classic FPU's instructions --------*- C++ -*-===//
//
// Arithmetic, multiply-add, square root, estimates, select, moves, rounding,
// conversion and compare of primary opcodes 59 and 63, the FPSCR moves and
// the floating-point loads and stores, on the 750 operations of the IEEE
// layer (the 750 is the variant that decodes them). A computational
// instruction runs, in order: the FP-available check, the operation on a
// fresh state record, the result write, FPRF, the flag merge, its
// invalid-operation tests (only when the operation flagged invalid), CR1
// for the record form, and the enabled-exception check.
//
// FPRs hold binary64 images. Single-precision operands are read through the
// single view (toward zero, never an infinity from a finite value, a
// signalling NaN stays signalling) and single results written through the
// single store (exact widening, a signalling NaN stays signalling).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_INTERPRETER_FLOATSEMANTICS_H
#define VORN_TARGET_POWERPC_COMMON_INTERPRETER_FLOATSEMANTICS_H

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/FloatViews.h"
#include "Target/PowerPC/Common/FpscrHelpers.h"
#include "Target/PowerPC/Common/Interpreter/Semantics.h"
#include "Target/PowerPC/Common/Ppc750Cpu.h"

#include "vorn/Target/HostFloat.h"
#include "vorn/Target/SoftFloat.h"

namespace vorn {
namespace powerpc {
namespace interp {
namespace fp {

namespace sf = ::vorn::softfloat::ppc750;
namespace host = ::vorn::softfloat::host;
using ::vorn::softfloat::RoundingMode;
using sf::sf_ctxt_t;
using namespace ::vorn::powerpc::fpscr;
constexpr uint8_t FlagInvalid = ::vorn::softfloat::FlagInvalid;

// The second factor of a multiply sits in this field, not in rB, so fmul and the multiply-add
// forms read it from here.
VORN_PPC_INLINE unsigned frc(uint32_t w) { return (w >> 6) & 31; }
// Numbers the CR field a compare writes; field 0 is the top nibble of CR, so compare shifts by 28
// - 4 * crfD.
VORN_PPC_INLINE unsigned crfD(uint32_t w) { return (w >> 23) & 7; }

/// The operation record: no flags, FPSCR[RN].
VORN_PPC_INLINE sf_ctxt_t operationRecord(const cpu_t *cpu) {
  // Because the record starts without flags, the later tests of exceptionFlags see this one
  // operation and not the sticky bits left by earlier instructions.
  return {0, uint8_t(cpu->fpscr & RN)};
}

// Packs the result's class into the five FPRF bits. Examples: -0 gives C and FE, a positive
// infinity FG and FU, a negative denormal C and FL, a quiet NaN C and FU.
VORN_PPC_INLINE void setResultClass(cpu_t *cpu, bool qnan, bool inf, bool zero,
                                    bool denorm, bool neg) {
  uint32_t bits = 0;
  if (qnan || denorm || (zero && neg))
    bits |= C;
  if (neg && !zero && !qnan)
    bits |= FL;
  if (!neg && !zero && !qnan)
    bits |= FG;
  if (zero)
    bits |= FE;
  if (inf || qnan)
    bits |= FU;
  // All five bits are cleared before the new ones go in, since FPRF describes the last result
  // alone and is not sticky.
  cpu->fpscr = (cpu->fpscr & ~(C | FL | FG | FE | FU)) | bits;
}

/// Library flags into FPSCR: OX UX ZX XX sticky, FX on a new one, FI
/// overwritten by inexact; the summary follows a new exception.
VORN_PPC_INLINE void mergeFlags(cpu_t *cpu, uint8_t flags) {
  // One shift puts the low four library flags on bits 25 to 28, so their order has to match that
  // of the FPSCR bits: flag 1, inexact, lands on bit 25, XX.
  uint32_t bits = uint32_t(flags & 0xF) << 25;
  uint32_t v = cpu->fpscr;
  // Only a bit that was clear counts as new. A second inexact result with XX already set leaves FX
  // as software last wrote it.
  bool fresh = (bits & ~v) != 0;
  if (fresh)
    v |= FX;
  v |= bits;
  v = (v & ~FI) | ((flags & 1) ? FI : 0);
  // The store comes before the summary call, which is handed only the processor and so has to find
  // the new bits in its record.
  cpu->fpscr = v;
  if (fresh)
    ppc_evalFpscrSummaryFields(cpu, false);
}

/// FPRF and the flag merge of a plain result (vorn/Target/HostFloat.h: a
/// normal number whose only possible exception is inexact) in one write,
/// as setResultClass and mergeFlags leave them; the summary follows only a
/// new XX.
VORN_PPC_INLINE void plainStatus(cpu_t *cpu, bool negative, uint8_t flags) {
  // Example: an inexact -1.5 with XX clear sets FL, XX, FI and FX and then evaluates the summary;
  // the same result again finds XX set, leaves FX alone and skips that call.
  uint32_t v = cpu->fpscr;
  uint32_t inexact = (flags & 1) ? XX | FI : 0;
  bool fresh = inexact & ~v & XX;
  // A normal number needs none of C, FE and FU, so they are cleared with the rest and the sign
  // alone picks FL or FG.
  cpu->fpscr = (v & ~(C | FL | FG | FE | FU | FI)) | (negative ? FL : FG) |
               inexact | (fresh ? FX : 0);
  if (fresh)
    ppc_evalFpscrSummaryFields(cpu, false);
}

// Takes the same RN bits as operationRecord, so the host path and the library path of an
// instruction round alike.
VORN_PPC_INLINE RoundingMode roundingMode(const cpu_t *cpu) {
  return RoundingMode(cpu->fpscr & RN);
}

// Adds one invalid-operation cause. An instruction may call this several times, and the causes
// accumulate.
inline void setVx(cpu_t *cpu, uint32_t bit) {
  cpu->fpscr |= bit;
  ppc_evalFpscrSummaryFields(cpu, false);
}

/// A bit set by the estimates: FX first when the bit was clear.
inline void setWithFx(cpu_t *cpu, uint32_t bit) {
  // The test has to come before the bit is set; afterwards a new exception could not be told from
  // a repeated one.
  if (!(cpu->fpscr & bit)) {
    cpu->fpscr |= FX;
    ppc_evalFpscrSummaryFields(cpu, false);
  }
  cpu->fpscr |= bit;
  ppc_evalFpscrSummaryFields(cpu, false);
}

// Copies the top four FPSCR bits into CR field 1, so it must run after the instruction's last
// FPSCR change. An FPSCR of 0x82000000 puts 8 in that field, that is 0x08000000 in CR.
VORN_PPC_INLINE void copyFpscrToCr1(cpu_t *cpu) {
  cpu->cr = (cpu->cr & ~0x0F000000u) | ((cpu->fpscr >> 28) << 24);
}

// Called before an instruction touches a register, so that one refused for lack of the FPU changes
// nothing.
VORN_PPC_INLINE void requireFpu(Ctx &c) {
  if (c.cpu->msr & MsrFP)
    return;
  // The raise may leave the handler chain by a long jump, and the slot and step count live in Ctx
  // until synced. Without this the record would name a stale position.
  c.sync();
  emu__raiseFPUnavailableNow(c.cpu);
}

/// CR1 for a record form, then the enabled-exception check.
VORN_PPC_INLINE void finish(Ctx &c, bool record) {
  // CR1 is written before the interrupt test, so a record form that traps has already updated it.
  // The result register and FPSCR are written by then too.
  if (record)
    copyFpscrToCr1(c.cpu);
  // Either MSR bit enables the interrupt; the two are not told apart here.
  if ((c.cpu->msr & (MsrFE0 | MsrFE1)) && (c.cpu->fpscr & FEX)) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu, EsrFP >> 24);
  }
}

/// Binary64 values: raw registers.
struct Double {
  using T = uint64_t;
  // Double and Single are used as the parameter P of the handlers below, so both have to offer the
  // same names. Masks and tests work on an image of the type's own width.
  static constexpr T Sign = 0x8000000000000000ull;
  static constexpr T One = 0x3FF0000000000000ull;
  static constexpr T Infinity = 0x7FF0000000000000ull;
  static constexpr T DefaultNaN = 0x7FF8000000000000ull;
  static constexpr T Quiet = 0x0008000000000000ull;
  static T get(const cpu_t *cpu, unsigned i) { return ppc750Cpu(cpu)->fpr[i]; }
  static void put(cpu_t *cpu, unsigned i, T v) { ppc750Cpu(cpu)->fpr[i] = v; }
  static bool nan(T v) { return f64_isNan(v); }
  static bool snan(T v) { return f64_isNan(v) && !f64_isqNan(v); }
  static bool inf(T v) { return f64_isInf(v); }
  static bool zero(T v) { return f64_isZero(v); }
  static bool neg(T v) { return f64_sign(v); }
  static VORN_PPC_INLINE void resultClass(cpu_t *cpu, T r) {
    setResultClass(cpu, f64_isqNan(r), inf(r), zero(r), f64_isDenorm(r),
                   neg(r));
  }
  static T add(sf_ctxt_t *s, T a, T b) { return sf::f64_add(s, a, b); }
  static T sub(sf_ctxt_t *s, T a, T b) { return sf::f64_sub(s, a, b); }
  static T mul(sf_ctxt_t *s, T a, T b) { return sf::f64_mul(s, a, b); }
  static T div(sf_ctxt_t *s, T a, T b) { return sf::f64_div(s, a, b); }
  static T sqrt(sf_ctxt_t *s, T a) { return sf::f64_sqrt(s, a); }
  static T mulAdd(sf_ctxt_t *s, T a, T b, T c) {
    return sf::f64_mulAdd(s, a, b, c);
  }
  static T mulSub(sf_ctxt_t *s, T a, T b, T c) {
    return sf::f64_mulSub(s, a, b, c);
  }
  static bool lt(sf_ctxt_t *s, T a, T b) { return sf::f64_lt(s, a, b); }
};

/// Binary32 values: the single view in, the single store out.
struct Single {
  using T = uint32_t;
  static constexpr T Sign = 0x80000000u;
  static constexpr T One = 0x3F800000u;
  static constexpr T Infinity = 0x7F800000u;
  static constexpr T DefaultNaN = 0x7FC00000u;
  static constexpr T Quiet = 0x00400000u;
  static T get(const cpu_t *cpu, unsigned i) {
    return singleView(ppc750Cpu(cpu)->fpr[i]);
  }
  // The register always receives a binary64 image: the single 1.5, 0x3FC00000, is stored as
  // 0x3FF8000000000000.
  static void put(cpu_t *cpu, unsigned i, T v) {
    ppc750Cpu(cpu)->fpr[i] = singleStore(v);
  }
  static bool nan(T v) { return f32_isNan(v); }
  static bool snan(T v) { return f32_isNan(v) && !f32_isqNan(v); }
  static bool inf(T v) { return f32_isInf(v); }
  static bool zero(T v) { return f32_isZero(v); }
  static bool neg(T v) { return f32_sign(v); }
  static VORN_PPC_INLINE void resultClass(cpu_t *cpu, T r) {
    setResultClass(cpu, f32_isqNan(r), inf(r), zero(r), f32_isDenorm(r),
                   neg(r));
  }
  static T add(sf_ctxt_t *s, T a, T b) { return sf::f32_add(s, a, b); }
  static T sub(sf_ctxt_t *s, T a, T b) { return sf::f32_sub(s, a, b); }
  static T mul(sf_ctxt_t *s, T a, T b) { return sf::f32_mul(s, a, b); }
  static T div(sf_ctxt_t *s, T a, T b) { return sf::f32_div(s, a, b); }
  static T sqrt(sf_ctxt_t *s, T a) { return sf::f32_sqrt(s, a); }
  static T mulAdd(sf_ctxt_t *s, T a, T b, T c) {
    return sf::f32_mulAdd(s, a, b, c);
  }
  static T mulSub(sf_ctxt_t *s, T a, T b, T c) {
    return sf::f32_mulSub(s, a, b, c);
  }
  static bool lt(sf_ctxt_t *s, T a, T b) { return sf::f32_lt(s, a, b); }
};

/// The rest of an instruction whose result r is plain: the register,
/// FPSCR in one write, CR1 and the enabled-exception check.
template <class P>
VORN_PPC_INLINE void finishPlain(Ctx &c, uint32_t w, typename P::T r,
                                 uint8_t flags, bool record) {
  // No invalid-operation tests are needed on this path, because a plain result can raise nothing
  // but inexact.
  P::put(c.cpu, rt(w), r);
  plainStatus(c.cpu, P::neg(r), flags);
  finish(c, record);
}

// The switches on this type handle Div in their default arm, so a new enumerator would run as a
// division until it gets cases of its own.
enum class Arith { Add, Sub, Mul, Div };

template <class P, Arith Op>
VORN_PPC_INLINE void arithmetic(Ctx &c, uint32_t w, bool record) {
  using T = typename P::T;
  requireFpu(c);
  cpu_t *cpu = c.cpu;
  // The operands are copied out because the target register may be one of the sources, and the
  // invalid-operation tests need them after the result is written.
  T a = P::get(cpu, ra(w));
  T b = P::get(cpu, Op == Arith::Mul ? frc(w) : rb(w));
  T r;
  // The host's arithmetic is tried first. When it reports that the result is not plain, its r and
  // hostFlags are dropped and the library computes again from the same operands.
  uint8_t hostFlags = 0;
  bool plain;
  switch (Op) {
  case Arith::Add:
    plain = host::add(a, b, roundingMode(cpu), r, hostFlags);
    break;
  case Arith::Sub:
    plain = host::sub(a, b, roundingMode(cpu), r, hostFlags);
    break;
  case Arith::Mul:
    plain = host::mul(a, b, roundingMode(cpu), r, hostFlags);
    break;
  default:
    plain = host::div(a, b, roundingMode(cpu), r, hostFlags);
    break;
  }
  if (plain) {
    finishPlain<P>(c, w, r, hostFlags, record);
    return;
  }
  sf_ctxt_t s = operationRecord(cpu);
  switch (Op) {
  case Arith::Add:
    r = P::add(&s, a, b);
    break;
  case Arith::Sub:
    r = P::sub(&s, a, b);
    break;
  case Arith::Mul:
    r = P::mul(&s, a, b);
    break;
  default:
    r = P::div(&s, a, b);
    break;
  }
  P::put(cpu, rt(w), r);
  P::resultClass(cpu, r);
  // Merged before the causes are added, so each setVx evaluates the summary over an FPSCR that
  // already holds this operation's other exceptions.
  mergeFlags(cpu, s.exceptionFlags);
  if (s.exceptionFlags & FlagInvalid) {
    if (P::snan(a) || P::snan(b) || P::snan(r))
      setVx(cpu, VXSNAN);
    // Infinities are invalid in a sum only when they cancel: +inf + -inf and +inf - +inf set
    // VXISI, while +inf + +inf is an ordinary infinity.
    bool bothInf = P::inf(a) && P::inf(b);
    switch (Op) {
    case Arith::Add:
      if (bothInf && P::neg(a) != P::neg(b))
        setVx(cpu, VXISI);
      break;
    case Arith::Sub:
      if (bothInf && P::neg(a) == P::neg(b))
        setVx(cpu, VXISI);
      break;
    case Arith::Mul:
      if ((P::zero(a) && P::inf(b)) || (P::inf(a) && P::zero(b)))
        setVx(cpu, VXIMZ);
      break;
    default:
      if (bothInf)
        setVx(cpu, VXIDI);
      if (P::zero(a) && P::zero(b))
        setVx(cpu, VXZDZ);
      break;
    }
  }
  finish(c, record);
}

// NegSub is the default arm of the switches in multiplyAdd, so another kind would need a case in
// each of them.
enum class MulAddKind { Add, Sub, NegAdd, NegSub };

template <class P, MulAddKind Op>
VORN_PPC_INLINE void multiplyAdd(Ctx &c, uint32_t w, bool record) {
  using T = typename P::T;
  requireFpu(c);
  cpu_t *cpu = c.cpu;
  // The operation is a * m + b: the factor m comes from the frC field and the addend b from rB.
  T a = P::get(cpu, ra(w)), m = P::get(cpu, frc(w)), b = P::get(cpu, rb(w));
  {
    // This r belongs to the host attempt alone, and the flipped signs below are temporaries, so
    // the library path starts from unchanged operands.
    T r;
    uint8_t hostFlags = 0;
    RoundingMode rm = roundingMode(cpu);
    bool plain;
    switch (Op) {
    case MulAddKind::Add:
      plain = host::mulAdd(a, m, b, false, rm, r, hostFlags);
      break;
    case MulAddKind::Sub:
      plain = host::mulAdd(a, m, b, true, rm, r, hostFlags);
      break;
    case MulAddKind::NegAdd:
      // Flipping a and b negates the exact value before it is rounded. Rounding toward +infinity,
      // an exact sum slightly above 1 gives -1 here; negating after rounding would give the next
      // number beyond -1.
      plain = host::mulAdd(T(a ^ P::Sign), m, T(b ^ P::Sign), false, rm, r,
                           hostFlags);
      break;
    default:
      // In contrast to NegAdd, a * m - b is rounded first and its sign flipped afterwards, so the
      // two kinds differ in the directed rounding modes.
      plain = host::mulAdd(a, m, b, true, rm, r, hostFlags);
      r ^= P::Sign;
      break;
    }
    if (plain) {
      finishPlain<P>(c, w, r, hostFlags, record);
      return;
    }
  }
  // Taken before the signs are flipped. With a NaN among the operands both negated kinds leave all
  // signs alone, so a propagated NaN keeps its own.
  bool anyNaN = P::nan(a) || P::nan(m) || P::nan(b);
  sf_ctxt_t s = operationRecord(cpu);
  T r;
  switch (Op) {
  case MulAddKind::Add:
    r = P::mulAdd(&s, a, m, b);
    break;
  case MulAddKind::Sub:
    r = P::mulSub(&s, a, m, b);
    break;
  case MulAddKind::NegAdd:
    // -(a * m + b) rounded in the mode's own direction.
    if (!anyNaN) {
      a ^= P::Sign;
      b ^= P::Sign;
    }
    r = P::mulAdd(&s, a, m, b);
    // An exact cancellation yields +0 in most modes even with flipped operands: for a = 1, m = 1,
    // b = -1 the library adds -1 and 1. The negated sum has to be -0, and only a +0 image equals 0
    // here.
    if (!anyNaN && !P::nan(r) && r == 0)
      r = P::Sign;
    break;
  default:
    r = P::mulSub(&s, a, m, b);
    if (!anyNaN && !P::nan(r))
      r ^= P::Sign;
    break;
  }
  P::put(cpu, rt(w), r);
  P::resultClass(cpu, r);
  mergeFlags(cpu, s.exceptionFlags);
  if (s.exceptionFlags & FlagInvalid) {
    // The fused operation does not reveal its product, so it is computed again to learn whether it
    // is infinite and with which sign. A record of its own keeps the flags of this extra
    // multiplication out of FPSCR.
    sf_ctxt_t t = operationRecord(cpu);
    T p = P::mul(&t, a, m);
    if (P::snan(a) || P::snan(b) || P::snan(m) || P::snan(r))
      setVx(cpu, VXSNAN);
    if ((P::zero(a) && P::inf(m)) || (P::inf(a) && P::zero(m)))
      setVx(cpu, VXIMZ);
    // Opposite signs cancel in an addition, equal signs in a subtraction. For +inf - +inf the
    // signs do not differ and subtracts is true, so VXISI is set. NegAdd flipped both a and b,
    // which leaves their relation unchanged.
    bool subtracts = Op == MulAddKind::Sub || Op == MulAddKind::NegSub;
    if (P::inf(p) && P::inf(b) && ((P::neg(p) != P::neg(b)) != subtracts))
      setVx(cpu, VXISI);
  }
  finish(c, record);
}

template <class P> inline void squareRoot(Ctx &c, uint32_t w, bool record) {
  using T = typename P::T;
  requireFpu(c);
  cpu_t *cpu = c.cpu;
  T b = P::get(cpu, rb(w));
  T r;
  uint8_t hostFlags = 0;
  if (host::sqrt(b, roundingMode(cpu), r, hostFlags)) {
    finishPlain<P>(c, w, r, hostFlags, record);
    return;
  }
  sf_ctxt_t s = operationRecord(cpu);
  r = P::sqrt(&s, b);
  P::put(cpu, rt(w), r);
  P::resultClass(cpu, r);
  mergeFlags(cpu, s.exceptionFlags);
  if (s.exceptionFlags & FlagInvalid) {
    if (P::snan(b) || P::snan(r))
      setVx(cpu, VXSNAN);
    if (P::inf(b) && P::neg(b))
      setVx(cpu, VXSQRT);
    // A zero is excluded because the root of -0 is -0 and raises nothing.
    if (P::neg(b) && !P::zero(b))
      setVx(cpu, VXSQRT);
  }
  finish(c, record);
}

/// The correctly rounded reciprocal; only a zero or a signalling operand
/// changes FPSCR beyond FPRF.
template <class P>
inline void reciprocalEstimate(Ctx &c, uint32_t w, bool record) {
  using T = typename P::T;
  requireFpu(c);
  cpu_t *cpu = c.cpu;
  T b = P::get(cpu, rb(w));
  // The flags gathered here are never merged: 1/3 is rounded, yet XX and FI keep their earlier
  // values.
  sf_ctxt_t s = operationRecord(cpu);
  T r = P::div(&s, P::One, b);
  P::put(cpu, rt(w), r);
  P::resultClass(cpu, r);
  if (P::zero(b))
    setWithFx(cpu, ZX);
  if (P::snan(b))
    setVx(cpu, VXSNAN);
  finish(c, record);
}

template <class P>
inline void reciprocalSqrtEstimate(Ctx &c, uint32_t w, bool record) {
  using T = typename P::T;
  requireFpu(c);
  cpu_t *cpu = c.cpu;
  T b = P::get(cpu, rb(w));
  T r;
  // NaNs, zeros and infinities are sorted out first, so that the negative case further down meets
  // only finite nonzero numbers.
  if (P::nan(b)) {
    // Setting the quiet bit keeps the operand's sign and payload in the result.
    r = b | P::Quiet;
    if (P::snan(b))
      setWithFx(cpu, VXSNAN);
  } else if (P::zero(b)) {
    // The infinity takes the sign of the zero, so -0 gives -infinity.
    r = (b & P::Sign) | P::Infinity;
    setWithFx(cpu, ZX);
  } else if (P::inf(b)) {
    r = 0;
    if (P::neg(b)) {
      r = P::DefaultNaN;
      setWithFx(cpu, VXSQRT);
    }
  } else if (P::neg(b)) {
    r = P::DefaultNaN;
    setVx(cpu, VXSQRT);
  } else {
    // Root and quotient are each rounded in the current mode, 4 giving 2 and then 0.5. The flags
    // of both are dropped, so an inexact estimate leaves XX and FI alone.
    sf_ctxt_t s = operationRecord(cpu);
    r = P::div(&s, P::One, P::sqrt(&s, b));
  }
  P::resultClass(cpu, r);
  P::put(cpu, rt(w), r);
  finish(c, record);
}

template <class P> inline void select(Ctx &c, uint32_t w, bool record) {
  using T = typename P::T;
  requireFpu(c);
  cpu_t *cpu = c.cpu;
  T a = P::get(cpu, ra(w));
  sf_ctxt_t s = operationRecord(cpu);
  // -0 is not less than 0, so it selects frC just as +0 does.
  bool below = P::lt(&s, a, 0);
  // A NaN compares as not less, and needs its own test to select frB.
  unsigned from = (below || P::nan(a)) ? rb(w) : frc(w);
  // The double form copies the register's bits untouched, whereas the single form passes them
  // through the single view and store, which can drop precision.
  if constexpr (sizeof(T) == 8)
    ppc750Cpu(cpu)->fpr[rt(w)] = ppc750Cpu(cpu)->fpr[from];
  else
    P::put(cpu, rt(w), P::get(cpu, from));
  mergeFlags(cpu, s.exceptionFlags);
  if (sizeof(T) == 4 && (s.exceptionFlags & FlagInvalid))
    setVx(cpu, VXSNAN);
  finish(c, record);
}

enum class Move { Copy, Negate, Absolute, NegativeAbsolute };

template <Move Op> VORN_PPC_INLINE void move(Ctx &c, uint32_t w, bool record) {
  requireFpu(c);
  cpu_t *cpu = c.cpu;
  // The moves work on raw bits without any arithmetic: a NaN passes with its payload and raises
  // nothing, and FPRF stays as it was.
  uint64_t b = ppc750Cpu(cpu)->fpr[rb(w)];
  switch (Op) {
  case Move::Copy:
    break;
  case Move::Negate:
    b ^= Double::Sign;
    break;
  case Move::Absolute:
    b &= ~Double::Sign;
    break;
  default:
    b |= Double::Sign;
    break;
  }
  ppc750Cpu(cpu)->fpr[rt(w)] = b;
  cpu->fpscr &= ~FI;
  finish(c, record);
}

inline void roundToSingle(Ctx &c, uint32_t w, bool record) {
  requireFpu(c);
  cpu_t *cpu = c.cpu;
  // Narrowing and widening use separate records, since only the narrowing decides the exceptions.
  // In round to nearest, 0.1 (0x3FB999999999999A) becomes 0x3FB99999A0000000 and sets XX and FI.
  sf_ctxt_t s = operationRecord(cpu), widen = operationRecord(cpu);
  uint64_t r =
      sf::f32_to_f64(&widen, sf::f64_to_f32(&s, ppc750Cpu(cpu)->fpr[rb(w)]));
  ppc750Cpu(cpu)->fpr[rt(w)] = r;
  Double::resultClass(cpu, r);
  mergeFlags(cpu, s.exceptionFlags);
  if (s.exceptionFlags & FlagInvalid)
    setVx(cpu, VXSNAN);
  finish(c, record);
}

/// b toward zero when |b| < 2^31, from its bits: the integer and whether
/// bits below the point were dropped; otherwise false.
VORN_PPC_INLINE bool truncateSmall(uint64_t b, int32_t &v, bool &inexact) {
  unsigned e = unsigned(b >> 52) & 0x7FF;
  // Infinities and NaNs have the exponent 0x7FF and leave here as well. So does -2^31, which would
  // fit but is left to the library.
  if (e >= 1023 + 31)
    return false;
  uint32_t magnitude = 0;
  if (e < 1023) {
    // Below 1 the integer is 0. The shift drops the sign, so only +0 and -0 count as exact.
    inexact = uint64_t(b << 1) != 0;
  } else {
    // Restores the implied leading bit. For 2.5 the exponent is 1024 and the shift 51: the
    // significand 0x14000000000000 gives 2, and the bit left below the point makes it inexact.
    uint64_t significand = (b & 0xFFFFFFFFFFFFFull) | 1ull << 52;
    unsigned shift = 52 - (e - 1023);
    magnitude = uint32_t(significand >> shift);
    inexact = (significand & ((1ull << shift) - 1)) != 0;
  }
  // The magnitude is below 2^31 here, so neither the cast nor the negation can overflow.
  v = (b >> 63) ? -int32_t(magnitude) : int32_t(magnitude);
  return true;
}

/// The whole FPR receives the 64-bit image of the conversion.
template <bool TowardZero>
VORN_PPC_INLINE void convertToWord(Ctx &c, uint32_t w, bool record) {
  requireFpu(c);
  cpu_t *cpu = c.cpu;
  uint64_t b = ppc750Cpu(cpu)->fpr[rb(w)];
  int32_t v;
  bool inexact;
  // truncateSmall fills v and inexact only when it returns true, so they must not be read outside
  // this branch.
  if (TowardZero && truncateSmall(b, v, inexact)) {
    // The integer is sign-extended over the whole register: -2.5 leaves 0xFFFFFFFFFFFFFFFE. FPRF
    // is not touched by the conversions.
    ppc750Cpu(cpu)->fpr[rt(w)] = uint64_t(int64_t(v));
    mergeFlags(cpu, inexact ? ::vorn::softfloat::FlagInexact : 0);
    finish(c, record);
    return;
  }
  sf_ctxt_t s = operationRecord(cpu);
  if (TowardZero)
    s.roundingMode = 1;
  uint64_t r = TowardZero ? sf::f64_to_i32_r_minMag(&s, b, true)
                          : sf::f64_to_i32(&s, b, s.roundingMode, true);
  ppc750Cpu(cpu)->fpr[rt(w)] = r;
  mergeFlags(cpu, s.exceptionFlags);
  if (s.exceptionFlags & FlagInvalid) {
    if (Double::snan(b))
      setVx(cpu, VXSNAN);
    // Any invalid conversion sets VXCVI, such as 3e9, which is beyond 32 bits; a signalling NaN
    // sets VXSNAN besides.
    setVx(cpu, VXCVI);
  }
  finish(c, record);
}

/// How two numbers (no NaN) compare, as the library's f64_lt and f64_le
/// tell it, from their bits: 8 less, 4 greater, 2 equal (+0 and -0 too).
VORN_PPC_INLINE uint32_t orderOf(uint64_t a, uint64_t b) {
  // Turns sign and magnitude into a signed integer that orders like the number: of two negative
  // values the larger magnitude gets the smaller key, so -2 sorts below -1. Both zeros map to 0. A
  // NaN would sort beyond infinity, so the caller has to filter it out.
  auto key = [](uint64_t x) {
    int64_t magnitude = int64_t(x & ~Double::Sign);
    return (x >> 63) ? -magnitude : magnitude;
  };
  int64_t ka = key(a), kb = key(b);
  return ka < kb ? 8 : ka > kb ? 4 : 2;
}

template <bool Ordered> VORN_PPC_INLINE void compare(Ctx &c, uint32_t w) {
  requireFpu(c);
  cpu_t *cpu = c.cpu;
  cpu->fpscr &= ~FI;
  uint64_t a = ppc750Cpu(cpu)->fpr[ra(w)], b = ppc750Cpu(cpu)->fpr[rb(w)];
  uint32_t cond = (Double::nan(a) || Double::nan(b)) ? 1 : orderOf(a, b);
  // Field 4 holds the four condition bits below C; C itself keeps the value of the last
  // computation.
  ppc_setFpscrFieldNibbleHW(cpu, 4, cond, false);
  unsigned shift = 28 - 4 * crfD(w);
  cpu->cr = (cpu->cr & ~(0xFu << shift)) | (cond << shift);
  bool signalling = Double::snan(a) || Double::snan(b);
  if (signalling)
    setVx(cpu, VXSNAN);
  if (Ordered) {
    // A signalling NaN adds VXVC only while VE is clear, whereas a quiet NaN in an ordered compare
    // always sets it.
    if (signalling) {
      if (!(cpu->fpscr & VE))
        setVx(cpu, VXVC);
    } else if (Double::nan(a) || Double::nan(b)) {
      setVx(cpu, VXVC);
    }
  }
  finish(c, false);
}

// --- Loads and stores: no availability test, no FPSCR change.

/// The update forms with rA 0 are invalid: the program interrupt, before
/// any access.
VORN_PPC_INLINE uint32_t updateBase(Ctx &c, uint32_t w) {
  if (ra(w) == 0) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu, EsrPIL >> 24);
  }
  return c.r(ra(w));
}

// An unaligned word is put together byte by byte, the lowest address being the most significant,
// so it may cross into another page: the bytes 12 34 56 78 give 0x12345678.
VORN_PPC_INLINE uint32_t readWord(Ctx &c, uint32_t ea) {
  if ((ea & 3) == 0)
    return load32(c, ea);
  uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i)
    v = (v << 8) | load8(c, ea + i);
  return v;
}

VORN_PPC_INLINE uint64_t readDouble(Ctx &c, uint32_t ea) {
  if ((ea & 7) == 0) {
    // From a page in the cache at once, else word by word.
    vorn_AtcEntry *e = emu__atcReadLookup(c.atc, ea);
    // An aligned doubleword cannot cross a page, so this one tag test covers all eight bytes.
    if (__builtin_expect(e->Tag == atcTag(ea, 3), 1)) {
      uint64_t v;
      std::memcpy(&v, pageUnit(e->PageData, ea, 3), 8);
      return vorn_swap64Word(v);
    }
    // On a miss the two aligned words go through load32, the high word from the lower address.
    uint64_t high = load32(c, ea);
    return (high << 32) | load32(c, ea + 4);
  }
  uint64_t v = 0;
  for (unsigned i = 0; i < 8; ++i)
    v = (v << 8) | load8(c, ea + i);
  return v;
}

VORN_PPC_INLINE void writeWord(Ctx &c, uint32_t ea, uint32_t v) {
  if ((ea & 3) == 0) {
    store32(c, ea, v);
    return;
  }
  // Stores from the last byte to the first. For a word crossing a page the later page is touched
  // first, so if that access faults, the bytes on the earlier page are still unwritten.
  for (int i = 3; i >= 0; --i, v >>= 8)
    store8(c, ea + unsigned(i), uint8_t(v));
}

VORN_PPC_INLINE void writeDouble(Ctx &c, uint32_t ea, uint64_t v) {
  if ((ea & 7) == 0) {
    vorn_AtcEntry *e = emu__atcWriteLookup(c.atc, ea);
    if (__builtin_expect(e->Tag == atcTag(ea, 3), 1)) {
      uint64_t exchanged = vorn_swap64Word(v);
      std::memcpy(pageUnit(e->PageData, ea, 3), &exchanged, 8);
      return;
    }
    // The word at the higher address goes first, the same descending order as in the byte loop.
    store32(c, ea + 4, uint32_t(v));
    store32(c, ea, uint32_t(v >> 32));
    return;
  }
  for (int i = 7; i >= 0; --i, v >>= 8)
    store8(c, ea + unsigned(i), uint8_t(v));
}

// D adds the signed displacement of the instruction word, X the index register rB.
enum class Address { D, X };

template <Address Mode, bool Update>
VORN_PPC_INLINE uint32_t effectiveAddress(Ctx &c, uint32_t w) {
  uint32_t base = Update ? updateBase(c, w) : c.ra0(ra(w));
  // The sum is 32 bits wide and wraps around, so a negative displacement works as an unsigned
  // addition.
  return base + (Mode == Address::D ? simm(w) : c.r(rb(w)));
}

template <Address Mode, bool Update, bool IsDouble>
VORN_PPC_INLINE void loadFloat(Ctx &c, uint32_t w) {
  uint32_t ea = effectiveAddress<Mode, Update>(c, w);
  uint64_t v = IsDouble ? readDouble(c, ea) : singleStore(readWord(c, ea));
  // rA and the FPR change only after the read has succeeded. If the access faults, both keep their
  // values and the instruction can run again from the start.
  if (Update)
    c.set(ra(w), ea);
  ppc750Cpu(c.cpu)->fpr[rt(w)] = v;
}

template <Address Mode, bool Update, bool IsDouble>
VORN_PPC_INLINE void storeFloat(Ctx &c, uint32_t w) {
  uint32_t ea = effectiveAddress<Mode, Update>(c, w);
  uint64_t s = ppc750Cpu(c.cpu)->fpr[rt(w)];
  if (IsDouble)
    writeDouble(c, ea, s);
  else
    writeWord(c, ea, singleView(s));
  // The base is updated after the store for the same reason: a faulting store must leave rA as it
  // was.
  if (Update)
    c.set(ra(w), ea);
}

} // namespace fp

// Ends in the header of run, so a body in braces has to follow each use. Defined makes the
// interpreter build a handler from run, and Transfers being false makes that handler step to the
// next slot itself.
#define PPC_FLOAT_SEM(Name)                                                    \
  template <> struct Sem<FormId::Name> {                                       \
    static constexpr bool Defined = true;                                      \
    static constexpr bool Transfers = false;                                   \
    static VORN_PPC_INLINE void run(Ctx &c, uint32_t w);                       \
  };                                                                           \
  VORN_PPC_INLINE void Sem<FormId::Name>::run([[maybe_unused]] Ctx &c,         \
                                              [[maybe_unused]] uint32_t w)
/// The plain form (Name_) and the record form (Namelk).
#define PPC_FLOAT_PAIR(Stem, ...)                                              \
  PPC_FLOAT_SEM(Stem##_) { fp::__VA_ARGS__(c, w, false); }                     \
  PPC_FLOAT_SEM(Stem##lk) { fp::__VA_ARGS__(c, w, true); }

// The template arguments contain commas, which is why the pair macro is variadic. It puts fp::
// before the handler's name only, so the arguments have to carry their own.
PPC_FLOAT_PAIR(fadd, arithmetic<fp::Double, fp::Arith::Add>)
PPC_FLOAT_PAIR(fsub, arithmetic<fp::Double, fp::Arith::Sub>)
PPC_FLOAT_PAIR(fmul, arithmetic<fp::Double, fp::Arith::Mul>)
PPC_FLOAT_PAIR(fdiv, arithmetic<fp::Double, fp::Arith::Div>)
PPC_FLOAT_PAIR(fadds, arithmetic<fp::Single, fp::Arith::Add>)
PPC_FLOAT_PAIR(fsubs, arithmetic<fp::Single, fp::Arith::Sub>)
PPC_FLOAT_PAIR(fmuls, arithmetic<fp::Single, fp::Arith::Mul>)
PPC_FLOAT_PAIR(fdivs, arithmetic<fp::Single, fp::Arith::Div>)
PPC_FLOAT_PAIR(fmadd, multiplyAdd<fp::Double, fp::MulAddKind::Add>)
PPC_FLOAT_PAIR(fmsub, multiplyAdd<fp::Double, fp::MulAddKind::Sub>)
PPC_FLOAT_PAIR(fnmadd, multiplyAdd<fp::Double, fp::MulAddKind::NegAdd>)
PPC_FLOAT_PAIR(fnmsub, multiplyAdd<fp::Double, fp::MulAddKind::NegSub>)
PPC_FLOAT_PAIR(fmadds, multiplyAdd<fp::Single, fp::MulAddKind::Add>)
PPC_FLOAT_PAIR(fmsubs, multiplyAdd<fp::Single, fp::MulAddKind::Sub>)
PPC_FLOAT_PAIR(fnmadds, multiplyAdd<fp::Single, fp::MulAddKind::NegAdd>)
PPC_FLOAT_PAIR(fnmsubs, multiplyAdd<fp::Single, fp::MulAddKind::NegSub>)
PPC_FLOAT_PAIR(fsqrt, squareRoot<fp::Double>)
PPC_FLOAT_PAIR(fsqrts, squareRoot<fp::Single>)
PPC_FLOAT_PAIR(fre, reciprocalEstimate<fp::Double>)
PPC_FLOAT_PAIR(fres, reciprocalEstimate<fp::Single>)
PPC_FLOAT_PAIR(frsqrte, reciprocalSqrtEstimate<fp::Double>)
PPC_FLOAT_PAIR(frsqrtes, reciprocalSqrtEstimate<fp::Single>)
PPC_FLOAT_PAIR(fsel, select<fp::Double>)
PPC_FLOAT_PAIR(fsels, select<fp::Single>)
PPC_FLOAT_PAIR(fmr, move<fp::Move::Copy>)
PPC_FLOAT_PAIR(fneg, move<fp::Move::Negate>)
PPC_FLOAT_PAIR(fabs, move<fp::Move::Absolute>)
PPC_FLOAT_PAIR(fnabs, move<fp::Move::NegativeAbsolute>)
PPC_FLOAT_PAIR(frsp, roundToSingle)
PPC_FLOAT_PAIR(fctiw, convertToWord<false>)
PPC_FLOAT_PAIR(fctiwz, convertToWord<true>)
PPC_FLOAT_SEM(fcmpu) { fp::compare<false>(c, w); }
PPC_FLOAT_SEM(fcmpo) { fp::compare<true>(c, w); }

// --- FPSCR moves: no availability test, no enabled-exception check.

PPC_FLOAT_SEM(mffs_) { ppc750Cpu(c.cpu)->fpr[rt(w)] = c.cpu->fpscr; }
PPC_FLOAT_SEM(mffslk) {
  // The 32-bit FPSCR is zero-extended, so the upper word of the register becomes 0.
  ppc750Cpu(c.cpu)->fpr[rt(w)] = c.cpu->fpscr;
  // Called directly and not through finish, since this move must not raise the enabled-exception
  // interrupt.
  fp::copyFpscrToCr1(c.cpu);
}
// mcrfs, mtfsb0, mtfsb1 and mtfsfi are the shared handlers.
namespace fp {
inline void moveToFields(Ctx &c, uint32_t w, bool record) {
  // Only the low word of the register counts; its upper half is ignored.
  uint32_t mask = (w >> 17) & 0xFF,
           source = uint32_t(ppc750Cpu(c.cpu)->fpr[rb(w)]);
  // The mask's highest bit stands for field 0, the top nibble. A mask of 0x01 reaches only i = 7
  // and copies the source's lowest nibble, which holds the rounding mode.
  for (unsigned i = 0; i < 8; ++i)
    if (mask & (0x80u >> i))
      ppc_setFpscrFieldNibbleHW(c.cpu, i, (source >> (28 - 4 * i)) & 15, true);
  if (record)
    copyFpscrToCr1(c.cpu);
}
} // namespace fp

PPC_FLOAT_PAIR(mtfsf, moveToFields)

PPC_FLOAT_SEM(lfs) { fp::loadFloat<fp::Address::D, false, false>(c, w); }
PPC_FLOAT_SEM(lfsu) { fp::loadFloat<fp::Address::D, true, false>(c, w); }
PPC_FLOAT_SEM(lfsx) { fp::loadFloat<fp::Address::X, false, false>(c, w); }
PPC_FLOAT_SEM(lfsux) { fp::loadFloat<fp::Address::X, true, false>(c, w); }
PPC_FLOAT_SEM(lfd) { fp::loadFloat<fp::Address::D, false, true>(c, w); }
PPC_FLOAT_SEM(lfdu) { fp::loadFloat<fp::Address::D, true, true>(c, w); }
PPC_FLOAT_SEM(lfdx) { fp::loadFloat<fp::Address::X, false, true>(c, w); }
PPC_FLOAT_SEM(lfdux) { fp::loadFloat<fp::Address::X, true, true>(c, w); }
PPC_FLOAT_SEM(stfs) { fp::storeFloat<fp::Address::D, false, false>(c, w); }
PPC_FLOAT_SEM(stfsu) { fp::storeFloat<fp::Address::D, true, false>(c, w); }
PPC_FLOAT_SEM(stfsx) { fp::storeFloat<fp::Address::X, false, false>(c, w); }
PPC_FLOAT_SEM(stfsux) { fp::storeFloat<fp::Address::X, true, false>(c, w); }
PPC_FLOAT_SEM(stfd) { fp::storeFloat<fp::Address::D, false, true>(c, w); }
PPC_FLOAT_SEM(stfdu) { fp::storeFloat<fp::Address::D, true, true>(c, w); }
PPC_FLOAT_SEM(stfdx) { fp::storeFloat<fp::Address::X, false, true>(c, w); }
PPC_FLOAT_SEM(stfdux) { fp::storeFloat<fp::Address::X, true, true>(c, w); }
PPC_FLOAT_SEM(stfiwx) {
  // Stores the low word of the register as it is, with no conversion to single. After fctiwz of
  // -2.5 this writes 0xFFFFFFFE, the integer -2.
  uint32_t ea = c.ra0(ra(w)) + c.r(rb(w));
  fp::writeWord(c, ea, uint32_t(ppc750Cpu(c.cpu)->fpr[rt(w)]));
}

#undef PPC_FLOAT_PAIR
#undef PPC_FLOAT_SEM

} // namespace interp
} // namespace powerpc
} // namespace vorn

#endif

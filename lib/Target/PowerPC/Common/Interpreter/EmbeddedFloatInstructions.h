//===- EmbeddedFloatInstructions.h - efs, efd and evfs handlers -*- C++ -*-===//
//
// Each handler runs the embedded floating-point arithmetic with a state
// record of its own (flags 0, rounding from SPEFSCR[FRMC]), writes its
// result, then SPEFSCR, and then takes the data (IVOR33) or round
// (IVOR34) interrupt when a raised flag is enabled. The double and vector
// forms first test MSR[SPE] (IVOR32, nothing done). Included by
// Semantics.h only.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_INTERPRETER_EMBEDDEDFLOATINSTRUCTIONS_H
#define VORN_TARGET_POWERPC_COMMON_INTERPRETER_EMBEDDEDFLOATINSTRUCTIONS_H

namespace efp {

namespace ef = ::vorn::powerpc::e500;

// The bit is tested in the MSR value itself, so the guest's own writes to MSR decide whether the
// forms that call requireSpe run or interrupt.
constexpr uint32_t MsrSPE = 0x02000000u;

// SPEFSCR bits of the floating-point part.
constexpr uint32_t SpefscrFINXS = 0x00200000u, SpefscrFDBZS = 0x00080000u,
                   SpefscrFINXE = 0x00000040u, SpefscrFINVE = 0x00000020u,
                   SpefscrFDBZE = 0x00000010u, SpefscrFRMC = 0x00000003u;
/// Everything but the two halves' overflow, underflow, divide-by-zero and
/// invalid status bits.
constexpr uint32_t KeptByArithmetic = 0xF0FFF0FFu;
// Only the low half's four status bits are cleared. Those of the high half (0x0F000000), which
// KeptByArithmetic clears too, stand unchanged after a scalar compare.
constexpr uint32_t KeptByScalarCompare = 0xFFFFF0FFu;

/// The SPE-unavailable interrupt when MSR[SPE] is clear.
inline void requireSpe(Ctx &c) {
  // IgnoreSPEUnavailable lets the instruction run with MSR[SPE] clear. Callers put this test ahead
  // of their register and SPEFSCR writes and have no check after it, so they rely on the raise not
  // coming back: that is what leaves the guest's registers as they were for the interrupt.
  if (__builtin_expect(
          !(c.cpu->msr & MsrSPE) && !e500Cpu(c.cpu)->IgnoreSPEUnavailable, 0)) {
    // Every raise in this namespace has c.sync() directly before it; a new one must keep that
    // order.
    c.sync();
    emu__raiseSpeApuUnavailableNow(c.cpu);
  }
}

// The record lives for one instruction, so flags of an earlier one can't leak into this one's
// status. FRMC is handed over as the plain number 0 to 3, with no mapping, so the arithmetic has
// to read it in FRMC's own encoding.
inline ef::sf_ctxt_t freshState(const cpu_t *cpu) {
  return {0, uint8_t(e500Cpu(cpu)->spefscr & SpefscrFRMC)};
}

/// The interrupt of the raised flags whose enable is set: data for
/// overflow, underflow, divide by zero or invalid, else round for inexact.
inline void takeEnabled(Ctx &c, uint8_t raised) {
  // The shift lines the enables up with the flags: FDBZE 0x10 becomes 4, FINVE 0x20 becomes 8 and
  // FINXE 0x40 becomes 0x10. This holds only while the raised flags keep the order overflow,
  // underflow, divide by zero, invalid, inexact from bit 0 up. With a divide by zero (4) raised
  // and SPEFSCR holding 0x10, enabled is 4.
  uint32_t enabled = raised & (e500Cpu(c.cpu)->spefscr >> 2) & 0x1f;
  if (!enabled)
    return;
  c.sync();
  // Data wins when both kinds are enabled: enabled 0x11 has a low bit set and takes IVOR33. There
  // is no else before the round interrupt, so the order rests on the data raise not returning.
  if (enabled & 0x0f)
    emu__raiseEmbeddedFPDataInterruptNow(c.cpu);
  emu__raiseEmbeddedFPRoundInterruptNow(c.cpu);
}

// The low half is the ordinary 32-bit GPR, which the scalar single forms use as their whole
// operand.
inline uint32_t low(Ctx &c, unsigned r) { return c.cpu->gpr[r]; }
// The upper halves are an array apart from gpr, so code that reads or writes gpr alone doesn't see
// them.
inline uint32_t high(Ctx &c, unsigned r) { return e500Cpu(c.cpu)->gprHigh[r]; }
// A double operand, or both elements of a vector with the high one in bits 63 to 32.
inline uint64_t whole(Ctx &c, unsigned r) { return fullGpr(c.cpu, r); }

// The operation gets rA first and rB second, which makes efssub rA - rB and efsdiv rA / rB. Both
// operands are read before rT is written, so rT may be the same register as either.
template <class Op> inline void scalarSingle(Ctx &c, uint32_t w, Op op) {
  ef::sf_ctxt_t st = freshState(c.cpu);
  ef::float32_t r = op(&st, ef::float32_t{low(c, ra(w))}, ef::float32_t{low(c, rb(w))});
  c.set(rt(w), r.v);
  // The flags land in the low half's status bits: a divide by zero, flag 4, becomes 0x400. The
  // mask clears the high half's four status bits as well and nothing sets them again, so after a
  // scalar operation they read 0.
  e500Cpu(c.cpu)->spefscr = (e500Cpu(c.cpu)->spefscr & KeptByArithmetic) |
                            (uint32_t(st.exceptionFlags) << 8);
  // SPEFSCR has just been rewritten, but the mask keeps its low byte, so takeEnabled still finds
  // the guest's enable bits there.
  takeEnabled(c, st.exceptionFlags);
}
// As scalarSingle, but on the 64-bit register made of both halves, and behind the SPE test.
template <class Op> inline void scalarDouble(Ctx &c, uint32_t w, Op op) {
  requireSpe(c);
  ef::sf_ctxt_t st = freshState(c.cpu);
  ef::float64_t r = op(&st, ef::float64_t{whole(c, ra(w))}, ef::float64_t{whole(c, rb(w))});
  setFullGpr(c.cpu, rt(w), r.v);
  e500Cpu(c.cpu)->spefscr = (e500Cpu(c.cpu)->spefscr & KeptByArithmetic) |
                            (uint32_t(st.exceptionFlags) << 8);
  takeEnabled(c, st.exceptionFlags);
}
// One operation runs twice, on the high elements and then on the low ones, with the flags of each
// kept apart for its own status bits. The interrupt waits until both are done, so an enabled
// exception in one element doesn't stop the other's result from being written.
template <class Op> inline void vectorSingle(Ctx &c, uint32_t w, Op op) {
  requireSpe(c);
  ef::sf_ctxt_t st = freshState(c.cpu);
  ef::float32_t h = op(&st, ef::float32_t{high(c, ra(w))}, ef::float32_t{high(c, rb(w))});
  uint8_t fh = st.exceptionFlags;
  // Without this reset the high element's flags would also show up in the low element's status.
  st.exceptionFlags = 0;
  ef::float32_t l = op(&st, ef::float32_t{low(c, ra(w))}, ef::float32_t{low(c, rb(w))});
  uint8_t fl = st.exceptionFlags;
  // Both elements are written together after both are computed, so an rT that is also rA or rB
  // can't feed a new value into the second operation.
  setFullGpr(c.cpu, rt(w), (uint64_t(h.v) << 32) | l.v);
  uint32_t s = e500Cpu(c.cpu)->spefscr;
  uint32_t sticky = 0;
  if (((fh | fl) & ef::FlagInexact) && !(s & SpefscrFINXE))
    sticky |= SpefscrFINXS;
  if (((fh | fl) & ef::FlagDivideByZero) && !(s & SpefscrFDBZE))
    sticky |= SpefscrFDBZS;
  // The low element's flags go up by 8 and the high one's by 24: an invalid, flag 8, sets 0x800
  // for the low element and 0x08000000 for the high one.
  e500Cpu(c.cpu)->spefscr = (s & KeptByArithmetic) | (uint32_t(fl) << 8) |
                            (uint32_t(fh) << 24) | sticky;
  // The flags are merged, so exceptions in both elements still give a single interrupt, and data
  // is preferred over round whichever element raised it.
  takeEnabled(c, fh | fl);
}

// Sign operations: bit patterns only, no status.
constexpr uint32_t Sign32 = 0x80000000u;
constexpr uint64_t Sign64 = 0x8000000000000000ull;
// The sign of each element of a vector. Flipping both in 3F800000 40000000 (1.0 and 2.0) gives
// BF800000 C0000000 (-1.0 and -2.0).
constexpr uint64_t BothSigns = 0x8000000080000000ull;

/// CR field f = 4 (GT) when the scalar predicate holds, else 0.
inline void setScalarCr(cpu_t *cpu, unsigned f, bool holds) {
  spe::setCrNibble(cpu, f, holds ? 4u : 0u);
}

template <class Pred> inline void compareSingle(Ctx &c, uint32_t w, Pred p) {
  ef::sf_ctxt_t st = freshState(c.cpu);
  bool holds = p(&st, ef::float32_t{low(c, ra(w))}, ef::float32_t{low(c, rb(w))});
  setScalarCr(c.cpu, crfd(w), holds);
  uint32_t f = st.exceptionFlags;
  // The flags are stored twice, as the status of this compare and as sticky bits: a divide by zero
  // flag of 4 would be 0x400 and, shifted by 17, FDBZS. The mask keeps the old sticky bits, so
  // they build up until something else clears them, while the status bits show the last
  // instruction alone.
  e500Cpu(c.cpu)->spefscr =
      (e500Cpu(c.cpu)->spefscr & KeptByScalarCompare) | (f << 8) | (f << 17);
}
template <bool TrapOnInvalid, class Pred>
inline void compareDouble(Ctx &c, uint32_t w, Pred p) {
  requireSpe(c);
  ef::sf_ctxt_t st = freshState(c.cpu);
  bool holds = p(&st, ef::float64_t{whole(c, ra(w))}, ef::float64_t{whole(c, rb(w))});
  setScalarCr(c.cpu, crfd(w), holds);
  uint32_t f = st.exceptionFlags;
  e500Cpu(c.cpu)->spefscr =
      (e500Cpu(c.cpu)->spefscr & KeptByScalarCompare) | (f << 8) | (f << 17);
  if (TrapOnInvalid && (f & ef::FlagInvalid) &&
      (e500Cpu(c.cpu)->spefscr & SpefscrFINVE)) {
    c.sync();
    emu__raiseEmbeddedFPDataInterruptNow(c.cpu);
  }
}
template <class Pred> inline void compareVector(Ctx &c, uint32_t w, Pred p) {
  requireSpe(c);
  ef::sf_ctxt_t st = freshState(c.cpu);
  bool ch = p(&st, ef::float32_t{high(c, ra(w))}, ef::float32_t{high(c, rb(w))});
  uint32_t fh = st.exceptionFlags;
  // The high compare's flags are saved in fh first; clearing them here keeps them out of fl.
  st.exceptionFlags = 0;
  bool cl = p(&st, ef::float32_t{low(c, ra(w))}, ef::float32_t{low(c, rb(w))});
  uint32_t fl = st.exceptionFlags;
  spe::setCrNibble(c.cpu, crfd(w), spe::vectorCrField(ch, cl));
  // An invalid in the high element alone, fh of 8, gives the status bit 0x08000000 and the sticky
  // bit 0x00100000. The sticky bits are shared by both elements, hence the or of the two, and 0x0f
  // leaves the inexact flag out of them.
  e500Cpu(c.cpu)->spefscr = (e500Cpu(c.cpu)->spefscr & KeptByArithmetic) |
                            (fl << 8) | (fh << 24) | (((fl | fh) & 0x0f) << 17);
}

inline bool lt32(ef::sf_ctxt_t *s, ef::float32_t a, ef::float32_t b) { return ef::f32_lt(s, a, b); }
// Greater-than is less-than with the operands swapped. Negating lt32 instead would make equal
// operands count as greater.
inline bool gt32(ef::sf_ctxt_t *s, ef::float32_t a, ef::float32_t b) { return ef::f32_lt(s, b, a); }
inline bool eq32(ef::sf_ctxt_t *s, ef::float32_t a, ef::float32_t b) { return ef::f32_eq(s, a, b); }
inline bool lt64(ef::sf_ctxt_t *s, ef::float64_t a, ef::float64_t b) { return ef::f64_lt(s, a, b); }
inline bool gt64(ef::sf_ctxt_t *s, ef::float64_t a, ef::float64_t b) { return ef::f64_lt(s, b, a); }
inline bool eq64(ef::sf_ctxt_t *s, ef::float64_t a, ef::float64_t b) { return ef::f64_eq(s, a, b); }

/// The equality test: bit patterns, -0 taken as +0.
inline bool testEqual32(uint32_t a, uint32_t b) {
  // 0x80000000 and 0 compare equal, as both become 0. No floating-point compare is involved, so a
  // NaN tests equal to the same bit pattern.
  return (a == Sign32 ? 0 : a) == (b == Sign32 ? 0 : b);
}
inline bool testEqual64(uint64_t a, uint64_t b) {
  return (a == Sign64 ? 0 : a) == (b == Sign64 ? 0 : b);
}

/// The ordering tests: the compare's predicate, no status at all.
template <class Pred> inline bool quietly32(Pred p, uint32_t a, uint32_t b) {
  // The flags go into this local record and are dropped with it, so SPEFSCR stays as it was. The
  // rounding mode of 0 is a filler, as a compare rounds nothing.
  ef::sf_ctxt_t st = {0, 0};
  return p(&st, ef::float32_t{a}, ef::float32_t{b});
}
template <class Pred> inline bool quietly64(Pred p, uint64_t a, uint64_t b) {
  ef::sf_ctxt_t st = {0, 0};
  return p(&st, ef::float64_t{a}, ef::float64_t{b});
}

} // namespace efp

// --- Arithmetic.
PPC_SEM(efsadd) { efp::scalarSingle(c, w, efp::ef::f32_add); }
PPC_SEM(efssub) { efp::scalarSingle(c, w, efp::ef::f32_sub); }
PPC_SEM(efsmul) { efp::scalarSingle(c, w, efp::ef::f32_mul); }
PPC_SEM(efsdiv) { efp::scalarSingle(c, w, efp::ef::f32_div); }
PPC_SEM(efdadd) { efp::scalarDouble(c, w, efp::ef::f64_add); }
PPC_SEM(efdsub) { efp::scalarDouble(c, w, efp::ef::f64_sub); }
PPC_SEM(efdmul) { efp::scalarDouble(c, w, efp::ef::f64_mul); }
PPC_SEM(efddiv) { efp::scalarDouble(c, w, efp::ef::f64_div); }
PPC_SEM(evfsadd) { efp::vectorSingle(c, w, efp::ef::f32_add); }
PPC_SEM(evfssub) { efp::vectorSingle(c, w, efp::ef::f32_sub); }
PPC_SEM(evfsmul) { efp::vectorSingle(c, w, efp::ef::f32_mul); }
PPC_SEM(evfsdiv) { efp::vectorSingle(c, w, efp::ef::f32_div); }

// --- Sign operations.
PPC_SEM(efsabs) { c.set(rt(w), efp::low(c, ra(w)) & ~efp::Sign32); }
PPC_SEM(efsnabs) { c.set(rt(w), efp::low(c, ra(w)) | efp::Sign32); }
PPC_SEM(efsneg) { c.set(rt(w), efp::low(c, ra(w)) ^ efp::Sign32); }
PPC_SEM(efdabs) {
  efp::requireSpe(c);
  // Only bit 63 changes. The value is not looked at, so a NaN or an infinity passes through with
  // its other bits intact.
  setFullGpr(c.cpu, rt(w), efp::whole(c, ra(w)) & ~efp::Sign64);
}
PPC_SEM(efdnabs) {
  efp::requireSpe(c);
  setFullGpr(c.cpu, rt(w), efp::whole(c, ra(w)) | efp::Sign64);
}
PPC_SEM(efdneg) {
  efp::requireSpe(c);
  setFullGpr(c.cpu, rt(w), efp::whole(c, ra(w)) ^ efp::Sign64);
}
PPC_SEM(evfsabs) {
  efp::requireSpe(c);
  setFullGpr(c.cpu, rt(w), efp::whole(c, ra(w)) & ~efp::BothSigns);
}
PPC_SEM(evfsnabs) {
  efp::requireSpe(c);
  setFullGpr(c.cpu, rt(w), efp::whole(c, ra(w)) | efp::BothSigns);
}
PPC_SEM(evfsneg) {
  efp::requireSpe(c);
  setFullGpr(c.cpu, rt(w), efp::whole(c, ra(w)) ^ efp::BothSigns);
}

// --- Conversions: the flags they raise are dropped.
#define PPC_EF_CONVERT(Name, CheckSpe, Convert)                                \
  PPC_SEM(Name) {                                                              \
    if (CheckSpe)                                                              \
      efp::requireSpe(c);                                                      \
    efp::ef::sf_ctxt_t st = efp::freshState(c.cpu);                       \
    [[maybe_unused]] uint32_t b = efp::low(c, rb(w));                          \
    [[maybe_unused]] uint64_t d = efp::whole(c, rb(w));                        \
    Convert;                                                                   \
  }
// The cast keeps the bits of a signed result: -1 is written as FFFFFFFF.
#define PPC_EF_TO_LOW(Expr) c.set(rt(w), uint32_t(Expr))
// For results of 64 bits, which replace both halves of rT.
#define PPC_EF_TO_WHOLE(Expr) setFullGpr(c.cpu, rt(w), (Expr))
namespace efp {
using F32 = ef::float32_t;
using F64 = ef::float64_t;
} // namespace efp
// The expressions use names that PPC_EF_CONVERT declares in the handler: st, b (rB's low half) and
// d (all of rB). The forms to integer round by st.roundingMode, while those ending in z use the
// minMag functions and cut toward zero: 2.75 gives 3 under round to nearest, but 2 in the z form.
PPC_EF_CONVERT(efscfsi, false, PPC_EF_TO_LOW(efp::ef::i32_to_f32(&st, int32_t(b)).v))
PPC_EF_CONVERT(efscfui, false, PPC_EF_TO_LOW(efp::ef::ui32_to_f32(&st, b).v))
PPC_EF_CONVERT(efscfd, false, PPC_EF_TO_LOW(efp::ef::f64_to_f32(&st, efp::F64{d}).v))
PPC_EF_CONVERT(efsctsi, false,
               PPC_EF_TO_LOW(efp::ef::f32_to_i32(&st, efp::F32{b}, st.roundingMode, true)))
PPC_EF_CONVERT(efsctui, false,
               PPC_EF_TO_LOW(efp::ef::f32_to_ui32(&st, efp::F32{b}, st.roundingMode, true)))
PPC_EF_CONVERT(efsctsiz, false,
               PPC_EF_TO_LOW(efp::ef::f32_to_i32_r_minMag(&st, efp::F32{b}, true)))
PPC_EF_CONVERT(efsctuiz, false,
               PPC_EF_TO_LOW(efp::ef::f32_to_ui32_r_minMag(&st, efp::F32{b}, true)))
PPC_EF_CONVERT(efdcfs, false, PPC_EF_TO_WHOLE(efp::ef::f32_to_f64(&st, efp::F32{b}).v))
PPC_EF_CONVERT(efdcfsi, true, PPC_EF_TO_WHOLE(efp::ef::i32_to_f64(&st, int32_t(b)).v))
PPC_EF_CONVERT(efdcfui, true, PPC_EF_TO_WHOLE(efp::ef::ui32_to_f64(&st, b).v))
PPC_EF_CONVERT(efdctsi, true,
               PPC_EF_TO_LOW(efp::ef::f64_to_i32(&st, efp::F64{d}, st.roundingMode, true)))
PPC_EF_CONVERT(efdctui, true,
               PPC_EF_TO_LOW(efp::ef::f64_to_ui32(&st, efp::F64{d}, st.roundingMode, true)))
PPC_EF_CONVERT(efdctsiz, true,
               PPC_EF_TO_LOW(efp::ef::f64_to_i32_r_minMag(&st, efp::F64{d}, true)))
PPC_EF_CONVERT(efdctuiz, true,
               PPC_EF_TO_LOW(efp::ef::f64_to_ui32_r_minMag(&st, efp::F64{d}, true)))

// The vector integer conversions, element by element.
#define PPC_EF_VECTOR_CONVERT(Name, Expr)                                      \
  PPC_SEM(Name) {                                                              \
    efp::requireSpe(c);                                                        \
    efp::ef::sf_ctxt_t st = efp::freshState(c.cpu);                            \
    auto one = [&st](uint32_t b) { return uint32_t(Expr); };                   \
    uint32_t hi = one(efp::high(c, rb(w)));                                    \
    setFullGpr(c.cpu, rt(w), (uint64_t(hi) << 32) | one(efp::low(c, rb(w))));  \
  }
PPC_EF_VECTOR_CONVERT(evfscfsi, efp::ef::i32_to_f32(&st, int32_t(b)).v)
PPC_EF_VECTOR_CONVERT(evfscfui, efp::ef::ui32_to_f32(&st, b).v)
PPC_EF_VECTOR_CONVERT(evfsctsi, efp::ef::f32_to_i32(&st, efp::F32{b}, st.roundingMode, true))
PPC_EF_VECTOR_CONVERT(evfsctui, efp::ef::f32_to_ui32(&st, efp::F32{b}, st.roundingMode, true))
PPC_EF_VECTOR_CONVERT(evfsctsiz, efp::ef::f32_to_i32_r_minMag(&st, efp::F32{b}, true))
PPC_EF_VECTOR_CONVERT(evfsctuiz, efp::ef::f32_to_ui32_r_minMag(&st, efp::F32{b}, true))
#undef PPC_EF_VECTOR_CONVERT

// The fractional conversions scale by a power of two, exact for every
// value a 32-bit fraction holds. A NaN gives the fraction 0.
namespace efp {
// The scale factors are bit patterns: 2 to the 31st for signed fractions, whose top bit is the
// sign, and 2 to the 32nd for unsigned ones.
constexpr uint32_t Two31f = 0x4f000000u, Two32f = 0x4f800000u;
// The reciprocals, for the way from fraction to floating point.
constexpr uint32_t TwoM31f = 0x30000000u, TwoM32f = 0x2f800000u;
constexpr uint64_t Two31d = 0x41e0000000000000ull,
                   Two32d = 0x41f0000000000000ull;
constexpr uint64_t TwoM31d = 0x3e00000000000000ull,
                   TwoM32d = 0x3df0000000000000ull;
// With the sign dropped, 0x7f800000 is infinity and anything above it is a NaN: 0x7f800001 and
// 0xffc00000 pass, 0xff800000 doesn't.
inline bool isNaN32(uint32_t v) { return (v & 0x7fffffffu) > 0x7f800000u; }
inline bool isNaN64(uint64_t v) {
  return (v & ~Sign64) > 0x7ff0000000000000ull;
}
template <bool Signed>
inline uint32_t singleFromFraction(ef::sf_ctxt_t *st, uint32_t v) {
  // This conversion is where a single can lose bits, having 24 for the significand. Signed
  // 0x7fffffff rounds to 2 to the 31st under round to nearest and so ends as 1.0.
  F32 f = Signed ? ef::i32_to_f32(st, int32_t(v)) : ef::ui32_to_f32(st, v);
  // Signed 0x40000000 is 2 to the 30th and becomes 0.5, and unsigned 0x80000000 becomes 0.5 too. A
  // zero skips the scaling and returns the converted zero.
  return v ? ef::f32_mul(st, f, F32{Signed ? TwoM31f : TwoM32f}).v : f.v;
}
template <bool Signed>
inline uint64_t doubleFromFraction(ef::sf_ctxt_t *st, uint32_t v) {
  // A double holds each 32-bit integer exactly, so neither step rounds here: signed 0x7fffffff
  // stays just below 1.0.
  F64 f = Signed ? ef::i32_to_f64(st, int32_t(v)) : ef::ui32_to_f64(st, v);
  return v ? ef::f64_mul(st, f, F64{Signed ? TwoM31d : TwoM32d}).v : f.v;
}
template <bool Signed>
inline uint32_t fractionFromSingle(ef::sf_ctxt_t *st, uint32_t v) {
  // The test is on the input, ahead of the multiply, so a NaN returns 0 without touching the
  // flags.
  if (isNaN32(v))
    return 0;
  // 0.75 becomes 0x60000000 as a signed fraction and 0xC0000000 as an unsigned one.
  F32 s = ef::f32_mul(st, F32{v}, F32{Signed ? Two31f : Two32f});
  // An infinity reaches the integer conversion as itself, whatever the multiply made of it.
  if ((v & 0x7fffffffu) == 0x7f800000u)
    s.v = v;
  // A value outside the fraction's range isn't clipped here: 1.0 as a signed fraction arrives as 2
  // to the 31st, one more than an int32_t holds, and the integer conversion decides the result.
  return Signed ? uint32_t(ef::f32_to_i32(st, s, st->roundingMode, true))
                : ef::f32_to_ui32(st, s, st->roundingMode, true);
}
template <bool Signed>
inline uint32_t fractionFromDouble(ef::sf_ctxt_t *st, uint64_t v) {
  if (isNaN64(v))
    return 0;
  F64 s = ef::f64_mul(st, F64{v}, F64{Signed ? Two31d : Two32d});
  if ((v & ~Sign64) == 0x7ff0000000000000ull)
    s.v = v;
  // Bits below the fraction's last place are rounded by FRMC's mode: an unsigned 2 to the -33rd
  // scales to 0.5, which gives 0 under round to nearest even and 1 under rounding up.
  return Signed ? uint32_t(ef::f64_to_i32(st, s, st->roundingMode, true))
                : ef::f64_to_ui32(st, s, st->roundingMode, true);
}
} // namespace efp
PPC_EF_CONVERT(efscfsf, false, PPC_EF_TO_LOW(efp::singleFromFraction<true>(&st, b)))
PPC_EF_CONVERT(efscfuf, false, PPC_EF_TO_LOW(efp::singleFromFraction<false>(&st, b)))
PPC_EF_CONVERT(efsctsf, false, PPC_EF_TO_LOW(efp::fractionFromSingle<true>(&st, b)))
PPC_EF_CONVERT(efsctuf, false, PPC_EF_TO_LOW(efp::fractionFromSingle<false>(&st, b)))
PPC_EF_CONVERT(efdcfsf, false, PPC_EF_TO_WHOLE(efp::doubleFromFraction<true>(&st, b)))
PPC_EF_CONVERT(efdcfuf, true, PPC_EF_TO_WHOLE(efp::doubleFromFraction<false>(&st, b)))
PPC_EF_CONVERT(efdctsf, true, PPC_EF_TO_LOW(efp::fractionFromDouble<true>(&st, d)))
PPC_EF_CONVERT(efdctuf, true, PPC_EF_TO_LOW(efp::fractionFromDouble<false>(&st, d)))
#define PPC_EF_VECTOR_CONVERT(Name, Expr)                                      \
  PPC_SEM(Name) {                                                              \
    efp::requireSpe(c);                                                        \
    efp::ef::sf_ctxt_t st = efp::freshState(c.cpu);                            \
    auto one = [&st](uint32_t b) { return uint32_t(Expr); };                   \
    uint32_t hi = one(efp::high(c, rb(w)));                                    \
    setFullGpr(c.cpu, rt(w), (uint64_t(hi) << 32) | one(efp::low(c, rb(w))));  \
  }
PPC_EF_VECTOR_CONVERT(evfscfsf, efp::singleFromFraction<true>(&st, b))
PPC_EF_VECTOR_CONVERT(evfscfuf, efp::singleFromFraction<false>(&st, b))
PPC_EF_VECTOR_CONVERT(evfsctsf, efp::fractionFromSingle<true>(&st, b))
PPC_EF_VECTOR_CONVERT(evfsctuf, efp::fractionFromSingle<false>(&st, b))
#undef PPC_EF_VECTOR_CONVERT
#undef PPC_EF_TO_LOW
#undef PPC_EF_TO_WHOLE
#undef PPC_EF_CONVERT

// --- Compares.
PPC_SEM(efscmpeq) { efp::compareSingle(c, w, efp::eq32); }
PPC_SEM(efscmpgt) { efp::compareSingle(c, w, efp::gt32); }
PPC_SEM(efscmplt) { efp::compareSingle(c, w, efp::lt32); }
PPC_SEM(efdcmpeq) { efp::compareDouble<false>(c, w, efp::eq64); }
PPC_SEM(efdcmpgt) { efp::compareDouble<false>(c, w, efp::gt64); }
PPC_SEM(efdcmplt) { efp::compareDouble<true>(c, w, efp::lt64); }
PPC_SEM(evfscmpeq) { efp::compareVector(c, w, efp::eq32); }
PPC_SEM(evfscmpgt) { efp::compareVector(c, w, efp::gt32); }
PPC_SEM(evfscmplt) { efp::compareVector(c, w, efp::lt32); }

// --- Tests: no status, no interrupt.
PPC_SEM(efststeq) {
  efp::setScalarCr(c.cpu, crfd(w), efp::testEqual32(efp::low(c, ra(w)), efp::low(c, rb(w))));
}
PPC_SEM(efdtsteq) {
  efp::requireSpe(c);
  // The whole register is one pattern here, so 0x8000000000000000 equals 0, whereas a sign bit in
  // the low word is just part of the fraction.
  efp::setScalarCr(c.cpu, crfd(w), efp::testEqual64(efp::whole(c, ra(w)), efp::whole(c, rb(w))));
}
PPC_SEM(evfststeq) {
  spe::setCrNibble(c.cpu, crfd(w),
                   spe::vectorCrField(efp::testEqual32(efp::high(c, ra(w)), efp::high(c, rb(w))),
                                      efp::testEqual32(efp::low(c, ra(w)), efp::low(c, rb(w)))));
}
PPC_SEM(efststgt) {
  // The predicate is the one efscmpgt uses; running it through quietly32 is what keeps SPEFSCR out
  // of it.
  efp::setScalarCr(c.cpu, crfd(w),
                   efp::quietly32(efp::gt32, efp::low(c, ra(w)), efp::low(c, rb(w))));
}
PPC_SEM(efststlt) {
  efp::setScalarCr(c.cpu, crfd(w),
                   efp::quietly32(efp::lt32, efp::low(c, ra(w)), efp::low(c, rb(w))));
}
PPC_SEM(efdtstgt) {
  efp::requireSpe(c);
  efp::setScalarCr(c.cpu, crfd(w),
                   efp::quietly64(efp::gt64, efp::whole(c, ra(w)), efp::whole(c, rb(w))));
}
PPC_SEM(efdtstlt) {
  efp::requireSpe(c);
  efp::setScalarCr(c.cpu, crfd(w),
                   efp::quietly64(efp::lt64, efp::whole(c, ra(w)), efp::whole(c, rb(w))));
}
PPC_SEM(evfststgt) {
  spe::setCrNibble(
      c.cpu, crfd(w),
      spe::vectorCrField(efp::quietly32(efp::gt32, efp::high(c, ra(w)), efp::high(c, rb(w))),
                         efp::quietly32(efp::gt32, efp::low(c, ra(w)), efp::low(c, rb(w)))));
}
PPC_SEM(evfststlt) {
  efp::requireSpe(c);
  spe::setCrNibble(
      c.cpu, crfd(w),
      spe::vectorCrField(efp::quietly32(efp::lt32, efp::high(c, ra(w)), efp::high(c, rb(w))),
                         efp::quietly32(efp::lt32, efp::low(c, ra(w)), efp::low(c, rb(w)))));
}

#endif

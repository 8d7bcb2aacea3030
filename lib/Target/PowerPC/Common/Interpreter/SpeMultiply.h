//===- SpeMultiply.h - SPE vector multiply and multiply-accumulate -*- C++ -*-===//
//
// The evm family: halfword (even/odd, optionally guarded) or word (high,
// low or one 64-bit product) operands, signed or unsigned, integer or
// fractional, modulo or saturating, with or without the accumulator. A
// member is one instantiation of the templates below, named by its
// mnemonic. Included by Semantics.h only.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_INTERPRETER_SPEMULTIPLY_H
#define VORN_TARGET_POWERPC_COMMON_INTERPRETER_SPEMULTIPLY_H

namespace spe {

/// The product kind: modulo integer, modulo fractional, saturating
/// fractional, saturating integer (the saturation is in the accumulation).
enum class Product { ModuloInt, ModuloFrac, SatFrac, SatInt };
/// What happens to the product: rD only, rD and ACC = rD, each word of ACC
/// plus or minus it, the 64-bit ACC plus or minus it.
enum class Accumulate { None, Set, AddWords, SubWords, Add64, Sub64 };

// True for the kinds whose word accumulation clamps and whose per-word forms update SPEFSCR. The
// 64-bit forms do not ask this; they test for SatFrac directly.
constexpr bool saturates(Product k) {
  return k == Product::SatFrac || k == Product::SatInt;
}

/// The halfword of a word: even is the upper half, odd the lower.
template <bool Odd, bool Signed> inline int64_t halfword(uint32_t x) {
  // The int16_t cast supplies the sign for signed operands. Returning 64 bits keeps later products
  // exact: 0xffff * 0xffff is 0xfffe0001, which would overflow a 32-bit int.
  uint32_t h = Odd ? (x & 0xffffu) : (x >> 16);
  return Signed ? int64_t(int16_t(h)) : int64_t(h);
}

// Two 16-bit fractions have 30 fraction bits in their product, so the fractional kinds shift left
// once to fill a signed 32-bit fraction: 0x4000 * 0x4000 is 0x10000000, doubled to 0x20000000, or
// 0.5 * 0.5 = 0.25. The flag m is raised but never cleared here, so the caller must start it at
// false.
template <bool Odd, bool Signed, Product K>
inline uint32_t halfProduct(uint32_t a, uint32_t b, bool &m) {
  int64_t x = halfword<Odd, Signed>(a), y = halfword<Odd, Signed>(b);
  uint32_t p = uint32_t(uint64_t(x * y));
  if (K == Product::ModuloFrac)
    return p << 1;
  if (K == Product::SatFrac) {
    // -1 * -1 is the one fractional product that does not fit: 0x40000000 doubled is 0x80000000,
    // which reads as -1. The saturating kind returns the largest positive value instead, while
    // ModuloFrac lets the wrapped value through.
    if (x == -32768 && y == -32768) {
      m = true;
      return 0x7fffffffu;
    }
    return p << 1;
  }
  return p;
}

/// The 64-bit product of two words; doubled for the fractional kinds.
template <bool Signed, Product K>
inline uint64_t wordProduct(uint32_t a, uint32_t b, bool &m) {
  // One factor is widened before multiplying, since a 32-bit product would lose its upper half.
  // The signed magnitude is at most 2^62, so it fits in 64 bits.
  uint64_t q = Signed ? uint64_t(int64_t(int32_t(a)) * int32_t(b))
                      : uint64_t(a) * b;
  if (K == Product::ModuloFrac)
    return q << 1;
  if (K == Product::SatFrac) {
    // Squaring the most negative word gives 2^62, and doubling that reaches 2^63, one past the
    // signed limit. Every other signed pair can be doubled without overflow.
    if (a == 0x80000000u && b == 0x80000000u) {
      m = true;
      return 0x7fffffffffffffffull;
    }
    return q << 1;
  }
  return q;
}
template <bool Signed, Product K>
inline uint32_t wordHighProduct(uint32_t a, uint32_t b, bool &m) {
  // The upper half is taken after doubling and saturation, so the fractional kinds return a
  // correctly scaled word: 0x40000000 squared gives 0x20000000, and the saturated case gives
  // 0x7fffffff.
  return uint32_t(wordProduct<Signed, K>(a, b, m) >> 32);
}
template <bool Signed, Product K>
inline uint32_t wordLowProduct(uint32_t a, uint32_t b, bool &) {
  // The low 32 bits of a product do not depend on signedness: 0xffffffff * 2 ends in 0xfffffffe,
  // which is also -1 * 2. Signed, K and the unnamed flag are therefore ignored and exist to match
  // the signature perWordMultiply calls.
  return uint32_t(uint64_t(a) * b);
}

/// One word of the accumulator C combined with the product P.
template <Accumulate A, bool Saturate, bool Signed>
inline uint32_t accumulateWord(uint32_t c, uint32_t p, bool &overflow) {
  constexpr bool add = A == Accumulate::AddWords;
  // Without word accumulation the product passes through and overflow is left untouched, as it is
  // on the modulo path below. Callers must initialise the flag.
  if (A != Accumulate::AddWords && A != Accumulate::SubWords)
    return p;
  if (!Saturate)
    return add ? c + p : c - p;
  // The exact sum or difference is formed in 64 bits and then clamped: 0x7fffffff + 1 returns
  // 0x7fffffff with overflow set.
  if (Signed) {
    int64_t t = add ? int64_t(int32_t(c)) + int32_t(p)
                    : int64_t(int32_t(c)) - int32_t(p);
    overflow = outsideI32(t);
    return sat_i32(t);
  }
  if (add) {
    uint64_t t = uint64_t(c) + p;
    overflow = t > 0xffffffffu;
    return sat_u32(t);
  }
  // An unsigned difference below zero is replaced by 0, because the wrapped value would look like
  // a huge accumulator.
  overflow = p > c;
  return overflow ? 0 : c - p;
}

/// The per-word forms: halfword, word high and word low.
template <Accumulate A, Product K, bool Signed, class Fn>
inline void perWordMultiply(Ctx &c, uint32_t w, Fn product) {
  constexpr bool sat = saturates(K);
  // Both sources and ACC are copied before rD is written, so rD may overlap ra or rb.
  uint64_t a = fullGpr(c.cpu, ra(w)), b = fullGpr(c.cpu, rb(w)),
           acc = c.cpu->acc;
  // The m flags record saturation in the product and the o flags saturation in the accumulation.
  // They start false because product and accumulateWord write them on some paths only.
  bool mh = false, ml = false, oh = false, ol = false;
  uint32_t ph = product(upperWord(a), upperWord(b), mh);
  uint32_t pl = product(lowerWord(a), lowerWord(b), ml);
  // The fractional saturation is always signed.
  constexpr bool accSigned = Signed || K == Product::SatFrac;
  uint32_t hi = accumulateWord<A, sat, accSigned>(upperWord(acc), ph, oh);
  uint32_t lo = accumulateWord<A, sat, accSigned>(lowerWord(acc), pl, ol);
  uint64_t v = words(hi, lo);
  setFullGpr(c.cpu, rt(w), v);
  // Only the plain forms leave ACC alone; for the others rD and ACC end up equal.
  if (A != Accumulate::None)
    c.cpu->acc = v;
  // Overflow of a word is reported if either its product or its accumulation saturated. Modulo
  // kinds skip this call, so they leave the status from earlier instructions in place.
  if (sat)
    setIntegerOverflow(c.cpu, mh || oh, ml || ol);
}

/// The forms of one 64-bit product of the lower words.
template <Accumulate A, Product K, bool Signed>
inline void doubleWordMultiply(Ctx &c, uint32_t w) {
  bool m = false;
  // The upper words of ra and rb play no part; the full product fills rD.
  uint64_t q = wordProduct<Signed, K>(lowerWord(fullGpr(c.cpu, ra(w))),
                                      lowerWord(fullGpr(c.cpu, rb(w))), m);
  uint64_t acc = c.cpu->acc, v = q;
  bool accOverflow = false;
  if (A == Accumulate::Add64) {
    v = acc + q;
    // Addition overflows as signed when both inputs differ in sign from the sum:
    // 0x7fffffffffffffff + 1 flips the top bit against both. The result still wraps; only the flag
    // remembers it.
    accOverflow = ((acc ^ v) & (q ^ v)) >> 63;
  } else if (A == Accumulate::Sub64) {
    v = acc - q;
    // Subtraction overflows when the operands have different signs and the result's sign differs
    // from that of ACC, as when 1 is taken from 0x8000000000000000.
    accOverflow = ((acc ^ q) & (acc ^ v)) >> 63;
  }
  setFullGpr(c.cpu, rt(w), v);
  if (A != Accumulate::None)
    c.cpu->acc = v;
  // Only the saturating fractional kind touches SPEFSCR; a wrap found for the modulo kinds is
  // dropped. OV is cleared first so it describes this instruction alone, whereas SOV is never
  // cleared here and so accumulates. A wrap without product saturation sets SOV and leaves OV at
  // zero.
  if (K == Product::SatFrac) {
    // OVH is cleared, SOVH kept; SOV also collects a 64-bit wrap.
    uint32_t s = e500Cpu(c.cpu)->spefscr & ~(SpefscrOV | SpefscrOVH);
    if (m)
      s |= SpefscrOV | SpefscrSOV;
    if (accOverflow)
      s |= SpefscrSOV;
    e500Cpu(c.cpu)->spefscr = s;
  }
}

/// The guarded forms: the halfwords of the lower words, accumulated over
/// the whole 64-bit ACC; never saturated, SPEFSCR unchanged.
template <bool Odd, bool Signed, Product K, bool Subtract>
inline void guardedMultiply(Ctx &c, uint32_t w) {
  int64_t x = halfword<Odd, Signed>(lowerWord(fullGpr(c.cpu, ra(w))));
  int64_t y = halfword<Odd, Signed>(lowerWord(fullGpr(c.cpu, rb(w))));
  // The conversion sign-extends a negative signed product, so -1 * 1 adds 0xffffffffffffffff and
  // lowers ACC by 1. Even -32768 squared and doubled is just 0x80000000 here, so the fractional
  // form needs no saturation case.
  uint64_t q = uint64_t(x * y);
  if (K == Product::ModuloFrac)
    q <<= 1;
  // Unsigned 64-bit arithmetic makes a wrap of ACC well defined and silent.
  uint64_t v = Subtract ? c.cpu->acc - q : c.cpu->acc + q;
  setFullGpr(c.cpu, rt(w), v);
  c.cpu->acc = v;
}

} // namespace spe

// The instruction macros paste a mnemonic suffix onto this prefix to choose the accumulation. The
// doubled letters without w select the 64-bit ACC, those with w its separate words.
#define PPC_SPE_ACC_None spe::Accumulate::None
#define PPC_SPE_ACC_a spe::Accumulate::Set
#define PPC_SPE_ACC_aaw spe::Accumulate::AddWords
#define PPC_SPE_ACC_anw spe::Accumulate::SubWords
#define PPC_SPE_ACC_aa spe::Accumulate::Add64
#define PPC_SPE_ACC_an spe::Accumulate::Sub64

// Product kinds by the letters of the mnemonic: signedness and kind.
#define PPC_SPE_KIND_ssf true, spe::Product::SatFrac
// Each kind expands to two template arguments, signedness then product kind, so it has to stand
// last in a template argument list with the parameters in that order.
#define PPC_SPE_KIND_smf true, spe::Product::ModuloFrac
#define PPC_SPE_KIND_smi true, spe::Product::ModuloInt
#define PPC_SPE_KIND_umi false, spe::Product::ModuloInt
#define PPC_SPE_KIND_ssi true, spe::Product::SatInt
#define PPC_SPE_KIND_usi false, spe::Product::SatInt

namespace spe {
// These wrappers reorder the template parameters so that the signedness and kind pair comes last,
// as the expanded kind macros require, and bind the matching product function.
template <Accumulate A, bool Odd, bool Signed, Product K>
inline void halfwordMultiply(Ctx &c, uint32_t w) {
  perWordMultiply<A, K, Signed>(c, w, halfProduct<Odd, Signed, K>);
}
template <Accumulate A, bool Signed, Product K>
inline void wordHighMultiply(Ctx &c, uint32_t w) {
  perWordMultiply<A, K, Signed>(c, w, wordHighProduct<Signed, K>);
}
template <Accumulate A, bool Signed, Product K>
inline void wordLowMultiply(Ctx &c, uint32_t w) {
  perWordMultiply<A, K, Signed>(c, w, wordLowProduct<Signed, K>);
}
template <Accumulate A, bool Signed, Product K>
inline void doubleWordForm(Ctx &c, uint32_t w) {
  doubleWordMultiply<A, K, Signed>(c, w);
}
// Subtract comes first here, unlike in guardedMultiply, to leave the kind pair at the end.
template <bool Subtract, bool Odd, bool Signed, Product K>
inline void guardedForm(Ctx &c, uint32_t w) {
  guardedMultiply<Odd, Signed, K, Subtract>(c, w);
}
} // namespace spe

// For evmhessfaaw, Pos is false, Kind is ssf and Acc is aaw, giving halfwordMultiply<AddWords,
// false, true, SatFrac>.
#define PPC_EVMH(Name, Pos, Kind, Acc)                                         \
  PPC_SEM(Name) { spe::halfwordMultiply<PPC_SPE_ACC_##Acc, Pos, PPC_SPE_KIND_##Kind>(c, w); }
// The saturating integer kinds appear only with aaw and anw: an integer halfword product always
// fits in 32 bits, so without accumulation there is nothing to saturate.
#define PPC_EVMH_POSITION(P, Odd)                                              \
  PPC_EVMH(evmh##P##ssf, Odd, ssf, None)                                       \
  PPC_EVMH(evmh##P##umi, Odd, umi, None)                                       \
  PPC_EVMH(evmh##P##smi, Odd, smi, None)                                       \
  PPC_EVMH(evmh##P##smf, Odd, smf, None)                                       \
  PPC_EVMH(evmh##P##ssfa, Odd, ssf, a)                                         \
  PPC_EVMH(evmh##P##umia, Odd, umi, a)                                         \
  PPC_EVMH(evmh##P##smia, Odd, smi, a)                                         \
  PPC_EVMH(evmh##P##smfa, Odd, smf, a)                                         \
  PPC_EVMH(evmh##P##usiaaw, Odd, usi, aaw)                                     \
  PPC_EVMH(evmh##P##ssiaaw, Odd, ssi, aaw)                                     \
  PPC_EVMH(evmh##P##ssfaaw, Odd, ssf, aaw)                                     \
  PPC_EVMH(evmh##P##umiaaw, Odd, umi, aaw)                                     \
  PPC_EVMH(evmh##P##smiaaw, Odd, smi, aaw)                                     \
  PPC_EVMH(evmh##P##smfaaw, Odd, smf, aaw)                                     \
  PPC_EVMH(evmh##P##usianw, Odd, usi, anw)                                     \
  PPC_EVMH(evmh##P##ssianw, Odd, ssi, anw)                                     \
  PPC_EVMH(evmh##P##ssfanw, Odd, ssf, anw)                                     \
  PPC_EVMH(evmh##P##umianw, Odd, umi, anw)                                     \
  PPC_EVMH(evmh##P##smianw, Odd, smi, anw)                                     \
  PPC_EVMH(evmh##P##smfanw, Odd, smf, anw)
// The letter becomes part of each name and the flag picks the halfword, so e must go with false
// (upper half) and o with true (lower half).
PPC_EVMH_POSITION(e, false)
PPC_EVMH_POSITION(o, true)
#undef PPC_EVMH_POSITION
#undef PPC_EVMH

#define PPC_EVMHG(Name, Odd, Kind, Subtract)                                   \
  PPC_SEM(Name) { spe::guardedForm<Subtract, Odd, PPC_SPE_KIND_##Kind>(c, w); }
#define PPC_EVMHG_POSITION(P, Odd)                                             \
  PPC_EVMHG(evmh##P##gumiaa, Odd, umi, false)                                  \
  PPC_EVMHG(evmh##P##gsmiaa, Odd, smi, false)                                  \
  PPC_EVMHG(evmh##P##gsmfaa, Odd, smf, false)                                  \
  PPC_EVMHG(evmh##P##gumian, Odd, umi, true)                                   \
  PPC_EVMHG(evmh##P##gsmian, Odd, smi, true)                                   \
  PPC_EVMHG(evmh##P##gsmfan, Odd, smf, true)
PPC_EVMHG_POSITION(e, false)
PPC_EVMHG_POSITION(o, true)
#undef PPC_EVMHG_POSITION
#undef PPC_EVMHG

#define PPC_EVMW(Name, Form, Kind, Acc)                                        \
  PPC_SEM(Name) { spe::Form<PPC_SPE_ACC_##Acc, PPC_SPE_KIND_##Kind>(c, w); }
PPC_EVMW(evmwhssf, wordHighMultiply, ssf, None)
PPC_EVMW(evmwhumi, wordHighMultiply, umi, None)
PPC_EVMW(evmwhsmi, wordHighMultiply, smi, None)
PPC_EVMW(evmwhsmf, wordHighMultiply, smf, None)
PPC_EVMW(evmwhssfa, wordHighMultiply, ssf, a)
PPC_EVMW(evmwhumia, wordHighMultiply, umi, a)
PPC_EVMW(evmwhsmia, wordHighMultiply, smi, a)
PPC_EVMW(evmwhsmfa, wordHighMultiply, smf, a)
PPC_EVMW(evmwlumi, wordLowMultiply, umi, None)
PPC_EVMW(evmwlumia, wordLowMultiply, umi, a)
PPC_EVMW(evmwlusiaaw, wordLowMultiply, usi, aaw)
PPC_EVMW(evmwlssiaaw, wordLowMultiply, ssi, aaw)
PPC_EVMW(evmwlumiaaw, wordLowMultiply, umi, aaw)
PPC_EVMW(evmwlsmiaaw, wordLowMultiply, smi, aaw)
PPC_EVMW(evmwlusianw, wordLowMultiply, usi, anw)
PPC_EVMW(evmwlssianw, wordLowMultiply, ssi, anw)
PPC_EVMW(evmwlumianw, wordLowMultiply, umi, anw)
PPC_EVMW(evmwlsmianw, wordLowMultiply, smi, anw)
#define PPC_EVMW64(Kind)                                                       \
  PPC_EVMW(evmw##Kind, doubleWordForm, Kind, None)                             \
  PPC_EVMW(evmw##Kind##a, doubleWordForm, Kind, a)                             \
  PPC_EVMW(evmw##Kind##aa, doubleWordForm, Kind, aa)                           \
  PPC_EVMW(evmw##Kind##an, doubleWordForm, Kind, an)
PPC_EVMW64(ssf)
PPC_EVMW64(umi)
PPC_EVMW64(smi)
PPC_EVMW64(smf)
#undef PPC_EVMW64
#undef PPC_EVMW

#undef PPC_SPE_KIND_ssf
#undef PPC_SPE_KIND_smf
#undef PPC_SPE_KIND_smi
#undef PPC_SPE_KIND_umi
#undef PPC_SPE_KIND_ssi
#undef PPC_SPE_KIND_usi
#undef PPC_SPE_ACC_None
#undef PPC_SPE_ACC_a
#undef PPC_SPE_ACC_aaw
#undef PPC_SPE_ACC_anw
#undef PPC_SPE_ACC_aa
#undef PPC_SPE_ACC_an

#endif

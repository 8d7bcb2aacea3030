//===- SpeInteger.h - SPE vector integer instructions -----------*- C++ -*-===//
//
// Element-wise arithmetic, bitwise operations, shifts, splats, merges,
// compares, select, divides, the accumulator adds and brinc. All sources
// are read before rD is written; the handlers run whatever MSR[SPE]
// holds and raise no interrupt. Included by Semantics.h only.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_INTERPRETER_SPEINTEGER_H
#define VORN_TARGET_POWERPC_COMMON_INTERPRETER_SPEINTEGER_H

namespace spe {

// Fetches both words of register i at once, so the handlers below get the high and low elements
// from a single read.
VORN_PPC_INLINE uint64_t reg(Ctx &c, unsigned i) { return fullGpr(c.cpu, i); }

// __builtin_clz is undefined for zero, so an all-zero word is answered separately with 32.
inline uint32_t countLeadingZeros(uint32_t x) {
  return x ? uint32_t(__builtin_clz(x)) : 32u;
}
// A negative word is inverted first, which turns its leading ones into zeros: 0xfffffff0 becomes
// 0x0000000f and counts 28. Both 0 and 0xffffffff give 32.
inline uint32_t countLeadingSignBits(uint32_t x) {
  return countLeadingZeros((x >> 31) ? ~x : x);
}
// Six bits of the count matter, so 32 to 63 shift everything out and 64 acts as 0. The test
// against 31 is needed because C++ leaves a 32-bit shift by 32 or more undefined.
inline uint32_t shiftLeft(uint32_t a, uint32_t n) {
  n &= 63;
  return n > 31 ? 0 : a << n;
}
inline uint32_t shiftRightLogical(uint32_t a, uint32_t n) {
  n &= 63;
  return n > 31 ? 0 : a >> n;
}
inline uint32_t shiftRightArithmetic(uint32_t a, uint32_t n) {
  n &= 63;
  // Counts above 31 are clamped to 31, which leaves a word made of copies of the sign bit: 0 or
  // 0xffffffff.
  return uint32_t(int32_t(a) >> (n > 31 ? 31 : n));
}

/// One word of a signed division; overflow for x/0 and INT_MIN/-1. The
/// undefined cases never reach the host divider.
inline uint32_t divideSigned(uint32_t a, uint32_t b, bool &overflow) {
  overflow = b == 0 || (a == 0x80000000u && b == 0xffffffffu);
  // A zero divisor gives the limit with the sign of the dividend, so -5/0 yields 0x80000000 and
  // 0/0 yields 0x7fffffff.
  if (b == 0)
    return int32_t(a) < 0 ? 0x80000000u : 0x7fffffffu;
  // With b nonzero, only INT_MIN/-1 still has overflow set here. Its true quotient, 2^31, is one
  // above the largest signed word, hence the positive limit.
  if (overflow)
    return 0x7fffffffu;
  return uint32_t(int32_t(a) / int32_t(b));
}
inline uint32_t divideUnsigned(uint32_t a, uint32_t b, bool &overflow) {
  overflow = b == 0;
  return b == 0 ? 0xffffffffu : a / b;
}

/// The CR nibble of a vector compare or test: LT = high, GT = low,
/// EQ = either, SO = both.
inline uint32_t vectorCrField(bool ch, bool cl) {
  // A hit in the high word alone gives 8 + 2 = 0xa, hits in both words give 0xf, and no hit gives
  // 0.
  return (ch ? 8u : 0u) | (cl ? 4u : 0u) | ((ch || cl) ? 2u : 0u) |
         ((ch && cl) ? 1u : 0u);
}
inline void setCrNibble(cpu_t *cpu, unsigned f, uint32_t nibble) {
  // Field 0 is the top nibble of CR, so field 2 sits at shift 20 and field 7 at shift 0. The
  // nibble is not masked, so it must fit in four bits or it would spill into the neighbouring
  // field.
  unsigned shift = 28 - 4 * f;
  cpu->cr = (cpu->cr & ~(0xfu << shift)) | (nibble << shift);
}

/// Per word A (accumulator) op R (ra), saturated; sets the overflow.
enum class AccumulateOp { AddUnsigned, AddSigned, SubUnsigned, SubSigned };
template <AccumulateOp Op>
inline uint32_t saturatingAccumulate(uint32_t a, uint32_t r, bool &overflow) {
  // Op is a template constant, so one case remains per instantiation. Each case must assign
  // overflow, because accumulateSaturating passes its flags in uninitialised. The additions and
  // the signed subtraction work in 64 bits, where the exact result fits and can be compared with
  // the word limits.
  switch (Op) {
  case AccumulateOp::AddUnsigned: {
    uint64_t t = uint64_t(a) + r;
    overflow = t > 0xffffffffu;
    return sat_u32(t);
  }
  case AccumulateOp::SubUnsigned:
    // Unsigned subtraction bottoms out at zero: 3 - 5 returns 0 with overflow set.
    overflow = r > a;
    return overflow ? 0 : a - r;
  case AccumulateOp::AddSigned: {
    int64_t t = int64_t(int32_t(a)) + int32_t(r);
    overflow = outsideI32(t);
    return sat_i32(t);
  }
  case AccumulateOp::SubSigned: {
    int64_t t = int64_t(int32_t(a)) - int32_t(r);
    overflow = outsideI32(t);
    return sat_i32(t);
  }
  }
  return 0;
}

template <AccumulateOp Op> inline void accumulateSaturating(Ctx &c, uint32_t w) {
  // ACC and ra are both copied before anything is written, so rD may name the same register as ra.
  // The clamped pair then goes to rD and ACC alike, and the flags of the two words are reported
  // separately.
  uint64_t acc = c.cpu->acc, a = reg(c, ra(w));
  bool ovh, ovl;
  uint32_t hi = saturatingAccumulate<Op>(uint32_t(acc >> 32), uint32_t(a >> 32), ovh);
  uint32_t lo = saturatingAccumulate<Op>(uint32_t(acc), uint32_t(a), ovl);
  uint64_t v = words(hi, lo);
  setFullGpr(c.cpu, rt(w), v);
  c.cpu->acc = v;
  setIntegerOverflow(c.cpu, ovh, ovl);
}

// Each word wraps modulo 2^32 without carrying into the other, and no overflow is recorded. The
// subtracting form takes ra away from ACC, not the reverse.
template <bool Subtract> inline void accumulateModulo(Ctx &c, uint32_t w) {
  uint64_t v = eachWord(c.cpu->acc, reg(c, ra(w)), [](uint32_t x, uint32_t y) {
    return Subtract ? x - y : x + y;
  });
  setFullGpr(c.cpu, rt(w), v);
  c.cpu->acc = v;
}

} // namespace spe

// Word-wise operations of ra and rb (x, y), uimm or simm from the word.
#define PPC_SPE_EACH(Name, Expr)                                               \
  PPC_SEM(Name) {                                                              \
    [[maybe_unused]] uint32_t imm = (w >> 11) & 31;                            \
    setFullGpr(c.cpu, rt(w),                                                   \
               spe::eachWord(spe::reg(c, ra(w)), spe::reg(c, rb(w)),           \
                             [imm](uint32_t x, [[maybe_unused]] uint32_t y)    \
                                 -> uint32_t { return Expr; }));               \
  }
// x comes from ra and y from rb, so evsubfw computes rb - ra. Arithmetic stays unsigned to make
// wrapping defined: evabs and evneg return 0x80000000 unchanged for that input, and evrndw carries
// 0x7fff8000 up to 0x80000000. The rotate masks its count to five bits, while the shifts look at
// six.
PPC_SPE_EACH(evaddw, x + y)
PPC_SPE_EACH(evsubfw, y - x)
PPC_SPE_EACH(evabs, int32_t(x) < 0 ? 0u - x : x)
PPC_SPE_EACH(evneg, 0u - x)
PPC_SPE_EACH(evextsb, uint32_t(int32_t(int8_t(x))))
PPC_SPE_EACH(evextsh, uint32_t(int32_t(int16_t(x))))
PPC_SPE_EACH(evrndw, (x + 0x8000u) & 0xffff0000u)
PPC_SPE_EACH(evcntlzw, spe::countLeadingZeros(x))
PPC_SPE_EACH(evcntlsw, spe::countLeadingSignBits(x))
PPC_SPE_EACH(evsrwu, spe::shiftRightLogical(x, y))
PPC_SPE_EACH(evsrws, spe::shiftRightArithmetic(x, y))
PPC_SPE_EACH(evslw, spe::shiftLeft(x, y))
PPC_SPE_EACH(evrlw, spe::vorn_rotate32Left(x, y & 31))
PPC_SPE_EACH(evsrwiu, spe::shiftRightLogical(x, imm))
PPC_SPE_EACH(evsrwis, spe::shiftRightArithmetic(x, imm))
PPC_SPE_EACH(evslwi, spe::shiftLeft(x, imm))
PPC_SPE_EACH(evrlwi, spe::vorn_rotate32Left(x, imm))
#undef PPC_SPE_EACH

// The immediate forms whose only register source is rb; uimm at bit 16.
PPC_SEM(evaddiw) {
  // The immediate occupies the bits where other forms hold ra, and is unsigned, 0 to 31. The zero
  // passed as second operand to eachWord is ignored by the lambda.
  uint32_t imm = (w >> 16) & 31;
  setFullGpr(c.cpu, rt(w),
             spe::eachWord(spe::reg(c, rb(w)), 0,
                           [imm](uint32_t y, uint32_t) { return y + imm; }));
}
PPC_SEM(evsubifw) {
  uint32_t imm = (w >> 16) & 31;
  setFullGpr(c.cpu, rt(w),
             spe::eachWord(spe::reg(c, rb(w)), 0,
                           [imm](uint32_t y, uint32_t) { return y - imm; }));
}
PPC_SEM(evsplati) {
  // Shifting left by 27 drops everything above the five-bit field and puts its sign bit on top;
  // the arithmetic shift back extends it. Field 0x1f becomes -1 and 0x10 becomes -16, so the range
  // is -16 to 15.
  uint32_t v = uint32_t(int32_t((w >> 16) << 27) >> 27);
  setFullGpr(c.cpu, rt(w), spe::words(v, v));
}
PPC_SEM(evsplatfi) {
  // The field lands in the top five bits with zeros below: 1 gives 0x08000000 and 0x10 gives
  // 0x80000000.
  uint32_t v = ((w >> 16) & 31) << 27;
  setFullGpr(c.cpu, rt(w), spe::words(v, v));
}

#define PPC_SPE_BITWISE(Name, Expr)                                            \
  PPC_SEM(Name) {                                                              \
    uint64_t a = spe::reg(c, ra(w)), b = spe::reg(c, rb(w));                   \
    setFullGpr(c.cpu, rt(w), Expr);                                            \
  }
// These act on all 64 bits at once, since no bit influences another. The complemented forms invert
// rb, not ra. In the merges, ra always supplies the new upper word and rb the new lower one.
PPC_SPE_BITWISE(evand, a & b)
PPC_SPE_BITWISE(evandc, a & ~b)
PPC_SPE_BITWISE(evxor, a ^ b)
PPC_SPE_BITWISE(evor, a | b)
PPC_SPE_BITWISE(evnor, ~(a | b))
PPC_SPE_BITWISE(eveqv, ~(a ^ b))
PPC_SPE_BITWISE(evorc, a | ~b)
PPC_SPE_BITWISE(evnand, ~(a & b))
PPC_SPE_BITWISE(evmergehi, spe::words(spe::upperWord(a), spe::upperWord(b)))
PPC_SPE_BITWISE(evmergelo, spe::words(spe::lowerWord(a), spe::lowerWord(b)))
PPC_SPE_BITWISE(evmergehilo, spe::words(spe::upperWord(a), spe::lowerWord(b)))
PPC_SPE_BITWISE(evmergelohi, spe::words(spe::lowerWord(a), spe::upperWord(b)))
#undef PPC_SPE_BITWISE

#define PPC_SPE_COMPARE(Name, Test)                                            \
  PPC_SEM(Name) {                                                              \
    uint64_t a = spe::reg(c, ra(w)), b = spe::reg(c, rb(w));                   \
    auto test = [](uint32_t x, uint32_t y) { return Test; };                   \
    spe::setCrNibble(c.cpu, crfd(w),                                           \
                     spe::vectorCrField(test(spe::upperWord(a), spe::upperWord(b)), \
                                        test(spe::lowerWord(a), spe::lowerWord(b)))); \
  }
PPC_SPE_COMPARE(evcmpgtu, x > y)
PPC_SPE_COMPARE(evcmpgts, int32_t(x) > int32_t(y))
PPC_SPE_COMPARE(evcmpltu, x < y)
PPC_SPE_COMPARE(evcmplts, int32_t(x) < int32_t(y))
PPC_SPE_COMPARE(evcmpeq, x == y)
#undef PPC_SPE_COMPARE

PPC_SEM(evsel) {
  // The CR field number is in the low three bits of the instruction word, not where the compares
  // keep theirs. Bits 8 and 4 of the field are the high and low results from vectorCrField, so
  // evcmpgts followed by evsel on the same operands picks the signed maximum per word.
  unsigned f = w & 7;
  uint32_t field = (c.cpu->cr >> (28 - 4 * f)) & 0xf;
  uint64_t a = spe::reg(c, ra(w)), b = spe::reg(c, rb(w));
  setFullGpr(c.cpu, rt(w),
             spe::words((field & 8) ? spe::upperWord(a) : spe::upperWord(b),
                        (field & 4) ? spe::lowerWord(a) : spe::lowerWord(b)));
}

#define PPC_SPE_DIVIDE(Name, Divide)                                           \
  PPC_SEM(Name) {                                                              \
    uint64_t a = spe::reg(c, ra(w)), b = spe::reg(c, rb(w));                   \
    bool ovh, ovl;                                                             \
    uint32_t hi = Divide(spe::upperWord(a), spe::upperWord(b), ovh);           \
    uint32_t lo = Divide(spe::lowerWord(a), spe::lowerWord(b), ovl);           \
    setFullGpr(c.cpu, rt(w), spe::words(hi, lo));                              \
    spe::setIntegerOverflow(c.cpu, ovh, ovl);                                  \
  }
// Both words are divided even if one overflows, so a zero divisor in one leaves the other quotient
// intact and each word reports its own flag.
PPC_SPE_DIVIDE(evdivws, spe::divideSigned)
PPC_SPE_DIVIDE(evdivwu, spe::divideUnsigned)
#undef PPC_SPE_DIVIDE

PPC_SEM(evaddusiaaw) { spe::accumulateSaturating<spe::AccumulateOp::AddUnsigned>(c, w); }
PPC_SEM(evaddssiaaw) { spe::accumulateSaturating<spe::AccumulateOp::AddSigned>(c, w); }
PPC_SEM(evsubfusiaaw) { spe::accumulateSaturating<spe::AccumulateOp::SubUnsigned>(c, w); }
PPC_SEM(evsubfssiaaw) { spe::accumulateSaturating<spe::AccumulateOp::SubSigned>(c, w); }
PPC_SEM(evaddumiaaw) { spe::accumulateModulo<false>(c, w); }
// Wrapping addition gives the same bits for signed and unsigned words, so this shares its
// instantiation with evaddumiaaw; the two modulo subtractions share one likewise.
PPC_SEM(evaddsmiaaw) { spe::accumulateModulo<false>(c, w); }
PPC_SEM(evsubfumiaaw) { spe::accumulateModulo<true>(c, w); }
PPC_SEM(evsubfsmiaaw) { spe::accumulateModulo<true>(c, w); }
PPC_SEM(evmra) {
  uint64_t a = spe::reg(c, ra(w));
  c.cpu->acc = a;
  setFullGpr(c.cpu, rt(w), a);
}

/// Bit-reversed increment of the lower word under the mask of rb; the
/// upper word of rD is kept.
PPC_SEM(brinc) {
  // Only the low 16 bits of rb can take part in the mask.
  uint32_t mask = uint32_t(spe::reg(c, rb(w))) & 0xffffu;
  uint32_t a = uint32_t(spe::reg(c, ra(w)));
  // Setting the bits outside the mask lets the carry of the reversed increment run through them
  // into the masked bits. With mask 7 and a = 0, the reversed value 0x1fffffff becomes 0x20000000,
  // which reverses to 4; repeating gives 2, then 6, the order of an eight-point bit-reversed
  // index.
  uint32_t d = spe::vorn_bitreverse32(spe::vorn_bitreverse32(a | ~mask) + 1);
  // Bits 16 to 31 come from ra, while low-half bits outside the mask become zero.
  c.set(rt(w), (a & 0xffff0000u) | (d & mask));
}

#endif

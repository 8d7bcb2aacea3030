//===- Rounds.h - Short loops that run as one handler ---------*- C++ -*-===//
//
// A round is a loop of a few words whose last is an on-page bc on CR0 or
// a bdnz back to the first: the scan of a string (lbzu, cmpwi, bc), its
// copy (lbzu, clrlwi, stbu, cmpwi, bc), the sum of a row's products with
// a column's (lha, addi, lhau, mullw, add, bdnz) and a checksum's bit and
// table steps. The block decoder gives the first word's slot the round's
// handler when the words and their registers are of the
// shape below and their slots hold the handlers it gave them; the handler
// checks both again where it starts, then runs whole rounds while no event
// falls inside a round and every access hits the ATC. Anything else runs
// the first word by its own handler, so that steps, registers and
// interrupts stay those of one word at a time.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_INTERPRETER_ROUNDS_H
#define VORN_TARGET_POWERPC_COMMON_INTERPRETER_ROUNDS_H

#include "Target/PowerPC/Common/Interpreter/Semantics.h"

#include <cstdint>
#include <iterator>

namespace vorn {
namespace powerpc {
namespace interp {

/// Whether \p w's primary opcode is \p op.
constexpr bool isForm(uint32_t w, uint32_t op) { return (w >> 26) == op; }

/// cmpi 0,0,rA,SIMM (cmpwi): crfD 0, L 0.
VORN_PPC_INLINE bool isCompareIntoCr0(uint32_t w, unsigned a) {
  return (w >> 21) == (11u << 5) && ra(w) == a;
}
/// The bc on one of CR0's bits back \p words words, BO a bit true or
/// false: its index in cr0Branches, or none.
VORN_PPC_INLINE int closingBranch(uint32_t w, unsigned words) {
  if (!isForm(w, 16) || (w & 0xffff) != (uint32_t(-4 * int32_t(words)) & 0xffff))
    return -1;
  for (unsigned k = 0; k < std::size(cr0Branches); ++k)
    if ((w & Cr0Branch::Mask) == cr0Branches[k].bits())
      return int(k);
  return -1;
}
/// lbzu rT,D(rA) with rA neither 0 nor rT.
VORN_PPC_INLINE bool isByteLoadWithUpdate(uint32_t w) {
  return isForm(w, 35) && ra(w) != 0 && ra(w) != rt(w);
}
/// Whether \p w is the X-form of primary opcode 31 and extended opcode
/// \p xo, OE and Rc 0, rT \p t, its sources \p a and \p b either way.
VORN_PPC_INLINE bool isRegisterForm(uint32_t w, uint32_t xo, unsigned t,
                                    unsigned a, unsigned b) {
  return isForm(w, 31) && (w & 0x7ff) == xo << 1 && rt(w) == t &&
         ((ra(w) == a && rb(w) == b) || (ra(w) == b && rb(w) == a));
}
/// The same for a logical form (and, xor), whose result goes to rA and
/// whose sources are rS and rB.
VORN_PPC_INLINE bool isLogicalForm(uint32_t w, uint32_t xo, unsigned d,
                                   unsigned a, unsigned b) {
  return isForm(w, 31) && (w & 0x7ff) == xo << 1 && ra(w) == d &&
         ((rt(w) == a && rb(w) == b) || (rt(w) == b && rb(w) == a));
}
/// rlwinm (Rc 0) of mask shape \p s from \p from into \p to.
VORN_PPC_INLINE bool isShapedRotate(uint32_t w, RotateShape s, unsigned from,
                                    unsigned to) {
  return isForm(w, 21) && !rcBit(w) && rotateShapeOf(w) == s &&
         rt(w) == from && ra(w) == to;
}
/// Whether \p w is a bdnz back to the first word of a round of \p words.
VORN_PPC_INLINE bool closesWithBdnz(uint32_t w, unsigned words) {
  return isForm(w, 16) &&
         (w & 0xffff) == (uint32_t(-4 * int32_t(words - 1)) & 0xffff) &&
         (w & boShapes[Bdnz].Mask) == boShapes[Bdnz].Bits;
}
/// The handler of kind \p k of form \p f.
VORN_PPC_INLINE int32_t formHandler(const HandlerTable &t, FormId f,
                                    HandlerKind k) {
  return t.Form[size_t(f)][k];
}

/// Whether slot \p s holds handler \p h for a word.
VORN_PPC_INLINE bool holdsHandler(const ext_ir_t &s, int32_t h) {
  return int32_t(s.inst.target) == h;
}
/// The closing bc, of kind \p K of cr0Branches, in \p s, \p words back,
/// with its handler, and the compare before it in \p compare, on register
/// \p a, with the handler that runs that bc.
template <unsigned K>
VORN_PPC_INLINE bool closesRound(const ext_ir_t &compare, const ext_ir_t &s,
                                 unsigned words, unsigned a,
                                 const RoundFollowers &f) {
  return closingBranch(s.inst.params, words) == int(K) &&
         isCompareIntoCr0(compare.inst.params, a) &&
         holdsHandler(compare, f.CompareThen[K]) &&
         holdsHandler(s, cr0Branches[K].Sense ? f.BranchIfTrue
                                              : f.BranchIfFalse);
}

/// A round's loop test: its compare (signed, of \p v with the compare
/// word's SIMM) and whether the bc of kind \p K then goes back.
template <unsigned K>
VORN_PPC_INLINE bool goesBack(uint32_t v, uint32_t compare) {
  int32_t b = int32_t(simm(compare));
  return taken(cr0Branches[K], Ordering{int32_t(v) < b, int32_t(v) > b});
}

// A round keeps the registers it changes in locals from round to round;
// writeBack gives them to the processor, and CR0 by the compare word's own
// semantics on them, wherever the handler leaves after a round.

/// lbzu rT,D(rA); cmpwi rT,SIMM; bc of kind K on CR0 back to the lbzu.
template <unsigned K> struct ScanRound {
  static constexpr unsigned Words = 3;
  const ext_ir_t *head; // the words are read from the slots where used
  VORN_PPC_INLINE uint32_t w(unsigned i) const { return head[i].inst.params; }
  uint32_t from, loaded; // rA and rT
  bool again;

  /// Whether the slots from \p head hold such a round.
  VORN_PPC_INLINE bool holds(const ext_ir_t *first, const HandlerTable &t) {
    const RoundFollowers &f = t.Followers;
    head = first;
    return isByteLoadWithUpdate(w(0)) &&
           closesRound<K>(head[1], head[2], Words - 1, rt(w(0)), f);
  }
  VORN_PPC_INLINE void start(const Ctx &c) { from = c.r(ra(w(0))); }
  /// One round: false, nothing changed, when its load would miss the ATC;
  /// else again says whether the bc goes back.
  VORN_PPC_INLINE bool run(const Ctx &c) {
    uint32_t ea = from + simm(w(0));
    uint8_t v;
    if (!atcReadHit<0>(c.atc, ea, v))
      return false;
    from = ea;
    loaded = v;
    again = goesBack<K>(loaded, w(1));
    return true;
  }
  VORN_PPC_INLINE void writeBack(Ctx &c) const {
    c.set(ra(w(0)), from);
    c.set(rt(w(0)), loaded);
    Sem<FormId::cmpi>::run(c, w(1));
  }
};

/// lbzu rT,D(rA); clrlwi rX,rT,MB; stbu rT,D(rB); cmpwi rX,SIMM; bc of kind
/// K on CR0 back to the lbzu, its four registers apart and rA and rB not
/// 0, so that each word's registers are the round's alone.
template <unsigned K> struct CopyRound {
  static constexpr unsigned Words = 5;
  const ext_ir_t *head; // the words are read from the slots where used
  VORN_PPC_INLINE uint32_t w(unsigned i) const { return head[i].inst.params; }
  uint32_t from, to, loaded, cleared; // rA, rB, rT and rX
  bool again;

  VORN_PPC_INLINE bool holds(const ext_ir_t *first, const HandlerTable &h) {
    const RoundFollowers &f = h.Followers;
    head = first;
    unsigned t = rt(w(0)), a = ra(w(0)), x = ra(w(1)), b = ra(w(2));
    bool apart = x != t && x != a && b != t && b != a && b != x && b != 0;
    // Those handlers are given to an rlwinm of that shape and a stbu alone.
    return isByteLoadWithUpdate(w(0)) && apart &&
           holdsHandler(head[1], f.ClearLeft) && rt(w(1)) == t &&
           holdsHandler(head[2], f.StoreByteWithUpdate) && rt(w(2)) == t &&
           closesRound<K>(head[3], head[4], Words - 1, x, f);
  }
  VORN_PPC_INLINE void start(const Ctx &c) {
    from = c.r(ra(w(0)));
    to = c.r(ra(w(2)));
  }
  /// One round: false, nothing changed, when an access would miss.
  VORN_PPC_INLINE bool run(const Ctx &c) {
    uint32_t load = from + simm(w(0)), store = to + simm(w(2));
    uint8_t v;
    if (!atcReadHit<0>(c.atc, load, v) || !atcHits<0, true>(c.atc, store))
      return false;
    atcWriteHit<0>(c.atc, store, v);
    from = load;
    to = store;
    loaded = v;
    cleared = shapedRotate<ClearLeft>(v, w(1));
    again = goesBack<K>(cleared, w(3));
    return true;
  }
  VORN_PPC_INLINE void writeBack(Ctx &c) const {
    c.set(ra(w(0)), from);
    c.set(ra(w(2)), to);
    c.set(rt(w(0)), loaded);
    c.set(ra(w(1)), cleared);
    Sem<FormId::cmpi>::run(c, w(3));
  }
};

/// lha rX,D(rP); addi rP,rP,SIMM; lhau rY,D(rQ); mullw rY,rY,rX; add
/// rS,rS,rY; bdnz back to the lha, the five registers apart and rP and rQ
/// not 0, mullw's and add's sources in either order.
struct MultiplyAddRound {
  static constexpr unsigned Words = 6;
  const ext_ir_t *head; // the words are read from the slots where used
  VORN_PPC_INLINE uint32_t w(unsigned i) const { return head[i].inst.params; }
  uint32_t row, column, left, right, sum, count; // rP rQ rX rY rS CTR
  bool again;

  VORN_PPC_INLINE bool holds(const ext_ir_t *first, const HandlerTable &t) {
    const RoundFollowers &f = t.Followers;
    head = first;
    unsigned x = rt(w(0)), p = ra(w(0)), y = rt(w(2)), q = ra(w(2)),
             s = rt(w(4));
    unsigned regs[] = {x, p, y, q, s};
    for (unsigned i = 0; i < 5; ++i)
      for (unsigned j = i + 1; j < 5; ++j)
        if (regs[i] == regs[j])
          return false;
    return isForm(w(0), 42) && p != 0 && q != 0 && isForm(w(1), 14) &&
           rt(w(1)) == p && ra(w(1)) == p && isForm(w(2), 43) &&
           isRegisterForm(w(3), 235, y, y, x) &&
           isRegisterForm(w(4), 266, s, s, y) && closesWithBdnz(w(5), Words) &&
           holdsHandler(head[1], f.AddImmediateToRegister) &&
           holdsHandler(head[2], f.LoadHalfSignedWithUpdate) &&
           holdsHandler(head[3], f.MultiplyAddThenBdnz) &&
           holdsHandler(head[4], f.AddBeforeBdnz) &&
           holdsHandler(head[5], f.Bdnz);
  }
  VORN_PPC_INLINE void start(const Ctx &c) {
    row = c.r(ra(w(0)));
    column = c.r(ra(w(2)));
    sum = c.r(rt(w(4)));
    count = c.cpu->ctr;
  }
  /// One round: false, nothing changed, when a load would miss the ATC;
  /// else again says whether the bdnz goes back.
  VORN_PPC_INLINE bool run(const Ctx &c) {
    uint32_t a = row + simm(w(0)), b = column + simm(w(2));
    int16_t l, r;
    if (!atcReadHit<1>(c.atc, a, l) || !atcReadHit<1>(c.atc, b, r))
      return false;
    row += simm(w(1));
    column = b;
    left = uint32_t(int32_t(l));
    right = left * uint32_t(int32_t(r));
    sum += right;
    again = --count != 0;
    return true;
  }
  VORN_PPC_INLINE void writeBack(Ctx &c) const {
    c.set(rt(w(0)), left);
    c.set(ra(w(0)), row);
    c.set(ra(w(2)), column);
    c.set(rt(w(2)), right);
    c.set(rt(w(4)), sum);
    c.cpu->ctr = count;
  }
};

/// A bit of a reflected CRC shifted out: clrlwi rX,rC,MB; srwi rC,rC,SH;
/// neg rX,rX; and rX,rX,rP; xor rC,rC,rX, twice, then a bdnz back to the
/// first, rX, rC and rP apart (the polynomial xored in where the low bit
/// was 1). Registers alone: no round can miss.
struct LowBitRound {
  static constexpr unsigned Words = 11;
  const ext_ir_t *head;
  VORN_PPC_INLINE uint32_t w(unsigned i) const { return head[i].inst.params; }
  uint32_t crc, bit, poly, count; // rC rX rP CTR
  bool again;

  /// and's source that is not rX.
  VORN_PPC_INLINE unsigned polyRegister() const {
    return rb(w(3)) == ra(w(0)) ? rt(w(3)) : rb(w(3));
  }

  VORN_PPC_INLINE bool holds(const ext_ir_t *first, const HandlerTable &t) {
    head = first;
    // Each word against the one its registers make, the fields that may
    // vary masked out: a compare or two a word.
    uint32_t c = rt(w(0)), x = ra(w(0)), p = polyRegister();
    if (x == c || p == c || p == x)
      return false;
    for (unsigned i = 0; i < 5; ++i)
      if (w(i) != w(i + 5))
        return false;
    constexpr uint32_t Rlwinm = 21u << 26 | 31u << 1, And = 31u << 26 | 28u << 1,
                       Xor = 31u << 26 | 316u << 1;
    auto either = [](uint32_t w, uint32_t form, uint32_t d, uint32_t a,
                     uint32_t b) {
      return w == (form | a << 21 | d << 16 | b << 11) ||
             w == (form | b << 21 | d << 16 | a << 11);
    };
    using F = FormId;
    return (w(0) & 0xFC00F83Fu) == Rlwinm &&
           (w(1) & 0xFFFF003Fu) == (Rlwinm | c << 21 | c << 16) &&
           rotateShapeOf(w(1)) == ShiftRight &&
           (w(2) & 0xFFFF07FFu) == (31u << 26 | x << 21 | x << 16 | 104u << 1) &&
           either(w(3), And, x, x, p) && either(w(4), Xor, c, c, x) &&
           closesWithBdnz(w(10), Words) &&
           holdsHandler(head[1], t.ShapedRlwinm[ShiftRight]) &&
           holdsHandler(head[2], formHandler(t, F::neg_, Normal)) &&
           holdsHandler(head[3], formHandler(t, F::and_, Normal)) &&
           holdsHandler(head[4], formHandler(t, F::xor_, Normal)) &&
           holdsHandler(head[5], t.ShapedRlwinm[ClearLeft]) &&
           holdsHandler(head[6], t.ShapedRlwinm[ShiftRight]) &&
           holdsHandler(head[7], formHandler(t, F::neg_, Normal)) &&
           holdsHandler(head[8], formHandler(t, F::and_, Normal)) &&
           holdsHandler(head[9], formHandler(t, F::xor_, BeforeBdnz)) &&
           holdsHandler(head[10], t.ShapedBc[Bdnz]);
  }
  VORN_PPC_INLINE void start(const Ctx &c) {
    crc = c.r(rt(w(0)));
    poly = c.r(polyRegister());
    count = c.cpu->ctr;
  }
  VORN_PPC_INLINE void step() {
    bit = 0u - shapedRotate<ClearLeft>(crc, w(0));
    crc = shapedRotate<ShiftRight>(crc, w(1)) ^ (bit & poly);
    bit &= poly;
  }
  VORN_PPC_INLINE bool run(const Ctx &) {
    step();
    step();
    again = --count != 0;
    return true;
  }
  VORN_PPC_INLINE void writeBack(Ctx &c) const {
    c.set(ra(w(0)), bit);
    c.set(rt(w(0)), crc);
    c.cpu->ctr = count;
  }
};

/// A bit of a CRC shifted out at the top: slwi rT,rC,SH; andi. rC,rC,M;
/// xori rC,rT,K; isel rT,rT,rC,B (B a bit of CR0), then the same with rT
/// and rC exchanged, then a bdnz back to the first, rT and rC apart and
/// rT not 0 (the shifted value kept, or the polynomial xored in, as the
/// bit masked out says). isel copies both halves of the register it
/// picks. Registers alone: no round can miss.
struct HighBitRound {
  static constexpr unsigned Words = 9;
  const ext_ir_t *head;
  VORN_PPC_INLINE uint32_t w(unsigned i) const { return head[i].inst.params; }
  uint32_t crc, shifted, crcHigh, shiftedHigh, masked, count; // rC rT CTR
  bool again;

  VORN_PPC_INLINE bool holds(const ext_ir_t *first, const HandlerTable &t) {
    head = first;
    // Each word against the one its registers make, the fields that may
    // vary masked out; the second half differs from the first by the two
    // registers exchanged in every register field.
    uint32_t c = rt(w(0)), s = ra(w(0));
    if (c == s || s == 0 || c == 0) // each is an isel's rA once
      return false;
    uint32_t swap = (c ^ s) << 21 | (c ^ s) << 16;
    for (unsigned i = 0; i < 4; ++i)
      if ((w(i + 4) ^ w(i)) != (i == 3 ? swap | (c ^ s) << 11 : swap))
        return false;
    using F = FormId;
    return isShapedRotate(w(0), ShiftLeft, c, s) &&
           (w(1) & 0xFFFF0000u) == (28u << 26 | c << 21 | c << 16) &&
           (w(2) & 0xFFFF0000u) == (26u << 26 | s << 21 | c << 16) &&
           (w(3) & 0xFFFFF83Fu) ==
               (31u << 26 | s << 21 | s << 16 | c << 11 | 15u << 1) &&
           ((w(3) >> 6) & 31) < 3 && closesWithBdnz(w(8), Words) &&
           holdsHandler(head[1], formHandler(t, F::andiDot, Normal)) &&
           holdsHandler(head[2], formHandler(t, F::xoriDot, Normal)) &&
           holdsHandler(head[3], formHandler(t, F::isel, RegisterBase)) &&
           holdsHandler(head[4], t.ShapedRlwinm[ShiftLeft]) &&
           holdsHandler(head[5], formHandler(t, F::andiDot, Normal)) &&
           holdsHandler(head[6], formHandler(t, F::xoriDot, Normal)) &&
           holdsHandler(head[7], formHandler(t, F::isel, BeforeBdnz)) &&
           holdsHandler(head[8], t.ShapedBc[Bdnz]);
  }
  VORN_PPC_INLINE void start(const Ctx &c) {
    crc = c.r(rt(w(0)));
    shifted = c.r(ra(w(0)));
    crcHigh = highOf(c, rt(w(0)));
    shiftedHigh = highOf(c, ra(w(0)));
    count = c.cpu->ctr;
  }
  /// One bit from \p from into \p to: the isel picks \p to itself where
  /// the CR0 bit of the masked value is set, else \p from.
  VORN_PPC_INLINE void step(uint32_t &from, uint32_t &to, uint32_t &fromHigh,
                            uint32_t &toHigh) {
    to = shapedRotate<ShiftLeft>(from, w(0));
    masked = from & uimm(w(1));
    from = to ^ uimm(w(2));
    uint32_t keep = 0u - pickedBit(masked);
    to = (to & keep) | (from & ~keep);
    toHigh = (toHigh & keep) | (fromHigh & ~keep);
  }
  /// The isel's CR0 bit after andi. left \p v (LT, GT or EQ).
  VORN_PPC_INLINE uint32_t pickedBit(uint32_t v) const {
    switch ((w(3) >> 6) & 31) {
    case 0:
      return uint32_t(int32_t(v) < 0);
    case 1:
      return uint32_t(int32_t(v) > 0);
    default:
      return uint32_t(v == 0);
    }
  }
  VORN_PPC_INLINE bool run(const Ctx &) {
    step(crc, shifted, crcHigh, shiftedHigh);
    step(shifted, crc, shiftedHigh, crcHigh);
    again = --count != 0;
    return true;
  }
  VORN_PPC_INLINE void writeBack(Ctx &c) const {
    c.set(rt(w(0)), crc);
    c.set(ra(w(0)), shifted);
    setHigh(c, rt(w(0)), crcHigh);
    setHigh(c, ra(w(0)), shiftedHigh);
    setCr0(c.cpu, masked);
    c.cpu->ctr = count;
  }
  static VORN_PPC_INLINE uint32_t highOf(const Ctx &c, unsigned r) {
    return e500Cpu(c.cpu)->gprHigh[r];
  }
  static VORN_PPC_INLINE void setHigh(const Ctx &c, unsigned r, uint32_t v) {
    e500Cpu(c.cpu)->gprHigh[r] = v;
  }
};

/// A byte of a CRC by its table: lbzu rB,D(rP); srwi rH,rC,SH; xor
/// rB,rB,rC; rlwinm rB,rB,...; add rB,rT,rB; lwz rC,D(rB); xor rC,rC,rH;
/// bdnz back to the lbzu, the five registers apart and rP and rB not 0
/// (the sources of xor and add either way).
struct TableLookupRound {
  static constexpr unsigned Words = 8;
  const ext_ir_t *head;
  VORN_PPC_INLINE uint32_t w(unsigned i) const { return head[i].inst.params; }
  uint32_t from, index, crc, high, table, count; // rP rB rC rH rT CTR
  bool again;

  /// add's source that is not rB.
  VORN_PPC_INLINE unsigned tableRegister() const {
    return ra(w(4)) == rt(w(0)) ? rb(w(4)) : ra(w(4));
  }
  VORN_PPC_INLINE bool holds(const ext_ir_t *first, const HandlerTable &t) {
    head = first;
    unsigned p = ra(w(0)), b = rt(w(0)), c = rt(w(1)), h = ra(w(1)),
             tb = tableRegister();
    unsigned regs[] = {p, b, c, h, tb};
    for (unsigned i = 0; i < 5; ++i)
      for (unsigned j = i + 1; j < 5; ++j)
        if (regs[i] == regs[j])
          return false;
    using F = FormId;
    bool loadsByItsD = uimm(w(5)) != 0;
    return isByteLoadWithUpdate(w(0)) && b != 0 &&
           isShapedRotate(w(1), ShiftRight, c, h) &&
           isLogicalForm(w(2), 316, b, b, c) && isForm(w(3), 21) &&
           !rcBit(w(3)) && rt(w(3)) == b && ra(w(3)) == b &&
           rotateShapeOf(w(3)) == RotateShapes &&
           isRegisterForm(w(4), 266, b, tb, b) && isForm(w(5), 32) &&
           rt(w(5)) == c && ra(w(5)) == b &&
           isLogicalForm(w(6), 316, c, c, h) && closesWithBdnz(w(7), Words) &&
           holdsHandler(head[1], t.ShapedRlwinm[ShiftRight]) &&
           holdsHandler(head[2], formHandler(t, F::xor_, Normal)) &&
           holdsHandler(head[3], formHandler(t, F::rlwinm_, Normal)) &&
           holdsHandler(head[4], formHandler(t, F::add_, Normal)) &&
           holdsHandler(head[5], formHandler(t, F::lwz,
                                             loadsByItsD ? RegisterBase
                                                         : RegisterAddress)) &&
           holdsHandler(head[6], formHandler(t, F::xor_, BeforeBdnz)) &&
           holdsHandler(head[7], t.ShapedBc[Bdnz]);
  }
  VORN_PPC_INLINE void start(const Ctx &c) {
    from = c.r(ra(w(0)));
    crc = c.r(rt(w(1)));
    table = c.r(tableRegister());
    count = c.cpu->ctr;
  }
  /// One round: false, nothing changed, when a load would miss the ATC;
  /// else again says whether the bdnz goes back.
  VORN_PPC_INLINE bool run(const Ctx &c) {
    uint32_t ea = from + simm(w(0));
    uint8_t byte;
    if (!atcReadHit<0>(c.atc, ea, byte))
      return false;
    uint32_t i = table + (rotl(uint32_t(byte) ^ crc, rb(w(3))) & rotateMask(w(3)));
    uint32_t entry;
    if (!atcReadHit<2>(c.atc, i + simm(w(5)), entry))
      return false;
    from = ea;
    index = i;
    high = shapedRotate<ShiftRight>(crc, w(1));
    crc = entry ^ high;
    again = --count != 0;
    return true;
  }
  VORN_PPC_INLINE void writeBack(Ctx &c) const {
    c.set(ra(w(0)), from);
    c.set(rt(w(0)), index);
    c.set(ra(w(1)), high);
    c.set(rt(w(1)), crc);
    c.cpu->ctr = count;
  }
};

} // namespace interp
} // namespace powerpc
} // namespace vorn

#endif

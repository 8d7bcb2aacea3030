//===- ChecksumLoopTest.cpp - A CRC's bit and table loops as one handler --===//
//
// Three loops closed by a bdnz run by their first word's round handler:
// the reflected bit step (clrlwi, srwi, neg, and, xor, twice), the bit
// step at the top by isel (slwi, andi., xori, isel, twice, the two
// registers exchanged) and the table step (lbzu, srwi, xor, rlwinm, add,
// lwz, xor). For several counts, register choices, masks, polynomials,
// CR0 bits, XER[SO] clear and set and values of both signs, with the ATC
// warm and cold, every register and both halves of it, CR, XER, CTR, the
// steps and where the loop ends come out as the loop written out here
// computes them. A loop whose registers overlap, or one a register or
// field away from a round whose words get the same handlers, keeps its
// words' own handlers and computes the same way. A run ending after any
// step, and an interrupt raised at any step, land where one word at a
// time lands; a word rewritten under the round runs as it now reads; a
// table loop whose bytes or table cross into a page the ATC has not seen
// runs word by word there.
//
//===----------------------------------------------------------------------===//

#include "BranchBoard.h"

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace e500test {
namespace checksum {

using namespace powerpc::interp;

constexpr uint32_t Bytes = 0x3000, Table = 0x5000;

std::string r(unsigned n) { return "r" + std::to_string(n); }
std::string n(long v) { return std::to_string(v); }

struct State {
  std::array<uint64_t, 32> R;
  uint32_t Pc, Ctr, Cr, Xer;
  int64_t Steps;
};

enum Kind { LowBit, HighBit, TableLookup };

/// A loop: its kind, registers and constants; the words and the loop
/// written out follow from them.
struct Loop {
  const char *Name;
  Kind Of;
  unsigned A, B, C, D, E; // the registers, by kind below
  uint32_t Shift, Mask, Poly; // SH, MB or M, K
  unsigned Bit;               // isel's CR0 bit; lwz's D for the table
  bool Swapped;               // commutative sources the other way round
  bool Round;                 // the decoder gives the round's handler

  // LowBit: A = rX, B = rC, C = rP; clrlwi A,B,Mask; srwi B,B,Shift; neg
  // A,A; and A,A,C; xor B,B,A; twice.
  // HighBit: A = rT, B = rC; slwi A,B,Shift; andi. B,B,Mask; xori B,A,Poly;
  // isel A,A,B,Bit; the same with A and B exchanged.
  // TableLookup: A = rP, B = rB, C = rC, D = rH, E = rT; lbzu B,Mask(A);
  // srwi D,C,Shift; xor B,B,C; rlwinm B,B,2,22,29; add B,E,B; lwz
  // C,Bit(B); xor C,C,D.
  std::vector<std::string> words() const {
    auto two = [&](const std::string &op, unsigned d, unsigned x, unsigned y) {
      return op + " " + r(d) + "," + (Swapped ? r(y) + "," + r(x)
                                              : r(x) + "," + r(y));
    };
    switch (Of) {
    case LowBit: {
      std::vector<std::string> half = {
          "rlwinm " + r(A) + "," + r(B) + ",0," + n(Mask) + ",31",
          "rlwinm " + r(B) + "," + r(B) + "," + n(32 - Shift) + "," +
              n(Shift) + ",31",
          "neg " + r(A) + "," + r(A), two("and", A, A, C), two("xor", B, B, A)};
      std::vector<std::string> w = half;
      w.insert(w.end(), half.begin(), half.end());
      w.push_back("bc 16,0,-10");
      return w;
    }
    case HighBit: {
      auto half = [&](unsigned t, unsigned c) {
        return std::vector<std::string>{
            "rlwinm " + r(t) + "," + r(c) + "," + n(Shift) + ",0," +
                n(31 - Shift),
            "andi. " + r(c) + "," + r(c) + "," + n(Mask),
            "xori " + r(c) + "," + r(t) + "," + n(Poly),
            "isel " + r(t) + "," + r(t) + "," + r(c) + "," + n(Bit)};
      };
      std::vector<std::string> w = half(A, B), second = half(B, A);
      w.insert(w.end(), second.begin(), second.end());
      w.push_back("bc 16,0,-8");
      return w;
    }
    case TableLookup:
      return {"lbzu " + r(B) + "," + n(long(int32_t(Mask))) + "(" + r(A) + ")",
              "rlwinm " + r(D) + "," + r(C) + "," + n(32 - Shift) + "," +
                  n(Shift) + ",31",
              two("xor", B, B, C),
              "rlwinm " + r(B) + "," + r(B) + ",2,22,29",
              two("add", B, E, B),
              "lwz " + r(C) + "," + n(Bit) + "(" + r(B) + ")",
              two("xor", C, C, D),
              "bc 16,0,-7"};
    }
    return {};
  }
  unsigned size() const { return unsigned(words().size()); }
};

const Loop loops[] = {
    {"reflected CRC-32", LowBit, 8, 9, 7, 0, 0, 1, 31, 0, 0, false, true},
    {"two bits, sources swapped", LowBit, 3, 30, 0, 0, 0, 2, 30, 0, 0, true,
     true},
    {"polynomial in the bit's register", LowBit, 8, 9, 8, 0, 0, 1, 31, 0, 0,
     false, false},
    {"CRC-16 by eq", HighBit, 10, 9, 0, 0, 0, 1, 0x8000, 0x1021, 2, false,
     true},
    {"by gt, wider shift", HighBit, 31, 4, 0, 0, 0, 3, 0xF00F, 0xFFFF, 1,
     false, true},
    {"by lt, never set", HighBit, 12, 11, 0, 0, 0, 1, 0x8000, 0x1021, 0, false,
     true},
    {"isel of r0", HighBit, 0, 9, 0, 0, 0, 1, 0x8000, 0x1021, 2, false, false},
    {"CRC-32 by table", TableLookup, 7, 10, 8, 5, 6, 8, 1, 0, 1024, false,
     true},
    {"backwards, D of 0, swapped", TableLookup, 12, 3, 4, 5, 31, 8, uint32_t(-1),
     0, 0, true, true},
    {"table in the byte's base", TableLookup, 7, 10, 8, 5, 7, 8, 4, 0, 1024,
     false, false},
};

class E500ChecksumLoop : public BranchBoard {
protected:
  /// Bytes and table words of every pattern, and the extremes.
  static uint32_t datum(uint32_t a) {
    if (a % 36 == 0)
      return 0xFFFFFFFFu;
    if (a % 52 == 0)
      return 0x80000000u;
    if (a % 44 == 0)
      return 0;
    return (a * 2654435761u) ^ (a << 7);
  }
  void writeData() {
    for (uint32_t a = Bytes - 0x800; a < Table + 0x1000; a += 4)
      poke(a, datum(a));
  }
  uint8_t byteAt(uint32_t a) const {
    return uint8_t(datum(a & ~3u) >> (24 - 8 * (a & 3)));
  }
  void writeLoop(const Loop &l) {
    forgetDecode();
    std::vector<std::string> words = l.words();
    // Words that a run counting too few steps would go on to.
    words.insert(words.end(), {"addi r7,r7,1", "addi r7,r7,1", "b 0"});
    load(Code, words);
  }
  /// Every register both halves apart, the loop's from \p value.
  void reset(const Loop &l, uint32_t count, uint32_t value, bool so) {
    for (unsigned i = 0; i < 32; ++i)
      set64(i, uint64_t(0xA0000000u + i) << 32 | 0x01010101u * i);
    switch (l.Of) {
    case LowBit:
      setReg(l.B, value);
      setReg(l.C, 0xEDB88320u);
      break;
    case HighBit:
      set64(l.B, uint64_t(0x5EEDu) << 32 | value);
      break;
    case TableLookup:
      setReg(l.A, Bytes + 0x40);
      setReg(l.C, value);
      setReg(l.E, Table);
      break;
    }
    Cpu->ctr = count;
    Cpu->cr = 0x12345678;
    Cpu->xer = so ? 0xC0000000u : 0x20000000u;
    Cpu->msr = MsrME;
    Cpu->Super.State = voCS_Nominal; // out of an interrupt handler's b 0
    setPc(Code);
  }
  State state(int64_t start) {
    State s{};
    for (unsigned i = 0; i < 32; ++i)
      s.R[i] = get64(i);
    s.Pc = pc();
    s.Ctr = Cpu->ctr;
    s.Cr = Cpu->cr;
    s.Xer = Cpu->xer;
    s.Steps = steps() - start;
    return s;
  }
  /// The loop written out, from the state reset gives.
  State expected(const Loop &l, uint32_t count, uint32_t value, bool so) {
    reset(l, count, value, so);
    State s = state(steps());
    auto lo = [&](unsigned i) -> uint32_t & {
      return reinterpret_cast<uint32_t *>(&s.R[i])[0];
    };
    uint32_t ctr = count;
    do {
      switch (l.Of) {
      case LowBit:
        for (int k = 0; k < 2; ++k) {
          lo(l.A) = lo(l.B) & (0xFFFFFFFFu >> l.Mask);
          lo(l.B) >>= l.Shift;
          lo(l.A) = 0 - lo(l.A);
          lo(l.A) &= lo(l.C);
          lo(l.B) ^= lo(l.A);
        }
        s.Steps += 11;
        break;
      case HighBit:
        for (int k = 0; k < 2; ++k) {
          unsigned t = k ? l.B : l.A, c = k ? l.A : l.B;
          lo(t) = lo(c) << l.Shift;
          lo(c) &= l.Mask;
          int32_t v = int32_t(lo(c));
          uint32_t field = (v < 0 ? 8u : v > 0 ? 4u : 2u) | (so ? 1u : 0u);
          s.Cr = (s.Cr & 0x0FFFFFFFu) | field << 28;
          lo(c) = lo(t) ^ l.Poly;
          if (!((s.Cr >> (31 - l.Bit)) & 1))
            s.R[t] = s.R[c];
          else if (t == 0) // isel's rA of r0 reads as 0
            s.R[t] = 0;
        }
        s.Steps += 9;
        break;
      case TableLookup:
        lo(l.A) += l.Mask;
        lo(l.B) = byteAt(lo(l.A));
        lo(l.D) = lo(l.C) >> l.Shift;
        lo(l.B) ^= lo(l.C);
        lo(l.B) = ((lo(l.B) << 2) | (lo(l.B) >> 30)) & 0x3FC;
        lo(l.B) += lo(l.E);
        lo(l.C) = datum(lo(l.B) + l.Bit);
        lo(l.C) ^= lo(l.D);
        s.Steps += 8;
        break;
      }
    } while (--ctr != 0);
    s.Pc = Code + 4 * l.size();
    s.Ctr = 0;
    return s;
  }
  /// The loop run in one run twice (the first may decode it), each
  /// against the loop written out; with \p cold the ATCs emptied first.
  void expectRunsTwice(const Loop &l, uint32_t count, uint32_t value, bool so,
                       bool cold) {
    expectRunsTwiceAs(
        expected(l, count, value, so), cold,
        [&] {
          writeData();
          reset(l, count, value, so);
        },
        [&](int64_t start) { return state(start); }, expectSame);
  }
  static void expectSame(const State &a, const State &b) {
    for (unsigned i = 0; i < 32; ++i) {
      SCOPED_TRACE("r" + std::to_string(i));
      EXPECT_EQ(a.R[i], b.R[i]);
    }
    EXPECT_EQ(a.Pc, b.Pc);
    EXPECT_EQ(a.Ctr, b.Ctr);
    EXPECT_EQ(a.Cr, b.Cr);
    EXPECT_EQ(a.Xer, b.Xer);
    EXPECT_EQ(a.Steps, b.Steps);
  }
  static uint32_t roundHandler(Kind k) {
    const HandlerTable &t = handlerTable();
    return uint32_t(k == LowBit    ? t.LowBitRound
                    : k == HighBit ? t.HighBitRound
                                   : t.TableLookupRound);
  }
  /// The loop at Code, its registers as \p l's from \p value, run five
  /// times around in one run twice, each against single steps.
  void expectRunsAsSingleSteps(const Loop &l, uint32_t value) {
    writeData();
    reset(l, 5, value, false);
    int64_t total = stepsToEnd(l);
    reset(l, 5, value, false);
    int64_t start = steps();
    for (int64_t i = 0; i < total; ++i)
      step(1);
    State single = state(start);
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      writeData();
      reset(l, 5, value, false);
      start = steps();
      step(uint64_t(total));
      expectSame(state(start), single);
    }
  }
  int64_t stepsToEnd(const Loop &l) {
    int64_t count = 0;
    while (pc() != Code + 4 * l.size()) {
      step(1);
      ++count;
    }
    return count;
  }
};

TEST_F(E500ChecksumLoop, EachLoopComputesAsItsWords) {
  for (const Loop &l : loops)
    for (uint32_t count : {1u, 2u, 9u, 40u})
      for (uint32_t value : {0x0000FFFFu, 0xFFFFFFFFu, 0x80000001u, 0u})
        for (bool so : {false, true}) {
          bool cold = count == 9;
          SCOPED_TRACE(std::string(l.Name) + " x" + std::to_string(count) +
                       " from " + std::to_string(value) + (so ? " SO" : "") +
                       (cold ? " cold" : ""));
          writeLoop(l);
          expectRunsTwice(l, count, value, so, cold);
          if (l.Round)
            EXPECT_EQ(slot(Code)->inst.target, roundHandler(l.Of));
          else
            EXPECT_NE(slot(Code)->inst.target, roundHandler(l.Of));
        }
}

// The bytes from the end of a page into one the ATC has not seen, and
// the table from its own page into the next: the rounds that meet them
// run word by word, the rest as rounds again.
TEST_F(E500ChecksumLoop, ATableLoopCrossingIntoUnseenPages) {
  for (uint32_t bytes : {Bytes + 0xFF0 - 0x40, Bytes})
    for (uint32_t table : {Table, Table - 0x700}) {
      SCOPED_TRACE(std::to_string(bytes) + " " + std::to_string(table));
      const Loop &l = loops[7];
      writeLoop(l);
      writeData();
      auto begin = [&] {
        reset(l, 40, 0xFFFFFFFFu, false);
        setReg(l.A, bytes + 0x40);
        setReg(l.E, table);
      };
      begin();
      int64_t total = stepsToEnd(l);
      begin();
      int64_t start = steps();
      for (int64_t i = 0; i < total; ++i)
        step(1);
      State single = state(start);
      for (int run = 0; run < 2; ++run) {
        begin();
        iface().invalidateAtc(Cpu, 0, 0, 0);
        step(8); // the first round, its pages now seen, not the next
        start = steps() - 8;
        step(uint64_t(total - 8));
        expectSame(state(start), single);
      }
      EXPECT_EQ(slot(Code)->inst.target, roundHandler(TableLookup));
    }
}

TEST_F(E500ChecksumLoop, ARunEndingAfterAnyStepLandsAsWordByWord) {
  for (const Loop &l : {loops[0], loops[3], loops[7]}) {
    SCOPED_TRACE(l.Name);
    writeLoop(l);
    writeData();
    reset(l, 3, 0x1234ABCDu, true);
    expectEndsAnywhereAsSingleSteps(
        stepsToEnd(l), [&] { reset(l, 3, 0x1234ABCDu, true); },
        [&](int64_t start) { return state(start); }, expectSame);
  }
}

// An external input raised at any step is taken at that boundary: SRR0,
// CTR, CR and every register are those of single steps there.
TEST_F(E500ChecksumLoop, AnInterruptAtAnyStepIsTakenAtThatWord) {
  int64_t id = inputEvent();
  for (const Loop &l : {loops[0], loops[3], loops[7]}) {
    SCOPED_TRACE(l.Name);
    writeLoop(l);
    writeData();
    reset(l, 3, 0x1234ABCDu, false);
    expectInputTakenAtAnyStep(
        id, stepsToEnd(l), [&] { reset(l, 3, 0x1234ABCDu, false); },
        [&](int64_t start) { return state(start); },
        [](const State &now, State there) {
          there.R[5] += 1; // the handler's addi
          for (unsigned i = 0; i < 32; ++i) {
            SCOPED_TRACE("r" + std::to_string(i));
            EXPECT_EQ(now.R[i], there.R[i]);
          }
          EXPECT_EQ(now.Ctr, there.Ctr);
          EXPECT_EQ(now.Cr, there.Cr);
        });
  }
}

// Loops one register or field away from a round, whose words get the
// handlers a round's would: each keeps its words' own handlers and runs
// as single steps do.
TEST_F(E500ChecksumLoop, ALoopAFieldAwayIsNoRound) {
  struct Case {
    const Loop &From;
    unsigned Word;
    const char *First, *Second; // the word in both halves
  } cases[] = {
      {loops[0], 1, "rlwinm r10,r9,31,1,31", "rlwinm r10,r9,31,1,31"},
      {loops[0], 2, "neg r8,r10", "neg r8,r10"},
      {loops[0], 3, "and r8,r10,r7", "and r8,r10,r7"},
      {loops[0], 4, "xor r9,r10,r8", "xor r9,r10,r8"},
      {loops[3], 1, "andi. r9,r10,32768", "andi. r10,r9,32768"},
      {loops[3], 2, "xori r9,r9,4129", "xori r10,r10,4129"},
      {loops[3], 3, "isel r10,r10,r9,3", "isel r9,r9,r10,3"},
      {loops[3], 3, "isel r10,r9,r10,2", "isel r9,r10,r9,2"},
      {loops[7], 2, "xor r10,r10,r5", "xor r10,r10,r5"},
      {loops[7], 5, "lwz r8,1024(r6)", "lwz r8,1024(r6)"},
      {loops[7], 6, "xor r8,r8,r10", "xor r8,r8,r10"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.From.Name) + ": " + c.First);
    forgetDecode();
    std::vector<std::string> words = c.From.words();
    words[c.Word] = c.First;
    if (c.From.Of != TableLookup)
      words[c.Word + (words.size() - 1) / 2] = c.Second;
    words.insert(words.end(), {"addi r7,r7,1", "addi r7,r7,1", "b 0"});
    load(Code, words);
    expectRunsAsSingleSteps(c.From, 0x1234ABCDu);
    EXPECT_NE(slot(Code)->inst.target, roundHandler(c.From.Of));
  }
}

// A word of the round rewritten after the decode, its slot decoded again
// alone: the round's handler stays on the first word but the loop runs as
// its words now read.
TEST_F(E500ChecksumLoop, ARewrittenWordRunsAsItNowReads) {
  struct Case {
    const Loop &From;
    unsigned Word;
    std::function<void(Loop &)> Change;
  } cases[] = {
      {loops[0], 3, [](Loop &l) { l.C = 6; }},       // and of another rP
      {loops[0], 6, [](Loop &l) { l.Shift = 3; }},   // both halves read so
      {loops[3], 2, [](Loop &l) { l.Poly = 0x8005; }},
      {loops[3], 5, [](Loop &l) { l.Mask = 0x4000; }},
      {loops[7], 5, [](Loop &l) { l.Bit = 512; }},
      {loops[7], 1, [](Loop &l) { l.Shift = 4; }},
  };
  for (const Case &c : cases) {
    Loop now = c.From;
    c.Change(now);
    SCOPED_TRACE(std::string(c.From.Name) + ": word " +
                 std::to_string(c.Word) + " -> " + now.words()[c.Word]);
    writeLoop(c.From);
    expectRunsTwice(c.From, 5, 0xFFFFu, false, false);
    ASSERT_EQ(slot(Code)->inst.target, roundHandler(c.From.Of));
    poke(Code + 4 * c.Word, assemble(now.words()[c.Word]));
    slot(Code + 4 * c.Word)->inst.target = uint32_t(Cpu->PseudoUnknown);
    // Single steps are the reference for a loop whose halves differ.
    expectRunsAsSingleSteps(c.From, 0xFFFFu);
    // Both halves rewritten so and decoded again: a round again.
    writeLoop(now);
    expectRunsTwice(now, 5, 0xFFFFu, false, false);
    EXPECT_EQ(slot(Code)->inst.target, roundHandler(now.Of));
  }
}

} // namespace checksum
} // namespace e500test
} // namespace vorn

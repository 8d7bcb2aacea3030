//===- MultiplyAddLoopTest.cpp - A sum of products as one handler --------===//
//
// The loop lha, addi, lhau, mullw, add, bdnz runs by its first word's
// round handler: for several counts, strides, displacements, register
// choices and halfwords, one column crossing into a page the ATC has not
// seen, every register, CTR, the steps and where it ends come out as the
// loop written out here computes them. A loop whose registers overlap
// keeps its words' own handlers and computes the same way. A run ending
// after any step, and an interrupt raised at any step, land where one
// word at a time lands; a word rewritten under the round runs as it now
// reads.
//
//===----------------------------------------------------------------------===//

#include "BranchBoard.h"

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"

#include <array>
#include <string>
#include <vector>

namespace vorn {
namespace e500test {
namespace multiplyadd {

using namespace powerpc::interp;

constexpr uint32_t Rows = 0x3000, Columns = 0x3F00;

/// lha X,D0(P); addi P,P,Stride; lhau Y,D2(Q); mullw Y,Y,X (or Y,X,Y);
/// add S,S,Y (or S,Y,S); bdnz back to the lha.
struct Loop {
  const char *Name;
  int D0, Stride, D2;
  unsigned X, P, Y, Q, S;
  bool Swapped; // mullw's and add's sources the other way round
  bool Round;   // the decoder gives the round's handler
  std::vector<std::string> words() const {
    auto r = [](unsigned n) { return "r" + std::to_string(n); };
    auto n = [](int v) { return std::to_string(v); };
    return {"lha " + r(X) + "," + n(D0) + "(" + r(P) + ")",
            "addi " + r(P) + "," + r(P) + "," + n(Stride),
            "lhau " + r(Y) + "," + n(D2) + "(" + r(Q) + ")",
            Swapped ? "mullw " + r(Y) + "," + r(X) + "," + r(Y)
                    : "mullw " + r(Y) + "," + r(Y) + "," + r(X),
            Swapped ? "add " + r(S) + "," + r(Y) + "," + r(S)
                    : "add " + r(S) + "," + r(S) + "," + r(Y),
            "bc 16,0,-5"};
  }
};

const Loop loops[] = {
    {"row by column", 0, 2, 40, 8, 4, 9, 10, 3, false, true},
    {"displaced, sources swapped", 6, 4, 2, 11, 5, 12, 6, 30, true, true},
    {"backwards", -2, -2, -2, 8, 4, 9, 10, 3, false, true},
    {"sum into the loaded register", 0, 2, 2, 8, 4, 9, 10, 8, false, false},
    {"row and column one register", 0, 2, 2, 8, 4, 9, 4, 3, false, false},
};

struct State {
  std::array<uint32_t, 32> R;
  uint32_t Pc, Ctr, Cr;
  int64_t Steps;
};

class E500MultiplyAddLoop : public BranchBoard {
protected:
  /// Halfwords of both signs and the extremes around both arrays.
  uint16_t halfword(uint32_t a) const {
    uint32_t h = (a * 2654435761u) >> 16;
    if (a % 14 == 0)
      return 0x8000;
    if (a % 22 == 0)
      return 0x7FFF;
    return uint16_t(h);
  }
  void writeData() {
    for (uint32_t a = Rows - 0x100; a < Columns + 0x800; a += 4)
      poke(a, uint32_t(halfword(a)) << 16 | halfword(a + 2));
  }
  void writeLoop(const Loop &l) {
    forgetDecode();
    std::vector<std::string> words = l.words();
    // Words that a run counting too few steps would go on to.
    words.insert(words.end(), {"addi r7,r7,1", "addi r7,r7,1", "b 0"});
    load(Code, words);
  }
  void reset(const Loop &l, uint32_t count) {
    for (unsigned r = 0; r < 32; ++r)
      setReg(r, 0x01010101u * r);
    setReg(l.P, Rows + 0x40);
    setReg(l.Q, Columns + 0x40);
    setReg(l.S, 0x1234);
    Cpu->ctr = count;
    Cpu->cr = 0x12345678;
    Cpu->msr = MsrME;
    Cpu->Super.State = voCS_Nominal; // out of an interrupt handler's b 0
    setPc(Code);
  }
  State state(int64_t start) {
    State s{};
    for (unsigned r = 0; r < 32; ++r)
      s.R[r] = reg(r);
    s.Pc = pc();
    s.Ctr = Cpu->ctr;
    s.Cr = Cpu->cr;
    s.Steps = steps() - start;
    return s;
  }
  /// The loop written out, from the registers reset gives.
  State expected(const Loop &l, uint32_t count) {
    State s{};
    for (unsigned r = 0; r < 32; ++r)
      s.R[r] = 0x01010101u * r;
    s.R[l.P] = Rows + 0x40;
    s.R[l.Q] = Columns + 0x40;
    s.R[l.S] = 0x1234;
    auto sext = [](uint16_t h) { return uint32_t(int32_t(int16_t(h))); };
    uint32_t ctr = count;
    do {
      s.R[l.X] = sext(halfword(s.R[l.P] + uint32_t(l.D0)));
      s.R[l.P] += uint32_t(l.Stride);
      s.R[l.Q] += uint32_t(l.D2);
      s.R[l.Y] = sext(halfword(s.R[l.Q]));
      s.R[l.Y] *= s.R[l.X];
      s.R[l.S] += s.R[l.Y];
      s.Steps += 6;
    } while (--ctr != 0);
    s.Pc = Code + 24;
    s.Ctr = 0;
    s.Cr = 0x12345678;
    return s;
  }
  int64_t stepsToEnd() {
    int64_t n = 0;
    while (pc() != Code + 24) {
      step(1);
      ++n;
    }
    return n;
  }
  /// The loop run in one run twice (the first may decode it), each
  /// against the loop written out; with \p cold the ATCs emptied first.
  void expectRunsTwice(const Loop &l, uint32_t count, bool cold) {
    expectRunsTwiceAs(
        expected(l, count), cold,
        [&] {
          writeData();
          reset(l, count);
        },
        [&](int64_t start) { return state(start); }, expectSame);
  }
  static void expectSame(const State &a, const State &b) {
    for (unsigned r = 0; r < 32; ++r) {
      SCOPED_TRACE("r" + std::to_string(r));
      EXPECT_EQ(a.R[r], b.R[r]);
    }
    EXPECT_EQ(a.Pc, b.Pc);
    EXPECT_EQ(a.Ctr, b.Ctr);
    EXPECT_EQ(a.Cr, b.Cr);
    EXPECT_EQ(a.Steps, b.Steps);
  }
  uint32_t roundHandler() const {
    return uint32_t(handlerTable().MultiplyAddRound);
  }
};

TEST_F(E500MultiplyAddLoop, EachLoopComputesAsItsWords) {
  for (const Loop &l : loops)
    for (uint32_t count : {1u, 2u, 7u, 40u})
      for (bool cold : {false, true}) {
        SCOPED_TRACE(std::string(l.Name) + " x" + std::to_string(count) +
                     (cold ? " cold" : ""));
        writeLoop(l);
        expectRunsTwice(l, count, cold);
        if (l.Round)
          EXPECT_EQ(slot(Code)->inst.target, roundHandler());
        else
          EXPECT_NE(slot(Code)->inst.target, roundHandler());
      }
}

// Forty rounds of forty bytes take the column from 0x3F40 over 0x4000:
// the round that meets the unseen page runs word by word.
TEST_F(E500MultiplyAddLoop, AColumnCrossingIntoAnUnseenPage) {
  Loop l = loops[0];
  writeLoop(l);
  expectRunsTwice(l, 40, false);
  writeData();
  reset(l, 40);
  iface().invalidateAtc(Cpu, 0, 0, 0);
  step(6); // the first round, its pages now in the ATC, not the next one
  State want = expected(l, 40);
  int64_t start = steps() - 6;
  step(uint64_t(want.Steps - 6));
  expectSame(state(start), want);
}

TEST_F(E500MultiplyAddLoop, ARunEndingAfterAnyStepLandsAsWordByWord) {
  for (const Loop &l : {loops[0], loops[1]}) {
    SCOPED_TRACE(l.Name);
    writeLoop(l);
    writeData();
    reset(l, 3);
    expectEndsAnywhereAsSingleSteps(
        stepsToEnd(), [&] { reset(l, 3); },
        [&](int64_t start) { return state(start); }, expectSame);
  }
}

// An external input raised at any step is taken at that boundary: SRR0,
// CTR and every register are those of single steps there.
TEST_F(E500MultiplyAddLoop, AnInterruptAtAnyStepIsTakenAtThatWord) {
  int64_t id = inputEvent();
  const Loop &l = loops[0];
  writeLoop(l);
  writeData();
  reset(l, 3);
  expectInputTakenAtAnyStep(
      id, stepsToEnd(), [&] { reset(l, 3); },
      [&](int64_t start) { return state(start); },
      [](const State &now, State there) {
        there.R[5] += 1; // the handler's addi
        for (unsigned r = 0; r < 32; ++r) {
          SCOPED_TRACE("r" + std::to_string(r));
          EXPECT_EQ(now.R[r], there.R[r]);
        }
        EXPECT_EQ(now.Ctr, there.Ctr);
      });
}

// A word of the round rewritten after the decode, its slot decoded again
// alone: the round's handler stays on the lha but the loop runs as its
// words now read.
TEST_F(E500MultiplyAddLoop, ARewrittenWordRunsAsItNowReads) {
  auto with = [](Loop l, int stride, int d2, unsigned s) {
    l.Stride = stride;
    l.D2 = d2;
    l.S = s;
    return l;
  };
  struct Case {
    unsigned Word;
    Loop As;
  } cases[] = {
      {1, with(loops[0], 6, 40, 3)},
      {2, with(loops[0], 2, -4, 3)},
      {4, with(loops[0], 2, 40, 12)},
  };
  for (const Case &c : cases) {
    const std::string now = c.As.words()[c.Word];
    SCOPED_TRACE("word " + std::to_string(c.Word) + " -> " + now);
    writeLoop(loops[0]);
    expectRunsTwice(loops[0], 5, false);
    EXPECT_EQ(slot(Code)->inst.target, roundHandler());
    poke(Code + 4 * c.Word, assemble(now));
    slot(Code + 4 * c.Word)->inst.target = uint32_t(Cpu->PseudoUnknown);
    expectRunsTwice(c.As, 5, false);
    EXPECT_EQ(slot(Code)->inst.target, roundHandler());
  }
}

} // namespace multiplyadd
} // namespace e500test
} // namespace vorn

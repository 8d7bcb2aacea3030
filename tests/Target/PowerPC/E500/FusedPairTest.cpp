//===- FusedPairTest.cpp - Two register forms, and a bdnz, in one handler -===//
//
// A fused pair of register forms runs in the first slot's handler, with
// the bdnz after it when one follows: each word still counts its step, a
// run or an interrupt may come between any two, and a word rewritten under
// the pair runs as it now reads. The expected registers come from the
// forms' meaning written out here, not from the interpreter's.
//
//===----------------------------------------------------------------------===//

#include "BranchBoard.h"

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"

#include <string>

namespace vorn {
namespace e500test {
namespace {

using namespace powerpc::interp;

/// A word and what it does to r3, r4, r10 and r11 (by register number).
struct Word {
  const char *Text;
  void (*Run)(uint32_t *r);
};
struct PairCase {
  FusedPair Pair;
  Word First, Second;
  bool SecondHasRegisterBase = false; // an addi whose rA is not r0
};
const PairCase pairCases[] = {
    {MullwAdd,
     {"mullw r10,r3,r4", [](uint32_t *r) { r[10] = r[3] * r[4]; }},
     {"add r11,r11,r10", [](uint32_t *r) { r[11] += r[10]; }}},
    {AddAdd,
     {"add r10,r3,r4", [](uint32_t *r) { r[10] = r[3] + r[4]; }},
     {"add r11,r10,r11", [](uint32_t *r) { r[11] += r[10]; }}},
    {AddAddi,
     {"add r10,r3,r4", [](uint32_t *r) { r[10] = r[3] + r[4]; }},
     {"addi r11,r10,-3", [](uint32_t *r) { r[11] = r[10] - 3; }},
     true},
    {AddiAdd,
     {"addi r10,r3,100", [](uint32_t *r) { r[10] = r[3] + 100; }},
     {"add r11,r11,r10", [](uint32_t *r) { r[11] += r[10]; }}},
    {AddiAdd, // rA 0 reads as 0
     {"addi r10,r0,-100", [](uint32_t *r) { r[10] = uint32_t(-100); }},
     {"add r11,r11,r10", [](uint32_t *r) { r[11] += r[10]; }}},
    {AddiAddi,
     {"addi r10,r10,4", [](uint32_t *r) { r[10] += 4; }},
     {"addi r11,r10,-8", [](uint32_t *r) { r[11] = r[10] - 8; }},
     true},
    {AddiAddi,
     {"addi r10,r10,4", [](uint32_t *r) { r[10] += 4; }},
     {"addi r11,r0,-8", [](uint32_t *r) { r[11] = uint32_t(-8); }}},
};

/// The third word: a bdnz back to the pair, or a form of no pair.
struct Third {
  const char *Text;
  bool Bdnz;
};
const Third thirds[] = {{"bc 16,0,-2", true}, {"mulli r9,r9,3", false}};

class E500FusedPair : public BranchBoard {
protected:
  static constexpr uint32_t R3 = 0x89ABCDEF, R4 = 0x7654321;
  /// Steps of a run: one more than the pair and its bdnz, as a pair runs
  /// as one only when the run does not end within it.
  static constexpr unsigned Steps = 4;
  /// Writes the three words at Code and runs the first, which decodes
  /// them; later runs start in the handler the decode gave Code.
  void loadThree(const Word &first, const Word &second, const Third &third) {
    forgetDecode();
    poke(Code, assemble(first.Text));
    poke(Code + 4, assemble(second.Text));
    poke(Code + 8, assemble(third.Text));
    setPc(Code);
    step(1);
  }
  /// The registers the test model reads and writes, set to their start.
  void startRegisters(uint32_t *r) {
    r[3] = R3;
    r[4] = R4;
    r[7] = 0;
    r[9] = 5;
    r[10] = 0x1111;
    r[11] = 0x2222;
    for (unsigned n : {3u, 4u, 7u, 9u, 10u, 11u})
      setReg(n, r[n]);
  }
  void expectRegisters(const uint32_t *r) {
    for (unsigned n : {3u, 4u, 7u, 9u, 10u, 11u}) {
      SCOPED_TRACE("r" + std::to_string(n));
      EXPECT_EQ(reg(n), r[n]);
    }
  }
  /// The model's state after \p n steps from Code with CTR \p ctr: the
  /// three words, then the "addi r7,r7,1" after them; the pc after them.
  static uint32_t model(const PairCase &p, const Third &third, unsigned n,
                        uint32_t *r, uint32_t &ctr) {
    uint32_t pc = Code;
    for (unsigned i = 0; i < n; ++i) {
      if (pc == Code)
        p.First.Run(r);
      else if (pc == Code + 4)
        p.Second.Run(r);
      else if (pc == Code + 8 && third.Bdnz) {
        pc = --ctr != 0 ? Code : Code + 12;
        continue;
      } else if (pc == Code + 8)
        r[9] *= 3;
      else
        r[7] += 1;
      pc += 4;
    }
    return pc;
  }
  /// The handler the decode gives the pair's first slot; 0 for a pair
  /// left unfused, whose second's rA is known not to be 0.
  static uint32_t fusedHandler(const PairCase &p, const Third &third) {
    if (third.Bdnz)
      return uint32_t(handlerTable().Fused[p.Pair][FusedThenBdnz]);
    return p.SecondHasRegisterBase
               ? 0
               : uint32_t(handlerTable().Fused[p.Pair][FusedAlone]);
  }
  bool fused(uint32_t target) {
    for (const auto &pair : handlerTable().Fused)
      for (int32_t h : pair)
        if (target == uint32_t(h))
          return true;
    return false;
  }
};

// Each pair before a bdnz and before another form, with CTR 1 and 3, run
// in one go and with the run ending after each word: every word counts its
// step and leaves the registers, CTR and pc its meaning gives.
TEST_F(E500FusedPair, EachPairComputesAsItsWords) {
  for (const PairCase &p : pairCases)
    for (const Third &third : thirds)
      for (uint32_t ctrBefore : {1u, 3u})
        for (unsigned split : {0u, 1u, 2u, 3u}) {
          uint32_t ctr = ctrBefore;
          SCOPED_TRACE(std::string(p.First.Text) + " / " + p.Second.Text +
                       " / " + third.Text + " ctr=" + std::to_string(ctr) +
                       " split=" + std::to_string(split));
          loadThree(p.First, p.Second, third);
          if (uint32_t h = fusedHandler(p, third))
            EXPECT_EQ(slot(Code)->inst.target, h);
          else
            EXPECT_FALSE(fused(slot(Code)->inst.target));
          uint32_t r[32] = {};
          startRegisters(r);
          Cpu->ctr = ctr;
          setPc(Code);
          int64_t before = steps();
          if (split) {
            step(split);
            uint32_t m[32] = {};
            std::copy(r, r + 32, m);
            uint32_t mctr = ctr;
            EXPECT_EQ(pc(), model(p, third, split, m, mctr));
            EXPECT_EQ(steps() - before, int64_t(split));
            expectRegisters(m);
            step(Steps - split);
          } else {
            step(Steps);
          }
          uint32_t after = model(p, third, Steps, r, ctr);
          EXPECT_EQ(steps() - before, int64_t(Steps));
          EXPECT_EQ(pc(), after);
          EXPECT_EQ(Cpu->ctr, ctr);
          expectRegisters(r);
        }
}

// An external input raised after the first or the second word is taken
// there: the words before it have run, the interrupt returns to the next.
TEST_F(E500FusedPair, AnInterruptWithinThePairIsTakenAtItsWord) {
  int64_t id = inputEvent();
  for (const PairCase &p : pairCases)
    for (const Third &third : thirds)
      for (unsigned at : {1u, 2u, 3u}) {
        SCOPED_TRACE(std::string(p.First.Text) + " / " + p.Second.Text +
                     " / " + third.Text + " at=" + std::to_string(at));
        loadThree(p.First, p.Second, third);
        uint32_t r[32] = {};
        startRegisters(r);
        setReg(5, 0);
        Cpu->ctr = 3;
        Cpu->msr = MsrME | MsrEE;
        setPc(Code);
        vorn_eventPostSteps(&Cpu->Super.Super, id, at, voSE_Cpu);
        step(at + 1); // the handler's first word after the interrupt
        powerpc::lowerInterrupt(object(), 0);
        uint32_t ctr = 3;
        EXPECT_EQ(Cpu->srr[0], model(p, third, at, r, ctr));
        EXPECT_EQ(Cpu->ctr, ctr);
        expectRegisters(r);
        EXPECT_EQ(reg(5), 1u);
        EXPECT_EQ(pc(), InputHandler + 4);
      }
}

// A word of the pair rewritten after the decode, its slot decoded again
// alone: the first keeps its fused handler and the words run as they now
// read, the pair's handler or not.
TEST_F(E500FusedPair, ARewrittenWordRunsAsItNowReads) {
  struct Case {
    unsigned At; // the word rewritten: 1 the second, 2 the bdnz
    const char *Text;
    uint32_t R11, Ctr, Pc; // after three steps from CTR 3, before the fourth
  } cases[] = {
      // add r11,r11,r10 with r10 = r3 * r4
      {1, "add r11,r4,r10", R4 + R3 * R4, 2, Code},
      {1, "subf r11,r10,r4", R4 - R3 * R4, 2, Code},
      {1, "addi r11,r10,1", R3 * R4 + 1, 2, Code},
      {2, "bc 18,0,-2", 0x2222 + R3 * R4, 2, Code + 12},
      {2, "mulli r11,r11,2", (0x2222 + R3 * R4) * 2, 3, Code + 12},
  };
  const PairCase &p = pairCases[0];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    loadThree(p.First, p.Second, thirds[0]);
    uint32_t fused = slot(Code)->inst.target;
    poke(Code + 4 * c.At, assemble(c.Text));
    slot(Code + 4 * c.At)->inst.target = uint32_t(Cpu->PseudoUnknown);
    uint32_t r[32] = {};
    startRegisters(r);
    Cpu->ctr = 3;
    setPc(Code);
    step(3); // the new word decoded alone, in its own slot
    EXPECT_EQ(slot(Code)->inst.target, fused);
    startRegisters(r);
    Cpu->ctr = 3;
    setPc(Code);
    int64_t before = steps();
    step(4); // the fourth word: mullw again, or addi r7,r7,1
    EXPECT_EQ(steps() - before, 4);
    EXPECT_EQ(reg(11), c.R11);
    EXPECT_EQ(Cpu->ctr, c.Ctr);
    EXPECT_EQ(pc(), c.Pc + 4);
    EXPECT_EQ(reg(7), c.Pc == Code ? 0u : 1u);
  }
}

TEST_F(E500FusedPair, EveryPairHasHandlersOfItsOwn) {
  const HandlerTable &t = handlerTable();
  for (unsigned p = 0; p < FusedPairs; ++p)
    for (unsigned k = 0; k < FusedTails; ++k) {
      const int32_t *first = t.Form[size_t(fusedForms[p].First)];
      for (unsigned kind = 0; kind < HandlerKinds; ++kind)
        EXPECT_NE(t.Fused[p][k], first[kind]);
      for (unsigned q = 0; q < p; ++q)
        for (unsigned j = 0; j < FusedTails; ++j)
          EXPECT_NE(t.Fused[p][k], t.Fused[q][j]);
    }
}

} // namespace
} // namespace e500test
} // namespace vorn

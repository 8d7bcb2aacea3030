//===- MoveToCtrTest.cpp - An mtctr and the bctr after it -----------------===//
//
// An mtctr runs by a handler of its own, which runs the bctr after it too:
// each still counts its step, a run or an interrupt may come between the
// two, the target may lie on the page or off it and have its low bits
// set, and a bctr rewritten under the mtctr is run as it now reads. The
// expected pc, CTR and LR come from the forms' meaning written out here,
// not from the interpreter's.
//
//===----------------------------------------------------------------------===//

#include "BranchBoard.h"

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"

#include <string>

namespace vorn {
namespace e500test {
namespace {

using namespace powerpc::interp;

/// Code on another page, as the board's code area holds addi r7,r7,1.
constexpr uint32_t OffPage = 0x3000;

/// The word after "mtctr r10" and where the two lead from r10 = Target;
/// LR after them is Code + 8 for a bctrl, else it stays.
struct Case {
  const char *Second;
  uint32_t Target, Pc;
  bool Links;
};
const Case cases[] = {
    {"bcctr 20,0,0", 0x1020, 0x1020, false},
    {"bcctr 20,0,0", 0x1023, 0x1020, false}, // the low bits ignored, kept in CTR
    {"bcctr 20,0,0", 0x1000, 0x1000, false}, // back to the mtctr
    {"bcctr 20,0,0", OffPage, OffPage, false},
    {"bcctrl 20,0,0", 0x1020, 0x1020, true},
    {"bcctr 12,2,0", 0x1020, 0x1020, false}, // CR0[EQ] set below
    {"bcctr 4,2,0", 0x1020, 0x1008, false},
    {"addi r6,r6,1", 0x1020, 0x1008, false},
};

class E500MoveToCtr : public BranchBoard {
protected:
  static constexpr uint32_t LrBefore = 0x5550;
  struct State {
    uint32_t Pc, Ctr, Lr, R6, R7;
    int64_t Steps;
  };
  void SetUp() override {
    BranchBoard::SetUp();
    for (uint32_t a = OffPage; a < OffPage + 0x10; a += 4)
      poke(a, assemble("addi r7,r7,1"));
  }
  /// Writes the two words at Code and runs them once, which decodes them.
  void loadCase(const Case &c) {
    forgetDecode();
    load(Code, {"mtspr 9,r10", c.Second}); // mtctr r10
    begin(c);
    step(2);
  }
  void begin(const Case &c) {
    setReg(10, c.Target);
    setReg(6, 0);
    setReg(7, 0);
    Cpu->ctr = 0;
    Cpu->lr = LrBefore;
    Cpu->cr = 0x20000000; // CR0[EQ]
    setPc(Code);
  }
  State state(int64_t start) {
    return {pc(), Cpu->ctr, Cpu->lr, reg(6), reg(7), steps() - start};
  }
  static void expectSame(const State &a, const State &b) {
    EXPECT_EQ(a.Pc, b.Pc);
    EXPECT_EQ(a.Ctr, b.Ctr);
    EXPECT_EQ(a.Lr, b.Lr);
    EXPECT_EQ(a.R6, b.R6);
    EXPECT_EQ(a.R7, b.R7);
    EXPECT_EQ(a.Steps, b.Steps);
  }
};

// Each pair, run in one go past it (the word where it leads run too), and
// with the run ending after each of its three steps; the decode gives the
// mtctr its handler whatever follows.
TEST_F(E500MoveToCtr, EachPairComputesAsTwoInstructions) {
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("mtspr 9,r10 / ") + c.Second + " to " +
                 std::to_string(c.Target));
    loadCase(c);
    EXPECT_EQ(slot(Code)->inst.target, uint32_t(handlerTable().MoveToCtr));
    begin(c);
    int64_t start = steps();
    step(2);
    State two = state(start);
    EXPECT_EQ(two.Pc, c.Pc);
    EXPECT_EQ(two.Ctr, c.Target);
    EXPECT_EQ(two.Lr, c.Links ? Code + 8 : LrBefore);
    EXPECT_EQ(two.R6, std::string(c.Second).rfind("addi", 0) == 0 ? 1u : 0u);
    EXPECT_EQ(two.Steps, 2);
    expectEndsAnywhereAsSingleSteps(
        3, [&] { begin(c); },
        [&](int64_t s) { return state(s); }, expectSame);
  }
}

// An external input raised after the mtctr is taken before the bctr, one
// raised after the bctr at its target.
TEST_F(E500MoveToCtr, AnInterruptAfterEitherWordIsTakenThere) {
  int64_t id = inputEvent();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("mtspr 9,r10 / ") + c.Second);
    loadCase(c);
    expectInputTakenAtAnyStep(
        id, 3, [&] { begin(c); },
        [&](int64_t s) {
          State now = state(s);
          now.Steps = 0; // the handler's words count too
          return now;
        },
        [](const State &a, const State &b) {
          EXPECT_EQ(a.Ctr, b.Ctr);
          EXPECT_EQ(a.Lr, b.Lr);
          EXPECT_EQ(a.R6, b.R6);
          EXPECT_EQ(a.R7, b.R7);
        });
  }
}

// The bctr rewritten after the decode, its slot decoded again: the mtctr
// keeps its handler and the new word runs as it reads.
TEST_F(E500MoveToCtr, ARewrittenBctrRunsAsItNowReads) {
  const Case &c = cases[0];
  struct Rewrite {
    const char *Text;
    uint32_t Pc, Lr;
  } rewrites[] = {{"bcctrl 20,0,0", 0x1024, Code + 8},
                  {"bcctr 4,2,0", 0x100C, LrBefore},
                  {"addi r6,r6,1", 0x100C, LrBefore}};
  for (const Rewrite &r : rewrites) {
    SCOPED_TRACE(r.Text);
    loadCase(c);
    poke(Code + 4, assemble(r.Text));
    slot(Code + 4)->inst.target = uint32_t(Cpu->PseudoUnknown);
    begin(c);
    step(2); // decodes the new word
    EXPECT_EQ(slot(Code)->inst.target, uint32_t(handlerTable().MoveToCtr));
    begin(c);
    int64_t start = steps();
    step(3); // and the addi r7 where the two lead
    EXPECT_EQ(steps() - start, 3);
    EXPECT_EQ(pc(), r.Pc);
    EXPECT_EQ(Cpu->lr, r.Lr);
    EXPECT_EQ(Cpu->ctr, c.Target);
    EXPECT_EQ(reg(7), 1u);
  }
}

} // namespace
} // namespace e500test
} // namespace vorn

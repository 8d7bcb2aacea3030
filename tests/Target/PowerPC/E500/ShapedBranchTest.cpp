//===- ShapedBranchTest.cpp - An on-page bc by the shape of its BO --------===//
//
// A bdnz, a bdz and a bc on one CR bit, true or false, run by a handler
// with their BO built in; every other BO by the one that reads it. Each is
// run alone, after a form with no pair handler, after one that runs the bc
// with it and after a compare into CR0, in one go and with the run ending
// between, on CTR values about 0 and far from it, and rewritten under the
// slot before it. The outcomes come from the architecture's BO rule
// written out here, not from the interpreter's.
//
//===----------------------------------------------------------------------===//

#include "BranchBoard.h"

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"

#include <string>

namespace vorn {
namespace e500test {
namespace {

using powerpc::FormId;
using namespace powerpc::interp;


/// A BO and the handler the block decoder gives the bc (Generic: the one
/// that reads BO).
constexpr int Generic = -1;
struct BoCase {
  int Bo;
  int Shape;
};
const BoCase boCases[] = {
    {16, Bdnz},          {17, Bdnz},          {24, Bdnz},
    {25, Bdnz},          {18, Bdz},           {19, Bdz},
    {26, Bdz},           {12, BranchIfTrue},  {13, BranchIfTrue},
    {15, BranchIfTrue},  {4, BranchIfFalse},  {5, BranchIfFalse},
    {7, BranchIfFalse},  {20, Generic},       {0, Generic},
    {2, Generic},        {8, Generic},        {10, Generic}};

/// The words before the bc: one with no pair handler, one that runs the
/// bc in its own handler, and a compare into CR0 (r3 against 5).
enum Preceder { NoPair, Pair, Compare };
struct PrecederCase {
  const char *Text;
  Preceder Kind;
};
const PrecederCase preceders[] = {{"mulli r9,r9,3", NoPair},
                                  {"addi r9,r9,1", Pair},
                                  {"cmpi 0,0,r3,5", Compare}};

/// CR after "cmpi 0,0,r3,5" on \p cr, SO clear.
uint32_t afterCompare(uint32_t cr, uint32_t r3) {
  int32_t a = int32_t(r3);
  uint32_t field = a < 5 ? 8u : a > 5 ? 4u : 2u;
  return (cr & 0x0FFFFFFFu) | (field << 28);
}

std::string bcText(int bo, int bi) {
  return "bc " + std::to_string(bo) + "," + std::to_string(bi) + ",3";
}

class E500ShapedBranch : public BranchBoard {
protected:
  static constexpr uint32_t Taken = Code + 0x10; // of "bc BO,BI,3"
  void forget(uint32_t a) {
    slot(a)->inst.target = uint32_t(Cpu->PseudoUnknown);
  }
  static uint32_t expectedHandler(int shape) {
    const HandlerTable &t = handlerTable();
    return uint32_t(shape == Generic ? t.Form[size_t(FormId::bc)][OnPage]
                                     : t.ShapedBc[shape]);
  }
  /// Runs the pair from Code on CR \p cr, r3 \p r3 and CTR \p ctr, in one
  /// go or in two runs, and checks both steps, CR, CTR and where it went.
  void runPair(const PrecederCase &first, int bo, int bi, uint32_t cr,
               uint32_t r3, uint32_t ctr, bool split) {
    bool compare = first.Kind == Compare;
    uint32_t crAfter = compare ? afterCompare(cr, r3) : cr;
    uint32_t ctrAfter = ctr;
    bool taken = bcTaken(bo, bi, crAfter, ctrAfter);
    Cpu->cr = cr;
    Cpu->ctr = ctr;
    Cpu->xer = 0;
    setReg(3, r3);
    setPc(Code);
    int64_t before = steps();
    if (split) {
      step(1);
      EXPECT_EQ(pc(), Code + 4);
      EXPECT_EQ(Cpu->cr, crAfter);
      EXPECT_EQ(Cpu->ctr, ctr);
    }
    step(split ? 1 : 2);
    EXPECT_EQ(steps() - before, 2);
    EXPECT_EQ(Cpu->cr, crAfter);
    EXPECT_EQ(Cpu->ctr, ctrAfter);
    EXPECT_EQ(pc(), taken ? Taken : Code + 8);
  }
};

// Every BO, on a bit of CR0, of another field and the last one, set and
// clear, after each preceding word, with CTR 0, 1, 2 and large, in one go
// and split: the bc's slot holds the handler of its shape.
TEST_F(E500ShapedBranch, EachShapeRunsAsItsBoSays) {
  const uint32_t ctrs[] = {0, 1, 2, 0x80000000u, 0xFFFFFFFFu};
  const uint32_t crs[] = {0, 0xFFFFFFFFu, 0xA5A5A5A5u, 0x5A5A5A5Au};
  const uint32_t r3s[] = {4, 5, 6};
  for (const PrecederCase &first : preceders)
    for (const BoCase &b : boCases)
      for (int bi : {0, 1, 2, 5, 30, 31}) {
        std::string text = bcText(b.Bo, bi);
        SCOPED_TRACE(std::string(first.Text) + " / " + text);
        loadPair(first.Text, text);
        EXPECT_EQ(slot(Code + 4)->inst.target,
                  expectedHandler(b.Shape));
        for (uint32_t cr : crs)
          for (uint32_t r3 : r3s)
            for (uint32_t ctr : ctrs)
              for (bool split : {false, true}) {
                SCOPED_TRACE("cr " + std::to_string(cr) + " r3 " +
                             std::to_string(r3) + " ctr " +
                             std::to_string(ctr) + " split " +
                             std::to_string(split));
                runPair(first, b.Bo, bi, cr, r3, ctr, split);
              }
      }
}

// Entered at the bc itself (the target of another branch): the shaped
// handler alone, many times round a loop closed by it.
TEST_F(E500ShapedBranch, ALoopClosedByEachShapeCountsItsRounds) {
  struct Case {
    const char *Branch;
    uint32_t Ctr, Cr;
    uint64_t Steps; // of the loop "addi r7,r7,1; bc ...,-1", to its exit
    uint32_t R7, CtrAfter;
  } cases[] = {
      {"bc 16,0,-1", 100, 0, 200, 100, 0},
      {"bc 16,0,-1", 1, 0, 2, 1, 0},
      {"bc 18,0,-1", 0x80000000u, 0, 2, 1, 0x7FFFFFFFu},
      {"bc 18,0,-1", 1, 0, 4, 2, 0xFFFFFFFFu},
      {"bc 12,31,-1", 7, 0, 2, 1, 7},
      {"bc 4,31,-1", 7, 1, 2, 1, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Branch) + " ctr " + std::to_string(c.Ctr));
    forgetDecode();
    poke(Code, assemble("addi r7,r7,1"));
    poke(Code + 4, assemble(c.Branch));
    for (int round = 0; round < 2; ++round) { // decoded, then by its handler
      setReg(7, 0);
      Cpu->ctr = c.Ctr;
      Cpu->cr = c.Cr;
      setPc(Code);
      int64_t before = steps();
      step(c.Steps);
      EXPECT_EQ(steps() - before, int64_t(c.Steps));
      EXPECT_EQ(reg(7), c.R7);
      EXPECT_EQ(Cpu->ctr, c.CtrAfter);
      EXPECT_EQ(pc(), Code + 8);
    }
  }
}

// An external input raised after the word before the bc is taken at the
// bc: CTR not yet counted, the return to the bc, which then runs by its
// shape.
TEST_F(E500ShapedBranch, AnInterruptBeforeTheBranchLeavesItsCtr) {
  int64_t id = inputEvent();
  for (const PrecederCase &first : preceders)
    for (const BoCase &b : boCases) {
      std::string text = bcText(b.Bo, 2);
      SCOPED_TRACE(std::string(first.Text) + " / " + text);
      loadPair(first.Text, text);
      setReg(3, 5);
      setReg(5, 0);
      Cpu->ctr = 1;
      Cpu->cr = 0;
      Cpu->msr = MsrME | MsrEE;
      setPc(Code);
      vorn_eventPostSteps(&Cpu->Super.Super, id, 1, voSE_Cpu);
      step(2);
      powerpc::lowerInterrupt(object(), 0);
      EXPECT_EQ(Cpu->srr[0], Code + 4);
      EXPECT_EQ(Cpu->ctr, 1u);
      EXPECT_EQ(reg(5), 1u);
      EXPECT_EQ(pc(), InputHandler + 4);
      uint32_t cr = Cpu->cr, ctr = 1;
      bool taken = bcTaken(b.Bo, 2, cr, ctr);
      Cpu->msr = MsrME;
      setPc(Code + 4);
      step(1);
      EXPECT_EQ(Cpu->ctr, ctr);
      EXPECT_EQ(pc(), taken ? Taken : Code + 8);
    }
}

// The bc rewritten after the pair was decoded, into each other BO: its
// slot decoded again alone, the word before keeps its handler, and the
// new bc runs by its own shape.
TEST_F(E500ShapedBranch, ARewrittenBranchRunsByItsNewShape) {
  for (const PrecederCase &first : preceders)
    for (const BoCase &was : {boCases[0], boCases[4], boCases[7], boCases[10]})
      for (const BoCase &now : boCases) {
        std::string then = bcText(now.Bo, 2);
        SCOPED_TRACE(std::string(first.Text) + " / " + bcText(was.Bo, 2) +
                     " -> " + then);
        loadPair(first.Text, bcText(was.Bo, 2));
        step(0);
        setPc(Code);
        step(2);
        uint32_t before = slot(Code)->inst.target;
        poke(Code + 4, assemble(then));
        forget(Code + 4);
        for (int round = 0; round < 2; ++round) {
          runPair(first, now.Bo, 2, 0x20000000u, 5, 1, false);
          runPair(first, now.Bo, 2, 0, 4, 2, false);
        }
        EXPECT_EQ(slot(Code)->inst.target, before);
        EXPECT_EQ(slot(Code + 4)->inst.target,
                  expectedHandler(now.Shape));
      }
}

} // namespace
} // namespace e500test
} // namespace vorn

//===- CompareAndBranchTest.cpp - A compare to %g0 and the Bicc after it --===//
//
// The pair that closes most loops: a compare to %g0 and a Bicc. Whether the
// two run in one run, with the step limit between them, or with an event
// between them, pc, npc, icc and the step count must be those of the two
// instructions run one by one, for every condition, annul bit, compare
// form and placement of the branch; the second pass over a pair finds both
// slots decoded. The compares that run a be or bne in their own handler
// must also stop at a breakpoint on the branch, take a branch rewritten
// after the pair ran as the new word, and keep exact state where the pair
// sits in a delay slot, after a far transfer or across a page.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "vorn/Memory/MemorySpace.h"

#include <utility>
#include <vector>

namespace vorn {
namespace interptest::compare_and_branch {
namespace {

const char *const Nop = "tn %g0 + 0";

const char *const Branches[16] = {"bn",  "be",  "ble", "bl",  "bleu", "bcs",
                                  "bneg", "bvs", "ba",  "bne", "bg",   "bge",
                                  "bgu", "bcc", "bpos", "bvc"};

struct Icc {
  bool N, Z, V, C;
};

// The SPARC condition table, written out.
bool holds(unsigned cond, const Icc &f) {
  bool r = false;
  switch (cond & 7) {
  case 0: r = false; break;
  case 1: r = f.Z; break;
  case 2: r = f.Z || (f.N != f.V); break;
  case 3: r = f.N != f.V; break;
  case 4: r = f.C || f.Z; break;
  case 5: r = f.C; break;
  case 6: r = f.N; break;
  default: r = f.V; break;
  }
  return (cond & 8) ? !r : r;
}

enum class Op { Sub, Or, And };

struct Compare {
  const char *Text; // %o0 and %o1 are the operands; 5 an immediate
  Op Kind;
  bool Immediate;
};

const Compare Compares[] = {
    {"subcc %o0, %o1, %g0", Op::Sub, false},
    {"subcc %o0, 5, %g0", Op::Sub, true},
    {"orcc %o0, %o1, %g0", Op::Or, false},
    {"orcc %o0, 5, %g0", Op::Or, true},
    {"andcc %o0, %o1, %g0", Op::And, false},
    {"andcc %o0, 5, %g0", Op::And, true},
};

Icc iccOf(Op op, uint32_t a, uint32_t b) {
  uint32_t r = op == Op::Sub ? a - b : op == Op::Or ? a | b : a & b;
  Icc f{(r >> 31) != 0, r == 0, false, false};
  if (op == Op::Sub) {
    f.V = (((a ^ b) & (a ^ r)) >> 31) != 0;
    f.C = a < b;
  }
  return f;
}

struct Operands {
  uint32_t A, B;
};

// Equal, below, above, signed overflow both ways, zero and negative.
const Operands OperandPairs[] = {
    {5, 5},          {3, 5},          {9, 5},          {0x80000000u, 5},
    {0x7fffffffu, 0xfffffffbu}, {0, 0}, {0xfffffff0u, 0x0000000fu},
};

struct Placement {
  const char *What;
  uint32_t Compare;
  int32_t Words; // the branch's displacement
};

const Placement Placements[] = {
    {"on the page, forward", RamBase + 0x100, 4},
    {"on the page, backward", RamBase + 0x100, -16},
    {"branch in the last word", RamBase + 0xff8, -2},
    {"to the next page", RamBase + 0x800, 0x300},
};

class CompareAndBranchTest : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    uint32_t tn = assemble(Nop);
    for (uint32_t a = RamBase; a < RamBase + 0x3000; a += 4)
      poke(a, tn);
  }
  void start(uint32_t at, uint32_t a, uint32_t b) {
    setPc(at);
    setReg(8, a);
    setReg(9, b);
    setIcc(false, false, false, false);
  }
  struct Position {
    uint32_t Pc, Npc;
  };
  Position position() { return {pc(), npc()}; }
};

TEST_F(CompareAndBranchTest, BothInOneRunMatchTheStandardAndSingleSteps) {
  for (const Placement &p : Placements)
    for (const Compare &c : Compares)
      for (unsigned cond = 0; cond < 16; ++cond)
        for (bool annul : {false, true}) {
          std::string op = std::string(Branches[cond]) + (annul ? ",a" : "");
          uint32_t at = p.Compare, br = at + 4,
                   t = br + uint32_t(p.Words) * 4;
          poke(at, assemble(c.Text));
          poke(br, assemble(op + " " + std::to_string(p.Words)));
          for (const Operands &o : OperandPairs) {
            SCOPED_TRACE(std::string(c.Text) + "; " + op + ", " + p.What +
                         ", " + std::to_string(o.A) + " " +
                         std::to_string(o.B));
            Icc f = iccOf(c.Kind, o.A, c.Immediate ? 5 : o.B);
            bool taken = holds(cond, f);
            Position want;
            if (taken && cond == 8 && annul)
              want = {t, t + 4};
            else if (taken)
              want = {br + 4, t};
            else if (annul)
              want = {br + 8, br + 12};
            else
              want = {br + 4, br + 8};

            // The first pass decodes the two slots, the second finds them
            // decoded; both run the pair in one run of two steps.
            for (int pass = 0; pass < 2; ++pass) {
              start(at, o.A, o.B);
              int64_t before = steps();
              ASSERT_EQ(step(2), voCER_Normal);
              EXPECT_EQ(steps(), before + 2);
              EXPECT_EQ(pc(), want.Pc) << std::hex << pc();
              EXPECT_EQ(npc(), want.Npc) << std::hex << npc();
              Icc now{(Cpu->Super.HostFlags & HostFlagN) != 0,
                      (Cpu->Super.HostFlags & HostFlagZ) != 0,
                      (Cpu->Super.HostFlags & HostFlagV) != 0,
                      (Cpu->Super.HostFlags & HostFlagC) != 0};
              EXPECT_EQ(now.N, f.N);
              EXPECT_EQ(now.Z, f.Z);
              EXPECT_EQ(now.V, f.V);
              EXPECT_EQ(now.C, f.C);
            }
            // One more step lands where npc pointed.
            EXPECT_EQ(step(1), voCER_Normal);
            EXPECT_EQ(pc(), want.Npc);

            // The step limit between the two: the run stops on the branch.
            start(at, o.A, o.B);
            int64_t before = steps();
            ASSERT_EQ(step(1), voCER_Normal);
            EXPECT_EQ(steps(), before + 1);
            EXPECT_EQ(pc(), br);
            EXPECT_EQ(npc(), br + 4);
            ASSERT_EQ(step(1), voCER_Normal);
            EXPECT_EQ(pc(), want.Pc);
            EXPECT_EQ(npc(), want.Npc);

            // The pair and the instruction after it in one run.
            start(at, o.A, o.B);
            before = steps();
            ASSERT_EQ(step(3), voCER_Normal);
            EXPECT_EQ(steps(), before + 3);
            EXPECT_EQ(pc(), want.Npc);
          }
          poke(at, assemble(Nop));
          poke(br, assemble(Nop));
        }
}

// What the event saw.
int64_t SeenSteps = -1;
uint32_t SeenPc = 0;
void observe(vorn_Event *ev) {
  cpu_t *cpu = sparc::sparcCpu(ev->Obj);
  SeenSteps = cpu->Super.Super.Steps;
  SeenPc = sparc::currentPc(cpu);
}

TEST_F(CompareAndBranchTest, AnEventBetweenCompareAndBranchSeesTheBranch) {
  // cmp; bne back to the cmp; tn in the delay slot: steps 3i + 1 are the
  // compares, so an event after one of them sees the branch's pc.
  int64_t id = vorn_eventPublish("test.compareAndBranch", object(), observe);
  poke(RamBase + 0x100, assemble("subcc %o0, %o1, %g0"));
  poke(RamBase + 0x104, assemble("bne -1"));
  const uint32_t afterStep[3] = {RamBase + 0x100, RamBase + 0x104,
                                 RamBase + 0x108};
  for (int64_t k : {1, 2, 3, 40, 41, 42, 301}) {
    SCOPED_TRACE(k);
    start(RamBase + 0x100, 1, 2);
    SeenSteps = -1;
    int64_t before = steps();
    vorn_eventPostSteps(&Cpu->Super.Super, id, k, voSE_Cpu);
    ASSERT_EQ(step(400), voCER_Normal);
    EXPECT_EQ(SeenSteps, before + k);
    EXPECT_EQ(SeenPc, afterStep[k % 3]);
    EXPECT_EQ(steps(), before + 400);
    EXPECT_EQ(pc(), afterStep[400 % 3]);
  }
}

// Each program from its first address in one run of Steps steps, against
// the same number of runs of one step each, which never run two
// instructions in one handler.
struct Program {
  const char *What;
  std::vector<std::pair<uint32_t, const char *>> Words; // offset from RamBase
  uint32_t Start;
  int Steps;
};

const Program Programs[] = {
    {"a loop closed by cmp; bne",
     {{0x100, "add %o0, 1, %o0"}, {0x104, "subcc %o0, %o1, %g0"},
      {0x108, "bne -2"}, {0x10c, "add %o2, 1, %o2"}},
     0x100, 40},
    {"cmp %o0, 5; be,a back",
     {{0x100, "add %o0, 1, %o0"}, {0x104, "subcc %o0, 5, %g0"},
      {0x108, "be,a -2"}, {0x10c, "add %o2, 1, %o2"}},
     0x100, 12},
    {"a compare in the delay slot of a taken branch, the branch at its "
     "target",
     {{0x100, "ba 0x40"}, {0x104, "subcc %o0, %o1, %g0"}, {0x200, "bne 8"},
      {0x204, "add %o2, 1, %o2"}},
     0x100, 5},
    {"a compare in the delay slot of a call to another page",
     {{0x100, "call 0x440"}, {0x104, "subcc %o0, %o1, %g0"},
      {0x1200, "be 8"}, {0x1204, "add %o2, 1, %o2"}},
     0x100, 5},
    {"a compare in a page's last word, the branch in the next page's first",
     {{0xffc, "subcc %o0, %o1, %g0"}, {0x1000, "bne -1"},
      {0x1004, "add %o2, 1, %o2"}},
     0xffc, 9},
    {"a compare in the delay slot of a be after a compare",
     {{0x100, "subcc %o0, %o1, %g0"}, {0x104, "be 4"},
      {0x108, "subcc %o0, 5, %g0"}, {0x10c, "bne 4"},
      {0x110, "add %o2, 1, %o2"}, {0x114, "be -5"}},
     0x100, 20},
};

TEST_F(CompareAndBranchTest, ProgramsInOneRunMatchSingleSteps) {
  for (const Program &p : Programs)
    for (const Operands &o : {Operands{5, 5}, Operands{3, 5}, Operands{9, 3}}) {
      SCOPED_TRACE(std::string(p.What) + ", " + std::to_string(o.A) + " " +
                   std::to_string(o.B));
      for (const auto &w : p.Words)
        poke(RamBase + w.first, assemble(w.second));
      struct State {
        uint32_t Pc, Npc, O0, O2;
        uint64_t Flags;
        int64_t Steps;
      };
      auto runFrom = [&](bool single) {
        start(RamBase + p.Start, o.A, o.B);
        setReg(10, 0);
        int64_t before = steps();
        for (int done = 0; done < p.Steps; done += single ? 1 : p.Steps)
          EXPECT_EQ(step(single ? 1 : uint64_t(p.Steps)), voCER_Normal);
        return State{pc(), npc(), reg(8), reg(10), Cpu->Super.HostFlags,
                     steps() - before};
      };
      // Twice in one run: the second finds every slot decoded.
      runFrom(false);
      State all = runFrom(false), single = runFrom(true);
      EXPECT_EQ(all.Steps, p.Steps);
      EXPECT_EQ(single.Steps, p.Steps);
      EXPECT_EQ(all.Pc, single.Pc) << std::hex << all.Pc << " " << single.Pc;
      EXPECT_EQ(all.Npc, single.Npc);
      EXPECT_EQ(all.O0, single.O0);
      EXPECT_EQ(all.O2, single.O2);
      EXPECT_EQ(all.Flags, single.Flags);
      for (const auto &w : p.Words)
        poke(RamBase + w.first, assemble(Nop));
    }
}

TEST_F(CompareAndBranchTest, ABreakpointOnTheBranchStopsAfterTheCompare) {
  const uint32_t at = RamBase + 0x100;
  poke(at, assemble("subcc %o0, %o1, %g0"));
  poke(at + 4, assemble("bne -1"));
  // A first pass decodes both slots.
  start(at, 1, 2);
  ASSERT_EQ(step(4), voCER_Normal);
  auto *space = static_cast<const MemorySpaceIface *>(
      vorn_getInterface(Ms, "MemorySpaceIface", 0));
  ASSERT_NE(space, nullptr);
  space->setMemAttr(Ms, at + 4, 1, voMA_Break);
  start(at, 1, 2);
  int64_t before = steps();
  EXPECT_EQ(step(10), voCER_Break);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(pc(), at + 4);
  EXPECT_EQ(npc(), at + 8);
  EXPECT_EQ(Cpu->Super.HostFlags, HostFlagN | HostFlagC) << "1 - 2";
  space->clearMemAttr(Ms, at + 4, 1, voMA_Break);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(pc(), at + 8);
  EXPECT_EQ(npc(), at);
}

TEST_F(CompareAndBranchTest, ABranchRewrittenAfterThePairRanIsRunAsWritten) {
  const uint32_t at = RamBase + 0x100;
  poke(at, assemble("subcc %o0, %o1, %g0"));
  poke(at + 4, assemble("be 8"));
  poke(at + 8, assemble("add %o2, 1, %o2"));
  start(at, 5, 5);
  ASSERT_EQ(step(2), voCER_Normal);
  EXPECT_EQ(npc(), at + 36) << "be taken";
  // The branch becomes bne, then no branch at all.
  poke(at + 4, assemble("bne 8"));
  start(at, 5, 5);
  ASSERT_EQ(step(2), voCER_Normal);
  EXPECT_EQ(pc(), at + 8);
  EXPECT_EQ(npc(), at + 12) << "bne not taken";
  poke(at + 4, assemble("add %o2, 4, %o2"));
  start(at, 5, 5);
  setReg(10, 0);
  ASSERT_EQ(step(3), voCER_Normal);
  EXPECT_EQ(pc(), at + 12);
  EXPECT_EQ(reg(10), 5u);
}

} // namespace
} // namespace interptest::compare_and_branch
} // namespace vorn

//===- HandedOverEntryTest.cpp - Blocks entered with registers held -------===//
//
// A block translated after a neighbour on its page whose exit leaves some
// of what the block reads first in host registers loads those at its
// linked entry and is entered past the loads by that exit; every other
// way in (the trampoline, an exit that hands over something else, its own
// exit) takes the loads. The neighbour at CodePage ends with a ba to the
// block at Into; the block leaves with a ba to Exit, untranslated, or
// goes round through a call of its own start until an event is due.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "vorn/Memory/CodeFragmentManager.h"

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace bttest::handed_over_entry {
namespace {

constexpr unsigned G1 = 1, G2 = 2, G3 = 3, G4 = 4;
constexpr uint32_t Into = 0x40, Other = 0x80, Exit = 0x100;
constexpr uint32_t Unimp = 0, Nop = 0x01000000;
constexpr int64_t Start = 700;

uint32_t baFrom(uint32_t at, uint32_t to) {
  return 0x10800000u | ((to - at) / 4 & 0x3fffffu);
}
uint32_t callFrom(uint32_t at, uint32_t to) {
  return 0x40000000u | ((to - at) / 4 & 0x3fffffffu);
}

struct Regs {
  uint32_t g1, g2, g3, g4;
};

struct Shape {
  const char *name;
  std::vector<const char *> before; ///< the neighbour's words up to its ba
  std::vector<uint32_t> block;      ///< the block's words (at Into)
  Regs in;                          ///< the registers either run starts with
  /// The block's steps and its rounds when it calls itself (0: it runs
  /// once, to Exit).
  unsigned blockSteps, rounds;
  Regs fromNeighbour, alone; ///< the registers after each run
  uint32_t trap;             ///< the tt the block takes, 0 for none
};

void PrintTo(const Shape &s, std::ostream *os) { *os << s.name; }

class HandedOverEntry : public EmittedCodeBoard,
                        public ::testing::WithParamInterface<Shape> {
protected:
  memory::CodeFragment *fragment(uint32_t at) {
    return Rt->fragments->findFragment(int(Cpu->Super.CPUId), CodePage + at);
  }
  void place(uint32_t at, const std::vector<uint32_t> &words) {
    for (uint32_t w : words) {
      setPhys(CodePage + at, w);
      at += 4;
    }
  }
  /// The neighbour \p before, its ba to Into and a nop, at \p at.
  void placeNeighbour(uint32_t at, const std::vector<const char *> &before) {
    std::vector<uint32_t> words;
    for (const char *text : before)
      words.push_back(assemble(text));
    words.push_back(baFrom(at + 4 * uint32_t(words.size()), Into));
    words.push_back(Nop);
    place(at, words);
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EmittedCodeBoard::SetUp());
    place(Exit, {Unimp});
  }
  void set(const Regs &r) {
    for (auto [g, v] : {std::pair{G1, r.g1}, {G2, r.g2}, {G3, r.g3},
                        {G4, r.g4}})
      __emu_setgpr(Cpu, g, v);
  }
  void expectRegs(const Regs &r) {
    EXPECT_EQ(__emu_getgpr(Cpu, G1), r.g1);
    EXPECT_EQ(__emu_getgpr(Cpu, G2), r.g2);
    EXPECT_EQ(__emu_getgpr(Cpu, G3), r.g3);
    EXPECT_EQ(__emu_getgpr(Cpu, G4), r.g4);
  }
  /// Runs the fragment at \p at with the next event \p events steps on.
  Outcome runFrom(uint32_t at, int64_t events) {
    memory::CodeFragment *f = fragment(at);
    if (!f || !f->Code.Data)
      return Outcome();
    Cpu->pc = CodePage + at;
    Cpu->npc = CodePage + at + 4;
    Cpu->Super.BlockSteps = Start;
    Cpu->Super.Super.Steps = Start;
    __atomic_store_n(&Cpu->Super.Super.NextEvent, Start + events,
                     __ATOMIC_RELAXED);
    Cpu->Super.State = voCS_Nominal;
    return run(f->Code.Data);
  }
  uint64_t slot(const memory::CodeFragment *f) const {
    return *f->TakenPatchSite;
  }
  uint64_t entry(const memory::CodeFragment *f, uint32_t offset) const {
    return reinterpret_cast<uint64_t>(f->Code.Data) + offset;
  }
};

const Shape Shapes[] = {
    // One host holds both at the neighbour's exit; elsewhere they differ.
    {"a register copied into another",
     {"add %g2, 1, %g2", "or %g0, %g2, %g1"},
     {0x88004002 /* add %g1, %g2, %g4 */, 0x86190001 /* xor %g4, %g1, %g3 */,
      baFrom(Into + 8, Exit), Nop},
     {10, 3, 0, 0},
     4,
     0,
     {4, 4, 12, 8},
     {10, 3, 7, 13},
     0},
    // Its call of its own start enters it with the loads.
    {"a block that calls its own start",
     {"add %g1, 0, %g1", "add %g2, 0, %g2"},
     {0x82004002 /* add %g1, %g2, %g1 */, callFrom(Into + 4, Into),
      0x8400a001 /* add %g2, 1, %g2 */},
     {0, 1, 0, 0},
     3,
     6,
     {21, 7, 0, 0},
     {21, 7, 0, 0},
     0},
    {"a trap in the block",
     {"add %g1, 0, %g1", "add %g2, 0, %g2"},
     {0x88004002 /* add %g1, %g2, %g4 */,
      0xc6012002 /* ld [%g4 + 2], %g3: misaligned */, baFrom(Into + 8, Exit),
      Nop},
     {5, 6, 0, 0},
     2,
     0,
     {5, 6, 0, 11},
     {5, 6, 0, 11},
     0x07},
};

TEST_P(HandedOverEntry, RunsAsTheInterpreterOnEveryWayIn) {
  const Shape &s = GetParam();
  placeNeighbour(0, s.before);
  place(Into, s.block);
  Rt->translate(CodePage, CodePage, 1024);
  Rt->translate(CodePage + Into, CodePage + Into, 1024);
  memory::CodeFragment *from = fragment(0), *block = fragment(Into);
  ASSERT_TRUE(from && from->Code.Data && block && block->Code.Data);
  ASSERT_NE(block->HeldEntry, 0u) << "the shape hands nothing over";
  EXPECT_EQ(slot(from), entry(block, block->HeldEntry));

  const unsigned neighbourSteps = unsigned(s.before.size()) + 2;
  const unsigned rounds = s.rounds ? s.rounds : 1;
  for (bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "entered through its trampoline"
                       : "entered from its neighbour");
    set(s.in);
    unsigned steps = (alone ? 0 : neighbourSteps) + rounds * s.blockSteps;
    // A block that calls itself leaves where the next round would pass
    // the event.
    Outcome out = runFrom(alone ? Into : 0, s.rounds ? steps : 1000);
    EXPECT_EQ(out.Trap, s.trap);
    expectRegs(alone ? s.alone : s.fromNeighbour);
    if (s.trap) {
      EXPECT_EQ(out.TrapPc, CodePage + Into + 4);
      continue;
    }
    EXPECT_EQ(out.Result, s.rounds ? 1u : 0u);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + steps);
    EXPECT_EQ(Cpu->pc, CodePage + (s.rounds ? Into : Exit));
  }
}

std::string shapeName(const ::testing::TestParamInfo<Shape> &info) {
  std::string name = info.param.name;
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, HandedOverEntry, ::testing::ValuesIn(Shapes),
                         shapeName);

/// The shapes that run once to their exit without a trap.
std::vector<Shape> straightShapes() {
  std::vector<Shape> straight;
  for (const Shape &s : Shapes)
    if (!s.trap && !s.rounds)
      straight.push_back(s);
  return straight;
}

class EventAtHandedOverEntry : public HandedOverEntry {};

TEST_P(EventAtHandedOverEntry, LeavesTheNeighboursRegisters) {
  const Shape &s = GetParam();
  placeNeighbour(0, s.before);
  place(Into, s.block);
  Rt->translate(CodePage, CodePage, 1024);
  Rt->translate(CodePage + Into, CodePage + Into, 1024);
  set(s.in);
  const int64_t neighbourSteps = int64_t(s.before.size()) + 2;
  Outcome out = runFrom(0, neighbourSteps);
  EXPECT_EQ(out.Result, 1u) << "the block left for the event";
  EXPECT_EQ(Cpu->pc, CodePage + Into);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + neighbourSteps);
  // The neighbour's values, stored: the block has not run.
  EXPECT_EQ(__emu_getgpr(Cpu, G1), s.fromNeighbour.g1);
  EXPECT_EQ(__emu_getgpr(Cpu, G2), s.fromNeighbour.g2);
  EXPECT_EQ(__emu_getgpr(Cpu, G4), s.in.g4);
}

INSTANTIATE_TEST_SUITE_P(StraightShapes, EventAtHandedOverEntry,
                         ::testing::ValuesIn(straightShapes()), shapeName);

TEST_F(HandedOverEntry, ANeighbourThatHandsOverOtherRegistersTakesTheLoads) {
  placeNeighbour(0, {"add %g1, 0, %g1", "add %g2, 0, %g2"});
  placeNeighbour(Other, {"add %g3, 0, %g3"});
  place(Into, {0x88004002 /* add %g1, %g2, %g4 */, baFrom(Into + 4, Exit),
               Nop});
  Rt->translate(CodePage, CodePage, 1024);
  Rt->translate(CodePage + Into, CodePage + Into, 1024);
  Rt->translate(CodePage + Other, CodePage + Other, 1024);
  memory::CodeFragment *other = fragment(Other), *block = fragment(Into);
  ASSERT_TRUE(other && other->Code.Data && block && block->Code.Data);
  ASSERT_NE(block->HeldEntry, 0u);
  EXPECT_EQ(slot(other), entry(block, block->LinkedEntry));
  set({2, 3, 4, 0});
  Outcome out = runFrom(Other, 1000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G4), 5u);
  EXPECT_EQ(Cpu->pc, CodePage + Exit);
}

} // namespace
} // namespace bttest::handed_over_entry
} // namespace vorn

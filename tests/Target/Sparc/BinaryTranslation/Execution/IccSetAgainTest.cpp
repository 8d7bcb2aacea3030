//===- IccSetAgainTest.cpp - A compare whose icc its branch's slot sets ----===//
//
// subcc %g1, %g2, %g0 and a conditional branch after it, which reads the
// compare's icc from the host flags: where the branch's delay slot sets
// all of icc again on both ways, the compare's icc never reaches HostFlags.
// Each case runs both ways of the branch (taken: %g1 < %g2) and finds the
// icc, registers and pc that the instructions run leave: the slot's icc
// where it runs, the compare's where the slot is annulled, reads the carry
// or traps, and that of a setter in a delay slot whose branch goes past
// the next compare. Where the branch's untaken way alone sets icc again
// (after a slot that leaves icc, or that it annuls), the taken way makes
// the compare's icc itself: each way must still leave its own, and a slot
// that may trap keeps the compare's for the trap. With no statistic
// counting and with each counter that translated code keeps, which must
// change none of it.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Memory/CodeFragmentManager.h"

#include <ostream>
#include <tuple>
#include <vector>

namespace vorn {
namespace bttest::icc_set_again {
namespace {

constexpr unsigned G1 = 1, G2 = 2, G3 = 3, G4 = 4, G5 = 5, G6 = 6, G7 = 7,
                   O0 = 8;
// The icc of the compare on each way, of subcc %g3, %g4 (Z) and of
// addcc %g3, %g5 (N and V).
constexpr uint32_t Less = 0x9, Greater = 0x0, Equal = 0x4, Overflow = 0xa;

struct Case {
  const char *name;
  std::vector<const char *> rest; ///< after the compare, "" for a raw word
  std::vector<uint32_t> words;    ///< the raw words, in order
  /// icc, %g6, %g7, the pc after, and the trap (0 for none) on each way.
  uint32_t taken[5], notTaken[5];
};

// The word past the last is 0 (unimp): the block ends there, and a branch
// out of it leaves it after its delay slot.
const Case Cases[] = {
    {"a compare in the slot of an inner branch",
     {"", "subcc %g3, %g4, %g0", "add %g6, 1, %g6", "add %g7, 1, %g7"},
     {0x06800003}, // bl .+12
     {Equal, 0, 1, 20, 0},
     {Equal, 1, 1, 20, 0}},
    {"a compare in the slot of a branch out of the block",
     {"", "subcc %g3, %g4, %g0", "add %g6, 1, %g6"},
     {0x06800010}, // bl .+64
     {Equal, 0, 0, 68, 0},
     {Equal, 0, 0, 12, 0}},
    {"an annulled compare in the slot",
     {"", "subcc %g3, %g4, %g0", "add %g6, 1, %g6", "add %g7, 1, %g7"},
     {0x26800003}, // bl,a .+12
     {Equal, 0, 1, 20, 0},
     {Greater, 1, 1, 20, 0}},
    {"an addxcc in the slot reads the compare's carry",
     {"", "addxcc %g3, %g4, %g6", "add %g7, 1, %g7", "add %g7, 2, %g7"},
     {0x06800003}, // bl .+12
     {Greater, 11, 2, 20, 0},
     {Greater, 10, 3, 20, 0}},
    {"a load in the slot traps with the compare's icc",
     {"", "ld [%g3 + 2], %g6", "add %g7, 1, %g7"},
     {0x06800003}, // bl .+12
     {Less, 0, 0, 8, 7},
     {Greater, 0, 0, 8, 7}},
    {"a setter in the slot of a branch past the next compare",
     {"", "addcc %g3, %g5, %g0", "", "subcc %g3, %g4, %g0", "add %g6, 1, %g6",
      "add %g7, 1, %g7"},
     {0x06800004,  // bl .+16, past the bne and its slot
      0x12800003}, // bne .+12, taken on the slot's icc
     {Overflow, 1, 1, 28, 0},
     {Equal, 0, 1, 28, 0}},
    {"the untaken way sets icc again past a slot that leaves it",
     {"", "add %g6, 1, %g6", "subcc %g3, %g4, %g0", "add %g7, 1, %g7"},
     {0x06800003}, // bl .+12, past the subcc
     {Less, 1, 1, 20, 0},
     {Equal, 1, 1, 20, 0}},
    {"the untaken way sets icc again past a slot that it annuls",
     {"", "add %g6, 1, %g6", "subcc %g3, %g4, %g0", "add %g7, 1, %g7"},
     {0x26800003}, // bl,a .+12
     {Less, 1, 1, 20, 0},
     {Equal, 0, 1, 20, 0}},
    {"the untaken way of a side branch sets icc again",
     {"", "sll %g6, 1, %g6", "subcc %g3, %g4, %g0", "", "add %g7, 1, %g7"},
     {0x06800010,  // bl .+64, out of the block
      0x81c22000}, // jmp %o0
     {Less, 0, 0, 68, 0},
     {Equal, 0, 1, 40, 0}},
    {"a load in the slot before the untaken way's compare traps",
     {"", "ld [%g3 + 2], %g6", "subcc %g3, %g4, %g0", "add %g7, 1, %g7"},
     {0x06800003}, // bl .+12
     {Less, 0, 0, 8, 7},
     {Greater, 0, 0, 8, 7}},
    {"a division in the slot before the untaken way's compare traps",
     {"", "udiv %g6, %g0, %g6", "subcc %g3, %g4, %g0", "add %g7, 1, %g7"},
     {0x06800003}, // bl .+12
     {Less, 0, 0, 8, 0x2a},
     {Greater, 0, 0, 8, 0x2a}},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

/// A counter that translated code may keep, switched on before the block
/// translates.
struct Counting {
  const char *name;
  bool emugen::Runtime::*on; ///< null for none
};

const Counting Counters[] = {
    {"no counter", nullptr},
    {"instructions counted", &emugen::Runtime::countExecutedInstructions},
    {"blocks counted", &emugen::Runtime::countExecutedBlocks},
    {"cache hits counted", &emugen::Runtime::countAtcHitsAndMisses}};

void PrintTo(const Counting &c, std::ostream *os) { *os << c.name; }

class IccSetAgain
    : public EmittedCodeBoard,
      public ::testing::WithParamInterface<std::tuple<Case, Counting>> {};

TEST_P(IccSetAgain, EachWayLeavesTheIccOfTheLastSetterItRan) {
  const Case &c = std::get<0>(GetParam());
  if (bool emugen::Runtime::*on = std::get<1>(GetParam()).on)
    Rt->*on = true;
  std::vector<uint32_t> block = {assemble("subcc %g1, %g2, %g0")};
  size_t raw = 0;
  for (const char *text : c.rest)
    block.push_back(*text ? assemble(text) : c.words[raw++]);
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "not taken");
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    __emu_setgpr(Cpu, G1, taken ? 1 : 2);
    __emu_setgpr(Cpu, G2, taken ? 2 : 1);
    __emu_setgpr(Cpu, G3, 5);
    __emu_setgpr(Cpu, G4, 5);
    __emu_setgpr(Cpu, G5, 0x7ffffffe);
    __emu_setgpr(Cpu, G6, 0);
    __emu_setgpr(Cpu, G7, 0);
    __emu_setgpr(Cpu, O0, CodePage + 40);
    Cpu->Super.HostFlags = ~uint64_t(0);
    Outcome out = runTranslated(block);
    const uint32_t *want = taken ? c.taken : c.notTaken;
    EXPECT_EQ(out.Trap, want[4]);
    if (want[4]) {
      EXPECT_EQ(out.TrapPsr >> 20 & 0xf, want[0]);
      EXPECT_EQ(out.TrapPc, CodePage + want[3]);
      continue;
    }
    EXPECT_EQ(sparc::hostFlagsToIcc(Cpu->Super.HostFlags) >> 20, want[0]);
    EXPECT_EQ(__emu_getgpr(Cpu, G6), want[1]);
    EXPECT_EQ(__emu_getgpr(Cpu, G7), want[2]);
    EXPECT_EQ(Cpu->pc, CodePage + want[3]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IccSetAgain,
    ::testing::Combine(::testing::ValuesIn(Cases),
                       ::testing::ValuesIn(Counters)),
    [](const ::testing::TestParamInfo<std::tuple<Case, Counting>> &info) {
      return std::to_string(info.index);
    });

} // namespace
} // namespace bttest::icc_set_again
} // namespace vorn

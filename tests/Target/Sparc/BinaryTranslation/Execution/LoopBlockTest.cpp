//===- LoopBlockTest.cpp - A block that loops to itself -------------------===//
//
// A block whose branch goes back to its own start links to itself and
// keeps its guest registers in host registers from one round to the next,
// storing them only on its ways out. The loop here sums the words at
// %g6 + %g1 into %g2, %g1 += 4 until it reaches %g4, and counts its rounds
// in %g5 in the delay slot; each case leaves it another way (the branch
// not taken, an event due at a round's start, a trap in a round, its link
// to itself undone) and finds the record, pc, npc and Steps as after
// exactly the rounds run, or looks at the record from a device read inside
// every round. A loop that swaps two registers each round has them change
// host registers on its way back.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcLifecycle.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace bttest::loop_block {
namespace {

constexpr unsigned G1 = 1, G2 = 2, G3 = 3, G4 = 4, G5 = 5, G6 = 6;
constexpr int64_t Start = 1000;
constexpr uint32_t RoundSteps = 6;
constexpr uint32_t Data = RamBase + 0x1000;
constexpr uint32_t BneToStart = 0x12bffffc; // bne .-16

/// The loop's registers after some rounds.
struct Registers {
  uint32_t g1 = 0, g2 = 7, g3 = 0, g5 = 0;
};

class LoopBlock : public EmittedCodeBoard {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EmittedCodeBoard::SetUp());
    setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("add %g2, %g3, %g2"),
             assemble("add %g1, 4, %g1"), assemble("subcc %g1, %g4, %g0"),
             BneToStart, assemble("add %g5, 1, %g5")});
    setPhys(CodePage + 4 * uint32_t(Words.size()), 0); // unimp
    for (uint32_t i = 0; i < 64; ++i)
      setPhys(Data + 4 * i, word(i));
  }

  static uint32_t word(uint32_t i) { return 3 * i + 1; }

  /// The registers after \p rounds rounds over words(i).
  template <class Words> Registers after(unsigned rounds, Words words) {
    Registers r;
    for (unsigned i = 0; i < rounds; ++i) {
      r.g3 = words(i);
      r.g2 += r.g3;
      r.g1 += 4;
      r.g5 += 1;
    }
    return r;
  }

  /// Puts \p words at CodePage as the loop.
  void setLoop(const std::vector<uint32_t> &words) {
    Words = words;
    for (uint32_t i = 0; i < Words.size(); ++i)
      setPhys(CodePage + 4 * i, Words[i]);
  }

  /// Translates the loop and runs it from its start, with the words at
  /// \p base and \p rounds rounds to go, up to the next event at
  /// \p nextEvent.
  Outcome runLoop(uint32_t base, uint32_t rounds, int64_t nextEvent) {
    Registers initial;
    __emu_setgpr(Cpu, G1, initial.g1);
    __emu_setgpr(Cpu, G2, initial.g2);
    __emu_setgpr(Cpu, G3, initial.g3);
    __emu_setgpr(Cpu, G4, 4 * rounds);
    __emu_setgpr(Cpu, G5, initial.g5);
    __emu_setgpr(Cpu, G6, base);
    return runFromStart(nextEvent);
  }

  /// Translates the loop afresh and runs it from its start, up to the next
  /// event at \p nextEvent.
  Outcome runFromStart(int64_t nextEvent) {
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    memory::CodeFragment *f = translatedBlock();
    if (f) {
      EXPECT_EQ(f->TakenTarget, f) << "the loop is not linked to itself";
    }
    return runBlock(f, Start, nextEvent);
  }

  /// Translates the loop, undoes its link to itself and runs it from its
  /// start, the next event far: it leaves after one round.
  Outcome runUnlinked() {
    memory::CodeFragment *f = translatedBlock();
    if (f)
      f->unpatchTaken(*Rt->fragments, f);
    sparc::setPc(Cpu, CodePage);
    return runBlock(f, Start, Start + 1000000);
  }

  /// An event just before, at and past the start of the fourth round of
  /// nine: the loop leaves at the start of the last round that fits, with
  /// the registers \p words make and exact steps.
  template <class Words> void expectEventNearTheFourthRound(Words words) {
    for (int64_t slack : {-1, 0, 5}) {
      SCOPED_TRACE(slack);
      Outcome out = runLoop(Data, 9, Start + int64_t(RoundSteps * 3) + slack);
      EXPECT_EQ(out.Result, 1u);
      uint32_t done = slack < 0 ? 2 : 3;
      expectRegisters(after(done, words));
      EXPECT_EQ(Cpu->pc, CodePage);
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * done);
    }
  }

  /// Runs \p words as the loop over Data, against \p g4 with %g7 =
  /// \p g7, and expects it to take no page run.
  void expectNoPageRun(const std::vector<uint32_t> &words, uint32_t g4,
                       uint32_t g7) {
    setLoop(words);
    __emu_setgpr(Cpu, G1, Data);
    __emu_setgpr(Cpu, G4, g4);
    __emu_setgpr(Cpu, G5, 0);
    __emu_setgpr(Cpu, G6, Data);
    __emu_setgpr(Cpu, 7, g7);
    runFromStart(Start + 1000000);
    EXPECT_EQ(Rt->loop.pageRun.count, 0u);
  }

  void expectRegisters(const Registers &r) {
    EXPECT_EQ(__emu_getgpr(Cpu, G1), r.g1);
    EXPECT_EQ(__emu_getgpr(Cpu, G2), r.g2);
    EXPECT_EQ(__emu_getgpr(Cpu, G3), r.g3);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), r.g5);
  }

  std::vector<uint32_t> Words;
};

TEST_F(LoopBlock, LeavesWithItsRegistersStoredWhenTheBranchIsNotTaken) {
  for (uint32_t rounds : {1u, 2u, 9u}) {
    SCOPED_TRACE(rounds);
    Outcome out = runLoop(Data, rounds, Start + 1000000);
    EXPECT_EQ(out.Result, 0u);
    EXPECT_EQ(out.Left, 0);
    expectRegisters(after(rounds, word));
    EXPECT_EQ(Cpu->pc, CodePage + 24);
    EXPECT_EQ(Cpu->npc, CodePage + 28);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * rounds);
  }
}

// A round starts only when all of it runs before the next event: the loop
// leaves at the start of the round that would reach past it, with pc
// there and the registers of the rounds before it.
TEST_F(LoopBlock, LeavesForAnEventAtTheStartOfARoundWithItsRegistersStored) {
  for (uint32_t done : {0u, 1u, 4u}) {
    SCOPED_TRACE(done);
    Outcome out =
        runLoop(Data, 9, Start + int64_t(RoundSteps * done + RoundSteps - 1));
    EXPECT_EQ(out.Result, 1u) << "an event was due";
    expectRegisters(after(done, word));
    EXPECT_EQ(Cpu->pc, CodePage);
    EXPECT_EQ(Cpu->npc, CodePage + 4);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * done);
  }
}

// The load past the end of RAM in the fourth round traps: the trap sees
// the registers of three rounds, at the load.
TEST_F(LoopBlock, ATrapInARoundSeesTheRegistersOfTheRoundsBefore) {
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  for (uint32_t i = 0; i < 3; ++i)
    setPhys(End - 12 + 4 * i, word(i));
  Outcome out = runLoop(End - 12, 9, Start + 1000000);
  EXPECT_NE(out.Trap, 0u);
  EXPECT_EQ(out.TrapPc, CodePage);
  EXPECT_EQ(out.TrapNpc, CodePage + 4);
  expectRegisters(after(3, word));
  // The trap entry counts the trapping load.
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * 3 + 1);
}

// A device read in every round is a call out of the loop: the device finds
// the record as after the rounds before, and a register it writes is what
// the loop goes on with.
TEST_F(LoopBlock, ADeviceReadInEveryRoundSeesTheRecordAndIsSeenAfter) {
  for (uint32_t i = 0; i < 8; ++i)
    Dev->Cells[i] = word(i);
  std::vector<Registers> seen;
  Dev->OnRead = [&] {
    seen.push_back({__emu_getgpr(Cpu, G1), __emu_getgpr(Cpu, G2),
                    __emu_getgpr(Cpu, G3), __emu_getgpr(Cpu, G5)});
    if (seen.size() == 3)
      __emu_setgpr(Cpu, G2, __emu_getgpr(Cpu, G2) + 1000);
  };
  Outcome out = runLoop(translatedtest::DeviceBase, 6, Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  ASSERT_EQ(seen.size(), 6u);
  for (unsigned i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    Registers r = after(i, word);
    if (i > 2)
      r.g2 += 1000;
    EXPECT_EQ(seen[i].g1, r.g1);
    EXPECT_EQ(seen[i].g2, r.g2);
    EXPECT_EQ(seen[i].g3, r.g3);
    EXPECT_EQ(seen[i].g5, r.g5);
  }
  Registers end = after(6, word);
  end.g2 += 1000;
  expectRegisters(end);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * 6);
}

// A loop that loads a table's word (or byte) at an index into the index's
// own register: the value takes the register that the address is made
// from, which the access has read by then. A device's read inside the
// access and a trap at it find the index still there.
class ValueOverAddress : public LoopBlock {
protected:
  static constexpr unsigned G7 = 7;
  static constexpr uint32_t Table = Data + 0x200;
  static constexpr uint32_t End = RamBase + translatedtest::RamSize;
  static uint32_t entry(uint32_t k) { return (k + 1) << 24 | (7 * k + 5); }
  static uint32_t index(uint32_t i) { return 4 * ((3 * i) % 8); }
  void setShape(const char *load) {
    setLoop({assemble("ld [%g6 + %g1], %g3"), assemble(load),
             assemble("add %g2, %g3, %g2"), assemble("add %g1, 4, %g1"),
             assemble("subcc %g1, %g4, %g0"), 0x12bffffbu, // bne .-20
             assemble("add %g5, 1, %g5")});
  }
  /// The registers after \p rounds rounds, loading bytes where \p bytes.
  static Registers counted(uint32_t rounds, bool bytes) {
    Registers r;
    for (uint32_t i = 0; i < rounds; ++i) {
      uint32_t e = entry(index(i) / 4);
      r.g3 = bytes ? e >> 24 : e;
      r.g2 += r.g3;
      r.g1 += 4;
      r.g5 += 1;
    }
    return r;
  }
  Outcome runOver(uint32_t table, uint32_t rounds) {
    __emu_setgpr(Cpu, G7, table);
    return runLoop(Data, rounds, Start + 1000000);
  }
};

TEST_F(ValueOverAddress, TheLoadedValueTakesTheIndexsRegisterAndTheIndexStaysForItsAccess) {
  struct Shape {
    const char *load;
    bool bytes;
  };
  const Shape shapes[] = {{"ld [%g7 + %g3], %g3", false},
                          {"ld [%g3 + %g7], %g3", false},
                          {"ldub [%g7 + %g3], %g3", true}};
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(shape.load);
    setShape(shape.load);
    for (uint32_t i = 0; i < 8; ++i) {
      setPhys(Data + 4 * i, index(i));
      setPhys(Table + 4 * i, entry(i));
      setPhys(End - 32 + 4 * i, entry(i));
    }
    Outcome out = runOver(Table, 6);
    EXPECT_EQ(out.Trap, 0u);
    expectRegisters(counted(6, shape.bytes));
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 7 * 6);
    // The fourth round's index lies past the end of memory.
    setPhys(Data + 12, 32);
    out = runOver(End - 32, 6);
    EXPECT_NE(out.Trap, 0u);
    Registers r = counted(3, shape.bytes);
    r.g3 = 32;
    expectRegisters(r);
    setPhys(Data + 12, index(3));
    if (shape.bytes)
      continue;
    // A device's table: its read finds the index in the record.
    for (uint32_t i = 0; i < 8; ++i)
      Dev->Cells[i] = entry(i);
    std::vector<uint32_t> seen;
    Dev->OnRead = [&] { seen.push_back(__emu_getgpr(Cpu, G3)); };
    out = runOver(translatedtest::DeviceBase, 6);
    EXPECT_EQ(out.Trap, 0u);
    ASSERT_EQ(seen.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
      EXPECT_EQ(seen[i], index(i)) << "round " << i;
    expectRegisters(counted(6, false));
    Dev->OnRead = nullptr;
  }
}

// Each round's load and store start their lookup at the ATC entry of the
// round before. Here the base alternates between two pages every round:
// RAM pages at two entries, so that every round finds the other's entry, or
// RAM and the device at one entry, so that the entry's RAM page never
// answers the device's address. Every round reads and writes its own
// page's word.
TEST_F(LoopBlock, AccessesWhosePageChangesEveryRoundReachEachRoundsPage) {
  constexpr uint32_t RamPage = RamBase, OtherRam = RamBase + 0x3000;
  constexpr uint32_t Device = translatedtest::DeviceBase;
  setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("add %g2, %g3, %g2"),
           assemble("st %g2, [%g6 + %g1]"), assemble("xor %g6, %g7, %g6"),
           assemble("add %g1, 4, %g1"), assemble("subcc %g1, %g4, %g0"),
           0x12bffffa, // bne .-24
           assemble("add %g5, 1, %g5")});
  constexpr uint32_t Rounds = 9, Steps = 8;
  for (uint32_t other : {OtherRam, Device}) {
    SCOPED_TRACE(other == Device ? "RAM and device at one entry"
                                 : "two RAM pages");
    for (uint32_t i = 0; i < Rounds; ++i) {
      setPhys(RamPage + 4 * i, word(i));
      setPhys(OtherRam + 4 * i, word(i) + 100);
      Dev->Cells[i] = word(i) + 100;
    }
    __emu_setgpr(Cpu, 7, RamPage ^ other);
    Outcome out = runLoop(RamPage, Rounds, Start + 1000000);
    EXPECT_EQ(out.Trap, 0u);
    auto read = [](uint32_t i) { return word(i) + (i & 1 ? 100 : 0); };
    expectRegisters(after(Rounds, read));
    // Round i leaves the sum of its own and the rounds' before it.
    uint32_t sum = Registers().g2;
    for (uint32_t i = 0; i < Rounds; ++i) {
      SCOPED_TRACE(i);
      sum += read(i);
      uint32_t written = i & 1 ? (other == Device ? uint32_t(Dev->Cells[i])
                                                  : phys(OtherRam + 4 * i))
                               : phys(RamPage + 4 * i);
      EXPECT_EQ(written, sum);
    }
    EXPECT_EQ(__emu_getgpr(Cpu, G6), Rounds & 1 ? other : RamPage);
    EXPECT_EQ(Cpu->pc, CodePage + 32);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + Steps * Rounds);
  }
}

// A loop whose link to itself is undone (as when its code is dropped while
// it runs, a store rewriting it) ends its round through the way out of its
// taken exit, which must store what the loop head holds.
TEST_F(LoopBlock, AnUnlinkedLoopLeavesAfterTheRoundWithItsRegistersStored) {
  for (uint32_t i = 0; i < 8; ++i)
    setPhys(Data + 4 * i, word(i));
  __emu_setgpr(Cpu, G1, 0);
  __emu_setgpr(Cpu, G2, 7);
  __emu_setgpr(Cpu, G3, 0);
  __emu_setgpr(Cpu, G4, 36);
  __emu_setgpr(Cpu, G5, 0);
  __emu_setgpr(Cpu, G6, Data);
  Outcome out = runUnlinked();
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(out.Result, 0u);
  EXPECT_EQ(Cpu->pc, CodePage);
  EXPECT_EQ(Cpu->npc, CodePage + 4);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps);
  expectRegisters(after(1, word));
}

// %g1 and %g2 swap every round by way of %g3, so each comes back in the
// host register the other had at the head: the moves on the way back go
// round a cycle.
TEST_F(LoopBlock, RegistersSwappedEveryRoundComeBackRight) {
  setLoop({assemble("or %g0, %g1, %g3"), assemble("or %g0, %g2, %g1"),
           assemble("add %g3, 1, %g2"), assemble("subcc %g5, 1, %g5"),
           BneToStart, assemble("add %g7, %g1, %g7")});
  for (uint32_t rounds : {1u, 2u, 5u}) {
    SCOPED_TRACE(rounds);
    uint32_t g1 = 10, g2 = 20, g3 = 0, g7 = 0;
    __emu_setgpr(Cpu, G1, g1);
    __emu_setgpr(Cpu, G2, g2);
    __emu_setgpr(Cpu, G3, g3);
    __emu_setgpr(Cpu, G5, rounds);
    __emu_setgpr(Cpu, 7, g7);
    Outcome out = runFromStart(Start + 1000000);
    for (uint32_t i = 0; i < rounds; ++i) {
      g3 = g1;
      g1 = g2;
      g2 = g3 + 1;
      g7 += g1;
    }
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G1), g1);
    EXPECT_EQ(__emu_getgpr(Cpu, G2), g2);
    EXPECT_EQ(__emu_getgpr(Cpu, G3), g3);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, 7), g7);
    EXPECT_EQ(Cpu->pc, CodePage + 24);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * rounds);
  }
}

// A loop whose code leaves a host register alone counts its steps there,
// and the record's Steps is stale until it leaves; the loop of the fixture
// is such a loop. Steps must be exact wherever the record is looked at.
TEST_F(LoopBlock, CountsItsStepsInAHostRegisterAndStoresThemOnEveryWayOut) {
  // The branch not taken, an event at the start of the round that would
  // reach past it.
  for (uint32_t rounds : {1u, 5u}) {
    SCOPED_TRACE(rounds);
    Outcome out = runLoop(Data, rounds, Start + 1000000);
    EXPECT_GE(Rt->loop.stepsHost, 0) << "the steps are in the record";
    EXPECT_EQ(out.Result, 0u);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * rounds);
  }
  expectEventNearTheFourthRound(word);
  // A device read in every round sees the steps before its load; one that
  // makes an event due by the next instruction ends the loop after it.
  for (uint32_t i = 0; i < 8; ++i)
    Dev->Cells[i] = word(i);
  std::vector<int64_t> seen;
  Dev->OnRead = [&] {
    seen.push_back(Cpu->Super.Super.Steps);
    if (seen.size() == 4)
      Cpu->Super.Super.NextEvent = Cpu->Super.Super.Steps + 1;
  };
  Outcome out = runLoop(translatedtest::DeviceBase, 6, Start + 1000000);
  ASSERT_EQ(seen.size(), 4u);
  for (unsigned i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], Start + int64_t(RoundSteps * i)) << "round " << i;
  EXPECT_EQ(out.Left, voCER_Event);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * 3 + 1);
  EXPECT_EQ(Cpu->pc, CodePage + 4);
  EXPECT_EQ(__emu_getgpr(Cpu, G3), word(3));
}

// A loop whose divide keeps its divisor in r13, where translated code
// counts its steps, keeps them in the record instead: every way out leaves
// them exact, and r13 has them again for the code that follows.
TEST_F(LoopBlock, ALoopThatNeedsTheStepsRegisterCountsInTheRecord) {
  setLoop({assemble("udiv %g1, 4, %g3"), assemble("add %g2, %g3, %g2"),
           assemble("add %g1, 4, %g1"), assemble("subcc %g1, %g4, %g0"),
           BneToStart, assemble("add %g5, 1, %g5")});
  Cpu->asr[0] = 0; // Y, the dividend's upper half
  auto quarter = [](uint32_t i) { return i; };
  for (uint32_t rounds : {1u, 5u}) {
    SCOPED_TRACE(rounds);
    Outcome out = runLoop(Data, rounds, Start + 1000000);
    EXPECT_TRUE(Rt->block.stepsInRecord);
    EXPECT_LT(Rt->loop.stepsHost, 0);
    EXPECT_EQ(out.Result, 0u);
    expectRegisters(after(rounds, quarter));
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * rounds);
  }
  expectEventNearTheFourthRound(quarter);
  Outcome out = runUnlinked();
  EXPECT_EQ(out.Result, 0u);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps);
}

// Another thread lowers the next event while the loop runs round after
// round: the loop leaves at the start of a round, its steps those of the
// rounds it ran, which its round counter %g5 tells.
TEST_F(LoopBlock, LeavesWhenAnotherThreadForcesAnExit) {
  __emu_setgpr(Cpu, G1, 0);
  __emu_setgpr(Cpu, G2, 7);
  __emu_setgpr(Cpu, G4, 1); // never reached: %g1 goes in steps of 4
  __emu_setgpr(Cpu, G5, 0);
  __emu_setgpr(Cpu, G6, Data);
  // The loop reads its data words round and round.
  setPhys(CodePage, assemble("ld [%g6 + 0], %g3"));
  // Lowered again until the loop has left: a lowering made before the run
  // sets the next event would otherwise be lost, and the loop never leave.
  std::atomic<bool> left{false};
  std::thread forcer([this, &left] {
    while (!left.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      __atomic_store_n(&Cpu->Super.Super.NextEvent, int64_t(0),
                       __ATOMIC_RELAXED);
    }
  });
  Outcome out = runFromStart(std::numeric_limits<int64_t>::max() / 2);
  left = true;
  forcer.join();
  EXPECT_GE(Rt->loop.stepsHost, 0) << "the steps are in the record";
  EXPECT_EQ(out.Result, 1u);
  uint32_t done = __emu_getgpr(Cpu, G5);
  EXPECT_GT(done, 0u);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + int64_t(RoundSteps) * done);
  EXPECT_EQ(__emu_getgpr(Cpu, G1), 4 * done);
  EXPECT_EQ(__emu_getgpr(Cpu, G2), 7 + word(0) * done);
  EXPECT_EQ(Cpu->pc, CodePage);
}

// A loop with six guest registers held, whose halfword loads take their
// address as it is (%g0 added) and whose compare makes no difference,
// leaves the seventh holdable host free for its steps: values that no
// code uses take no host. The sum and the steps stay exact on every way
// out.
TEST_F(LoopBlock, ValuesNoCodeUsesLeaveAHostForTheSteps) {
  constexpr uint32_t A = Data, B = Data + 0x800, Rows = 5;
  setLoop({assemble("ldsh [%g2 + %g0], %g3"), assemble("ldsh [%g4 + %g0], %g5"),
           assemble("smul %g5, %g3, %g5"), assemble("add %g2, 40, %g2"),
           assemble("add %g1, %g5, %g1"), assemble("subcc %g6, %g2, %g0"),
           0x12bffffa /* bne .-24 */, assemble("add %g4, 2, %g4")});
  // Signed halfwords, the one at byte offset o of either table o - 300.
  for (uint32_t o = 0; o < 0x800; o += 4) {
    uint32_t hi = uint16_t(int32_t(o) - 300), lo = uint16_t(int32_t(o) - 298);
    setPhys(A + o, hi << 16 | lo);
    setPhys(B + o, hi << 16 | lo);
  }
  auto half = [](uint32_t o) { return int32_t(o) - 300; };
  constexpr uint32_t Steps = 8;
  // A page run leaves for the interpreter where its pages are not in the
  // ATC.
  cacheBothWays(A);
  for (uint32_t stopAfter : {Rows, 2u}) {
    SCOPED_TRACE(stopAfter);
    __emu_setgpr(Cpu, G1, 11);
    __emu_setgpr(Cpu, G2, A);
    __emu_setgpr(Cpu, G4, B);
    __emu_setgpr(Cpu, G6, A + 40 * Rows);
    Outcome out = runFromStart(stopAfter == Rows
                                   ? Start + 1000000
                                   : Start + int64_t(Steps * stopAfter));
    EXPECT_GE(Rt->loop.stepsHost, 0) << "the steps are in the record";
    uint32_t sum = 11, g3 = 0, g5 = 0;
    for (uint32_t i = 0; i < stopAfter; ++i) {
      g3 = uint32_t(half(40 * i));
      g5 = uint32_t(half(2 * i)) * g3;
      sum += g5;
    }
    EXPECT_EQ(out.Result, stopAfter == Rows ? 0u : 1u);
    EXPECT_EQ(__emu_getgpr(Cpu, G1), sum);
    EXPECT_EQ(__emu_getgpr(Cpu, G2), A + 40 * stopAfter);
    EXPECT_EQ(__emu_getgpr(Cpu, G3), g3);
    EXPECT_EQ(__emu_getgpr(Cpu, G4), B + 2 * stopAfter);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), g5);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + int64_t(Steps * stopAfter));
  }
}

// A loop that sets icc keeps it in a slot of the frame from round to
// round; every way out must leave it in the record as the last compare
// made it, or as the loop found it before its first.

/// icc, as the PSR has it (bits 23..20).
uint32_t iccOf(cpu_t *cpu) { return sparc::getPsr(cpu) & 0x00f00000u; }

/// The icc of subcc a, b.
uint32_t subIcc(uint32_t a, uint32_t b) {
  uint32_t r = a - b;
  return (r >> 31) << 23 | uint32_t(r == 0) << 22 |
         (((a ^ b) & (a ^ r)) >> 31) << 21 | uint32_t(a < b) << 20;
}

/// The icc of addcc a, b.
uint32_t addIcc(uint32_t a, uint32_t b) {
  uint32_t r = a + b;
  return (r >> 31) << 23 | uint32_t(r == 0) << 22 |
         ((~(a ^ b) & (a ^ r)) >> 31) << 21 | uint32_t(r < a) << 20;
}

constexpr uint32_t IccN = 1u << 23, IccZ = 1u << 22, IccV = 1u << 21,
                   IccC = 1u << 20;

void setIcc(cpu_t *cpu, uint32_t icc) {
  emu__sparcSetPsrIcc(cpu, icc & IccN, icc & IccZ, icc & IccV, icc & IccC);
}

/// The device keeps in \p seen the icc at each of its accesses and
/// writes \p written into icc at the fifth.
void recordIcc(translatedtest::LockingDevice &dev, cpu_t *cpu,
               std::vector<uint32_t> &seen, uint32_t written) {
  auto look = [cpu, &seen, written] {
    seen.push_back(iccOf(cpu));
    if (seen.size() == 5)
      setIcc(cpu, written);
  };
  dev.OnRead = look;
  dev.OnWrite = look;
}

/// The loop with addx for its sum: each round adds the carry of the
/// compare before it, the first round the carry it was entered with.
class IccLoop : public LoopBlock {
protected:
  static constexpr uint32_t Entered = IccN | IccV | IccC;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoopBlock::SetUp());
    setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("addx %g2, %g3, %g2"),
             assemble("add %g1, 4, %g1"), assemble("subcc %g1, %g4, %g0"),
             BneToStart, assemble("add %g5, 1, %g5")});
  }

  struct Model {
    Registers r;
    uint32_t icc = Entered;
  };
  /// After \p rounds rounds of \p total, a device writing \p written
  /// into icc at the load of round \p writtenAt.
  Model model(unsigned rounds, unsigned total, unsigned writtenAt = ~0u,
              uint32_t written = 0) {
    Model m;
    for (unsigned i = 0; i < rounds; ++i) {
      if (i == writtenAt)
        m.icc = written;
      m.r.g3 = word(i);
      m.r.g2 += m.r.g3 + (m.icc & IccC ? 1 : 0);
      m.r.g1 += 4;
      m.icc = subIcc(m.r.g1, 4 * total);
      m.r.g5 += 1;
    }
    return m;
  }
  Outcome runIccLoop(uint32_t base, uint32_t rounds, int64_t nextEvent) {
    setIcc(Cpu, Entered);
    return runLoop(base, rounds, nextEvent);
  }
};

TEST_F(IccLoop, EveryWayOutLeavesTheIccOfTheLastCompare) {
  // The branch not taken: the last compare's Z.
  for (uint32_t rounds : {1u, 3u}) {
    SCOPED_TRACE(rounds);
    Outcome out = runIccLoop(Data, rounds, Start + 1000000);
    EXPECT_EQ(out.Result, 0u);
    Model m = model(rounds, rounds);
    expectRegisters(m.r);
    EXPECT_EQ(iccOf(Cpu), m.icc);
    EXPECT_EQ(iccOf(Cpu), IccZ);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * rounds);
  }
  // An event due at the start of a round: before the first, what the loop
  // was entered with, V and C included.
  for (uint32_t done : {0u, 2u}) {
    SCOPED_TRACE(done);
    Outcome out = runIccLoop(
        Data, 9, Start + int64_t(RoundSteps * done + RoundSteps - 1));
    EXPECT_EQ(out.Result, 1u);
    Model m = model(done, 9);
    expectRegisters(m.r);
    EXPECT_EQ(iccOf(Cpu), m.icc);
    EXPECT_EQ(Cpu->pc, CodePage);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * done);
  }
  // A trap at the load of the fourth round: the trap entry sees it.
  {
    SCOPED_TRACE("trap");
    constexpr uint32_t End = RamBase + translatedtest::RamSize;
    for (uint32_t i = 0; i < 3; ++i)
      setPhys(End - 12 + 4 * i, word(i));
    Outcome out = runIccLoop(End - 12, 9, Start + 1000000);
    EXPECT_NE(out.Trap, 0u);
    Model m = model(3, 9);
    expectRegisters(m.r);
    EXPECT_EQ(out.TrapPsr & 0x00f00000u, m.icc);
    EXPECT_EQ(m.icc, IccN | IccC);
  }
}

// The loop's link to itself undone: the way back leaves through its stub,
// which takes icc from the slot.
TEST_F(IccLoop, TheWayBackLeavesTheIccOfTheRoundWhenUnlinked) {
  __emu_setgpr(Cpu, G1, 0);
  __emu_setgpr(Cpu, G2, 7);
  __emu_setgpr(Cpu, G4, 36);
  __emu_setgpr(Cpu, G5, 0);
  __emu_setgpr(Cpu, G6, Data);
  setIcc(Cpu, Entered);
  Outcome out = runUnlinked();
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(Cpu->pc, CodePage);
  Model m = model(1, 9);
  expectRegisters(m.r);
  EXPECT_EQ(iccOf(Cpu), m.icc);
  EXPECT_EQ(iccOf(Cpu), IccN | IccC);
}

// A device read in every round is a call out: the device finds icc as the
// compare before left it (the first round: as entered), and the icc it
// writes is the carry that the addx after the load adds.
TEST_F(IccLoop, ADeviceReadSeesIccAndTheLoopGoesOnWithTheIccItWrites) {
  for (uint32_t i = 0; i < 8; ++i)
    Dev->Cells[i] = word(i);
  constexpr uint32_t Written = IccZ | IccV; // carry clear
  std::vector<uint32_t> seen;
  Dev->OnRead = [&] {
    seen.push_back(iccOf(Cpu));
    if (seen.size() == 3)
      setIcc(Cpu, Written);
  };
  Outcome out = runIccLoop(translatedtest::DeviceBase, 6, Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  ASSERT_EQ(seen.size(), 6u);
  for (unsigned i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], model(i, 6).icc) << "round " << i;
  Model m = model(6, 6, 2, Written);
  expectRegisters(m.r);
  EXPECT_EQ(iccOf(Cpu), m.icc);
}

// A loop whose one compare's operands stay as they are up to the loads of
// the next round keeps no icc: every way out makes it from them, or, in
// the round entered and after a call out, finds it in the record.
class DeferredIcc : public LoopBlock {
protected:
  static constexpr uint32_t Entered = IccN | IccV | IccC;
  /// The icc of the compare that round \p done - 1 ran, of 9 rounds.
  static uint32_t iccAfter(uint32_t done) {
    return done == 0 ? Entered : subIcc(4 * done, 36);
  }
  Outcome runFrom(uint32_t base, uint32_t rounds, int64_t nextEvent) {
    setIcc(Cpu, Entered);
    return runLoop(base, rounds, nextEvent);
  }
};

TEST_F(DeferredIcc, EveryWayOutLeavesTheIccOfTheLastCompare) {
  for (uint32_t rounds : {1u, 3u}) {
    SCOPED_TRACE(rounds);
    Outcome out = runFrom(Data, rounds, Start + 1000000);
    EXPECT_EQ(out.Result, 0u);
    expectRegisters(after(rounds, word));
    EXPECT_EQ(iccOf(Cpu), IccZ);
  }
  // An event at the start of the round entered and of a later one.
  for (uint32_t done : {0u, 1u, 2u}) {
    SCOPED_TRACE(done);
    Outcome out =
        runFrom(Data, 9, Start + int64_t(RoundSteps * done + RoundSteps - 1));
    EXPECT_EQ(out.Result, 1u);
    expectRegisters(after(done, word));
    EXPECT_EQ(iccOf(Cpu), iccAfter(done));
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * done);
  }
  // A trap at the load of the first round and of the fourth.
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  for (uint32_t done : {0u, 3u}) {
    SCOPED_TRACE(done);
    for (uint32_t i = 0; i < done; ++i)
      setPhys(End - 4 * done + 4 * i, word(i));
    Outcome out = runFrom(End - 4 * done, 9, Start + 1000000);
    EXPECT_NE(out.Trap, 0u);
    expectRegisters(after(done, word));
    EXPECT_EQ(out.TrapPsr & 0x00f00000u, iccAfter(done));
  }
  // The way back unlinked, after one round.
  setIcc(Cpu, Entered);
  __emu_setgpr(Cpu, G1, 0);
  __emu_setgpr(Cpu, G6, Data);
  __emu_setgpr(Cpu, G4, 36);
  Outcome out = runUnlinked();
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(Cpu->pc, CodePage);
  EXPECT_EQ(iccOf(Cpu), iccAfter(1));
}

// Two device reads a round: the first of each round but the entered one
// sees the compare before; what the device writes into icc at one read is
// what the next read of that round sees, and the compare after overrides
// it.
TEST_F(DeferredIcc, AReadAfterADeviceWritesIccSeesWhatItWrote) {
  setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("ld [%g6 + %g1], %g3"),
           assemble("add %g2, %g3, %g2"), assemble("add %g1, 4, %g1"),
           assemble("subcc %g1, %g4, %g0"), 0x12bffffbu, // bne .-20
           assemble("add %g5, 1, %g5")});
  for (uint32_t i = 0; i < 8; ++i)
    Dev->Cells[i] = word(i);
  constexpr uint32_t Written = IccZ | IccV;
  std::vector<uint32_t> seen;
  Dev->OnRead = [&] {
    seen.push_back(iccOf(Cpu));
    if (seen.size() == 5)
      setIcc(Cpu, Written);
  };
  Outcome out = runFrom(translatedtest::DeviceBase, 6, Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  ASSERT_EQ(seen.size(), 12u);
  for (uint32_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    uint32_t round = i / 2;
    uint32_t expected = round == 0 ? Entered : subIcc(4 * round, 24);
    EXPECT_EQ(seen[i], i == 5 ? Written : expected);
  }
  expectRegisters(after(6, word));
  EXPECT_EQ(iccOf(Cpu), IccZ);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 7 * 6);
}

// A loop comparing the word its load brings: the load's own call out comes
// before it writes the operand, and sees the compare of the word before.
TEST_F(DeferredIcc, ALoadOfTheComparedRegisterSeesTheCompareOfTheWordBefore) {
  setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("add %g2, %g3, %g2"),
           assemble("add %g1, 4, %g1"), assemble("subcc %g3, 0x19, %g0"),
           BneToStart, assemble("add %g5, 1, %g5")});
  // word(8) is 0x19: nine rounds, or an event after two, or a trap at the
  // load of the fourth.
  Outcome out = runFrom(Data, 0, Start + 1000000);
  EXPECT_EQ(out.Result, 0u);
  expectRegisters(after(9, word));
  EXPECT_EQ(iccOf(Cpu), IccZ);
  out = runFrom(Data, 0, Start + int64_t(RoundSteps * 2 + RoundSteps - 1));
  EXPECT_EQ(out.Result, 1u);
  expectRegisters(after(2, word));
  EXPECT_EQ(iccOf(Cpu), subIcc(word(1), 0x19));
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  for (uint32_t i = 0; i < 3; ++i)
    setPhys(End - 12 + 4 * i, word(i));
  out = runFrom(End - 12, 0, Start + 1000000);
  EXPECT_NE(out.Trap, 0u);
  expectRegisters(after(3, word));
  EXPECT_EQ(out.TrapPsr & 0x00f00000u, subIcc(word(2), 0x19));
  EXPECT_EQ(subIcc(word(2), 0x19), IccN | IccC);
}

// Where an operand of the compare changes before a later read (a load
// after the operand's add, the delay slot's add), the loop keeps icc as
// its compare made it: the operands' values then would make another.
TEST_F(DeferredIcc, AnOperandChangedBeforeAReadLeavesTheComparesIcc) {
  struct Case {
    const char *name;
    std::vector<uint32_t> words;
    uint32_t rounds; ///< to the branch not taken, %g4 = 12
  };
  const Case cases[] = {
      {"load after the add",
       {assemble("add %g1, 4, %g1"), assemble("ld [%g6 + %g1], %g3"),
        assemble("add %g2, %g3, %g2"), assemble("subcc %g1, %g4, %g0"),
        BneToStart, assemble("add %g5, 1, %g5")},
       3},
      {"delay slot's add",
       {assemble("ld [%g6 + %g1], %g3"), assemble("add %g2, %g3, %g2"),
        assemble("add %g5, 1, %g5"), assemble("subcc %g1, %g4, %g0"),
        BneToStart, assemble("add %g1, 4, %g1")},
       4},
  };
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    setLoop(c.words);
    Outcome out = runFrom(Data, 3, Start + 1000000);
    EXPECT_EQ(out.Result, 0u);
    EXPECT_EQ(iccOf(Cpu), IccZ);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * c.rounds);
    // Against 10 the loop runs on until the load of End traps, in the
    // round after the compare of 8 (N and C), where %g1 is 12.
    __emu_setgpr(Cpu, G1, 0);
    __emu_setgpr(Cpu, G4, 10);
    __emu_setgpr(Cpu, G6, End - 12);
    setIcc(Cpu, Entered);
    Outcome trapped = runFromStart(Start + 1000000);
    EXPECT_NE(trapped.Trap, 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G1), 12u);
    EXPECT_EQ(trapped.TrapPsr & 0x00f00000u, IccN | IccC);
  }
}

// A copy loop storing the word its load brought before comparing it: a
// call out at the store finds the compare of the word before (in the round
// entered, icc as entered), though the compared register has the new word;
// after a device writes icc at the load, the store sees what it wrote.
TEST_F(DeferredIcc, AStoreAfterTheLoadOfTheComparedRegisterSeesTheCompareBefore) {
  constexpr unsigned G7 = 7;
  setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("st %g3, [%g7 + %g1]"),
           assemble("add %g1, 4, %g1"), assemble("subcc %g3, 0x19, %g0"),
           BneToStart, assemble("add %g5, 1, %g5")});
  auto copied = [this](unsigned rounds) {
    Registers r = after(rounds, word);
    r.g2 = Registers().g2;
    return r;
  };
  auto iccBefore = [](uint32_t round) {
    return round == 0 ? Entered : subIcc(word(round - 1), 0x19);
  };
  constexpr uint32_t To = Data + 0x400;
  // word(8) is 0x19: nine rounds, or an event after two.
  __emu_setgpr(Cpu, G7, To);
  Outcome out = runFrom(Data, 0, Start + 1000000);
  EXPECT_EQ(out.Result, 0u);
  expectRegisters(copied(9));
  EXPECT_EQ(iccOf(Cpu), IccZ);
  EXPECT_EQ(phys(To + 4 * 8), word(8));
  out = runFrom(Data, 0, Start + int64_t(RoundSteps * 2 + RoundSteps - 1));
  EXPECT_EQ(out.Result, 1u);
  expectRegisters(copied(2));
  EXPECT_EQ(iccOf(Cpu), iccBefore(2));
  // A trap at the store of the first round, the fourth and the last,
  // whose word alone compares equal.
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  for (uint32_t done : {0u, 3u, 8u}) {
    SCOPED_TRACE(done);
    __emu_setgpr(Cpu, G7, End - 4 * done);
    out = runFrom(Data, 0, Start + 1000000);
    EXPECT_NE(out.Trap, 0u);
    Registers r = copied(done);
    r.g3 = word(done);
    expectRegisters(r);
    EXPECT_EQ(out.TrapPsr & 0x00f00000u, iccBefore(done));
  }
  EXPECT_EQ(iccBefore(3), IccN | IccC);
  // Loads and stores at a device, which writes icc at the third round's
  // load: that round's store sees it.
  for (uint32_t i = 0; i < 9; ++i)
    Dev->Cells[i] = word(i);
  constexpr uint32_t Written = IccZ | IccV;
  std::vector<uint32_t> seen;
  recordIcc(*Dev, Cpu, seen, Written);
  __emu_setgpr(Cpu, G7, translatedtest::DeviceBase + 0x400);
  out = runFrom(translatedtest::DeviceBase, 0, Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  ASSERT_EQ(seen.size(), 18u);
  for (uint32_t i = 0; i < 18; ++i)
    EXPECT_EQ(seen[i], i == 5 ? Written : iccBefore(i / 2)) << "access " << i;
  for (uint32_t i = 0; i < 9; ++i)
    EXPECT_EQ(Dev->Cells[256 + i], word(i)) << "round " << i;
  expectRegisters(copied(9));
  EXPECT_EQ(iccOf(Cpu), IccZ);
}

// A loop whose branch has a store in its delay slot, left by the branch
// not taken into a flush: its way out leaves the icc of the last compare,
// after one round or two, with the steps ending there or far on, and
// with the store's page in the ATC (no call out at the store) or not.
TEST_F(DeferredIcc, AWayOutPastAStoreInTheDelaySlotLeavesTheLastCompare) {
  constexpr unsigned L6 = 22, L7 = 23;
  setLoop({assemble("ldub [%g6 + 2008], %o1"), assemble("sub %l7, 1, %l7"),
           assemble("subcc %l7, 0, %g0"), 0x14bffffdu, // bg CodePage
           assemble("sth %o2, [%g6 + 0]"), assemble("flush %g6 + 0"),
           assemble("subcc %l6, 1, %l6"), 0x14bffffcu, // bg CodePage + 12
           assemble("add %l7, 2, %l7"), 0});
  for (uint32_t rounds : {1u, 2u}) {
    for (bool exact : {true, false}) {
      for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(testing::Message() << rounds << " rounds, steps end "
                                        << (exact ? "there" : "far")
                                        << ", run " << pass);
        __emu_setgpr(Cpu, G6, Data);
        __emu_setgpr(Cpu, L6, 3);
        __emu_setgpr(Cpu, L7, rounds);
        setIcc(Cpu, IccN | IccV | IccC);
        int64_t steps = Start + 5 * int64_t(rounds);
        Outcome out = runFromStart(exact ? steps : Start + 1000000);
        EXPECT_EQ(out.Trap, 0u);
        EXPECT_EQ(Cpu->pc, CodePage + 20);
        EXPECT_EQ(Cpu->Super.Super.Steps, steps);
        EXPECT_EQ(__emu_getgpr(Cpu, L6), 3u);
        EXPECT_EQ(__emu_getgpr(Cpu, L7), 0u);
        EXPECT_EQ(iccOf(Cpu), IccZ);
      }
    }
  }
}

// A loop counted down by a subcc or addcc into its own register, the
// branch just after it or a word later: icc is that operation's, made
// again from the counter on each way out, with no capture in the round.
// Each shape leaves by its branch, by an event at a round's start and by
// a trap in the load of a round, and finds icc (N, Z, V and C) as the
// interpreter would; the counter starts past 0x80000000, so that the
// third round's overflows.
class CountedIcc : public LoopBlock {
protected:
  static constexpr unsigned G7 = 7;
  static constexpr uint32_t Entered = IccN | IccV | IccC;
  struct Shape {
    const char *name;
    const char *counter;
    bool adds; ///< the counter adds -1, else subtracts 1
    bool apart; ///< a word lies between it and the branch
  };
  void setShape(const Shape &shape) {
    uint32_t step = assemble("add %g1, 4, %g1");
    uint32_t counter = assemble(shape.counter);
    setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("add %g2, %g3, %g2"),
             shape.apart ? counter : step, shape.apart ? step : counter,
             BneToStart, assemble("add %g5, 1, %g5")});
  }
  /// icc and %g4 after \p done rounds from %g4 = \p from.
  static std::pair<uint32_t, uint32_t> counted(const Shape &shape,
                                               uint32_t from, uint32_t done) {
    uint32_t icc = Entered, g4 = from;
    for (uint32_t i = 0; i < done; ++i) {
      icc = shape.adds ? addIcc(g4, ~0u) : subIcc(g4, 1);
      g4 -= 1;
    }
    return {icc, g4};
  }
  Outcome runCounted(uint32_t base, uint32_t from, int64_t nextEvent) {
    __emu_setgpr(Cpu, G1, 0);
    __emu_setgpr(Cpu, G2, 7);
    __emu_setgpr(Cpu, G4, from);
    __emu_setgpr(Cpu, G5, 0);
    __emu_setgpr(Cpu, G6, base);
    __emu_setgpr(Cpu, G7, 1);
    setIcc(Cpu, Entered);
    return runFromStart(nextEvent);
  }
};

TEST_F(CountedIcc, EveryWayOutLeavesTheIccOfTheCountersLastOperation) {
  const Shape shapes[] = {
      {"subcc just before the branch", "subcc %g4, 1, %g4", false, false},
      {"addcc just before the branch", "addcc %g4, -1, %g4", true, false},
      {"subcc a word before the branch", "subcc %g4, 1, %g4", false, true},
      {"addcc a word before the branch", "addcc %g4, -1, %g4", true, true},
      {"subcc of a register", "subcc %g4, %g7, %g4", false, true},
  };
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  constexpr uint32_t Far = 0x80000002u;
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(shape.name);
    setShape(shape);
    // The branch not taken: the counter reached 0.
    Outcome out = runCounted(Data, 3, Start + 1000000);
    EXPECT_EQ(out.Result, 0u);
    EXPECT_TRUE(Rt->loop.iccDeferred) << "icc is captured in the round";
    EXPECT_EQ(iccOf(Cpu), counted(shape, 3, 3).first);
    EXPECT_EQ(__emu_getgpr(Cpu, G4), 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G2), after(3, word).g2);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * 3);
    // An event at the start of the round entered and of later ones.
    for (uint32_t done : {0u, 2u, 3u}) {
      SCOPED_TRACE(done);
      out = runCounted(Data, Far,
                       Start + int64_t(RoundSteps * done + RoundSteps - 1));
      EXPECT_EQ(out.Result, 1u);
      EXPECT_EQ(Cpu->pc, CodePage);
      EXPECT_EQ(iccOf(Cpu), counted(shape, Far, done).first);
      EXPECT_EQ(__emu_getgpr(Cpu, G4), counted(shape, Far, done).second);
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * done);
    }
    // A trap at the load of the first round and of the fourth.
    for (uint32_t done : {0u, 4u}) {
      SCOPED_TRACE(done);
      for (uint32_t i = 0; i < done; ++i)
        setPhys(End - 4 * done + 4 * i, word(i));
      out = runCounted(End - 4 * done, Far, Start + 1000000);
      EXPECT_NE(out.Trap, 0u);
      EXPECT_EQ(out.TrapPsr & 0x00f00000u, counted(shape, Far, done).first);
      EXPECT_EQ(__emu_getgpr(Cpu, G4), counted(shape, Far, done).second);
    }
  }
}

// A loop of two compares, the word it loads against 0x19 (leaving by a
// branch out when equal) and %g4 against %g1, with a store and a load
// between them: each way out and each access sees the icc of the compare
// run last before it on its way, the round entered's icc before the first
// compare, and what a device writes into icc until the next compare.
class TwoCompares : public DeferredIcc {
protected:
  static constexpr unsigned O0 = 8, G7 = 7;
  static constexpr uint32_t Round = 10;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DeferredIcc::SetUp());
    setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("subcc %g3, 0x19, %g0"),
             0x02800010u, // be .+64, out of the loop
             assemble("add %g2, %g3, %g2"), assemble("st %g5, [%g7 + 0]"),
             assemble("ld [%o0 + %g1], %g3"), assemble("add %g1, 4, %g1"),
             assemble("subcc %g4, %g1, %g0"), 0x12bffff8u, // bne .-32
             assemble("add %g5, 1, %g5")});
  }
  /// Runs the loop over the words at \p loads (both loads) with \p rounds
  /// rounds to go, storing at \p stores.
  Outcome runOver(uint32_t loads, uint32_t stores, uint32_t rounds,
                  int64_t nextEvent, uint32_t secondLoads = 0) {
    __emu_setgpr(Cpu, G7, stores);
    __emu_setgpr(Cpu, O0, secondLoads ? secondLoads : loads);
    return runFrom(loads, rounds, nextEvent);
  }
  /// The icc before the first compare of round \p done of 9.
  static uint32_t iccBefore(uint32_t done) {
    return done == 0 ? Entered : subIcc(36, 4 * done);
  }
  /// The icc after the first compare of round \p done.
  static uint32_t iccBetween(uint32_t done) { return subIcc(word(done), 0x19); }
};

TEST_F(TwoCompares, EachWayOutSeesTheCompareRunLastOnIt) {
  ASSERT_NE(translatedBlock(), nullptr);
  EXPECT_TRUE(Rt->loop.iccDeferred);
  EXPECT_EQ(Rt->loop.compares.count, 2u);
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  constexpr uint32_t Far = Start + 1000000;
  struct Case {
    const char *name;
    uint32_t loads, stores, secondLoads, rounds;
    int64_t nextEvent;
    uint32_t result;       ///< 1 for an event, 2 for a trap
    uint32_t steps, icc, g5;
  };
  const Case cases[] = {
      // The loop's branch not taken after three rounds: the second compare.
      {"way out", Data, Data + 0x400, 0, 3, Far, 0, 30, IccZ, 3},
      // %g4 = 0: the ninth word is 0x19, and the branch out leaves after
      // its delay slot with the first compare's Z, where the second's of
      // the round before is N and C.
      {"branch out", Data, Data + 0x400, 0, 0, Far, 0, 84, IccZ, 8},
      // Events at the start of the round entered and of later ones.
      {"event, round 0", Data, Data + 0x400, 0, 9, Start + 9, 1, 0,
       iccBefore(0), 0},
      {"event, round 2", Data, Data + 0x400, 0, 9, Start + 29, 1, 20,
       iccBefore(2), 2},
      // A trap at the first load: the second compare of the round before.
      {"first load traps, round 0", End, Data + 0x400, Data, 9, Far, 2, 0,
       iccBefore(0), 0},
      {"first load traps, round 3", End - 12, Data + 0x400, Data, 9, Far, 2,
       30, iccBefore(3), 3},
      // A trap at the store or the second load: this round's first compare.
      {"store traps, round 0", Data, End, 0, 9, Far, 2, 4, iccBetween(0), 0},
      {"second load traps, round 0", Data, Data + 0x400, End, 9, Far, 2, 5,
       iccBetween(0), 0},
      {"second load traps, round 3", Data, Data + 0x400, End - 12, 9, Far, 2,
       35, iccBetween(3), 3},
  };
  for (uint32_t i = 0; i < 3; ++i)
    setPhys(End - 12 + 4 * i, word(i));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Outcome out = runOver(c.loads, c.stores, c.rounds, c.nextEvent,
                          c.secondLoads);
    if (c.result == 2) {
      EXPECT_NE(out.Trap, 0u);
      EXPECT_EQ(out.TrapPsr & 0x00f00000u, c.icc);
    } else {
      EXPECT_EQ(out.Trap, 0u);
      EXPECT_EQ(out.Result, c.result);
      EXPECT_EQ(iccOf(Cpu), c.icc);
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + c.steps);
    }
    EXPECT_EQ(__emu_getgpr(Cpu, G5), c.g5);
  }
  EXPECT_NE(iccBetween(3), iccBefore(3));
  EXPECT_NE(iccBetween(0), iccBefore(0));
}

// Every access at a device, which writes icc at the store of the second
// round: that round's load after it sees what it wrote, the next round's
// first load the second compare again.
TEST_F(TwoCompares, WhatADeviceWritesLastsUntilTheNextCompare) {
  for (uint32_t i = 0; i < 6; ++i)
    Dev->Cells[i] = word(i);
  constexpr uint32_t Written = IccZ | IccV;
  std::vector<uint32_t> seen;
  recordIcc(*Dev, Cpu, seen, Written);
  Outcome out = runOver(translatedtest::DeviceBase,
                        translatedtest::DeviceBase + 0x400, 6, Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  ASSERT_EQ(seen.size(), 18u);
  for (uint32_t i = 0; i < 18; ++i) {
    uint32_t round = i / 3;
    uint32_t expected = i % 3 == 0 ? (round == 0 ? Entered
                                                 : subIcc(24, 4 * round))
                                   : iccBetween(round);
    EXPECT_EQ(seen[i], i == 5 ? Written : expected) << "access " << i;
  }
  EXPECT_EQ(Dev->Cells[256], 5u);
  EXPECT_EQ(iccOf(Cpu), IccZ);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + Round * 6);
}

// The first compare's register changed before the store after it: the
// store's call out sees the compare of the word as loaded, from a copy.
TEST_F(TwoCompares, AStoreAfterTheFirstComparesRegisterChangesSeesItsIcc) {
  setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("subcc %g3, 0x19, %g0"),
           0x02800010u, // be .+64, out of the loop
           assemble("add %g2, %g3, %g2"), assemble("add %g3, 0x20, %g3"),
           assemble("st %g5, [%g7 + 0]"), assemble("add %g1, 4, %g1"),
           assemble("subcc %g4, %g1, %g0"), 0x12bffff8u, // bne .-32
           assemble("add %g5, 1, %g5")});
  ASSERT_NE(translatedBlock(), nullptr);
  EXPECT_TRUE(Rt->loop.iccDeferred);
  std::vector<uint32_t> seen;
  Dev->OnWrite = [&] { seen.push_back(iccOf(Cpu)); };
  Outcome out = runOver(Data, translatedtest::DeviceBase, 6, Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  ASSERT_EQ(seen.size(), 6u);
  for (uint32_t i = 0; i < 6; ++i)
    EXPECT_EQ(seen[i], iccBetween(i)) << "round " << i;
  EXPECT_NE(iccBetween(2), subIcc(word(2) + 0x20, 0x19));
  EXPECT_EQ(iccOf(Cpu), IccZ);
  // A trap at the first round's store.
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  out = runOver(Data, End, 9, Start + 1000000);
  EXPECT_NE(out.Trap, 0u);
  EXPECT_EQ(out.TrapPsr & 0x00f00000u, iccBetween(0));
}

// A load in the delay slot of the loop's branch, after its last compare:
// what a device writes into icc there is what the next round sees up to
// its first compare, or the way out after the last round.
TEST_F(TwoCompares, WhatADeviceWritesAfterTheLastCompareReachesTheNextRound) {
  constexpr unsigned O0 = 8;
  setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("subcc %g3, 0x19, %g0"),
           0x02800010u, // be .+64, out of the loop
           assemble("add %g2, %g3, %g2"), assemble("add %g1, 4, %g1"),
           assemble("subcc %g4, %g1, %g0"), 0x12bffffau, // bne .-24
           assemble("ld [%o0 + %g1], %g5")});
  ASSERT_NE(translatedBlock(), nullptr);
  EXPECT_TRUE(Rt->loop.iccDeferred);
  for (uint32_t i = 0; i < 7; ++i)
    Dev->Cells[i] = word(i);
  constexpr uint32_t Written = IccZ | IccV;
  // At the load of the second round's slot, and of the last round's.
  for (uint32_t writtenAt : {3u, 11u}) {
    SCOPED_TRACE(writtenAt);
    std::vector<uint32_t> seen;
    Dev->OnRead = [&] {
      seen.push_back(iccOf(Cpu));
      if (seen.size() == writtenAt + 1)
        setIcc(Cpu, Written);
    };
    __emu_setgpr(Cpu, O0, translatedtest::DeviceBase);
    Outcome out = runFrom(translatedtest::DeviceBase, 6, Start + 1000000);
    EXPECT_EQ(out.Trap, 0u);
    ASSERT_EQ(seen.size(), 12u);
    for (uint32_t i = 0; i < 12; ++i) {
      uint32_t round = i / 2;
      uint32_t expected = i % 2 ? subIcc(24, 4 * (round + 1))
                          : round == 0 ? Entered
                                       : subIcc(24, 4 * round);
      EXPECT_EQ(seen[i], i == writtenAt + 1 ? Written : expected)
          << "access " << i;
    }
    EXPECT_EQ(iccOf(Cpu), writtenAt == 11 ? Written : IccZ);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 8 * 6);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), word(6));
  }
  // The way back unlinked, after one round: the second compare, or what
  // the device wrote at the slot's load.
  for (bool writes : {false, true}) {
    SCOPED_TRACE(writes);
    unsigned reads = 0;
    Dev->OnRead = [&] {
      if (++reads == 2 && writes)
        setIcc(Cpu, Written);
    };
    setIcc(Cpu, Entered);
    __emu_setgpr(Cpu, G1, 0);
    __emu_setgpr(Cpu, G4, 24);
    __emu_setgpr(Cpu, G6, translatedtest::DeviceBase);
    __emu_setgpr(Cpu, O0, translatedtest::DeviceBase);
    Outcome out = runUnlinked();
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(reads, 2u);
    EXPECT_EQ(Cpu->pc, CodePage);
    EXPECT_EQ(iccOf(Cpu), writes ? Written : subIcc(24, 4));
  }
}

// A branch apart from its compare reads icc from where the loop keeps it:
// one flag tested in place (bne, bcs, bneg), two combined (bl).
TEST_F(LoopBlock, ABranchApartFromItsCompareReadsTheIccOfTheRound) {
  struct Case {
    const char *name;
    uint32_t cond;
  };
  const Case cases[] = {{"bne", 9}, {"bcs", 5}, {"bneg", 6}, {"bl", 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("add %g1, 4, %g1"),
             assemble("subcc %g1, %g4, %g0"), assemble("add %g2, %g3, %g2"),
             c.cond << 25 | 0x00800000u | 0x3ffffcu,
             assemble("add %g5, 1, %g5")});
    for (uint32_t rounds : {1u, 4u}) {
      SCOPED_TRACE(rounds);
      setIcc(Cpu, IccV);
      Outcome out = runLoop(Data, rounds, Start + 1000000);
      EXPECT_EQ(out.Result, 0u);
      expectRegisters(after(rounds, word));
      EXPECT_EQ(iccOf(Cpu), IccZ);
      EXPECT_EQ(Cpu->pc, CodePage + 24);
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + RoundSteps * rounds);
    }
  }
}

// A loop whose way back, from each head made of the last, swaps %g1 and
// %g3 again (a shift of a loaded word by a count made beside it) is
// emitted once more from the pass whose way back moves least; that code
// leaves exact registers, icc and steps on the way out and at an event.
// Its compare stands apart from the branch, which compares again.
TEST_F(LoopBlock, ALoopWhoseTablesKeepChangingRunsTheCodeItChose) {
  constexpr uint32_t FoldSteps = 9;
  setLoop({assemble("sll %g2, 2, %g1"), assemble("ld [%g6 + %g1], %g1"),
           assemble("and %g2, 7, %g3"), assemble("add %g2, 1, %g2"),
           assemble("sra %g1, %g3, %g1"), assemble("subcc %g2, 20, %g0"),
           assemble("and %g1, 255, %g1"), 0x12bffff9 /* bne .-28 */,
           assemble("add %g5, %g1, %g5")});
  for (uint32_t i = 0; i < 64; ++i)
    setPhys(Data + 4 * i, 0x9e3779b9u * (i + 1));
  auto expected = [&](uint32_t first, uint32_t rounds) {
    Registers r;
    uint32_t g2 = first;
    for (uint32_t i = 0; i < rounds; ++i, ++g2) {
      r.g3 = g2 & 7;
      r.g1 = uint32_t(int32_t(0x9e3779b9u * (g2 + 1)) >> r.g3) & 0xff;
      r.g5 += r.g1;
    }
    r.g2 = g2;
    return r;
  };
  auto start = [&](uint32_t first) {
    __emu_setgpr(Cpu, G1, 0);
    __emu_setgpr(Cpu, G2, first);
    __emu_setgpr(Cpu, G3, 0);
    __emu_setgpr(Cpu, G5, 0);
    __emu_setgpr(Cpu, G6, Data);
  };
  for (uint32_t rounds : {1u, 2u, 3u, 20u}) {
    SCOPED_TRACE(rounds);
    start(20 - rounds);
    Outcome out = runFromStart(Start + 1000000);
    EXPECT_EQ(out.Result, 0u);
    EXPECT_EQ(out.Trap, 0u);
    expectRegisters(expected(20 - rounds, rounds));
    EXPECT_EQ(iccOf(Cpu), IccZ);
    EXPECT_EQ(Cpu->pc, CodePage + 4 * FoldSteps);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + int64_t(FoldSteps * rounds));
  }
  // An event at the start of the fourth round of twenty.
  start(0);
  Outcome out = runFromStart(Start + int64_t(FoldSteps * 3));
  EXPECT_EQ(out.Result, 1u);
  expectRegisters(expected(0, 3));
  EXPECT_EQ(iccOf(Cpu), IccN | IccC) << "the compare of 3 with 20";
  EXPECT_EQ(Cpu->pc, CodePage);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + int64_t(FoldSteps * 3));
}

// A loop whose one access to Y is a multiply keeps the multiply's product
// in the frame and stores Y from there on its ways out only. Each form is run
// over words whose products have every kind of upper half.
class YLoop : public LoopBlock {
protected:
  static constexpr uint32_t Entered = 0x5a5a1234, Multiplier = 0xfedcba98;
  static constexpr int32_t Constant = -1000;

  struct Form {
    const char *text;
    bool isSigned;
    bool immediate;
    bool rdIsRs1; ///< rd is %g3 rather than %g2
  };
  static constexpr Form Forms[] = {
      {"smul %g3, %g7, %g2", true, false, false},
      {"umul %g3, %g7, %g2", false, false, false},
      {"smul %g3, -1000, %g2", true, true, false},
      {"umul %g3, -1000, %g2", false, true, false},
      {"smul %g3, %g7, %g3", true, false, true},
      {"umulcc %g3, %g7, %g2", false, false, false},
  };

  static uint32_t value(uint32_t i) { return 0x9e3779b9u * (i + 1); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoopBlock::SetUp());
    for (uint32_t i = 0; i < 64; ++i)
      setPhys(Data + 4 * i, value(i));
  }

  /// The loop of \p form after the load, or before it.
  void setForm(const Form &form, bool multiplyFirst = false) {
    uint32_t load = assemble("ld [%g6 + %g1], %g3");
    uint32_t multiply = assemble(form.text);
    setLoop({multiplyFirst ? multiply : load, multiplyFirst ? load : multiply,
             assemble("add %g1, 4, %g1"), assemble("subcc %g1, %g4, %g0"),
             BneToStart, assemble("add %g5, 1, %g5")});
  }

  static uint64_t product(const Form &form, uint32_t a) {
    uint32_t b = form.immediate ? uint32_t(Constant) : Multiplier;
    if (form.isSigned)
      return uint64_t(int64_t(int32_t(a)) * int64_t(int32_t(b)));
    return uint64_t(a) * b;
  }

  struct Model {
    Registers r;
    uint32_t y = Entered;
  };
  /// The loop of \p form with the multiply after the load, after
  /// \p rounds rounds.
  static Model model(const Form &form, unsigned rounds) {
    Model m;
    for (unsigned i = 0; i < rounds; ++i) {
      m.r.g3 = value(i);
      uint64_t p = product(form, m.r.g3);
      (form.rdIsRs1 ? m.r.g3 : m.r.g2) = uint32_t(p);
      m.y = uint32_t(p >> 32);
      m.r.g1 += 4;
      m.r.g5 += 1;
    }
    return m;
  }

  Outcome runYLoop(uint32_t base, uint32_t rounds, int64_t nextEvent) {
    Cpu->asr[0] = Entered;
    __emu_setgpr(Cpu, 7, Multiplier);
    Outcome out = runLoop(base, rounds, nextEvent);
    EXPECT_TRUE(Rt->loop.yDeferred) << "Y is kept in the record";
    return out;
  }

  /// Every way out of the loop, rounds of \p steps instructions run by
  /// \p run (base, rounds, next event), leaves the registers and Y that
  /// \p model gives for the rounds run, and exact pc and steps: the branch
  /// not taken, an event due at the start of the first round and of the
  /// fourth, a trap at the fourth round's load and the link to itself
  /// undone.
  template <class Run, class ModelOf>
  void expectEveryWayOut(Run run, ModelOf model, uint32_t steps) {
    auto expectModel = [&](const Model &m) {
      expectRegisters(m.r);
      EXPECT_EQ(Cpu->asr[0], m.y);
    };
    for (uint32_t rounds : {1u, 3u}) {
      SCOPED_TRACE(rounds);
      Outcome out = run(Data, rounds, Start + 1000000);
      EXPECT_EQ(out.Result, 0u);
      expectModel(model(rounds));
      EXPECT_EQ(Cpu->pc, CodePage + 4 * steps);
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + steps * rounds);
    }
    for (uint32_t done : {0u, 3u}) {
      SCOPED_TRACE(done);
      Outcome out = run(Data, 9, Start + int64_t(steps * done + steps - 1));
      EXPECT_EQ(out.Result, 1u);
      expectModel(model(done));
      EXPECT_EQ(Cpu->pc, CodePage);
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + steps * done);
    }
    {
      SCOPED_TRACE("trap");
      constexpr uint32_t End = RamBase + translatedtest::RamSize;
      for (uint32_t i = 0; i < 3; ++i)
        setPhys(End - 12 + 4 * i, value(i));
      Outcome out = run(End - 12, 9, Start + 1000000);
      EXPECT_NE(out.Trap, 0u);
      EXPECT_EQ(out.TrapPc, CodePage);
      EXPECT_EQ(out.TrapNpc, CodePage + 4);
      expectModel(model(3));
      // The trap entry counts the trapping load.
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + steps * 3 + 1);
    }
    {
      SCOPED_TRACE("unlinked");
      Cpu->asr[0] = Entered;
      __emu_setgpr(Cpu, G1, 0);
      __emu_setgpr(Cpu, G2, 7);
      __emu_setgpr(Cpu, G3, 0);
      __emu_setgpr(Cpu, G4, 36);
      __emu_setgpr(Cpu, G5, 0);
      __emu_setgpr(Cpu, G6, Data);
      Outcome out = runUnlinked();
      EXPECT_EQ(out.Result, 0u);
      EXPECT_EQ(Cpu->pc, CodePage);
      expectModel(model(1));
    }
  }
};

constexpr YLoop::Form YLoop::Forms[];

TEST_F(YLoop, EveryWayOutLeavesTheYOfTheLastMultiply) {
  for (const Form &form : Forms) {
    SCOPED_TRACE(form.text);
    setForm(form);
    expectEveryWayOut(
        [&](uint32_t base, uint32_t rounds, int64_t nextEvent) {
          return runYLoop(base, rounds, nextEvent);
        },
        [&](unsigned rounds) { return model(form, rounds); }, RoundSteps);
  }
}

// With the multiply before a device read, the device sees the Y of the
// round's multiply, and a Y it writes is what the loop leaves with when
// no multiply follows.
TEST_F(YLoop, ADeviceReadSeesYAndTheYItWritesStaysUntilTheNextMultiply) {
  constexpr uint32_t Written = 0x13572468, Rounds = 5;
  for (const Form &form : Forms) {
    SCOPED_TRACE(form.text);
    setForm(form, true);
    for (uint32_t i = 0; i < 8; ++i)
      Dev->Cells[i] = value(i);
    for (uint32_t writtenAt : {1u, Rounds - 1}) {
      SCOPED_TRACE(writtenAt);
      std::vector<uint32_t> seen;
      Dev->OnRead = [&] {
        seen.push_back(Cpu->asr[0]);
        if (seen.size() == writtenAt + 1)
          Cpu->asr[0] = Written;
      };
      __emu_setgpr(Cpu, G3, 77);
      Cpu->asr[0] = Entered;
      __emu_setgpr(Cpu, 7, Multiplier);
      __emu_setgpr(Cpu, G1, 0);
      __emu_setgpr(Cpu, G2, 7);
      __emu_setgpr(Cpu, G4, 4 * Rounds);
      __emu_setgpr(Cpu, G5, 0);
      __emu_setgpr(Cpu, G6, translatedtest::DeviceBase);
      Outcome out = runFromStart(Start + 1000000);
      EXPECT_TRUE(Rt->loop.yDeferred);
      EXPECT_EQ(out.Trap, 0u);
      ASSERT_EQ(seen.size(), Rounds);
      // Round i multiplies the word of round i - 1 (77 before the first).
      uint32_t g3 = 77;
      for (uint32_t i = 0; i < Rounds; ++i) {
        SCOPED_TRACE(i);
        uint64_t p = product(form, g3);
        EXPECT_EQ(seen[i], uint32_t(p >> 32));
        g3 = value(i);
      }
      EXPECT_EQ(Cpu->asr[0],
                writtenAt == Rounds - 1
                    ? Written
                    : uint32_t(product(form, value(Rounds - 2)) >> 32));
    }
  }
}

// A loop with a second multiply, or a reader of Y, keeps Y in the record.
TEST_F(YLoop, TwoMultipliesKeepYInTheRecord) {
  setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("smul %g3, %g7, %g2"),
           assemble("umul %g3, %g7, %g0"), assemble("add %g1, 4, %g1"),
           assemble("subcc %g1, %g4, %g0"), 0x12bffffb, // bne .-20
           assemble("add %g5, 1, %g5")});
  Cpu->asr[0] = Entered;
  __emu_setgpr(Cpu, 7, Multiplier);
  Outcome out = runLoop(Data, 3, Start + 1000000);
  EXPECT_FALSE(Rt->loop.yDeferred);
  EXPECT_EQ(out.Result, 0u);
  EXPECT_EQ(Cpu->asr[0], uint32_t(uint64_t(value(2)) * Multiplier >> 32));
}

// A loop that divides by a constant (a multiply, then rd %y) keeps its
// registers held through the rd, Y in the record: every way out leaves
// the registers, Y, pc and steps of the rounds run, for each register the
// rd may write.
TEST_F(YLoop, ARoundThatReadsYKeepsItsRegistersHeld) {
  struct Form {
    const char *multiply, *read;
    unsigned productRd, yRd;
  } forms[] = {
      {"umul %g3, %g7, %g0", "rd %y, %g2", 0, G2},
      {"umul %g3, %g7, %g0", "rd %y, %g3", 0, G3},
      {"smul %g3, %g7, %g2", "rd %y, %g3", G2, G3},
      {"umul %g3, %g7, %g2", "rd %y, %g0", G2, 0},
  };
  for (const Form &form : forms) {
    SCOPED_TRACE(form.read);
    setLoop({assemble("ld [%g6 + %g1], %g3"), assemble(form.multiply),
             assemble(form.read), assemble("add %g1, 4, %g1"),
             assemble("subcc %g1, %g4, %g0"), 0x12bffffb, // bne .-20
             assemble("add %g5, 1, %g5")});
    bool isSigned = form.multiply[0] == 's';
    auto model = [&](unsigned rounds) {
      Model m;
      for (unsigned i = 0; i < rounds; ++i) {
        m.r.g3 = value(i);
        uint64_t p = isSigned ? uint64_t(int64_t(int32_t(m.r.g3)) *
                                         int64_t(int32_t(Multiplier)))
                              : uint64_t(m.r.g3) * Multiplier;
        m.y = uint32_t(p >> 32);
        if (form.productRd == G2)
          m.r.g2 = uint32_t(p);
        if (form.yRd == G2)
          m.r.g2 = m.y;
        else if (form.yRd == G3)
          m.r.g3 = m.y;
        m.r.g1 += 4;
        m.r.g5 += 1;
      }
      return m;
    };
    auto run = [&](uint32_t base, uint32_t rounds, int64_t nextEvent) {
      Cpu->asr[0] = Entered;
      __emu_setgpr(Cpu, 7, Multiplier);
      Outcome out = runLoop(base, rounds, nextEvent);
      EXPECT_TRUE(Rt->loop.keepsRules) << "the rd flushes the table";
      EXPECT_FALSE(Rt->loop.yDeferred);
      return out;
    };
    expectEveryWayOut(run, model, 7);
  }
}

// A loop's accesses keep a copy of the ATC entry that answered them last.
// Only a call out may change the ATC while translated code runs, and the
// interpreter between two runs of the loop: here the entry of the loop's
// data page is pointed at other page data (as a remap would), which every
// later access must read.
class LoopAtcCopy : public LoopBlock {
protected:
  static uint32_t other(uint32_t i) { return 1000 + 7 * i; }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoopBlock::SetUp());
    for (uint32_t i = 0; i < 1024; ++i)
      Other[i] = other(i);
  }

  /// The read entry of Data's page := Other's data, its tag kept.
  void remap() {
    vorn_AtcEntry &e = emu__currentAtc(Cpu)->readEntries[(Data >> 12) % 512];
    ASSERT_EQ(e.Tag, Data & 0xfffff000u) << "the loop did not fill the entry";
    atcSetPage(e, e.Tag, Other);
  }

  uint32_t Other[1024];
};

// The loop runs twice in one run of translated code: the block after it
// reads the device, whose read remaps the page, and branches back into
// the loop, whose frame still holds the copies of the first pass.
TEST_F(LoopAtcCopy, ALoopEnteredAgainAfterACallOutElsewhereReadsTheNewPage) {
  uint32_t after[] = {assemble("ld [%g7 + 0], %o0"),
                      assemble("add %g4, 12, %g4"),
                      assemble("subcc %g4, 36, %g0"),
                      0x12bffff7, // bne .-36, the loop
                      0x01000000,
                      0};
  for (uint32_t i = 0; i < 6; ++i)
    setPhys(CodePage + 24 + 4 * i, after[i]);
  unsigned reads = 0;
  Dev->OnRead = [&] {
    if (++reads == 1)
      remap();
  };
  __emu_setgpr(Cpu, G1, 0);
  __emu_setgpr(Cpu, G2, 7);
  __emu_setgpr(Cpu, G3, 0);
  __emu_setgpr(Cpu, G4, 12);
  __emu_setgpr(Cpu, G5, 0);
  __emu_setgpr(Cpu, G6, Data);
  __emu_setgpr(Cpu, 7, translatedtest::DeviceBase);
  memory::CodeFragment *loop = translatedBlock();
  Rt->translate(CodePage + 24, CodePage + 24, 1024);
  memory::CodeFragment *next =
      Rt->fragments->findFragment(int(Cpu->Super.CPUId), CodePage + 24);
  ASSERT_TRUE(loop && next && next->Code.Data);
  EXPECT_EQ(loop->NotTakenTarget, next);
  EXPECT_EQ(next->TakenTarget, loop);
  Outcome out = runBlock(loop, Start, Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(reads, 2u);
  // Three rounds over Data, three over the new page.
  expectRegisters(
      this->after(6, [](uint32_t i) { return i < 3 ? word(i) : other(i); }));
  EXPECT_EQ(Cpu->pc, CodePage + 44);
}

TEST_F(LoopAtcCopy, AnAccessAfterACallOutThatChangedTheEntryReadsItsNewPage) {
  setLoop({assemble("ld [%g6 + %g1], %g3"), assemble("ld [%g7 + %g1], %g0"),
           assemble("add %g2, %g3, %g2"), assemble("add %g1, 4, %g1"),
           assemble("subcc %g1, %g4, %g0"), 0x12bffffb, // bne .-20
           assemble("add %g5, 1, %g5")});
  unsigned reads = 0;
  Dev->OnRead = [&] {
    if (++reads == 2)
      remap();
  };
  __emu_setgpr(Cpu, 7, translatedtest::DeviceBase);
  Outcome out = runLoop(Data, 5, Start + 1000000);
  EXPECT_EQ(out.Result, 0u);
  EXPECT_EQ(reads, 5u);
  // The first two rounds read Data, the others the new page.
  Registers r = after(5, [](uint32_t i) { return i < 2 ? word(i) : other(i); });
  expectRegisters(r);
}

// A loop whose accesses address through registers that each round moves
// by a constant checks their pages at its head only, for as many rounds
// as stay on them. Here a halfword load walks %g1 by \p stride from a page
// end into the next page, and a word store walks %g6 by 4, so that each
// round stores the halfword it loads; the load's next page is in the ATC
// or not, and an event comes in the run or not.
class PageRun : public LoopBlock {
protected:
  static constexpr uint32_t Page = RamBase + 0x1000, Out = RamBase + 0x4000;
  static constexpr uint32_t Steps = 8;

  /// The load at %g1 + \p offset, 0 taking the address as it is.
  void setRun(int32_t stride, uint32_t offset = 2) {
    Off = offset;
    char move[40];
    std::snprintf(move, sizeof move, "add %%g1, %d, %%g1", int(stride));
    setLoop({assemble(offset ? "ldsh [%g1 + 2], %g3" : "ldsh [%g1 + %g0], %g3"),
             assemble("add %g2, %g3, %g2"), assemble("st %g3, [%g6 + 0]"),
             assemble(move), assemble("add %g6, 4, %g6"),
             assemble("subcc %g5, %g4, %g0"),
             0x12bffffa, // bne .-24
             assemble("add %g5, 1, %g5")});
    setPhys(CodePage + 32, 0); // unimp
  }

  /// The halfword at \p address, which the load sign-extends.
  static uint32_t half(uint32_t address) {
    return uint32_t(int32_t(int16_t(0x8000 + 3 * (address - Page))));
  }

  void setHalves(uint32_t from, uint32_t to) {
    for (uint32_t a = from; a < to; a += 4)
      setPhys(a, half(a) << 16 | (half(a + 2) & 0xffff));
  }

  /// Runs \p rounds rounds from the halfword before \p first + 2 up to the
  /// event at \p nextEvent.
  Outcome run(uint32_t first, uint32_t rounds, int64_t nextEvent) {
    __emu_setgpr(Cpu, G1, first);
    __emu_setgpr(Cpu, G2, 7);
    __emu_setgpr(Cpu, G4, rounds - 1);
    __emu_setgpr(Cpu, G5, 0);
    __emu_setgpr(Cpu, G6, Out);
    return runFromStart(nextEvent);
  }

  /// The registers and stores after \p done rounds.
  void expectRounds(uint32_t first, int32_t stride, uint32_t done) {
    uint32_t sum = 7;
    for (uint32_t i = 0; i < done; ++i) {
      SCOPED_TRACE(i);
      uint32_t h = half(first + Off + uint32_t(stride) * i);
      sum += h;
      EXPECT_EQ(phys(Out + 4 * i), h);
    }
    EXPECT_EQ(phys(Out + 4 * done), 0u) << "a round too many";
    EXPECT_EQ(__emu_getgpr(Cpu, G1), first + uint32_t(stride) * done);
    EXPECT_EQ(__emu_getgpr(Cpu, G2), sum);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), done);
    EXPECT_EQ(__emu_getgpr(Cpu, G6), Out + 4 * done);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + int64_t(Steps) * done);
  }

  uint32_t Off = 2;
};

TEST_F(PageRun, ChecksThePagesAtTheHeadOnlyAndStaysExactAcrossThem) {
  struct Case {
    const char *name;
    int32_t stride;
    uint32_t first;      ///< %g1 at the start
    bool nextInAtc;      ///< the page the load goes on to
    int64_t event;       ///< after Start, in rounds; 0 for none
    uint32_t offset = 2; ///< of the load from %g1
  };
  const Case cases[] = {
      {"up, the next page in the ATC", 2, Page + 0xff0, true, 0},
      {"up by 40", 40, Page + 0xf00, true, 0},
      {"down", -4, Page + 0x10, true, 0},
      {"up, the next page not in the ATC", 2, Page + 0xff0, false, 0},
      {"an event on the first page", 2, Page + 0xff0, true, 3},
      {"an event on the next page", 2, Page + 0xff0, true, 11},
      // The address as it is: one addend places the halfwords that a
      // stride of 4 keeps at the word's high or low half.
      {"up by 4 at high halves", 4, Page + 0xfe0, true, 0, 0},
      {"up by 4 at low halves", 4, Page + 0xfe2, true, 0, 0},
      {"down by 40 at low halves", -40, Page + 0x52, true, 0, 0},
      {"up by 4, the next page not in the ATC", 4, Page + 0xfe2, false, 0, 0},
  };
  constexpr uint32_t Rounds = 16;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    setRun(c.stride, c.offset);
    setHalves(RamBase + 0x0c00, RamBase + 0x3000);
    for (uint32_t i = 0; i <= Rounds; ++i)
      setPhys(Out + 4 * i, 0);
    sparc::emptyAtc(Cpu);
    // The rounds on the first page.
    uint32_t onFirst = 0;
    for (uint32_t a = c.first + c.offset;
         (a & ~0xfffu) == (c.first & ~0xfffu) && onFirst < Rounds;
         a += uint32_t(c.stride))
      ++onFirst;
    cacheBothWays(c.first + c.offset);
    cacheBothWays(Out);
    if (c.nextInAtc)
      cacheBothWays(c.first + c.offset + uint32_t(c.stride) * onFirst);
    int64_t event =
        c.event ? Start + int64_t(Steps) * c.event - 1 : Start + 1000000;
    Outcome out = run(c.first, Rounds, event);
    EXPECT_EQ(Rt->loop.pageRun.count, 2u) << "not a page run";
    EXPECT_EQ(out.Trap, 0u);
    uint32_t done = c.event       ? uint32_t(c.event) - 1
                    : c.nextInAtc ? Rounds
                                  : onFirst;
    expectRounds(c.first, c.stride, done);
    EXPECT_EQ(out.Result, done == Rounds ? 0u : 1u);
    EXPECT_EQ(Cpu->pc, done == Rounds ? CodePage + 32 : CodePage);
  }
}

// A data page that the ATC never holds (a device's) leaves at the head
// before the round's first word, for the interpreter to run the round.
TEST_F(PageRun, LeavesAtTheHeadForAPageTheAtcDoesNotHold) {
  setRun(4);
  Outcome out = run(translatedtest::DeviceBase, 4, Start + 1000000);
  EXPECT_EQ(Rt->loop.pageRun.count, 2u);
  EXPECT_EQ(out.Result, 1u);
  EXPECT_EQ(Cpu->pc, CodePage);
  expectRounds(translatedtest::DeviceBase, 4, 0);
}

// A loop whose base the round writes twice, or through a load, or by a
// register, checks every access as before.
TEST_F(PageRun, TakesNoRoundWhoseBasesMoveOtherwise) {
  const char *moves[][2] = {
      {"add %g1, 4, %g1", "add %g1, 4, %g1"},
      {"add %g1, %g7, %g1", "or %g0, %g0, %g0"},
      {"ld [%g6 + 0], %g1", "or %g0, %g0, %g0"},
      {"add %g1, 6, %g1", "or %g0, %g0, %g0"}, // misaligned stride
  };
  for (auto &m : moves) {
    SCOPED_TRACE(m[0]);
    expectNoPageRun({assemble("ld [%g1 + 0], %g3"), assemble(m[0]),
                     assemble(m[1]), assemble("subcc %g5, %g4, %g0"),
                     0x12bffffc, // bne .-16
                     assemble("add %g5, 1, %g5")},
                    0, 8);
  }
}

// A loop that looks a word up in a table each round, at %g6 plus an
// index made by an and with 0xff and a shift by 2: the head covers the
// table's reach from %g6 on its page, and on the page after where the ATC
// holds that one; the rounds beyond look the ATC up, trap as the
// interpreter does and stay exact.
class TableRun : public LoopBlock {
protected:
  static constexpr uint32_t Page = RamBase + 0x1000;
  static constexpr uint32_t Steps = 8;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoopBlock::SetUp());
    setLoop({assemble("add %g5, 1, %g5"), assemble("and %g5, 0xff, %g1"),
             assemble("sll %g1, 2, %g1"), assemble("ld [%g6 + %g1], %g3"),
             assemble("add %g2, %g3, %g2"), assemble("subcc %g5, %g4, %g0"),
             0x12bffffa, // bne .-24
             assemble("or %g0, %g0, %g0")});
    setPhys(CodePage + 32, 0); // unimp
  }

  static uint32_t entry(uint32_t address) { return 3 * (address - Page) + 1; }
};

TEST_F(TableRun, LooksUpOnlyBeyondTheCoveredReach) {
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  struct Case {
    const char *name;
    uint32_t base;   ///< %g6
    uint32_t rounds; ///< to go
    bool nextInAtc;  ///< the page after the base's
    uint32_t trapIn; ///< the round whose load traps, 0 for none
    int64_t event;   ///< in rounds after Start, 0 for none
  };
  const Case cases[] = {
      {"on the base's page", Page + 0x100, 40, false, 0, 0},
      {"on into the next page, the ATC holding it", Page + 0xfc0, 40, true,
       0, 0},
      {"on into the next page, the ATC not holding it", Page + 0xfc0, 40,
       false, 0, 0},
      {"the index wrapping round", Page + 0x800, 300, true, 0, 0},
      {"an event in the rounds", Page + 0xfc0, 40, true, 0, 21},
      {"a misaligned base", Page + 0x102, 4, true, 1, 0},
      {"past the end of the RAM", End - 0x20, 10, false, 8, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t a = c.base & ~3u; a < c.base + 0x400 && a < End; a += 4)
      setPhys(a, entry(a));
    sparc::emptyAtc(Cpu);
    cacheBothWays(c.base & ~3u);
    if (c.nextInAtc)
      cacheBothWays((c.base & ~0xfffu) + 0x1000);
    __emu_setgpr(Cpu, G2, 7);
    __emu_setgpr(Cpu, G4, c.rounds);
    __emu_setgpr(Cpu, G5, 0);
    __emu_setgpr(Cpu, G6, c.base);
    int64_t event =
        c.event ? Start + int64_t(Steps) * c.event - 1 : Start + 1000000;
    Outcome out = runFromStart(event);
    ASSERT_EQ(Rt->loop.pageRun.count, 1u) << "not a table run";
    EXPECT_EQ(Rt->loop.pageRun.at[0].bound, 1020u);
    uint32_t done = c.trapIn ? c.trapIn - 1 : c.event ? c.event - 1 : c.rounds;
    uint32_t sum = 7, last = 0;
    for (uint32_t i = 1; i <= done; ++i) {
      last = entry(c.base + 4 * (i & 0xff));
      sum += last;
    }
    EXPECT_EQ(__emu_getgpr(Cpu, G2), sum);
    if (done) {
      EXPECT_EQ(__emu_getgpr(Cpu, G3), last);
    }
    if (c.trapIn) {
      EXPECT_NE(out.Trap, 0u);
      EXPECT_EQ(out.Trap == 7, (c.base & 3) != 0) << "tt " << out.Trap;
      EXPECT_EQ(out.TrapPc, CodePage + 12);
      EXPECT_EQ(__emu_getgpr(Cpu, G5), c.trapIn);
      // The trap is a step of its own.
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + int64_t(Steps) * done + 4);
      continue;
    }
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), done);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + int64_t(Steps) * done);
    EXPECT_EQ(Cpu->pc, c.event ? CodePage : CodePage + 32);
  }
}

// A table's index that the round makes otherwise (a register or an and
// with a bit below the word), or a base it writes, takes no table run.
TEST_F(TableRun, TakesNoIndexMadeOtherwise) {
  const char *makes[][2] = {
      {"and %g5, %g7, %g1", "sll %g1, 2, %g1"},
      {"and %g5, 0xff, %g1", "sll %g1, 1, %g1"},
      {"and %g5, 0xff, %g1", "add %g6, 0, %g6"},
  };
  for (auto &m : makes) {
    SCOPED_TRACE(m[1]);
    expectNoPageRun({assemble("add %g5, 1, %g5"), assemble(m[0]),
                     assemble(m[1]), assemble("ld [%g6 + %g1], %g3"),
                     assemble("add %g2, %g3, %g2"),
                     assemble("subcc %g5, %g4, %g0"),
                     0x12bffffa, // bne .-24
                     assemble("or %g0, %g0, %g0")},
                    4, 0xfc);
  }
}

// Loops whose words make a register over its own value, with icc or as
// 0 less it, so that the held value is made in place: each round's
// registers, the last icc and the steps are those of a reference.
TEST_F(LoopBlock, MakesHeldRegistersInPlaceAsTheirWordsSay) {
  struct State {
    uint32_t g[6];
    uint32_t icc;
  };
  struct Case {
    const char *name;
    std::vector<const char *> words; ///< the round, bne back before its last
    State start;
    void (*round)(State &);
  };
  const Case cases[] = {
      {"crc bit by bit",
       {"and %g2, 1, %g1", "addcc %g4, -1, %g4", "srl %g2, 1, %g2",
        "sub %g0, %g1, %g1", "and %g1, %g5, %g1", "bne", "xor %g2, %g1, %g2"},
       {{0, 0, 0x12345678, 0, 8, 0xedb88320u}, 0},
       [](State &s) {
         s.g[1] = s.g[2] & 1;
         s.icc = addIcc(s.g[4], 0xffffffffu);
         s.g[4] -= 1;
         s.g[2] >>= 1;
         s.g[1] = (0 - s.g[1]) & s.g[5];
         s.g[2] ^= s.g[1];
       }},
      {"subcc by a register, an add and a shift over their own",
       {"add %g1, %g2, %g1", "xor %g2, %g1, %g2", "subcc %g4, %g3, %g4",
        "bne", "sll %g1, 1, %g1"},
       {{0, 5, 0x9e3779b9u, 1, 6, 0}, 0},
       [](State &s) {
         s.g[1] += s.g[2];
         s.g[2] ^= s.g[1];
         s.icc = subIcc(s.g[4], s.g[3]);
         s.g[4] -= s.g[3];
         s.g[1] <<= 1;
       }},
      {"a negation whose carry an addx reads, and an orcc over its own",
       {"subcc %g0, %g1, %g1", "addx %g2, 0, %g2", "add %g1, 3, %g1",
        "orcc %g3, %g1, %g3", "subcc %g4, 1, %g4", "bne", "or %g0, %g0, %g0"},
       {{0, 0x7ffffffeu, 0, 0, 7, 0}, 0},
       [](State &s) {
         uint32_t carry = s.g[1] != 0;
         s.g[1] = 0 - s.g[1];
         s.g[2] += carry;
         s.g[1] += 3;
         s.g[3] |= s.g[1];
         s.icc = subIcc(s.g[4], 1);
         s.g[4] -= 1;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> words;
    uint32_t n = uint32_t(c.words.size());
    for (const char *w : c.words)
      words.push_back(std::string(w) == "bne"
                          ? 0x12800000u | ((0x400000u - (n - 2)) & 0x3fffffu)
                          : assemble(w));
    setLoop(words);
    setPhys(CodePage + 4 * n, 0); // unimp
    State want = c.start;
    unsigned rounds = 0;
    do {
      c.round(want);
      ++rounds;
    } while (!(want.icc & IccZ));
    for (unsigned r = 1; r < 6; ++r)
      __emu_setgpr(Cpu, r, c.start.g[r]);
    setIcc(Cpu, c.start.icc);
    Outcome out = runFromStart(Start + 1000000);
    EXPECT_EQ(out.Result, 0u);
    for (unsigned r = 1; r < 6; ++r)
      EXPECT_EQ(__emu_getgpr(Cpu, r), want.g[r]) << "%g" << r;
    EXPECT_EQ(iccOf(Cpu), want.icc);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + int64_t(n) * rounds);
    EXPECT_EQ(Cpu->pc, CodePage + 4 * n);
  }
}

// Two words before the loop, which then starts at CodePage + 8: the block
// from CodePage would end with the loop's branch back to its second
// word, running one round of it.
class BlockBeforeALoop : public LoopBlock {
protected:
  static constexpr uint32_t Head = CodePage + 8;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoopBlock::SetUp());
    setBody({assemble("ld [%g6 + %g1], %g3"), assemble("add %g2, %g3, %g2")});
  }

  /// The loop at Head with \p body before its counting words, after
  /// %g1 := 0 and %g2 += 1.
  void setBody(const std::vector<uint32_t> &body) {
    std::vector<uint32_t> words = {assemble("or %g0, 0, %g1"),
                                   assemble("add %g2, 1, %g2")};
    words.insert(words.end(), body.begin(), body.end());
    words.push_back(assemble("add %g1, 4, %g1"));
    words.push_back(assemble("subcc %g1, %g4, %g0"));
    // bne Head
    uint32_t back = CodePage + 4 * uint32_t(words.size());
    words.push_back(0x12800000 | ((Head - back) / 4 & 0x3fffff));
    words.push_back(assemble("add %g5, 1, %g5"));
    setLoop(words);
    setPhys(CodePage + 4 * uint32_t(words.size()), 0); // unimp
  }

  memory::CodeFragment *fragment(uint32_t pa) {
    return Rt->fragments->findFragment(int(Cpu->Super.CPUId), pa);
  }

  /// The registers after the two words and \p rounds rounds.
  Registers afterRounds(unsigned rounds) {
    Registers r = after(rounds, word);
    r.g2 += 1;
    return r;
  }

  void setRegisters(uint32_t rounds) {
    Registers initial;
    __emu_setgpr(Cpu, G1, 99);
    __emu_setgpr(Cpu, G2, initial.g2);
    __emu_setgpr(Cpu, G3, initial.g3);
    __emu_setgpr(Cpu, G4, 4 * rounds);
    __emu_setgpr(Cpu, G5, initial.g5);
    __emu_setgpr(Cpu, G6, Data);
  }
};

// The block ends before a loop that loads and falls into the loop's own
// block, linked once that is translated: every round runs there, and the
// way out and an event in a round leave exact registers, pc and steps.
TEST_F(BlockBeforeALoop, EndsAtTheLoopThatLoadsAndFallsIntoItsBlock) {
  memory::CodeFragment *before = translatedBlock();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->GuestBytes, 8u);
  Rt->translate(Head, Head, 1024);
  memory::CodeFragment *loop = fragment(Head);
  ASSERT_TRUE(loop && loop->Code.Data);
  EXPECT_EQ(before->NotTakenTarget, loop);
  EXPECT_EQ(loop->TakenTarget, loop);
  struct Case {
    int64_t nextEvent;
    uint32_t result, rounds, pc;
  } cases[] = {
      {Start + 1000000, 0, 9, Head + 24},
      // Room for the two words and three rounds, not for the fourth.
      {Start + 2 + RoundSteps * 4 - 1, 1, 3, Head},
      // Not even for the first round.
      {Start + 2 + RoundSteps - 1, 1, 0, Head},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nextEvent - Start);
    setRegisters(9);
    Outcome out = runBlock(before, Start, c.nextEvent);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(out.Result, c.result);
    expectRegisters(afterRounds(c.rounds));
    EXPECT_EQ(Cpu->pc, c.pc);
    EXPECT_EQ(Cpu->npc, c.pc + 4);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 2 + RoundSteps * c.rounds);
  }
}

// Until the loop has a block, the block's way out leaves translated code
// at the loop's start, after its two words.
TEST_F(BlockBeforeALoop, LeavesAtTheLoopWhileTheLoopHasNoBlock) {
  memory::CodeFragment *before = translatedBlock();
  ASSERT_NE(before, nullptr);
  memory::CodeFragment *loop = fragment(Head);
  EXPECT_TRUE(!loop || !loop->Code.Data);
  setRegisters(9);
  Outcome out = runBlock(before, Start, Start + 1000000);
  EXPECT_EQ(out.Result, 0u);
  expectRegisters(afterRounds(0));
  EXPECT_EQ(Cpu->pc, Head);
  EXPECT_EQ(Cpu->npc, Head + 4);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 2);
}

// A loop without a load or store keeps its first round in the block
// before it.
TEST_F(BlockBeforeALoop, KeepsTheFirstRoundOfALoopWithoutAccesses) {
  setBody({assemble("add %g2, %g1, %g2"), assemble("or %g1, 0, %g3")});
  memory::CodeFragment *before = translatedBlock();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->GuestBytes, 8u + 4 * RoundSteps);
}

// An access after an inner branch is emitted on both its ways, which take
// one copy of the entry; with more byte loads in the loop than copies, one
// looks its entry up. Every round reads the page the delay slot's xor
// leaves, the other page than the round's first load, alternating ways.
TEST_F(LoopBlock, AnAccessOnBothWaysOfAnInnerBranchReadsEachRoundsPage) {
  constexpr uint32_t Page = RamBase, OtherPage = RamBase + 0x3000;
  setLoop({assemble("ldub [%g6 + %g1], %g3"), assemble("add %g2, %g3, %g2"),
           assemble("andcc %g1, 1, %g0"),
           0x02800004, // be .+16, past the untaken way's two
           assemble("xor %g6, %g7, %g6"), assemble("ldsb [%g6 + %g1], %g3"),
           assemble("add %g2, %g3, %g2"), assemble("ldub [%g6 + %g1], %g3"),
           assemble("add %g2, %g3, %g2"), assemble("add %g1, 1, %g1"),
           assemble("subcc %g1, %g4, %g0"),
           0x12bffff5, // bne .-44
           assemble("add %g5, 1, %g5")});
  auto byte = [&](uint32_t page, uint32_t i) {
    return page == Page ? 10 + i : 0x80 + 3 * i;
  };
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t page : {Page, OtherPage})
      setPhys(page + 4 * i, byte(page, 4 * i) << 24 |
                                byte(page, 4 * i + 1) << 16 |
                                byte(page, 4 * i + 2) << 8 |
                                byte(page, 4 * i + 3));
  constexpr uint32_t Rounds = 9;
  uint32_t g2 = 7, g3 = 0, base = Page, steps = 0;
  for (uint32_t i = 0; i < Rounds; ++i) {
    g2 += byte(base, i);
    base ^= Page ^ OtherPage;
    if (i & 1)
      g2 += uint32_t(int32_t(int8_t(byte(base, i))));
    g3 = byte(base, i);
    g2 += g3;
    steps += i & 1 ? 13 : 11;
  }
  __emu_setgpr(Cpu, G1, 0);
  __emu_setgpr(Cpu, G2, 7);
  __emu_setgpr(Cpu, G4, Rounds);
  __emu_setgpr(Cpu, G5, 0);
  __emu_setgpr(Cpu, G6, Page);
  __emu_setgpr(Cpu, 7, Page ^ OtherPage);
  Outcome out = runFromStart(Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G1), Rounds);
  EXPECT_EQ(__emu_getgpr(Cpu, G2), g2);
  EXPECT_EQ(__emu_getgpr(Cpu, G3), g3);
  EXPECT_EQ(__emu_getgpr(Cpu, G5), Rounds);
  EXPECT_EQ(__emu_getgpr(Cpu, G6), base);
  EXPECT_EQ(Cpu->pc, CodePage + 52);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + steps);
}

// A loop inside an outer one: two words before it at CodePage (%g1 := 0,
// %g6 += 8), the loop at Head, then past it the outer round's words, which
// store %g2 at %o1, step %o1 down to %o2 and branch back to CodePage,
// counting in %o3. The loop's block takes the outer round in: its way out
// runs on to the outer branch, whose way back runs the two words and goes
// on at the head.
class OuterRound : public LoopBlock {
protected:
  static constexpr uint32_t Head = CodePage + 8, Out = Data + 0x400;
  static constexpr unsigned O1 = 9, O2 = 10, O3 = 11;
  static constexpr int64_t Far = Start + 1000000;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoopBlock::SetUp());
    setWords("add %g5, 1, %g5");
  }

  /// The code with \p slot as the loop's delay slot.
  void setWords(const char *slot) {
    setLoop({assemble("or %g0, 0, %g1"), assemble("add %g6, 8, %g6"),
             assemble("ld [%g6 + %g1], %g3"), assemble("add %g2, %g3, %g2"),
             assemble("add %g1, 4, %g1"), assemble("subcc %g1, %g4, %g0"),
             BneToStart, assemble(slot),
             assemble("st %g2, [%o1 + 0]"), assemble("add %o1, -4, %o1"),
             assemble("subcc %o1, %o2, %g0"),
             0x12bffff5, // bne CodePage
             assemble("add %o3, 1, %o3"), 0});
  }

  /// What the code does from Head with \p inner rounds of the loop and
  /// \p outer of the outer one, the next event at \p nextEvent: each round
  /// of the loop starts where the longest way from the head (a round and
  /// the outer round) fits before the event.
  struct Model {
    Registers r;
    uint32_t g6 = Data, o1 = 0, o3 = 0, icc = 0, pc = Head;
    int64_t steps = Start;
    uint32_t result = 1;
    std::vector<uint32_t> stored;
  };
  Model model(uint32_t inner, uint32_t outer, int64_t nextEvent) {
    Model m;
    m.o1 = Out + 4 * (outer - 1);
    m.icc = Entered;
    constexpr int64_t Longest = 6 + 5 + 2;
    for (;;) {
      if (m.steps + Longest > nextEvent)
        return m;
      m.r.g3 = word((m.g6 - Data + m.r.g1) / 4);
      m.r.g2 += m.r.g3;
      m.r.g1 += 4;
      m.icc = subIcc(m.r.g1, 4 * inner);
      if (SlotSetsIcc) {
        // addcc %g5, -1, %g5
        uint32_t r = m.r.g5 - 1;
        m.icc = (r >> 31) << 23 | uint32_t(r == 0) << 22 |
                uint32_t(m.r.g5 != 0) << 20;
      }
      m.r.g5 += SlotSetsIcc ? -1 : 1;
      m.steps += 6;
      if (m.r.g1 != 4 * inner)
        continue;
      m.stored.push_back(m.r.g2);
      m.o1 -= 4;
      m.icc = subIcc(m.o1, Out - 4);
      m.o3 += 1;
      m.steps += 5;
      if (m.o1 == Out - 4) {
        m.result = 0;
        m.pc = Head + 44;
        return m;
      }
      m.r.g1 = 0;
      m.g6 += 8;
      m.steps += 2;
    }
  }
  static constexpr uint32_t Entered = IccN | IccV;
  bool SlotSetsIcc = false;

  void setRegisters(uint32_t inner, uint32_t outer) {
    Registers initial;
    __emu_setgpr(Cpu, G1, 0);
    __emu_setgpr(Cpu, G2, initial.g2);
    __emu_setgpr(Cpu, G3, initial.g3);
    __emu_setgpr(Cpu, G4, 4 * inner);
    __emu_setgpr(Cpu, G5, initial.g5);
    __emu_setgpr(Cpu, G6, Data);
    __emu_setgpr(Cpu, O1, Out + 4 * (outer - 1));
    __emu_setgpr(Cpu, O2, Out - 4);
    __emu_setgpr(Cpu, O3, 0);
    for (uint32_t i = 0; i < outer; ++i)
      setPhys(Out + 4 * i, 0);
    setIcc(Cpu, Entered);
  }

  memory::CodeFragment *loopBlock() {
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    Rt->translate(Head, Head, 1024);
    memory::CodeFragment *f =
        Rt->fragments->findFragment(int(Cpu->Super.CPUId), Head);
    EXPECT_TRUE(f && f->Code.Data) << "no block";
    return f && f->Code.Data ? f : nullptr;
  }

  void expectModel(const Outcome &out, const Model &m, uint32_t outer) {
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(out.Result, m.result);
    expectRegisters(m.r);
    EXPECT_EQ(__emu_getgpr(Cpu, G6), m.g6);
    EXPECT_EQ(__emu_getgpr(Cpu, O1), m.o1);
    EXPECT_EQ(__emu_getgpr(Cpu, O3), m.o3);
    EXPECT_EQ(iccOf(Cpu), m.icc);
    EXPECT_EQ(Cpu->pc, m.pc);
    EXPECT_EQ(Cpu->npc, m.pc + 4);
    EXPECT_EQ(Cpu->Super.Super.Steps, m.steps);
    for (uint32_t i = 0; i < outer; ++i) {
      uint32_t v = 0;
      ASSERT_EQ(vorn_memoryReadPhys32(Ms, Out + 4 * (outer - 1 - i), &v), 0);
      EXPECT_EQ(v, i < m.stored.size() ? m.stored[i] : 0u) << i;
    }
  }
};

// The block covers the outer round and links its way out past it; every
// way out (the outer branch not taken, an event at a head reached by
// either way back) leaves exact registers, icc, stores, pc and steps.
TEST_F(OuterRound, RunsTheOuterRoundsInTheLoopsBlock) {
  memory::CodeFragment *f = loopBlock();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GuestBytesBefore, 8u);
  EXPECT_EQ(f->GuestBytes, 44u);
  EXPECT_EQ(f->TakenTarget, f);
  EXPECT_EQ(f->NotTakenTarget,
            Rt->fragments->findFragment(int(Cpu->Super.CPUId), Head + 44));
  struct Case {
    uint32_t inner, outer;
    int64_t nextEvent;
  } cases[] = {
      {3, 4, Far},
      {1, 5, Far},
      {3, 1, Far},
      // At the head of the first round, of the second after the entry,
      // right after the first outer way back and in the third outer round.
      {3, 4, Start + 12},
      {3, 4, Start + 6 + 12},
      {3, 4, Start + 3 * 6 + 7 + 12},
      {3, 4, Start + 2 * (3 * 6 + 7) + 2 * 6 + 12},
      {1, 5, Start + 2 * (6 + 7) + 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.inner << " " << c.outer << " "
                                    << c.nextEvent - Start);
    setRegisters(c.inner, c.outer);
    Outcome out = runBlock(f, Start, c.nextEvent);
    expectModel(out, model(c.inner, c.outer, c.nextEvent), c.outer);
  }
}

// Code after the loop that is not such a round leaves the loop's block as
// it was: its way out leaves after the loop's rounds.
TEST_F(OuterRound, TakesInNoRoundOfOtherCode) {
  struct Case {
    const char *what;
    uint32_t at, word;
  } cases[] = {
      {"an annulling outer branch", Head + 36, 0x32bffff5}, // bne,a CodePage
      {"a branch before the loop", CodePage, 0x10800004},   // ba .+16
      {"a word outside the held registers' rules", Head + 28,
       0x9b480000}, // rd %psr, %o5
      {"a transfer as the outer branch's delay slot", Head + 40,
       0x10800002}, // ba .+8
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    setWords("add %g5, 1, %g5");
    setPhys(c.at, c.word);
    memory::CodeFragment *f = loopBlock();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GuestBytesBefore, 0u);
    EXPECT_EQ(f->GuestBytes, 24u);
    setRegisters(3, 4);
    Outcome out = runBlock(f, Start, Far);
    EXPECT_EQ(out.Result, 0u);
    EXPECT_EQ(Cpu->pc, Head + 24);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), 3u);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3 * 6);
  }
}

// A loop whose delay slot sets icc again keeps icc in its slot: the outer
// round's way back puts the outer branch's icc there.
TEST_F(OuterRound, ALoopWithIccInItsSlotGetsTheOuterRoundsIcc) {
  SlotSetsIcc = true;
  setWords("addcc %g5, -1, %g5");
  memory::CodeFragment *f = loopBlock();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GuestBytesBefore, 8u);
  for (int64_t nextEvent :
       {Far, Start + 6 + 12, Start + 3 * 6 + 7 + 12, Start + 4 * 6 + 7 + 12}) {
    SCOPED_TRACE(nextEvent - Start);
    setRegisters(3, 4);
    Outcome out = runBlock(f, Start, nextEvent);
    expectModel(out, model(3, 4, nextEvent), 4);
  }
}

// A trap at the outer round's store sees the registers and the icc of the
// loop's last round; one at the load after an outer way back, those of
// the outer round.
TEST_F(OuterRound, ATrapInTheOuterRoundOrAfterItSeesItsState) {
  memory::CodeFragment *f = loopBlock();
  ASSERT_NE(f, nullptr);
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  // With one round, whose load looks its entry up first, and with two.
  for (uint32_t inner : {1u, 2u}) {
    SCOPED_TRACE(inner);
    setRegisters(inner, 3);
    __emu_setgpr(Cpu, O1, End);
    Outcome out = runBlock(f, Start, Far);
    EXPECT_NE(out.Trap, 0u);
    EXPECT_EQ(out.TrapPc, Head + 24);
    EXPECT_EQ(out.TrapPsr & 0x00f00000u, IccZ);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), inner);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + inner * 6 + 1);
  }

  setRegisters(2, 3);
  __emu_setgpr(Cpu, G6, End - 8);
  setPhys(End - 8, word(0));
  setPhys(End - 4, word(1));
  Outcome out = runBlock(f, Start, Far);
  EXPECT_NE(out.Trap, 0u);
  EXPECT_EQ(out.TrapPc, Head);
  EXPECT_EQ(out.TrapPsr & 0x00f00000u, subIcc(Out + 4, Out - 4));
  EXPECT_EQ(__emu_getgpr(Cpu, G1), 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G2), 7 + word(0) + word(1));
  EXPECT_EQ(__emu_getgpr(Cpu, G5), 2u);
  EXPECT_EQ(__emu_getgpr(Cpu, G6), End);
  EXPECT_EQ(__emu_getgpr(Cpu, O1), Out + 4);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 2 * 6 + 5 + 2 + 1);
}

// Unlinked, the loop leaves at its head after the first way back: the
// loop's own, or with one round a loop the outer round's, with its icc.
TEST_F(OuterRound, UnlinkedLeavesAtTheHeadAfterEitherWayBack) {
  for (uint32_t inner : {1u, 2u}) {
    SCOPED_TRACE(inner);
    memory::CodeFragment *f = loopBlock();
    ASSERT_NE(f, nullptr);
    f->unpatchTaken(*Rt->fragments, f);
    setRegisters(inner, 3);
    Outcome out = runBlock(f, Start, Far);
    int64_t steps = inner == 1 ? 6 + 5 + 2 : 6;
    Model m = model(inner, 3, Start + steps + 12);
    EXPECT_EQ(m.steps, Start + steps);
    // The way out of an unlinked slot.
    m.result = 0;
    expectModel(out, m, 3);
  }
}

// Where the outer round's icc moves (its compare, the ninth word from the
// head) belongs to that block alone: a loop translated next whose ninth
// word lies between its compare and its branch still branches on its own
// compare, with each of the ways it may keep icc (deferred to the compare,
// or in its slot when the delay slot sets icc again).
TEST_F(OuterRound, TheNextLoopBranchesOnItsOwnCompare) {
  constexpr uint32_t BneNineBack = 0x12bffff7; // bne .-36
  for (const char *slot : {"add %g5, 1, %g5", "addcc %g5, 1, %g5"}) {
    SCOPED_TRACE(slot);
    setWords("add %g5, 1, %g5");
    ASSERT_NE(loopBlock(), nullptr);
    setLoop({assemble("add %g1, 4, %g1"), assemble("subcc %g1, %g4, %g0"),
             assemble("add %g2, 1, %g2"), assemble("add %g3, 2, %g3"),
             assemble("add %g5, 3, %g5"), assemble("add %g3, 1, %g3"),
             assemble("add %g2, 2, %g2"), assemble("add %g5, 1, %g5"),
             assemble("add %g2, 3, %g2"), BneNineBack, assemble(slot), 0});
    for (uint32_t rounds : {1u, 4u}) {
      SCOPED_TRACE(rounds);
      setIcc(Cpu, IccN | IccV);
      Outcome out = runLoop(Data, rounds, Far);
      EXPECT_EQ(out.Result, 0u);
      EXPECT_EQ(__emu_getgpr(Cpu, G1), 4 * rounds);
      EXPECT_EQ(__emu_getgpr(Cpu, G2), 7 + 6 * rounds);
      EXPECT_EQ(__emu_getgpr(Cpu, G3), 3 * rounds);
      EXPECT_EQ(__emu_getgpr(Cpu, G5), 5 * rounds);
      EXPECT_EQ(Cpu->pc, CodePage + 44);
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + 11 * int64_t(rounds));
    }
  }
}

// So does a block of straight code translated next whose compare's icc
// only the call outs up to the next compare read: a device load at its
// ninth word, and a trap there, see that compare's icc. The second run's
// store finds its page in the ATC and calls nothing.
TEST_F(OuterRound, TheNextBlocksCallOutsSeeItsOwnCompare) {
  std::vector<uint32_t> words = {assemble("subcc %g0, %g1, %g0")};
  for (int k = 0; k < 6; ++k)
    words.push_back(assemble("add %g2, 1, %g2"));
  for (const char *text : {"st %g4, [%g5 + 0]", "ldub [%g6 + 0], %g1",
                           "sll %g1, 24, %g3", "subcc %g3, 0, %g0"})
    words.push_back(assemble(text));
  words.push_back(0); // unimp
  std::vector<uint32_t> seen;
  Dev->OnRead = [&] { seen.push_back(iccOf(Cpu)); };
  for (uint32_t load : {translatedtest::DeviceBase, translatedtest::Unmapped}) {
    SCOPED_TRACE(load);
    setWords("add %g5, 1, %g5");
    ASSERT_NE(loopBlock(), nullptr);
    setLoop(words);
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    memory::CodeFragment *f = translatedBlock();
    Outcome out;
    for (int run = 0; run < 2; ++run) {
      seen.clear();
      __emu_setgpr(Cpu, G1, 5);
      __emu_setgpr(Cpu, G5, Data);
      __emu_setgpr(Cpu, G6, load);
      setIcc(Cpu, IccZ);
      out = runBlock(f, Start, Far);
    }
    if (load == translatedtest::DeviceBase) {
      EXPECT_EQ(seen, std::vector<uint32_t>{subIcc(0, 5)});
      EXPECT_EQ(out.Trap, 0u);
      continue;
    }
    EXPECT_NE(out.Trap, 0u);
    EXPECT_EQ(out.TrapPc, CodePage + 32);
    EXPECT_EQ(out.TrapPsr & 0x00f00000u, subIcc(0, 5));
  }
}

// A load into a register of its own address, as a walk along a chain of
// indices makes, reads each round's element at the address of the index
// before: the address is made before the value takes its register.
TEST_F(LoopBlock, ALoadIntoARegisterOfItsAddressWalksAChain) {
  setLoop({assemble("ldub [%g1 + %g6], %g1"), assemble("subcc %g1, 0, %g0"),
           0x12bffffe, // bne .-8
           assemble("add %g5, 1, %g5")});
  // 5 -> 9 -> 2 -> 14 -> 0.
  uint8_t next[16] = {};
  next[5] = 9, next[9] = 2, next[2] = 14, next[14] = 0;
  for (uint32_t i = 0; i < 4; ++i)
    setPhys(Data + 4 * i, uint32_t(next[4 * i]) << 24 |
                              uint32_t(next[4 * i + 1]) << 16 |
                              uint32_t(next[4 * i + 2]) << 8 | next[4 * i + 3]);
  __emu_setgpr(Cpu, G1, 5);
  __emu_setgpr(Cpu, G5, 0);
  __emu_setgpr(Cpu, G6, Data);
  Outcome out = runFromStart(Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G1), 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G5), 4u);
  EXPECT_EQ(Cpu->pc, CodePage + 16);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 4 * 4);
}

// A load of the byte that the round's load before the branch read, in the
// branch's delay slot, takes that load's ATC hit; where that load missed
// (its page not yet in the ATC, the device) it reads by its own lookup.
// The stride in a register keeps the loop out of page runs.
TEST_F(LoopBlock, ALoadInTheDelaySlotOfTheByteJustLoadedReadsItAgain) {
  setLoop({assemble("add %g5, %g3, %g5"), assemble("add %g1, %g4, %g1"),
           assemble("ldsb [%g1 + 0], %g2"), assemble("subcc %g2, 0, %g0"),
           BneToStart, assemble("ldub [%g1 + 0], %g3")});
  const uint8_t text[] = {0x41, 0xc3, 0x7f, 0x80, 0x05, 0xff, 0x21, 0};
  constexpr uint32_t Rounds = sizeof text;
  auto setByte = [&](uint32_t pa, uint8_t b) {
    unsigned shift = 8 * (3 - (pa & 3));
    setPhys(pa & ~3u, (phys(pa & ~3u) & ~(0xffu << shift)) | b << shift);
  };
  // Within a page, and from one page to the next.
  for (uint32_t start : {Data, Data + 0xffc}) {
    SCOPED_TRACE(start);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < Rounds; ++i) {
      setByte(start + 1 + i, text[i]);
      sum += i + 1 < Rounds ? text[i] : 0;
    }
    __emu_setgpr(Cpu, G1, start);
    __emu_setgpr(Cpu, G3, 0);
    __emu_setgpr(Cpu, G4, 1);
    __emu_setgpr(Cpu, G5, 0);
    Outcome out = runFromStart(Start + 1000000);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G1), start + Rounds);
    EXPECT_EQ(__emu_getgpr(Cpu, G2), 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G3), 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), sum);
    EXPECT_EQ(Cpu->pc, CodePage + 24);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 6 * Rounds);
  }
  // At the device each load reads: two reads a round, of one size, until
  // the device answers 0.
  Dev->Seen.clear();
  for (uint64_t &cell : Dev->Cells)
    cell = 0x41414141;
  Dev->OnRead = [&] {
    if (Dev->Seen.size() >= 5)
      for (uint64_t &cell : Dev->Cells)
        cell = 0;
  };
  __emu_setgpr(Cpu, G1, translatedtest::DeviceBase + 0x10);
  Outcome out = runFromStart(Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  ASSERT_GE(Dev->Seen.size(), 4u);
  ASSERT_EQ(Dev->Seen.size() % 2, 0u);
  for (size_t k = 0; k < Dev->Seen.size(); k += 2) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(Dev->Seen[k].Write);
    EXPECT_FALSE(Dev->Seen[k + 1].Write);
    EXPECT_EQ(Dev->Seen[k].Size, Dev->Seen[0].Size);
    EXPECT_EQ(Dev->Seen[k + 1].Size, Dev->Seen[0].Size);
    EXPECT_EQ(Dev->Seen[k].Offset, Dev->Seen[k + 1].Offset);
    EXPECT_EQ(Dev->Seen[k].Offset, Dev->Seen[0].Offset + k / 2);
  }
  EXPECT_EQ(__emu_getgpr(Cpu, G2), 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G3), 0u);
  EXPECT_EQ(Cpu->Super.Super.Steps,
            Start + 6 * int64_t(Dev->Seen.size() / 2));
}

} // namespace
} // namespace bttest::loop_block
} // namespace vorn

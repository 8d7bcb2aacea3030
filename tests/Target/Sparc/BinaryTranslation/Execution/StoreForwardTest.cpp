//===- StoreForwardTest.cpp - A loop's load of the word it stores back ----===//
//
// A loop that loads a word, adds to it and stores it back each round takes
// the loaded value from the stored register in the rounds after the
// first. Each case here makes memory differ from that register where the
// interpreter would see the difference: a device whose register answers
// other than what was written, a device read between the store and the
// next load that writes the word as another processor would, a block of
// the same page, linked to the loop, that writes the word between two runs
// of the loop, and a word whose read and write entries hold two pages.
// Every round must load what memory holds. A table of
// rounds shows which loads the translator forwards at all.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/SparcLifecycle.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"

#include <vector>

namespace vorn {
namespace bttest {
namespace storeforward {

constexpr unsigned G1 = 1, G2 = 2, G3 = 3, G5 = 5, G6 = 6, G7 = 7;
constexpr int64_t Start = 1000;
constexpr uint32_t Counter = RamBase + 0x1000;
constexpr uint32_t Device = translatedtest::DeviceBase;
constexpr uint32_t BneToStart = 0x12bffffc; // bne .-16

class StoreForward : public EmittedCodeBoard {
protected:
  /// %g3 = [%g6] + %g1; [%g6] = %g3; %g1 += 1, for %g5 rounds, the store
  /// followed by \p between.
  void setLoop(const std::vector<uint32_t> &between) {
    std::vector<uint32_t> words = {assemble("ld [%g6 + 0], %g3"),
                                   assemble("add %g3, %g1, %g3"),
                                   assemble("st %g3, [%g6 + 0]")};
    words.insert(words.end(), between.begin(), between.end());
    words.push_back(assemble("subcc %g5, 1, %g5"));
    // bne back to the start, from the word before the delay slot.
    words.push_back(BneToStart - uint32_t(between.size()));
    words.push_back(assemble("add %g1, 1, %g1"));
    for (uint32_t i = 0; i < words.size(); ++i)
      setPhys(CodePage + 4 * i, words[i]);
    LoopEnd = CodePage + 4 * uint32_t(words.size());
    setPhys(LoopEnd, 0); // unimp
  }

  Outcome runLoop(uint32_t counter, uint32_t rounds) {
    __emu_setgpr(Cpu, G1, 1);
    __emu_setgpr(Cpu, G5, rounds);
    __emu_setgpr(Cpu, G6, counter);
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    return runBlock(translatedBlock(), Start, Start + 1000000);
  }

  uint32_t LoopEnd = 0;
};

// The device adds 100 to what each store writes: every round reads it back
// from the device and stores to it.
TEST_F(StoreForward, ADeviceWordIsReadAndWrittenEveryRound) {
  setLoop({});
  Dev->Cells[0] = 5;
  Dev->OnWrite = [&] { Dev->Cells[0] += 100; };
  constexpr uint32_t Rounds = 6;
  Outcome out = runLoop(Device, Rounds);
  EXPECT_EQ(out.Trap, 0u);
  uint32_t word = 5;
  std::vector<uint64_t> written;
  for (uint32_t i = 1; i <= Rounds; ++i) {
    word += i;
    written.push_back(word);
    word += 100;
  }
  std::vector<uint64_t> seen;
  unsigned reads = 0;
  for (const translatedtest::DeviceAccess &a : Dev->Seen)
    if (a.Write)
      seen.push_back(a.Value);
    else
      ++reads;
  EXPECT_EQ(reads, Rounds);
  EXPECT_EQ(seen, written);
  EXPECT_EQ(__emu_getgpr(Cpu, G3), written.back());
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 6 * Rounds);
}

// A device read after the store writes the counter in RAM, as another
// processor or a DMA would: the next round loads what it wrote.
TEST_F(StoreForward, AWordWrittenDuringACallOutIsLoadedAfterIt) {
  setLoop({assemble("ld [%g7 + 0], %g2")});
  cacheBothWays(Counter);
  setPhys(Counter, 10);
  unsigned reads = 0;
  Dev->OnRead = [&] {
    if (++reads == 3)
      setPhys(Counter, 1000);
  };
  __emu_setgpr(Cpu, G7, Device);
  constexpr uint32_t Rounds = 5;
  Outcome out = runLoop(Counter, Rounds);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(reads, Rounds);
  // Rounds 1 to 3 add 1, 2 and 3 to 10; the fourth and fifth 4 and 5 to
  // 1000.
  EXPECT_EQ(phys(Counter), 1000u + 4 + 5);
  EXPECT_EQ(__emu_getgpr(Cpu, G3), 1009u);
}

// The word's page mapped anew without a flush: the read part holds the
// new host page, the write part the old one, so that the stores leave the
// word that each round loads as it was.
TEST_F(StoreForward, AWordStoredToAnotherPageThanItIsReadFromIsLoadedEachRound) {
  setLoop({});
  constexpr uint32_t Old = Counter + 0x2000;
  cacheBothWays(Counter);
  cacheBothWays(Old);
  vorn_AtcEntry &written = *emu__atcWriteLookup(atc(), Counter);
  const vorn_AtcEntry &old = *emu__atcWriteLookup(atc(), Old);
  atcSetPage(written, Counter & ~0xfffu, old.PageData);
  written.Pa = old.Pa;
  setPhys(Counter, 10);
  setPhys(Old, 500);
  constexpr uint32_t Rounds = 5;
  Outcome out = runLoop(Counter, Rounds);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G3), 10u + Rounds);
  EXPECT_EQ(phys(Counter), 10u);
  EXPECT_EQ(phys(Old), 10u + Rounds);
}

// After the loop another block of its page zeroes the counter and runs the
// loop again through their links, with no call out between: the first
// round of the loop's second run loads the zero.
TEST_F(StoreForward, ALinkedEntryIntoTheLoopLoadsTheWordFirst) {
  setLoop({});
  // Past the loop: [%g6] = 0; %g5 = 3; while (--%g2) the loop again.
  uint32_t after = LoopEnd;
  uint32_t back = 0x12800000u | ((uint32_t(CodePage - (after + 8)) >> 2) &
                                 0x3fffff); // bne CodePage
  std::vector<uint32_t> words = {assemble("st %g0, [%g6 + 0]"),
                                 assemble("subcc %g2, 1, %g2"), back,
                                 assemble("or %g0, 3, %g5"), 0};
  for (uint32_t i = 0; i < words.size(); ++i)
    setPhys(after + 4 * i, words[i]);
  cacheBothWays(Counter);
  setPhys(Counter, 50);
  __emu_setgpr(Cpu, G1, 1);
  __emu_setgpr(Cpu, G2, 2);
  __emu_setgpr(Cpu, G5, 4);
  __emu_setgpr(Cpu, G6, Counter);
  Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
  memory::CodeFragment *loop = translatedBlock();
  Rt->translate(after, after, 1024);
  memory::CodeFragment *zeroing =
      Rt->fragments->findFragment(int(Cpu->Super.CPUId), after);
  ASSERT_TRUE(loop && zeroing && zeroing->Code.Data);
  ASSERT_EQ(loop->NotTakenTarget, zeroing) << "the blocks are not linked";
  ASSERT_EQ(zeroing->TakenTarget, loop) << "the blocks are not linked";
  Outcome out = runBlock(loop, Start, Start + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  // The first run adds 1 to 4 to 50 and the block zeroes it; the second
  // adds 5 to 7 to 0, and the block zeroes it again.
  EXPECT_EQ(__emu_getgpr(Cpu, G3), 5u + 6 + 7);
  EXPECT_EQ(phys(Counter), 0u);
  EXPECT_EQ(Cpu->pc, after + 16);
}

// Which loads take the stored value: a table of rounds, the load first,
// the branch back the last word but one.
TEST_F(StoreForward, OnlyALoadNothingCanChangeTheWordBeforeTakesTheStore) {
  struct Case {
    const char *what;
    std::vector<const char *> between; ///< after the store
    int forwarded;                      ///< the load's position, or -1
  };
  const Case cases[] = {
      {"nothing between", {}, 0},
      {"a load and arithmetic", {"ld [%g7 + 4], %g2", "sll %g2, 2, %g2"}, 0},
      {"a store through another register", {"st %g2, [%g7 + 0]"}, -1},
      {"a byte store into the word", {"stb %g2, [%g6 + 3]"}, -1},
      {"a swap", {"swap [%g7 + 0], %g2"}, -1},
      {"the base changed", {"xor %g6, 4, %g6"}, -1},
      {"the stored register changed", {"add %g3, 1, %g3"}, -1},
      {"a call out that may trap", {"udiv %g2, %g7, %g2"}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> between;
    for (const char *text : c.between)
      between.push_back(assemble(text));
    setLoop(between);
    std::vector<uint32_t> words;
    for (uint32_t a = CodePage; a < LoopEnd; a += 4)
      words.push_back(phys(a));
    emugen::BTTargetInfo::StoreForwards forwards;
    emugen::BTTargetInfo::storeForwardsOf(words.data(),
                                          unsigned(words.size()), forwards);
    if (c.forwarded < 0) {
      EXPECT_EQ(forwards.count, 0u);
      continue;
    }
    ASSERT_EQ(forwards.count, 1u);
    EXPECT_EQ(forwards.at[0].load, unsigned(c.forwarded));
    EXPECT_EQ(forwards.at[0].value, G3);
  }
}

} // namespace storeforward
} // namespace bttest
} // namespace vorn

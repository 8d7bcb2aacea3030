//===- SparcAsiTest.cpp - Dispatch of alternate-space accesses ------------===//

#include "SparcTestSupport.h"

#include "Support/EventTestSupport.h"
#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcMemoryHandlers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

// Sends alternate-space accesses to recording handlers on space 0x20 and checks both the
// transactions built and the values handed back. A test sets Answer and SetFlags before the
// access, since the handlers reply with them, and reads Seen afterwards. These are globals because
// the handlers are plain functions that ignore their object argument, and SetUp resets all three
// for each test. Other spaces keep the default handlers, which the tests of unanswered accesses
// rely on.
std::vector<vorn_MemTransaction> Seen;
uint64_t Answer = 0;
uint32_t SetFlags = 0;
uint32_t PageWord = 0;

void recordRead(void *, vorn_MemTransaction *mt) {
  // The copy is taken before the reply is written, so Seen holds the transaction as the caller
  // sent it.
  Seen.push_back(*mt);
  mt->Value = Answer;
  mt->Flags |= SetFlags;
}
void recordWrite(void *, vorn_MemTransaction *mt) {
  Seen.push_back(*mt);
  mt->Flags |= SetFlags;
}
void recordProbe(void *, vorn_MemTransaction *mt) {
  Seen.push_back(*mt);
  mt->Page = &PageWord;
}

class SparcAsiTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The defaults go in first so that they cannot replace the recorders set below.
    sparc::installDefaultAsiHandlers(Cpu.get());
    Cpu->asi_handler[0][0x20] = recordRead;
    Cpu->asi_handler[1][0x20] = recordWrite;
    Cpu->asi_probe_handler[0x20] = recordProbe;
    emu__sparcSetPsr(Cpu.get(), PsrS | PsrEt);
    Seen.clear();
    Answer = 0;
    SetFlags = 0;
  }
  CpuPtr Cpu = newCpu();
};

TEST_F(SparcAsiTest, ReadsAndWritesReachTheirHandlerWithTheLockBits) {
  Answer = 0x1234567890ABCDEFull;
  // The handler answers 64 bits whatever the size; the caller keeps the low part, here 0xEF of
  // 0x1234567890ABCDEF.
  EXPECT_EQ(emu__sparcAsiRead8(Cpu.get(), 0x100, 0x20), 0xEFu);
  EXPECT_EQ(emu__sparcAsiRead16(Cpu.get(), 0x100, 0x20), 0xCDEFu);
  EXPECT_EQ(emu__sparcAsiRead32(Cpu.get(), 0x100, 0x20), 0x90ABCDEFu);
  EXPECT_EQ(emu__sparcAsiLockingRead32(Cpu.get(), 0x104, 0x20), 0x90ABCDEFu);
  emu__sparcAsiWrite16(Cpu.get(), 0x108, 0xBEEF, 0x20);
  emu__sparcAsiUnlockingWrite32(Cpu.get(), 0x10C, 0xFEEDFACE, 0x20);
  ASSERT_EQ(Seen.size(), 6u);
  // Size is the log2 of the byte count: 0 for a byte, 2 for a word.
  EXPECT_EQ(Seen[0].Size, 0u);
  EXPECT_EQ(Seen[2].Size, 2u);
  // A plain access carries both lock bits, a locking read only the first and an unlocking write
  // only the second, so such a pair spans one locked sequence.
  EXPECT_EQ(Seen[2].Flags, voMT_Lock | voMT_Unlock | MTSupervisor);
  EXPECT_EQ(Seen[3].Flags, voMT_Lock | MTSupervisor);
  EXPECT_EQ(Seen[3].Va, 0x104u);
  EXPECT_EQ(Seen[3].Pa, 0x104u);
  EXPECT_EQ(Seen[4].Value, 0xBEEFu);
  EXPECT_EQ(Seen[5].Flags, voMT_Unlock | MTSupervisor);
  EXPECT_EQ(Cpu->AsiReads, 4u);
  EXPECT_EQ(Cpu->AsiWrites, 2u);
  emu__sparcSetPsr(Cpu.get(), PsrEt);
  emu__sparcAsiRead32(Cpu.get(), 0x100, 0x20);
  EXPECT_EQ(Seen.back().Flags, voMT_Lock | voMT_Unlock) << "user mode";
}

TEST_F(SparcAsiTest, DoubleWordsSwapOnlyInThePlainForms) {
  Answer = 0x1111111122222222ull;
  // The plain form exchanges the two 32-bit halves of the handler's value, while the locking form
  // passes it through unchanged.
  EXPECT_EQ(emu__sparcAsiRead64(Cpu.get(), 0x100, 0x20), 0x2222222211111111ull);
  EXPECT_EQ(emu__sparcAsiLockingRead64(Cpu.get(), 0x100, 0x20),
            0x1111111122222222ull);
  emu__sparcAsiWrite64(Cpu.get(), 0x100, 0xAAAAAAAABBBBBBBBull, 0x20);
  EXPECT_EQ(Seen.back().Value, 0xBBBBBBBBAAAAAAAAull);
  emu__sparcAsiUnlockingWrite64(Cpu.get(), 0x100, 0xAAAAAAAABBBBBBBBull, 0x20);
  EXPECT_EQ(Seen.back().Value, 0xAAAAAAAABBBBBBBBull);
}

TEST_F(SparcAsiTest, AHandlerAsksForRebinding) {
  SetFlags = MTRebind;
  emu__sparcAsiWrite32(Cpu.get(), 0, 1, 0x20);
  EXPECT_EQ(Cpu->RebindNeeded, 1u);
  SetFlags = 0;
  // The flag follows the latest access: one whose handler does not ask for rebinding clears it
  // again.
  emu__sparcAsiRead32(Cpu.get(), 0, 0x20);
  EXPECT_EQ(Cpu->RebindNeeded, 0u);
}

TEST_F(SparcAsiTest, AnUnassignedAsiReachesTheDefaultAndIsCounted) {
  eventtest::LogCapture log;
  emu__sparcAsiRead32(Cpu.get(), 0x100, 0x7F);
  EXPECT_EQ(Cpu->AsiReads, 1u);
  EXPECT_EQ(log.count(voLL_Error, "invalid asi read handler: pc = 0x00000000"),
            1u);
  EXPECT_EQ(emu__memoryProbeAsiPage(Cpu.get(), 0x100, 0x7F), nullptr);
}

// The processor's transaction last carried a fetched word; a read that no
// handler answers must not return it, since interpreted and translated runs
// leave different words there.
TEST_F(SparcAsiTest, AReadThatNothingAnswersGivesZero) {
  eventtest::LogCapture log;
  struct Case {
    uint32_t asi;
    const char *why;
  } cases[] = {{0x7F, "an unassigned space"},
               {0x0A, "user data without memAccess"},
               {0x0B, "supervisor data without memAccess"},
               {0x09, "supervisor instructions without memAccess"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    for (unsigned size = 0; size < 4; ++size) {
      // Refilled before each read, with a nonzero low byte, so that a leftover would show at every
      // size.
      Cpu->MT.Value = 0xAE102007AE102007ull;
      EXPECT_EQ(kvorn__sparcAsiRead(Cpu.get(), 0x40014000, size, c.asi), 0u)
          << "size " << size;
    }
  }
  // Three spaces lack memAccess and each is read in four sizes, 3 * 4 = 12; space 0x7F fails with
  // another message.
  EXPECT_EQ(log.count(voLL_Error, "memAccess is not connected"), 12u);
}

TEST_F(SparcAsiTest, PageProbesUseATransactionOfTheirOwn) {
  // A marker in the processor's own transaction, which the probe must leave as it was.
  Cpu->MT.Va = 0x5555;
  EXPECT_EQ(emu__memoryProbeAsiPage(Cpu.get(), 0x40000010, 0x20), &PageWord);
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Flags, voMT_Probe | 0x18000u | MTSupervisor);
  EXPECT_EQ(Seen[0].Size, 2u);
  EXPECT_EQ(Seen[0].InitiatorType, voIT_Cpu);
  EXPECT_EQ(Seen[0].Initiator, object(Cpu.get()));
  EXPECT_EQ(Cpu->MT.Va, 0x5555u);
}

} // namespace

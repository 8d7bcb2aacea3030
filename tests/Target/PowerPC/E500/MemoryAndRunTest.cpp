//===- MemoryAndRunTest.cpp - ATCs, split accesses, time base, run edges --===//
//
// The translation caches (empty entries never hit, one cache per privilege
// level), a split store that faults on its lowest byte, the time base at
// chosen cycle counts, and the edges of a run: an empty run, falling off
// the end of a page, a halted processor, and the MAS0 proposal of an
// instruction TLB error.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/MemoryPath.h"

#include <cstring>

namespace vorn {
namespace e500test::memory_and_run {
namespace {

constexpr uint32_t Vectors = 0x00080000;

class E500MemoryAndRun : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Own->ivpr = Vectors;
    for (unsigned i = 0; i < 16; ++i)
      Own->ivor[i] = 0x100 * i;
    Cpu->msr = MsrME;
  }
  void atCycle(uint64_t c) { Cpu->Super.Super.Steps = int64_t(c); }
};

TEST_F(E500MemoryAndRun, AnEmptyEntryNeverHits) {
  poke(0x0, 0x01020304);
  poke(0x4, 0x05060708);
  poke(0x8, 0x090A0B0C);
  poke(0xC, 0x0D0E0F10);
  // Every read entry empty but pointing at a page of 0xEE bytes.
  static unsigned char decoy[4096];
  std::memset(decoy, 0xEE, sizeof decoy);
  // An empty entry whose page data is a decoy, which no read may use.
  auto emptyOver = [](uint8_t *page) {
    vorn_AtcEntry e{};
    e.Tag = AtcEmptyTag;
    e.PageData = page;
    return e;
  };
  vorn_ATC *atc = &Cpu->atc[0];
  for (vorn_AtcEntry &e : atc->readEntries) {
    e.Tag = AtcEmptyTag;
    e.PageData = decoy;
  }
  EXPECT_EQ(emu__memoryRead8(Cpu, atc, 0x8), 0x09u);
  for (vorn_AtcEntry &e : atc->readEntries)
    e = emptyOver(decoy);
  EXPECT_EQ(emu__memoryRead16(Cpu, atc, 0x8), 0x090Au);
  for (vorn_AtcEntry &e : atc->readEntries)
    e = emptyOver(decoy);
  EXPECT_EQ(emu__memoryRead32(Cpu, atc, 0x8), 0x090A0B0Cu);
  for (vorn_AtcEntry &e : atc->readEntries)
    e = emptyOver(decoy);
  EXPECT_EQ(emu__memoryRead64(Cpu, atc, 0x8), 0x090A0B0C0D0E0F10ull);
}

TEST_F(E500MemoryAndRun, ProblemStateUsesItsOwnCache) {
  poke(0x2000, 42);
  setReg(4, 0x2000);
  load(0x1000, {"lwz r3,0(r4)"});
  load(0x1100, {"lwz r5,0(r4)"});
  setPc(0x1000);
  step(1);
  vorn_AtcEntry &sup = Cpu->atc[0].readEntries[atcSlot(0x2000)];
  vorn_AtcEntry &user = Cpu->atc[1].readEntries[atcSlot(0x2000)];
  EXPECT_EQ(sup.Tag, 0x2000u);
  EXPECT_EQ(user.Tag, AtcEmptyTag);
  Cpu->msr = MsrME | MsrPR;
  setPc(0x1100);
  step(1);
  EXPECT_EQ(reg(5), 42u);
  EXPECT_EQ(user.Tag, 0x2000u);
  EXPECT_EQ(sup.Tag, 0x2000u);
}

TEST_F(E500MemoryAndRun, ASplitStoreFaultingOnItsLowestByteWroteTheOthers) {
  // 4 KiB at 0x20001000 onto 0x5000; 0x20000FFF has no entry.
  setTlb1(2, 0x80000100, 0x20001000, 0x00005000 | 0x3F);
  poke(0x5000, 0xAAAAAAAA);
  setReg(4, 0x20000FFF);
  setReg(5, 0x11223344);
  load(0x1000, {"stw r5,0(r4)"});
  setPc(0x1000);
  step(1);
  EXPECT_EQ(pc(), Vectors + 0xD00);
  EXPECT_EQ(Own->dear, 0x20000FFFu);
  EXPECT_EQ(Own->esr, EsrST);
  EXPECT_EQ(peek(0x5000), 0x223344AAu);
}

TEST_F(E500MemoryAndRun, TimeBaseAtChosenCycles) {
  Cpu->ClockDivisor = 12;
  Cpu->tbWrittenAtCycle = 0;
  Cpu->tbl = Cpu->tbu = 0;
  atCycle(25);
  EXPECT_EQ(spr_get(Cpu, 268), 2u);
  spr_set(Cpu, 284, 100);
  EXPECT_EQ(Cpu->tbWrittenAtCycle, 25u);
  atCycle(37);
  EXPECT_EQ(spr_get(Cpu, 268), 101u);
  EXPECT_EQ(spr_get(Cpu, 269), 0u);
  // The high word alone; the low word keeps what the update stored.
  spr_set(Cpu, 285, 7);
  EXPECT_EQ(spr_get(Cpu, 269), 7u);
  EXPECT_EQ(spr_get(Cpu, 268), 101u);
  // The read numbers do not write, the write numbers read 0.
  spr_set(Cpu, 268, 5);
  spr_set(Cpu, 269, 5);
  EXPECT_EQ(spr_get(Cpu, 268), 101u);
  EXPECT_EQ(spr_get(Cpu, 269), 7u);
  EXPECT_EQ(spr_get(Cpu, 284), 0u);
  EXPECT_EQ(spr_get(Cpu, 285), 0u);
}

TEST_F(E500MemoryAndRun, AnUpdateKeepsTheFractionOfATick) {
  Cpu->ClockDivisor = 12;
  Cpu->tbWrittenAtCycle = 0;
  Cpu->tbl = Cpu->tbu = 0;
  atCycle(25);
  emu__updateTimeBase(Cpu);
  EXPECT_EQ(Cpu->tbl, 2u);
  EXPECT_EQ(Cpu->tbWrittenAtCycle, 25u);
  atCycle(36);
  EXPECT_EQ(spr_get(Cpu, 268), 2u);
}

TEST_F(E500MemoryAndRun, AHid0WriteChangesTheRateAtOnce) {
  // 500 MHz over a time-base clock of 83333333 Hz is 6.
  Own->TBClock = 83333333;
  spr_set(Cpu, 1008, 0);
  Cpu->ClockDivisor = 12;
  Cpu->tbWrittenAtCycle = 0;
  Cpu->tbl = Cpu->tbu = 0;
  atCycle(120);
  EXPECT_EQ(spr_get(Cpu, 268), 10u);
  spr_set(Cpu, 1008, 0x2000);
  EXPECT_EQ(Cpu->ClockDivisor, 6u);
  EXPECT_EQ(spr_get(Cpu, 268), 20u);
}

TEST_F(E500MemoryAndRun, ARunToTheCurrentStepExecutesNothing) {
  load(0x1000, {"addi r3,r0,1"});
  setPc(0x1000);
  int64_t before = steps();
  EXPECT_EQ(step(0), voCER_Normal);
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(reg(3), 0u);
  EXPECT_EQ(pc(), 0x1000u);
}

TEST_F(E500MemoryAndRun, ExecutionFallsThroughToTheNextPage) {
  load(0x1FF8, {"addi r3,r0,1", "addi r4,r0,2", "addi r5,r0,3",
                "addi r6,r0,4"});
  setPc(0x1FF8);
  uint64_t crossings = Cpu->Super.Stats.EndOfPageFallthroughs;
  int64_t before = steps();
  step(4);
  EXPECT_EQ(reg(6), 4u);
  EXPECT_EQ(pc(), 0x2008u);
  EXPECT_EQ(steps() - before, 4);
  EXPECT_EQ(Cpu->Super.Stats.EndOfPageFallthroughs - crossings, 1u);
}

TEST_F(E500MemoryAndRun, TheIllegalWordCostsOneStep) {
  load(0x1000, {"0x00000000"});
  setPc(0x1000);
  int64_t before = steps();
  step(1);
  EXPECT_EQ(steps() - before, 1);
  EXPECT_EQ(pc(), Vectors + 0x600);
  EXPECT_EQ(Own->esr, EsrPIL);
  EXPECT_EQ(Cpu->srr[0], 0x1000u);
}

TEST_F(E500MemoryAndRun, AHaltedProcessor) {
  load(0x1000, {"addi r3,r0,1"});
  setPc(0x1000);
  Cpu->Super.State = voCS_Halted;
  int64_t before = steps();
  EXPECT_EQ(step(100), voCER_Halt);
  EXPECT_EQ(steps(), before);
  Cpu->Super.StickyFlags |= voSF_KeepRunningWhenHalted;
  int64_t idle = Cpu->Super.IdleSteps;
  EXPECT_EQ(step(100), voCER_Halt);
  EXPECT_EQ(steps(), before + 101);
  EXPECT_EQ(Cpu->Super.IdleSteps - idle, 100);
  EXPECT_EQ(reg(3), 0u);
}

TEST_F(E500MemoryAndRun, AnUnknownStatePanics) {
  load(0x1000, {"addi r3,r0,1"});
  setPc(0x1000);
  // 3 is no state, yet a value of the enumeration (its two bits): storing
  // one beyond them would be undefined.
  Cpu->Super.State = vorn_CpuState(3);
  EXPECT_EQ(iface().step(Cpu, 10), voCER_Panic);
  EXPECT_EQ(logged("panic!"), 1);
  EXPECT_EQ(reg(3), 0u);
  Cpu->Super.State = voCS_Nominal;
}

TEST_F(E500MemoryAndRun, AnInstructionTlbErrorProposesAVictim) {
  struct Case {
    uint32_t Mas4, Nv, Mas0;
  } cases[] = {
      {0x10000000, 3, 0x12345678}, // TLBSELD 1: MAS0 unchanged
      {0x00000000, 3, 0x12335678}, // entry select 3, next victim 0
      {0x00000000, 1, 0x1231567A}, // entry select 1, next victim 2
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Mas0);
    Own->mas[4] = c.Mas4;
    Own->mas[0] = 0x12345678;
    Own->mmu.tlb0_nv = c.Nv;
    iface().raiseTrapNoJmp(Cpu, IntInstructionTLBError);
    EXPECT_EQ(Own->mas[0], c.Mas0);
  }
}

TEST_F(E500MemoryAndRun, RegisterIdsBeyondTheFileAreErrors) {
  EXPECT_EQ(iface().getGpr(Cpu, 32), 0u);
  iface().setGpr(Cpu, 40, 7);
  EXPECT_EQ(logged("no general-purpose register 32"), 1);
  EXPECT_EQ(logged("no general-purpose register 40"), 1);
}

TEST_F(E500MemoryAndRun, ANonNumericFrequencyKeeps500MHz) {
  vorn_Propval text = {};
  text.Typ = voTY_String;
  text.String = "fast";
  vorn_CreateArg args[] = {{"freq", text}, {nullptr, {}}};
  vorn_Object *o = vorn_createObject("e500v2", "cpu2", args);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(powerpc::ppcCpu(o)->Super.Super.Frequency, 500000000u);
  vorn_CreateArg numeric[] = {
      {"freq", vorn_unsignedPropval(voTY_U64, 400000000)}, {nullptr, {}}};
  vorn_Object *p = vorn_createObject("e500v2", "cpu3", numeric);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(powerpc::ppcCpu(p)->Super.Super.Frequency, 400000000u);
}

} // namespace
} // namespace e500test::memory_and_run
} // namespace vorn

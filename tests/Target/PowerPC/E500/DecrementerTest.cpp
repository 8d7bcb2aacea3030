//===- DecrementerTest.cpp - DEC at the time-base rate, TSR, TCR, IVOR10 -===//
//
// The processor runs at 500 MHz with a 1 GHz bus clock: one time-base
// tick, and one decrement, per 4 cycles. Programs start at 0x1000 with
// "mtspr 22, r3" (DEC = r3) followed by additions to r4; the decrementer
// vector (IVPR 0, IVOR10 0x900) counts in r5. DEC is written at the
// mtspr's own cycle, so DEC = N expires N * 4 cycles later.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/PowerPC/e500/BookEDecrementer.h"

#include "vorn/Event.h"

#include <string>
#include <vector>

namespace vorn {
namespace e500test {
namespace {

constexpr uint32_t Vector = 0x900;
constexpr uint32_t CyclesPerTick = 4;
constexpr uint32_t TsrDIS = 0x08000000, TcrDIE = 0x04000000,
                   TcrARE = 0x00400000;

class E500Decrementer : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    vorn_writeValueUnsigned(object(), "config.CCBFrequency", 1000000000, 0);
    ASSERT_EQ(vorn_getValueUnsigned(object(), "ClockDivider", 0),
              CyclesPerTick);
    Own->ivpr = 0;
    Own->ivor[10] = Vector;
    load(Vector, {"addi r5, r5, 1", "0x48000000"}); // b .
  }
  /// "mtspr 22, r3" then \p count additions to r4 from 0x1000.
  void program(unsigned count) {
    std::vector<std::string> lines = {"mtspr 22, r3"};
    lines.insert(lines.end(), count, "addi r4, r4, 1");
    load(0x1000, lines);
  }
  uint32_t dec() { return spr_get(Cpu, 22); }
  /// A new case on the same processor: out of the handler's idle loop,
  /// at 0x1000 with DEC = \p value, the counts cleared.
  void restart(uint32_t value, uint32_t tcr, uint32_t msr) {
    Cpu->Super.State = voCS_Nominal;
    setPc(0x1000);
    setReg(3, value);
    setReg(4, 0);
    setReg(5, 0);
    Own->tsr = 0;
    Own->tcr = tcr;
    Cpu->msr = msr;
  }
};

TEST_F(E500Decrementer, CountsDownAtTheTimeBaseRateAndStopsAtZero) {
  program(200);
  restart(30, 0, 0);
  struct {
    uint64_t Steps; // from the start
    uint32_t Dec;
  } const reads[] = {{1, 30}, {4, 29}, {5, 29}, {40, 20}, {119, 1},
                     {120, 0}, {200, 0}};
  uint64_t done = 0;
  for (const auto &r : reads) {
    SCOPED_TRACE(r.Steps);
    step(r.Steps - done);
    done = r.Steps;
    EXPECT_EQ(dec(), r.Dec);
  }
  // Stopped, not wrapped: the status is set, no interrupt without DIE.
  EXPECT_EQ(Own->tsr, TsrDIS);
  EXPECT_EQ(reg(5), 0u);
  EXPECT_EQ(reg(4), 199u);
}

TEST_F(E500Decrementer, AutoReloadStartsAgainFromDecar) {
  program(200);
  Own->decar = 5;
  Own->tcr = TcrARE;
  setReg(3, 10);
  // Expiry at cycle 40, DEC 5 from there: 3 at cycle 48, expired again at
  // 60, then 4 at 64.
  step(48);
  EXPECT_EQ(dec(), 3u);
  EXPECT_EQ(Own->tsr, TsrDIS);
  spr_set(Cpu, 336, TsrDIS); // write one to clear
  EXPECT_EQ(Own->tsr, 0u);
  step(16);
  EXPECT_EQ(dec(), 4u);
  EXPECT_EQ(Own->tsr, TsrDIS);
  EXPECT_EQ(reg(5), 0u);
}

TEST_F(E500Decrementer, AZeroWriteSetsNoStatus) {
  program(100);
  setReg(3, 0);
  Own->tcr = TcrDIE | TcrARE;
  Own->decar = 3;
  Cpu->msr = MsrEE;
  step(100);
  EXPECT_EQ(dec(), 0u);
  EXPECT_EQ(Own->tsr, 0u);
  EXPECT_EQ(reg(5), 0u);
}

TEST_F(E500Decrementer, TheInterruptNeedsDieAndEe) {
  struct {
    const char *Name;
    uint32_t Tcr, Msr;
    bool Taken;
  } const cases[] = {
      {"DIE and EE", TcrDIE, MsrEE, true},
      {"DIE alone", TcrDIE, 0, false},
      {"EE alone", 0, MsrEE, false},
      {"neither", 0, 0, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.Name);
    program(100);
    restart(10, k.Tcr, k.Msr);
    step(60);
    EXPECT_EQ(Own->tsr, TsrDIS);
    EXPECT_EQ(reg(5), k.Taken ? 1u : 0u);
    if (!k.Taken) {
      EXPECT_EQ(reg(4), 59u);
      continue;
    }
    // Expired at cycle 40, after the mtspr and 39 additions: SRR0 is
    // the next addition, and the handler runs with EE clear.
    EXPECT_EQ(reg(4), 39u);
    EXPECT_EQ(Cpu->srr[0], 0x1004u + 4 * 39);
    EXPECT_EQ(Cpu->srr[1], MsrEE);
    EXPECT_EQ(Cpu->msr & MsrEE, 0u);
    EXPECT_EQ(pc(), Vector + 4);
  }
}

TEST_F(E500Decrementer, ALaterEnableTakesTheWaitingInterruptAtOnce) {
  struct {
    const char *Name;
    std::string Enable; // at 0x1000 + 4 * 30
    uint32_t Tcr, Msr;
  } const cases[] = {
      {"wrteei 1", "wrteei 1", TcrDIE, 0},
      {"mtmsr", "mtmsr r6", TcrDIE, 0},
      {"mtspr TCR", "mtspr 340, r7", 0, MsrEE},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.Name);
    // DEC 2 expires at cycle 8; the enable comes at step 30.
    std::vector<std::string> lines = {"mtspr 22, r3"};
    lines.insert(lines.end(), 29, "addi r4, r4, 1");
    lines.push_back(k.Enable);
    lines.insert(lines.end(), 20, "addi r4, r4, 1");
    load(0x1000, lines);
    restart(2, k.Tcr, k.Msr);
    setReg(6, MsrEE);
    setReg(7, TcrDIE);
    step(40);
    EXPECT_EQ(reg(5), 1u);
    EXPECT_EQ(reg(4), 29u);
    EXPECT_EQ(Cpu->srr[0], 0x1000u + 4 * 31);
  }
}

TEST_F(E500Decrementer, TheWaitStateEndsAtTheInterrupt) {
  program(0);
  load(0x1004, {"mtmsr r6", "addi r4, r4, 1"});
  setReg(3, 25); // expires at cycle 100
  setReg(6, MsrWE | MsrEE);
  Own->tcr = TcrDIE;
  // Asleep from cycle 2: the idle steps reach the expiry, where the
  // interrupt returns after the mtmsr.
  iface().run(Cpu, 200);
  EXPECT_EQ(reg(5), 1u);
  EXPECT_EQ(reg(4), 0u);
  EXPECT_EQ(Cpu->srr[0], 0x1008u);
  EXPECT_EQ(Cpu->srr[1], MsrWE | MsrEE);
  EXPECT_GE(Cpu->Super.IdleSteps, 90);
}

TEST_F(E500Decrementer, AResetStopsItAndClearsTcr) {
  program(10);
  setReg(3, 10);
  Own->tcr = TcrDIE | TcrARE;
  Own->decar = 10;
  step(2);
  iface().reset(Cpu, 0);
  EXPECT_EQ(Own->tcr, 0u);
  EXPECT_EQ(dec(), 0u);
  EXPECT_FALSE(vorn_eventIsScheduled(Cpu->DecrementerEventID));
}

TEST_F(E500Decrementer, TheMmuConfigurationRegistersDescribeTheE500v2) {
  struct {
    uint32_t Spr;
    uint32_t Value;
  } const regs[] = {
      {688, 0x04110200}, // TLB0CFG: 4-way, 512 entries, 4 KiB pages
      {689, 0x101CC010}, // TLB1CFG: 16 entries, IPROT, 4 KiB to 4 GiB
      {1015, 0x004819C4}, // MMUCFG: 36-bit RA, 3 PIDs of 8 bits, 2 TLBs
  };
  for (const auto &r : regs) {
    SCOPED_TRACE(r.Spr);
    EXPECT_EQ(spr_get(Cpu, r.Spr), r.Value);
    spr_set(Cpu, r.Spr, 0);
    iface().reset(Cpu, 0);
    EXPECT_EQ(spr_get(Cpu, r.Spr), r.Value);
  }
}

} // namespace
} // namespace e500test
} // namespace vorn

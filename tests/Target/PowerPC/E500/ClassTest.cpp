//===- ClassTest.cpp - The e500v2 class: reset, run control, interfaces ---===//
//
// What a reset keeps and sets, the interrupt lines and their acceptance,
// trap names, ATC invalidation by kind, the TLB-entry records of
// "E500MMUIface", the register names and the PowerPC state interface.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/PowerPC/ClassProperties.h"

#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/e500/E500Mmu.h"

#include "vorn/CpuAccess.h"
#include "vorn/PowerIface.h"

namespace vorn {
namespace e500test::class_test {
namespace {

constexpr uint32_t Vectors = 0x00080000;

class E500Class : public Board {
protected:
  const vorn_E500MMUIface &mmu() {
    void *i = vorn_getInterface(object(), "E500MMUIface", 0);
    EXPECT_NE(i, nullptr);
    return *static_cast<const vorn_E500MMUIface *>(i);
  }
  const vorn_PowerPCIface &ppc() {
    void *i = vorn_getInterface(object(), "PowerPCIface", 0);
    EXPECT_NE(i, nullptr);
    return *static_cast<const vorn_PowerPCIface *>(i);
  }
};

// The e500v2's properties, as they stood before the 750 had its own.
TEST_F(E500Class, PublishesTheE500Registers) {
  std::vector<ppctest::PropertyShape> expected = {
      {"csrrs", voTY_U32, 2},
      {"dbcrs", voTY_U32, 3},
      {"gprs", voTY_U64, 32},
      {"ivors", voTY_U32, 64},
      {"mass", voTY_U32, 7},
      {"mcsrrs", voTY_U32, 2},
      {"sprgs", voTY_U32, 8},
      {"srrs", voTY_U32, 2},
      {"pc", voTY_U32, 1},
      {"cr", voTY_U32, 1},
      {"msr", voTY_U32, 1},
      {"irq", voTY_I8, 1},
      {"memAccessL2", voTY_IfaceRef, 1},
      {"memory", voTY_IfaceRef, 1},
      {"irqClient", voTY_IfaceRef, 1},
      {"pdcManager", voTY_IfaceRef, 1},
      {"devices", voTY_IfaceRefArray, 1},
      {"acc", voTY_U64, 1},
      {"config.CCBFrequency", voTY_U64, 1},
      {"config.TBFrequency", voTY_U64, 1},
      {"ClockDivider", voTY_U64, 1},
      {"config.experimentalIgnoreSpeUnavailable", voTY_U8, 1},
      {"tlb0Nv", voTY_U32, 1},
      {"tlb0Entries", voTY_U32, 8192},
      {"tlb1Entries", voTY_U32, 64},
  };
  const char *const words[] = {
      "atbl",    "atbu",    "bbear",   "bbtar",   "bucsr",   "ctr",
      "dac1",    "dac2",    "dbsr",    "dear",    "dec",     "decar",
      "dvc1",    "dvc2",    "esr",     "hid0",    "hid1",    "iac1",
      "iac2",    "ivpr",    "l1cfg0",  "l1cfg1",  "l1csr0",  "l1csr1",
      "lr",      "mcar",    "mcsr",    "mmucfg",  "mmucsr0", "pid0",
      "pid1",    "pid2",    "pir",     "pmc0",    "pmc1",    "pmc2",
      "pmc3",    "pmgc0",   "pmlca0",  "pmlca1",  "pmlca2",  "pmlca3",
      "pmlcb0",  "pmlcb1",  "pmlcb2",  "pmlcb3",  "pvr",     "spefscr",
      "spr976",  "svr",     "tcr",     "tlb0cfg", "tlb1cfg", "tsr",
      "upmc0",   "upmc1",   "upmc2",   "upmc3",   "upmgc0",  "upmlca0",
      "upmlca1", "upmlca2", "upmlca3", "upmlcb0", "upmlcb1", "upmlcb2",
      "upmlcb3", "usrpg0",  "xer",
  };
  for (const char *w : words)
    expected.push_back({w, voTY_U32, 1});
  EXPECT_EQ(ppctest::modelProperties("e500v2"), ppctest::sorted(expected));
  // The 64-bit registers keep their upper halves.
  vorn_setValueU64(object(), "gprs", 0x123456789ull, 3);
  EXPECT_EQ(get64(3), 0x123456789ull);
}

TEST_F(E500Class, AResetKeepsRegistersAndRestartsAtTheVector) {
  setReg(7, 0x77);
  Cpu->lr = 0x1234;
  Cpu->msr = MsrEE;
  iface().reset(Cpu, 0);
  EXPECT_EQ(pc(), 0xFFFFFFFCu);
  EXPECT_EQ(Cpu->msr, 0u);
  EXPECT_EQ(reg(7), 0x77u);
  EXPECT_EQ(Cpu->lr, 0x1234u);
  EXPECT_EQ(Cpu->pvr, 0x80210010u);
  EXPECT_EQ(Cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(Cpu->Super.PowerState, voPS_On);
  // A second processor waits powered off.
  Cpu->Super.CPUId = 1;
  iface().reset(Cpu, 0);
  EXPECT_EQ(Cpu->Super.State, voCS_Idling);
  EXPECT_EQ(Cpu->Super.PowerState, voPS_Off);
  Cpu->Super.CPUId = 0;
}

TEST_F(E500Class, OnlyPowerStartsASecondCore) {
  Cpu->Super.CPUId = 1;
  iface().reset(Cpu, 0);
  Cpu->Super.CPUId = 0;
  ASSERT_EQ(Cpu->Super.State, voCS_Idling);
  // A wake-up leaves a powered-off core idling.
  EXPECT_EQ(iface().wakeUp(Cpu), 0);
  EXPECT_EQ(Cpu->Super.State, voCS_Idling);
  EXPECT_EQ(Cpu->Super.PowerState, voPS_Off);
  const auto *power = static_cast<const vorn_PowerIface *>(
      vorn_getInterface(object(), "PowerIface", 0));
  ASSERT_NE(power, nullptr);
  power->powerOn(Cpu);
  EXPECT_EQ(Cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(Cpu->Super.PowerState, voPS_On);
  // Powered and idling, it wakes.
  Cpu->Super.State = voCS_Idling;
  EXPECT_EQ(iface().wakeUp(Cpu), 1);
  EXPECT_EQ(Cpu->Super.State, voCS_Nominal);
}

TEST_F(E500Class, AResetAppliesAChangedTimeBaseClock) {
  vorn_setValueU32(object(), "hid0", 0x2000, 0);
  EXPECT_EQ(Cpu->ClockDivisor, 12195121u);
  iface().reset(Cpu, 0);
  EXPECT_EQ(Cpu->ClockDivisor, 7812500u);
}

TEST_F(E500Class, InterruptLines) {
  struct Case {
    uint32_t Msr;
    int8_t Before;
    uint8_t Line;
    int8_t After;
  } cases[] = {
      {0, -1, 0, -1},          {MsrEE, -1, 0, 0},
      {MsrCE, 0, 1, 1},        {MsrCE | MsrEE, 1, 0, 1},
      {MsrCE | MsrEE, -1, 2, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Msr << " " << int(c.Line));
    Cpu->msr = c.Msr;
    Cpu->Irq = c.Before;
    Cpu->Super.Super.NextEvent = Cpu->Super.Super.Steps + 100;
    powerpc::raiseInterrupt(Cpu, c.Line);
    EXPECT_EQ(Cpu->Irq, c.After);
    if (c.After != c.Before) {
      EXPECT_EQ(Cpu->Super.Super.NextEvent, Cpu->Super.Super.Steps);
    }
  }
}

TEST_F(E500Class, APendingExternalInputIsTakenOnlyWhilePowered) {
  Own->ivpr = Vectors;
  Own->ivor[4] = 0x400;
  Cpu->msr = MsrEE;
  Cpu->Irq = 0;
  Cpu->Super.PowerState = voPS_Off;
  powerpc::ppcIrq(Cpu);
  EXPECT_EQ(pc(), 0x1000u);
  Cpu->Super.PowerState = voPS_On;
  uint64_t taken = Cpu->Super.Stats.InterruptsTaken;
  powerpc::ppcIrq(Cpu);
  EXPECT_EQ(pc(), Vectors + 0x400);
  EXPECT_EQ(Cpu->Super.Stats.InterruptsTaken - taken, 1u);
}

TEST_F(E500Class, TrapNames) {
  ASSERT_NE(iface().getTrapName(Cpu, 130), nullptr);
  EXPECT_STREQ(iface().getTrapName(Cpu, 130), "trap_instruction_2");
  EXPECT_EQ(iface().getTrapName(Cpu, 4), nullptr);
}

TEST_F(E500Class, InvalidationByKind) {
  poke(0x2000, 1);
  setReg(4, 0x2000);
  load(0x1004, {"lwz r3,0(r4)", "stw r3,8(r4)"});
  setPc(0x1004);
  step(2);
  vorn_ATC &atc = Cpu->atc[0];
  unsigned s = atcSlot(0x2000);
  ASSERT_EQ(atc.readEntries[s].Tag, 0x2000u);
  ASSERT_EQ(atc.writeEntries[s].Tag, 0x2000u);
  iface().invalidateAtc(Cpu, 0x2000, 1, 0x12);
  EXPECT_EQ(atc.readEntries[s].Tag, AtcEmptyTag);
  EXPECT_EQ(atc.writeEntries[s].Tag, 0x2000u);
  EXPECT_EQ(iface().translateAddress(Cpu, 0x12345678, nullptr), 0x12345678u);
}

TEST_F(E500Class, TlbEntryRecords) {
  vorn_E500TLBEntry boot = mmu().getTLB1Entry(Cpu, 0);
  EXPECT_EQ(boot.VirtualPage, 0xFFFFF1u);
  EXPECT_EQ(boot.PhysicalPage, 0x071FFFFFu);
  EXPECT_EQ(boot.Attributes, 0x0808u);
  vorn_E500TLBEntry sequencer{1, 0x07B00000, 0x0800};
  mmu().setTLB1Entry(Cpu, 0, &sequencer);
  EXPECT_EQ(Own->mmu.tlb1[0].mas1, 0xC0000B00u);
  EXPECT_EQ(Own->mmu.tlb1[0].mas2, 0u);
  EXPECT_EQ(Own->mmu.tlb1[0].mas3, 0x00000015u);
  EXPECT_EQ(Own->mmu.tlb1[0].mas7, 0u);
  vorn_E500TLBEntry page{(0x12345u << 4) | 1, 0, 0};
  mmu().setTLB0Entry(Cpu, 7, 2, &page);
  EXPECT_EQ(Own->mmu.tlb0[7][2].mas2 >> 12, 0x12345u);
  EXPECT_EQ(mmu().getTLB0Entry(Cpu, 7, 2).VirtualPage >> 4, 0x12345u);
}

TEST_F(E500Class, RegisterNames) {
  EXPECT_EQ(iface().getRegId(Cpu, "r31"), 31);
  EXPECT_EQ(iface().getRegId(Cpu, "sp"), -1);
  EXPECT_STREQ(iface().getRegName(Cpu, 5), "r5");
  EXPECT_EQ(iface().getRegName(Cpu, 32), nullptr);
  iface().setGpr(Cpu, 3, 0x123456789ABCDEF0ull);
  EXPECT_EQ(iface().getGpr(Cpu, 3), 0x123456789ABCDEF0ull);
  EXPECT_EQ(iface().disassemble(Cpu, 0), nullptr);
}

TEST_F(E500Class, TheStateInterface) {
  ppc().setReserveAddress(Cpu, 0x2000);
  EXPECT_EQ(ppc().isReservationBitSet(Cpu), 1);
  ppc().clearAddressReservation(Cpu);
  EXPECT_EQ(ppc().isReservationBitSet(Cpu), 0);
  EXPECT_EQ(ppc().getReserveAddress(Cpu), 0x2000u);
  ppc().setMSR(Cpu, MsrPR);
  EXPECT_EQ(ppc().getMSR(Cpu), uint64_t(MsrPR));
  ppc().setMSR(Cpu, MsrWE);
  EXPECT_EQ(Cpu->Super.State, voCS_Idling);
  const auto &full = powerpc::powerPCIface();
  vorn_MemAccessIfaceRef none{};
  full.installEAResource(Cpu, 64, none);
  EXPECT_EQ(logged("Invalid EAResource set with value 64"), 1);
}

TEST_F(E500Class, ANewProcessorIdlesOnABranchToItself) {
  load(0x2000, {"b 0"});
  setPc(0x2000);
  int64_t idle = Cpu->Super.IdleSteps;
  step(1000);
  EXPECT_EQ(pc(), 0x2000u);
  EXPECT_GT(Cpu->Super.IdleSteps - idle, 900);
}

} // namespace
} // namespace e500test::class_test
} // namespace vorn

//===- InterruptsTest.cpp - Classic interrupt delivery on the 750 ---------===//
//
// An interrupt saves its return address and the MSR (or its copy mask with
// the program cause) into SRR0/SRR1, keeps ME, BE and bit 0x00020000 of the
// MSR and goes to its vector offset, at 0xFFF00000 while MSR[IP] is set.
// The trap operation takes vector offsets and refuses any other number.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "vorn/IrqIface.h"

#include <cstring>

namespace vorn {
namespace ppc750test {
namespace {

using namespace powerpc::ppc750;

class Ppc750Interrupts : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    flatBats();
  }
  /// Runs one instruction at \p at with the MSR and returns the steps taken.
  int64_t runOne(uint32_t at, const std::string &text, uint32_t msr) {
    load(at, {text});
    setMsr(msr);
    setPc(at);
    int64_t before = steps();
    step(1);
    return steps() - before;
  }
};

TEST_F(Ppc750Interrupts, InstructionsEnterTheirVectors) {
  struct Case {
    const char *Text;
    uint32_t At, Msr;
    uint32_t Srr0, Srr1, MsrAfter, Pc;
  } cases[] = {
      // sc returns after itself; SRR1 is the MSR's copy mask.
      {"sc 0", 0x3000, 0x0000F032, 0x3004, 0x0000F032, 0x00001000, 0x00000C00},
      {"sc 0", 0x3000, 0x0000F072, 0x3004, 0x0000F072, 0x00001000, 0xFFF00C00},
      // A privileged instruction in problem state.
      {"mtmsr r3, 0", 0x10000, 0x0000C030, 0x10000, 0x0004C030, 0, 0x700},
      {"mfsr r3, 1", 0x10000, 0x0000C030, 0x10000, 0x0004C030, 0, 0x700},
      // tw 31 always traps; an unknown word is illegal.
      {"tw 31, r0, r0", 0x2000, 0x00001230, 0x2000, 0x00021230, 0x1200, 0x700},
      {"0x00000000", 0x2000, 0x00001030, 0x2000, 0x00081030, 0x1000, 0x700},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    SCOPED_TRACE(c.Msr);
    EXPECT_EQ(runOne(c.At, c.Text, c.Msr), 1);
    EXPECT_EQ(Cpu->srr[0], c.Srr0);
    EXPECT_EQ(Cpu->srr[1], c.Srr1);
    EXPECT_EQ(Cpu->msr, c.MsrAfter);
    EXPECT_EQ(pc(), c.Pc);
  }
}

TEST_F(Ppc750Interrupts, TlbInvalidationsRunInProblemState) {
  for (const char *text : {"tlbia", "tlbie r4"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(runOne(0x10000, text, 0x0000C030), 1);
    EXPECT_EQ(pc(), 0x10004u);
    EXPECT_EQ(Cpu->msr, 0x0000C030u);
  }
}

TEST_F(Ppc750Interrupts, MtmsrComposesTheClassicMsr) {
  struct Case {
    const char *Text;
    uint32_t Old, Rs, New;
  } cases[] = {
      {"mtmsr r3, 0", 0x00001030, 0x00001032, 0x00001032},
      // Problem state brings EE, IR and DR with it.
      {"mtmsr r3, 0", 0x00000000, 0x00004000, 0x0000C030},
      // With L only the bits under 0xFFFE are written.
      {"mtmsr r3, 1", 0x00011031, 0x00008002, 0x00018003},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rs);
    setReg(3, c.Rs);
    EXPECT_EQ(runOne(0x2000, c.Text, c.Old), 1);
    EXPECT_EQ(Cpu->msr, c.New);
    EXPECT_EQ(pc(), 0x2004u);
  }
}

TEST_F(Ppc750Interrupts, ExecutionContinuesAtTheVector) {
  load(0xC00, {"addi r5, r0, 77", "rfi"});
  load(0x3000, {"sc 0", "addi r6, r0, 1"});
  setMsr(0x0000F032);
  setPc(0x3000);
  step(4);
  EXPECT_EQ(reg(5), 77u);
  EXPECT_EQ(reg(6), 1u);
  EXPECT_EQ(Cpu->msr, 0x0000F032u);
  EXPECT_EQ(pc(), 0x3008u);
}

TEST_F(Ppc750Interrupts, TrapOperationTakesVectorOffsets) {
  struct Case {
    int Vector;
    uint32_t Srr0, Srr1, MsrAfter;
  } cases[] = {
      {0x100, 0x1004, 0x00019232, 0x00001000},
      {0x200, 0x1004, 0x00019232, 0},
      {0x300, 0x1000, 0x00019232, 0x00001200},
      {0x500, 0x1000, 0x00019232, 0x00001200},
      {0x600, 0x1000, 0x00019232 & Srr1CopyMask, 0x00001200},
      {0x700, 0x1000, 0x00019232 & Srr1CopyMask, 0x00001200},
      {0x900, 0x1000, 0x00019232, 0x00001200},
      {0xC00, 0x1004, 0x00019232 & Srr1CopyMask, 0x00001200},
      {0xF00, 0x1004, 0x00019232, 0x00001200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Vector);
    setMsr(0x00019232);
    setPc(0x1000);
    iface().raiseTrapNoJmp(Cpu, c.Vector);
    EXPECT_EQ(Cpu->srr[0], c.Srr0);
    EXPECT_EQ(Cpu->srr[1], c.Srr1);
    EXPECT_EQ(Cpu->msr, c.MsrAfter);
    EXPECT_EQ(pc(), uint32_t(c.Vector));
  }
}

TEST_F(Ppc750Interrupts, UnknownVectorsAreRefusedWithoutChange) {
  for (int v : {0x901, 0x1000, 0x80, 0x180, 0xA00}) {
    SCOPED_TRACE(v);
    Log.clear();
    setMsr(0x00009032);
    setPc(0x1000);
    Cpu->srr[0] = 0x11;
    Cpu->srr[1] = 0x22;
    iface().raiseTrapNoJmp(Cpu, v);
    EXPECT_EQ(logged("unknown trap " + std::to_string(v) + " cannot be raised"),
              1);
    EXPECT_EQ(pc(), 0x1000u);
    EXPECT_EQ(Cpu->msr, 0x00009032u);
    EXPECT_EQ(Cpu->srr[0], 0x11u);
    EXPECT_EQ(Cpu->srr[1], 0x22u);
  }
}

TEST_F(Ppc750Interrupts, MessagesAndTheirLevels) {
  vorn_logSetSeverity(Cpu, 0, voLL_Debug);
  setMsr(0x00009032);
  Cpu->Irq = -1;
  const auto *irq = static_cast<const vorn_IrqCtrlIface *>(
      vorn_getInterface(powerpc::objectOf(Cpu), "IrqIface", 0));
  ASSERT_NE(irq, nullptr);
  std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(Cpu),
                              reinterpret_cast<uint8_t *>(Cpu + 1));
  Log.clear();
  irq->raiseInterrupt(Cpu, 3);
  // A controller's raise is logged, not delivered, and the run goes on.
  ASSERT_EQ(Log.size(), 2u);
  EXPECT_EQ(Log[0].Level, voLL_Debug);
  EXPECT_EQ(Log[0].Text, "Raising interrupt 3");
  EXPECT_EQ(Log[1].Level, voLL_Fatal);
  EXPECT_EQ(Log[1].Text, "ppc750 interrupts not yet implemented");
  EXPECT_EQ(std::memcmp(before.data(), Cpu, sizeof(cpu_t)), 0);
  EXPECT_EQ(Cpu->Irq, -1);
  load(0x1000, {"addi r3, r3, 1"});
  setPc(0x1000);
  setReg(3, 0);
  step(1);
  EXPECT_EQ(pc(), 0x1004u);
  EXPECT_EQ(reg(3), 1u);

  Log.clear();
  iface().raiseTrapNoJmp(Cpu, 0x901);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].Level, voLL_Error);
  EXPECT_EQ(Log[0].Text, "unknown trap 2305 cannot be raised");
}

TEST(Ppc750Syndromes, AlignmentDsisrAndDar) {
  EXPECT_EQ(alignmentDsisr(0x80640002, AlignmentForm::D), 0x00000064u);
  EXPECT_EQ(alignmentDsisr(0x7C64282E, AlignmentForm::X), 0x00018064u);
}

TEST_F(Ppc750Interrupts, DataStorageSyndromes) {
  struct Case {
    Instruction In;
    bool Protection, Miss, Store;
    uint32_t Ear, Dsisr;
  } cases[] = {
      {Instruction_other, false, true, false, 0, 0x40000000},
      {Instruction_other, true, false, false, 0, 0x08000000},
      {Instruction_other, true, false, true, 0, 0x0A000000},
      {Instruction_stwcx, false, true, true, 0, 0x46000000},
      {Instruction_lwarx, false, true, false, 0, 0x44000000},
      {Instruction_dcbz, true, false, true, 0, 0x0A000000},
      {Instruction_eciwx, false, false, false, 0, 0x00100000},
      {Instruction_eciwx, false, false, false, 0x80000000, 0},
  };
  setMsr(MsrDR);
  for (const Case &c : cases) {
    Cpu->ear = c.Ear;
    setDataStorageDsisr(Cpu, c.In, c.Protection, c.Miss, c.Store);
    EXPECT_EQ(Cpu->dsisr, c.Dsisr);
  }
  for (auto [ea, dar] : {std::pair<uint32_t, uint32_t>{0x1001, 0x1008},
                         {0x1008, 0x1008},
                         {0xFFFFFFF9, 0}}) {
    setDataStorageDar(Cpu, ea);
    EXPECT_EQ(Cpu->dar, dar);
  }
}

} // namespace
} // namespace ppc750test
} // namespace vorn

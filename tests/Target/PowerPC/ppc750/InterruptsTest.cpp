//===- InterruptsTest.cpp - Classic interrupt delivery on the 750 ---------===//
//
// An interrupt saves its return address and the MSR (or its copy mask with
// the program cause) into SRR0/SRR1, keeps ME, BE and bit 0x00020000 of the
// MSR and goes to its vector offset, at 0xFFF00000 while MSR[IP] is set.
// The trap operation takes vector offsets and refuses any other number.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/PowerPC/Common/RuntimeSupport.h"

#include "vorn/Event.h"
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
  std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(Own),
                              reinterpret_cast<uint8_t *>(Own + 1));
  Log.clear();
  irq->raiseInterrupt(Cpu, 3);
  // A controller's raise is logged, not delivered, and the run goes on.
  ASSERT_EQ(Log.size(), 2u);
  EXPECT_EQ(Log[0].Level, voLL_Debug);
  EXPECT_EQ(Log[0].Text, "Raising interrupt 3");
  EXPECT_EQ(Log[1].Level, voLL_Fatal);
  EXPECT_EQ(Log[1].Text, "ppc750 interrupts not yet implemented");
  EXPECT_EQ(std::memcmp(before.data(), Own, sizeof(Ppc750Cpu)), 0);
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

void pendFive(vorn_Event *e) { powerpc::ppcCpu(e->Obj)->Irq = 5; }
void pendZero(vorn_Event *e) { powerpc::ppcCpu(e->Obj)->Irq = 0; }
void pendMax(vorn_Event *e) { powerpc::ppcCpu(e->Obj)->Irq = 127; }
// A controller that withdraws its request once it is acknowledged.
void lowerOnAck(void *obj, uint8_t) { powerpc::ppcCpu(obj)->Irq = -1; }
vorn_IrqClientIface LoweringController = {lowerOnAck, nullptr};

class Ppc750ExternalInput : public Ppc750Interrupts {
protected:
  void SetUp() override { Ppc750Interrupts::SetUp(); }
  vorn_Object *object() { return powerpc::objectOf(Cpu); }
  int64_t post(const char *name, void (*handler)(vorn_Event *), int64_t at) {
    int64_t id = vorn_eventPublish(name, object(), handler);
    vorn_eventPostSteps(&Cpu->Super.Super, id, at, voSE_Cpu);
    return id;
  }
};

TEST_F(Ppc750ExternalInput, AnyPendingNumberEntersVector0x500WhereverItIsTaken) {
  // Pending at the start of a step, or raised by an event inside a run;
  // MSR 0x00019232 is the processor manual's example (BE survives, ILE not).
  struct Case {
    bool FromEvent;
    void (*Pend)(vorn_Event *);
    uint32_t Msr, Vector;
  } cases[] = {
      {false, pendZero, 0x00019232, 0x500},
      {false, pendFive, 0x00019232, 0x500},
      {true, pendFive, 0x00019232, 0x500},
      {true, pendMax, 0x00019272, 0xFFF00500},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.FromEvent);
    SCOPED_TRACE(c.Msr);
    load(0x1000, {"addi r3, r0, 1", "addi r4, r0, 2"});
    load(0x500, {"addi r5, r5, 1"});
    setReg(3, 0);
    setReg(4, 0);
    setReg(5, 0);
    Cpu->Irq = -1;
    setMsr(c.Msr);
    setPc(0x1000);
    uint64_t taken = Cpu->Super.Stats.InterruptsTaken;
    if (c.FromEvent) {
      // After the first instruction, at the run's last event point.
      int64_t id = post("test.pend", c.Pend, 1);
      step(1);
      vorn_eventDeschedule(id);
      EXPECT_EQ(reg(3), 1u);
      EXPECT_EQ(pc(), c.Vector);
      EXPECT_EQ(Cpu->srr[0], 0x1004u);
    } else {
      vorn_Event e{};
      e.Obj = object();
      c.Pend(&e);
      step(1);
      EXPECT_EQ(reg(3), 0u);
      EXPECT_EQ(reg(5), 1u);
      EXPECT_EQ(pc(), c.Vector + 4);
      EXPECT_EQ(Cpu->srr[0], 0x1000u);
    }
    EXPECT_EQ(reg(4), 0u);
    EXPECT_EQ(Cpu->srr[1], c.Msr);
    EXPECT_EQ(Cpu->msr, c.Msr & 0x00021200u);
    EXPECT_EQ(Cpu->Super.Stats.InterruptsTaken, taken + 1);
    EXPECT_NE(Cpu->Irq, -1); // pending until the controller lowers it
  }
}

TEST_F(Ppc750ExternalInput, WaitsWhileEEIsClearAndIsTakenOnceMtmsrSetsIt) {
  load(0x1000, {"addi r6, r0, 1", "mtmsr r3, 0", "addi r4, r0, 2"});
  load(0x500, {"addi r5, r0, 9"});
  setReg(3, 0x00009032);
  setMsr(0x00001032);
  setPc(0x1000);
  Cpu->Irq = 0;
  step(1);
  EXPECT_EQ(reg(6), 1u);
  EXPECT_EQ(pc(), 0x1004u);
  step(2);
  EXPECT_EQ(reg(4), 0u);
  EXPECT_EQ(reg(5), 9u);
  EXPECT_EQ(pc(), 0x504u);
  EXPECT_EQ(Cpu->srr[0], 0x1008u);
  EXPECT_EQ(Cpu->srr[1], 0x00009032u);
}

TEST_F(Ppc750ExternalInput, AHandlerCountsTheInputsADeviceRaisesDuringARun) {
  // A counting loop; three requests, each withdrawn on acknowledge; the
  // handler counts in r5 and returns. Run whole and one step at a time.
  for (bool stepping : {false, true}) {
    SCOPED_TRACE(stepping);
    load(0x1000, {"addi r3, r3, 1", "b -1"});
    load(0x500, {"addi r5, r5, 1", "rfi"});
    setReg(3, 0);
    setReg(5, 0);
    Cpu->Irq = -1;
    Cpu->IrqClient.Obj = object();
    Cpu->IrqClient.Iface = &LoweringController;
    setMsr(0x00009032);
    setPc(0x1000);
    int64_t ids[] = {post("test.irq1", pendFive, 101),
                     post("test.irq2", pendZero, 250),
                     post("test.irq3", pendMax, 399)};
    if (stepping) {
      for (int i = 0; i < 600; ++i)
        step(1);
    } else {
      step(600);
    }
    for (int64_t id : ids)
      vorn_eventDeschedule(id);
    EXPECT_EQ(reg(5), 3u);
    // 600 steps less two handler instructions per input, half of the rest
    // being branches.
    EXPECT_EQ(reg(3), (600u - 6u) / 2u);
    EXPECT_EQ(Cpu->Irq, -1);
    EXPECT_EQ(Cpu->msr, 0x00009032u);
  }
}

TEST_F(Ppc750ExternalInput, AnIdlingProcessorIsWokenAtTheVector) {
  setMsr(0x00009032);
  setPc(0x1000);
  Cpu->Irq = -1;
  Cpu->Super.Super.Steps = 0;
  int64_t id = post("test.wake", pendFive, 200);
  EXPECT_EQ(emu__idleLoop(Cpu, 1000), 0);
  vorn_eventDeschedule(id);
  EXPECT_EQ(Cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(Cpu->Super.Super.Steps, 200);
  EXPECT_EQ(pc(), 0x500u);
  EXPECT_EQ(Cpu->srr[0], 0x1000u);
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
    Own->ear = c.Ear;
    setDataStorageDsisr(Cpu, c.In, c.Protection, c.Miss, c.Store);
    EXPECT_EQ(Own->dsisr, c.Dsisr);
  }
  for (auto [ea, dar] : {std::pair<uint32_t, uint32_t>{0x1001, 0x1008},
                         {0x1008, 0x1008},
                         {0xFFFFFFF9, 0}}) {
    setDataStorageDar(Cpu, ea);
    EXPECT_EQ(Own->dar, dar);
  }
}

} // namespace
} // namespace ppc750test
} // namespace vorn

//===- InterruptsTest.cpp - Book-E interrupt delivery on the e500v2 -------===//
//
// Each interrupt saves its return address and the MSR into its save pair,
// keeps only its MSR bits and goes to IVPR | IVOR; the timer interrupts
// also set their TSR status. Interrupts the core does not raise are
// refused with a log line. An external or critical input is accepted
// only while its MSR enable is set and taken before the next instruction,
// which is the first of its handler.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/PowerPC/Common/BookE.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Event.h"
#include "vorn/Notifications.h"

namespace vorn {
namespace e500test::interrupts {
namespace {

constexpr uint32_t Vectors = 0x00080000;
constexpr uint32_t AllEnables = MsrCE | MsrEE | MsrPR | MsrME | MsrDE;

class E500Interrupts : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Own->ivpr = Vectors | 0x1234;
    for (unsigned i = 0; i < 19; ++i)
      Own->ivor[i] = 0x100 * i;
    Cpu->msr = AllEnables;
    setPc(0x1000);
  }
};

TEST_F(E500Interrupts, EachInterruptSavesAndEntersItsVector) {
  struct Case {
    int Id;
    unsigned Ivor;
    bool Critical;   ///< saved in CSRR0/CSRR1
    uint32_t Return; ///< the saved address
    uint32_t Msr;    ///< the MSR after delivery
    uint32_t Tsr;    ///< the TSR after delivery
  } cases[] = {
      {IntCriticalInput, 0, true, 0x1004, MsrME, 0},
      {IntMachineCheck, 1, true, 0x1004, 0, 0},
      {IntDataStorage, 2, false, 0x1000, MsrCE | MsrME | MsrDE, 0},
      {IntExternalInput, 4, false, 0x1000, MsrCE | MsrME | MsrDE, 0},
      {IntProgram, 6, false, 0x1000, MsrCE | MsrME | MsrDE, 0},
      {IntSyscall, 8, false, 0x1004, MsrCE | MsrME | MsrDE, 0},
      {IntDecrementer, 10, false, 0x1004, MsrCE | MsrME | MsrDE, 0x08000000},
      {IntFixedIntervalTimer, 11, false, 0x1004, MsrCE | MsrME | MsrDE,
       0x04000000},
      {IntWatchdogTimer, 12, true, 0x1004, MsrME, 0x40000000},
      {IntDataTLBError, 13, false, 0x1000, MsrCE | MsrME | MsrDE, 0},
      {IntInstructionTLBError, 14, false, 0x1000, MsrCE | MsrME | MsrDE, 0},
      {IntSpeApuUnavailable, 16, false, 0x1000, MsrCE | MsrME | MsrDE, 0},
      {IntEmbeddedFPRound, 18, false, 0x1000, MsrCE | MsrME | MsrDE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Id);
    Cpu->msr = AllEnables;
    Own->tsr = 0;
    Cpu->srr[0] = Cpu->srr[1] = Own->csrr[0] = Own->csrr[1] = 0;
    setPc(0x1000);
    iface().raiseTrapNoJmp(Cpu, c.Id);
    EXPECT_EQ(pc(), Vectors + 0x100 * c.Ivor);
    const uint32_t *saved = c.Critical ? Own->csrr : Cpu->srr;
    const uint32_t *other = c.Critical ? Cpu->srr : Own->csrr;
    EXPECT_EQ(saved[0], c.Return);
    EXPECT_EQ(saved[1], AllEnables);
    EXPECT_EQ(other[0], 0u);
    EXPECT_EQ(Cpu->msr, c.Msr);
    EXPECT_EQ(Own->tsr, c.Tsr);
  }
}

void recordTrap(void *arg, vorn_Object *, void *info) {
  static_cast<std::vector<uint32_t> *>(arg)->push_back(
      static_cast<const vorn_TrapEventInfo *>(info)->TrapId);
}

TEST_F(E500Interrupts, TrapEntriesAreNotifiedWhileEnabled) {
  std::vector<uint32_t> seen;
  iface().raiseTrapNoJmp(Cpu, IntEmbeddedFPRound);
  iface().enableTrapEvents(Cpu);
  ASSERT_EQ(vorn_subscribeNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION,
                                       object(), &seen, recordTrap),
            0);
  iface().raiseTrapNoJmp(Cpu, IntEmbeddedFPRound);
  iface().raiseTrapNoJmp(Cpu, IntDecrementer);
  // The core's own faults notify with an all-zero record.
  load(0x1000, {"0x00000000"});
  setPc(0x1000);
  step(1);
  iface().disableTrapEvents(Cpu);
  iface().raiseTrapNoJmp(Cpu, IntSyscall);
  EXPECT_EQ(seen, (std::vector<uint32_t>{34, 10, 0}));
}

TEST_F(E500Interrupts, InterruptsTheCoreDoesNotRaiseAreRefused) {
  struct Case {
    int Id;
    const char *Line;
  } cases[] = {
      {IntDebug, "debug trap cannot be raised"},
      {36, "processor_doorbell trap cannot be raised"},
      {42, "lrat_error trap cannot be raised"},
      {20, "unknown trap 20 cannot be raised"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    Log.clear();
    iface().raiseTrapNoJmp(Cpu, c.Id);
    EXPECT_EQ(logged(c.Line), 1);
    EXPECT_EQ(pc(), 0x1000u);
    EXPECT_EQ(Cpu->msr, AllEnables);
  }
}

TEST_F(E500Interrupts, InputsAreAcceptedOnlyWhileEnabled) {
  struct Case {
    uint32_t Msr;
    int8_t Pending;
    uint8_t Irq;
    int8_t After;
  } cases[] = {
      {MsrEE, -1, 0, 0},  {0, -1, 0, -1},           {MsrCE, -1, 1, 1},
      {MsrEE, -1, 1, -1}, {MsrEE | MsrCE, 1, 0, 1}, {MsrEE | MsrCE, 0, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Msr << " " << int(c.Irq));
    Cpu->msr = c.Msr;
    Cpu->Irq = c.Pending;
    powerpc::raiseInterrupt(Cpu, c.Irq);
    EXPECT_EQ(Cpu->Irq, c.After);
  }
}

TEST_F(E500Interrupts, AnAcceptedExternalInputIsTakenBeforeTheNextInstruction) {
  load(0x1000, {"addi r3,r0,1", "addi r4,r0,2"});
  load(Vectors + 0x400, {"addi r5,r0,3"});
  Cpu->msr = MsrEE | MsrME;
  setPc(0x1000);
  step(1);
  powerpc::raiseInterrupt(Cpu, 0);
  step(1);
  EXPECT_EQ(pc(), Vectors + 0x404);
  EXPECT_EQ(reg(3), 1u);
  EXPECT_EQ(reg(4), 0u);
  EXPECT_EQ(reg(5), 3u);
  EXPECT_EQ(Cpu->srr[0], 0x1004u);
  EXPECT_EQ(Cpu->msr, MsrME);
}

void raiseCriticalEvent(vorn_Event *e) { powerpc::raiseInterrupt(e->Obj, 1); }

TEST_F(E500Interrupts, ACriticalInputAtABoundaryReturnsToTheNextInstruction) {
  // Raised by an event inside the run: taken at the event point.
  load(0x1000, {"addi r3,r0,1", "addi r4,r0,2"});
  load(Vectors, {"addi r5,r0,3"});
  Cpu->msr = MsrCE | MsrEE | MsrME;
  setPc(0x1000);
  int64_t id = vorn_eventPublish("test.critical", object(), raiseCriticalEvent);
  vorn_eventPostSteps(&Cpu->Super.Super, id, 1, voSE_Cpu);
  step(2);
  EXPECT_EQ(pc(), Vectors + 4);
  EXPECT_EQ(reg(3), 1u);
  EXPECT_EQ(reg(4), 0u);
  EXPECT_EQ(reg(5), 3u);
  EXPECT_EQ(Own->csrr[0], 0x1004u);
  EXPECT_EQ(Own->csrr[1], MsrCE | MsrEE | MsrME);
  EXPECT_EQ(Cpu->msr, MsrME);
  EXPECT_EQ(Cpu->srr[0], 0u);
}

TEST_F(E500Interrupts, ACriticalInputPendingAtTheStartOfARunReturnsPastIt) {
  // The run's own check before its first instruction uses the deferred
  // delivery, whose critical return address is the pc + 4.
  load(0x1000, {"addi r3,r0,1", "addi r4,r0,2"});
  load(Vectors, {"addi r5,r0,3"});
  Cpu->msr = MsrCE | MsrME;
  setPc(0x1000);
  step(1);
  powerpc::raiseInterrupt(Cpu, 1);
  step(1);
  EXPECT_EQ(pc(), Vectors + 4);
  EXPECT_EQ(Own->csrr[0], 0x1008u);
}

TEST_F(E500Interrupts, ACriticalLevelIsNeverTakenAsAnExternalOne) {
  load(0x1000, {"addi r3,r0,1", "addi r4,r0,2"});
  Cpu->msr = MsrEE | MsrME;
  Cpu->Irq = 1;
  setPc(0x1000);
  step(2);
  EXPECT_EQ(pc(), 0x1008u);
  EXPECT_EQ(Cpu->msr, MsrEE | MsrME);
}

TEST_F(E500Interrupts, WrteeOpensTheWayForAPendingInput) {
  // With EE clear the input is refused; the program sets EE and the
  // device raises it again.
  load(0x1000, {"wrteei 1", "addi r4,r0,2"});
  load(Vectors + 0x400, {"addi r5,r0,3"});
  Cpu->msr = MsrME;
  powerpc::raiseInterrupt(Cpu, 0);
  EXPECT_EQ(Cpu->Irq, -1);
  step(1);
  EXPECT_EQ(Cpu->msr, MsrME | MsrEE);
  powerpc::raiseInterrupt(Cpu, 0);
  step(1);
  EXPECT_EQ(pc(), Vectors + 0x404);
  EXPECT_EQ(reg(4), 0u);
  EXPECT_EQ(reg(5), 3u);
  EXPECT_EQ(Cpu->srr[0], 0x1004u);
}

/// An MSR write at 0x1000 that sets WE waits, uncounted, at the resume
/// point until an external input ends the wait.
class E500Wait : public E500Interrupts {
protected:
  void waitsThenTakesAnInput(const char *line, uint32_t resume) {
    E500Cpu *e = Own;
    cpu_t *cpu = Cpu;
    load(0x1000, {line, "addi r4,r0,2"});
    load(0x1100, {"addi r4,r0,2"});
    load(Vectors + 0x400, {"addi r5,r0,3"});
    cpu->msr = MsrME;
    setReg(6, e->mcsrr[1] = MsrWE | MsrEE | MsrME);
    e->mcsrr[0] = 0x1100;
    setPc(0x1000);
    int64_t steps = cpu->Super.Super.Steps, idle = cpu->Super.IdleSteps;
    step(5);
    EXPECT_EQ(cpu->Super.State, voCS_Idling);
    EXPECT_EQ(pc(), resume);
    EXPECT_EQ(reg(4), 0u);
    // All five steps were spent waiting: the MSR write itself is free.
    EXPECT_EQ(cpu->Super.Super.Steps - steps, 5);
    EXPECT_EQ(cpu->Super.IdleSteps - idle, 5);
    powerpc::raiseInterrupt(cpu, 0);
    step(1);
    EXPECT_EQ(pc(), Vectors + 0x404);
    EXPECT_EQ(reg(5), 3u);
    EXPECT_EQ(cpu->srr[0], resume);
    EXPECT_EQ(cpu->srr[1], MsrWE | MsrEE | MsrME);
    EXPECT_EQ(cpu->msr, MsrME);
  }
};

TEST_F(E500Wait, MtmsrWithWeWaitsAtTheNextInstruction) {
  waitsThenTakesAnInput("mtmsr r6", 0x1004);
}

TEST_F(E500Wait, RfmciWithWeWaitsAtItsTarget) {
  waitsThenTakesAnInput("rfmci", 0x1100);
}

} // namespace
} // namespace e500test::interrupts
} // namespace vorn

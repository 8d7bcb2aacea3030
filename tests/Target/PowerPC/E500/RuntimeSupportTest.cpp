//===- RuntimeSupportTest.cpp - Plain routines of the interpreter ---------===//

#include "Board.h"

#include "Target/PowerPC/Common/RuntimeSupport.h"

#include "vorn/Event.h"

namespace vorn {
namespace e500test {
namespace {

TEST(E500Masks, RotateMasks) {
  struct Case {
    unsigned Mb, Me;
    uint32_t Mask;
  } cases[] = {
      {0, 31, 0xFFFFFFFF}, {31, 0, 0x80000001}, {5, 4, 0xFFFFFFFF},
      {24, 31, 0x000000FF}, {0, 7, 0xFF000000}, {16, 15, 0xFFFFFFFF},
      {30, 1, 0xC0000003},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Mb << " " << c.Me);
    EXPECT_EQ(emu__ppc_genMask32(c.Mb, c.Me), c.Mask);
  }
  EXPECT_EQ(emu__ppc_beginMask32(0), 0xFFFFFFFFu);
  EXPECT_EQ(emu__ppc_endMask32(31), 0xFFFFFFFFu);
}

class E500RuntimeSupport : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    for (uint32_t a = 0x1000; a < 0x3000; a += 4)
      poke(a, assemble("addi r3,r3,1"));
  }
  void bindAt(uint32_t pc) {
    Cpu->pc = pc;
    emu__rebindPC(Cpu);
    ASSERT_NE(Cpu->i_pc, &Cpu->RebindPC);
    ASSERT_EQ(emu__getPc(Cpu), pc);
  }
};

TEST_F(E500RuntimeSupport, FieldsOfCrAndXer) {
  Cpu->cr = 0;
  ppc_setCrFieldNibble(Cpu, 1, 1, 0, 1, 1);
  EXPECT_EQ(Cpu->cr, 0x0B000000u);
  EXPECT_EQ(ppc_getCrFieldNibble(Cpu, 1), 0xBu);
  emu__ppc_setCrRegBit(Cpu, 31, 1);
  EXPECT_EQ(emu__ppc_getCrRegBit(Cpu, 31), 1u);
  EXPECT_EQ(Cpu->cr, 0x0B000001u);
  Cpu->xer = 0;
  emu__ppc_setXer_ov(Cpu, 1);
  emu__ppc_setXer_ov(Cpu, 0);
  EXPECT_EQ(Cpu->xer, XerSO);
  emu__ppc_setXer_ca(Cpu, 1);
  EXPECT_EQ(emu__ppc_getXer_ca(Cpu), 1u);
  EXPECT_EQ(emu__ppc_getXer_so(Cpu), 1u);
}

TEST_F(E500RuntimeSupport, SlotPointerAndPc) {
  ASSERT_NO_FATAL_FAILURE(bindAt(0x1FF0));
  emu__branchOnPage(Cpu, 8);
  EXPECT_EQ(emu__getPc(Cpu), 0x1FF8u);
  EXPECT_EQ(Cpu->i_pc, emu__getIR(Cpu, 0x1FF8));
  emu__branchOffPage(Cpu, 0x10);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
  EXPECT_EQ(emu__getPc(Cpu), 0x2008u);
  ASSERT_NO_FATAL_FAILURE(bindAt(0x1FFC));
  emu__incrementIPC(Cpu, 1);
  uint64_t crossings = Cpu->Super.Stats.EndOfPageFallthroughs;
  emu__endOfPage(Cpu);
  EXPECT_EQ(emu__getPc(Cpu), 0x2000u);
  EXPECT_EQ(Cpu->i_pc, emu__getIR(Cpu, 0x2000));
  EXPECT_EQ(Cpu->Super.Stats.EndOfPageFallthroughs - crossings, 1u);
  emu__jumpOnPage(Cpu, 0x2040);
  EXPECT_EQ(emu__getPc(Cpu), 0x2040u);
  EXPECT_EQ(Cpu->JmpTarget, 0x2040u);
  emu__rebindAll(Cpu);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
  EXPECT_EQ(Cpu->pc, 0x2040u);
}

TEST_F(E500RuntimeSupport, SkipsWithinAndAcrossPages) {
  ASSERT_NO_FATAL_FAILURE(bindAt(0x1FF0));
  emu__skipOp(Cpu, 2);
  EXPECT_EQ(emu__getPc(Cpu), 0x1FF8u);
  EXPECT_NE(Cpu->i_pc, &Cpu->RebindPC);
  // Ending exactly on the first word of the next page.
  emu__skipOp(Cpu, 2);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
  EXPECT_EQ(Cpu->pc, 0x2000u);
}

uint32_t CallMoveTo;
void moveCall(void *cpu, void *) {
  if (CallMoveTo)
    static_cast<cpu_t *>(cpu)->pc = CallMoveTo;
}

TEST_F(E500RuntimeSupport, CallsThatMoveThePc) {
  vorn_CodePattern p{0x7000, 0xFFFFFFFFC, voCPA_Call,
                     uint64_t(uintptr_t(&moveCall)), nullptr, 0, 0, nullptr};
  powerpc::installPattern(Cpu, &p);
  struct Case {
    uint32_t To;
    int Moved;
    uint32_t Pc;
    bool Rebind;
  } cases[] = {
      {0, 0, 0x1010, false},
      {0x1008, 1, 0x1008, false},
      {0x1FFC, 1, 0x1FFC, false},
      {0x3000, 1, 0x3000, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.To);
    ASSERT_NO_FATAL_FAILURE(bindAt(0x1010));
    ext_ir_t saved = *Cpu->i_pc;
    Cpu->i_pc->inst.params = p.Parameter;
    CallMoveTo = c.To;
    EXPECT_EQ(emu__callOp(Cpu), c.Moved);
    *emu__getIR(Cpu, 0x1010) = saved;
    EXPECT_EQ(emu__getPc(Cpu), c.Pc);
    EXPECT_EQ(Cpu->i_pc == &Cpu->RebindPC, c.Rebind);
    if (!c.Rebind) {
      EXPECT_EQ(Cpu->i_pc, emu__getIR(Cpu, c.Pc));
    }
  }
}

TEST_F(E500RuntimeSupport, AnIdleSkippedOnceStillStopsAtTheNextCheck) {
  ASSERT_NO_FATAL_FAILURE(bindAt(0x1010));
  Cpu->Super.SkipNextIdleTag = 0x8 | 0x10;
  Cpu->Super.Super.NextEvent = Cpu->Super.Super.Steps + 1000;
  emu__idleOp(Cpu, 3);
  EXPECT_EQ(Cpu->Super.SkipNextIdleTag, 0x10u);
  EXPECT_EQ(Cpu->Super.Super.NextEvent, Cpu->Super.Super.Steps);
  EXPECT_EQ(Cpu->Super.State, voCS_Nominal);
}

void externalInput(vorn_Event *e) { powerpc::raiseInterrupt(e->Obj, 0); }
void forceExit(vorn_Event *e) {
  powerpc::ppcCpu(e->Obj)->Super.Flags |= voCF_ForcedExit;
}
void nothing(vorn_Event *) {}

TEST_F(E500RuntimeSupport, TheIdleLoop) {
  struct Case {
    void (*Handler)(vorn_Event *);
    int64_t At, End;
    int32_t Status;
    int64_t StepsAfter;
  } cases[] = {
      {nothing, 500, 100, -1, 500},      // passes the end to the event
      {externalInput, 200, 1000, 0, 200}, // woken in the same pass
      {forceExit, 300, 1000, 8, 300},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Status);
    Cpu->Super.Super.Steps = 0;
    Cpu->Super.Flags = 0;
    Cpu->Super.IdleSteps = 0;
    Cpu->msr = MsrEE;
    Cpu->Irq = -1;
    Cpu->pc = 0x1000;
    int64_t id = vorn_eventPublish("test.idle", object(), c.Handler);
    vorn_eventPostSteps(&Cpu->Super.Super, id, c.At, voSE_Cpu);
    EXPECT_EQ(emu__idleLoop(Cpu, uint64_t(c.End)), c.Status);
    EXPECT_EQ(Cpu->Super.Super.Steps, c.StepsAfter);
    EXPECT_EQ(Cpu->Super.IdleSteps, c.StepsAfter);
    vorn_eventDeschedule(id);
  }
  EXPECT_EQ(Cpu->srr[0], 0x1000u); // the woken case's external input
  Cpu->Super.Flags = 0;
  Cpu->Super.State = voCS_Nominal;
}

} // namespace
} // namespace e500test
} // namespace vorn

//===- RebindingTest.cpp - pc and npc as slot pointers --------------------===//
//
// On a bare record with one array bound as the page at P, the operations
// move the pointers and the explicit pc/npc as the slot model says.
//
//===----------------------------------------------------------------------===//

#include "Support/EventTestSupport.h"
#include "Target/Sparc/SparcTestSupport.h"

#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Interpreter/PseudoOps.h"
#include "Target/Sparc/Interpreter/Rebinding.h"

#include "vorn/Event.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

constexpr uint32_t P = 0x40005000;

class RebindingTest : public ::testing::Test {
protected:
  RebindingTest() {
    vorn_initTimeSource(&Cpu->Super.Super, 250000000, voSE_Cpu);
  }
  ~RebindingTest() override { vorn_deinitTimeSource(&Cpu->Super.Super); }
  void SetUp() override {
    Array.reset(new ext_ir_t[1026]());
    Next.reset(new ext_ir_t[1026]());
    Cpu->psr = PsrS;
    atc_invalidateAll(&Cpu->atc[0]);
    atc_invalidateAll(&Cpu->atc[1]);
    mapFetch(P, Array.get());
    mapFetch(P + 0x1000, Next.get());
    bindPage(Cpu.get(), P, Array.get());
  }
  /// A supervisor fetch entry for the page at va.
  void mapFetch(uint32_t va, ext_ir_t *ir) {
    vorn_AtcEntry &e = Cpu->atc[1].fetchEntries[atcSlot(va)];
    e.Tag = va;
    e.IR = ir;
    e.Pa = va;
  }
  ext_ir_t *slot(unsigned k) { return Array.get() + k; }

  sparctest::CpuPtr Cpu = sparctest::newCpu();
  std::unique_ptr<ext_ir_t[]> Array, Next;
};

TEST_F(RebindingTest, SlotsGiveTheirAddresses) {
  Cpu->i_pc = slot(10);
  Cpu->i_npc = slot(11);
  EXPECT_EQ(emu__getPc(Cpu.get()), P + 0x28);
  EXPECT_EQ(emu__getNPc(Cpu.get()), P + 0x2c);
  EXPECT_EQ(emu__irToVa(Cpu.get(), slot(1025)), P + 0x1004);
}

TEST_F(RebindingTest, BranchOffPageGoesThroughTheRebindSlots) {
  Cpu->i_pc = slot(10);
  Cpu->i_npc = slot(11);
  emu__branchOffPage(Cpu.get(), 0x800);
  EXPECT_EQ(Cpu->pc, P + 0x2c);
  EXPECT_EQ(Cpu->npc, P + 0x828);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
  EXPECT_EQ(Cpu->i_npc, &Cpu->RebindNPC);
}

TEST_F(RebindingTest, BranchesOnThePageMoveThePointers) {
  Cpu->i_pc = slot(10);
  Cpu->i_npc = slot(11);
  emu__branchOnPage(Cpu.get(), -0x10);
  EXPECT_EQ(Cpu->i_pc, slot(11));
  EXPECT_EQ(Cpu->i_npc, slot(6));
  emu__branchOnPageAnnull(Cpu.get(), 0x20);
  EXPECT_EQ(Cpu->i_pc, slot(19));
  EXPECT_EQ(Cpu->i_npc, slot(20));
  emu__branchOffPageAnnull(Cpu.get(), 0x1000);
  EXPECT_EQ(Cpu->pc, P + 19 * 4 + 0x1000);
  EXPECT_EQ(Cpu->npc, Cpu->pc + 4);
}

TEST_F(RebindingTest, AnnulSkipsTheDelaySlot) {
  Cpu->i_pc = slot(3);
  Cpu->i_npc = slot(4);
  emu__annull(Cpu.get());
  EXPECT_EQ(Cpu->i_pc, slot(5));
  EXPECT_EQ(Cpu->i_npc, slot(6));
  Cpu->i_npc = &Cpu->RebindNPC;
  Cpu->npc = 0x2222;
  emu__annull(Cpu.get());
  EXPECT_EQ(Cpu->pc, 0x2226u);
  EXPECT_EQ(Cpu->npc, 0x222au);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
}

TEST_F(RebindingTest, RebindPcBindsTheNextSlotOnlyForSequentialFlow) {
  struct Case {
    uint32_t Npc;
    bool NpcRebound;
    ext_ir_t *WantNext;
  } cases[] = {
      {P + 0x44, true, nullptr},  // npc = pc + 4: the next slot
      {P + 0x100, true, nullptr}, // elsewhere: stays RebindNPC
      {0, false, nullptr},        // already a slot: unchanged
  };
  cases[0].WantNext = slot(17);
  cases[1].WantNext = &Cpu->RebindNPC;
  cases[2].WantNext = slot(500);
  for (const Case &c : cases) {
    Cpu->pc = P + 0x40;
    Cpu->npc = c.Npc;
    Cpu->i_pc = &Cpu->RebindPC;
    Cpu->i_npc = c.NpcRebound ? &Cpu->RebindNPC : slot(500);
    Cpu->vi_diff = 0;
    emu__rebindPC(Cpu.get());
    EXPECT_EQ(Cpu->i_pc, slot(16));
    EXPECT_EQ(Cpu->i_npc, c.WantNext);
    EXPECT_EQ(emu__getPc(Cpu.get()), P + 0x40);
  }
}

TEST_F(RebindingTest, RebindNpcBindsTheTargetPage) {
  Cpu->npc = P + 0x1008;
  emu__rebindNPC(Cpu.get());
  EXPECT_EQ(Cpu->i_pc, Next.get() + 2);
  EXPECT_EQ(Cpu->i_npc, Next.get() + 3);
  EXPECT_EQ(emu__getPc(Cpu.get()), P + 0x1008);
}

TEST_F(RebindingTest, RebindNpcTakesATargetSlotLeftAsNext) {
  // An on-page transfer in the delay slot of an off-page one left its
  // target's slot as next: pc is the first target, npc the second.
  struct Case {
    uint32_t Npc;
    unsigned After; // the slot of the page at P left as next
    ext_ir_t *WantPc, *WantNext;
  } cases[] = {
      {P + 0x1008, 5, Next.get() + 2, &Cpu->RebindNPC}, // another page
      {P + 0x100, 3, slot(64), &Cpu->RebindNPC},        // the same page
      {P + 0x100, 65, slot(64), slot(65)},              // the word after
  };
  for (const Case &c : cases) {
    bindPage(Cpu.get(), P, Array.get());
    Cpu->i_pc = &Cpu->RebindNPC;
    Cpu->i_npc = slot(c.After);
    Cpu->npc = c.Npc;
    emu__rebindNPC(Cpu.get());
    EXPECT_EQ(Cpu->i_pc, c.WantPc);
    EXPECT_EQ(Cpu->i_npc, c.WantNext);
    EXPECT_EQ(emu__getPc(Cpu.get()), c.Npc);
    EXPECT_EQ(emu__getNPc(Cpu.get()), P + 4 * c.After);
  }
}

TEST_F(RebindingTest, SyncPcResolvesTheBranchTargetSentinel) {
  Cpu->i_pc = &Cpu->RebindNPC;
  Cpu->i_npc = branchTargetSentinel(Cpu.get());
  Cpu->npc = 0x2222;
  emu__syncPC(Cpu.get());
  EXPECT_EQ(Cpu->pc, 0x2222u);
  EXPECT_EQ(Cpu->npc, 0x2226u);
  EXPECT_EQ(Cpu->i_npc, &Cpu->RebindNPC);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
}

TEST_F(RebindingTest, SyncPcGivesTheAddressesOfSlotsAndRebindSlots) {
  struct Case {
    int Pc, Npc; ///< slot index, or -1 RebindPC, -2 RebindNPC
    uint32_t WantPc, WantNpc;
  } cases[] = {
      {20, 21, P + 0x50, P + 0x54},    // sequential
      {20, 90, P + 0x50, P + 0x168},   // a transfer on the page
      {1023, 1024, P + 0xffc, P + 0x1000},
      {20, -2, P + 0x50, 0x7000},      // npc explicit
      {-1, -2, 0x6000, 0x7000},        // both explicit
      {-2, -2, 0x7000, 0x7000},        // at npc: pc becomes npc
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Pc << " " << c.Npc);
    auto at = [&](int k) {
      return k == -1 ? &Cpu->RebindPC : k == -2 ? &Cpu->RebindNPC : slot(k);
    };
    bindPage(Cpu.get(), P, Array.get());
    Cpu->pc = 0x6000;
    Cpu->npc = 0x7000;
    Cpu->i_pc = at(c.Pc);
    Cpu->i_npc = at(c.Npc);
    emu__syncPC(Cpu.get());
    EXPECT_EQ(Cpu->pc, c.WantPc);
    EXPECT_EQ(Cpu->npc, c.WantNpc);
  }
}

TEST_F(RebindingTest, JumpOnPageFallsBackWhenTheDelaySlotIsRebound) {
  Cpu->i_pc = slot(8);
  Cpu->i_npc = &Cpu->RebindNPC;
  Cpu->npc = P + 0x300;
  emu__jumpOnPage(Cpu.get(), P + 0x40);
  EXPECT_EQ(Cpu->pc, P + 0x300);
  EXPECT_EQ(Cpu->npc, P + 0x40);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
  EXPECT_EQ(Cpu->JmplTarget, P + 0x40);
  Cpu->i_pc = slot(8);
  Cpu->i_npc = slot(9);
  emu__jumpOnPage(Cpu.get(), P + 0x40);
  EXPECT_EQ(Cpu->i_pc, slot(9));
  EXPECT_EQ(Cpu->i_npc, slot(16));
}

TEST_F(RebindingTest, LastWordIsNeverAbsoluteOnPage) {
  Cpu->i_pc = slot(1023);
  EXPECT_FALSE(emu__isAbsoluteOnPage(Cpu.get(), P));
  EXPECT_FALSE(emu__isAbsoluteOnPage(Cpu.get(), P + 0xffc));
  Cpu->i_pc = slot(1022);
  EXPECT_TRUE(emu__isAbsoluteOnPage(Cpu.get(), P + 0xffc));
  EXPECT_FALSE(emu__isAbsoluteOnPage(Cpu.get(), P + 0x1000));
}

TEST_F(RebindingTest, EndOfPageKeepsARebindDelaySlot) {
  // Sequential: both pointers move to the next array.
  Cpu->i_pc = slot(1024);
  Cpu->i_npc = slot(1025);
  emu__endOfPage(Cpu.get());
  EXPECT_EQ(Cpu->i_pc, Next.get());
  EXPECT_EQ(Cpu->i_npc, Next.get() + 1);
  EXPECT_EQ(emu__getPc(Cpu.get()), P + 0x1000);
  EXPECT_EQ(Cpu->Super.Stats.EndOfPageFallthroughs, 1u);
  // The delay slot of an off-page branch at 0xffc.
  bindPage(Cpu.get(), P, Array.get());
  Cpu->i_pc = slot(1024);
  Cpu->i_npc = &Cpu->RebindNPC;
  emu__endOfPage(Cpu.get());
  EXPECT_EQ(Cpu->i_pc, Next.get());
  EXPECT_EQ(Cpu->i_npc, &Cpu->RebindNPC);
}

TEST_F(RebindingTest, SkipMovesOnThePageAndRebindsOffIt) {
  Cpu->i_pc = slot(10);
  Cpu->i_npc = slot(11);
  emu__skipOp(Cpu.get(), 3);
  EXPECT_EQ(Cpu->i_pc, slot(13));
  EXPECT_EQ(Cpu->i_npc, slot(14));
  Cpu->i_pc = slot(1022);
  Cpu->i_npc = slot(1023);
  emu__skipOp(Cpu.get(), 2);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
  EXPECT_EQ(Cpu->pc, P + 0x1000);
  EXPECT_EQ(Cpu->npc, P + 0x1004);
}

void tick(vorn_Event *) {}

// A run that starts at the limit where the last one ended finds NextEvent
// there; with nothing due it takes the next event time at once (SpentBound)
// and is bound in place, with an event due (Due) or an exit asked for
// (ExitAsked) it is not. A run entered again by a jump that continues
// (after a trap's entry, in the rebind slots) takes the pc rebind there,
// but not with an event due, at its limit or idling.
TEST_F(RebindingTest, RunEntryBindsInPlaceOnlyWhereTheRebindWouldFindTheSame) {
  enum Change { None, OtherCode, Idling, Due, SpentBound, ExitAsked, AtLimit,
                Transfer, Unmapped, OtherArray, UserMode, RebindSlots,
                LastSlot, AfterTrap, AfterObjectTrap, AfterTrapDue,
                AfterTrapAtLimit, AfterTrapIdling, AfterTrapEvent };
  struct Case {
    Change What;
    bool InPlace;
  } cases[] = {
      {None, true},         {OtherCode, false}, {Idling, false},
      {Due, false},         {SpentBound, true}, {ExitAsked, false},
      {AtLimit, false},     {Transfer, false},  {Unmapped, false},
      {OtherArray, false},  {UserMode, false},  {RebindSlots, false},
      {LastSlot, true},     {AfterTrap, true},  {AfterObjectTrap, true},
      {AfterTrapDue, false}, {AfterTrapAtLimit, false},
      {AfterTrapIdling, false}, {AfterTrapEvent, false},
  };
  auto afterTrap = [](Change c) { return c >= AfterTrap; };
  eventtest::Owner dev;
  const int64_t event = vorn_eventPublish("dev0.tick", &dev.Obj, tick);
  vorn_TimeSource *ts = &Cpu->Super.Super;
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.What));
    SetUp();
    unsigned k = c.What == LastSlot ? 1023 : 20;
    Cpu->i_pc = slot(k);
    Cpu->i_npc = c.What == Transfer ? slot(40) : slot(k + 1);
    Cpu->pc = Cpu->npc = 0; // stale: the slots say where the run stopped
    Cpu->Super.State = c.What == Idling || c.What == AfterTrapIdling
                           ? voCS_Idling
                           : voCS_Nominal;
    ts->Steps = 100;
    int64_t end = c.What == AtLimit || c.What == AfterTrapAtLimit ? 100 : 200;
    ts->TargetSteps = end;
    const bool due = c.What == Due || c.What == AfterTrapDue;
    const bool spent = due || c.What == SpentBound || c.What == ExitAsked;
    if (spent)
      vorn_eventPostSteps(ts, event, due ? 0 : 30, voSE_Cpu);
    ts->NextEvent = spent ? 100 : 150;
    Cpu->Super.Flags = c.What == ExitAsked ? voCF_ExitRun : 0;
    if (c.What == Unmapped)
      Cpu->atc[1].fetchEntries[atcSlot(P)].Tag = AtcEmptyTag;
    if (c.What == OtherArray)
      mapFetch(P, Next.get());
    if (c.What == UserMode)
      Cpu->psr = 0;
    if (c.What == RebindSlots || afterTrap(c.What)) {
      Cpu->pc = P + 4 * k;
      Cpu->npc = P + 4 * k + 4;
      Cpu->i_pc = &Cpu->RebindPC;
      Cpu->i_npc = &Cpu->RebindNPC;
    }
    uint32_t pc = P + 4 * k;
    uint32_t npc = c.What == Transfer ? P + 0xa0 : pc + 4;
    int code = c.What == OtherCode || c.What == AfterTrapEvent ? voCER_Event
               : c.What == AfterObjectTrap                     ? voCER_Trap
               : afterTrap(c.What)                             ? 1
                                                               : 0;
    emu__rebindAtEntry(Cpu.get(), end, code);
    EXPECT_EQ(Cpu->pc, pc);
    EXPECT_EQ(Cpu->npc, npc);
    EXPECT_EQ(emu__getPc(Cpu.get()), pc);
    EXPECT_EQ(emu__getNPc(Cpu.get()), npc);
    if (c.InPlace) {
      EXPECT_EQ(Cpu->i_pc, slot(k));
      EXPECT_EQ(Cpu->i_npc, slot(k + 1));
    } else {
      EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
      EXPECT_EQ(Cpu->i_npc, &Cpu->RebindNPC);
      EXPECT_EQ(Cpu->vi_diff, 0);
    }
    if (spent) {
      EXPECT_EQ(c.What == SpentBound ? 130 : 100, ts->NextEvent);
    }
    if (c.InPlace) {
      EXPECT_EQ(Cpu->vi_diff, int64_t(pc) - int64_t(uintptr_t(slot(k)) / 4));
    }
    vorn_eventDeschedule(event);
  }
}

TEST_F(RebindingTest, ReevaluateIntermediatesLeavesNoUnboundPointer) {
  Cpu->pc = P + 0x10;
  Cpu->npc = P + 0x2000; // no translation and no memory space
  emu__reevaluateIntermediates(Cpu.get());
  EXPECT_EQ(Cpu->i_pc, slot(4));
  EXPECT_EQ(Cpu->i_npc, &Cpu->RebindNPC);
  Cpu->pc = 0x10000000;
  emu__reevaluateIntermediates(Cpu.get());
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
  EXPECT_EQ(Cpu->i_npc, &Cpu->RebindNPC);
}

} // namespace
} // namespace vorn

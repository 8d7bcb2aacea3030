//===- SparcTrapsTest.cpp - Trap entry, error mode and interrupts ---------===//

#include "SparcTestSupport.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Event.h"
#include "vorn/Notifications.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;

namespace sparc_traps_test {
namespace {

/// Every notification of one processor, in order, as text.
struct Recorder {
  // Trap and mode texts share one list, so a comparison checks their order relative to each other
  // as well.
  std::vector<std::string> Seen;
  // Being static lets it serve as a plain callback; the recorder arrives through arg. The numbers
  // are printed in hexadecimal, so trap 0x82 at 0x1000 reads "trap 82 1000 1004".
  static void trap(void *arg, vorn_Object *, void *info) {
    auto *t = static_cast<vorn_TrapEventInfo *>(info);
    char text[64];
    snprintf(text, sizeof(text), "trap %x %x %x", unsigned(t->TrapId),
             unsigned(t->PC), unsigned(t->nPC));
    static_cast<Recorder *>(arg)->Seen.push_back(text);
  }
  static void mode(void *arg, vorn_Object *, void *info) {
    auto *m = static_cast<vorn_ModeSwitchInfo *>(info);
    static_cast<Recorder *>(arg)->Seen.push_back(
        "mode " + std::to_string(m->OldMode) + " " + std::to_string(m->NewMode));
  }
};

/// A processor with its queue, its interrupt event and all notifications
/// switched on, at pc 0x1000 in window 2.
struct TrapCpu {
  CpuPtr Cpu = newCpu();
  // Its address is given to the subscriptions, so a TrapCpu has to stay where it was built until
  // its destructor has run.
  Recorder Rec;
  cpu_t *operator->() { return Cpu.get(); }
  cpu_t *get() { return Cpu.get(); }

  TrapCpu() {
    vorn_initTimeSource(&Cpu->Super.Super, 1000000, voSE_Cpu);
    Cpu->InterruptEventID = vorn_eventPublish("cpu.interruptEvent", Cpu.get(),
                                              sparc::takeInterruptEvent);
    vorn_Object *obj = object(Cpu.get());
    // Each row ties the slot in Events to the name published for it. Trap entry and error mode
    // share one callback and therefore look alike in the recording.
    const struct {
      unsigned Slot;
      const char *Name;
      vorn_NotificationFunc Fn;
    } notes[] = {{TrapEntryEvent, VORN_CPU_TRAP_ENTRY_NOTIFICATION, Recorder::trap},
                 {ErrorModeEvent, "vorn.cpuErrorMode", Recorder::trap},
                 {ModeSwitchEvent, VORN_CPU_MODE_SWITCH_NOTIFICATION, Recorder::mode}};
    for (const auto &n : notes) {
      // Publishing gives the id that switches the slot on; subscribing alone would leave the slot
      // at zero.
      Cpu->Events[n.Slot] = vorn_publishNotification(n.Name, obj);
      vorn_subscribeNotification(n.Name, obj, &Rec, n.Fn);
    }
    // This sets nPC too, to 0x1004, as the recorded texts show.
    sparc::setPc(Cpu.get(), 0x1000);
    Cpu->tbr = 0x40000000;
    // The zero-filled record does not count as switched on by itself, and interrupts are refused
    // while the power state is off.
    Cpu->Super.PowerState = voPS_On;
  }
  // The order matters: subscriptions and events refer to the record and the recorder, so they are
  // removed here, before the members are destroyed and the record is freed.
  ~TrapCpu() {
    vorn_Object *obj = object(Cpu.get());
    vorn_unsubscribeNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION, obj, Recorder::trap);
    vorn_unsubscribeNotification("vorn.cpuErrorMode", obj, Recorder::trap);
    vorn_unsubscribeNotification(VORN_CPU_MODE_SWITCH_NOTIFICATION, obj, Recorder::mode);
    vorn_eventEraseAssociatedEvents(obj);
    vorn_deinitTimeSource(&Cpu->Super.Super);
  }
  // Goes through the helper so that HostFlags and the window pointer follow. If S changes this
  // records a mode switch, which is why tests clear Seen afterwards.
  void psr(uint32_t value) { emu__sparcSetPsr(Cpu.get(), value); }
};

/// Runs \p body as an instruction would and returns the jump's code.
template <class Body> int jumpCode(cpu_t *cpu, Body body) {
  // The first pass returns 0 and goes on to the body; a jump comes back here with its code.
  // Because setjmp cannot deliver 0, a jump with 0 arrives as 1.
  if (int code = vorn_setjmp(&cpu->Super.jmpbuf))
    return code;
  body();
  // Reached when the body returned without jumping; -1 keeps that apart from the codes the tests
  // expect.
  return -1;
}

TEST(SparcTrap, EntryFromUserModeNotifiesThenSwitchesWindowAndMode) {
  TrapCpu cpu;
  cpu.psr(PsrEt | 2 | (0x4u << 20)); // user, window 2, Z set
  cpu.Rec.Seen.clear();
  int code = jumpCode(cpu.get(), [&] { emu__raiseTrap(cpu.get(), 0x82); });
  EXPECT_EQ(code, 1) << "continue arrives as 1";
  EXPECT_EQ(cpu.Rec.Seen,
            (std::vector<std::string>{"trap 82 1000 1004", "mode 0 1"}));
  uint32_t psr = sparc::getPsr(cpu.get());
  // Trap entry moves down one window, from 2 to 1.
  EXPECT_EQ(psr & PsrCwpMask, 1u);
  // PS takes the old S, which was clear, while S is set and ET cleared.
  EXPECT_EQ(psr & (PsrS | PsrPs | PsrEt), PsrS);
  EXPECT_EQ(psr & PsrIccMask, 0x4u << 20);
  EXPECT_EQ(cpu->gpr_map_win, cpu->gpr_map[1]);
  // Registers 17 and 18 belong to the new window, so the interrupted window's own locals are not
  // overwritten by pc and npc.
  EXPECT_EQ(__emu_getgpr(cpu.get(), 17), 0x1000u);
  EXPECT_EQ(__emu_getgpr(cpu.get(), 18), 0x1004u);
  // The trap type goes in at bit 4: 0x82 << 4 is 0x820, and execution goes on at that address.
  EXPECT_EQ(cpu->tbr, 0x40000820u);
  EXPECT_EQ(sparc::currentPc(cpu.get()), 0x40000820u);
  EXPECT_EQ(sparc::nextPc(cpu.get()), 0x40000824u);
  // The trapping instruction counts as one step.
  EXPECT_EQ(cpu->Super.Super.Steps, 1);
  EXPECT_EQ(cpu->Super.Stats.TrapsRaised, 1u);
}

TEST(SparcTrap, FromSupervisorModeThereIsNoModeSwitchAndPsIsSet) {
  TrapCpu cpu;
  cpu.psr(PsrEt | PsrS);
  cpu.Rec.Seen.clear();
  jumpCode(cpu.get(), [&] { emu__raiseTrap(cpu.get(), 5); });
  EXPECT_EQ(cpu.Rec.Seen, (std::vector<std::string>{"trap 5 1000 1004"}));
  EXPECT_EQ(cpu->psr & (PsrS | PsrPs | PsrEt), PsrS | PsrPs);
  // Entry from window 0 wraps to window 7.
  EXPECT_EQ(cpu->psr & PsrCwpMask, 7u);
}

TEST(SparcTrap, WithTrapsDisabledTheProcessorHaltsAndChangesNothingElse) {
  TrapCpu cpu;
  cpu.psr(PsrS | 3);
  cpu.Rec.Seen.clear();
  uint32_t psr = sparc::getPsr(cpu.get());
  EXPECT_EQ(jumpCode(cpu.get(), [&] { emu__raiseTrap(cpu.get(), 9); }),
            int(voCER_Halt));
  // Just one text is expected: trap entry and error mode would each leave a line here, so only one
  // of them was sent.
  EXPECT_EQ(cpu.Rec.Seen, (std::vector<std::string>{"trap 9 1000 1004"}));
  EXPECT_EQ(cpu->Super.State, voCS_Halted);
  EXPECT_EQ(sparc::getPsr(cpu.get()), psr);
  EXPECT_EQ(sparc::currentPc(cpu.get()), 0x1000u);
  EXPECT_EQ(cpu->tbr, 0x40000000u);

  // The object side sends 0 for pc and npc.
  TrapCpu other;
  // The PSR is still zero, so ET is clear and this trap halts as well.
  other.Rec.Seen.clear();
  EXPECT_EQ(jumpCode(other.get(), [&] { sparc::raiseTrap(other.get(), 0x2b); }),
            int(voCER_Halt));
  EXPECT_EQ(other.Rec.Seen, (std::vector<std::string>{"trap 2b 0 0"}));
}

TEST(SparcTrap, ATrapBreakpointStopsBeforeAnyChange) {
  // In each of the four words of the set, at its ends too: only the
  // breakpoint's own type stops, its neighbours and its alias in another
  // word (the same bit, 64 types away) are taken.
  for (uint32_t tt : {5u, 7u, 63u, 64u, 0x82u, 0xc5u, 0xffu}) {
    SCOPED_TRACE(tt);
    TrapCpu cpu;
    cpu.psr(PsrEt | PsrS);
    // The set has 64 types to a word: 0x82 is 130, so it is bit 2 of word 2.
    cpu->trapBreaks[tt / 64] = uint64_t(1) << (tt % 64);
    cpu.Rec.Seen.clear();
    EXPECT_EQ(jumpCode(cpu.get(), [&] { emu__raiseTrap(cpu.get(), tt); }),
              int(voCER_Break));
    EXPECT_TRUE(cpu.Rec.Seen.empty());
    EXPECT_EQ(cpu->Super.Super.Steps, 0);
    // ET is still set and the window still 0, so the stop came before trap entry and the trap can
    // yet be taken.
    EXPECT_EQ(cpu->psr & (PsrEt | PsrCwpMask), PsrEt);
    for (uint32_t other : {tt - 1, tt + 1, (tt + 64) % 256, (tt + 32) % 256}) {
      // The type after 0xff does not exist, so that neighbour is skipped.
      if (other > 0xff)
        continue;
      SCOPED_TRACE(other);
      // A fresh processor is needed each time, because a taken trap clears ET and the next one
      // would halt.
      TrapCpu free;
      free.psr(PsrEt | PsrS);
      free->trapBreaks[tt / 64] = uint64_t(1) << (tt % 64);
      EXPECT_EQ(jumpCode(free.get(), [&] { emu__raiseTrap(free.get(), other); }),
                1);
      EXPECT_EQ(free->psr & PsrCwpMask, 7u) << "the trap was taken";
    }
  }
}

TEST(SparcTrap, ObjectSideTrapsContinueWithTheirOwnCode) {
  TrapCpu cpu;
  cpu.psr(PsrEt | PsrS);
  // An idling processor must be woken by the trap, which the check for the nominal state confirms.
  cpu->Super.State = voCS_Idling;
  EXPECT_EQ(jumpCode(cpu.get(), [&] { sparc::raiseTrap(cpu.get(), 0x2a); }),
            int(voCER_Trap));
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(cpu->tbr & 0xff0, 0x2a0u);
  EXPECT_EQ(cpu->Super.Super.Steps, 1);

  TrapCpu between;
  between.psr(PsrEt | PsrS);
  // This form returns to its caller without a jump, so it is called outside jumpCode, and it
  // counts no step.
  sparc::raiseTrapNoJmp(between.get(), 0x24);
  EXPECT_EQ(between->tbr & 0xff0, 0x240u);
  EXPECT_EQ(between->Super.Super.Steps, 0);
  EXPECT_EQ(between->psr & PsrEt, 0u);
  sparc::raiseTrapNoJmp(between.get(), 0x24);
  EXPECT_EQ(between->Super.State, voCS_Halted) << "second one with ET 0";
}

TEST(SparcTrap, WithoutJumpReturnsItsCode) {
  TrapCpu cpu;
  cpu.psr(PsrEt | PsrS);
  // The first call takes the trap and clears ET; the second therefore finds traps disabled and
  // returns a different code.
  EXPECT_EQ(emu__raiseTrapWithoutJmp(cpu.get(), 4), 0);
  EXPECT_EQ(emu__raiseTrapWithoutJmp(cpu.get(), 4), 3);
  EXPECT_EQ(cpu->Super.Super.Steps, 0);
}

TEST(SparcTrap, SingleHelperTrapLeavesForDueEvents) {
  TrapCpu cpu;
  cpu.psr(PsrEt | PsrS);
  // The trap counts a step, taking Steps from 10 to 11 and so past NextEvent. The run then leaves
  // for the event instead of continuing, with the trap already taken.
  cpu->Super.Super.Steps = 10;
  cpu->Super.Super.NextEvent = 10;
  EXPECT_EQ(jumpCode(cpu.get(), [&] { kvorn__raiseTrap(cpu.get(), 3); }),
            int(voCER_Event));
  EXPECT_EQ(cpu->Super.Stats.TrapsRaised, 1u);
  // With the next event far off, the outcome depends on the trap alone.
  cpu->Super.Super.NextEvent = 100;
  EXPECT_EQ(jumpCode(cpu.get(), [&] { kvorn__raiseTrap(cpu.get(), 3); }),
            int(voCER_Halt)) << "ET is now 0";
}

// --- Interrupts

struct Controller {
  std::vector<int> Acked;
  int Updates = 0;
  // The object pointer is the one stored by connect and is cast back to its real type.
  static void ack(void *obj, uint8_t level) {
    static_cast<Controller *>(obj)->Acked.push_back(level);
  }
  static void update(void *obj) { ++static_cast<Controller *>(obj)->Updates; }
  vorn_IrqClientIface Iface{ack, update};
  void connect(cpu_t *cpu) {
    // The controller is no vorn_Object; the pointer is merely carried through to the callbacks,
    // which cast it back. The processor keeps addresses of this object, so it must not move while
    // connected.
    cpu->IrqClient.Obj = reinterpret_cast<vorn_Object *>(this);
    cpu->IrqClient.Iface = &Iface;
  }
};

// A level is taken when it is above PIL, so 10 is refused at PIL 10 and taken at 9. Level 15 is
// the exception and is taken at PIL 15 too.
TEST(SparcInterrupts, AcceptanceAgainstPil) {
  struct Case {
    int Level;
    uint32_t Pil;
    bool Taken;
  } cases[] = {{15, 15, true}, {10, 10, false}, {10, 9, true},
               {1, 0, true},   {14, 15, false}};
  for (const Case &c : cases) {
    TrapCpu cpu;
    cpu.psr(PsrEt | PsrS | (c.Pil << 8));
    cpu->PendingInterrupts = uint16_t(1u << c.Level);
    emu__raiseIrq(cpu.get());
    EXPECT_EQ(cpu->Super.Stats.InterruptsTaken, c.Taken ? 1u : 0u)
        << "level " << c.Level << " pil " << c.Pil;
    // A taken interrupt clears its pending bit; a masked one stays pending.
    EXPECT_EQ(cpu->PendingInterrupts, c.Taken ? 0 : 1u << c.Level);
    if (c.Taken) {
      // Interrupt trap types start at 0x10, so level 10 gives 0x1A.
      EXPECT_EQ((cpu->tbr >> 4) & 0xff, 0x10u + uint32_t(c.Level));
    }
  }
}

TEST(SparcInterrupts, TheHighestOfTwoIsTakenAndAcknowledged) {
  TrapCpu cpu;
  Controller irqmp;
  irqmp.connect(cpu.get());
  cpu.psr(PsrEt | PsrS | (5u << 8));
  cpu->Super.State = voCS_Idling;
  // Level 3 lies below PIL 5 as well as below level 11, so it must remain pending and
  // unacknowledged.
  cpu->PendingInterrupts = (1u << 3) | (1u << 11);
  emu__raiseIrq(cpu.get());
  EXPECT_EQ(irqmp.Acked, std::vector<int>{11});
  EXPECT_EQ(cpu->PendingInterrupts, 1u << 3);
  EXPECT_EQ((cpu->tbr >> 4) & 0xff, 0x1Bu);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(cpu->Super.Super.Steps, 0) << "an accepted interrupt is no step";
}

TEST(SparcInterrupts, UserModeInterruptNotifiesEntryBeforeModeSwitch) {
  TrapCpu cpu;
  cpu.psr(PsrEt);
  cpu.Rec.Seen.clear();
  cpu->PendingInterrupts = 1u << 4;
  emu__raiseIrq(cpu.get());
  // The type is in hexadecimal: level 4 gives 0x14.
  EXPECT_EQ(cpu.Rec.Seen,
            (std::vector<std::string>{"trap 14 1000 1004", "mode 0 1"}));
}

TEST(SparcInterrupts, PoweredOffProcessorsTakeNone) {
  TrapCpu cpu;
  cpu.psr(PsrEt | PsrS);
  cpu->Super.PowerState = voPS_Off;
  // Level 15 with ET set would be taken whatever the PIL, so the power state is the sole reason
  // for the refusal.
  cpu->PendingInterrupts = 1u << 15;
  emu__raiseIrq(cpu.get());
  EXPECT_EQ(cpu->Super.Stats.InterruptsTaken, 0u);
}

TEST(SparcInterrupts, BetweenInstructionsTheRunLeavesAtOnce) {
  TrapCpu cpu;
  Controller irqmp;
  irqmp.connect(cpu.get());
  cpu.psr(PsrEt | PsrS);
  cpu->Super.Super.Steps = 50;
  cpu->Super.Super.NextEvent = 1000;
  cpu->PendingInterrupts = 1u << 2;
  cpu_irq(cpu.get());
  // Pulling the next event back to the current step makes the run leave at once, without counting
  // a step for the interrupt.
  EXPECT_EQ(cpu->Super.Super.NextEvent, 50);
  EXPECT_EQ(irqmp.Acked, std::vector<int>{2});
  EXPECT_EQ(cpu->Super.Super.Steps, 50);
  // Level 2 is trap type 0x12, so the handler lies at offset 0x120.
  EXPECT_EQ(sparc::currentPc(cpu.get()), 0x40000120u);
}

TEST(SparcInterrupts, RaiseInterruptPostsOnlyWhenTheLevelIsAcceptable) {
  // The largest time stands for no event at all, so a changed NextEvent shows that something was
  // posted.
  constexpr int64_t Far = std::numeric_limits<int64_t>::max();
  struct Case {
    uint32_t Psr;
    uint8_t Level;
    bool Posted;
  } cases[] = {
      {PsrEt | (5u << 8), 6, true},
      {PsrEt | (5u << 8), 5, false},
      {PsrEt | (15u << 8), 15, true},
      {5u << 8, 15, false}, // traps disabled
      {PsrEt, 0, false},
  };
  for (const Case &c : cases) {
    TrapCpu cpu;
    cpu.psr(c.Psr);
    cpu->Super.Super.NextEvent = Far;
    sparc::irqCtrlIface().raiseInterrupt(cpu.get(), c.Level);
    // The pending bit is recorded even when nothing is posted, so that the request can still be
    // taken once PSR permits it.
    EXPECT_EQ(cpu->PendingInterrupts, 1u << c.Level);
    EXPECT_EQ(cpu->Super.Super.NextEvent != Far, c.Posted)
        << "level " << int(c.Level);
  }
}

TEST(SparcInterrupts, APendingLevelIsPostedOnceTrapsAreEnabled) {
  TrapCpu cpu;
  cpu.psr(PsrS);
  // A time other than zero, so that a posting for the current step, which is 0, can be seen.
  cpu->Super.Super.NextEvent = 999;
  sparc::raiseInterrupt(cpu.get(), 7);
  EXPECT_EQ(cpu->Super.Super.NextEvent, 999);
  cpu.psr(PsrS | PsrEt);
  // The request came while ET was clear and posted nothing, so the pending levels have to be
  // looked at again after the PSR has changed.
  emu__irqControlChanged(cpu.get());
  EXPECT_EQ(cpu->Super.Super.NextEvent, 0);
}

TEST(SparcInterrupts, LevelsAbove15AreIgnoredAndLoweringClearsOneBit) {
  TrapCpu cpu;
  // Levels run to 15, one bit each; 16 here and 200 below must leave the pending bits as they are.
  sparc::raiseInterrupt(cpu.get(), 16);
  EXPECT_EQ(cpu->PendingInterrupts, 0u);
  sparc::raiseInterrupt(cpu.get(), 3);
  sparc::raiseInterrupt(cpu.get(), 9);
  sparc::lowerInterrupt(cpu.get(), 3);
  sparc::lowerInterrupt(cpu.get(), 200);
  EXPECT_EQ(cpu->PendingInterrupts, 1u << 9);
}

TEST(SparcInterrupts, RequestsFromOtherThreadsAreNotLost) {
  TrapCpu cpu; // traps disabled: nothing is posted
  std::vector<std::thread> threads;
  for (uint8_t level = 1; level <= 15; ++level)
    threads.emplace_back([&, level] {
      for (int i = 0; i < 1000; ++i) {
        sparc::raiseInterrupt(cpu.get(), level);
        // Even levels are cleared over and over while other threads set their own bits. A plain
        // read, change and write would now and then store back an old word and undo another
        // thread's change.
        if (level % 2 == 0)
          sparc::lowerInterrupt(cpu.get(), level);
      }
      sparc::raiseInterrupt(cpu.get(), level);
    });
  for (std::thread &t : threads)
    t.join();
  // Each thread ends with a raise, so bits 1 to 15 are set; bit 0 was never requested.
  EXPECT_EQ(cpu->PendingInterrupts, 0xFFFEu);
}

TEST(SparcInterrupts, AMaskChangeAsksTheControllerAgain) {
  TrapCpu cpu;
  sparc::interruptMaskWasChanged(cpu.get()); // not connected: nothing
  Controller irqmp;
  irqmp.connect(cpu.get());
  // The first call, with the client pointers still zero, must do nothing; this one reaches the
  // controller once.
  sparc::interruptMaskWasChanged(cpu.get());
  EXPECT_EQ(irqmp.Updates, 1);
}

} // namespace
} // namespace sparc_traps_test

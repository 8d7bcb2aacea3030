//===- BreakManagerTest.cpp - Break and watch hits of a processor ---------===//

#include "MemoryTestSupport.h"

#include "../Support/Debugging/ElfTestImage.h"
#include "../Support/TempDir.h"

#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Notifications.h"
#include "vorn/Scheduler.h"
#include "vorn/Support/Debugging/DebuggingManager.h"

#include <memory>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::memtest;

namespace {

/// What the fake processor reports and what it was told.
int64_t Cycles = 0;
// Stop reasons in the order they were requested. The fake exit just records them, so a test can
// issue the next access straight away.
std::vector<int> Exits;

// The processor argument is ignored, so all processors share one cycle count. That is what puts
// two of them in the same cycle in the lockstep test.
int64_t fakeGetCycles(void *) { return Cycles; }
void fakeExit(void *, vorn_CpuExitReason reason) { Exits.push_back(reason); }

std::vector<std::string> &notified() {
  static std::vector<std::string> names;
  return names;
}

// The argument is the notification's own name, given at subscription. It points to a string
// literal, so it stays valid for as long as the subscription lasts.
void onNotification(void *arg, vorn_Object *, void *) {
  notified().push_back(static_cast<const char *>(arg));
}

class BreakManagerTest : public MemoryTest {
protected:
  // The cycle counter and both records are globals that outlive a test, so they are reset here.
  // The fake slots are installed before the processor is created.
  void SetUp() override {
    MemoryTest::SetUp();
    cpuSlots()->getCycles = fakeGetCycles;
    cpuSlots()->exitEmuCore = fakeExit;
    Cycles = 0;
    Exits.clear();
    notified().clear();
    Ms = space("ms0");
    Cpu = testCpu(Ms, "cpu0", 0);
    // A recognisable program counter: the expected log lines repeat it as pc=0x40000100.
    Cpu->Pc = 0x40000100;
    // The test doesn't create the manager; it looks it up by a name derived from the space's. The
    // checks that follow confirm that the space's own handler reference leads to the same object.
    Manager = vorn_objectForName("ms0-breakmanager");
    ASSERT_NE(Manager, nullptr);
    ASSERT_EQ(Ms->BreakWatchHandlers.Obj, Manager);
    Handlers = Ms->BreakWatchHandlers.Iface;
    ASSERT_NE(Handlers, nullptr);
    for (const char *name : {"vorn.breakpoint", "vorn.watchpointRead",
                             "vorn.watchpointWrite", "vorn.watchpointExchange"})
      vorn_subscribeNotification(name, Manager, const_cast<char *>(name),
                                 onNotification);
  }

  // Undoes what reaches beyond the fixture, while the base fixture is still up: the subscriptions,
  // the debugging context if one was made, and the auto-resume switch on the shared debugging
  // manager, which would otherwise carry over into later tests.
  void TearDown() override {
    for (const char *name : {"vorn.breakpoint", "vorn.watchpointRead",
                             "vorn.watchpointWrite", "vorn.watchpointExchange"})
      vorn_unsubscribeNotification(name, Manager, onNotification);
    if (!ContextName.empty())
      debugging::Manager::disposeCtxt(ContextName.c_str());
    debugging::Manager::getDebuggingManager()->AutoResumeEnabled = false;
    MemoryTest::TearDown();
  }

  // The virtual address lies 0x40000000 below the physical one, so 0x40000010 is logged as
  // va=0x00000010 and a mix-up of the two shows.
  vorn_MemTransaction cpuAccess(uint64_t pa, uint64_t value = 0) {
    vorn_MemTransaction mt = transaction(pa, 2, value, &Cpu->Head.Super.Super);
    mt.Va = pa - 0x40000000;
    return mt;
  }

  /// Makes a debugging context current and gives it a breakpoint of
  /// \p kind at \p pa answering \p action.
  void debuggerBreak(unsigned kind, uint64_t pa, uint32_t action) {
    // The first call in a test creates the context, and later calls add breakpoints to it. The
    // stderr output of the creation is swallowed.
    if (ContextName.empty()) {
      test::ElfTestImage elf;
      ContextName = Dir.write("image.elf", elf.build());
      ::testing::internal::CaptureStderr();
      debugging::Manager::createNewSymtabCtxt(ContextName.c_str(), Ms, true);
      ::testing::internal::GetCapturedStderr();
    }
    debugging::Ctxt *ctx = debugging::Manager::getDebuggingManager()->Current;
    // A failed ASSERT returns from this helper, not from the test that called it.
    ASSERT_NE(ctx, nullptr);
    debugging::BreakManager &bm = ctx->Breakpoints;
    // Indexed by kind, so the order must match the numbering of Fetch, Read, Write and Exchange in
    // BreakPoint.
    debugging::BreakManager::BreakMap *maps[] = {
        &bm.FetchBreaks, &bm.ReadBreaks, &bm.WriteBreaks, &bm.ExchangeBreaks};
    // 7 is the breakpoint's number, which reappears in the expected "Breakpoint 7 hit" message.
    auto bp = std::make_unique<debugging::BreakPoint>(&bm, 7, pa);
    // The cast lets a test store an answer outside the named actions, such as 9.
    bp->Action = debugging::BreakAction(action);
    (*maps[kind])[pa] = std::move(bp);
  }

  vorn_MemSpace *Ms = nullptr;
  TestCpu *Cpu = nullptr;
  vorn_Object *Manager = nullptr;
  vorn_MemAccessIface *Handlers = nullptr;
  test::TempDir Dir;
  // Path of the image file, which also serves as the context's name. Empty means that no context
  // was made and none has to be disposed of.
  std::string ContextName;
};

TEST_F(BreakManagerTest, ABreakpointStopsOnceAndTheRepeatedFetchGoesOn) {
  vorn_MemTransaction mt = cpuAccess(0x40000010);
  Handlers->fetch(Manager, &mt);
  EXPECT_EQ(Exits, std::vector<int>{voCER_Break});
  EXPECT_TRUE(logged("Breakpoint hit @ va=0x00000010 pa=0x40000010"));
  EXPECT_EQ(notified(), std::vector<std::string>{"vorn.breakpoint"});

  // The processor resumes and fetches the same word in the same cycle.
  Handlers->fetch(Manager, &mt);
  EXPECT_EQ(Exits.size(), 1u);
  EXPECT_EQ(notified().size(), 1u);

  // A later cycle, or another address, is a new hit.
  Cycles = 5;
  // Same address, new cycle; the next fetch has the same cycle and a new address. Each differs
  // from the hit before it in one respect, and with the first hit that makes three exits.
  Handlers->fetch(Manager, &mt);
  vorn_MemTransaction other = cpuAccess(0x40000014);
  Handlers->fetch(Manager, &other);
  EXPECT_EQ(Exits.size(), 3u);
}

// Address 0 at cycle 0 is what a zeroed record of the last access would hold. The manager must
// therefore tell "nothing seen yet" from a real earlier access.
TEST_F(BreakManagerTest, TheFirstHitAtCycleZeroIsNotTakenForARepeat) {
  vorn_MemTransaction mt = cpuAccess(0);
  // cpuAccess(0) subtracts 0x40000000 and wraps around, so the virtual address is put back to
  // zero.
  mt.Va = 0;
  Handlers->read(Manager, &mt);
  EXPECT_EQ(Exits, std::vector<int>{voCER_WatchR});
}

TEST_F(BreakManagerTest, WatchpointsStopWithTheirReasonAndMessage) {
  vorn_MemTransaction r = cpuAccess(0x40000020);
  Handlers->read(Manager, &r);
  EXPECT_TRUE(logged("Watchpoint read @ va=0x00000020 pa=0x40000020 "
                     "pc=0x40000100"));
  vorn_MemTransaction w = cpuAccess(0x40000024, 0x1234);
  Handlers->write(Manager, &w);
  EXPECT_TRUE(logged("Watchpoint write @ va=0x00000024 pa=0x40000024 "
                     "pc=0x40000100 value=0x00001234"));
  vorn_MemTransaction x = cpuAccess(0x40000028);
  Handlers->exchange(Manager, &x);
  EXPECT_TRUE(logged("Watchpoint exchange @ va=0x00000028 pa=0x40000028"));
  // An exchange has no stop reason of its own here and exits as a write watchpoint. It does send
  // three notifications: read, write, then exchange. The three accesses use different addresses,
  // so none passes for a repeat at the unchanged cycle.
  EXPECT_EQ(Exits, (std::vector<int>{voCER_WatchR, voCER_WatchW,
                                     voCER_WatchW}));
  EXPECT_EQ(notified(),
            (std::vector<std::string>{
                "vorn.watchpointRead", "vorn.watchpointWrite",
                "vorn.watchpointRead", "vorn.watchpointWrite",
                "vorn.watchpointExchange"}));
}

// The exchange is recorded as both the last read and the last write. The read and write that
// follow at the same address and cycle are then repeats, and the exit count stays at one.
TEST_F(BreakManagerTest, AnExchangeCountsAsTheLastReadAndWrite) {
  vorn_MemTransaction x = cpuAccess(0x40000028);
  Handlers->exchange(Manager, &x);
  vorn_MemTransaction r = cpuAccess(0x40000028);
  Handlers->read(Manager, &r);
  Handlers->write(Manager, &r);
  EXPECT_EQ(Exits.size(), 1u);
}

TEST_F(BreakManagerTest, AccessesWithoutAProcessorAreIgnored) {
  // No initiator is passed, so there is no processor to stop, and the hit is neither reported nor
  // notified.
  vorn_MemTransaction mt = transaction(0x40000010, 2);
  Handlers->fetch(Manager, &mt);
  Handlers->read(Manager, &mt);
  Handlers->write(Manager, &mt);
  Handlers->exchange(Manager, &mt);
  EXPECT_TRUE(Exits.empty());
  EXPECT_TRUE(notified().empty());
}

TEST_F(BreakManagerTest, AutoResumeLetsWatchpointsGoOnWithoutAContext) {
  // No context exists in this test, so the switch alone decides: the access is logged in the short
  // "watch" form and goes on without an exit.
  debugging::Manager::getDebuggingManager()->AutoResumeEnabled = true;
  vorn_MemTransaction w = cpuAccess(0x40000024, 0x55);
  Handlers->write(Manager, &w);
  vorn_MemTransaction r = cpuAccess(0x40000030, 0x66);
  Handlers->read(Manager, &r);
  EXPECT_TRUE(Exits.empty());
  EXPECT_TRUE(logged("pc=0x40000100 watch write 4 @ 0x40000024 <- 0x00000055"));
  // The read value is padded with blanks to eight places, where the write value is padded with
  // zeros. The two expected strings differ for that reason.
  EXPECT_TRUE(logged("pc=0x40000100 watch read 4 @ 0x40000030 -> 0x      66"));
  EXPECT_FALSE(logged("Watchpoint write @"));
}

// With a breakpoint in the current context, its action decides whether the processor stops. The
// debugger's message is logged even on Resume, and the model's own hit message is left out in
// every case. The answer 9, which is neither Resume nor Stop, lets the fetch go on.
TEST_F(BreakManagerTest, TheDebuggersAnswerDecides) {
  struct Case {
    unsigned Kind;
    uint32_t Answer;
    bool Stops;
    bool OwnMessage;
  } cases[] = {
      {debugging::BreakPoint::Fetch, debugging::Resume, false, false},
      {debugging::BreakPoint::Fetch, debugging::Stop, true, false},
      {debugging::BreakPoint::Fetch, 9, false, false},
      {debugging::BreakPoint::Read, debugging::Resume, false, false},
      {debugging::BreakPoint::Read, debugging::Stop, true, false},
      {debugging::BreakPoint::Write, debugging::Stop, true, false},
      {debugging::BreakPoint::Exchange, debugging::Resume, false, false},
  };
  uint64_t pa = 0x40001000;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.Kind) + "/" + std::to_string(c.Answer));
    // The cycle stays at 0, so each case needs an address of its own; a reused one could be taken
    // for a repeat and hide the hit.
    pa += 8;
    debuggerBreak(c.Kind, pa, c.Answer);
    Exits.clear();
    Log.clear();
    vorn_MemTransaction mt = cpuAccess(pa);
    switch (c.Kind) {
    case debugging::BreakPoint::Fetch: Handlers->fetch(Manager, &mt); break;
    case debugging::BreakPoint::Read: Handlers->read(Manager, &mt); break;
    case debugging::BreakPoint::Write: Handlers->write(Manager, &mt); break;
    default: Handlers->exchange(Manager, &mt); break;
    }
    EXPECT_EQ(Exits.size(), c.Stops ? 1u : 0u);
    EXPECT_FALSE(logged("point hit @") || logged("Watchpoint"));
    // The VA in this message is the processor's program counter, not the address accessed.
    EXPECT_TRUE(logged("Breakpoint 7 hit at VA = 0x40000100"));
  }
  // A context without a breakpoint at the address leaves the model's rule.
  Exits.clear();
  // Beyond the last case, which used 0x40001000 + 7 * 8 = 0x40001038, so the context is current
  // but has no breakpoint here.
  vorn_MemTransaction mt = cpuAccess(0x40002000);
  Handlers->fetch(Manager, &mt);
  EXPECT_EQ(Exits, std::vector<int>{voCER_Break});
  EXPECT_TRUE(logged("Breakpoint hit @ va=0x00002000 pa=0x40002000"));
}

// Processors in lockstep reach the same breakpoint at the same cycle count:
// each stops, and each one's resumed fetch is its own repeat.
TEST_F(BreakManagerTest, TwoProcessorsInOneCycleAreTwoHits) {
  TestCpu *second = testCpu(Ms, "cpu1", 1);
  vorn_MemTransaction a = cpuAccess(0x40000010);
  vorn_MemTransaction b = cpuAccess(0x40000010);
  // Everything but the initiator equals the first transaction. Were repeats recognised by address
  // and cycle alone, this fetch would be dropped and one exit recorded instead of two.
  b.Initiator = &second->Head.Super.Super;
  Handlers->fetch(Manager, &a);
  Handlers->fetch(Manager, &b);
  EXPECT_EQ(Exits, (std::vector<int>{voCER_Break, voCER_Break}));
  EXPECT_EQ(notified().size(), 2u);
  Handlers->fetch(Manager, &b);
  EXPECT_EQ(Exits.size(), 2u);
}

// Enters through the memory space instead of calling the handlers directly, so it covers the way
// from a break attribute on an address to the manager's stop.
TEST_F(BreakManagerTest, ABreakpointOnAMemorySpaceStopsAFetchThroughIt) {
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  ASSERT_EQ(map(Ms, 0x40000000, 0x1000, ram), 0);
  spaceIface(Ms)->setMemAttr(Ms, 0x40000010, 1, voMA_Break);
  vorn_MemTransaction mt = cpuAccess(0x40000010);
  mt.Flags = voMT_CheckFetchAttrs;
  accessOf(&Ms->Super)->fetch(Ms, &mt);
  EXPECT_EQ(Exits, std::vector<int>{voCER_Break});
}

/// A debugger attached to the space: what each hit callback was asked and
/// what it answers.
struct AskedHit {
  std::string Slot;
  vorn_TimeSource *Cpu;
  int CpuId;
  // The virtual address, copied out because the transaction belongs to the caller.
  uint64_t Va;
};
std::vector<AskedHit> Asked;
// What the callbacks return, shared by all three: 1 stops the processor, 0 lets the access go on.
// Tests set it before the access.
int Answer = 1;

// One function is generated per slot name, so the record shows which callback was used although
// the signatures are alike. A string literal can't be a template argument, hence the named arrays
// below.
template <const char *Slot>
int recordHit(void *, vorn_TimeSource *cpu, int id, vorn_MemTransaction *mt) {
  Asked.push_back({Slot, cpu, id, mt->Va});
  return Answer;
}
constexpr char BreakSlot[] = "breakpointHit";
constexpr char ReadSlot[] = "watchpointReadHit";
constexpr char WriteSlot[] = "watchpointWriteHit";

vorn_DebuggerIface makeAttachedDebugger() {
  vorn_DebuggerIface d{};
  d.breakpointHit = recordHit<BreakSlot>;
  d.watchpointReadHit = recordHit<ReadSlot>;
  d.watchpointWriteHit = recordHit<WriteSlot>;
  return d;
}
vorn_DebuggerIface AttachedDebugger = makeAttachedDebugger();
// Its address alone is used, to stand for the debugger object; the callbacks ignore that argument.
int DebuggerObject;

vorn_DebuggerAttachIface *attachIfaceOf(vorn_MemSpace *ms) {
  return static_cast<vorn_DebuggerAttachIface *>(
      vorn_getInterface(&ms->Super, "DebuggerAttachIface", 0));
}

// The debugger attached to the memory space answers every hit in place of
// the model's rule: 1 stops the processor with the hit's reason, 0 lets
// the access go on, unlogged. A repeated access never reaches it.
TEST_F(BreakManagerTest, TheAttachedDebuggersHitCallbackDecides) {
  // The id 3 differs from cpu0's id 0, so a callback that is given the wrong processor or id is
  // noticed.
  TestCpu *second = testCpu(Ms, "cpu1", 3);
  vorn_DebuggerAttachIface *attach = attachIfaceOf(Ms);
  ASSERT_NE(attach, nullptr);
  attach->attachDebugger(Ms, &DebuggerObject, &AttachedDebugger);
  struct Case {
    char Kind; // f fetch, r read, w write, x exchange
    int Answer;
    const char *Slot;
    int Reason; // -1: no stop
    const char *Message;
  } cases[] = {
      {'f', 1, BreakSlot, voCER_Break, "Breakpoint hit @"},
      {'f', 0, BreakSlot, -1, nullptr},
      {'r', 1, ReadSlot, voCER_WatchR, "Watchpoint read @"},
      {'r', 0, ReadSlot, -1, nullptr},
      {'w', 1, WriteSlot, voCER_WatchW, "Watchpoint write @"},
      {'w', 0, WriteSlot, -1, nullptr},
      {'x', 1, WriteSlot, voCER_WatchW, "Watchpoint exchange @"},
      {'x', 0, WriteSlot, -1, nullptr},
  };
  uint64_t pa = 0x40003000;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.Kind) + "/" + std::to_string(c.Answer));
    pa += 8;
    Answer = c.Answer;
    Asked.clear();
    Exits.clear();
    Log.clear();
    vorn_MemTransaction mt = cpuAccess(pa);
    mt.Initiator = &second->Head.Super.Super;
    // Both calls pass the same transaction, so the second is an exact repeat of the first.
    auto hit = [&] {
      switch (c.Kind) {
      case 'f': Handlers->fetch(Manager, &mt); break;
      case 'r': Handlers->read(Manager, &mt); break;
      case 'w': Handlers->write(Manager, &mt); break;
      default: Handlers->exchange(Manager, &mt); break;
      }
    };
    hit();
    // ASSERT rather than EXPECT, because the lines below read element 0.
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Slot, c.Slot);
    EXPECT_EQ(Asked[0].Cpu, &second->Head.Super);
    EXPECT_EQ(Asked[0].CpuId, 3);
    EXPECT_EQ(Asked[0].Va, pa - 0x40000000);
    EXPECT_EQ(Exits, c.Reason < 0 ? std::vector<int>{}
                                  : std::vector<int>{c.Reason});
    if (c.Message)
      EXPECT_TRUE(logged(c.Message));
    else
      EXPECT_FALSE(logged("point hit @") || logged("Watchpoint"));
    // The processor resuming repeats the access at the same cycle.
    hit();
    // This holds for the answer 0 as well: the access is remembered even if it did not stop, so
    // the debugger is not asked twice.
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Exits.size(), c.Reason < 0 ? 0u : 1u);
  }

  // Detached, the model's rule stops the processor again.
  attach->detachDebugger(Ms);
  // A callback that was still reached would let the write go on, so the exit expected below has to
  // come from the model's rule.
  Answer = 0;
  Asked.clear();
  Exits.clear();
  vorn_MemTransaction mt = cpuAccess(0x40004000);
  Handlers->write(Manager, &mt);
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(Exits, std::vector<int>{voCER_WatchW});
}

// A manager whose space is gone asks no debugger.
TEST_F(BreakManagerTest, AManagerOutlivingItsSpaceAsksNoDebugger) {
  vorn_MemSpace *other = space("ms1");
  vorn_Object *manager = vorn_objectForName("ms1-breakmanager");
  ASSERT_NE(manager, nullptr);
  attachIfaceOf(other)->attachDebugger(other, &DebuggerObject,
                                       &AttachedDebugger);
  // Read before the space is disposed of, since the space can't be used afterwards. The debugger
  // is still attached at that point, so nothing but the disposal separates it from the manager.
  vorn_MemAccessIface *handlers = other->BreakWatchHandlers.Iface;
  vorn_disposeObject(&other->Super);
  Asked.clear();
  // The initiator is cpu0 from the fixture's own space, which is still there. The write therefore
  // has a processor to stop, and the model's rule applies.
  vorn_MemTransaction mt = cpuAccess(0x40005000);
  handlers->write(manager, &mt);
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(Exits, std::vector<int>{voCER_WatchW});
}

} // namespace

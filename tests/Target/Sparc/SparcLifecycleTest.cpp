//===- SparcLifecycleTest.cpp - Creation, reset, power, idle and exits ----===//

#include "SparcTestSupport.h"

#include "Support/EventTestSupport.h"
#include "Target/Common/CodePatternMatcher.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/CpuNotifications.h"
#include "vorn/DeviceIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Notifications.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// Takes processors made by sparc::create through reset, power changes, idling, forced exits and
// notifications, and checks the record after each step. The two global functions below supply
// hooks that the processor code calls: one makes recognisable pseudo-operation values, the other
// logs each variant reset in this shared vector. Code that leaves the emulator does so by a jump
// through the processor's jump buffer, so such calls are wrapped in jumpCode, which turns the jump
// into a return value. Reset tests begin from a fixture with non-zero state, because a fresh
// record could not show what a reset clears.
std::vector<int> VariantResets;

} // namespace

// Adding the kind to 0x100 lets a test read back which kind was asked for: 0x10B in a field means
// kind 11.
uint64_t emu__getPseudoOp(int kind) { return 0x100 + uint64_t(kind); }
void cpu_doVariantReset(cpu_t *, int kind) { VariantResets.push_back(kind); }

namespace {

constexpr int64_t Never = std::numeric_limits<int64_t>::max();

/// A processor made by the shared create function, disposed at the end.
struct Created {
  cpu_t *Cpu;
  std::string Name = "cpu0";
  explicit Created(uint32_t cpuId = 0) {
    Cpu = sparc::sparcCpu(sparc::create("cpu0", 0, nullptr));
    // The record points into this object's own string, so the object must stay where it is while
    // the processor is in use. The destructor body runs before Name is destroyed, so dispose still
    // finds it valid.
    Cpu->Super.Super.Super.Name = &Name[0];
    Cpu->Super.Super.Super.LoggingFlags = eventtest::AllDebug;
    Cpu->Super.CPUId = cpuId;
  }
  ~Created() { sparc::dispose(Cpu); }
  cpu_t *operator->() { return Cpu; }
};

// Returns the code with which the body jumped out, or -1 if it came back normally. The jump buffer
// is set in this frame because a jump is valid only while the function that called setjmp is still
// active.
template <class Body> int jumpCode(cpu_t *cpu, Body body) {
  if (int code = vorn_setjmp(&cpu->Super.jmpbuf))
    return code;
  body();
  return -1;
}

TEST(SparcCreate, TheNewRecord) {
  Created c;
  cpu_t *cpu = c.Cpu;
  // The windows form a ring: register 24, the first "in" register of the last window, wraps round
  // to the start of the array.
  EXPECT_EQ(cpu->gpr_map[7][24], &cpu->gprs[0]);
  EXPECT_EQ(cpu->gpr_map_win, cpu->gpr_map[0]);
  // The stored checksum must match one computed afresh from the window map.
  EXPECT_EQ(cpu->GPRMapCRC, sparc::windowMapCrc(cpu));
  EXPECT_EQ(cpu->Super.Super.Frequency, 50000000);
  // With nothing scheduled, the next event lies at the largest possible step.
  EXPECT_EQ(cpu->Super.Super.NextEvent, Never);
  EXPECT_EQ(cpu->Super.BreakpointTimeStamp, Never);
  EXPECT_EQ(cpu->Super.WriteWatchpointTimeStamp, Never);
  EXPECT_NE(cpu->Super.NullEventID, 0);
  EXPECT_NE(cpu->InterruptEventID, 0);
  EXPECT_NE(cpu->Super.EnterHaltedEventID, 0);
  EXPECT_NE(cpu->Events[ErrorModeEvent], 0);
  EXPECT_NE(cpu->Events[ResetEvent], 0);
  // A zero id means the event is switched off. Trap and mode switch events start that way, while
  // error mode and reset are published from the start.
  EXPECT_EQ(cpu->Events[TrapEntryEvent], 0);
  EXPECT_EQ(cpu->Events[TrapExitEvent], 0);
  EXPECT_EQ(cpu->Events[ModeSwitchEvent], 0);
  for (const vorn_ATC &set : cpu->atc)
    for (unsigned i = 0; i < AtcEntries; ++i) {
      EXPECT_EQ(set.fetchEntries[i].Tag, AtcEmptyTag);
      EXPECT_EQ(set.writeEntries[i].Tag, AtcEmptyTag);
    }
  // Filling the entries with empty tags at creation does not count as a flush, so later counts
  // start from zero.
  EXPECT_EQ(cpu->Super.Stats.AtcFullFlushes, 0u);
  EXPECT_EQ(cpu->i_pc, &cpu->RebindPC);
  EXPECT_EQ(cpu->i_npc, &cpu->RebindNPC);
  ASSERT_NE(cpu->Super.branchArcCache, nullptr);
  ASSERT_NE(cpu->Super.CodePatterns, nullptr);
  EXPECT_EQ(cpu->Super.CodePatterns->Entries.size(), 2u);
  EXPECT_EQ(cpu->PseudoUnknown, 0x100u);
  EXPECT_EQ(cpu->PseudoTrampoline, 0x102u);
  EXPECT_EQ(cpu->PseudoPreTrampoline, 0x107u);
  EXPECT_EQ(cpu->PseudoCallAndSkip, 0x10Bu);
  EXPECT_EQ(cpu->BinaryTranslationEnabled, 1u);
  EXPECT_EQ(cpu->BinaryTranslationThreshold, 16u);
  EXPECT_EQ(cpu->MT.InitiatorType, voIT_Cpu);
  EXPECT_EQ(cpu->MT.Initiator, &cpu->Super.Super.Super);
  EXPECT_EQ(cpu->Super.readTransaction, &cpu->MT);
  // With the on-page setting at 0, as checked next, a sum of 4 means the other four are on, each
  // counting 1.
  EXPECT_EQ(cpu->ProfileCallTargets + cpu->ProfileOffPageBranchTargets +
                cpu->ProfileOnPageBranchTargets + cpu->ProfileJmplTargets +
                cpu->ProfileFallthroughs,
            4u);
  EXPECT_EQ(cpu->ProfileOnPageBranchTargets, 0u);
  EXPECT_EQ(cpu->JmplTarget, 1u);
  EXPECT_EQ(cpu->MMURdTLB[1].va, 0xffffffffu);
  EXPECT_EQ(cpu->MMUWrTLB[0].pa, ~uint64_t(0));
  EXPECT_EQ(cpu->HostFSRInit, 0x1F80u);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(cpu->Super.PowerState, voPS_Off) << "until the variant's reset";
}

TEST(SparcCreate, CallPatternsBecomeCallOperations) {
  Created c;
  static const vorn_CodePatternEntry words[] = {{0x81c3e008, 0xffffffff}};
  int data = 0;
  vorn_CodePattern call = {0, 0, voCPA_Call, 0x5678, &data, 0, 1, words};
  // Copied before the first install, because installing writes the pattern's Parameter field.
  vorn_CodePattern again = call;
  const vorn_CodePatternIface &iface = sparc::codePatternIface();
  iface.installPattern(c.Cpu, &call);
  iface.installPattern(c.Cpu, &again);
  // Equal patterns still get a call operation each. The second is number 1, and that index is what
  // its Parameter receives.
  ASSERT_EQ(c->Super.CallOpsSize, 2u);
  EXPECT_EQ(c->Super.CallOps[1].Data, &data);
  EXPECT_EQ(again.Parameter, 1u);
  // One more root beside the two idle loops, carrying the call.
  ASSERT_EQ(c->Super.CodePatterns->Entries.size(), 3u);
  EXPECT_EQ(c->Super.CodePatterns->Entries[2].Action, uint32_t(voCPA_Call));
}

struct Device {
  std::vector<int> Kinds;
  static void reset(void *obj, int kind) {
    static_cast<Device *>(obj)->Kinds.push_back(kind);
  }
  vorn_DeviceIface Iface{reset, nullptr};
};

/// A processor with state that each reset kind keeps or clears.
struct ResetFixture {
  Created C;
  Device Dev;
  explicit ResetFixture(uint32_t cpuId = 0, int32_t type = 2) : C(cpuId) {
    cpu_t *cpu = C.Cpu;
    cpu->Super.CPUType = type;
    // Device contains no vorn_Object. The pointer is only a handle, which comes back to
    // Device::reset as obj and is cast to Device again.
    vorn_ifaceRefArrayPush(&cpu->Devices, reinterpret_cast<vorn_Object *>(&Dev),
                           &Dev.Iface);
    cpu->g[3] = 33;
    cpu->gprs[40] = 40;
    cpu->psr = 0x13000000 | 0x2000 | PsrEt | 5; // impl, ver, EC, ET, CWP 5
    // The zero flag is kept apart from psr, so a reset that cleared only psr would still show it
    // in getPsr.
    cpu->Super.HostFlags = HostFlagZ;
    cpu->wim = 0x80;
    cpu->fsr = 0x1234;
    cpu->tbr = 0x40000ff0;
    // A non-zero restart address, which only the test with processor type 4 expects to be used;
    // the default type 2 restarts at 0.
    cpu->pc_reset = 0x80000000;
    cpu->npc_reset = 0x80000004;
    cpu->MMUCtxtReg = 1;
    cpu->MMUCtxtPtrReg = 2;
    cpu->MMUFaultStatReg = 3;
    cpu->MMUFaultAddrReg = 4;
    cpu->MMUCtrlReg = 5;
    cpu->PendingInterrupts = 0x10;
    sparc::setPc(cpu, 0x1234);
    // Comes last, so the log holds only the resets that the test itself asks for.
    VariantResets.clear();
  }
  cpu_t *cpu() { return C.Cpu; }
};

TEST(SparcReset, EveryKindRestartsTheProcessor) {
  // Each kind gets a new fixture, since one reset would wipe the state that the next has to meet.
  for (int kind : {-1, 0, 1, 2}) {
    ResetFixture f;
    sparc::reset(f.cpu(), kind);
    cpu_t *cpu = f.cpu();
    EXPECT_EQ(sparc::currentPc(cpu), 0u) << kind;
    EXPECT_EQ(sparc::nextPc(cpu), 4u) << kind;
    // Implementation, version and the EC bit survive. ET, window 5 and the zero flag are gone, and
    // supervisor mode is on.
    EXPECT_EQ(sparc::getPsr(cpu), 0x13000000u | 0x2000 | PsrS) << kind;
    EXPECT_EQ(cpu->gpr_map_win, cpu->gpr_map[0]);
    EXPECT_EQ(cpu->wim, 0u);
    EXPECT_EQ(cpu->fsr, 0u);
    EXPECT_EQ(cpu->PendingInterrupts, 0u);
    EXPECT_EQ(cpu->Super.State, voCS_Nominal);
    EXPECT_EQ(cpu->Super.PowerState, voPS_On);
    EXPECT_EQ(cpu->Super.Stats.AtcFullFlushes, 1u);
    EXPECT_EQ(VariantResets, std::vector<int>{kind});
  }
}

TEST(SparcReset, WhatEachKindKeeps) {
  // The expected MMU values are the fixture's 1 to 5 where a register is kept and 0 where it is
  // cleared. Kind 1 is the mixed case: it keeps the context pointer and the fault address but
  // clears the other three.
  struct Case {
    int Kind;
    bool ClearsRegisters, SetsTbr;
    uint32_t Ctxt, CtxtPtr, FaultStat, FaultAddr, Ctrl;
    std::vector<int> DeviceResets;
  } cases[] = {
      {-1, false, true, 1, 2, 3, 4, 5, {}},
      {0, true, true, 0, 0, 0, 0, 0, {0}},
      {1, false, false, 0, 2, 0, 4, 0, {1}},
      {2, false, false, 1, 2, 3, 4, 5, {2}},
  };
  for (const Case &c : cases) {
    ResetFixture f;
    cpu_t *cpu = f.cpu();
    sparc::reset(cpu, c.Kind);
    EXPECT_EQ(cpu->g[3], c.ClearsRegisters ? 0u : 33u) << c.Kind;
    EXPECT_EQ(cpu->gprs[40], c.ClearsRegisters ? 0u : 40u) << c.Kind;
    EXPECT_EQ(cpu->tbr, c.SetsTbr ? 0u : 0x40000ff0u) << c.Kind;
    EXPECT_EQ(cpu->MMUCtxtReg, c.Ctxt) << c.Kind;
    EXPECT_EQ(cpu->MMUCtxtPtrReg, c.CtxtPtr) << c.Kind;
    EXPECT_EQ(cpu->MMUFaultStatReg, c.FaultStat) << c.Kind;
    EXPECT_EQ(cpu->MMUFaultAddrReg, c.FaultAddr) << c.Kind;
    EXPECT_EQ(cpu->MMUCtrlReg, c.Ctrl) << c.Kind;
    // Kind -1 resets the processor alone and must not reach the device; the other kinds pass their
    // own number on once.
    EXPECT_EQ(f.Dev.Kinds, c.DeviceResets) << c.Kind;
  }
}

TEST(SparcReset, SecondaryProcessorsWaitUnlessResetAlone) {
  // The same processor number, 3, goes through both kinds: -1 starts it running at once, while
  // kind 0 leaves it idling with the power off.
  ResetFixture alone(3);
  sparc::reset(alone.cpu(), -1);
  EXPECT_EQ(alone.cpu()->Super.State, voCS_Nominal);
  EXPECT_EQ(alone.cpu()->Super.PowerState, voPS_On);
  EXPECT_TRUE(alone.Dev.Kinds.empty());
  EXPECT_EQ(alone.cpu()->tbr, 0u);

  ResetFixture cold(3);
  sparc::reset(cold.cpu(), 0);
  EXPECT_EQ(cold.cpu()->Super.State, voCS_Idling);
  EXPECT_EQ(cold.cpu()->Super.PowerState, voPS_Off);
}

TEST(SparcReset, Type4RestartsAtTheStoredAddress) {
  ResetFixture f(0, 4);
  sparc::reset(f.cpu(), 0);
  EXPECT_EQ(sparc::currentPc(f.cpu()), 0x80000000u);
  EXPECT_EQ(sparc::nextPc(f.cpu()), 0x80000004u);
  // The trap base differs by type as well: the same cold reset gives 0 for type 2.
  EXPECT_EQ(f.cpu()->tbr, 0xC0000000u);
}

// The info pointer leads to the reset kind as a 32-bit integer, and arg is the vector given when
// subscribing.
void recordKind(void *arg, vorn_Object *, void *info) {
  static_cast<std::vector<int> *>(arg)->push_back(*static_cast<int32_t *>(info));
}

TEST(SparcReset, ItIsNotifiedWithItsKind) {
  ResetFixture f;
  std::vector<int> kinds;
  vorn_Object *obj = &f.cpu()->Super.Super.Super;
  vorn_subscribeNotification("vorn.reset", obj, &kinds, recordKind);
  sparc::reset(f.cpu(), 1);
  EXPECT_EQ(kinds, std::vector<int>{1});
  // The subscription holds a pointer to the local vector, so it has to end before the vector does.
  vorn_unsubscribeNotification("vorn.reset", obj, recordKind);
}

TEST(SparcPower, StatesFollowThePowerTable) {
  Created c;
  cpu_t *cpu = c.Cpu;
  // Any step other than 0 will do; it lets the test see that a power change sets NextEvent to the
  // current step.
  cpu->Super.Super.Steps = 9;
  cpu->Super.PowerState = voPS_Off;
  cpu->Super.State = voCS_Idling;
  sparc::powerOn(cpu);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(cpu->Super.PowerState, voPS_On);
  EXPECT_EQ(cpu->Super.Super.NextEvent, 9);

  // Put back by hand, so that a call that should do nothing can be told from one that schedules
  // again.
  cpu->Super.Super.NextEvent = Never;
  sparc::powerOn(cpu); // already on: nothing
  EXPECT_EQ(cpu->Super.Super.NextEvent, Never);

  sparc::powerOff(cpu);
  EXPECT_EQ(cpu->Super.State, voCS_Idling);
  EXPECT_EQ(sparc::getPowerState(cpu), voPS_Off);
  EXPECT_EQ(cpu->Super.Super.NextEvent, 9);

  sparc::setPowerState(cpu, voPS_On);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  // Power and run state are separate here: switching off turns a nominal processor to idling but
  // leaves a halted one halted.
  cpu->Super.State = voCS_Halted;
  sparc::setPowerState(cpu, voPS_Off);
  EXPECT_EQ(cpu->Super.State, voCS_Halted);
  EXPECT_EQ(cpu->Super.PowerState, voPS_Off);
  sparc::setPowerState(cpu, voPS_Off);
  EXPECT_EQ(cpu->Super.PowerState, voPS_Off);
}

TEST(SparcIdle, EnterIdleModeFromNominalOnly) {
  Created c;
  cpu_t *cpu = c.Cpu;
  cpu->Super.Super.Steps = 4;
  sparc::enterIdleMode(cpu);
  EXPECT_EQ(cpu->Super.State, voCS_Idling);
  EXPECT_EQ(cpu->Super.Super.NextEvent, 4);
  // Already idling from the call above, so a second entry is an error and leaves by a jump with
  // the panic reason.
  EXPECT_EQ(jumpCode(cpu, [&] { sparc::enterIdleMode(cpu); }), int(voCER_Panic));
  cpu->Super.State = voCS_Halted;
  EXPECT_EQ(jumpCode(cpu, [&] { sparc::enterIdleMode(cpu); }), int(voCER_Panic));
}

TEST(SparcExit, ExitEmuCoreLeavesWithTheReason) {
  Created c;
  // The call does not return; its reason arrives as the value of the jump.
  EXPECT_EQ(jumpCode(c.Cpu, [&] { sparc::exitEmuCore(c.Cpu, voCER_WatchW); }),
            int(voCER_WatchW));
}

TEST(SparcExitDeathTest, TheNormalReasonIsNoExit) {
  Created c;
  // The statement runs in a child process, which must die with this text on its error output; the
  // test process itself goes on.
  EXPECT_DEATH(sparc::exitEmuCore(c.Cpu, voCER_Normal), "invalid reason");
}

TEST(SparcEvents, SwitchesStoreOrClearTheNotificationIds) {
  Created c;
  cpu_t *cpu = c.Cpu;
  sparc::enableTrapEvents(cpu);
  EXPECT_NE(cpu->Events[TrapEntryEvent], 0);
  EXPECT_NE(cpu->Events[TrapExitEvent], 0);
  // The id is kept to show that enabling twice gives the same one and not a new event.
  int64_t entry = cpu->Events[TrapEntryEvent];
  sparc::enableTrapEvents(cpu);
  EXPECT_EQ(cpu->Events[TrapEntryEvent], entry) << "published once";
  sparc::disableTrapEvents(cpu);
  EXPECT_EQ(cpu->Events[TrapEntryEvent], 0);
  EXPECT_EQ(cpu->Events[TrapExitEvent], 0);
  sparc::enableModeSwitchEvents(cpu);
  EXPECT_NE(cpu->Events[ModeSwitchEvent], 0);
  sparc::disableModeSwitchEvents(cpu);
  EXPECT_EQ(cpu->Events[ModeSwitchEvent], 0);
  // Error mode events are on from creation, so this pair is tested the other way round: off first,
  // then on.
  sparc::disableErrorModeEvents(cpu);
  EXPECT_EQ(cpu->Events[ErrorModeEvent], 0);
  sparc::enableErrorModeEvents(cpu);
  EXPECT_NE(cpu->Events[ErrorModeEvent], 0);
}

TEST(SparcErrorMode, TheDefaultListenerNamesTheTrap) {
  Created c;
  cpu_t *cpu = c.Cpu;
  eventtest::LogCapture log;
  sparc::setPc(cpu, 0x40001230);
  // With ET clear, each trap below ends in error mode and leaves with the halt reason. The pc is
  // set once, and all three messages must name it.
  cpu->psr = PsrS; // traps disabled
  // "ta 0" is how a guest ends; any other trap is the guest's fault.
  EXPECT_EQ(jumpCode(cpu, [&] { emu__raiseTrap(cpu, 0x80); }), int(voCER_Halt));
  EXPECT_EQ(log.count(voLL_Info, "error mode due to 'trap_instruction_0' "
                                 "trap (tt = 0x80) @ 0x40001230"),
            1u);
  EXPECT_EQ(jumpCode(cpu, [&] { emu__raiseTrap(cpu, 9); }), int(voCER_Halt));
  EXPECT_EQ(log.count(voLL_Warning, "error mode due to 'data_access_exception' "
                                    "trap (tt = 0x9) @ 0x40001230"),
            1u);
  // This trap type has no name in the message, which then gives the number alone.
  jumpCode(cpu, [&] { emu__raiseTrap(cpu, 0x0C); });
  EXPECT_EQ(log.count(voLL_Warning, "error mode due to trap 0xc @ 0x40001230"),
            1u);
  // Switched off, nobody hears of it.
  sparc::disableErrorModeEvents(cpu);
  log.clear();
  // The exit code is not looked at here; what counts is that the same trap now logs nothing.
  jumpCode(cpu, [&] { emu__raiseTrap(cpu, 9); });
  EXPECT_TRUE(log.empty());
}

} // namespace

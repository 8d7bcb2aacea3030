//===- StateRegistersTest.cpp - Y, ASR, PSR, WIM and TBR ------------------===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/AllForms.h"

#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Event.h"
#include "vorn/Notifications.h"

#include <limits>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;

namespace state_registers_test {
namespace {

// Checks the instructions that read and write Y, the ASRs, PSR, WIM and TBR by running their
// semantics on a bare record. A test prepares state through the setters, builds a word with wordOf
// or opWord, runs it, and compares the returned trap type (0 for none) and the registers. Where
// the instruction is fetched again or its address matters, execute places it first. PsrEffectsTest
// adds an event queue and a notification subscriber, so that the interrupt posting and mode
// switches caused by a PSR write can be seen.
constexpr unsigned L0 = 16, L1 = 17, L2 = 18;
constexpr uint32_t Untouched = 0xDEADBEEF;

class StateRegistersTest : public SemanticsTest {
protected:
  /// rs1 = %l0 = a, operand 2 = %l1 = b or simm13 b, rd as given.
  uint32_t wordOf(sparc::FormId id, unsigned rd, uint32_t a, uint32_t b) {
    // The registers are set in the window current at this moment, so a word has to be built again
    // after a write that changes CWP. Immediate forms keep the low 13 bits of b, sign-extended
    // when executed: 0x1fff acts as -1.
    setReg(L0, a);
    setReg(L1, b);
    return opWord(id, rd, L0, immediateForm(id) ? b : L1);
  }
  /// Places \p w at the executing address, where the ASR hooks fetch it.
  void execute(uint32_t w) {
    // Moves pc as well as storing the word, so a test calls this again for each new word it wants
    // fetched.
    sparc::setPc(cpu(), TestRamBase + 0x100);
    Ram.setWord(TestRamBase + 0x100, w);
  }
};

// What the hook saw. Seen is the ASR at the time of the call, which tells a hook run before the
// write from one run after it.
struct HookLog {
  uint32_t Word = 0, Seen = 0;
  unsigned Calls = 0;
};
// Global because the hook receives no argument of the test's own; the test clears it before use.
HookLog Hook;
void asrHook(void *cpu, uint32_t instruction) {
  ++Hook.Calls;
  Hook.Word = instruction;
  Hook.Seen = static_cast<cpu_t *>(cpu)->asr[21];
}

TEST_F(StateRegistersTest, YIsReadAndWrittenInEitherMode) {
  for (bool super : {true, false}) {
    setMode(super);
    // WR stores the exclusive or of its operands: 0xff00ff00 ^ 0x0ff00ff0 = 0xf0f0f0f0. An OR or
    // an add would give another value.
    EXPECT_EQ(run(VORN_NAMED_FORM(wry_rr), wordOf(sparc::FormId::wry_rr, 0, 0xff00ff00, 0x0ff00ff0)), 0u);
    EXPECT_EQ(emu__sparcGetY32(cpu()), 0xf0f0f0f0u);
    EXPECT_EQ(run(VORN_NAMED_FORM(wry_ri), wordOf(sparc::FormId::wry_ri, 0, 0, 0x1fff)), 0u);
    EXPECT_EQ(emu__sparcGetY32(cpu()), 0xffffffffu);
    emu__sparcSetY(cpu(), 0x1234);
    setReg(L2, 0);
    EXPECT_EQ(run(VORN_NAMED_FORM(rdy), opWord(sparc::FormId::rdy, L2, 0)), 0u);
    EXPECT_EQ(reg(L2), 0x1234u);
  }
}

TEST_F(StateRegistersTest, AsrHooksRunWithTheWordBeforeTheAccess) {
  Hook = {};
  cpu()->asr[21] = 0x11;
  // rd names the ASR to write, here 21; the value is 0xf0 ^ 0x0f = 0xff.
  uint32_t w = wordOf(sparc::FormId::wrasr_rr, 21, 0xf0, 0x0f);
  execute(w);
  EXPECT_EQ(run(VORN_NAMED_FORM(wrasr_rr), w), 0u);
  EXPECT_EQ(cpu()->asr[21], 0xffu); // no hook: stored
  cpu()->asr_write_handler[21] = asrHook;
  w = wordOf(sparc::FormId::wrasr_ri, 21, 0x100, 0x23);
  execute(w);
  EXPECT_EQ(run(VORN_NAMED_FORM(wrasr_ri), w), 0u);
  EXPECT_EQ(Hook.Calls, 1u);
  EXPECT_EQ(Hook.Word, w);
  EXPECT_EQ(Hook.Seen, 0xffu); // the old contents
  EXPECT_EQ(cpu()->asr[21], 0x123u);

  cpu()->asr_read_handler[21] = asrHook;
  // For a read the ASR number goes in rs1 and rd is the destination.
  w = opWord(sparc::FormId::rdasr, L2, 21);
  execute(w);
  setMode(false); // not privileged
  EXPECT_EQ(run(VORN_NAMED_FORM(rdasr), w), 0u);
  EXPECT_EQ(Hook.Calls, 2u);
  EXPECT_EQ(Hook.Word, w);
  EXPECT_EQ(reg(L2), 0x123u);
}

TEST_F(StateRegistersTest, StbarChangesNothing) {
  setReg(L2, Untouched);
  // rd names %l2 although stbar has no result, so semantics that treated the word as an ordinary
  // ASR read would overwrite the marker.
  uint32_t w = opWord(sparc::FormId::stbar, L2, 15);
  EXPECT_TRUE(sparc::instructionForm(sparc::FormId::stbar).matches(w));
  EXPECT_EQ(run(VORN_NAMED_FORM(stbar), w), 0u);
  EXPECT_EQ(reg(L2), Untouched);
}

TEST_F(StateRegistersTest, PrivilegedRegistersTrapInUserModeBeforeAnyChange) {
  const NamedForm forms[] = {
      VORN_NAMED_FORM(rdpsr),    VORN_NAMED_FORM(rdwim),    VORN_NAMED_FORM(rdtbr),
      VORN_NAMED_FORM(wrpsr_rr), VORN_NAMED_FORM(wrpsr_ri), VORN_NAMED_FORM(wrpsr_partial_rr),
      VORN_NAMED_FORM(wrpsr_partial_ri), VORN_NAMED_FORM(wrwim_rr), VORN_NAMED_FORM(wrwim_ri),
      VORN_NAMED_FORM(wrtbr_rr), VORN_NAMED_FORM(wrtbr_ri),
  };
  setMode(false);
  emu__sparcSetWim(cpu(), 0x02);
  // The setters work on the record directly, so they can prepare privileged registers with S
  // already clear.
  emu__sparcSetTbr(cpu(), 0x40000050);
  setIcc(cpu(), 0x5);
  uint32_t psr = cpu()->psr;
  for (const NamedForm &f : forms) {
    const char *name = sparc::instructionForm(f.form).name;
    setReg(L2, Untouched);
    // A nonzero rd is what makes a PSR write partial, so these two forms get 1; the reads need %l2
    // as their destination.
    unsigned rd = (f.form == sparc::FormId::wrpsr_partial_rr ||
                   f.form == sparc::FormId::wrpsr_partial_ri)
                      ? 1
                      : L2;
    // The operands combine to all ones, so a write that got through before the trap would show in
    // the checks below.
    uint32_t w = wordOf(f.form, rd, 0xffffffff, 0);
    if (f.form == sparc::FormId::wrpsr_rr || f.form == sparc::FormId::wrpsr_ri ||
        f.form == sparc::FormId::wrwim_rr || f.form == sparc::FormId::wrwim_ri ||
        f.form == sparc::FormId::wrtbr_rr || f.form == sparc::FormId::wrtbr_ri)
      w &= ~0x3e000000u;
    EXPECT_TRUE(sparc::instructionForm(f.form).matches(w)) << name;
    EXPECT_EQ(run(f, w), TrapPrivilegedInstruction) << name;
    EXPECT_EQ(reg(L2), Untouched) << name;
    EXPECT_EQ(cpu()->psr, psr) << name;
    // Checked apart from psr because the condition codes live in HostFlags, not in the psr field.
    EXPECT_EQ(icc(cpu()), 0x5u) << name;
    EXPECT_EQ(emu__sparcGetWim(cpu()), 0x02u) << name;
    EXPECT_EQ(emu__sparcGetTbr(cpu()), 0x40000050u) << name;
  }
}

TEST_F(StateRegistersTest, SupervisorReadsMergeIccAndWritesKeepReservedFields) {
  setIcc(cpu(), 0xa);
  setReg(L2, 0);
  EXPECT_EQ(run(VORN_NAMED_FORM(rdpsr), opWord(sparc::FormId::rdpsr, L2, 0)), 0u);
  // NZVC 1010 lands in bits 23..20, giving 0x00a00000 on top of the stored field.
  EXPECT_EQ(reg(L2), cpu()->psr | 0x00a00000u);

  // The operands give 0xffff0fff, of which WIM keeps the low eight bits, one for each window.
  EXPECT_EQ(run(VORN_NAMED_FORM(wrwim_rr), wordOf(sparc::FormId::wrwim_rr, 0, 0xffff0f0f, 0xf0)), 0u);
  EXPECT_EQ(emu__sparcGetWim(cpu()), 0xffu);
  EXPECT_EQ(run(VORN_NAMED_FORM(rdwim), opWord(sparc::FormId::rdwim, L2, 0)), 0u);
  EXPECT_EQ(reg(L2), 0xffu);

  // tt 0x82 sits in bits 11..4 as 0x820. The write replaces bits 31..12 alone, so 0x12345fff
  // leaves 0x12345820.
  emu__sparcSetTbrTt(cpu(), 0x82);
  EXPECT_EQ(run(VORN_NAMED_FORM(wrtbr_ri), wordOf(sparc::FormId::wrtbr_ri, 0, 0x12345fff, 0)), 0u);
  EXPECT_EQ(emu__sparcGetTbr(cpu()), 0x12345820u);
  EXPECT_EQ(run(VORN_NAMED_FORM(rdtbr), opWord(sparc::FormId::rdtbr, L2, 0)), 0u);
  EXPECT_EQ(reg(L2), 0x12345820u);
}

TEST_F(StateRegistersTest, WrpsrTakesEffectAtOnce) {
  cpu()->psr |= 0x18; // bits 4..3 keep their value
  emu__sparcSetWim(cpu(), 0);
  setReg(L2, 0x77);   // %l2 of window 0
  // S, ET, PS, PIL 5, EF and CWP 3 with icc NZVC = 0110; the impl field is kept.
  uint32_t v = PsrS | PsrEt | PsrPs | 0x500 | PsrEf | 0x00600000 | 3;
  // The bits a write must leave alone: 31..24, 19..13 and 4..3. The icc bits are in neither mask
  // because they go to HostFlags.
  uint32_t kept = cpu()->psr & 0xff0fe018u;
  EXPECT_EQ(run(VORN_NAMED_FORM(wrpsr_rr), wordOf(sparc::FormId::wrpsr_rr, 0, v, 0)), 0u);
  // v contributes 0x15e3: EF, PIL 5, S, PS, ET and window 3. Its bits 4..3 are zero, yet the
  // record still holds 0x18.
  EXPECT_EQ(cpu()->psr, kept | (v & 0x1fe7u));
  EXPECT_EQ(icc(cpu()), 0x6u);
  EXPECT_EQ(cpu()->RebindNeeded, 0u);
  EXPECT_NE(reg(L2), 0x77u); // another window
}

TEST_F(StateRegistersTest, WrpsrNamingAWindowThatDoesNotExistIsIllegal) {
  uint32_t psr = cpu()->psr;
  // Just past the last window, 7, and up to the field's limit. Cutting the field to three bits
  // would turn 8 into window 0 and 15 or 31 into window 7, so the unchanged psr matters as much as
  // the trap.
  for (uint32_t cwp : {8u, 15u, 31u}) {
    EXPECT_EQ(run(VORN_NAMED_FORM(wrpsr_ri), wordOf(sparc::FormId::wrpsr_ri, 0, PsrS | cwp, 0)),
              TrapIllegalInstruction);
    EXPECT_EQ(cpu()->psr, psr);
  }
}

TEST_F(StateRegistersTest, ClearingSRebindsTheNextInstructionInTheUserSet) {
  execute(0);
  // Starts from the state of an instruction already running through the rebind slot, which the
  // write must leave usable.
  cpu()->i_pc = &cpu()->RebindPC;
  Ctx.reloads = 0;
  // PsrEt without PsrS: the same write that keeps traps on drops to user mode.
  uint32_t w = wordOf(sparc::FormId::wrpsr_ri, 0, PsrEt, 0);
  EXPECT_EQ(run(VORN_NAMED_FORM(wrpsr_ri), w), 0u);
  EXPECT_EQ(cpu()->psr & PsrS, 0u);
  EXPECT_EQ(cpu()->RebindNeeded, 1u);
  EXPECT_EQ(cpu()->i_pc, &cpu()->RebindPC);
  EXPECT_EQ(cpu()->i_npc, &cpu()->RebindNPC);
  EXPECT_EQ(cpu()->pc, TestRamBase + 0x100);
  EXPECT_EQ(cpu()->npc, TestRamBase + 0x104);
  // The context changes its set in reload, so this shows that the semantics reloaded after S
  // changed, and that set 0 is the user one.
  EXPECT_EQ(Ctx.atc, &cpu()->atc[0]);
  EXPECT_GE(Ctx.reloads, 1u);
}

TEST_F(StateRegistersTest, APartialWrpsrChangesOnlyEt) {
  setIcc(cpu(), 0x3);
  emu__sparcSetPsr(cpu(), sparc::getPsr(cpu()) & ~PsrEt);
  uint32_t psr = sparc::getPsr(cpu());
  // All ones include ET, bit 5, which is the one bit taken.
  uint32_t w = wordOf(sparc::FormId::wrpsr_partial_rr, 1, 0xffffffff, 0);
  EXPECT_TRUE(sparc::instructionForm(sparc::FormId::wrpsr_partial_rr).matches(w));
  EXPECT_EQ(run(VORN_NAMED_FORM(wrpsr_partial_rr), w), 0u);
  EXPECT_EQ(sparc::getPsr(cpu()), psr | PsrEt);
  // 0xffffffdf is all ones but bit 5, so ET must clear while the other ones are ignored. rd 7
  // shows that the partial form does not depend on rd being 1.
  w = wordOf(sparc::FormId::wrpsr_partial_ri, 7, 0xffffffdf, 0);
  EXPECT_EQ(run(VORN_NAMED_FORM(wrpsr_partial_ri), w), 0u);
  EXPECT_EQ(sparc::getPsr(cpu()), psr & ~PsrEt);
}

/// The record with its event queue, its interrupt event and the
/// mode-switch notification.
class PsrEffectsTest : public StateRegistersTest {
protected:
  void SetUp() override {
    StateRegistersTest::SetUp();
    vorn_initTimeSource(&cpu()->Super.Super, 1000000, voSE_Cpu);
    cpu()->InterruptEventID = vorn_eventPublish("cpu.interruptEvent", cpu(),
                                                sparc::takeInterruptEvent);
    cpu()->Events[ModeSwitchEvent] =
        vorn_publishNotification(VORN_CPU_MODE_SWITCH_NOTIFICATION, object());
    // Modes is handed over as the callback's argument because recordMode is static and has no
    // fixture to reach.
    vorn_subscribeNotification(VORN_CPU_MODE_SWITCH_NOTIFICATION, object(), &Modes,
                               recordMode);
    cpu()->Super.PowerState = voPS_On;
  }
  // Undoes SetUp backwards: the subscriber goes while Modes still exists, and the events go before
  // the time source they are queued on.
  void TearDown() override {
    vorn_unsubscribeNotification(VORN_CPU_MODE_SWITCH_NOTIFICATION, object(), recordMode);
    vorn_eventEraseAssociatedEvents(object());
    vorn_deinitTimeSource(&cpu()->Super.Super);
    StateRegistersTest::TearDown();
  }
  vorn_Object *object() { return sparctest::object(cpu()); }
  // Stores "old new" as text; supervisor to user reads "1 0".
  static void recordMode(void *arg, vorn_Object *, void *info) {
    auto *m = static_cast<vorn_ModeSwitchInfo *>(info);
    static_cast<std::vector<std::string> *>(arg)->push_back(
        std::to_string(m->OldMode) + " " + std::to_string(m->NewMode));
  }
  // A posted event is due at once, so NextEvent becomes 0. This means something only if the test
  // first set another value.
  bool posted() { return cpu()->Super.Super.NextEvent == 0; }

  std::vector<std::string> Modes;
};

TEST_F(PsrEffectsTest, EnablingTrapsPostsAnAcceptablePendingInterrupt) {
  // PIL is bits 11..8 of the PSR and bit n of Pending is level n. A level is accepted when ET is
  // set and it is above PIL, or is 15. The last row has an acceptable level 4, but the write
  // changes neither ET nor PIL, so nothing is posted.
  struct Case {
    uint32_t PsrIn, Pending, Written;
    bool Posted;
  } cases[] = {
      {PsrS | 0x300, 1u << 4, PsrS | PsrEt | 0x300, true},  // ET set, 4 > PIL 3
      {PsrS | 0x300, 1u << 3, PsrS | PsrEt | 0x300, false}, // 3 is masked
      {PsrS | PsrEt | 0xf00, 1u << 14, PsrS | PsrEt | 0xd00, true}, // PIL lowered
      {PsrS | 0xf00, 1u << 14, PsrS | 0xd00, false},        // ET stays 0
      {PsrS | 0xf00, 1u << 15, PsrS | PsrEt | 0xf00, true}, // 15 is not masked
      {PsrS | PsrEt | 0x300, 1u << 4, PsrS | PsrEt | 0x300 | PsrEf, false}, // no change
  };
  for (const Case &k : cases) {
    emu__sparcSetPsr(cpu(), k.PsrIn);
    cpu()->PendingInterrupts = uint16_t(k.Pending);
    // Set last, so that a 0 afterwards comes from the instruction and not from the preparation
    // above.
    cpu()->Super.Super.NextEvent = 999;
    EXPECT_EQ(run(VORN_NAMED_FORM(wrpsr_rr), wordOf(sparc::FormId::wrpsr_rr, 0, k.Written, 0)), 0u);
    EXPECT_EQ(posted(), k.Posted) << std::hex << k.Written;
    vorn_eventTrigger(&cpu()->Super.Super, 0); // takes the posted event off
  }
}

TEST_F(PsrEffectsTest, APartialWriteEnablingTrapsAlsoPosts) {
  emu__sparcSetPsr(cpu(), PsrS | 0x300);
  cpu()->PendingInterrupts = 1u << 4;
  cpu()->Super.Super.NextEvent = 999;
  // 0 ^ PsrEt sets ET and carries no PIL; level 4 is accepted against the PIL 3 already in the
  // record.
  EXPECT_EQ(run(VORN_NAMED_FORM(wrpsr_partial_ri),
                wordOf(sparc::FormId::wrpsr_partial_ri, 1, 0, PsrEt)),
            0u);
  EXPECT_TRUE(posted());
}

TEST_F(PsrEffectsTest, AModeChangeIsNotifiedAndSameModeIsNot) {
  emu__sparcSetPsr(cpu(), PsrS | PsrEt);
  // Drops whatever the preparation may have recorded, so the counts below belong to the two
  // writes.
  Modes.clear();
  // Clears ET and moves to window 2 but keeps S, so a change of other fields must not count as a
  // mode switch.
  EXPECT_EQ(run(VORN_NAMED_FORM(wrpsr_ri), wordOf(sparc::FormId::wrpsr_ri, 0, PsrS | 2, 0)), 0u);
  EXPECT_TRUE(Modes.empty());
  EXPECT_EQ(cpu()->RebindNeeded, 0u);
  EXPECT_EQ(run(VORN_NAMED_FORM(wrpsr_ri), wordOf(sparc::FormId::wrpsr_ri, 0, PsrEt, 0)), 0u);
  ASSERT_EQ(Modes.size(), 1u);
  EXPECT_EQ(Modes[0], "1 0");
  EXPECT_EQ(cpu()->RebindNeeded, 1u);
}

} // namespace
} // namespace state_registers_test

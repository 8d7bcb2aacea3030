//===- TransfersTest.cpp - Branches, call, jmpl, rett and Ticc run --------===//
//
// Programs of control transfers and "tn" (a transfer that never happens, so
// one step and nothing else) placed in the middle of a page, at its last
// two words and across pages; after each step pc and npc must be those of
// the SPARC pc/npc model.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Notifications.h"

#include <vector>


namespace vorn {
namespace interptest::transfers {
namespace {

const char *const Nop = "tn %g0 + 0";

class TransfersTest : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    uint32_t tn = assemble(Nop);
    for (uint32_t a = RamBase; a < RamBase + 0x4000; a += 4)
      poke(a, tn);
  }
  /// Puts \p text at \p at, runs from there one step and checks pc/npc.
  void runOne(uint32_t at, const std::string &text, uint32_t wantPc,
              uint32_t wantNpc) {
    poke(at, assemble(text));
    setPc(at);
    int64_t before = steps();
    EXPECT_EQ(step(1), voCER_Normal);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(pc(), wantPc) << std::hex << pc();
    EXPECT_EQ(npc(), wantNpc) << std::hex << npc();
  }
  static std::string words(const std::string &op, int32_t d) {
    return op + " " + std::to_string(d);
  }
};

struct IccCase {
  const char *Cond;
  bool N, Z, V, C;
  bool Taken;
};

// Each condition once true and once false, by the SPARC condition table.
const IccCase IccCases[] = {
    {"ba", 0, 0, 0, 0, true},     {"bn", 1, 1, 1, 1, false},
    {"be", 0, 1, 0, 0, true},     {"be", 0, 0, 0, 0, false},
    {"bne", 0, 0, 0, 0, true},    {"bne", 0, 1, 0, 0, false},
    {"ble", 1, 0, 0, 0, true},    {"ble", 1, 0, 1, 0, false},
    {"bg", 1, 0, 1, 0, true},     {"bg", 0, 1, 0, 0, false},
    {"bl", 0, 0, 1, 0, true},     {"bl", 1, 0, 1, 0, false},
    {"bge", 1, 0, 1, 0, true},    {"bge", 1, 0, 0, 0, false},
    {"bleu", 0, 0, 0, 1, true},   {"bleu", 1, 0, 1, 0, false},
    {"bgu", 1, 0, 0, 0, true},    {"bgu", 0, 1, 0, 0, false},
    {"bcs", 0, 0, 0, 1, true},    {"bcs", 1, 1, 1, 0, false},
    {"bcc", 1, 1, 1, 0, true},    {"bcc", 0, 0, 0, 1, false},
    {"bneg", 1, 0, 0, 0, true},   {"bneg", 0, 1, 1, 1, false},
    {"bpos", 0, 1, 1, 1, true},   {"bpos", 1, 0, 0, 0, false},
    {"bvs", 0, 0, 1, 0, true},    {"bvs", 1, 1, 0, 1, false},
    {"bvc", 1, 1, 0, 1, true},    {"bvc", 0, 0, 1, 0, false},
};

struct Placement {
  const char *What;
  uint32_t Branch;
  int32_t Words; // displacement
};

// On the page, at the last two words, and off the page both ways.
const Placement Placements[] = {
    {"mid-page, forward", RamBase + 0x100, 4},
    {"mid-page, backward", RamBase + 0x100, -8},
    {"second-to-last word, to the last", RamBase + 0xff8, 1},
    {"last word, same page", RamBase + 0xffc, -2},
    {"next page", RamBase + 0x800, 0x300},
    {"previous page", RamBase + 0x1010, -0x10},
};

TEST_F(TransfersTest, IntegerBranchesMovePcAndNpcAsTheStandardSays) {
  for (const Placement &p : Placements)
    for (const IccCase &c : IccCases)
      for (bool annul : {false, true}) {
        std::string op = std::string(c.Cond) + (annul ? ",a" : "");
        SCOPED_TRACE(op + " " + p.What);
        setIcc(c.N, c.Z, c.V, c.C);
        uint32_t b = p.Branch, t = b + uint32_t(p.Words) * 4;
        bool always = std::string(c.Cond) == "ba";
        if (c.Taken && always && annul)
          runOne(b, words(op, p.Words), t, t + 4);
        else if (c.Taken)
          runOne(b, words(op, p.Words), b + 4, t);
        else if (annul)
          runOne(b, words(op, p.Words), b + 8, b + 12);
        else
          runOne(b, words(op, p.Words), b + 4, b + 8);
        // The next instruction is the one npc named.
        uint32_t next = npc();
        EXPECT_EQ(step(1), voCER_Normal);
        EXPECT_EQ(pc(), next);
        poke(b, assemble(Nop));
      }
}

struct FccCase {
  const char *Cond;
  unsigned Fcc;
  bool Taken;
};

const FccCase FccCases[] = {
    {"fba", 3, true},   {"fbn", 0, false},  {"fbu", 3, true},
    {"fbu", 0, false},  {"fbg", 2, true},   {"fbg", 1, false},
    {"fbug", 3, true},  {"fbl", 1, true},   {"fbl", 2, false},
    {"fbul", 3, true},  {"fblg", 1, true},  {"fblg", 0, false},
    {"fbne", 3, true},  {"fbne", 0, false}, {"fbe", 0, true},
    {"fbe", 3, false},  {"fbue", 3, true},  {"fbge", 0, true},
    {"fbge", 1, false}, {"fbuge", 2, true}, {"fble", 1, true},
    {"fble", 2, false}, {"fbule", 3, true}, {"fbo", 2, true},
    {"fbo", 3, false},
};

TEST_F(TransfersTest, FloatBranchesReadFccEvenWithTheFpuOff) {
  Cpu->psr &= ~PsrEf;
  const uint32_t b = RamBase + 0x200;
  for (const FccCase &c : FccCases) {
    SCOPED_TRACE(std::string(c.Cond) + " fcc " + std::to_string(c.Fcc));
    Cpu->fsr = c.Fcc << 10;
    if (c.Taken)
      runOne(b, words(c.Cond, 6), b + 4, b + 24);
    else
      runOne(b, words(c.Cond, 6), b + 4, b + 8);
  }
}

TEST_F(TransfersTest, CoprocessorBranchesTrapCpDisabled) {
  enableTraps();
  const uint32_t b = RamBase + 0x200;
  uint64_t traps = Cpu->Super.Stats.TrapsRaised;
  runOne(b, "cba 4", Cpu->tbr + 0x240, Cpu->tbr + 0x244);
  EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, traps + 1);
  EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 0x24u);
}

TEST_F(TransfersTest, CallWritesO7AndReachesItsTargetOnAndOffThePage) {
  for (const Placement &p : Placements) {
    SCOPED_TRACE(p.What);
    uint32_t b = p.Branch, t = b + uint32_t(p.Words) * 4;
    runOne(b, words("call", p.Words), b + 4, t);
    EXPECT_EQ(reg(15), b);
    EXPECT_EQ(step(1), voCER_Normal);
    EXPECT_EQ(pc(), t);
    poke(b, assemble(Nop));
  }
}

TEST_F(TransfersTest, JmplLinksAndJumpsOnAndOffThePage) {
  struct Case {
    const char *What;
    uint32_t At, Target;
  } cases[] = {
      {"same page", RamBase + 0x100, RamBase + 0x40},
      {"other page", RamBase + 0x100, RamBase + 0x2008},
      {"from the last word to its page", RamBase + 0xffc, RamBase + 0x10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    setReg(1, c.Target - 8);
    runOne(c.At, "jmpl %g1 + 8, %o2", c.At + 4, c.Target);
    EXPECT_EQ(reg(10), c.At);
    EXPECT_EQ(Cpu->JmplTarget, c.Target);
    EXPECT_EQ(step(1), voCER_Normal);
    EXPECT_EQ(pc(), c.Target);
    poke(c.At, assemble(Nop));
  }
}

TEST_F(TransfersTest, JmplToAMisalignedTargetTrapsAndWritesNothing) {
  enableTraps();
  setReg(1, RamBase + 0x42);
  setReg(10, 0x1234);
  runOne(RamBase + 0x100, "jmpl %g1 + 0, %o2", Cpu->tbr + 0x70,
         Cpu->tbr + 0x74);
  // The trap moved to a new window: the old %o2 is now %i2.
  EXPECT_EQ(reg(26), 0x1234u);
  EXPECT_EQ(reg(17), RamBase + 0x100) << "%l1 holds the trapping pc";
}

TEST_F(TransfersTest, TaComputesItsTrapNumber) {
  struct Case {
    uint32_t G1;
    const char *Text;
    uint32_t Tt;
  } cases[] = {
      {0, "ta %g1 + 5", 0x85},
      {0x7f, "ta %g1 + 2", 0x81},
      {0x100, "ta %g1 + 0x7f", 0xff},
      {3, "ta %g1 + %g2", 0x83},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    enableTraps();
    setReg(1, c.G1);
    setReg(2, 0);
    const uint32_t b = RamBase + 0x300;
    runOne(b, c.Text, Cpu->tbr + c.Tt * 16, Cpu->tbr + c.Tt * 16 + 4);
    EXPECT_EQ((Cpu->tbr >> 4) & 0xff, c.Tt);
    EXPECT_EQ(reg(17), b);
    EXPECT_EQ(reg(18), b + 4);
    EXPECT_TRUE(Cpu->psr & PsrS);
    EXPECT_FALSE(Cpu->psr & PsrEt);
  }
}

TEST_F(TransfersTest, TrapTableEntryRunsInTheRunThatTrapped) {
  // "ta 5", then its table entry (or %g5, 1) and the word after it, in one
  // run, in single steps and stopped right after the trap.
  enableTraps();
  const uint32_t b = RamBase + 0x300, entry = Cpu->tbr + 0x850;
  poke(b, assemble("ta %g0 + 5"));
  poke(entry, assemble("or %g5, 1, %g5"));
  poke(entry + 4, assemble(Nop));
  for (std::vector<uint64_t> runs :
       {std::vector<uint64_t>{3}, {3}, {1, 1, 1}, {1, 2}, {2, 1}}) {
    enableTraps();
    setReg(5, 0);
    setPc(b);
    int64_t before = steps();
    for (uint64_t n : runs)
      EXPECT_EQ(step(n), voCER_Normal);
    EXPECT_EQ(steps(), before + 3);
    EXPECT_EQ(reg(5), 1u);
    EXPECT_EQ(reg(17), b);
    EXPECT_EQ(pc(), entry + 8) << std::hex << pc();
  }
  poke(entry, assemble(Nop));
}

TEST_F(TransfersTest, ConditionalTrapsNotTakenAreOneStep) {
  setIcc(0, 1, 0, 0);
  runOne(RamBase + 0x300, "tne %g0 + 5", RamBase + 0x304, RamBase + 0x308);
  enableTraps();
  setIcc(0, 1, 0, 0);
  runOne(RamBase + 0x300, "te %g0 + 5", Cpu->tbr + 0x850, Cpu->tbr + 0x854);
}

TEST_F(TransfersTest, TrapBreakpointStopsBeforeTheTrap) {
  enableTraps();
  Cpu->trapBreaks[0x85 / 64] |= uint64_t(1) << (0x85 % 64);
  const uint32_t b = RamBase + 0x300;
  poke(b, assemble("ta %g0 + 5"));
  setPc(b);
  int64_t before = steps();
  EXPECT_EQ(step(5), voCER_Break);
  EXPECT_EQ(pc(), b);
  EXPECT_EQ(steps(), before);
  EXPECT_TRUE(Cpu->psr & PsrEt) << "nothing of the trap happened";
}

TEST_F(TransfersTest, TrapWithTrapsOffIsErrorMode) {
  sparc::setSpr(Cpu, 1, PsrS);
  const uint32_t b = RamBase + 0x300;
  poke(b, assemble("ta %g0 + 1"));
  setPc(b);
  int64_t before = steps();
  EXPECT_EQ(step(10), voCER_Halt);
  EXPECT_EQ(Cpu->Super.State, voCS_Halted);
  EXPECT_EQ(steps(), before + 1);
}

TEST_F(TransfersTest, RettReturnsToUserModeWithTrapsOn) {
  // Supervisor, traps off, PS 0, window 3.
  sparc::setSpr(Cpu, 1, PsrS | 3);
  Cpu->wim = 0;
  setReg(1, RamBase + 0x2000);
  const uint32_t b = RamBase + 0x400;
  runOne(b, "rett %g1 + 8", b + 4, RamBase + 0x2008);
  EXPECT_FALSE(Cpu->psr & PsrS);
  EXPECT_TRUE(Cpu->psr & PsrEt);
  EXPECT_EQ(Cpu->psr & PsrCwpMask, 4u);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(pc(), RamBase + 0x2008);
}

TEST_F(TransfersTest, RettTargetRunsInTheRunThatReturned) {
  // "jmp %g1; rett %g2" to a word on another page, then that word (or %g5,
  // 1, %g5) and the one after it, in one run, in single steps and stopped
  // right after the rett.
  const uint32_t b = RamBase + 0x300, t = RamBase + 0x2400;
  poke(b, assemble("jmpl %g1 + 0, %g0"));
  poke(b + 4, assemble("rett %g2 + 0"));
  poke(t, assemble("or %g5, 1, %g5"));
  for (std::vector<uint64_t> runs :
       {std::vector<uint64_t>{4}, {4}, {1, 1, 1, 1}, {2, 2}, {2, 1, 1},
        {1, 3}, {3, 1}}) {
    // Supervisor, traps off, PS 1.
    sparc::setSpr(Cpu, 1, PsrS | PsrPs);
    Cpu->wim = 0;
    setReg(1, t);
    setReg(2, t + 4);
    setReg(5, 0);
    setPc(b);
    int64_t before = steps();
    for (uint64_t n : runs)
      EXPECT_EQ(step(n), voCER_Normal);
    EXPECT_EQ(steps(), before + 4);
    EXPECT_EQ(reg(5), 1u);
    EXPECT_TRUE(Cpu->psr & PsrEt);
    EXPECT_EQ(pc(), t + 8) << std::hex << pc();
  }
  poke(t, assemble(Nop));
}

TEST_F(TransfersTest, RettNotifiesItsExitAndTakesAnInterruptItUnmasks) {
  // "vorn.cpuTrapExit" {0, pc of the rett, its target} when the trap
  // events are on; a pending level that ET 1 makes acceptable (above PIL
  // 3, or 15) is taken right after the rett, in the same run and without a
  // step of its own, at the rett's next pc; others stay pending.
  struct Exit {
    std::vector<std::string> Seen;
    static void note(void *arg, vorn_Object *, void *info) {
      auto *t = static_cast<vorn_TrapEventInfo *>(info);
      char text[48];
      snprintf(text, sizeof(text), "exit %x %x %x", unsigned(t->TrapId),
               unsigned(t->PC), unsigned(t->nPC));
      static_cast<Exit *>(arg)->Seen.push_back(text);
    }
  };
  const struct {
    bool Notified;
    int Level; // pending before the rett, -1 none
    bool Taken;
  } cases[] = {{false, -1, false}, {true, -1, false}, {false, 5, true},
               {true, 15, true},   {false, 3, false}, {true, 2, false}};
  const uint32_t b = RamBase + 0x500, t = RamBase + 0x2000;
  const uint32_t table = RamBase + 0x30000;
  poke(b, assemble("rett %g1 + 4"));
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Notified << " " << c.Level);
    Exit exit;
    if (c.Notified) {
      // The exit's notification alone.
      sparc::enableTrapEvents(Cpu);
      Cpu->Events[TrapEntryEvent] = 0;
      vorn_subscribeNotification(VORN_CPU_TRAP_EXIT_NOTIFICATION, object(),
                                 &exit, Exit::note);
    }
    // Supervisor, traps off, PIL 3, window 2; with ET 0 a request only
    // sets its bit.
    sparc::setSpr(Cpu, 1, PsrS | PsrPs | (3u << 8) | 2);
    Cpu->wim = 0;
    Cpu->tbr = table;
    Cpu->PendingInterrupts = 0;
    if (c.Level >= 0)
      sparc::raiseInterrupt(Cpu, uint8_t(c.Level));
    setReg(1, t);
    setPc(b);
    int64_t before = steps();
    EXPECT_EQ(step(1), voCER_Normal);
    EXPECT_EQ(steps(), before + 1);
    if (c.Taken) {
      uint32_t tt = 0x10 + uint32_t(c.Level);
      EXPECT_EQ(pc(), table | tt << 4) << std::hex << pc();
      EXPECT_EQ(Cpu->psr & (PsrEt | PsrCwpMask), 2u);
      EXPECT_EQ(reg(17), b + 4);
      EXPECT_EQ(reg(18), t + 4);
      EXPECT_EQ(Cpu->PendingInterrupts, 0u);
    } else {
      EXPECT_EQ(pc(), b + 4) << std::hex << pc();
      EXPECT_EQ(npc(), t + 4) << std::hex << npc();
      EXPECT_EQ(Cpu->psr & (PsrEt | PsrCwpMask), PsrEt | 3u);
      EXPECT_EQ(Cpu->PendingInterrupts,
                c.Level >= 0 ? 1u << c.Level : 0u);
    }
    char sent[48];
    snprintf(sent, sizeof(sent), "exit 0 %x %x", unsigned(b), unsigned(t + 4));
    EXPECT_EQ(exit.Seen, c.Notified ? std::vector<std::string>{sent}
                                    : std::vector<std::string>{});
    if (c.Notified) {
      vorn_unsubscribeNotification(VORN_CPU_TRAP_EXIT_NOTIFICATION, object(),
                                   Exit::note);
      sparc::disableTrapEvents(Cpu);
    }
    Cpu->PendingInterrupts = 0;
  }
}

TEST_F(TransfersTest, RettErrorCases) {
  struct Case {
    const char *What;
    uint32_t Psr, Wim, Target;
    bool Halts;
    uint32_t Tt;
  } cases[] = {
      {"traps on, supervisor", PsrS | PsrEt, 0, 0x100, false, 2},
      {"traps on, user", PsrEt, 0, 0x100, false, 3},
      {"traps off, user", 0, 0, 0x100, true, 3},
      {"into an invalid window", PsrS, 1u << 1, 0x100, true, 6},
      {"to a misaligned target", PsrS, 0, 0x102, true, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    Cpu->Super.State = voCS_Nominal;
    Cpu->tbr = RamBase + 0x30000;
    sparc::setSpr(Cpu, 1, c.Psr);
    Cpu->wim = c.Wim;
    setReg(1, RamBase + c.Target);
    const uint32_t b = RamBase + 0x400;
    poke(b, assemble("rett %g1 + 0"));
    setPc(b);
    vorn_CpuExitReason r = step(1);
    EXPECT_EQ((Cpu->tbr >> 4) & 0xff, c.Tt);
    if (c.Halts) {
      EXPECT_EQ(r, voCER_Halt);
      EXPECT_EQ(Cpu->Super.State, voCS_Halted);
    } else {
      EXPECT_EQ(r, voCER_Normal);
      EXPECT_EQ(pc(), (RamBase + 0x30000) + c.Tt * 16);
    }
  }
}

TEST_F(TransfersTest, DelaySlotsAcrossThePageEnd) {
  // A branch at the second-to-last word to another page: its delay slot is
  // the last word.
  const uint32_t b = RamBase + 0xff8, far = RamBase + 0x3000;
  runOne(b, words("ba", int32_t(far - b) / 4), b + 4, far);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(pc(), far);
  EXPECT_EQ(npc(), far + 4);
  poke(b, assemble(Nop));
  // A branch in the last word: its delay slot is the next page's first.
  const uint32_t last = RamBase + 0xffc;
  runOne(last, words("ba", -4), last + 4, last - 16);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(pc(), last - 16);
  // Not taken with annul: the delay slot on the next page is skipped.
  setIcc(0, 0, 0, 0);
  runOne(last, words("be,a", -4), last + 8, last + 12);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(pc(), last + 12);
}

TEST_F(TransfersTest, DelaySlotOfAnOffPageTransferRunsOnceBeforeItsTarget) {
  // The delay slot (or %o2, 1) runs once, then the target (or %o2, 2), in
  // one run and in single steps; the delay slot may also be the page's last
  // word, the target the word after it, or the delay slot a store that
  // rewrites the target (st %o3, [%o4 + 0]: "or %o2, 4" in place of "or %o2,
  // 2").
  struct Case {
    const char *What;
    uint32_t At;      // offset from RamBase
    const char *Word; // the transfer
    bool Store;       // the delay slot writes the target
    uint32_t Target;  // offset from RamBase
    uint32_t Want;    // %o2 after the target
  } cases[] = {
      {"ba", 0x100, "ba 0x800", false, 0x2100, 3},
      {"bne taken", 0x100, "bne 0x800", false, 0x2100, 3},
      {"call", 0x100, "call 0x440", false, 0x1200, 3},
      {"jmpl", 0x100, "jmpl %o5 + 0, %g0", false, 0x2100, 3},
      {"ba, delay slot in the last word", 0xff8, "ba 0x402", false, 0x2000, 3},
      {"ba, target after the delay slot", 0xff8, "ba 2", false, 0x1000, 3},
      {"jmpl, target after the delay slot", 0xff8, "jmpl %o5 + 0, %g0", false,
       0x1000, 3},
      {"call, the delay slot rewrites the target", 0x100, "call 0x440", true,
       0x1200, 5},
      {"jmpl, the delay slot rewrites the target", 0x100, "jmpl %o5 + 0, %g0",
       true, 0x2100, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    const uint32_t at = RamBase + c.At, t = RamBase + c.Target;
    for (std::vector<uint64_t> runs :
         {std::vector<uint64_t>{3}, {3}, {1, 1, 1}, {2, 1}}) {
      poke(at, assemble(c.Word));
      poke(at + 4, assemble(c.Store ? "st %o3, [%o4 + 0]" : "or %o2, 1, %o2"));
      poke(t, assemble("or %o2, 2, %o2"));
      setPc(at);
      setIcc(0, 0, 0, 0);
      setReg(10, c.Store ? 1 : 0);
      setReg(11, assemble("or %o2, 4, %o2"));
      setReg(12, t);
      setReg(13, t);
      int64_t before = steps();
      for (uint64_t n : runs)
        EXPECT_EQ(step(n), voCER_Normal);
      EXPECT_EQ(steps(), before + 3);
      EXPECT_EQ(reg(10), c.Want);
      EXPECT_EQ(pc(), t + 4) << std::hex << pc();
      EXPECT_EQ(npc(), t + 8) << std::hex << npc();
    }
    for (uint32_t a : {at, at + 4, t})
      poke(a, assemble(Nop));
  }
}

TEST_F(TransfersTest, AnnulledDelaySlotIsNoStepAndNeverTraps) {
  enableTraps();
  const uint32_t b = RamBase + 0x500;
  setIcc(0, 0, 0, 0);
  poke(b, assemble("be,a 4"));
  poke(b + 4, 0x00000000); // unimp
  setPc(b);
  int64_t before = steps();
  EXPECT_EQ(step(2), voCER_Normal);
  EXPECT_EQ(steps(), before + 2);
  EXPECT_EQ(pc(), b + 12) << "branch, then the word after the delay slot";
  EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, 0u);
}

TEST_F(TransfersTest, TransferInTheDelaySlotOfAnOffPageTransfer) {
  // A transfer to another page, then one on the page in its delay slot:
  // the first target's one instruction runs (or %o2, 1), then the second
  // target (or %o2, 4), never the word after the first target (or %o2, 2).
  // Run in one go (twice, the second time decoded), stopped after each
  // step, and stopped after the pair, where both targets are pending.
  struct Case {
    const char *What;
    uint32_t At;        // the first transfer, offset from RamBase
    const char *First;  // its word
    const char *Second; // the delay slot's
    uint32_t T1, T2;    // the targets, offsets from RamBase
  } cases[] = {
      {"ba; ba", 0x100, "ba 0x800", "ba 0x40", 0x2100, 0x204},
      {"call; be taken", 0x100, "call 0x440", "be 8", 0x1200, 0x124},
      {"call; be,a taken", 0x100, "call 0x440", "be,a 8", 0x1200, 0x124},
      {"call; call", 0x100, "call 0x440", "call 8", 0x1200, 0x124},
      {"call; jmpl", 0x100, "call 0x440", "jmpl %o3 + 0, %g0", 0x1200, 0x124},
      {"ba, from the last word; ba to the word after the first target", 0xffc,
       "ba 0x41", "ba 0x41", 0x1100, 0x1104},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    const uint32_t at = RamBase + c.At, t1 = RamBase + c.T1,
                   t2 = RamBase + c.T2;
    poke(at, assemble(c.First));
    poke(at + 4, assemble(c.Second));
    poke(t1, assemble("or %o2, 1, %o2"));
    poke(t1 + 4, assemble("or %o2, 2, %o2"));
    poke(t2, assemble("or %o2, 4, %o2"));
    for (std::vector<uint64_t> runs :
         {std::vector<uint64_t>{4}, {4}, {1, 1, 1, 1}, {2, 2}}) {
      setPc(at);
      setIcc(0, 1, 0, 0);
      setReg(10, 0);
      setReg(11, t2);
      int64_t before = steps();
      for (uint64_t n : runs) {
        EXPECT_EQ(step(n), voCER_Normal);
        if (steps() - before == 2) {
          EXPECT_EQ(pc(), t1) << std::hex << pc();
          EXPECT_EQ(npc(), t2) << std::hex << npc();
        }
      }
      EXPECT_EQ(steps(), before + 4);
      EXPECT_EQ(reg(10), 5u);
      EXPECT_EQ(pc(), t2 + 4) << std::hex << pc();
      EXPECT_EQ(npc(), t2 + 8) << std::hex << npc();
    }
    for (uint32_t a : {at, at + 4, t1, t1 + 4, t2})
      poke(a, assemble(Nop));
  }
}

} // namespace
} // namespace interptest::transfers
} // namespace vorn

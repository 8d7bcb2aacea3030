//===- Leon2BoardTest.cpp - Small programs on a LEON2 with RAM ------------===//
//
// A LEON2 "cpu0" whose "memAccess" and "memAccessL2" both reach the memory
// space of SparcBoard.h runs programs written into RAM: what SPARC V8 has
// and the LEON3 adds, the LEON2's alternate spaces, and the AT697 errata
// detector on real trap entries.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Leon2/Leon2Cpu.h"
#include "Target/Sparc/Leon2/Leon2TestSupport.h"
#include "Target/Sparc/Sparc32Isa.h"
#include "Target/Sparc/SparcBoard.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

#include "Support/EventTestSupport.h"

#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vorn;
using sparcboard::RamBase;
using vorn::eventtest::LogCapture;

namespace {

constexpr uint32_t RamSize = 0x40000;
constexpr uint32_t TrapTable = RamBase + 0x30000;
constexpr uint32_t Data = RamBase + 0x10000;

class Leon2BoardTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(leon2test::leon2Class(), nullptr);
    ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_MEMORY_PLUGIN_DIR));
  }
  void TearDown() override { vorn_objsysClearObjects(); }

  void build(bool errata = false) {
    sparcboard::SparcBoard board;
    ASSERT_NO_FATAL_FAILURE(
        sparcboard::addMemory(board, VORN_MEMORY_PLUGIN_DIR, RamBase, RamSize));
    vorn_CreateArg args[] = {
        {"at697f-errata", vorn_unsignedPropval(voTY_U64, errata ? 1 : 0)},
        {nullptr, {}}};
    ASSERT_NO_FATAL_FAILURE(sparcboard::addProcessor(
        board, "Leon2", args, sparcboard::Wiring::WholeAndAccesses));
    Ms = board.Space;
    Cpu = board.Cpu;
    sparcboard::readyToRun(Cpu, RamBase, TrapTable);
  }
  void load(uint32_t addr, const std::vector<std::string> &lines) {
    sparcboard::writeProgram(Ms, addr, lines);
  }
  uint32_t reg(unsigned r) { return __emu_getgpr(Cpu, r); }
  void setReg(unsigned r, uint32_t v) { __emu_setgpr(Cpu, r, v); }
  uint32_t word(uint32_t addr) {
    uint32_t v = 0;
    EXPECT_EQ(vorn_memoryReadPhys32(Ms, addr, &v), 0);
    return v;
  }
  /// The trap type taken, or -1 while pc is outside the trap table.
  int trapTaken() { return sparcboard::trapTaken(Cpu, TrapTable); }

  vorn_Object *Ms = nullptr;
  cpu_t *Cpu = nullptr;
};

// One instruction each: the words the LEON3 adds are illegal here, and the
// V8 traps come where the architecture puts them.
TEST_F(Leon2BoardTest, SparcV8Traps) {
  struct Case {
    const char *What;
    std::string Line;
    int Trap;
  } cases[] = {
      {"casa", "0xc7e04142", 2},
      {"umac", "0x89f04002", 2},
      {"smac", "0x85f82003", 2},
      {"udiv by zero", "udiv %g1, %g0, %g2", 0x2a},
      {"udiv by one", "udiv %g1, 1, %g2", -1},
      {"faddq: no quad precision", "faddq %f8, %f12, %f4", 8},
      {"cpop1", "0x81b00000", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(load(RamBase, {c.Line}));
    setReg(1, 7);
    setReg(2, 0x1234);
    Cpu->asr[0] = 0;
    EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
    EXPECT_EQ(trapTaken(), c.Trap);
    if (c.Trap > 0) {
      EXPECT_EQ(reg(2), 0x1234u) << "nothing written";
    }
    vorn_objsysClearObjects();
  }
}

TEST_F(Leon2BoardTest, QuadPrecisionIsAnUnimplementedFpop) {
  ASSERT_NO_FATAL_FAILURE(build());
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {"faddq %f8, %f12, %f4"}));
  EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
  EXPECT_EQ(trapTaken(), 8);
  EXPECT_EQ((Cpu->fsr >> 14) & 7, 3u) << "ftt 3, unimplemented FPop";
}

// wr %psr writes the whole register whatever its rd; a CWP beyond the
// eighth window keeps its low three bits.
TEST_F(Leon2BoardTest, PsrWrites) {
  ASSERT_NO_FATAL_FAILURE(build());
  // wr %g1, 0, %psr with rd 5; then with CWP 9.
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {"0x8b886000", "0x81886000"}));
  setReg(1, 0x00000F83 | PsrEf); // PIL 15, S, CWP 3, ET off
  EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
  EXPECT_EQ(sparc::getPsr(Cpu), 0x00001F83u) << "every field, not only ET";
  sparc::setSpr(Cpu, 1, PsrS | PsrEt | PsrEf);
  setReg(1, PsrS | PsrEt | PsrEf | 9);
  EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
  EXPECT_EQ(sparc::getPsr(Cpu) & 0x1f, 1u) << "CWP 9 keeps 1";
  EXPECT_EQ(trapTaken(), -1);
  EXPECT_EQ(sparc::currentPc(Cpu), RamBase + 8);
}

// ASI 0x02 is a forced cache miss of memory on the LEON2; 0x05 is the
// instruction cache flush, which does nothing without a cache; 0x10 and
// 0x18 have no handler.
TEST_F(Leon2BoardTest, AlternateSpaces) {
  ASSERT_NO_FATAL_FAILURE(build());
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {
                                            "lda [%g1 + %g0] 2, %g2",
                                            "sta %g3, [%g4 + %g0] 2",
                                            "sta %g3, [%g1 + %g0] 5",
                                            "lda [%g1 + %g0] 5, %g5",
                                            "lda [%g1 + %g0] 16, %g6",
                                            "lda [%g1 + %g0] 24, %g6",
                                        }));
  ASSERT_EQ(vorn_memoryWritePhys32(Ms, Data, 0x12345678), 0);
  setReg(1, Data);
  setReg(3, 0xcafef00d);
  setReg(4, Data + 8);
  setReg(5, 0x55);
  setReg(6, 0x66);
  LogCapture log;
  EXPECT_EQ(cpu::step(Cpu, 6), voCER_Normal);
  EXPECT_EQ(trapTaken(), -1);
  EXPECT_EQ(sparc::currentPc(Cpu), RamBase + 24);
  EXPECT_EQ(reg(2), 0x12345678u);
  EXPECT_EQ(word(Data + 8), 0xcafef00du);
  EXPECT_EQ(word(Data), 0x12345678u) << "the flush wrote nothing";
  EXPECT_EQ(Cpu->Super.Stats.ForceCacheMissReads, 1u);
  EXPECT_EQ(Cpu->Super.Stats.ForceCacheMissWrites, 1u);
  char message[64];
  std::snprintf(message, sizeof message,
                "invalid asi read handler: pc = 0x%.8x", RamBase + 16);
  EXPECT_EQ(log.count(voLL_Error, message), 1u);
  std::snprintf(message, sizeof message,
                "invalid asi read handler: pc = 0x%.8x", RamBase + 20);
  EXPECT_EQ(log.count(voLL_Error, message), 1u) << "no MMU space 0x18";
  EXPECT_EQ(log.entries().size(), 2u);
}

// With the detector and trap events on, ta 16 is reported at its own
// address and ta 15 is not; without trap events nothing is.
TEST_F(Leon2BoardTest, ErrataDetectorOnSoftwareTraps) {
  const std::string Message =
      ": AT697 errata (IPN #384) detected: Anomaly when using software traps.";
  struct Case {
    const char *Line;
    int Trap;
    bool Events, Reported;
  } cases[] = {{"ta %g0 + 16", 0x90, true, true},
               {"ta %g0 + 15", 0x8f, true, false},
               {"ta %g0 + 16", 0x90, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Line) + (c.Events ? " with events" : ""));
    ASSERT_NO_FATAL_FAILURE(build(true));
    ASSERT_NO_FATAL_FAILURE(load(RamBase, {"or %g0, %g0, %g0", c.Line}));
    if (c.Events)
      sparc::enableTrapEvents(Cpu);
    LogCapture log;
    EXPECT_EQ(cpu::step(Cpu, 2), voCER_Normal);
    EXPECT_EQ(trapTaken(), c.Trap);
    char where[16];
    std::snprintf(where, sizeof where, "@ 0x%.8x", RamBase + 4);
    EXPECT_EQ(log.count(voLL_Error, where + Message), c.Reported ? 1u : 0u);
    vorn_objsysClearObjects();
  }
}

// Delay slots and annulment, as SPARC V8 runs them: %g6 records which of
// the "add %g6, n, %g6" ran in the steps given.
TEST_F(Leon2BoardTest, DelaySlots) {
  struct Case {
    const char *What;
    uint32_t At; ///< where the program starts
    std::vector<std::string> Lines;
    uint64_t Steps;
    uint32_t G6, Pc;
  } cases[] = {
      {"be,a not taken skips its slot and counts one step", RamBase,
       {"subcc %g0, 1, %g0", "be,a 2", "add %g6, 1, %g6", "add %g6, 2, %g6"},
       3, 2, RamBase + 16},
      {"ba,a skips its slot and goes to the target", RamBase,
       {"ba,a 2", "add %g6, 1, %g6", "add %g6, 2, %g6"}, 2, 2, RamBase + 12},
      {"bn,a always skips", RamBase,
       {"bn,a 2", "add %g6, 1, %g6", "add %g6, 2, %g6"}, 2, 2, RamBase + 12},
      {"ba runs its slot, then the target", RamBase,
       {"ba 2", "add %g6, 1, %g6", "add %g6, 2, %g6", "add %g6, 4, %g6"}, 3,
       3, RamBase + 12},
      // The branch in the page's last word, its slot the next page's first.
      {"a branch at 0xffc", RamBase + 0xffc,
       {"ba 2", "add %g6, 1, %g6", "add %g6, 2, %g6", "add %g6, 4, %g6"}, 3,
       3, RamBase + 0x1008},
      // A taken branch in the slot of another: the first target, then the
      // second's.
      {"a branch in a delay slot", RamBase,
       {"ba 4", "ba 6", "add %g6, 1, %g6", "add %g6, 2, %g6",
        "add %g6, 4, %g6", "add %g6, 8, %g6", "add %g6, 16, %g6",
        "add %g6, 32, %g6"},
       4, 4 + 32, RamBase + 32},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(load(c.At, c.Lines));
    sparc::setPc(Cpu, c.At);
    setReg(6, 0);
    EXPECT_EQ(cpu::step(Cpu, c.Steps), voCER_Normal);
    EXPECT_EQ(trapTaken(), -1);
    EXPECT_EQ(reg(6), c.G6);
    EXPECT_EQ(sparc::currentPc(Cpu), c.Pc);
    vorn_objsysClearObjects();
  }
}

// "ba,a ." and "ba ." over a nop (sethi 0, %g0) wait for the next event without running
// a step.
TEST_F(Leon2BoardTest, IdleLoopsAreSkipped) {
  const std::vector<std::string> loops[] = {{"ba,a 0"},
                                            {"ba 0", "sethi 0, %g0"}};
  for (const std::vector<std::string> &loop : loops) {
    SCOPED_TRACE(loop[0]);
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(load(RamBase, loop));
    EXPECT_EQ(cpu::step(Cpu, 1000), voCER_Normal);
    EXPECT_EQ(sparc::currentPc(Cpu) & ~4u, RamBase);
    EXPECT_EQ(Cpu->Super.Super.Steps, 1000);
    EXPECT_GT(Cpu->Super.IdleSteps, 900);
    vorn_objsysClearObjects();
  }
}

// A board that connects "memAccess" and not "memAccessL2" runs a loop long
// enough to be translated, and swaps on RAM without a page probe.
TEST_F(Leon2BoardTest, RunsWithoutLevelTwo) {
  sparcboard::SparcBoard board;
  ASSERT_NO_FATAL_FAILURE(
      sparcboard::addMemory(board, VORN_MEMORY_PLUGIN_DIR, RamBase, RamSize));
  ASSERT_NO_FATAL_FAILURE(
      sparcboard::addProcessor(board, "Leon2", nullptr, sparcboard::Wiring::None));
  Ms = board.Space;
  Cpu = board.Cpu;
  vorn_Object *o = &Cpu->Super.Super.Super;
  ASSERT_EQ(vorn_connect(o, "memAccess", Ms, "MemAccessIface"), 0);
  ASSERT_EQ(vorn_connect(o, "memory", Ms, "MemoryIface"), 0);
  ASSERT_EQ(vorn_connect(o, "pdcManager", Ms, "PDCIface"), 0);
  ASSERT_EQ(vorn_connect(Ms, "cpus", o, "CpuIface"), 0);
  vorn_Propval space = {};
  space.Typ = voTY_Obj;
  space.Obj = Ms;
  vorn_writeValue(o, "memSpace", space, 0); // its writer sets the event lock
  sparc::setSpr(Cpu, 1, PsrS | PsrEf);
  Cpu->wim = 0;
  sparc::setPc(Cpu, RamBase);
  // %g1 counts to 5000; each round swaps %g3 with the word at Data.
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {
                                            "add %g1, 1, %g1",
                                            "swap [%g2 + %g0], %g3",
                                            "subcc %g1, %g4, %g0",
                                            "bne -3",
                                            "or %g0, %g0, %g0",
                                            "ba,a 0",
                                        }));
  setReg(2, Data);
  setReg(3, 7);
  setReg(4, 5000);
  ASSERT_EQ(vorn_memoryWritePhys32(Ms, Data, 9), 0);
  EXPECT_EQ(cpu::step(Cpu, 5000 * 5 + 10), voCER_Normal);
  EXPECT_EQ(trapTaken(), -1);
  EXPECT_EQ(reg(1), 5000u);
  EXPECT_EQ(sparc::currentPc(Cpu), RamBase + 20);
  // An even number of swaps leaves both where they began.
  EXPECT_EQ(reg(3), 7u);
  EXPECT_EQ(word(Data), 9u);
}

} // namespace

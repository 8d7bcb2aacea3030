//===- Leon4BoardTest.cpp - Small programs on a LEON4 with RAM ------------===//
//
// A LEON4 "cpu0" wired to the memory space of SparcBoard.h runs programs
// that the in-tree assembler writes into RAM: its own registers as a guest
// reads them, and power-down until an interrupt.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Leon4/Leon4Cpu.h"
#include "Target/Sparc/Leon4/Leon4TestSupport.h"
#include "Target/Sparc/Sparc32Isa.h"
#include "Target/Sparc/SparcBoard.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/Event.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Interfaces.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using sparcboard::RamBase;

namespace {

constexpr uint32_t RamSize = 0x40000;
// The table lies inside the RAM, at offset 0x30000 of 0x40000, well above the programs at RamBase.
// The processor takes the table base from the upper bits of tbr and fills in the trap type below
// them.
constexpr uint32_t TrapTable = RamBase + 0x30000;

// The event callback receives nothing but the event, so the level to raise and the step at which
// it ran pass through these globals. A RaisedAt of -1 means that the callback has not run.
int InterruptLevel = 0;
int64_t RaisedAt = -1;

void raiseTimerInterrupt(vorn_Event *ev) {
  cpu_t *cpu = sparc::sparcCpu(ev->Obj);
  // The step count is taken before the interrupt is raised, so it gives the time of the event
  // itself.
  RaisedAt = cpu->Super.Super.Steps;
  auto *irq = static_cast<vorn_IrqCtrlIface *>(
      vorn_getInterface(&cpu->Super.Super.Super, "IrqIface", 0));
  ASSERT_NE(irq, nullptr);
  irq->raiseInterrupt(cpu, InterruptLevel);
}

class Leon4BoardTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(leon4test::leon4Class(), nullptr);
    // The board's set-up messages stay out of the test's output.
    vorn_logSetAdvancedFunc(
        [](void *, vorn_Object *, unsigned, vorn_LogLevel, const char *) {},
        nullptr);
    sparcboard::SparcBoard board;
    ASSERT_NO_FATAL_FAILURE(sparcboard::addMemory(
        board, VORN_MEMORY_PLUGIN_DIR, RamBase, RamSize));
    vorn_CreateArg args[] = {{"cputype", cputype()}, {nullptr, {}}};
    ASSERT_NO_FATAL_FAILURE(sparcboard::addProcessor(
        board, "Leon4", args, sparcboard::Wiring::Whole));
    Ms = board.Space;
    Cpu = board.Cpu;
    // Creation leaves a gr740 at its reset address 0xC0000000, so the program counter is moved to
    // where the tests load their programs.
    sparc::setPc(Cpu, RamBase);
    InterruptLevel = 0;
    RaisedAt = -1;
  }
  void TearDown() override {
    // The objects go first, while the silent log function is still installed, so messages from
    // their teardown stay out of the output too.
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }

  static vorn_Propval cputype() {
    vorn_Propval v{};
    v.Typ = voTY_String;
    v.String = "gr740";
    return v;
  }
  void load(uint32_t addr, const std::vector<std::string> &lines) {
    sparcboard::writeProgram(Ms, addr, lines);
  }
  uint32_t reg(unsigned r) { return __emu_getgpr(Cpu, r); }
  vorn_CpuExitReason step(uint64_t n) { return cpu::step(Cpu, n); }

  vorn_Object *Ms = nullptr;
  cpu_t *Cpu = nullptr;
};

TEST_F(Leon4BoardTest, GuestReadsItsOwnRegisters) {
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {
                                            "rd %asr17, %g1",
                                            "or %g0, 8, %g5",
                                            "lda [%g5 + %g0] 2, %g2",
                                            "or %g0, 12, %g5",
                                            "lduba [%g5 + %g0] 2, %g7",
                                            "rd %asr23, %g3",
                                            "or %g0, %g0, %g0",
                                            "rd %asr23, %g4",
                                            "rd %asr22, %g6",
                                        }));
  // The expected counter values are relative to this count, so steps taken before the program do
  // not matter.
  int64_t before = Cpu->Super.Super.Steps;
  EXPECT_EQ(step(9), voCER_Normal);
  // Nine instructions of four bytes, none of them a branch, end at offset 36.
  EXPECT_EQ(sparc::currentPc(Cpu), RamBase + 36);
  EXPECT_EQ(reg(1), 0x00000B07u);
  EXPECT_EQ(reg(2), 0x09200008u);
  // Address 12 holds 0x09200008. A big-endian byte load from memory would give the top byte 0x09,
  // but this register space hands over the low byte 0x08.
  EXPECT_EQ(reg(7), 0x08u) << "a byte load gets the low-order bits";
  // The counter at the two reads: the steps before each.
  EXPECT_EQ(reg(3), uint32_t(before + 5));
  EXPECT_EQ(reg(4), uint32_t(before + 7));
  // The ninth instruction has eight steps before it. The high half keeps 24 bits and is 0 until
  // the count reaches 2 to the power of 32.
  EXPECT_EQ(reg(6), uint32_t((before + 8) >> 32) & 0x00FFFFFFu);
}

TEST_F(Leon4BoardTest, PowerDownUntilATimerInterrupt) {
  // Traps on, PIL 0; the level-5 trap handler counts in %g6.
  sparc::setSpr(Cpu, 1, PsrS | PsrEt);
  // With no window marked invalid, no window overflow or underflow trap can get in the way of the
  // interrupt.
  Cpu->wim = 0;
  Cpu->tbr = TrapTable;
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {"wr %g0, 0, %asr19", "or %g0, %g0, %g0", "or %g0, %g0, %g0"}));
  // Table entries are 16 bytes apart and interrupt level n has trap type 0x10 + n, so level 5
  // enters at offset 0x150. The branch goes back to the add with the last word in its delay slot,
  // so the handler loops and does not return.
  ASSERT_NO_FATAL_FAILURE(load(TrapTable + 0x15 * 16,
                               {"add %g6, 1, %g6", "ba -1", "or %g0, %g0, %g0"}));
  InterruptLevel = 5;
  int64_t id =
      vorn_eventPublish("test.timer", &Cpu->Super.Super.Super, raiseTimerInterrupt);
  int64_t start = Cpu->Super.Super.Steps;

  // The write to %asr19 takes one step, and the other nine pass while idling at the next
  // instruction.
  EXPECT_EQ(step(10), voCER_Normal);
  EXPECT_EQ(Cpu->Super.State, voCS_Idling);
  EXPECT_EQ(sparc::currentPc(Cpu), RamBase + 4) << "stopped after the write";
  EXPECT_EQ(Cpu->Super.Super.Steps, start + 10) << "idling passes the time";

  // The delay counts from the current step, start + 10, so the event is due at start + 110. The
  // 200 steps that follow reach beyond it and leave time for the handler.
  vorn_eventPostSteps(&Cpu->Super.Super, id, 100, voSE_Cpu);
  EXPECT_EQ(step(200), voCER_Normal);
  EXPECT_EQ(RaisedAt, start + 110);
  EXPECT_EQ(Cpu->Super.State, voCS_Nominal);
  // Trap entry turns traps off and the handler does not turn them on again, so the count stays at
  // one.
  EXPECT_EQ(Cpu->Super.Stats.InterruptsTaken, 1u);
  // Bits 11 to 4 of tbr hold the type of the trap last taken.
  EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 0x15u);
  // Register 17 is %l1 of the trap's window, where trap entry saves the interrupted program
  // counter.
  EXPECT_EQ(reg(17), RamBase + 4) << "the trap returns after the write";
  EXPECT_GT(reg(6), 0u) << "the handler runs";
}

} // namespace

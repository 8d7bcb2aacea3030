//===- DeviceEventExitTest.cpp - Events a device access makes due ---------===//
//
// A block compares the step count with the next event only at its start.
// A device load, store or exchange inside it that makes an event due by
// the next instruction ends the block after its instruction, with the
// loaded value written as the form writes it and pc, npc and the steps of
// the next instruction, so that the event is dispatched at the step the
// interpreter dispatches it. An event that is not due lets the block run on.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/SparcRegisters.h"

#include "vorn/CpuIface.h"
#include "vorn/Memory/CodeFragmentManager.h"

#include <string>

namespace vorn {
namespace bttest::device_event_exit {
namespace {

constexpr int64_t Start = 100;

class DeviceEventExit : public EmittedCodeBoard {
protected:
  void SetUp() override {
    EmittedCodeBoard::SetUp();
    __emu_setgpr(Cpu, 4, translatedtest::DeviceBase);
    __emu_setgpr(Cpu, 1, 0);
    // A doubleword read of the cell gives the word at offset 8 in the low
    // half, the word at 12 in the high half.
    Dev->Cells[2] = 0x0123456789abcdef;
  }
  /// An access that makes an event due at the next instruction.
  std::function<void()> postsDueEvent() {
    return [this] {
      Cpu->Super.Super.NextEvent = Cpu->Super.Super.Steps + 1;
    };
  }
  /// Runs \p access, then g1 += 1, as one block.
  Outcome runAccess(const std::string &access) {
    return runTranslated({assemble(access.c_str()), assemble("add %g1, 1, %g1")},
                         Start);
  }
  void expectLeftAfterTheAccess(const Outcome &out) {
    EXPECT_EQ(out.Left, voCER_Event);
    EXPECT_EQ(Cpu->pc, CodePage + 4);
    EXPECT_EQ(Cpu->npc, CodePage + 8);
    EXPECT_EQ(int64_t(Cpu->Super.Super.Steps), Start + 1);
    EXPECT_EQ(__emu_getgpr(Cpu, 1), 0u) << "the next instruction ran";
  }
};

struct LoadCase {
  const char *Text;
  unsigned Rd;
  bool Pair;
  uint32_t Expected; ///< rd
};

TEST_F(DeviceEventExit, ALoadMakingAnEventDueEndsTheBlockWithRdWritten) {
  // The device answers every width from the cell at offset 8; rd must
  // come out as when the block runs through.
  const LoadCase cases[] = {
      {"ld [%g4 + 8], %g5", 5, false, 0x89abcdef},
      {"ldub [%g4 + 8], %g5", 5, false, 0xef},
      {"ldsb [%g4 + 8], %g5", 5, false, 0xffffffef},
      {"lduh [%g4 + 8], %g5", 5, false, 0xcdef},
      {"ldsh [%g4 + 8], %g5", 5, false, 0xffffcdef},
      {"ldd [%g4 + 8], %g6", 6, true, 0x89abcdef},
  };
  for (const LoadCase &c : cases) {
    SCOPED_TRACE(c.Text);
    // The block run through, then left after the load.
    Dev->OnRead = nullptr;
    Outcome through = runAccess(c.Text);
    EXPECT_EQ(through.Left, 0);
    EXPECT_EQ(__emu_getgpr(Cpu, 1), 1u);
    uint32_t first = __emu_getgpr(Cpu, c.Rd), second = __emu_getgpr(Cpu, c.Rd + 1);
    EXPECT_EQ(first, c.Expected);
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);

    __emu_setgpr(Cpu, 1, 0);
    __emu_setgpr(Cpu, c.Rd, 0);
    __emu_setgpr(Cpu, c.Rd + 1, 0);
    Dev->OnRead = postsDueEvent();
    expectLeftAfterTheAccess(runAccess(c.Text));
    EXPECT_EQ(__emu_getgpr(Cpu, c.Rd), first);
    if (c.Pair) {
      EXPECT_EQ(second, 0x01234567u);
      EXPECT_EQ(__emu_getgpr(Cpu, c.Rd + 1), second);
    }
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
  }
}

TEST_F(DeviceEventExit, AStoreMakingAnEventDueEndsTheBlock) {
  __emu_setgpr(Cpu, 5, 0x5a5a5a5a);
  Dev->OnWrite = postsDueEvent();
  Outcome out = runAccess("st %g5, [%g4 + 8]");
  expectLeftAfterTheAccess(out);
  EXPECT_EQ(Dev->Cells[2], 0x5a5a5a5au);
}

TEST_F(DeviceEventExit, AnExchangeMakingAnEventDueEndsTheBlockWithRdWritten) {
  const struct {
    const char *Text;
    uint32_t Old; ///< rd after
  } cases[] = {
      {"swap [%g4 + 8], %g5", 0x89abcdef},
      {"ldstub [%g4 + 8], %g5", 0xef},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Text);
    Dev->Cells[2] = 0x0123456789abcdef;
    __emu_setgpr(Cpu, 1, 0);
    __emu_setgpr(Cpu, 5, 0x5a5a5a5a);
    Dev->OnWrite = postsDueEvent();
    expectLeftAfterTheAccess(runAccess(c.Text));
    EXPECT_EQ(__emu_getgpr(Cpu, 5), c.Old);
    ASSERT_FALSE(Dev->Seen.empty());
    EXPECT_TRUE(Dev->Seen.back().Write);
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
  }
}

TEST_F(DeviceEventExit, AnAccessWithoutADueEventLetsTheBlockRunOn) {
  Outcome out = runAccess("ld [%g4 + 8], %g5");
  EXPECT_EQ(out.Left, 0);
  EXPECT_EQ(__emu_getgpr(Cpu, 5), 0x89abcdefu);
  EXPECT_EQ(__emu_getgpr(Cpu, 1), 1u);
  EXPECT_EQ(Cpu->pc, CodePage + 8);
  EXPECT_EQ(int64_t(Cpu->Super.Super.Steps), Start + 2);
}

} // namespace
} // namespace bttest::device_event_exit
} // namespace vorn

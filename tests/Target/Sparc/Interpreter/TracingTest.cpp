//===- TracingTest.cpp - Log lines of the runtime hooks -------------------===//

#include "Target/Sparc/SparcTestSupport.h"

#include "Target/Sparc/Interpreter/Tracing.h"

#include "vorn/Logging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

std::vector<std::string> Lines;
void collect(void *, vorn_Object *, unsigned, vorn_LogLevel, const char *m) {
  Lines.push_back(m ? m : "");
}

class TracingTest : public ::testing::Test {
protected:
  void SetUp() override {
    Lines.clear();
    vorn_logSetAdvancedFunc(collect, nullptr);
    Cpu->pc = 0x40001234;
    Cpu->npc = 0x40001238;
    Cpu->Super.Super.Steps = 77;
    Cpu->Super.BlockSteps = 5;
    Cpu->Super.Stats.LastBlockPageVA = 0x40001000;
    Cpu->Super.Stats.LastBlockPA = 0x50001200;
  }
  void TearDown() override { vorn_logSetAdvancedFunc(nullptr, nullptr); }
  sparctest::CpuPtr Cpu = sparctest::newCpu();
};

TEST_F(TracingTest, BlockLinesCarryThePositionAndRegisters) {
  kvorn__logExitBlock(Cpu.get());
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], "Leaving block blocksteps=5 steps=77, v:40001200 "
                      "p:50001200 pc=40001234 npc=40001238 psr:00000000 "
                      "r15/o7:00000000 r24/i0:00000000 r31/i7:00000000");
  Cpu->Super.Super.NextEvent = 100;
  kvorn__logExitBlockToTramp(Cpu.get(), nullptr);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[1].rfind("Leaving block to trampoline blocksteps=5 "
                           "steps=77 next event=100 v:40001200",
                           0),
            0u);
}

TEST_F(TracingTest, FlushOnlyCountsASyncOperation) {
  uint64_t before = Cpu->Super.Stats.SyncOps;
  emu__flushICache(Cpu.get(), Cpu->pc, 0x40002000);
  EXPECT_EQ(Cpu->Super.Stats.SyncOps, before + 1);
  EXPECT_EQ(vorn_clz16(0), 16u);
  EXPECT_EQ(vorn_clz16(0x8000), 0u);
  EXPECT_EQ(vorn_clz16(1), 15u);
}

} // namespace
} // namespace vorn

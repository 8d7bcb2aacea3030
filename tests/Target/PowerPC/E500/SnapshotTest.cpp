//===- SnapshotTest.cpp - What an e500's snapshot keeps -------------------===//
//
// The time base has no property: it comes back from the model data of the
// snapshot, also into a fresh object, and goes on counting from there.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Support/TempDir.h"

#include "vorn/Snapshot.h"

namespace vorn {
namespace e500test {
namespace {

TEST_F(Board, TheTimeBaseSurvivesASnapshotIntoAFreshObject) {
  Cpu->Super.Super.Steps = 5000;
  emu__setTBU(Cpu, 7);
  emu__setTBL(Cpu, 0xFFFFFFF0u);
  Cpu->Super.Super.Steps = 5000 + 100 * Cpu->ClockDivisor;
  const uint64_t saved = emu__readTimeBase(Cpu);
  ASSERT_EQ(saved, (uint64_t(7) << 32) + 0xFFFFFFF0u + 100);
  test::TempDir dir;
  std::string path = dir / "e500.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);

  vorn_objsysClearObjects();
  ASSERT_NO_FATAL_FAILURE(SetUp());
  ASSERT_EQ(emu__readTimeBase(Cpu), 0u);
  ASSERT_EQ(vorn_inlineDeserialiseJSON(path.c_str()), 0);
  EXPECT_EQ(emu__readTimeBase(Cpu), saved);
  Cpu->Super.Super.Steps += 3 * Cpu->ClockDivisor;
  EXPECT_EQ(emu__readTimeBase(Cpu), saved + 3);
}

} // namespace
} // namespace e500test
} // namespace vorn

//===- SnapshotTest.cpp - What an e500's snapshot keeps -------------------===//
//
// The time base has no property: it comes back from the model data of the
// snapshot, also into a fresh object, and goes on counting from there. The
// 64-bit SPE registers, whose halves the record keeps apart, come back
// whole through "gprs".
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

TEST_F(Board, TheDecrementerGoesOnCountingAndExpiresAfterARestore) {
  vorn_writeValueUnsigned(object(), "config.CCBFrequency", 1000000000, 0);
  ASSERT_EQ(Cpu->ClockDivisor, 4u); // 500 MHz over 125 MHz
  Cpu->Super.Super.Steps = 1000;
  spr_set(Cpu, 340, 0);  // TCR: no interrupt, no reload
  spr_set(Cpu, 22, 50);  // DEC expires 200 cycles on
  Cpu->Super.Super.Steps = 1040;
  ASSERT_EQ(spr_get(Cpu, 22), 40u);
  test::TempDir dir;
  std::string path = dir / "e500-dec.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);

  vorn_objsysClearObjects();
  ASSERT_NO_FATAL_FAILURE(SetUp());
  ASSERT_EQ(vorn_inlineDeserialiseJSON(path.c_str()), 0);
  EXPECT_EQ(Cpu->ClockDivisor, 4u);
  EXPECT_EQ(spr_get(Cpu, 22), 40u);
  // A run to the expiry and past it: DEC stops at 0 with TSR[DIS] set.
  load(0x1000, std::vector<std::string>(400, "addi r4, r4, 1"));
  setPc(0x1000);
  step(200);
  EXPECT_EQ(spr_get(Cpu, 22), 0u);
  EXPECT_EQ(Own->tsr, 0x08000000u);
}

TEST_F(Board, TheWholeSpeRegistersSurviveASnapshotIntoAFreshObject) {
  const uint64_t values[] = {0x123456789ABCDEF0ull, 0xFFFFFFFF00000000ull,
                             0x00000000FFFFFFFFull, 0x8000000000000001ull};
  for (unsigned r = 0; r < 4; ++r)
    set64(r + 3, values[r]);
  test::TempDir dir;
  std::string path = dir / "e500-gprs.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);

  vorn_objsysClearObjects();
  ASSERT_NO_FATAL_FAILURE(SetUp());
  ASSERT_EQ(get64(3), 0u);
  ASSERT_EQ(vorn_inlineDeserialiseJSON(path.c_str()), 0);
  for (unsigned r = 0; r < 4; ++r) {
    EXPECT_EQ(get64(r + 3), values[r]) << "r" << r + 3;
    EXPECT_EQ(vorn_getValueUnsigned(object(), "gprs", int(r + 3)), values[r]);
  }
}

} // namespace
} // namespace e500test
} // namespace vorn

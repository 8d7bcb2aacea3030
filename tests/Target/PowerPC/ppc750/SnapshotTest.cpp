//===- SnapshotTest.cpp - What a 750's snapshot keeps ---------------------===//
//
// The registers with a property come back from a snapshot, the 750's own
// (BATs, HIDs, GQRs, FPRs and the rest) included; FPSCR, the segment
// registers and the time base come back from the model data, also into a
// fresh object, and a snapshot without them leaves them as they are.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Support/TempDir.h"
#include "Target/PowerPC/Common/Registers.h"

#include "vorn/Snapshot.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace vorn {
namespace ppc750test {
namespace {

struct Kept {
  const char *What;
  uint32_t *Field;
};

TEST_F(Board, SnapshotKeepsThePropertiesFpscrAndSegments) {
  Kept kept[] = {
      {"dbat3l", &Own->dbat[3][1]}, {"ibat7u", &Own->ibat[7][0]},
      {"hid4", &Own->hid[3]},       {"gqr5", &Own->gqr[5]},
      {"pmc2", &Own->pmc[1]},       {"thrm3", &Own->thrm[2]},
      {"ummcr1", &Own->ummcr[1]},   {"upmc4", &Own->upmc[3]},
      {"mmcr0", &Own->mmcr[0]},     {"sdr1", &Own->sdr1},
      {"dsisr", &Own->dsisr},       {"dar", &Own->dar},
      {"l2cr", &Own->l2cr},         {"uisa", &Own->uisa},
      {"sprg2", &Own->sprg[2]},     {"srr1", &Cpu->srr[1]},
      {"msr", &Cpu->msr},           {"lr", &Cpu->lr},
  };
  uint32_t v = 0x10000;
  for (const Kept &k : kept)
    *k.Field = ++v;
  Own->fpr[7] = 0x400921FB54442D18ull;
  Cpu->fpscr = 0x000000F8;
  Cpu->sr[5] = 0x00000123;
  setPc(0x2468);

  test::TempDir dir;
  std::string path = dir / "ppc750.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);

  for (const Kept &k : kept)
    *k.Field = 0xDEAD;
  Own->fpr[7] = 0;
  Cpu->fpscr = 0x00000003;
  Cpu->sr[5] = 0x00000456;
  setPc(0x1000);

  ASSERT_EQ(vorn_inlineDeserialiseJSON(path.c_str()), 0);
  v = 0x10000;
  for (const Kept &k : kept)
    EXPECT_EQ(*k.Field, ++v) << k.What;
  EXPECT_EQ(Own->fpr[7], 0x400921FB54442D18ull);
  EXPECT_EQ(pc(), 0x2468u);
  EXPECT_EQ(Cpu->fpscr, 0x000000F8u);
  EXPECT_EQ(Cpu->sr[5], 0x00000123u);
}

/// Sets a time base of 7:FFFFFFF0 at step 5000 and lets 100 steps pass.
void setHiddenState(cpu_t *cpu) {
  cpu->fpscr = 0xA2000CF9;
  for (uint32_t i = 0; i < 16; ++i)
    cpu->sr[i] = 0x20000000u | (i * 0x111u);
  cpu->Super.Super.Steps = 5000;
  emu__setTBU(cpu, 7);
  emu__setTBL(cpu, 0xFFFFFFF0u);
  cpu->Super.Super.Steps = 5100;
}

constexpr uint64_t SavedTimeBase = (uint64_t(7) << 32) + 0xFFFFFFF0u + 100;

TEST_F(Board, FpscrSegmentsAndTimeBaseSurviveIntoAFreshObject) {
  setHiddenState(Cpu);
  ASSERT_EQ(emu__readTimeBase(Cpu), SavedTimeBase);
  test::TempDir dir;
  std::string path = dir / "ppc750.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);

  // A new system whose processor never ran.
  vorn_objsysClearObjects();
  ASSERT_NO_FATAL_FAILURE(SetUp());
  ASSERT_EQ(emu__readTimeBase(Cpu), 0u);
  ASSERT_EQ(vorn_inlineDeserialiseJSON(path.c_str()), 0);

  EXPECT_EQ(Cpu->fpscr, 0xA2000CF9u);
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_EQ(Cpu->sr[i], 0x20000000u | (i * 0x111u)) << "sr" << i;
  EXPECT_EQ(steps(), 5100);
  EXPECT_EQ(emu__readTimeBase(Cpu), SavedTimeBase);
  EXPECT_EQ(emu__readTBL_u(Cpu), uint32_t(SavedTimeBase));
  // The time base goes on counting from there.
  Cpu->Super.Super.Steps += 50;
  EXPECT_EQ(emu__readTimeBase(Cpu), SavedTimeBase + 50);
}

TEST_F(Board, ASnapshotWithoutTheHiddenStateLeavesItAlone) {
  test::TempDir dir;
  std::string path = dir / "ppc750.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
  // Remove the model data of FPSCR, the segments and the time base, as an
  // older snapshot has it.
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  nlohmann::json doc = nlohmann::json::parse(text.str());
  nlohmann::json &extra = doc.at("objects").at("cpu0").at("extra");
  for (const char *name : {"fpscr", "sr", "tbl", "tbu", "tbWrittenAtCycle"})
    ASSERT_EQ(extra.erase(name), 1u) << name;
  std::ofstream(path, std::ios::trunc) << doc.dump(2);

  setHiddenState(Cpu);
  ASSERT_EQ(vorn_inlineDeserialiseJSON(path.c_str()), 0);
  EXPECT_EQ(Cpu->fpscr, 0xA2000CF9u);
  EXPECT_EQ(Cpu->sr[15], 0x20000000u | 0xFFFu);
  // The snapshot's step count (0) with the object's own time base.
  EXPECT_EQ(steps(), 0);
  EXPECT_EQ(Cpu->tbu, 7u);
  EXPECT_EQ(Cpu->tbl, 0xFFFFFFF0u);
  EXPECT_EQ(Cpu->tbWrittenAtCycle, 5000u);
}

} // namespace
} // namespace ppc750test
} // namespace vorn

//===- SnapshotTest.cpp - What a 750's snapshot keeps ---------------------===//
//
// The registers with a property come back from a snapshot, the 750's own
// (BATs, HIDs, GQRs, FPRs and the rest) included; FPSCR, the segment
// registers and the time base have none and keep the values of the
// object restored into.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Support/TempDir.h"

#include "vorn/Snapshot.h"

namespace vorn {
namespace ppc750test {
namespace {

struct Kept {
  const char *What;
  uint32_t *Field;
};

TEST_F(Board, SnapshotKeepsThePropertiesAndLeavesOutFpscrAndSegments) {
  Kept kept[] = {
      {"dbat3l", &Cpu->dbat[3][1]}, {"ibat7u", &Cpu->ibat[7][0]},
      {"hid4", &Cpu->hid[3]},       {"gqr5", &Cpu->gqr[5]},
      {"pmc2", &Cpu->pmc[1]},       {"thrm3", &Cpu->thrm[2]},
      {"ummcr1", &Cpu->ummcr[1]},   {"upmc4", &Cpu->upmc[3]},
      {"mmcr0", &Cpu->mmcr[0]},     {"sdr1", &Cpu->sdr1},
      {"dsisr", &Cpu->dsisr},       {"dar", &Cpu->dar},
      {"l2cr", &Cpu->l2cr},         {"uisa", &Cpu->uisa},
      {"sprg2", &Cpu->sprg[2]},     {"srr1", &Cpu->srr[1]},
      {"msr", &Cpu->msr},           {"lr", &Cpu->lr},
  };
  uint32_t v = 0x10000;
  for (const Kept &k : kept)
    *k.Field = ++v;
  Cpu->fpr[7] = 0x400921FB54442D18ull;
  Cpu->fpscr = 0x000000F8;
  Cpu->sr[5] = 0x00000123;
  setPc(0x2468);

  test::TempDir dir;
  std::string path = dir / "ppc750.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);

  for (const Kept &k : kept)
    *k.Field = 0xDEAD;
  Cpu->fpr[7] = 0;
  Cpu->fpscr = 0x00000003;
  Cpu->sr[5] = 0x00000456;
  setPc(0x1000);

  ASSERT_EQ(vorn_inlineDeserialiseJSON(path.c_str()), 0);
  v = 0x10000;
  for (const Kept &k : kept)
    EXPECT_EQ(*k.Field, ++v) << k.What;
  EXPECT_EQ(Cpu->fpr[7], 0x400921FB54442D18ull);
  EXPECT_EQ(pc(), 0x2468u);
  // Not in the snapshot: the values of the restored object stay.
  EXPECT_EQ(Cpu->fpscr, 0x00000003u);
  EXPECT_EQ(Cpu->sr[5], 0x00000456u);
}

} // namespace
} // namespace ppc750test
} // namespace vorn

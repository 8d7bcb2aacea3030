//===- MCtrlTest.cpp - The MCTRL configuration registers ------------------===//

#include "GrlibTestSupport.h"

namespace vorn {
namespace grlibtest {
namespace {

class MCtrlTest : public GrlibTest {};

TEST_F(MCtrlTest, RegistersArePlainStorageThatResetsKeep) {
  vorn_Object *ctrl = create("MCtrl", "mctrl0");
  const char *names[] = {"mcfg1", "mcfg2", "mcfg3", "mcfg4"};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(read(ctrl, 4 * i), 0u);
    vorn_MemTransaction mt;
    write(ctrl, 4 * i, 0x12345678 + i, 2, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(read(ctrl, 4 * i, 2, 0, &mt), 0x12345678u + i);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(prop(ctrl, names[i]), 0x12345678u + i);
  }
  setProp(ctrl, "mcfg2", 0xCAFE);
  EXPECT_EQ(read(ctrl, 0x04), 0xCAFEu);
  for (int kind : {0, 1}) {
    resetDevice(ctrl, kind);
    EXPECT_EQ(read(ctrl, 0x00), 0x12345678u);
    EXPECT_EQ(read(ctrl, 0x04), 0xCAFEu);
    EXPECT_EQ(read(ctrl, 0x08), 0x1234567Au);
  }
}

TEST_F(MCtrlTest, OtherOffsetsReturnNothingAndLogNothing) {
  vorn_Object *ctrl = create("MCtrl", "mctrl0");
  for (uint64_t offset : {0x10u, 0x02u, 0x0Bu, 0x100u}) {
    SCOPED_TRACE(offset);
    vorn_MemTransaction mt;
    EXPECT_EQ(read(ctrl, offset, 2, 0xDEADBEEF, &mt), 0xDEADBEEFu);
    EXPECT_EQ(mt.Cycles, 0u);
    write(ctrl, offset, 0xFFFFFFFF);
  }
  for (uint64_t offset = 0; offset < 0x10; offset += 4)
    EXPECT_EQ(read(ctrl, offset), 0u) << offset;
  EXPECT_TRUE(Log.empty());
}

TEST_F(MCtrlTest, PlugAndPlayRecordsNameOneVendorAndDevice) {
  vorn_Object *ctrl = create("MCtrl", "mctrl0");
  EXPECT_EQ(prop(ctrl, "ahb.pnp.identReg"), 0x0400F000u);
  EXPECT_EQ(prop(ctrl, "apb.pnp.config"), prop(ctrl, "ahb.pnp.identReg"));
  const uint64_t bars[] = {0x0003E002, 0x2000E002, 0x4003C002, 0};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(prop(ctrl, "ahb.pnp.bar", i), bars[i]) << i;
  EXPECT_EQ(prop(ctrl, "apb.pnp.bar"), 0x0000FFF1u);
  mapAt(ctrl, 0x80000000);
  EXPECT_EQ(prop(ctrl, "apb.pnp.bar"), 0x0000FFF1u);
  mapAt(ctrl, 0x80000200);
  EXPECT_EQ(prop(ctrl, "apb.pnp.bar"), 0x0020FFF1u);
  EXPECT_EQ(prop(ctrl, "ahb.pnp.bar", 0), 0x0003E002u);
  EXPECT_NE(vorn_getInterface(ctrl, "AhbIface", 0), nullptr);
  EXPECT_NE(vorn_getInterface(ctrl, "ApbIface", 0), nullptr);
}

} // namespace
} // namespace grlibtest
} // namespace vorn

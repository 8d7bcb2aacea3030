//===- ClkGateTest.cpp - The two clock gating classes ---------------------===//

#include "GrlibTestSupport.h"

#include "vorn/Registers.h"

namespace vorn {
namespace grlibtest {
namespace {

// Runs both clock gating classes through the same bus accesses and checks that their four words
// simply store what is written, with no word guarding another. The classes differ in one respect:
// only GRCLKGATE2X describes the override word as a register and property, though the bus serves
// it on both. The tests that loop over the classes clear the objects at the end of a pass, so that
// the next class can use the name "clkgate0" again.
enum : uint64_t {
  Unlock = 0x00,
  ClockEnable = 0x04,
  CoreReset = 0x08,
  Override = 0x0C
};

using ClkGateTest = GrlibTest;

constexpr const char *Classes[] = {"GRCLKGATE", "GRCLKGATE2X"};

TEST_F(ClkGateTest, CreationValuesAndPlugAndPlay) {
  for (const char *cls : Classes) {
    SCOPED_TRACE(cls);
    vorn_Object *gate = create(cls, "clkgate0");
    vorn_MemTransaction mt;
    // The preset value shows that the device really writes a zero into the buffer; an ignored read
    // would return 0xDEADBEEF.
    EXPECT_EQ(read(gate, Unlock, 2, 0xDEADBEEF, &mt), 0u);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(read(gate, ClockEnable), 0x7Fu);
    EXPECT_EQ(read(gate, CoreReset), 0u);
    EXPECT_EQ(read(gate, Override), 0u);
    EXPECT_EQ(prop(gate, "clockEnableReg"), 0x7Fu);
    EXPECT_EQ(prop(gate, "apb.pnp.config"), 0x0102C000u);
    EXPECT_EQ(prop(gate, "apb.pnp.bar"), 0x0000FFF1u);
    // Address bits 19..8, here 0x040, become the top twelve bits of the bank address register.
    mapAt(gate, 0xFFA04000);
    EXPECT_EQ(prop(gate, "apb.pnp.bar"), 0x0400FFF1u);
    vorn_objsysClearObjects();
  }
  EXPECT_TRUE(Log.empty());
}

TEST_F(ClkGateTest, OnlyTheDoubleClassDescribesTheOverrideRegister) {
  vorn_Object *gate = create("GRCLKGATE", "clkgate0");
  vorn_Object *gate2x = create("GRCLKGATE2X", "clkgate1");
  EXPECT_TRUE(vorn_objectHasProp(gate, "coreResetReg"));
  EXPECT_FALSE(vorn_objectHasProp(gate, "overrideReg"));
  EXPECT_TRUE(vorn_objectHasProp(gate2x, "overrideReg"));
  // The description is looked up on the class, so it must be missing there as well as among the
  // object's properties.
  EXPECT_NE(vorn_getRegisterInfo(gate2x->Class, "overrideReg"), nullptr);
  EXPECT_EQ(vorn_getRegisterInfo(gate->Class, "overrideReg"), nullptr);
  // The bus serves the override word of both.
  for (vorn_Object *dev : {gate, gate2x}) {
    write(dev, Override, 0x3);
    EXPECT_EQ(read(dev, Override), 0x3u);
  }
  EXPECT_EQ(prop(gate2x, "overrideReg"), 0x3u);
}

TEST_F(ClkGateTest, UnlockEnableAndResetSequence) {
  // The sequence a driver runs to switch a core on: unlock, hold it in
  // reset, enable its clock, release the reset, lock again. Every word
  // only stores what was written.
  struct Step {
    uint64_t Offset;
    uint32_t Value;
    // Contents of the three words after the step. Checking them all each time catches a write that
    // also changes a neighbour. The last step clears the enables while the unlock word is 0, and
    // the write still takes effect.
    uint32_t Unlock, Enable, Reset;
  } steps[] = {
      {Unlock, 0x00000100, 0x100, 0x7F, 0},
      {CoreReset, 0x00000100, 0x100, 0x7F, 0x100},
      {ClockEnable, 0x0000017F, 0x100, 0x17F, 0x100},
      {CoreReset, 0x00000000, 0x100, 0x17F, 0},
      {Unlock, 0x00000000, 0, 0x17F, 0},
      {ClockEnable, 0x00000000, 0, 0, 0},
  };
  for (const char *cls : Classes) {
    vorn_Object *gate = create(cls, "clkgate0");
    int n = 0;
    for (const Step &s : steps) {
      SCOPED_TRACE(testing::Message() << cls << " step " << n++);
      vorn_MemTransaction mt;
      write(gate, s.Offset, s.Value, 2, &mt);
      EXPECT_EQ(mt.Cycles, 0u);
      EXPECT_EQ(read(gate, Unlock), s.Unlock);
      EXPECT_EQ(read(gate, ClockEnable), s.Enable);
      EXPECT_EQ(read(gate, CoreReset), s.Reset);
    }
    // Both reset kinds must restore the creation values. The words are filled first so that a
    // reset that does nothing is noticed; the clock enables are still 0 from the last step on the
    // first pass.
    for (int kind : {0, 1}) {
      write(gate, Unlock, 0xFFFF);
      write(gate, CoreReset, 0xFFFF);
      write(gate, Override, 0xF);
      resetDevice(gate, kind);
      EXPECT_EQ(read(gate, Unlock), 0u);
      EXPECT_EQ(read(gate, ClockEnable), 0x7Fu);
      EXPECT_EQ(read(gate, CoreReset), 0u);
      EXPECT_EQ(read(gate, Override), 0u);
    }
    vorn_objsysClearObjects();
  }
}

TEST_F(ClkGateTest, OtherOffsetsAreIgnoredSilently) {
  vorn_Object *gate = create("GRCLKGATE2X", "clkgate0");
  // The first offset past the override word, one inside the unlock word but not aligned to it, and
  // one far outside.
  for (uint64_t offset : {0x10u, 0x02u, 0xFCu}) {
    SCOPED_TRACE(offset);
    vorn_MemTransaction mt;
    EXPECT_EQ(read(gate, offset, 2, 0x12345678, &mt), 0x12345678u);
    EXPECT_EQ(mt.Cycles, 0u);
    // Writes zero, so that an offset wrongly mapped onto the clock enables would clear the 0x7F
    // checked below.
    write(gate, offset, 0);
  }
  EXPECT_EQ(read(gate, ClockEnable), 0x7Fu);
  EXPECT_TRUE(Log.empty());
}

} // namespace
} // namespace grlibtest
} // namespace vorn

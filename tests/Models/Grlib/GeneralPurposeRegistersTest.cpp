//===- GeneralPurposeRegistersTest.cpp - GRGPREG and GRGPRBANK ------------===//

#include "GrlibTestSupport.h"

#include <cstdio>

namespace vorn {
namespace grlibtest {
namespace {

using GeneralPurposeRegistersTest = GrlibTest;

// What differs between the two device classes; the remaining expectations in CreationValues are
// shared.
struct Core {
  const char *Class;
  unsigned Count;
  uint32_t Ident;
};
constexpr Core Cores[] = {{"GRGPREG", 2, 0x01087020},
                          {"GRGPRBANK", 64, 0x0108F020}};

TEST_F(GeneralPurposeRegistersTest, CreationValues) {
  for (const Core &c : Cores) {
    SCOPED_TRACE(c.Class);
    vorn_Object *dev = create(c.Class, "gpreg0");
    EXPECT_EQ(prop(dev, "pnp.config"), c.Ident);
    // Before mapping, the address part is 0. At 0xFFA0B000, bits 19:8 are 0x0B0, which gives
    // 0x0B00FFF1 below.
    EXPECT_EQ(prop(dev, "pnp.bar"), 0x0000FFF1u);
    EXPECT_EQ(vorn_getPropLength(dev, "GPREG"), int(c.Count));
    EXPECT_EQ(vorn_getPropLength(dev, "GPREG_MASK"), int(c.Count));
    EXPECT_EQ(vorn_getPropLength(dev, "GPREG_RESET"), int(c.Count));
    for (unsigned i = 0; i < c.Count; ++i) {
      EXPECT_EQ(prop(dev, "GPREG_MASK", int(i)), 0xFFFFFFFFu);
      EXPECT_EQ(prop(dev, "GPREG_RESET", int(i)), 0u);
      vorn_MemTransaction mt;
      // Registers are consecutive words, so register i is at 4 * i. The initial 0xDEADBEEF shows
      // that the 0 came from the device.
      EXPECT_EQ(read(dev, 4 * i, 2, 0xDEADBEEF, &mt), 0u);
      EXPECT_EQ(mt.Cycles, 99u); // left as the caller set it
      EXPECT_EQ(mt.Flags, 0u);
    }
    mapAt(dev, 0xFFA0B000);
    EXPECT_EQ(prop(dev, "pnp.bar"), 0x0B00FFF1u);
    vorn_objsysClearObjects();
  }
  EXPECT_TRUE(Log.empty());
}

TEST_F(GeneralPurposeRegistersTest, WritesTakeTheMaskedBits) {
  vorn_Object *dev = create("GRGPREG", "gpreg0");
  // Restricts register 0 only; register 1 keeps its creation mask of all ones and stores a written
  // word whole.
  setProp(dev, "GPREG_MASK", 0x000000FF, 0);
  // The rows run in order on one device: 0x12345678 & 0xFF leaves 0x78 in register 0, and
  // 0xFFFFFF00 later brings it to 0.
  struct Case {
    uint64_t Offset;
    uint32_t Written, Stored;
  } cases[] = {{0, 0x12345678, 0x78},
               {4, 0x12345678, 0x12345678},
               {0, 0xFFFFFF00, 0},
               {4, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Offset << " " << c.Written);
    vorn_MemTransaction mt;
    write(dev, c.Offset, c.Written, 2, &mt);
    EXPECT_EQ(mt.Flags, 0u);
    EXPECT_EQ(mt.Cycles, 99u);
    EXPECT_EQ(read(dev, c.Offset), c.Stored);
    EXPECT_EQ(prop(dev, "GPREG", int(c.Offset / 4)), c.Stored);
  }
  // Property writes are not masked.
  setProp(dev, "GPREG", 0xABCD0000, 0);
  EXPECT_EQ(read(dev, 0), 0xABCD0000u);

  vorn_Object *bank = create("GRGPRBANK", "gprbank0");
  // Register 63 is the last one, at 4 * 63 = 0xFC. Its neighbour at 0xF8 still takes all bits, so
  // masks are kept per register.
  setProp(bank, "GPREG_MASK", 0x0000F00F, 63);
  write(bank, 0xFC, 0xFFFFFFFF);
  EXPECT_EQ(read(bank, 0xFC), 0x0000F00Fu);
  write(bank, 0xF8, 0xFFFFFFFF);
  EXPECT_EQ(read(bank, 0xF8), 0xFFFFFFFFu);
  EXPECT_TRUE(Log.empty());
}

// 0xA5 has bits outside the mask 0x0F and still arrives complete, so the mask does not apply to a
// reset.
TEST_F(GeneralPurposeRegistersTest, ResetGivesTheResetValuesWhateverTheMask) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    vorn_Object *dev = create("GRGPREG", "gpreg0");
    setProp(dev, "GPREG_MASK", 0x0000000F, 0);
    setProp(dev, "GPREG_RESET", 0xA5, 0);
    write(dev, 4, 0x1234);
    // Setting GPREG_RESET does not touch the register itself.
    EXPECT_EQ(read(dev, 0), 0u); // until the reset
    resetDevice(dev, kind);
    EXPECT_EQ(read(dev, 0), 0xA5u);
    // Register 1 has the default reset value 0, which replaces the 0x1234 written above.
    EXPECT_EQ(read(dev, 4), 0u);
    vorn_objsysClearObjects();
  }
}

// The register number in the message is offset / 4, so 0x100 gives 64 and 0x400 gives 256. The
// size is printed as its power of two. The spelling "algnment" belongs to the compared text and
// must stay the same as the device's.
TEST_F(GeneralPurposeRegistersTest, RefusedAccessesFailTheTransaction) {
  struct Case {
    const char *Class;
    uint64_t Offset;
    unsigned SizeLog2;
    bool Write;
    const char *Message;
  } cases[] = {
      {"GRGPREG", 8, 2, false,
       "GRGPREG device only supports 2 registers, access to register 2"},
      {"GRGPREG", 8, 2, true,
       "GRGPREG device only supports 2 registers, access to register 2"},
      {"GRGPRBANK", 0x100, 2, false,
       "GRGPRBANK device only supports 64 registers, access to register 64"},
      {"GRGPRBANK", 0x400, 2, true,
       "GRGPRBANK device only supports 64 registers, access to register 256"},
      {"GRGPREG", 4, 1, true,
       "Register (offset = 4) write of invalid algnment / size (1)"},
      {"GRGPREG", 0, 0, false,
       "Register (offset = 0) read of invalid algnment / size (0)"},
      {"GRGPRBANK", 6, 2, false,
       "Register (offset = 6) read of invalid algnment / size (2)"},
      {"GRGPRBANK", 8, 3, true,
       "Register (offset = 8) write of invalid algnment / size (3)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    vorn_Object *dev = create(c.Class, "gpreg0");
    // A marker in register 1. Together with the 0 in register 0 it shows that a refused write of
    // all ones reached neither.
    setProp(dev, "GPREG", 0x600D, 1);
    // Cleared after the set-up, because the test expects exactly one line from the access.
    Log.clear();
    vorn_MemTransaction mt;
    if (c.Write) {
      write(dev, c.Offset, 0xFFFFFFFF, c.SizeLog2, &mt);
    } else {
      // A failed read leaves the caller's value as it was, so 0x2468 comes back.
      EXPECT_EQ(read(dev, c.Offset, c.SizeLog2, 0x2468, &mt), 0x2468u);
    }
    EXPECT_EQ(mt.Flags, uint32_t(voMT_Failed));
    EXPECT_EQ(mt.Cycles, 99u);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].Text, c.Message);
    EXPECT_EQ(Log[0].Category, 0u);
    EXPECT_EQ(Log[0].Level, voLL_Error);
    EXPECT_EQ(prop(dev, "GPREG", 0), 0u);
    EXPECT_EQ(prop(dev, "GPREG", 1), 0x600Du);
    vorn_objsysClearObjects();
  }
}

} // namespace
} // namespace grlibtest
} // namespace vorn

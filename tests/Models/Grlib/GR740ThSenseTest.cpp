//===- GR740ThSenseTest.cpp - The temperature sensor placeholder ----------===//

#include "GrlibTestSupport.h"

namespace vorn {
namespace grlibtest {
namespace {

// Byte offsets of the three registers; the same names serve as property names in the tests.
enum : uint64_t { CTRL = 0x0, STATUS = 0x4, THRES = 0x8 };

// Compared for equality with the logged line, so the wording has to match the device's message to
// the letter.
const char *const ReadWarning =
    "Reading register in placeholder device. The GR740THSENS is non "
    "functional, but allows the injections of different values from the "
    "user side.";

class ThSenseTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    Sensor = create("GR740THSENS", "thsens0");
  }
  vorn_Object *Sensor = nullptr;
};

TEST_F(ThSenseTest, CreationAndResetValues) {
  // Kind -1 stands for no reset and checks the values straight after creation. The other rounds
  // fill the registers with ones first, so the expected values can only come from the reset.
  for (int kind : {-1, 0, 1}) {
    SCOPED_TRACE(kind);
    if (kind >= 0) {
      setProp(Sensor, "CTRL", 0xFFFFFFFF);
      setProp(Sensor, "STATUS", 0xFFFFFFFF);
      setProp(Sensor, "THRES", 0xFFFFFFFF);
      resetDevice(Sensor, kind);
    }
    vorn_MemTransaction mt;
    // The transaction starts with 0xDEADBEEF, so the 0 was stored by the device.
    EXPECT_EQ(read(Sensor, CTRL, 2, 0xDEADBEEF, &mt), 0u);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(read(Sensor, STATUS), 0x007F0000u);
    EXPECT_EQ(read(Sensor, THRES), 0u);
  }
  EXPECT_EQ(prop(Sensor, "apb.pnp.config"), 0x01099000u);
  EXPECT_EQ(prop(Sensor, "apb.pnp.bar"), 0u);
  mapAt(Sensor, 0xFFA08000);
  // Bits 19:8 of 0xFFA08000 are 0x080, which end up in the top 12 bits. The low bits stay 0 here.
  EXPECT_EQ(prop(Sensor, "apb.pnp.bar"), 0x08000000u);
}

// The read returns the value from before the clearing: 0x007F0200 first, then 0x007F0000.
TEST_F(ThSenseTest, ReadingTheStatusClearsBit9) {
  setProp(Sensor, "STATUS", 0x007F0200);
  EXPECT_EQ(read(Sensor, STATUS), 0x007F0200u);
  EXPECT_EQ(read(Sensor, STATUS), 0x007F0000u);
  EXPECT_EQ(prop(Sensor, "STATUS"), 0x007F0000u);
  // A property read has no side effect.
  setProp(Sensor, "STATUS", 0x00000200);
  EXPECT_EQ(prop(Sensor, "STATUS"), 0x00000200u);
  EXPECT_EQ(prop(Sensor, "STATUS"), 0x00000200u);
  // Bit 9 is still set after two property reads; this bus read is the one that clears it.
  EXPECT_EQ(read(Sensor, STATUS), 0x00000200u);
  EXPECT_EQ(read(Sensor, STATUS), 0u);
}

// CTRL keeps the bits in 0x03FF01FF and THRES those in 0x7F. A STATUS write takes effect only with
// bit 10 set: 0xFFFFFBFF lacks it and changes nothing, while 0x00000400 stores 0x400 & 0x7F7F0000
// = 0.
TEST_F(ThSenseTest, BusWriteMasks) {
  struct Case {
    uint64_t Offset;
    const char *Name;
    uint32_t Before, Written, Stored;
  } cases[] = {
      {CTRL, "CTRL", 0, 0xFFFFFFFF, 0x03FF01FF},
      {CTRL, "CTRL", 0xFFFFFFFF, 0, 0},
      {STATUS, "STATUS", 0x007F0000, 0xFFFFFFFF, 0x7F7F0000},
      {STATUS, "STATUS", 0x007F0000, 0xFFFFFBFF, 0x007F0000},
      {STATUS, "STATUS", 0x007F0000, 0x00000400, 0},
      {THRES, "THRES", 0, 0xFFFFFFFF, 0x7F},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Name << " " << c.Written);
    // Goes in by property, which sets the starting value without the bus rules.
    setProp(Sensor, c.Name, c.Before);
    vorn_MemTransaction mt;
    write(Sensor, c.Offset, c.Written, 2, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(prop(Sensor, c.Name), c.Stored);
  }
}

TEST_F(ThSenseTest, EveryAccessWarnsAndReservedOnesAreErrors) {
  Log.clear();
  EXPECT_EQ(read(Sensor, THRES), 0u);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].Text, ReadWarning);
  EXPECT_EQ(Log[0].Category, 2u);
  EXPECT_EQ(Log[0].Level, voLL_Warning);
  write(Sensor, THRES, 1);
  ASSERT_EQ(Log.size(), 2u);
  EXPECT_EQ(Log[1].Category, 2u);
  EXPECT_EQ(Log[1].Level, voLL_Warning);
  EXPECT_NE(Log[1].Text.find("placeholder device"), std::string::npos);
  EXPECT_NE(Log[1].Text.find("writes are preserved"), std::string::npos);

  // 0xC is just past THRES, 0x2 is unaligned and 0x100 is far out; the three are treated alike.
  for (uint64_t offset : {0xCu, 0x2u, 0x100u}) {
    SCOPED_TRACE(offset);
    Log.clear();
    vorn_MemTransaction mt;
    EXPECT_EQ(read(Sensor, offset, 2, 0xDEADBEEF, &mt), 0u);
    EXPECT_EQ(mt.Cycles, 0u);
    write(Sensor, offset, 0x1234, 2, &mt);
    // The refused write also zeroes the value in the caller's transaction, which held 0x1234.
    EXPECT_EQ(mt.Value, 0u);
    // Two lines per access: the general placeholder warning, then the error. The read's error is
    // therefore entry 1 and the write's entry 3.
    ASSERT_EQ(Log.size(), 4u);
    char text[64];
    std::snprintf(text, sizeof text, "Reading reserved register at offset 0x%x",
                  unsigned(offset));
    EXPECT_EQ(Log[1].Text, text);
    EXPECT_EQ(Log[1].Level, voLL_Error);
    std::snprintf(text, sizeof text, "Writing reserved register at offset 0x%x",
                  unsigned(offset));
    EXPECT_EQ(Log[3].Text, text);
    EXPECT_EQ(Log[3].Category, 2u);
  }
}

} // namespace
} // namespace grlibtest
} // namespace vorn

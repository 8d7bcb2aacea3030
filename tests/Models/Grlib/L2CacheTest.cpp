//===- L2CacheTest.cpp - L2 cache controller registers and their resets ---===//

#include "GrlibTestSupport.h"

namespace vorn {
namespace grlibtest {
namespace {

// Each test starts with a fresh cache controller and drives it through its register window, its
// properties and resetDevice, then compares values and log lines. Nothing is connected to the
// device, so the effects looked at are confined to it.
class L2CacheTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    L2 = create("GrlibL2Cache", "l2cache0");
  }
  vorn_Object *L2 = nullptr;
};

// One row of the expected register map: where the register sits in the window, the property that
// mirrors it with its array index, and its value after creation and reset.
struct Register {
  uint64_t Offset;
  const char *Name;
  int Index;
  uint32_t Reset;
};

// The table is shared by several tests, so a new register added here is covered by the access,
// reset and invalid-offset checks alike. An mtrr entry sits at 0x80 + 4 * index, which puts index
// 31 at 0xFC.
const Register Registers[] = {
    {0x00, "control", 0, 0x00040000},
    {0x04, "status", 0, 0x00502003},
    {0x08, "flushMem", 0, 0},
    {0x0C, "flushSet", 0, 0},
    {0x20, "errorStatusCtrl", 0, 0},
    {0x24, "errorAddress", 0, 0},
    {0x28, "tagCheckBits", 0, 0},
    {0x2C, "dataCheckBits", 0, 0},
    {0x30, "scrubControlStatus", 0, 0},
    {0x34, "scrubDelay", 0, 0},
    {0x38, "errorInjection", 0, 0},
    {0x3C, "accessControl", 0, 0},
    {0x50, "errorHandlingAndInjectionConfig", 0, 0},
    {0x80, "mtrr", 0, 0},
    {0x84, "mtrr", 1, 0},
    {0xFC, "mtrr", 31, 0},
};

// Window and property must show the same storage in both directions: the value is written through
// the window and read as a property, then its complement travels the other way.
TEST_F(L2CacheTest, EveryRegisterResetsStoresAndIsItsProperty) {
  for (const Register &r : Registers) {
    SCOPED_TRACE(testing::Message() << r.Name << "[" << r.Index << "]");
    vorn_MemTransaction mt;
    EXPECT_EQ(read(L2, r.Offset, 2, 0xDEADBEEF, &mt), r.Reset);
    EXPECT_EQ(mt.Cycles, 0u);
    // The offset is part of the value, so two registers sharing storage would be noticed: 0x84
    // gets 0xA5000084.
    uint32_t value = 0xA5000000u | uint32_t(r.Offset);
    write(L2, r.Offset, value, 2, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(mt.Flags, 0u);
    EXPECT_EQ(prop(L2, r.Name, r.Index), value);
    setProp(L2, r.Name, ~value, r.Index);
    EXPECT_EQ(read(L2, r.Offset), uint32_t(~value));
  }
  EXPECT_TRUE(Log.empty());
}

// The registers are filled with a value that none of them resets to. Both reset kinds restore the
// table, except that kind 1 leaves the error address at 0x24 as written.
TEST_F(L2CacheTest, ResetsRestoreEverythingButAWarmResetKeepsTheErrorAddress) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    for (const Register &r : Registers)
      write(L2, r.Offset, 0xCAFE0000);
    resetDevice(L2, kind);
    for (const Register &r : Registers) {
      SCOPED_TRACE(r.Name);
      bool kept = kind == 1 && r.Offset == 0x24;
      EXPECT_EQ(read(L2, r.Offset), kept ? 0xCAFE0000u : r.Reset);
    }
  }
  write(L2, 0x04, 0x12);
  EXPECT_EQ(read(L2, 0x04), 0x12u);
  resetDevice(L2, 0);
  EXPECT_EQ(read(L2, 0x04), 0x00502003u);
}

// An unknown read leaves the caller's value as it was rather than returning 0, and no error flag
// is set. A read and a write together leave two identical lines.
TEST_F(L2CacheTest, OffsetsWithoutARegisterAreLoggedAndIgnored) {
  for (uint64_t offset :
       {0x10u, 0x1Cu, 0x40u, 0x4Cu, 0x54u, 0x7Cu, 0x100u, 0xFFCu}) {
    SCOPED_TRACE(offset);
    Log.clear();
    vorn_MemTransaction mt;
    EXPECT_EQ(read(L2, offset, 2, 0x13572468, &mt), 0x13572468u);
    EXPECT_EQ(mt.Flags, 0u);
    write(L2, offset, 0xFFFFFFFF, 2, &mt);
    EXPECT_EQ(mt.Flags, 0u);
    ASSERT_EQ(Log.size(), 2u);
    char text[64];
    std::snprintf(text, sizeof text, "Unknown register at offset 0x%x",
                  unsigned(offset));
    for (const LogLine &l : Log) {
      EXPECT_EQ(l.Text, text);
      EXPECT_EQ(l.Category, 2u);
      EXPECT_EQ(l.Level, voLL_Error);
    }
  }
  // The ignored writes carried all ones, so a hit on a neighbouring register would show here.
  for (const Register &r : Registers)
    EXPECT_EQ(read(L2, r.Offset), r.Reset) << r.Name;
}

// SizeLog2 2 means four bytes. The messages print the offset in decimal, so 0x86 appears as 134.
// Refused reads keep the caller's value and refused writes change no register.
TEST_F(L2CacheTest, OnlyWordAccessesAtWordAddressesReachARegister) {
  struct Case {
    uint64_t Offset;
    unsigned SizeLog2;
    bool Write;
    const char *Message;
  } cases[] = {
      {0x00, 0, false,
       "register (offset = 0) read of invalid algnment / size (0)"},
      {0x04, 1, false,
       "register (offset = 4) read of invalid algnment / size (1)"},
      {0x04, 3, false,
       "register (offset = 4) read of invalid algnment / size (3)"},
      {0x06, 2, false,
       "register (offset = 6) read of invalid algnment / size (2)"},
      {0x04, 0, true,
       "register (offset = 4) write of invalid algnment / size (0)"},
      {0x86, 2, true,
       "register (offset = 134) write of invalid algnment / size (2)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    Log.clear();
    vorn_MemTransaction mt;
    if (c.Write) {
      write(L2, c.Offset, 0, c.SizeLog2, &mt);
    } else {
      EXPECT_EQ(read(L2, c.Offset, c.SizeLog2, 0x2468, &mt), 0x2468u);
    }
    EXPECT_EQ(mt.Flags, 0u);
    EXPECT_EQ(mt.Cycles, 0u);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].Text, c.Message);
    EXPECT_EQ(Log[0].Category, 0u);
    EXPECT_EQ(Log[0].Level, voLL_Error);
  }
  EXPECT_EQ(read(L2, 0x04), 0x00502003u);
  EXPECT_EQ(read(L2, 0x84), 0u);
}

// Mapping copies address bits 31:20 into the base register and keeps its lower bits: 0xF0123400
// over 0x0000FFF2 gives 0xF010FFF2. Reset does not undo the mapping.
TEST_F(L2CacheTest, PlugAndPlayRecordAndMapping) {
  auto *ahb =
      static_cast<vorn_AhbIface *>(vorn_getInterface(L2, "AhbIface", 0));
  ASSERT_NE(ahb, nullptr);
  // The pointer is kept across the later mappings and the reset, so the checks also show that the
  // device updates the record in place.
  vorn_AhbPnp *pnp = ahb->getAhbPnp(L2);
  EXPECT_EQ(pnp->Ident, 0x0104B000u);
  EXPECT_EQ(pnp->Bar[0], 0u);
  EXPECT_EQ(vorn_getPropLength(L2, "pnp.bar"), 1);
  mapAt(L2, 0xF0000000);
  EXPECT_EQ(prop(L2, "pnp.bar"), 0xF0000000u);
  setProp(L2, "pnp.bar", 0x0000FFF2);
  mapAt(L2, 0xF0123400);
  EXPECT_EQ(pnp->Bar[0], 0xF010FFF2u);
  resetDevice(L2, 0);
  EXPECT_EQ(pnp->Bar[0], 0xF010FFF2u);
  EXPECT_EQ(pnp->Ident, 0x0104B000u);
}

} // namespace
} // namespace grlibtest
} // namespace vorn

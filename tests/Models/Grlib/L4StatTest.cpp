//===- L4StatTest.cpp - The statistics unit placeholder -------------------===//

#include "GrlibTestSupport.h"

#include <cstdio>

namespace vorn {
namespace grlibtest {
namespace {

// Both texts are compared in full with the logged lines, so a change of wording in the device has
// to be repeated here.
const char *const ReadWarning =
    "Reading register in placeholder device. The L4STAT is non functional, "
    "but allows the injections of different values from the user side.";
const char *const WriteWarning =
    "Writing register in placeholder device. The L4STAT is non functional, "
    "but allows the injections of different values from the user side, and "
    "writes are preserved as documented.";

// Creates one unit per test. The tests reach it through the register window, through properties,
// which bypass the write mask, and through its memory access table.
class L4StatTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    Stat = create("L4STAT", "l4stat0");
  }
  vorn_Object *Stat = nullptr;
};

// The four arrays and the single time stamp are checked at their first or last words. CCTRL stores
// the low 18 bits as written, and the bits of 0x37FC0000 read as ones whatever was written: all
// ones become 0x37FFFFFF and zero becomes 0x37FC0000.
TEST_F(L4StatTest, RegistersTheirResetsAndMasks) {
  struct Case {
    uint64_t Offset;
    const char *Name;
    int Index;
    uint32_t Created;
    uint32_t Written, Stored;
  } cases[] = {
      {0x000, "CVAL", 0, 0, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x03C, "CVAL", 15, 0, 0x12345678, 0x12345678},
      {0x080, "CCTRL", 0, 0x37FC0000, 0xFFFFFFFF, 0x37FFFFFF},
      {0x0BC, "CCTRL", 15, 0x37FC0000, 0x00000000, 0x37FC0000},
      {0x100, "CSVAL", 0, 0, 0xCAFEF00D, 0xCAFEF00D},
      {0x13C, "CSVAL", 15, 0, 1, 1},
      {0x180, "TSTAMP", 0, 0, 0x87654321, 0x87654321},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Name << "[" << c.Index << "]");
    vorn_MemTransaction mt;
    EXPECT_EQ(read(Stat, c.Offset, 2, 0xDEADBEEF, &mt), c.Created);
    EXPECT_EQ(mt.Cycles, 0u);
    write(Stat, c.Offset, c.Written, 2, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
    // The transaction still holds the value the caller wrote, even where the register kept a
    // masked one.
    EXPECT_EQ(mt.Value, c.Written);
    EXPECT_EQ(prop(Stat, c.Name, c.Index), c.Stored);
  }
  // The property is not masked.
  setProp(Stat, "CCTRL", 0x00000001, 3);
  // Offset 0x08C is 0x080 + 3 * 4, the element set through the property; the fixed bits are absent
  // because the property stores the value as given.
  EXPECT_EQ(read(Stat, 0x08C), 0x00000001u);
  EXPECT_EQ(prop(Stat, "apb.pnp.config"), 0x01048000u);
  EXPECT_EQ(prop(Stat, "apb.pnp.bar"), 0u);
  mapAt(Stat, 0xE4000000);
  EXPECT_EQ(prop(Stat, "apb.pnp.bar"), 0u);
  // The low 20 address bits decide the base register: 0x05000 moves up by 12 bits to 0x05000000,
  // and for 0xE4000000 they are 0.
  mapAt(Stat, 0xFFA05000);
  EXPECT_EQ(prop(Stat, "apb.pnp.bar"), 0x05000000u);
}

// For CCTRL, reset clears bit 12, keeps the other low bits and restores the fixed ones: 0x1234
// becomes 0x0234 plus 0x37FC0000. Counters and latched values survive, while the time stamp
// returns to 0. Both reset kinds behave alike.
TEST_F(L4StatTest, ResetKeepsCountersAndTheControlsWritableBitsBut12) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    setProp(Stat, "CCTRL", 0xFFFFFFFF, 0);
    setProp(Stat, "CCTRL", 0x00001234, 5);
    setProp(Stat, "CVAL", 77, 2);
    setProp(Stat, "CSVAL", 88, 9);
    setProp(Stat, "TSTAMP", 99);
    resetDevice(Stat, kind);
    EXPECT_EQ(prop(Stat, "CCTRL", 0), 0x37FFEFFFu);
    EXPECT_EQ(prop(Stat, "CCTRL", 5), 0x37FC0234u);
    EXPECT_EQ(prop(Stat, "CCTRL", 6), 0x37FC0000u);
    EXPECT_EQ(prop(Stat, "CVAL", 2), 77u);
    EXPECT_EQ(prop(Stat, "CSVAL", 9), 88u);
    EXPECT_EQ(prop(Stat, "TSTAMP"), 0u);
  }
}

// A valid access logs one warning; a reserved one logs the same warning followed by an error. Read
// and write together give two or four lines. The misaligned offset 0x002 is treated as reserved
// too.
TEST_F(L4StatTest, EveryAccessWarnsAndReservedOnesAreErrors) {
  struct Case {
    uint64_t Offset;
    bool Reserved;
  } cases[] = {{0x000, false}, {0x040, true}, {0x07C, true},
               {0x0C0, true},  {0x140, true}, {0x17C, true},
               {0x184, true},  {0x002, true}, {0x180, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    Log.clear();
    vorn_MemTransaction mt;
    uint64_t value = read(Stat, c.Offset, 2, 0xDEADBEEF, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
    write(Stat, c.Offset, 0x5555, 2, &mt);
    ASSERT_EQ(Log.size(), c.Reserved ? 4u : 2u);
    EXPECT_EQ(Log[0].Text, ReadWarning);
    EXPECT_EQ(Log[0].Level, voLL_Warning);
    EXPECT_EQ(Log[0].Category, 2u);
    // The read's error line, if there is one, comes before the write warning and moves it from
    // index 1 to index 2.
    const LogLine &writeWarning = Log[c.Reserved ? 2 : 1];
    EXPECT_EQ(writeWarning.Text, WriteWarning);
    EXPECT_EQ(writeWarning.Level, voLL_Warning);
    if (c.Reserved) {
      char text[64];
      // The read replaces the caller's 0xDEADBEEF with 0.
      EXPECT_EQ(value, 0u);
      std::snprintf(text, sizeof text,
                    "Reading reserved register at offset 0x%x",
                    unsigned(c.Offset));
      EXPECT_EQ(Log[1].Text, text);
      EXPECT_EQ(Log[1].Level, voLL_Error);
      EXPECT_EQ(Log[1].Category, 2u);
      std::snprintf(text, sizeof text,
                    "Writing reserved register at offset 0x%x",
                    unsigned(c.Offset));
      EXPECT_EQ(Log[3].Text, text);
      EXPECT_EQ(Log[3].Level, voLL_Error);
      // A refused write hands back 0.
      EXPECT_EQ(mt.Value, 0u);
    }
  }
  // The access width changes nothing.
  write(Stat, 0x100, 0xABCD, 0);
  // The value was written with size code 0 and is read with size code 1, yet all 16 bits come
  // back.
  EXPECT_EQ(read(Stat, 0x100, 1), 0xABCDu);
}

// The mapping hook is called directly here and has the same effect on the base register as mapAt.
// The unit is plain device memory, so the fetch and probe entries stay null.
TEST_F(L4StatTest, MemoryAccessTableOffersMappingAndCapabilities) {
  vorn_MemAccessIface *mem = access(Stat);
  ASSERT_NE(mem->mapped, nullptr);
  mem->mapped(Stat, 0xFFA05000, 0x400);
  EXPECT_EQ(prop(Stat, "apb.pnp.bar"), 0x05000000u);
  ASSERT_NE(mem->getCapabilities, nullptr);
  EXPECT_EQ(mem->getCapabilities(Stat)->Kind, voMK_MMIO);
  EXPECT_EQ(mem->getCapabilities(Stat)->TransactionBaseSizes, 0x0440u);
  EXPECT_EQ(mem->fetch, nullptr);
  EXPECT_EQ(mem->probe, nullptr);
}

} // namespace
} // namespace grlibtest
} // namespace vorn

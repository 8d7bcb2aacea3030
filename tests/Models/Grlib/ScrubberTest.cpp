//===- ScrubberTest.cpp - Memory scrubber write masks, resets, messages ---===//

#include "GrlibTestSupport.h"

namespace vorn {
namespace grlibtest {
namespace {

// Register offsets in the scrubber's window. 0x0C is a gap and nothing lies above 0x30; the test
// of undefined offsets relies on both.
enum : uint64_t {
  AHBS = 0x00,
  AHBFAR = 0x04,
  AHBERC = 0x08,
  STAT = 0x10,
  CONFIG = 0x14,
  RANGEL = 0x18,
  RANGEH = 0x1C,
  POS = 0x20,
  ETHRES = 0x24,
  INIT = 0x28,
  RANGEL2 = 0x2C,
  RANGEH2 = 0x30
};

class ScrubberTest : public GrlibTest {
protected:
  // Creating the device already logs its instantiation warning. Tests that count log lines either
  // clear the log first or expect that one line.
  void SetUp() override {
    GrlibTest::SetUp();
    Scrub = create("MEMSCRUB", "memscrub0");
  }
  vorn_Object *Scrub = nullptr;
};

TEST_F(ScrubberTest, EachInstanceAnnouncesItself) {
  // memscrub0 comes from SetUp, so two instances exist and the log holds exactly two lines, one
  // for each.
  create("MEMSCRUB", "memscrub1");
  for (const char *name : {"memscrub0", "memscrub1"}) {
    SCOPED_TRACE(name);
    LogLine l = line(std::string("Instantiating MEMSCRUB instance ") + name +
                     ", note that MEMSCRUB is a non-functional model");
    EXPECT_EQ(l.Category, 1u);
    EXPECT_EQ(l.Level, voLL_Warning);
  }
  EXPECT_EQ(Log.size(), 2u);
}

TEST_F(ScrubberTest, CreationValues) {
  struct Case {
    uint64_t Offset;
    const char *Name;
    uint32_t Value;
  } cases[] = {{AHBS, "AHBS", 0},        {AHBFAR, "AHBFAR", 0},
               {AHBERC, "AHBERC", 0},    {STAT, "STAT", 2},
               {CONFIG, "CONFIG", 0},    {RANGEL, "RANGEL", 0},
               {RANGEH, "RANGEH", 0x1F}, {POS, "POS", 0},
               {ETHRES, "ETHRES", 0},    {INIT, "INIT", 0},
               {RANGEL2, "RANGEL2", 0},  {RANGEH2, "RANGEH2", 0x1F}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_MemTransaction mt;
    // The value starts as 0xDEADBEEF, so the registers that are 0 have to be answered by the
    // device. The property of the same name has to agree with the bus.
    EXPECT_EQ(read(Scrub, c.Offset, 2, 0xDEADBEEF, &mt), c.Value);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(prop(Scrub, c.Name), c.Value);
  }
  EXPECT_EQ(prop(Scrub, "ahb.pnp.identReg"), 0x01057000u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(prop(Scrub, "ahb.pnp.bar", i), 0u);
}

TEST_F(ScrubberTest, BusWriteMasks) {
  struct Case {
    const char *What;
    const char *Reg;
    uint64_t Offset;
    // Set through the property because that bypasses the masks: it can put ones into bits the bus
    // cannot write, such as the 0x1F in RANGEL.
    uint32_t Before; ///< set through the property
    // A bus write merges with what is stored: for AHBS the bits 0xFFFFCF00 come from the write and
    // the others stay, so 0x30A5 survives a write of 0. STAT bit 13 can be cleared but not set: it
    // stays only if it was 1 and a 1 is written. The low five bits of the range registers are
    // forced, to 0 for the low ends and to 1 for the high ends.
    uint32_t Written;
    uint32_t Stored;
  } cases[] = {
      {"bits 13:12 and 7:0 are read-only", "AHBS", AHBS, 0, 0xFFFFFFFF,
       0xFFFFCF00},
      {"read-only bits are kept", "AHBS", AHBS, 0x000030A5, 0, 0x000030A5},
      {"everything", "AHBERC", AHBERC, 0, 0x89ABCDEF, 0x89ABCDEF},
      {"bit 13 cleared by writing 0", "STAT", STAT, 0x2002, 0, 0x0002},
      {"bit 13 kept by writing 1", "STAT", STAT, 0x2002, 0x2000, 0x2002},
      {"nothing else is written", "STAT", STAT, 0x0002, 0xFFFFFFFF, 0x0002},
      {"bits 15:0 but 6", "CONFIG", CONFIG, 0, 0xFFFFFFFF, 0x0000FFBF},
      {"bits 31:16 and 6 kept", "CONFIG", CONFIG, 0xFFFF0040, 0, 0xFFFF0040},
      {"bits 4:0 dropped", "RANGEL", RANGEL, 0, 0x1234, 0x1220},
      {"stored low bits dropped too", "RANGEL", RANGEL, 0x1F, 0x100, 0x100},
      {"bits 4:0 set", "RANGEH", RANGEH, 0, 0x1000, 0x101F},
      {"bits 4:0 dropped", "POS", POS, 0, 0xFFFFFFFF, 0xFFFFFFE0},
      {"bits 13:2 dropped", "ETHRES", ETHRES, 0, 0xFFFFFFFF, 0xFFFFC003},
      {"bits 4:0 dropped", "RANGEL2", RANGEL2, 0, 0x4000003F, 0x40000020},
      {"bits 4:0 set", "RANGEH2", RANGEH2, 0, 0x40FFFF00, 0x40FFFF1F},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Reg << ": " << c.What);
    setProp(Scrub, c.Reg, c.Before);
    vorn_MemTransaction mt;
    write(Scrub, c.Offset, c.Written, 2, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(read(Scrub, c.Offset), c.Stored);
  }
  // Property writes bypass the masks.
  setProp(Scrub, "ETHRES", 0xFFFFFFFF);
  EXPECT_EQ(read(Scrub, ETHRES), 0xFFFFFFFFu);
  EXPECT_EQ(Log.size(), 1u) << "only the instantiation warning";
}

TEST_F(ScrubberTest, ReadOnlyFailingAddressAndUnimplementedInit) {
  // Drops the instantiation warning, so that the final count covers just the two messages of this
  // test.
  Log.clear();
  // Only the property can give this read-only register a value, which the bus write after it must
  // leave in place.
  setProp(Scrub, "AHBFAR", 0x40001000);
  write(Scrub, AHBFAR, 0x12345678);
  EXPECT_EQ(read(Scrub, AHBFAR), 0x40001000u);
  LogLine far = line("Wrote to AHBFAR, which is read-only");
  EXPECT_EQ(far.Category, 2u);
  EXPECT_EQ(far.Level, voLL_Warning);

  // The error is logged, yet the word is stored and reads back.
  write(Scrub, INIT, 0xA5A5A5A5);
  EXPECT_EQ(read(Scrub, INIT), 0xA5A5A5A5u);
  LogLine init = line("INIT register is not yet implemented");
  EXPECT_EQ(init.Category, 1u);
  EXPECT_EQ(init.Level, voLL_Error);
  EXPECT_EQ(Log.size(), 2u);
}

TEST_F(ScrubberTest, UndefinedAndMisalignedOffsetsAreIgnoredSilently) {
  Log.clear();
  // The gap at 0x0C, three offsets past the last register, and two misaligned ones inside AHBS and
  // STAT. The loop is followed by a read of those two registers, to show that the misaligned
  // writes did not reach them.
  for (uint64_t offset : {0x0Cu, 0x34u, 0x38u, 0x02u, 0x11u, 0x100u}) {
    SCOPED_TRACE(offset);
    vorn_MemTransaction mt;
    // The transaction keeps its starting value: an undefined offset is not answered with 0, and
    // the write raises no flag either.
    EXPECT_EQ(read(Scrub, offset, 2, 0x11223344, &mt), 0x11223344u);
    EXPECT_EQ(mt.Cycles, 0u);
    write(Scrub, offset, 0xFFFFFFFF, 2, &mt);
    EXPECT_EQ(mt.Flags, 0u);
  }
  EXPECT_EQ(read(Scrub, AHBS), 0u);
  EXPECT_EQ(read(Scrub, STAT), 2u);
  // No size check: a byte access is a word access at its offset.
  write(Scrub, AHBERC, 0x77, 0);
  EXPECT_EQ(read(Scrub, AHBERC, 0), 0x77u);
  EXPECT_TRUE(Log.empty());
}

// Of AHBS only the low byte survives: 0x12345678 becomes 0x78, with bit 12 cleared although a bus
// write would keep it. AHBFAR and INIT are left as they are, STAT goes back to 2, and the high
// range ends to 0x1F, their creation values.
TEST_F(ScrubberTest, ResetsOfEitherKind) {
  struct Case {
    const char *Name;
    uint32_t Set;
    uint32_t After;
  } cases[] = {
      {"AHBS", 0x12345678, 0x00000078},
      {"AHBFAR", 0x40000010, 0x40000010},
      {"AHBERC", 0xFF, 0},
      {"STAT", 0x2003, 2},
      {"CONFIG", 0xFF, 0},
      {"RANGEL", 0x100, 0},
      {"RANGEH", 0x1000, 0x1F},
      {"POS", 0x40, 0},
      {"ETHRES", 3, 0},
      {"INIT", 0xBEEF, 0xBEEF},
      {"RANGEL2", 0x100, 0},
      {"RANGEH2", 0x2000, 0x1F},
  };
  for (int kind : {0, 1}) {
    // All registers are filled before the single reset and checked after it, and filled anew for
    // the second kind, so the first reset cannot make the second one pass.
    for (const Case &c : cases)
      setProp(Scrub, c.Name, c.Set);
    resetDevice(Scrub, kind);
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << " kind " << kind);
      EXPECT_EQ(prop(Scrub, c.Name), c.After);
    }
  }
}

TEST_F(ScrubberTest, MappingPlacesBankAddressRegisterZeroTwiceAlike) {
  // Presets the low half, which mapping has to keep. The top 12 bits come from the address:
  // 0xFFE01000 gives 0xFFE.
  setProp(Scrub, "ahb.pnp.bar", 0x0000FFF2, 0);
  mapAt(Scrub, 0xFFE01000);
  EXPECT_EQ(prop(Scrub, "ahb.pnp.bar", 0), 0xFFE0FFF2u);
  vorn_MemAccessIface *mem = access(Scrub);
  ASSERT_NE(mem->mapped, nullptr);
  // A second notification with the same address has to replace the field, not add to it, so the
  // register reads the same as before.
  mem->mapped(Scrub, 0xFFE01000, 0x100);
  EXPECT_EQ(prop(Scrub, "ahb.pnp.bar", 0), 0xFFE0FFF2u);
  ASSERT_NE(mem->getCapabilities, nullptr);
  const vorn_MemAccessCapabilities *caps = mem->getCapabilities(Scrub);
  EXPECT_EQ(caps->TransactionBaseSizes, 0x0440u);
  EXPECT_EQ(caps->Kind, voMK_MMIO);
  EXPECT_EQ(caps->Endianness, voME_BigEndian);
  EXPECT_EQ(mem->fetch, nullptr);
  EXPECT_EQ(mem->exchange, nullptr);
}

} // namespace
} // namespace grlibtest
} // namespace vorn

//===- DeviceFrameTest.cpp - Plug-and-play words and bus-access checks ----===//

#include "GrlibDevice.h"
#include "GrlibTestSupport.h"

#include "vorn/MemoryMappedRegisters.h"

namespace vorn {
namespace grlibtest {
namespace {

// Checks the parts that the GRLIB device models share. The first two tests call the helper
// functions for bank address registers and sub-word reads directly with fixed values. The others
// create devices and follow the same values along several routes: mapping a device must show in
// its property and in the record the bus controller reads, and registers must give the same result
// by offset, by register name and as a property.
TEST(BarRewrite, KeepsLowBitsAndPlacesTheAddress) {
  struct Case {
    bool Memory; // AHB memory form, else APB / AHB I/O form
    uint32_t Old;
    uint64_t Address;
    uint32_t Expected;
  } cases[] = {
      {false, 0x0000FFF1, 0x80000300, 0x0030FFF1},
      {false, 0x0000FFF1, 0xFF904000, 0x0400FFF1},
      {false, 0x0000FFF3, 0xFFFFFF00, 0xFFF0FFF3},
      {false, 0x1230FFF1, 0x80000000, 0x0000FFF1}, // the old address goes
      {true, 0x0000FFF2, 0x800FF000, 0x8000FFF2},
      {true, 0x0003FFF2, 0x40000000, 0x4003FFF2}, // cacheable, prefetchable kept
      {true, 0x7FF0FFF2, 0x801FF000, 0x8010FFF2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Address);
    // The memory form keeps address bits 31..20 in place: 0x801FF000 gives 0x801. The other form
    // moves address bits 19..8 up to 31..20: 0x80000300 gives 0x003, hence 0x0030FFF1. Both
    // replace the old address and keep the low bits.
    uint32_t got = c.Memory ? grlib::ahbMemBarAt(c.Old, c.Address)
                            : grlib::apbBarAt(c.Old, c.Address);
    EXPECT_EQ(got, c.Expected);
  }
}

TEST(SubWordExtraction, BigEndianBytesAndHalfWords) {
  struct Case {
    unsigned Offset, SizeLog2;
    uint32_t Expected;
  } cases[] = {
      {0, 0, 0x12}, {1, 0, 0x34},     {2, 0, 0x56},       {3, 0, 0x78},
      {0, 1, 0x1234}, {2, 1, 0x5678}, {1, 1, 0x1234},     {3, 1, 0x5678},
      {0, 2, 0x12345678}, {0, 3, 0x12345678},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Offset << "/" << c.SizeLog2);
    // Offset 0 is the most significant byte. For half-words only bit 1 of the offset counts, so
    // offset 1 gives 0x1234 like 0 and offset 3 gives 0x5678 like 2. Sizes from a word up return
    // the whole word.
    EXPECT_EQ(grlib::bigEndianPart(0x12345678, c.Offset, c.SizeLog2),
              c.Expected);
  }
}

using DeviceFrame = GrlibTest;

TEST_F(DeviceFrame, MappingRewritesTheBankAddressRegisterLastMappingWins) {
  for (const char *cls : {"IrqMp", "GpTimer", "ApbUart"}) {
    SCOPED_TRACE(cls);
    vorn_Object *dev = create(cls, (std::string(cls) + "0").c_str());
    EXPECT_EQ(prop(dev, "pnp.bar"), 0x0000FFF1u);
    mapAt(dev, 0x80000300);
    EXPECT_EQ(prop(dev, "pnp.bar"), 0x0030FFF1u);
    // The second mapping replaces the address bits of the first instead of being merged with them:
    // 0x003 gives way to 0x040.
    mapAt(dev, 0xFF904000);
    EXPECT_EQ(prop(dev, "pnp.bar"), 0x0400FFF1u);
    // The controllers read the live record.
    auto *apb =
        static_cast<vorn_ApbIface *>(vorn_getInterface(dev, "ApbIface", 0));
    ASSERT_NE(apb, nullptr);
    EXPECT_EQ(apb->getApbPnp(dev)->Bar, 0x0400FFF1u);
  }
}

TEST_F(DeviceFrame, DefaultIdentificationWords) {
  struct Case {
    const char *Cls, *Prop;
    uint32_t Expected;
  } cases[] = {
      {"IrqMp", "pnp.config", 0x0100D060},
      {"GpTimer", "pnp.config", 0x01011006},
      {"ApbUart", "pnp.config", 0x0100C022},
      {"ApbCtrl", "pnp.identReg", 0x01006000},
      {"ApbCtrl", "pnp.bar", 0x0000FFF2},
      {"AHB2AHB", "masterPnp.ident", 0x01020000},
      {"AHB2AHB", "slavePnp.bar", 0x0000FFF3},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Cls);
    // Devices of earlier rows still exist and some classes occur twice, so each object gets a
    // numbered name.
    vorn_Object *dev = create(c.Cls, ("dev" + std::to_string(n++)).c_str());
    EXPECT_EQ(prop(dev, c.Prop), c.Expected);
  }
}

TEST_F(DeviceFrame, WrongSizeOrAlignmentIsRefusedAndLogged) {
  vorn_Object *uart = create("ApbUart", "uart0");
  // A known value in the register at 0x0C, so that a byte write that gets through would be
  // visible.
  setProp(uart, "scaler", 7);
  vorn_MemTransaction mt;
  write(uart, 0x0C, 0x55, 0, &mt); // a byte write
  EXPECT_EQ(prop(uart, "scaler"), 7u);
  // The text must match the device's message exactly, "algnment" included. The size is logged as a
  // power of two, so 0 means one byte.
  EXPECT_EQ(line("register (offset = 12) write of invalid algnment / size (0)")
                .Level,
            voLL_Error);
  // The refusal reaches the initiator: a debugger answers it with an error.
  EXPECT_EQ(mt.Flags, uint32_t(voMT_Failed));
  EXPECT_EQ(mt.Cycles, 0u);

  EXPECT_EQ(read(uart, 0x04, 1, 0xABCD), 0xABCDu); // a half-word read
  EXPECT_EQ(logged("register (offset = 4) read of invalid algnment / size (1)"),
            1);
  // The size is right here but the address is not a multiple of four, which is refused in the same
  // way.
  EXPECT_EQ(read(uart, 0x0D, 2, 0x1111), 0x1111u); // misaligned word
  // Matches part of the text and so counts both refused reads, the half-word and the misaligned
  // one, but not the write.
  EXPECT_EQ(logged("read of invalid algnment"), 2);
}

TEST_F(DeviceFrame, RegistersArePublishedWithOffsetsAndReachableByName) {
  vorn_Object *irq = create("IrqMp", "irqmp0");
  const vorn_RegisterMetaData *mask5 =
      vorn_registerGetMetaData(irq, "default", "mask5");
  ASSERT_NE(mask5, nullptr);
  // The masks are an array of words: 0x40 + 5 * 4 = 0x54. The maps likewise give 0x300 + 7 * 4 =
  // 0x31C.
  EXPECT_EQ(mask5->Offset, 0x54u);
  const vorn_RegisterMetaData *map7 =
      vorn_registerGetMetaData(irq, "default", "interruptMap7");
  ASSERT_NE(map7, nullptr);
  EXPECT_EQ(map7->Offset, 0x31Cu);

  // A write by name takes the bus path: bit 0 of a mask is cleared.
  EXPECT_EQ(vorn_registerWrite(irq, "default", "mask5", 0xFFFF), 1);
  EXPECT_EQ(read(irq, 0x54), 0xFFFEu);
  uint64_t value = 0;
  EXPECT_EQ(vorn_registerRead(irq, "default", "mask5", &value, nullptr), 1);
  EXPECT_EQ(value, 0xFFFEu);
  // And as a property.
  setProp(irq, "force", 0x0013, 2);
  EXPECT_EQ(read(irq, 0x88), 0x0012u);
}

TEST_F(DeviceFrame, RegisterFieldsNameTheControlBits) {
  vorn_Object *uart = create("ApbUart", "uart0");
  // 0x2A sets bits 1, 3 and 5. Bit 0, RE, stays clear, which shows that the fields are not shifted
  // by one.
  write(uart, 0x08, 0x2A); // TE, TI, PE
  EXPECT_EQ(vorn_getFieldValue(uart, "control", 0, "TE"), 1u);
  EXPECT_EQ(vorn_getFieldValue(uart, "control", 0, "RE"), 0u);
  EXPECT_EQ(vorn_getFieldValue(uart, "control", 0, "PE"), 1u);
  // Nothing has been sent yet, so the transmitter reports itself empty.
  EXPECT_EQ(vorn_getFieldValue(uart, "status", 0, "TS"), 1u);

  vorn_Object *timer = create("GpTimer", "timer0");
  // Timers are 0x10 apart and the index counts from 0: the control word of index 0 is at 0x18, so
  // that of index 2 is at 0x38.
  write(timer, 0x18 + 0x20, 0x2A); // timer 2: RS, IE, CH
  EXPECT_EQ(vorn_getFieldValue(timer, "control", 2, "CH"), 1u);
  EXPECT_EQ(vorn_getFieldValue(timer, "control", 2, "EN"), 0u);
  // The neighbouring timer must stay untouched, which proves that the field lookup honours the
  // index.
  EXPECT_EQ(vorn_getFieldValue(timer, "control", 1, "CH"), 0u);
}

} // namespace
} // namespace grlibtest
} // namespace vorn

//===- AhbUartTest.cpp - The debug link's registers and plug and play -----===//

#include "GrlibTestSupport.h"

namespace vorn {
namespace grlibtest::ahb_uart {
namespace {

// Checks that an AhbUart behaves as plain register storage with plug and play data and moves no
// characters. The fixture creates a fresh device for each test, which then reaches it over the
// bus, through properties or through its interfaces. Status, control and scaler share their
// storage with the properties of the same names, so a value written one way is read back the other
// way.
enum : uint64_t { Status = 0x4, Control = 0x8, Scaler = 0xC };

class AhbUartTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    Uart = create("AhbUart", "ahbuart0");
  }
  vorn_Object *Uart = nullptr;
};

TEST_F(AhbUartTest, RegistersStoreAndReadBack) {
  struct Case {
    uint64_t Offset;
    const char *Name;
    uint32_t Value;
  } cases[] = {{Status, "status", 0x00000086},
               {Control, "control", 0x00000003},
               {Scaler, "scaler", 0x0003FFFF}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_MemTransaction mt;
    // The register starts at zero, so 0xDEADBEEF in the transaction must be replaced.
    EXPECT_EQ(read(Uart, c.Offset, 2, 0xDEADBEEF, &mt), 0u);
    EXPECT_EQ(mt.Cycles, 99u); // left as the caller set it
    write(Uart, c.Offset, c.Value, 2, &mt);
    EXPECT_EQ(mt.Cycles, 99u);
    EXPECT_EQ(read(Uart, c.Offset), c.Value);
    EXPECT_EQ(prop(Uart, c.Name), c.Value);
    // The complement covers the bits the first value left out, so together they show that all 32
    // bits are stored. Control, for example, takes 0x00000003 and then 0xFFFFFFFC.
    setProp(Uart, c.Name, ~c.Value);
    EXPECT_EQ(read(Uart, c.Offset), uint32_t(~c.Value));
  }
  // Runs on the complements left by the loop above, so a reset to zero would show.
  for (int kind : {0, 1}) {
    resetDevice(Uart, kind);
    EXPECT_EQ(read(Uart, Control), ~0x00000003u) << "reset changes nothing";
  }
  EXPECT_TRUE(Log.empty());
}

// Only an aligned word access counts. Narrower, wider or shifted ones leave the caller's 0xABCD in
// place and store nothing, and unlike an unknown offset they are not logged.
TEST_F(AhbUartTest, NarrowOrMisalignedAccessesAreIgnoredSilently) {
  write(Uart, Status, 0x12345678);
  struct Case {
    uint64_t Offset;
    unsigned SizeLog2;
  } cases[] = {
      {Status, 1}, {Status, 0}, {Status, 3}, {Control + 2, 2}, {Scaler + 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Offset << "/" << c.SizeLog2);
    EXPECT_EQ(read(Uart, c.Offset, c.SizeLog2, 0xABCD), 0xABCDu);
    write(Uart, c.Offset, 0, c.SizeLog2);
  }
  EXPECT_EQ(read(Uart, Status), 0x12345678u);
  EXPECT_EQ(read(Uart, Control), 0u);
  EXPECT_EQ(read(Uart, Scaler), 0u);
  EXPECT_TRUE(Log.empty());
}

TEST_F(AhbUartTest, OffsetsWithoutARegisterAreErrors) {
  for (uint64_t offset : {0x0u, 0x10u, 0xFCu}) {
    SCOPED_TRACE(offset);
    Log.clear();
    vorn_MemTransaction mt;
    EXPECT_EQ(read(Uart, offset, 2, 0x55AA, &mt), 0x55AAu);
    // The error goes to the log only; the transaction carries no flag for it.
    EXPECT_EQ(mt.Flags, 0u);
    write(Uart, offset, 0x41);
    // One line comes from the read and one from the write, with the same text. Checking the count
    // first keeps an empty log from passing the loop below.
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
}

// Offset 0x0 is no register here, so writing a character there sends nothing even with a console
// connected and control set to 3. Input arriving through UartIface is accepted and leaves the
// registers alone.
TEST_F(AhbUartTest, NothingIsSentAndReceivedBytesChangeNothing) {
  StubSerial *console = serial("console0");
  ASSERT_EQ(vorn_connect(Uart, "tx", &console->Super, "SerialIface"), 0);
  write(Uart, Control, 0x3);
  write(Uart, 0x0, 'A');
  auto *in =
      static_cast<vorn_SerialIface *>(vorn_getInterface(Uart, "UartIface", 0));
  ASSERT_NE(in, nullptr);
  in->write(Uart, 'x');
  in->cts(Uart);
  EXPECT_TRUE(console->Bytes.empty());
  EXPECT_EQ(read(Uart, Status), 0u);
  EXPECT_EQ(read(Uart, Control), 3u);
}

TEST_F(AhbUartTest, PlugAndPlayOnBothBuses) {
  EXPECT_EQ(prop(Uart, "ahb.pnp.identReg"), 0x01007000u);
  EXPECT_EQ(prop(Uart, "ahb.pnp.bar", 0), 0x0000FFF0u);
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(prop(Uart, "ahb.pnp.bar", i), 0u);
  EXPECT_EQ(prop(Uart, "apb.pnp.config"), 0x01007000u);
  EXPECT_EQ(prop(Uart, "apb.pnp.bar"), 0x0000FFF0u);
  EXPECT_EQ(prop(Uart, "infiniteUartSpeed"), 0u);

  // Only the APB BAR follows the mapping. Address bits 19:8 of 0xFF901200 are 0x012, which become
  // the top twelve bits of 0x0120FFF0; the AHB BAR stays as it was.
  mapAt(Uart, 0xFF900000 + 0x1200);
  EXPECT_EQ(prop(Uart, "apb.pnp.bar"), 0x0120FFF0u);
  EXPECT_EQ(prop(Uart, "ahb.pnp.bar", 0), 0x0000FFF0u);

  auto *apb =
      static_cast<vorn_ApbIface *>(vorn_getInterface(Uart, "ApbIface", 0));
  auto *ahb =
      static_cast<vorn_AhbIface *>(vorn_getInterface(Uart, "AhbIface", 0));
  ASSERT_NE(apb, nullptr);
  ASSERT_NE(ahb, nullptr);
  // The structures behind the interfaces must agree with the properties, including the address
  // that was just mapped.
  EXPECT_EQ(apb->getApbPnp(Uart)->Bar, 0x0120FFF0u);
  EXPECT_EQ(ahb->getAhbPnp(Uart)->Ident, 0x01007000u);
  EXPECT_EQ(ahb->getAhbPnp(Uart)->Bar[0], 0x0000FFF0u);
}

} // namespace
} // namespace grlibtest::ahb_uart
} // namespace vorn

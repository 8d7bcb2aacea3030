//===- GrethTest.cpp - GRETH registers, management access and MAC ---------===//

#include "GrethTestSupport.h"

#include "vorn/AmbaPnp.h"
#include "vorn/Registers.h"

namespace vorn {
namespace grlibtest::greth::greth {
namespace {

using GrethTest = GrethFixture;

// Reads the fixture's device before any test writes to it. The final digit of Config, 0xE, is the
// default interrupt 14 that config.irq also reports.
TEST_F(GrethTest, CreationValues) {
  EXPECT_EQ(read(Eth, Ethctr), 0u);
  EXPECT_EQ(read(Eth, Ethmdc), 0x00000004u);
  auto *apb =
      static_cast<vorn_ApbIface *>(vorn_getInterface(Eth, "ApbIface", 0));
  ASSERT_NE(apb, nullptr);
  EXPECT_EQ(apb->getApbPnp(Eth)->Config, 0x0101D00Eu);
  EXPECT_EQ(apb->getApbPnp(Eth)->Bar, 0x0000FFF1u);
  EXPECT_EQ(prop(Eth, "config.irq"), 14u);
  EXPECT_EQ(prop(Eth, "config.generateCrc"), 1u);
  EXPECT_EQ(prop(Eth, "config.checkCrc"), 0u);
  EXPECT_NE(vorn_getRegisterBank(vorn_classForName("GRETH"), "registers"),
            nullptr);

  // Setting this option shows up in the control register at once, with no reset or register write
  // between. The ETHCTR property must give the same value as the bus read.
  setProp(Eth, "config.gbitVariant", 1);
  EXPECT_EQ(read(Eth, Ethctr), 0x08000000u);
  EXPECT_EQ(prop(Eth, "ETHCTR"), 0x08000000u);
}

TEST_F(GrethTest, MappingMovesTheBankAddress) {
  mapAt(Eth, 0x80000B00);
  auto *apb =
      static_cast<vorn_ApbIface *>(vorn_getInterface(Eth, "ApbIface", 0));
  // Bits 8 to 19 of the mapped address land in the top twelve bits of Bar: 0x80000B00 gives 0x00B,
  // hence 0x00B0FFF1. The low half stays as it was at creation.
  EXPECT_EQ(apb->getApbPnp(Eth)->Bar, 0x00B0FFF1u);
}

// Length is judged apart from content: "0x0000123456" and " 20000123456" have the twelve
// characters of a plain address, so they fail on a character instead. A trailing separator counts
// as a wrong length.
TEST_F(GrethTest, SetMacTexts) {
  struct Case {
    const char *Text;
    const char *Error; ///< "" for success
  } cases[] = {
      {"02:00:00:12:34:56", ""},
      {"020000123456", ""},
      {"02-00-00-12-34-56", ""},
      {"02.00.00.12.34.56", ""},
      {"02000012345", "MAC is not valid"},
      {"", "MAC is not valid"},
      {"02:00:00:12:34:56:", "MAC is not valid"},
      {"02:00:00:12:34:5g", "MAC contained non hex characters"},
      {"0x0000123456", "MAC contained non hex characters"},
      {" 20000123456", "MAC contained non hex characters"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    // Known patterns go in first, so a refused text can be seen to leave both registers untouched,
    // and an accepted one to replace both.
    write(Eth, Macmsb, 0xAAAA);
    write(Eth, Maclsb, 0xBBBBBBBB);
    EXPECT_EQ(command(Eth, "setMAC", c.Text), c.Error);
    bool ok = !*c.Error;
    EXPECT_EQ(read(Eth, Macmsb), ok ? 0x00000200u : 0xAAAAu);
    EXPECT_EQ(read(Eth, Maclsb), ok ? 0x00123456u : 0xBBBBBBBBu);
    EXPECT_EQ(macIface(Eth)->getMAC(Eth), ok ? OwnMac : 0xAAAABBBBBBBBull);
  }
  // The accepted texts in the table have logged their own lines, so the log must be emptied for
  // the count of one below to hold.
  Log.clear();
  command(Eth, "setMAC", "02:00:00:12:34:56");
  EXPECT_EQ(line("mac set to 02:00:00:12:34:56 020000123456").Category,
            3u /* config */);
  EXPECT_EQ(logged("set mac 020000123456"), 1);
}

TEST_F(GrethTest, MacPropertyParsesLikeTheCommand) {
  vorn_Propval v = {};
  v.Typ = voTY_String;
  v.String = "0a:0b:0c:0d:0e:0f";
  vorn_writeValue(Eth, "mac", v, 0);
  EXPECT_EQ(macIface(Eth)->getMAC(Eth), 0x0A0B0C0D0E0Full);
  // A property write hands back no error text here, so the refusal is checked through the log and
  // through the address keeping its earlier value.
  v.String = "0a0b0c";
  vorn_writeValue(Eth, "mac", v, 0);
  EXPECT_EQ(macIface(Eth)->getMAC(Eth), 0x0A0B0C0D0E0Full);
  LogLine l = line("MAC is not valid");
  EXPECT_EQ(l.Category, 3u /* config */);
  EXPECT_EQ(l.Level, voLL_Error);
}

TEST_F(GrethTest, RegisterPropertiesWholeAndByElement) {
  // A script's read-prop and assignment reach a scalar with index -1.
  for (int idx : {-1, 0}) {
    SCOPED_TRACE(idx);
    vorn_writeValue(Eth, "MACLSB", vorn_unsignedPropval(voTY_U32, 0x0BADF00D),
                    idx);
    EXPECT_EQ(vorn_readValue(Eth, "MACLSB", idx).u32, 0x0BADF00Du);
    EXPECT_EQ(read(Eth, Maclsb), 0x0BADF00Du);
    vorn_writeValue(Eth, "ETHTDP", vorn_unsignedPropval(voTY_U32, 0x40000FFF),
                    idx);
    // The low three bits of the descriptor pointer read back as zero, so 0x40000FFF becomes
    // 0x40000FF8 under either index.
    EXPECT_EQ(vorn_readValue(Eth, "ETHTDP", idx).u32, 0x40000FF8u);
  }
}

TEST_F(GrethTest, MacInterfaceStoresBothRegisters) {
  macIface(Eth)->setMAC(Eth, 0xA1B2C3D4E5F6ull);
  EXPECT_EQ(read(Eth, Macmsb), 0xA1B2u);
  EXPECT_EQ(read(Eth, Maclsb), 0xC3D4E5F6u);
  // Changing only the upper register must change what getMAC returns, which shows that the address
  // is taken from the registers as they stand.
  write(Eth, Macmsb, 0x1234);
  EXPECT_EQ(macIface(Eth)->getMAC(Eth), 0x1234C3D4E5F6ull);
}

TEST_F(GrethTest, SendFrameBuildsTheTestFrame) {
  EXPECT_EQ(command(Eth, "sendFrame", "0200000000aa"), "");
  ASSERT_EQ(Phy->Sent.size(), 1u);
  // Starting from 64 zero bytes covers the parts not copied below: bytes 14 to 17 and the padding
  // from 30 to 59.
  Bytes expected(64, 0);
  const uint8_t head[] = {0x02, 0, 0, 0, 0, 0xAA, 0x02, 0, 0, 0x12, 0x34, 0x56,
                          0x00, 0x0F};
  std::memcpy(expected.data(), head, sizeof head);
  // Twelve bytes are the eleven characters and the terminating null.
  std::memcpy(expected.data() + 18, "Hello World", 12);
  // zlib.crc32 of bytes 0-59, least significant byte first.
  const uint8_t crc[] = {0x40, 0x30, 0xFB, 0xF3};
  std::memcpy(expected.data() + 60, crc, 4);
  EXPECT_EQ(Phy->Sent[0], expected);
  EXPECT_EQ(logged("source mac = 020000123456"), 1);
  EXPECT_EQ(logged("send frame to 0200000000aa"), 1);

  // Separators in the destination make no difference to the frame, so the same expected bytes
  // serve again.
  EXPECT_EQ(command(Eth, "sendFrame", "02:00:00:00:00:aa"), "");
  ASSERT_EQ(Phy->Sent.size(), 2u);
  EXPECT_EQ(Phy->Sent[1], expected);
  EXPECT_EQ(command(Eth, "sendFrame", "02:00:00:00:00"), "MAC is not valid");
  EXPECT_EQ(command(Eth, "sendFrame", "02:00:00:00:00:ax"),
            "MAC contained non hex characters");
  // Neither refused address may have put a frame on the PHY.
  EXPECT_EQ(Phy->Sent.size(), 2u);
}

TEST_F(GrethTest, SendFrameWithoutPhyFails) {
  // Made with create() instead of device(), this object has no phy connected. The fixture's PHY is
  // checked as well, to show the frame did not go there.
  vorn_Object *lone = create("GRETH", "eth1");
  EXPECT_NE(command(lone, "sendFrame", "0200000000aa"), "");
  EXPECT_TRUE(Phy->Sent.empty());
}

TEST_F(GrethTest, BadOffsetsAreLoggedAndIgnored) {
  // 0x1C lies just past the last register, 0x02 falls inside the control register, and 0x40 is
  // further out.
  for (uint64_t offset : {0x1Cu, 0x02u, 0x40u}) {
    SCOPED_TRACE(offset);
    Log.clear();
    // The transaction starts out holding 0x5A5A5A5A, and a refused read must leave that value in
    // place.
    EXPECT_EQ(read(Eth, offset, 2, 0x5A5A5A5A), 0x5A5A5A5Au);
    EXPECT_EQ(line("invalid register read").Level, voLL_Error);
    write(Eth, offset, 0xFFFFFFFF);
    EXPECT_EQ(logged("invalid register write"), 1);
    EXPECT_EQ(read(Eth, Ethctr), 0u);
    EXPECT_EQ(read(Eth, Ethmdc), 4u);
  }
}

TEST_F(GrethTest, RegisterWrites) {
  struct Case {
    uint64_t Offset;
    uint32_t Value;
    uint32_t ReadBack;
  } cases[] = {
      {Macmsb, 0xFFFFFFFF, 0xFFFFFFFF},  {Maclsb, 0x12345678, 0x12345678},
      {Ethtdp, 0x40000FFF, 0x40000FF8}, {Ethrdp, 0x40001007, 0x40001000},
      {Ethctr, 0xFE0000BE, 0xFE0000BE},
  };
  // Both descriptor pointers lose their low three bits. The control value 0xFE0000BE leaves bits 0
  // and 6 clear, because those start the transmitter and reset the device.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    write(Eth, c.Offset, c.Value);
    EXPECT_EQ(read(Eth, c.Offset), c.ReadBack);
  }
}

TEST_F(GrethTest, StatusBitsClearWhenWrittenWithOne) {
  // Bit 1 enables the receiver, which has to be on before the short frame is delivered.
  write(Eth, Ethctr, 0x02);
  EXPECT_EQ(deliver(Eth, Bytes(63, 0)), 0); // TS and RE
  EXPECT_EQ(read(Eth, Ethsis), 0x41u);
  write(Eth, Ethsis, 0x01);
  EXPECT_EQ(read(Eth, Ethsis), 0x40u);
  // The bits still set in the register are written as zero here, so nothing is cleared.
  write(Eth, Ethsis, 0xFFFFFF00);
  EXPECT_EQ(read(Eth, Ethsis), 0x40u);
  write(Eth, Ethsis, 0xFF);
  EXPECT_EQ(read(Eth, Ethsis), 0u);
}

TEST_F(GrethTest, TransmitEnableEdgeStartsTheTransmitterOnce) {
  // Descriptor ring in RAM holding a disabled descriptor: each run of the
  // transmitter logs "disabled descriptor" once.
  write(Eth, Ethtdp, RamBase);
  write(Eth, Ethctr, 0x01);
  EXPECT_EQ(logged("start tx"), 1);
  // The enable bit is still set because the posted event has not run, so this second write is no
  // edge and logs nothing.
  write(Eth, Ethctr, 0x01);
  EXPECT_EQ(logged("start tx"), 1);
  EXPECT_EQ(drain(), 1);
  EXPECT_EQ(logged("disabled descriptor"), 1);
  // Meeting a disabled descriptor turns the transmitter off again, which makes the next write of 1
  // a new edge.
  EXPECT_EQ(read(Eth, Ethctr) & 1, 0u);

  write(Eth, Ethctr, 0x01);
  write(Eth, Ethctr, 0x00);
  // A count of one also shows that the earlier stop at the disabled descriptor did not log this
  // line.
  EXPECT_EQ(logged("stop tx"), 1);
  write(Eth, Ethctr, 0x01);
  EXPECT_EQ(drain(), 1) << "posted once while it was still pending";
  EXPECT_EQ(logged("disabled descriptor"), 2);

  write(Eth, Ethctr, 0x02);
  EXPECT_EQ(logged("start rx"), 1);
  write(Eth, Ethctr, 0x00);
  EXPECT_EQ(logged("stop rx"), 1);
}

TEST_F(GrethTest, ResetBitResetsRegistersAndStartsTheTransmitter) {
  write(Eth, Ethctr, 0xFE00003E);
  EXPECT_EQ(deliver(Eth, Bytes(63, 0)), 0); // ETHSIS 0x41
  write(Eth, Ethmdc, 0x0000F800);
  write(Eth, Ethtdp, 0x40000418);
  write(Eth, Ethrdp, 0x40000828);
  // Reset and transmit enable arrive in one write, and the enable takes effect after the reset.
  // Unlike the reset operation below, this path also drops the upper bits, so 0xFE00003E ends as
  // 0x01.
  write(Eth, Ethctr, 0x41);
  EXPECT_EQ(read(Eth, Ethctr), 0x01u);
  EXPECT_EQ(read(Eth, Ethsis), 0x01u);
  EXPECT_EQ(read(Eth, Ethmdc), 0x0000F804u);
  // The table base survives while the position within it returns to zero: 0x40000418 becomes
  // 0x40000400.
  EXPECT_EQ(read(Eth, Ethtdp), 0x40000400u);
  EXPECT_EQ(read(Eth, Ethrdp), 0x40000800u);
  EXPECT_EQ(read(Eth, Maclsb), 0x00123456u);
  EXPECT_EQ(logged("start tx"), 1);
  EXPECT_EQ(drain(), 1);

  // The reset operation keeps the capability bits.
  write(Eth, Ethctr, 0xFE00003E);
  resetDevice(Eth, 0);
  EXPECT_EQ(read(Eth, Ethctr), 0xFE000000u);
}

// The PHY address sits from bit 11 up and the register number from bit 6, with bit 1 for read and
// bit 0 for write. So 0x0882 is 0x800 + 0x80 + 2.
TEST_F(GrethTest, ManagementAccesses) {
  Mdio->Regs[2] = 0x0141;
  Mdio->Regs[3] = 0x0CC2;
  write(Eth, Ethmdc, 0x00000882); // PHY 1, register 2, read
  EXPECT_EQ(read(Eth, Ethmdc), 0x01410882u);
  write(Eth, Ethmdc, 0x000008C2); // register 3
  EXPECT_EQ(read(Eth, Ethmdc), 0x0CC208C2u);
  write(Eth, Ethmdc, 0x00001082); // PHY 2 does not answer
  EXPECT_EQ(read(Eth, Ethmdc), 0x0CC21086u) << "old data, LF set";
  write(Eth, Ethmdc, 0xABCD0901); // PHY 1, register 4, write
  // A successful write clears the failure bit 0x04 but leaves the last data read, 0x0CC2, in the
  // upper half rather than 0xABCD.
  EXPECT_EQ(read(Eth, Ethmdc), 0x0CC20901u);
  EXPECT_EQ(Mdio->Regs[4], 0xABCD);
  write(Eth, Ethmdc, 0x12340C01); // register 16: refused
  EXPECT_EQ(read(Eth, Ethmdc), 0x0CC20C05u);
  std::vector<std::string> calls = {"read 1 2", "read 1 3", "read 2 2",
                                    "write 1 4 abcd", "write 1 16 1234"};
  // The stub records a call before deciding whether to answer, so the two failed accesses are
  // listed too.
  EXPECT_EQ(Mdio->Calls, calls);
}

TEST_F(GrethTest, ManagementWithoutBusFails) {
  vorn_Object *lone = create("GRETH", "eth1");
  write(lone, Ethmdc, 0x00000882);
  // With no mdioBus connected, the command reads back with 0x04 added: 0x882 becomes 0x886.
  EXPECT_EQ(read(lone, Ethmdc), 0x00000886u);
  write(lone, Ethmdc, 0x00000881);
  EXPECT_EQ(read(lone, Ethmdc), 0x00000885u);
  EXPECT_TRUE(Mdio->Calls.empty());
}

TEST_F(GrethTest, InterruptNumber) {
  auto *apb =
      static_cast<vorn_ApbIface *>(vorn_getInterface(Eth, "ApbIface", 0));
  // Moving to 5 first lets the later check tell a fallback to 14 from simply keeping the previous
  // number.
  setProp(Eth, "config.irq", 5);
  EXPECT_EQ(prop(Eth, "config.irq"), 5u);
  EXPECT_EQ(apb->getApbPnp(Eth)->Config, 0x0101D005u);
  setProp(Eth, "config.irq", 40);
  EXPECT_EQ(line("Interrupt 40 not valid, defaulting to 14").Level,
            voLL_Error);
  EXPECT_EQ(prop(Eth, "config.irq"), 14u);
  EXPECT_EQ(apb->getApbPnp(Eth)->Config, 0x0101D00Eu);
}

TEST_F(GrethTest, MemoryReferenceIsRefused) {
  (void)vorn_connect(Eth, "memory", Ram, "MemoryIface");
  EXPECT_EQ(logged("The 'memory' property has been removed as of VORN 3. Use "
                   "the 'memAccess' property with a 'MemAccessIface' "
                   "instead."),
            1);
  // The refused object must not be stored either, so the reference reads back empty.
  vorn_IfaceRef ref = vorn_readValue(Eth, "memory", 0).IfaceRef;
  EXPECT_EQ(ref.Obj, nullptr);
}

} // namespace
} // namespace grlibtest::greth::greth
} // namespace vorn

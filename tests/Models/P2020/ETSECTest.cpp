//===- ETSECTest.cpp - eTSEC registers, MAC address and MII management ----===//

#include "ETSECTestSupport.h"

namespace vorn {
namespace p2020test {
namespace {

TEST_F(ETSECTest, ResetValuesThroughTheBlock) {
  const struct {
    uint32_t Offset, Value;
  } cases[] = {{0x000, 0x01240000}, {0x004, 0x003000F0}, {0x108, 0x81000000},
               {0x114, 0x00008000}, {0x504, 0x00007100}, {0x508, 0x40605060},
               {0x50C, 0x00A1F037}, {0x510, 0x00000600}, {0x520, 0x00000007},
               {0xE00, 0x00010000}, {0xE28, 0x00000002}, {0xE40, 0xFFFFFFFF},
               {0xE4C, 0xFFFFFFFF}, {0xE84, 0xFFFFFFFF}, {0x020, 0x00000000}};
  for (const auto &c : cases)
    EXPECT_EQ(read(E, c.Offset), c.Value) << hex(c.Offset);
}

TEST_F(ETSECTest, RegisterWriteRules) {
  write(E, 0x184, 0x1007);
  EXPECT_EQ(read(E, 0x184), 0x1000u) << "TBPTR0 drops the low three bits";
  write(E, 0x21C, 0x2345);
  EXPECT_EQ(read(E, 0x21C), 0x2340u);
  EXPECT_EQ(read(E, 0x19C), 0x2340u) << "TBASE3 also sets TBPTR3";
  write(E, 0x404, 0x3009);
  EXPECT_EQ(read(E, 0x404), 0x3008u);
  EXPECT_EQ(read(E, 0x384), 0x3008u);
  // RBPTR 1 lies eight bytes after RBPTR 0 at 0x384. The message shows the value as written, with
  // its low bits.
  write(E, 0x38C, 0x4001);
  EXPECT_EQ(logged("Write RBPTR 1 00004001"), 1);

  setProp(E, "ETSEC_IEVENT", 0); // property writer clears ones: no change
  vorn_writeValueUnsigned(E, "ETSEC_IMASK", 0, 0);
  write(E, 0x014, 0);
  // Set IEVENT bits through the events that set them, then clear one.
  write(E, 0x02C, 0x18); // graceful stops: 0x02000000 and 0x100
  EXPECT_EQ(read(E, 0x010), 0x02000100u);
  // Writing a one clears that event: 0x02000100 without 0x100 leaves 0x02000000. Writing zero, as
  // below, changes nothing.
  write(E, 0x010, 0x00000100);
  EXPECT_EQ(read(E, 0x010), 0x02000000u);
  write(E, 0x010, 0);
  EXPECT_EQ(read(E, 0x010), 0x02000000u);

  setProp(E, "ETSEC_CAR", 0xF0, 1);
  // The values share no bits, which tells the possible rules apart: ORing would give 0xFF and
  // clearing by ones would leave 0xF0, but replacing gives 0x0F.
  write(E, 0x734, 0x0F);
  EXPECT_EQ(read(E, 0x734), 0x0Fu) << "CAR2 is replaced";
  vorn_writeValueUnsigned(E, "ETSEC_CAM", 0x55, 0);
  EXPECT_EQ(read(E, 0x738), 0x55u);
}

TEST_F(ETSECTest, ReadOnlyWriteOnlyAndUnknownOffsets) {
  for (uint32_t off : {0x000u, 0x004u, 0x280u, 0x2CCu, 0x4C0u, 0x530u, 0x534u,
                       0x53Cu}) {
    // Read before the log is cleared, so that only the write can account for the message.
    uint64_t before = read(E, off);
    Log.clear();
    write(E, off, 0x12345678);
    // hex() puts 0x in front, so the prefix is cut off before it is joined to the text that
    // already has one.
    EXPECT_EQ(logged("Write to a read-only register 0x" +
                     hex(off).substr(2)),
              1)
        << hex(off);
    EXPECT_EQ(read(E, off), before) << hex(off);
  }
  for (uint32_t off : {0x6C4u, 0x710u, 0x008u, 0xFFCu}) {
    Log.clear();
    // The third argument is the value the result starts with. An unknown register leaves it alone,
    // and an odd value shows this where zero could pass for a register that reads as zero.
    EXPECT_EQ(read(E, off, 0xCAFEF00D), 0xCAFEF00Du) << hex(off);
    EXPECT_EQ(logged("Unknown register at offset 0x" + hex(off).substr(2)), 1);
  }
  Log.clear();
  EXPECT_EQ(read(E, 0x52C, 0xABCD), 0xABCDu);
  EXPECT_EQ(logged("Read from a write-only register 0x52c"), 1);
}

TEST_F(ETSECTest, AccessTraceNamesTheRegister) {
  setProp(E, "config.logRegisterAccess", 1);
  read(E, 0x010);
  write(E, 0x548, 1);
  // An offset without a register is traced as well, under a placeholder name.
  write(E, 0x6C4, 1);
  EXPECT_EQ(logged("Reading ETSEC_IEVENT "), 1);
  EXPECT_EQ(logged("Writing ETSEC_MAC01ADDR1 "), 1);
  EXPECT_EQ(logged("Writing <unknown register name> "), 1);
  read(E, 0x680);
  read(E, 0xEAC);
  EXPECT_EQ(logged("Reading ETSEC_TR64 "), 1);
  EXPECT_EQ(logged("Reading ETSEC_1588_TMR_ETTS2_L "), 1);
}

TEST_F(ETSECTest, MacTextForms) {
  const struct {
    const char *Text;
    const char *Error;
  } cases[] = {{"00:11:22:33:44:55", ""},
               {"001122334455", ""},
               {"00-11-22-33-44-55", ""},
               {"0011223344", "MAC is not valid"},
               {"", "MAC is not valid"},
               {"00:11:22:33:44:5g", "MAC contained non hex characters"},
               {"00112233445g", "MAC contained non hex characters"}};
  for (const auto &c : cases) {
    // Both address words are cleared first, so a rejected text shows as zero and not as the
    // address left by the case before.
    setProp(E, "ETSEC_MACSTNADDR", 0, 0);
    setProp(E, "ETSEC_MACSTNADDR", 0, 1);
    vorn_CmdArg arg = {};
    arg.Name = "mac";
    arg.Type = voCOK_String;
    arg.String = c.Text;
    EXPECT_EQ(command(E, "setMAC", {arg}), c.Error) << c.Text;
    bool good = !*c.Error;
    // The octets are stored last first: 55 44 33 22 in the first word, then 11 00 in the upper
    // half of the second.
    EXPECT_EQ(read(E, 0x540), good ? 0x55443322u : 0u) << c.Text;
    EXPECT_EQ(read(E, 0x544), good ? 0x11000000u : 0u) << c.Text;
  }
  auto *mac =
      static_cast<vorn::MACIface *>(vorn_getInterface(E, "MACIface", 0));
  vorn_CmdArg good = {};
  good.Name = "mac";
  good.Type = voCOK_String;
  good.String = "00:11:22:33:44:55";
  EXPECT_EQ(command(E, "setMAC", {good}), "");
  EXPECT_EQ(mac->getMAC(E), 0x001122334455u);
  mac->setMAC(E, 0x0A0B0C0D0E0Fu);
  EXPECT_EQ(read(E, 0x540), 0x0F0E0D0Cu);
  EXPECT_EQ(read(E, 0x544), 0x0B0A0000u);
  vorn_Propval text = {};
  text.Typ = voTY_String;
  text.String = "00:11:22:33:44:5x";
  Log.clear();
  // A property write gives no error text back to the caller, so the failure is looked for in the
  // log. The address set before it has to survive.
  vorn_writeValue(E, "mac", text, 0);
  EXPECT_EQ(logged("MAC contained non hex characters"), 1);
  EXPECT_EQ(mac->getMAC(E), 0x0A0B0C0D0E0Fu);
}

TEST_F(ETSECTest, EcntrlKeepsModeBitsAndClearsStatistics) {
  // Values that are not zero, so that a cleared counter can be told from one left alone.
  setProp(E, "ETSEC_TR64", 5);
  setProp(E, "ETSEC_TFRG", 6);
  setProp(E, "ETSEC_CAR", 7, 0);
  setProp(E, "ETSEC_CAR", 8, 1);
  setProp(E, "ETSEC_CAM", 9, 0);
  setProp(E, "ETSEC_RREJ", 10);
  write(E, 0x020, 0x4040 | 0x1000);
  EXPECT_EQ(logged("Interface mode can be defined during power-on reset only!"),
            1);
  // The write carried 0x5040. Mode bit 0x40 keeps its reset value, and the rest is stored.
  EXPECT_EQ(read(E, 0x020), 0x5000u) << "bit 0x40 kept at 0";
  EXPECT_EQ(counter("TR64"), 0u);
  EXPECT_EQ(counter("TFRG"), 0u);
  EXPECT_EQ(prop(E, "ETSEC_CAR", 0), 0u);
  EXPECT_EQ(prop(E, "ETSEC_CAR", 1), 0u);
  // The CAM and RREJ values are not among the statistics cleared and keep what was set above.
  EXPECT_EQ(prop(E, "ETSEC_CAM", 0), 9u);
  EXPECT_EQ(counter("RREJ"), 10u);
}

TEST_F(ETSECTest, MiiManagementReadNeedsARisingBit) {
  // The PHY number is in the upper byte and the register in the lower one.
  write(E, 0x528, 0x0102); // PHY 1, register 2
  write(E, 0x524, 1);
  // The bit is already one, so this starts no second read. It has to go through zero first, as the
  // later reads do.
  write(E, 0x524, 1);
  EXPECT_EQ(Mdio->Reads, 1);
  EXPECT_EQ(read(E, 0x530), 0x0141u);
  EXPECT_EQ(read(E, 0x534), 0u);
  write(E, 0x528, 0x0103);
  write(E, 0x524, 0);
  write(E, 0x524, 1);
  EXPECT_EQ(Mdio->Reads, 2);
  EXPECT_EQ(read(E, 0x530), 0x0CC2u);
  // The stub returns -1 for this address. The controller then reports not valid in 0x534 and keeps
  // the data of the last good read in 0x530.
  write(E, 0x528, 0x0205); // no such PHY
  write(E, 0x524, 0);
  write(E, 0x524, 1);
  EXPECT_EQ(read(E, 0x534), 0x4u) << "not valid";
  EXPECT_EQ(read(E, 0x530), 0x0CC2u);
  write(E, 0x530, 0);
  EXPECT_EQ(read(E, 0x530), 0x0CC2u) << "MIIMSTAT is read-only";
  write(E, 0x528, 0x0104);
  // A write starts at once, without the command bit in 0x524, and carries only the low 16 bits:
  // 0x12345 becomes 0x2345.
  write(E, 0x52C, 0x12345);
  EXPECT_EQ(Mdio->Writes, std::vector<std::string>{"1/4=0x2345"});
}

TEST_F(ETSECTest, ResetByInterfaceMode) {
  write(E, 0x014, 0x1234);
  setProp(E, "ETSEC_TR127", 3);
  // The mode takes effect only at reset, which derives 0x020 and 0x504 from it.
  setProp(E, "config.interfaceMode", 7);
  resetDevice(E);
  EXPECT_EQ(read(E, 0x020), 0x20u);
  EXPECT_EQ(read(E, 0x504), 0x7200u);
  // The interrupt mask and the counters are not touched by this reset.
  EXPECT_EQ(read(E, 0x014), 0x1234u);
  EXPECT_EQ(counter("TR127"), 3u);
  setProp(E, "config.interfaceMode", 12);
  resetDevice(E);
  EXPECT_EQ(logged("invalid interface mode 12"), 1);
  // A refused mode leaves 0x020 as the previous reset set it, while 0x504 still changes, to
  // 0x7000.
  EXPECT_EQ(read(E, 0x020), 0x20u);
  EXPECT_EQ(read(E, 0x504), 0x7000u);
}

TEST_F(ETSECTest, TestFrameCarriesItsCrc) {
  auto *mac =
      static_cast<vorn::MACIface *>(vorn_getInterface(E, "MACIface", 0));
  // The test frame takes its source address, bytes 6 to 11, from the station address.
  mac->setMAC(E, 0x001122334455u);
  vorn_CmdArg arg = {};
  arg.Name = "mac";
  arg.Type = voCOK_String;
  arg.String = "a0b0c0d0e0f0";
  EXPECT_EQ(command(E, "sendFrame", {arg}), "");
  // Must stop the test on failure, as the next line refers to the first frame.
  ASSERT_EQ(Phy->Frames.size(), 1u);
  const std::vector<uint8_t> &f = Phy->Frames[0];
  ASSERT_EQ(f.size(), 64u);
  EXPECT_EQ(f[0], 0xA0);
  EXPECT_EQ(f[5], 0xF0);
  EXPECT_EQ(f[6], 0x00);
  EXPECT_EQ(f[11], 0x55);
  EXPECT_EQ(f[13], 0x0F);
  // Compared as a C string, so the text must be followed by a zero byte inside the frame.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&f[18])),
            "Hello World");
  // Covers the 60 bytes before the CRC, which is sent with its low byte first.
  uint32_t crc = crc32(f.data(), 60);
  EXPECT_EQ(f[60] | f[61] << 8 | f[62] << 16 | uint32_t(f[63]) << 24, crc);
  arg.String = "a0b0";
  // A bad address is refused before anything is sent, so the frame count stays at one.
  EXPECT_EQ(command(E, "sendFrame", {arg}), "MAC is not valid");
  EXPECT_EQ(Phy->Frames.size(), 1u);
}

} // namespace
} // namespace p2020test
} // namespace vorn

//===- ESPITest.cpp - The SPI master controller -----------------------------===//

#include "P2020TestSupport.h"

#include "vorn/SpiIface.h"

namespace vorn {
namespace p2020test::espi {
namespace {

/// An SPI bus that records what the controller asks of it.
struct StubBus {
  vorn_Object Super;
  std::vector<std::string> Calls;
};
// Valid only while Super is the first member of StubBus, since the pointer passed in is that of
// the vorn_Object.
StubBus *bus(void *Obj) { return static_cast<StubBus *>(Obj); }
void busRaise(void *Obj, uint8_t Chip) {
  bus(Obj)->Calls.push_back("alert " + std::to_string(Chip));
}
void busLower(void *, uint8_t) {}
void busToMaster(void *, const uint8_t *, uint32_t) {}
// The colon is written even when there is no data, and hex() does not pad, so a zero byte shows as
// 0x0. Expected strings have to match this exactly.
void busToSlave(void *Obj, const uint8_t *Data, uint32_t Length,
                uint32_t Skip, uint8_t Chip, uint32_t Receive) {
  std::string s = "send cs" + std::to_string(Chip) + " skip " +
                  std::to_string(Skip) + " receive " +
                  std::to_string(Receive) + ":";
  for (uint32_t i = 0; i < Length; ++i)
    s += " " + hex(Data[i]);
  bus(Obj)->Calls.push_back(s);
}

// Each test calls this from SetUp, so the guard keeps the class from being registered twice in one
// process.
void registerBus() {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_Class *cls = test::registerPlainClass<StubBus>("P2020StubSpiBus");
  static SpiBusIface table = {busRaise, busLower, busToMaster, busToSlave};
  vorn_addInterface(cls, "SpiBusIface", "vorn::SpiBusIface", &table, 0, "");
}

// Register offsets. The chip select modes lie four bytes apart from SPMODE0 on, so SPMODE3 is
// SPMODE0 + 0xC.
constexpr uint64_t SPMODE = 0x00, SPIE = 0x04, SPIM = 0x08, SPCOM = 0x0C,
                   SPITF = 0x10, SPIRF = 0x14, SPMODE0 = 0x20;

// The controller under test sits between StubBus, which lists the requests it makes, and StubIrq,
// which lists its interrupts. receive() and master()->lowerAlert() play the far end of the bus.
class ESPITest : public P2020Test {
protected:
  void SetUp() override {
    P2020Test::SetUp();
    registerBus();
    Spi = create("eSPI", "espi");
    Bus = stub<StubBus>("P2020StubSpiBus", "spibus");
    Irq = stub<StubIrq>("P2020StubIrq", "pic");
    connect(Spi, "spiBus", &Bus->Super, "SpiBusIface");
    connect(Spi, "irqCtrl", &Irq->Super, "IrqCtrlIface");
  }
  SpiMasterDeviceIface *master() {
    return static_cast<SpiMasterDeviceIface *>(
        vorn_getInterface(Spi, "MasterDeviceIface", 0));
  }
  void receive(std::vector<uint8_t> Bytes) {
    master()->spiMasterInSlaveOut(Spi, Bytes.data(), uint32_t(Bytes.size()));
  }
  /// Enabled, chip select 0 with 8-bit characters.
  void enable() {
    // Bit 31 enables the controller, and the rest is the reset value 0x100F, so the FIFO
    // thresholds stay as after reset.
    write(Spi, SPMODE, 0x8000100F);
    write(Spi, SPMODE0, 0x00070000);
  }

  vorn_Object *Spi = nullptr;
  StubBus *Bus = nullptr;
  StubIrq *Irq = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(ESPITest, ResetValuesAndWindow) {
  EXPECT_EQ(read(Spi, SPMODE), 0x0000100Fu);
  EXPECT_EQ(read(Spi, SPIE), 0x00200000u);
  EXPECT_EQ(read(Spi, SPMODE0 + 0xC), 0x00100000u) << "SPMODE3";
  EXPECT_EQ(read(Spi, SPCOM), 0u);
  EXPECT_EQ(logged("Read from write only register"), 1);
  write(Spi, SPIRF, 1);
  EXPECT_EQ(logged("Write to read only register"), 1);
  EXPECT_EQ(read(Spi, 0x18), 0u);
  EXPECT_EQ(logged("Invalid address 0x18, the mapping is incorrect"), 1);
  EXPECT_EQ(prop(Spi, "config.interrupt"), 43u);
  EXPECT_EQ(prop(Spi, "txFifo.size"), 32u);
}

TEST_F(ESPITest, CommandSendsTheFifoToTheSelectedChip) {
  enable();
  write(Spi, SPCOM, 3);
  // With a command active and the controller enabled, a write to the transmit FIFO is sent on at
  // once, which is why the FIFO is empty again below.
  write(Spi, SPITF, 0x9F000000);
  EXPECT_EQ(Bus->Calls, (Calls{"alert 0", "send cs0 skip 0 receive 4:",
                               "send cs0 skip 0 receive 4: 0x9f 0x0 0x0 0x0"}));
  // The mask keeps the free count (bits 21:16), empty (15) and not full (8): 0x20 free bytes give
  // 0x00200000, and the two flags add 0x8100.
  EXPECT_EQ(read(Spi, SPIE) & 0x003F8100u, 0x00208100u)
      << "empty, not full, 32 free";
  Bus->Calls.clear();
  // Chip 1 is asked for while the command for chip 0 is still open, so nothing reaches the bus.
  write(Spi, SPCOM, 0x40000000);
  EXPECT_EQ(Bus->Calls, Calls{}) << "a command is active";
  EXPECT_EQ(logged("Can not write a new command till the previous one is "
                   "not finished"),
            1);
}

TEST_F(ESPITest, DisabledWritesWaitForTheNextCommand) {
  write(Spi, SPMODE0, 0x00070000);
  // Disabled, the controller only stores the word. It leaves with the first command after
  // enabling, with no further write to SPITF.
  write(Spi, SPITF, 0x01020304);
  EXPECT_EQ(Bus->Calls, Calls{});
  EXPECT_EQ(prop(Spi, "txFifo.usage"), 4u);
  EXPECT_EQ((read(Spi, SPIE) >> 16) & 0x3F, 28u);
  write(Spi, SPMODE, 0x8000100F);
  // Chip 1, skip 2, length field 5: six bytes in all, of which 6 - 2 = 4 are received.
  write(Spi, SPCOM, 0x40000000 | (2 << 16) | 5);
  EXPECT_EQ(Bus->Calls,
            (Calls{"alert 1",
                   "send cs1 skip 2 receive 4: 0x1 0x2 0x3 0x4"}));
}

TEST_F(ESPITest, ReceivedBytesReadBackAndTheAlertEndsTheCommand) {
  enable();
  // Only command done is unmasked, so the received bytes raise nothing and the interrupt list
  // stays empty until the right alert arrives.
  write(Spi, SPIM, 1u << 14);
  write(Spi, SPCOM, 2);
  receive({0x11, 0x22, 0x33});
  EXPECT_EQ((read(Spi, SPIE) >> 24) & 0x3F, 3u);
  EXPECT_EQ(read(Spi, SPIRF), 0x00112233u);
  EXPECT_EQ(prop(Spi, "rxFifo.usage"), 0u);
  EXPECT_EQ(read(Spi, SPIE) & (1u << 9), 0u) << "receive FIFO empty";

  // The wrong chip neither raises the interrupt nor ends the command, so the alert for chip 0
  // below still counts.
  master()->lowerAlert(Spi, 2);
  EXPECT_EQ(logged("Received lower alert signal from a wrong device with "
                   "chip 2, while current communication is with 0"),
            1);
  EXPECT_EQ(Irq->Calls, Calls{});
  master()->lowerAlert(Spi, 0);
  EXPECT_EQ(Irq->Calls, Calls{"raise(43)"});
  EXPECT_NE(read(Spi, SPIE) & (1u << 14), 0u);
  // The alert has closed the command, so later bytes are refused.
  receive({1});
  EXPECT_EQ(logged("Receiving data but CS was not raised"), 1);
}

TEST_F(ESPITest, ReceiveFifoLimitsAndShortCharacters) {
  enable();
  // Replaces the 8-bit mode set by enable(). The length field is 4, so received bytes are shifted
  // by 7 - 4 = 3 and 0x01 reads back as 0x08.
  write(Spi, SPMODE0, 0x00040000); // five-bit characters
  write(Spi, SPCOM, 0);
  std::vector<uint8_t> many(40, 0x01);
  // 32 of the 40 bytes fit, and the other eight are lost under a single message.
  receive(many);
  EXPECT_EQ(logged("Some information will be lost"), 1);
  EXPECT_EQ(prop(Spi, "rxFifo.usage"), 32u);
  EXPECT_NE(read(Spi, SPIE) & (1u << 12), 0u) << "receive FIFO full";
  EXPECT_EQ(read(Spi, SPIRF), 0x08080808u) << "each byte shifted by 7 - L";
  EXPECT_EQ(read(Spi, SPIE) & (1u << 12), 0u);
  // The read took four bytes and this adds one, so 29 are waiting, still above the receive
  // threshold of 15 (the low bits of 0x100F). That keeps bit 13 set below.
  receive({2});
  write(Spi, SPMODE0, 0x00020000); // three bits: refused
  write(Spi, SPITF, 0);
  EXPECT_EQ(logged("Wrong character length = 3"), 1);
  // Of the bits checked, 15, 13 and 11 remain, which is 0xA800. Bit 12 is clear since the read
  // made room, and bit 14 is clear since no alert ended the command.
  write(Spi, SPIE, 0xFFFFFFFF);
  EXPECT_EQ(read(Spi, SPIE) & 0x0000FB00u, 0xA800u)
      << "bits 15:11 stay (transmit empty, receive above threshold, "
         "transmit below threshold); 9 and 8 clear";
}

TEST_F(ESPITest, WideCharactersRoundTrip) {
  enable();
  for (uint32_t order : {0u, 1u << 29}) {
    SCOPED_TRACE(order ? "msb first" : "lsb first");
    write(Spi, SPMODE0, 0x000B0000 | order); // twelve-bit characters
    Bus->Calls.clear();
    write(Spi, SPCOM, 3);
    write(Spi, SPITF, 0x0ABC0123);
    // The alert, the send without data caused by the command, and the send with the word.
    ASSERT_EQ(Bus->Calls.size(), 3u);
    const std::string &sent = Bus->Calls[2];
    std::vector<uint8_t> bytes;
    // Picks the bytes out of the recorded line. The header contains no "0x", so each match is a
    // data byte, and stoul stops at the space after it.
    for (size_t p = sent.find("0x"); p != std::string::npos;
         p = sent.find("0x", p + 1))
      bytes.push_back(uint8_t(std::stoul(sent.substr(p), nullptr, 16)));
    ASSERT_EQ(bytes.size(), 4u);
    if (order) {
      EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0A, 0xBC, 0x01, 0x23}));
    } else {
      // 0x0ABC goes out as its low byte 0xBC reversed to 0x3D, then 0x0A reversed to 0x50. In the
      // same way 0x0123 gives 0xC4 and 0x80.
      EXPECT_EQ(bytes, (std::vector<uint8_t>{0x3D, 0x50, 0xC4, 0x80}))
          << "low byte reversed, then the high part reversed";
    }
    // Feeding the sent bytes back must undo the ordering, so both rounds end with the word first
    // written.
    receive(bytes);
    EXPECT_EQ(read(Spi, SPIRF), 0x0ABC0123u);
    // Ends the command; otherwise the second round's write to SPCOM would be refused.
    master()->lowerAlert(Spi, 0);
  }
}

} // namespace
} // namespace p2020test::espi
} // namespace vorn

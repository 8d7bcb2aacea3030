//===- ESPIEventsTest.cpp - eSPI commands, FIFO levels and events ---------===//

#include "P2020TestSupport.h"

#include "vorn/SpiIface.h"

namespace vorn {
namespace p2020test {
namespace {

/// Records what the controller asks of its bus: "alert 0",
/// "send cs=0 skip=0 rx=4 9f 00 00 00".
struct StubSpiRecorder {
  // The callbacks cast the void pointer they are given straight to StubSpiRecorder, so this base
  // object has to stay the first member; otherwise the object address and the struct address would
  // differ.
  vorn_Object Super;
  std::vector<std::string> Calls;
};
void busRaise(void *Obj, uint8_t Cs) {
  static_cast<StubSpiRecorder *>(Obj)->Calls.push_back("alert " +
                                                  std::to_string(Cs));
}
void busLower(void *, uint8_t) {}
void busToMaster(void *, const uint8_t *, uint32_t) {}
// Puts one transfer into one line: the header first, then each data byte as two hex digits. A send
// with Length 0 ends after the rx number, which is how the tests tell a bare command from one that
// carries data.
void busToSlave(void *Obj, const uint8_t *Data, uint32_t Length, uint32_t Skip,
                uint8_t Cs, uint32_t Rx) {
  std::string s = "send cs=" + std::to_string(Cs) + " skip=" +
                  std::to_string(Skip) + " rx=" + std::to_string(Rx);
  for (uint32_t i = 0; i < Length; ++i) {
    // Room for exactly a space, two digits and the terminating zero.
    char b[4];
    std::snprintf(b, sizeof b, " %02x", Data[i]);
    s += b;
  }
  static_cast<StubSpiRecorder *>(Obj)->Calls.push_back(s);
}

// Wires the controller between a recording bus and a recording interrupt sink. Tests write
// registers on one side, play the slave through answer() and Master on the other, and compare what
// was recorded.
class ESPIEventsTest : public P2020Test {
protected:
  void SetUp() override {
    P2020Test::SetUp();
    // SetUp runs for each test while a class name is registered once per process, so the flag must
    // outlive the fixture.
    static bool registered = false;
    if (!registered) {
      registered = true;
      vorn_Class *c = test::registerPlainClass<StubSpiRecorder>("P2020StubSpiRecorder");
      // Only the address of this table is handed over, so it needs static storage to stay valid
      // after SetUp returns.
      static vorn::SpiBusIface iface = {busRaise, busLower, busToMaster,
                                        busToSlave};
      vorn_addInterface(c, "SpiBusIface", "vorn::SpiBusIface", &iface, 0, "");
    }
    Spi = create("eSPI", "spi");
    Bus = stub<StubSpiRecorder>("P2020StubSpiRecorder", "bus");
    Irq = stub<StubIrq>("P2020StubIrq", "pic");
    connect(Spi, "spiBus", &Bus->Super, "SpiBusIface");
    connect(Spi, "irqCtrl", &Irq->Super, "IrqCtrlIface");
    Master = static_cast<vorn::SpiMasterDeviceIface *>(
        vorn_getInterface(Spi, "MasterDeviceIface", 0));
  }
  // Plays the slave: the bytes enter the controller by the call the bus would make for incoming
  // data.
  void answer(std::vector<uint8_t> Bytes) {
    Master->spiMasterInSlaveOut(Spi, Bytes.data(), uint32_t(Bytes.size()));
  }
  vorn_Object *Spi = nullptr;
  StubSpiRecorder *Bus = nullptr;
  StubIrq *Irq = nullptr;
  vorn::SpiMasterDeviceIface *Master = nullptr;
};

constexpr uint32_t Enable = 0x80000000;

TEST_F(ESPIEventsTest, ResetValuesAndWriteOnlyRegisters) {
  const struct {
    uint32_t Offset, Value;
  } cases[] = {{0x00, 0x0000100F}, {0x04, 0x00200000}, {0x08, 0},
               {0x20, 0x00100000}, {0x2C, 0x00100000}};
  for (const auto &c : cases)
    EXPECT_EQ(read(Spi, c.Offset), c.Value) << hex(c.Offset);
  // Both write-only registers read as zero and each read logs, which gives the count of 2 below.
  EXPECT_EQ(read(Spi, 0x0C), 0u);
  EXPECT_EQ(read(Spi, 0x10), 0u);
  EXPECT_EQ(logged("Read from write only register"), 2);
  EXPECT_EQ(read(Spi, 0x18), 0u);
  EXPECT_EQ(logged("Invalid address 0x18, the mapping is incorrect"), 1);
}

TEST_F(ESPIEventsTest, CommandThenReadIdentification) {
  write(Spi, 0x00, Enable | 0x100F);
  write(Spi, 0x20, 0x00070000); // chip select 0: 8-bit characters
  // The low bits hold the transfer length minus one, so 3 asks for 4 bytes. The transmit FIFO is
  // still empty, yet the alert and a send without data go out at once.
  write(Spi, 0x0C, 3);
  EXPECT_EQ(Bus->Calls,
            (std::vector<std::string>{"alert 0", "send cs=0 skip=0 rx=4"}));
  write(Spi, 0x10, 0x9F000000);
  EXPECT_EQ(Bus->Calls.back(), "send cs=0 skip=0 rx=4 9f 00 00 00");
  // One byte fewer than the four requested, so the checks below cover a partly filled word: count
  // 3 in bits 29:24, and the data right-aligned as 0x00112233.
  answer({0x11, 0x22, 0x33});
  EXPECT_EQ((read(Spi, 0x04) >> 24) & 0x3F, 3u);
  EXPECT_NE(read(Spi, 0x04) & (1u << 9), 0u);
  EXPECT_EQ(read(Spi, 0x14), 0x00112233u);
  EXPECT_EQ(read(Spi, 0x04) & (1u << 9), 0u) << "receive FIFO empty";
  EXPECT_EQ(prop(Spi, "rxFifo.usage"), 0u);
  // The command ends when the bus lowers the alert for the same chip, not when the bytes have
  // arrived.
  Master->lowerAlert(Spi, 0);
  EXPECT_NE(read(Spi, 0x04) & (1u << 14), 0u) << "command done";
}

TEST_F(ESPIEventsTest, CommandWhileActiveChangesNothing) {
  write(Spi, 0x00, Enable);
  write(Spi, 0x24, 0x00070000);
  // The top two bits select the chip: 0x40000007 means chip 1, and 0x80000001 below means chip 2.
  write(Spi, 0x0C, 0x40000007); // chip select 1
  size_t calls = Bus->Calls.size();
  write(Spi, 0x0C, 0x80000001);
  EXPECT_EQ(Bus->Calls.size(), calls);
  EXPECT_EQ(prop(Spi, "chipType"), 1u);
  // An alert for another chip is logged and otherwise ignored, so the command for chip 1 stays
  // active and the next write to 0x0C is dropped too.
  Master->lowerAlert(Spi, 2);
  EXPECT_EQ(logged("Received lower alert signal from a wrong device with chip "
                   "2, while current communication is with 1"),
            1);
  write(Spi, 0x0C, 0x80000001);
  EXPECT_EQ(Bus->Calls.size(), calls) << "still active";
  Master->lowerAlert(Spi, 1);
  write(Spi, 0x0C, 0x80000001);
  EXPECT_EQ(Bus->Calls.back(), "send cs=2 skip=0 rx=2");
}

TEST_F(ESPIEventsTest, DisabledControllerOnlyFillsTheFifo) {
  // The mode comes before the data because the character length is checked when a word is written
  // to the transmit FIFO.
  write(Spi, 0x20, 0x00070000);
  write(Spi, 0x10, 0x01020304);
  EXPECT_TRUE(Bus->Calls.empty());
  EXPECT_EQ(prop(Spi, "txFifo.usage"), 4u);
  // Bits 21:16 count the free bytes: 32 - 4 = 28.
  EXPECT_EQ((read(Spi, 0x04) >> 16) & 0x3F, 28u) << "free bytes";
  EXPECT_EQ(read(Spi, 0x04) & (1u << 15), 0u) << "not empty";
  write(Spi, 0x00, Enable | 0x100F);
  // The length field 5 stands for six bytes in all. Two of them are skipped, which leaves rx = 6 -
  // 2 = 4.
  write(Spi, 0x0C, 0x00020005); // skip 2, six bytes
  EXPECT_EQ(Bus->Calls.back(), "send cs=0 skip=2 rx=4 01 02 03 04");
  EXPECT_NE(read(Spi, 0x04) & (1u << 15), 0u) << "empty after the flush";
  EXPECT_EQ((read(Spi, 0x04) >> 16) & 0x3F, 32u);
}

TEST_F(ESPIEventsTest, CharacterLengths) {
  // The length field in bits 19:16 is the character length minus one. Transmitted bytes go out
  // unchanged, while received ones are shifted left by 7 minus that field: with field 3 the shift
  // is 4, so 0x01 and 0x02 read back as 0x1020.
  const struct {
    uint32_t Mode;
    uint32_t Written;
    const char *Sent;
    std::vector<uint8_t> Answer;
    uint32_t Read;
  } cases[] = {
      {0x00070000, 0xA1B2C3D4, " a1 b2 c3 d4", {0x11, 0x22}, 0x1122},
      {0x00030000, 0x01020304, " 01 02 03 04", {0x01, 0x02}, 0x1020},
  };
  for (const auto &c : cases) {
    resetDevice(Spi);
    Bus->Calls.clear();
    write(Spi, 0x00, Enable | 0x100F);
    write(Spi, 0x20, c.Mode);
    write(Spi, 0x0C, 3);
    write(Spi, 0x10, c.Written);
    EXPECT_EQ(Bus->Calls.back(), std::string("send cs=0 skip=0 rx=4") + c.Sent)
        << hex(c.Mode);
    answer(c.Answer);
    EXPECT_EQ(read(Spi, 0x14), c.Read) << hex(c.Mode);
    Master->lowerAlert(Spi, 0);
  }
  resetDevice(Spi);
  // Field 2 means three bits, which is refused: the word is dropped, and the message gives the
  // length, not the field.
  write(Spi, 0x20, 0x00020000);
  Log.clear();
  write(Spi, 0x10, 1);
  EXPECT_EQ(logged("Wrong character length = 3"), 1);
  EXPECT_EQ(prop(Spi, "txFifo.usage"), 0u);
}

TEST_F(ESPIEventsTest, FifoLevelsAndInterrupts) {
  // Unmasks receive FIFO full (12), above threshold (13) and command done (14).
  write(Spi, 0x08, (1u << 12) | (1u << 13) | (1u << 14));
  setProp(Spi, "config.interrupt", 43);
  write(Spi, 0x00, Enable | 0x1004); // receive threshold 4
  write(Spi, 0x20, 0x00070000);
  write(Spi, 0x0C, 0x1F);
  std::vector<uint8_t> many(40, 0x5A);
  answer({1, 2, 3, 4, 5});
  EXPECT_NE(read(Spi, 0x04) & (1u << 13), 0u) << "above threshold";
  // Five bytes are already waiting, so 27 of these 40 fit and 13 are lost. The loss is logged once
  // for the call, not once per byte.
  answer(many);
  EXPECT_EQ(logged("Some information will be lost cause received data size "
                   "is bigger then maximum fifo size"),
            1);
  EXPECT_EQ(prop(Spi, "rxFifo.usage"), 32u);
  EXPECT_NE(read(Spi, 0x04) & (1u << 12), 0u) << "full";
  // With no room at all a different message appears, and the stored bytes stay as they were: the
  // next read still returns the oldest four.
  answer({9});
  EXPECT_EQ(logged("Can not receive data cause Rx fifo is full"), 1);
  EXPECT_EQ(read(Spi, 0x14), 0x01020304u);
  EXPECT_EQ(read(Spi, 0x04) & (1u << 12), 0u) << "a read clears full";
  uint32_t kept = uint32_t(read(Spi, 0x04)) & 0xF800u;
  EXPECT_NE(kept, 0u);
  // Ones clear event bits such as bit 9, but bits 15:11 keep their values through the write.
  write(Spi, 0x04, 0xFFFFFFFF);
  EXPECT_EQ(read(Spi, 0x04) & 0xF800u, kept) << "bits 15:11 stay";
  EXPECT_EQ(read(Spi, 0x04) & (1u << 9), 0u) << "written ones clear";
  Master->lowerAlert(Spi, 0);
  // Raises: above threshold (each byte past 4 while masked), full, full
  // again, command done; each raise with the configured number.
  ASSERT_FALSE(Irq->Calls.empty());
  // This loop would pass on an empty list, hence the assertion before it.
  for (const std::string &c : Irq->Calls)
    EXPECT_EQ(c, "raise(43)");
  EXPECT_NE(read(Spi, 0x04) & (1u << 14), 0u);
}

TEST_F(ESPIEventsTest, ReceiveWithoutCommandOrInTransmitOnlyMode) {
  // No command is active yet, so the byte is refused with a message.
  answer({1});
  EXPECT_EQ(logged("Receiving data but CS was not raised"), 1);
  write(Spi, 0x00, Enable | 0x08000000);
  write(Spi, 0x20, 0x00070000);
  write(Spi, 0x0C, 0);
  // A command is active this time, but the mode bit 0x08000000 makes the controller drop the byte
  // without storing it, so the read below finds an empty FIFO.
  answer({1});
  EXPECT_EQ(prop(Spi, "rxFifo.usage"), 0u);
  EXPECT_EQ(read(Spi, 0x14, 0), 0u);
  EXPECT_EQ(logged("Can not read from empty fifo"), 1);
}

} // namespace
} // namespace p2020test
} // namespace vorn

//===- DUARTTest.cpp - One DUART channel -----------------------------------===//

#include "P2020TestSupport.h"

namespace vorn {
namespace p2020test {
namespace {

// Exercises one DUART channel between a stub serial peer, a stub interrupt controller and a core
// that supplies the time. Bytes for the receiver enter through the UART's own serial interface by
// way of receive(), and transmitted bytes collect in the peer with their arrival times.
// Transmission needs advance() on the core unless the immediate mode is on. Reads can change
// state, since reading offset 0 takes a byte out of the receiver.
class DUARTTest : public P2020Test {
protected:
  void SetUp() override {
    P2020Test::SetUp();
    Core0 = core("cpu0");
    Uart = create("DUART", "uart0");
    Peer = stub<StubSerial>("P2020StubSerial", "term");
    // The peer stamps bytes with the same time source that drives the UART, which makes the times
    // in TransmitTiming comparable.
    Peer->Clock = Core0->ts();
    Irq = stub<StubIrq>("P2020StubIrq", "pic");
    vorn_setTimeSource(Uart, Core0->ts());
    connect(Uart, "tx", &Peer->Super, "SerialIface");
    connect(Uart, "irqCtrl", &Irq->Super, "IrqCtrlIface");
    Rx = static_cast<vorn_SerialIface *>(
        vorn_getInterface(Uart, "UartIface", 0));
  }
  void receive(uint8_t B) { Rx->write(Uart, B); }
  std::vector<uint8_t> sent() const {
    std::vector<uint8_t> out;
    for (auto &b : Peer->Bytes)
      out.push_back(b.first);
    return out;
  }

  StubCore *Core0 = nullptr;
  vorn_Object *Uart = nullptr;
  StubSerial *Peer = nullptr;
  StubIrq *Irq = nullptr;
  vorn_SerialIface *Rx = nullptr;
};

TEST_F(DUARTTest, ResetValuesAndDivisorLatch) {
  EXPECT_EQ(read8(Uart, 5), 0x60);
  EXPECT_EQ(read8(Uart, 2), 0x01);
  EXPECT_EQ(read8(Uart, 0x10), 0x01);
  // Bit 0x80 of the line control register turns offsets 0 and 1 into the divisor latch; the byte
  // written there must not reach the peer. Clearing the bit makes offset 0 the data register
  // again.
  write8(Uart, 3, 0x80);
  write8(Uart, 0, 0x1B);
  write8(Uart, 1, 0x00);
  EXPECT_EQ(prop(Uart, "UDLB"), 0x1Bu);
  EXPECT_EQ(read8(Uart, 0), 0x1B);
  advance(Core0, 1000);
  EXPECT_TRUE(Peer->Bytes.empty());
  write8(Uart, 3, 0x03);
  write8(Uart, 0, 'A');
  advance(Core0, 10);
  EXPECT_EQ(sent(), std::vector<uint8_t>{'A'});
}

TEST_F(DUARTTest, FifoControlTable) {
  struct Case {
    uint8_t Fcr;
    uint8_t Trigger, Uiir; ///< UIIR shows FEN in bits 7:6
  } cases[] = {
      {0xC7, 14, 0xC1}, {0x87, 8, 0xC1}, {0x47, 4, 0xC1},
      {0x07, 1, 0xC1},  {0xC6, 14, 0x01},
  };
  // The trigger levels come from the top two bits of the control value: 3, 2, 1 and 0 give 14, 8,
  // 4 and 1. Bit 0 enables the FIFOs; in the last row it is clear, and the level is stored all the
  // same.
  setProp(Uart, "config.fifoSize", 16);
  for (const Case &c : cases) {
    SCOPED_TRACE(hex(c.Fcr));
    // Puts a byte into the FIFO so that the clear requested by bit 0x02 has something to remove.
    receive('x');
    write8(Uart, 2, c.Fcr);
    EXPECT_EQ(prop(Uart, "rxTriggerLevel"), c.Trigger);
    EXPECT_EQ(read8(Uart, 2), c.Uiir);
    EXPECT_EQ(prop(Uart, "rxFifo.usage"), 0u) << "emptied";
    if (c.Uiir & 0xC0) {
      EXPECT_EQ(read8(Uart, 5) & 1, 0) << "no data ready";
    }
  }
}

TEST_F(DUARTTest, OverrunKeepsTheFifoSize) {
  setProp(Uart, "config.fifoSize", 16);
  for (int i = 0; i < 20; ++i)
    receive(uint8_t('a' + i));
  EXPECT_EQ(prop(Uart, "rxFifo.usage"), 16u);
  EXPECT_EQ(read8(Uart, 5) & 0x03, 0x03) << "DR and OE";
  std::string got;
  for (int i = 0; i < 16; ++i)
    got += char(read8(Uart, 0));
  // 15 bytes from 'a' to 'o' survive, and the 20th, 't', sits in the last place.
  EXPECT_EQ(got, "abcdefghijklmnot") << "the last byte replaced the 16th";
  EXPECT_EQ(read8(Uart, 5) & 1, 0);
  read8(Uart, 0);
  EXPECT_EQ(logged("Trying to pop from empty fifo!"), 1);
}

TEST_F(DUARTTest, RestoredFifoFieldsStayInsideTheRing) {
  // The ring's fields are properties, restored as a snapshot gives them: a
  // size that is no power of two within the room counts as one byte, and
  // a start beyond it wraps.
  setProp(Uart, "config.fifoSize", 16);
  receive('a');
  receive('b');
  setProp(Uart, "rxFifo.size", 200);
  setProp(Uart, "rxFifo.start", 250);
  EXPECT_EQ(read8(Uart, 0), 'a');
  receive('c');
  EXPECT_EQ(prop(Uart, "rxFifo.data", 0), uint64_t('c'));
  // Size 0 also counts as one byte. With usage forced back to 1, the read returns the byte still
  // lying in slot 0.
  setProp(Uart, "rxFifo.size", 0);
  setProp(Uart, "rxFifo.usage", 1);
  EXPECT_EQ(read8(Uart, 0), 'c');
}

TEST_F(DUARTTest, ReceiveWithoutFifos) {
  receive('1');
  EXPECT_EQ(read8(Uart, 0x10) & 1, 0) << "RXRDY asserted (low)";
  // Without FIFOs there is room for one byte, so this one replaces '1' and sets the overrun bit.
  receive('2');
  EXPECT_EQ(read8(Uart, 5) & 0x03, 0x03);
  EXPECT_EQ(read8(Uart, 0), '2');
  EXPECT_EQ(read8(Uart, 5) & 1, 0);
  EXPECT_EQ(logged("receiving 0x32 ('2')"), 1);
}

TEST_F(DUARTTest, TransmitTiming) {
  setProp(Uart, "config.clockDivider", 100);
  setProp(Uart, "config.fifoSize", 16);
  // All three are written at time 0 and leave one after another, each taking the 100 ticks of the
  // divider.
  for (uint8_t b : {'x', 'y', 'z'})
    write8(Uart, 0, b);
  advance(Core0, 1000);
  ASSERT_EQ(Peer->Bytes.size(), 3u);
  EXPECT_EQ(Peer->Bytes[0].second, 100);
  EXPECT_EQ(Peer->Bytes[1].second, 200);
  EXPECT_EQ(Peer->Bytes[2].second, 300);
  EXPECT_EQ(read8(Uart, 5) & 0x60, 0x60);

  // Without FIFOs the third write replaces the second.
  resetDevice(Uart);
  // '1' is already being sent when '2' arrives, so '2' waits in the single holding place and '3'
  // overwrites it.
  Peer->Bytes.clear();
  for (uint8_t b : {'1', '2', '3'})
    write8(Uart, 0, b);
  advance(Core0, 1000);
  EXPECT_EQ(sent(), (std::vector<uint8_t>{'1', '3'}));

  // Immediate mode delivers during the write.
  Peer->Bytes.clear();
  setProp(Uart, "config.infiniteUartSpeed", 1);
  write8(Uart, 0, 'i');
  // No advance() in between: the byte has to be there when the write returns.
  EXPECT_EQ(sent(), std::vector<uint8_t>{'i'});
}

TEST_F(DUARTTest, InterruptIdentification) {
  setProp(Uart, "config.interrupt", 7);
  // The transmitter is already empty, so enabling this interrupt raises it at once.
  write8(Uart, 1, 0x02); // THR empty
  EXPECT_EQ(read8(Uart, 2), 0x02);
  EXPECT_EQ(Irq->Calls, std::vector<std::string>{"raise(7)"});
  Irq->Calls.clear();
  write8(Uart, 1, 0x01); // received data
  EXPECT_EQ(read8(Uart, 2), 0x01);
  receive('q');
  EXPECT_EQ(read8(Uart, 2), 0x06) << "received data shares the line id";
  EXPECT_EQ(Irq->Calls, std::vector<std::string>{"raise(7)"});
  EXPECT_EQ(logged("Raising interrupt: 7"), 1);
  read8(Uart, 0);
  EXPECT_EQ(read8(Uart, 2), 0x01);
  // Trigger level 4: three bytes do not interrupt.
  setProp(Uart, "config.fifoSize", 16);
  // Enables the FIFOs with trigger level 4 and without a clear bit. The identification then
  // carries 0xC0 on top: 0xC1 while nothing is pending, 0xC6 once the fourth byte arrives.
  write8(Uart, 2, 0x41);
  for (uint8_t b : {'a', 'b', 'c'})
    receive(b);
  EXPECT_EQ(read8(Uart, 2), 0xC1);
  receive('d');
  EXPECT_EQ(read8(Uart, 2), 0xC6);
}

TEST_F(DUARTTest, BadAccessesAndSettings) {
  write8(Uart, 5, 0);
  EXPECT_EQ(logged("Line status register (ULSR) is not writable"), 1);
  write8(Uart, 0x10, 0);
  EXPECT_EQ(logged("DMA status register (UDSR) is not writable"), 1);
  // A refused size leaves the value passed in as it was.
  EXPECT_EQ(read(Uart, 5, 0x1234, 2), 0x1234u);
  EXPECT_EQ(logged("register (offset = 0x5) read of invalid  size (2)"), 1);
  write(Uart, 0, 'w', 1);
  EXPECT_EQ(logged("register (offset = 0x0) write of invalid size (1)"), 1);
  EXPECT_TRUE(Peer->Bytes.empty());
  EXPECT_EQ(read8(Uart, 0x20), 0);
  setProp(Uart, "config.fifoSize", 3);
  EXPECT_EQ(logged("invalid fifo size 3 (valid: 1, 2, 4, 8, 16, 32)"), 1);
  // An invalid setting is not rounded to a valid one; the property keeps its former value, and so
  // does the interrupt number below.
  EXPECT_EQ(prop(Uart, "config.fifoSize"), 1u);
  setProp(Uart, "config.interrupt", 31);
  EXPECT_EQ(prop(Uart, "config.interrupt"), 2u);
  // With the divisor latch open, a write to offset 2 does not reach FIFO control but is refused
  // with a message.
  write8(Uart, 3, 0x80);
  write8(Uart, 2, 1);
  EXPECT_EQ(logged("DUART concurrent write enable is not supported."), 1);
  // After reset with a FIFO size of 16 the port runs without FIFOs.
  setProp(Uart, "config.fifoSize", 16);
  resetDevice(Uart);
  EXPECT_EQ(read8(Uart, 2), 0x01);
  EXPECT_EQ(prop(Uart, "rxFifo.size"), 16u);
}

} // namespace
} // namespace p2020test
} // namespace vorn

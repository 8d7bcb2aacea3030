//===- ApbUartTest.cpp - Character timing, FIFOs and interrupts -----------===//

#include "GrlibTestSupport.h"

#include "vorn/Snapshot.h"

#include <cstdio>
#include <cstdlib>

namespace vorn {
namespace grlibtest::apb_uart {
namespace {

// Checks an ApbUart in simulated time: how long a character takes, what its FIFOs do when full or
// empty, when it interrupts, and what resets and snapshots keep. The stub processor is both clock
// and interrupt controller, and the stub serial port notes each byte with its time of arrival. A
// test writes registers, moves time with advance() and compares the recorded pairs. A written byte
// goes through the transmit FIFO into the shift register and reaches the peer one character time
// later. Bytes for the receiver enter through receive().
enum : uint64_t { Data = 0x0, Status = 0x4, Control = 0x8, ScalerReg = 0xC };
// Masks for the control register, combined with OR when a test writes it. FA is different: it
// reads back set once the FIFO size is above 1, and writes do not change it.
enum : uint32_t {
  RE = 1,
  TE = 2,
  RI = 4,
  TI = 8,
  PE = 32,
  TF = 1u << 9,
  RF = 1u << 10,
  SI = 1u << 14,
  FA = 1u << 31
};
enum : uint32_t { DR = 1, TS = 2, TFE = 4, OV = 16 };

using Bytes = std::vector<std::pair<uint8_t, int64_t>>;

class ApbUartTest : public GrlibTest {
protected:
  // Rows of a table call this again after vorn_objsysClearObjects(), which makes the three
  // pointers stale. A FifoSize of 1 means no FIFO.
  void build(unsigned FifoSize) {
    Uart = create("ApbUart", "uart0");
    Cpu = cpu("cpu0");
    Peer = serial("console0");
    // The peer stamps bytes with the same clock that drives the UART, so a recorded time can be
    // compared with a number of cycles.
    Peer->Clock = &Cpu->Head.Super;
    vorn_setTimeSource(Uart, &Cpu->Head.Super);
    setProp(Uart, "config.fifoSize", FifoSize);
    ASSERT_EQ(vorn_connect(Uart, "tx", &Peer->Super, "SerialIface"), 0);
    ASSERT_EQ(vorn_connect(Uart, "irqCtrl", &Cpu->Head.Super.Super, "IrqIface"), 0);
  }
  // Plays the part of the peer sending a byte. It depends on the tx connection, which also gives
  // the peer its way back to the UART.
  void receive(uint8_t Byte) {
    ASSERT_NE(Peer->Uart.Obj, nullptr); // connected back through the port
    static_cast<vorn_SerialIface *>(Peer->Uart.Iface)->write(Peer->Uart.Obj,
                                                             Byte);
  }
  uint64_t status() { return read(Uart, Status); }

  vorn_Object *Uart = nullptr;
  StubCpu *Cpu = nullptr;
  StubSerial *Peer = nullptr;
};

// A character takes (scaler + 1) * divider * 80 cycles, or 88 in place of 80 with parity. In the
// last row 0x10000001 * 80 exceeds 32 bits; cut to 32 bits it would be 80 again and look like
// scaler 0.
TEST_F(ApbUartTest, CharacterTimeTable) {
  struct Case {
    const char *Name;
    uint32_t Scaler, Parity, Divider;
    int64_t Expected;
  } cases[] = {
      {"scaler 0", 0, 0, 1, 80},
      {"parity", 0, PE, 1, 88},
      {"scaler 1", 1, 0, 1, 160},
      {"divider 2", 0, 0, 2, 160},
      {"divider 0 counts as 1", 0, 0, 0, 80},
      {"large scaler does not wrap", 0x10000000, 0, 1, 0x10000001ll * 80},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build(1);
    setProp(Uart, "config.clockDivider", c.Divider);
    write(Uart, ScalerReg, c.Scaler);
    write(Uart, Control, TE | c.Parity);
    write(Uart, Data, 'x');
    // Stopping one cycle short and then taking one more pins the time exactly, not just as an
    // upper limit.
    advance(Cpu, c.Expected - 1);
    EXPECT_TRUE(Peer->Bytes.empty());
    advance(Cpu, 1);
    EXPECT_EQ(Peer->Bytes, (Bytes{{'x', c.Expected}}));
    vorn_objsysClearObjects();
  }
}

TEST_F(ApbUartTest, CharacterTimesBeyond64BitsSaturate) {
  build(1);
  // 2^32 * 80 * (2^32 - 1) cycles wrap in 64 bits to a negative delay,
  // which would send the byte at once.
  setProp(Uart, "config.clockDivider", 0xFFFFFFFFu);
  write(Uart, ScalerReg, 0xFFFFFFFFu);
  write(Uart, Control, TE);
  write(Uart, Data, 'x');
  // Even 2^50 cycles pass without a delivery, so the capped delay has to lie beyond that.
  advance(Cpu, int64_t(1) << 50);
  EXPECT_TRUE(Peer->Bytes.empty());
}

TEST_F(ApbUartTest, WithoutAClockOrWithAFifoSizeSetByHandNothingBreaks) {
  Uart = create("ApbUart", "uart0");
  Peer = serial("console0");
  ASSERT_EQ(vorn_connect(Uart, "tx", &Peer->Super, "SerialIface"), 0);
  write(Uart, Control, TE | RE);
  write(Uart, Data, 'a'); // no time source: the character takes no time
  write(Uart, Data, 'b');
  ASSERT_EQ(Peer->Bytes.size(), 2u);
  EXPECT_EQ(Peer->Bytes[1].first, 'b');

  // A ring size that is no power of two up to 32 counts as no FIFO.
  setProp(Uart, "rxFifo.size", 3);
  for (char c : {'x', 'y', 'z'})
    receive(uint8_t(c));
  // With a single place, z has replaced x and y, so one byte is left and it is the newest.
  EXPECT_EQ(prop(Uart, "rxFifo.usage"), 1u);
  EXPECT_EQ(read(Uart, Data), uint64_t('z'));
}

TEST_F(ApbUartTest, ThreeBytesOneCharacterTimeApart) {
  build(8);
  write(Uart, Control, TE);
  for (char c : {'a', 'b', 'c'})
    write(Uart, Data, uint8_t(c));
  EXPECT_EQ(status() & (TS | TFE), 0u);
  // The first byte went straight to the shift register, so the count in bits 25:20 is 2 and not 3.
  EXPECT_EQ((status() >> 20) & 0x3F, 2u);
  advance(Cpu, 80);
  // At 80 the first byte is out, the second is being shifted and the third still waits in the
  // FIFO.
  EXPECT_EQ(status() & TFE, 0u);
  advance(Cpu, 80);
  EXPECT_EQ(status() & (TS | TFE), TFE); // the third is in the shift register
  advance(Cpu, 80);
  EXPECT_EQ(status() & (TS | TFE), TS | TFE);
  EXPECT_EQ(Peer->Bytes, (Bytes{{'a', 80}, {'b', 160}, {'c', 240}}));
}

TEST_F(ApbUartTest, TransmitFifoTable) {
  struct Case {
    const char *Name;
    unsigned FifoSize;
    std::string Written;
    std::string Delivered;
  } cases[] = {
      {"a full FIFO replaces its newest byte", 4, "ABCDEF", "ABCDF"},
      {"no FIFO: the waiting byte is replaced", 1, "ABC", "AC"},
      {"room enough", 8, "ABCDEF", "ABCDEF"},
  };
  // With four places, A is in the shift register and B to E fill the FIFO, so F overwrites E.
  // Without a FIFO, B is the one byte waiting and C overwrites it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build(c.FifoSize);
    write(Uart, Control, TE);
    for (char ch : c.Written)
      write(Uart, Data, uint8_t(ch));
    // Ten character times are enough for the longest row, which needs six.
    advance(Cpu, 80 * 10);
    std::string got;
    for (auto &b : Peer->Bytes)
      got += char(b.first);
    EXPECT_EQ(got, c.Delivered);
    vorn_objsysClearObjects();
  }
}

// The bytes are stored, as the usage of 2 shows, but the status register does not reveal them
// while the transmitter is off.
TEST_F(ApbUartTest, DisabledTransmitterKeepsBytesAndStatus) {
  build(4);
  uint64_t before = status();
  write(Uart, Data, 'a');
  write(Uart, Data, 'b');
  advance(Cpu, 1000);
  EXPECT_TRUE(Peer->Bytes.empty());
  EXPECT_EQ(status(), before);
  EXPECT_EQ(prop(Uart, "txFifo.usage"), 2u);
}

TEST_F(ApbUartTest, SwitchingTheTransmitterOffAndOnLosesNoByte) {
  build(4);
  write(Uart, Control, TE);
  write(Uart, Data, 'a');
  write(Uart, Data, 'b');
  advance(Cpu, 40);
  write(Uart, Control, 0); // 'a' is cut off in the shift register
  advance(Cpu, 60);
  EXPECT_TRUE(Peer->Bytes.empty());
  // The time is now 100, and the byte cut off at 40 starts over with a full character time: it
  // arrives at 180 and the next one at 260.
  write(Uart, Control, TE);
  advance(Cpu, 200);
  EXPECT_EQ(Peer->Bytes, (Bytes{{'a', 180}, {'b', 260}}));

  // Switched off between characters, the next data write starts again.
  write(Uart, Control, 0);
  write(Uart, Data, 'c');
  write(Uart, Control, TE);
  // Enabling alone did not start the byte stored while the transmitter was off; this write does,
  // and the older byte still goes first.
  write(Uart, Data, 'd');
  advance(Cpu, 200);
  ASSERT_EQ(Peer->Bytes.size(), 4u);
  EXPECT_EQ(Peer->Bytes[2].first, 'c');
  EXPECT_EQ(Peer->Bytes[3].first, 'd');
}

// The byte leaves before the write returns, so its time is 0, both status bits are set at once and
// the interrupt falls in the same cycle.
TEST_F(ApbUartTest, InfiniteSpeedSendsDuringTheWrite) {
  build(4);
  setProp(Uart, "config.infiniteUartSpeed", 1);
  write(Uart, Control, TE | TI);
  write(Uart, Data, 'z');
  EXPECT_EQ(Peer->Bytes, (Bytes{{'z', 0}}));
  EXPECT_EQ(status() & (TS | TFE), TS | TFE);
  EXPECT_EQ(Cpu->RaisedAt, (std::vector<std::pair<unsigned, int64_t>>{{2, 0}}));
}

TEST_F(ApbUartTest, TransmitterInterrupts) {
  struct Case {
    const char *Name;
    uint32_t Enables;
    std::vector<int64_t> RaisedAt;
  } cases[] = {
      // On the write that moves the only byte out of the FIFO, then when the
      // event takes the last byte out.
      {"FIFO empty", TI, {0, 80}},
      {"shift register empty", SI, {160}},
  };
  // The first byte enters the shift register at 0 and leaves the FIFO empty; the second does the
  // same at 80. The shift register itself runs empty once, when the second byte is out at 160.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build(4);
    write(Uart, Control, TE | c.Enables);
    write(Uart, Data, 'a');
    write(Uart, Data, 'b');
    advance(Cpu, 400);
    std::vector<int64_t> at;
    // Each entry pairs the interrupt number, 2 by default, with the time it was raised.
    for (auto &r : Cpu->RaisedAt) {
      EXPECT_EQ(r.first, 2u);
      at.push_back(r.second);
    }
    EXPECT_EQ(at, c.RaisedAt);
    vorn_objsysClearObjects();
  }
}

TEST_F(ApbUartTest, ReceiveFifoTable) {
  struct Case {
    const char *Name;
    unsigned FifoSize;
    uint32_t Enables;
    std::string Received;
    size_t Interrupts;
    bool Overrun;
    std::string ReadBack;
  } cases[] = {
      {"interrupt on the first byte only", 4, RI, "ab", 1, false, "ab"},
      {"full FIFO: overrun, newest replaced, interrupt", 4, RI, "abcde", 2,
       true, "abce"},
      {"no FIFO: replaced without overrun or interrupt", 1, RI, "ab", 1, false,
       "b"},
      {"FIFO interrupt at half-full", 4, RF, "abc", 2, false, "abc"},
      {"no interrupt enabled", 4, 0, "abc", 0, false, "abc"},
  };
  // In the overrun row a to d fill the FIFO, then e replaces d and raises the second interrupt
  // after the one for a. In the half-full row the second and the third byte each raise one,
  // because the FIFO holds two or more after both.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build(c.FifoSize);
    write(Uart, Control, RE | c.Enables);
    for (char ch : c.Received)
      receive(uint8_t(ch));
    EXPECT_EQ(Cpu->RaisedAt.size(), c.Interrupts);
    // Checked before the loop below drains the FIFO.
    EXPECT_EQ((status() & OV) != 0, c.Overrun);
    std::string got;
    while (status() & DR)
      got += char(read(Uart, Data));
    EXPECT_EQ(got, c.ReadBack);
    vorn_objsysClearObjects();
  }
}

// Reading while empty must not move the ring: the usage stays 0, and the next byte received is the
// next one read.
TEST_F(ApbUartTest, EmptyReceiveFifoNeverUnderflows) {
  build(4);
  write(Uart, Control, RE);
  read(Uart, Data);
  read(Uart, Data);
  EXPECT_EQ(prop(Uart, "rxFifo.usage"), 0u);
  EXPECT_EQ(status() & DR, 0u);
  receive('q');
  EXPECT_EQ(read(Uart, Data), uint64_t('q'));
}

TEST_F(ApbUartTest, DisabledReceiverDropsTheByteWithAWarning) {
  build(4);
  receive('a');
  EXPECT_EQ(line("receiver not enabled").Level, voLL_Warning);
  EXPECT_EQ(prop(Uart, "rxFifo.usage"), 0u);
}

TEST_F(ApbUartTest, FifoSizeAndInterruptSettings) {
  build(1);
  EXPECT_EQ(read(Uart, Control) & FA, 0u);
  setProp(Uart, "config.fifoSize", 3);
  EXPECT_EQ(line("invalid fifo size 3 (valid: 1, 2, 4, 8, 16, 32)").Level,
            voLL_Error);
  // A rejected size leaves the setting as it was, here 1 and further down 16. An interrupt number
  // out of range is handled differently and falls back to 2.
  EXPECT_EQ(prop(Uart, "config.fifoSize"), 1u);
  setProp(Uart, "config.fifoSize", 16);
  EXPECT_EQ(read(Uart, Control) & FA, FA);
  EXPECT_EQ(prop(Uart, "rxFifo.size"), 16u);
  EXPECT_EQ(prop(Uart, "txFifo.size"), 16u);
  setProp(Uart, "config.fifoSize", 64);
  EXPECT_EQ(prop(Uart, "config.fifoSize"), 16u);

  setProp(Uart, "config.interrupt", 31);
  EXPECT_EQ(logged("Interrupt 31 not valid, defaulting to 2"), 1);
  EXPECT_EQ(prop(Uart, "config.interrupt"), 2u);
  setProp(Uart, "config.interrupt", 5);
  // The low five bits are 5, the interrupt just set.
  EXPECT_EQ(prop(Uart, "pnp.config"), 0x0100C025u);
}

// Offset 0x10 is known but not supported: a write is logged and a read gives 0. Offset 0x14 is
// unknown, so the read leaves the caller's 0x99 alone.
TEST_F(ApbUartTest, RegisterErrorsAndControlWriteMask) {
  build(8);
  write(Uart, 0x10, 1);
  EXPECT_EQ(logged("write to unsupported fifo debug register"), 1);
  EXPECT_EQ(read(Uart, 0x10), 0u);
  EXPECT_EQ(read(Uart, 0x14, 2, 0x99), 0x99u);
  EXPECT_EQ(line("Unknown register at offset 0x14").Category, 2u);
  write(Uart, Control, 0xFFFFFFFF);
  // The top bit was not written but comes from the FIFO size of 8.
  EXPECT_EQ(read(Uart, Control), 0x80007FFFu); // bits 31:15 keep their value
  write(Uart, Status, 0xFFFFFFFF); // only bits 6:3 are written
  EXPECT_EQ(status() & 0x78, 0x78u);
}

TEST_F(ApbUartTest, SnapshotKeepsTheFifosWithoutSendingOrTakingBytes) {
  build(4);
  write(Uart, Control, RE);
  receive('a');
  receive('b');
  // Placed in the shift register directly, with the transmitter off, so that a restore that sent
  // it would show up at the peer.
  setProp(Uart, "txShift", 'z');
  const char *base = std::getenv("VORN_TEST_TMP");
  std::string path = std::string(base ? base : "/tmp") + "/grlib-uart.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
  // Changes the state after saving; the restore has to bring this byte back and the usage to 2.
  EXPECT_EQ(read(Uart, Data), uint64_t('a'));
  ASSERT_EQ(vorn_deserialiseJSON(path.c_str()), 0);
  std::remove(path.c_str());
  // The restore makes the objects anew.
  vorn_Object *uart = vorn_objectForName("uart0");
  ASSERT_NE(uart, nullptr);
  // The object was created as a StubSerial, and the cast relies on the object header being at its
  // start.
  auto *peer = reinterpret_cast<StubSerial *>(vorn_objectForName("console0"));
  ASSERT_NE(peer, nullptr);
  EXPECT_TRUE(peer->Bytes.empty());
  EXPECT_EQ(prop(uart, "txShift"), uint64_t('z'));
  EXPECT_EQ(prop(uart, "rxFifo.usage"), 2u);
  EXPECT_EQ(read(uart, Data), uint64_t('a'));
  EXPECT_EQ(read(uart, Data), uint64_t('b'));
}

TEST_F(ApbUartTest, ResetKinds) {
  build(8);
  write(Uart, Control, 0x7FFF);
  write(Uart, ScalerReg, 3);
  resetDevice(Uart, 1);
  // Kind 1 clears only some control bits: 0x7FFF less 0x0143, which is bits 0, 1, 6 and 8. Kind 0
  // clears the rest too, except FA, which follows the FIFO size.
  EXPECT_EQ(read(Uart, Control), 0x80007EBCu);
  EXPECT_EQ(read(Uart, ScalerReg), 0u);
  EXPECT_EQ(status(), uint64_t(TS | TFE));
  resetDevice(Uart, 0);
  EXPECT_EQ(read(Uart, Control), uint64_t(FA));
}

} // namespace
} // namespace grlibtest::apb_uart
} // namespace vorn

//===- Grspw2DmaTest.cpp - GRSPW2 descriptor transmission and reception ---===//
//
// Descriptor tables and buffers lie in the fixture's RAM; sent packets are
// what the scripted peer kept, received ones are handed to port 0's
// receive. CRC bytes are compared with the test's own RMAP CRC.
//
//===----------------------------------------------------------------------===//

#include "ClocksOnTwoThreads.h"
#include "Grspw2TestSupport.h"


#include "vorn/Event.h"
#include "vorn/Support/Scheduler/Scheduler.h"

#include <atomic>
#include <functional>

namespace vorn {
namespace grlibtest::grspw2::grspw2_dma {
namespace {

constexpr uint32_t TxTables = RamBase;          // 1 KiB per channel
constexpr uint32_t RxTables = RamBase + 0x1000; // 1 KiB per channel
constexpr uint32_t Headers = RamBase + 0x2000;
constexpr uint32_t Data = RamBase + 0x3000;
constexpr uint32_t RxBuffers = RamBase + 0x8000;

enum : uint32_t {
  TxEn = 1u << 12,
  TxWrapBit = 1u << 13,
  TxIe = 1u << 14,
  Hc = 1u << 16,
  Dc = 1u << 17,
  RxEn = 1u << 25,
  RxWrapBit = 1u << 26,
  RxIe = 1u << 27
};

Bytes counting(size_t N, uint8_t First) {
  Bytes b(N);
  for (size_t i = 0; i < N; ++i)
    b[i] = uint8_t(First + i);
  return b;
}

class Grspw2DmaTest : public Grspw2Fixture {
protected:
  void txDescriptor(unsigned Chan, unsigned Index, uint32_t Info,
                    uint32_t DataLen, uint32_t HeaderAddr = Headers,
                    uint32_t DataAddr = Data) {
    uint32_t a = TxTables + 0x400 * Chan + 16 * Index;
    put32(a, Info);
    put32(a + 4, HeaderAddr);
    put32(a + 8, DataLen);
    put32(a + 12, DataAddr);
  }
  void setTxTables() {
    for (unsigned n = 0; n < 4; ++n)
      write(Spw, txTable(n), TxTables + 0x400 * n);
  }
  void rxDescriptor(unsigned Chan, unsigned Index, uint32_t Info,
                    uint32_t Address) {
    uint32_t a = RxTables + 0x400 * Chan + 8 * Index;
    put32(a, Info);
    put32(a + 4, Address);
  }
  /// Channel Chan receives with descriptors available and maximum Max.
  void startRx(unsigned Chan, uint32_t Max = 0x1000, uint32_t Extra = 0) {
    write(Spw, rxTable(Chan), RxTables + 0x400 * Chan);
    write(Spw, rxMaxLen(Chan), Max);
    write(Spw, dmaCtrl(Chan), 0x2 | 1u << 11 | Extra);
  }
};

TEST_F(Grspw2DmaTest, PacketLayoutAndCrcs) {
  const Bytes header = {0x11, 0x22, 0x33, 0x44};
  const Bytes data = counting(8, 0xA0);
  struct Case {
    const char *Name;
    uint32_t Info;
    uint32_t DataLen;
    Bytes Expected; ///< empty: no packet
  } cases[] = {
      {"header crc from byte 1, data crc", 4 | 1u << 8 | Hc | Dc, 8, {}},
      {"no crcs", 4, 8, {}},
      {"header crc over all of it", 4 | Hc, 0, {}},
      {"crc start beyond the header", 2 | 5u << 8 | Hc, 0,
       {0x11, 0x22, 0x00}},
      {"no header: no header crc", Hc, 3, {0xA0, 0xA1, 0xA2}},
      {"no data: data crc 0", 2 | Dc, 0, {0x11, 0x22, 0x00}},
      {"nothing", Hc | Dc, 0, {}},
  };
  // The expected bytes of the first three cases follow from the CRC.
  Bytes full = header;
  full.push_back(referenceCrc(header.data() + 1, 3));
  full.insert(full.end(), data.begin(), data.end());
  full.push_back(referenceCrc(data));
  cases[0].Expected = full;
  cases[1].Expected = header;
  cases[1].Expected.insert(cases[1].Expected.end(), data.begin(), data.end());
  cases[2].Expected = header;
  cases[2].Expected.push_back(referenceCrc(header));

  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    putBytes(Headers, header);
    putBytes(Data, data);
    runLink();
    setTxTables();
    txDescriptor(0, 0, c.Info | TxEn | TxIe | 0xFFFC0000u, c.DataLen);
    write(Spw, dmaCtrl(0), 0x1 | 0x4);
    runAll();
    if (c.Expected.empty()) {
      EXPECT_TRUE(Peer->Received.empty());
    } else {
      ASSERT_EQ(Peer->Received.size(), 1u);
      EXPECT_EQ(Peer->Received[0].Data, c.Expected);
      EXPECT_EQ(Peer->Received[0].Type, uint32_t(voSPT_Data));
      EXPECT_EQ(Peer->Received[0].Flags, 0);
    }
    // Written back without enable and the unused bits; sent, interrupt.
    EXPECT_EQ(get32(TxTables), (c.Info | TxIe) & 0x00036FFFu);
    EXPECT_EQ(get32(TxTables + 8), c.DataLen);
    uint32_t dmaCtl = uint32_t(read(Spw, dmaCtrl(0)));
    EXPECT_EQ(dmaCtl & (1u << 5 | 1u << 18), 1u << 5 | 1u << 18);
    EXPECT_EQ(raised(), 1);
    EXPECT_EQ(read(Spw, txTable(0)), TxTables + 16);
  }
}

// Packets of one chain, shorter and longer ones, to a peer that holds every
// payload: each held payload keeps the bytes it was sent with.
TEST_F(Grspw2DmaTest, HeldPayloadsKeepTheirBytes) {
  setProp(Spw, "config.infiniteSpeed", 1);
  runLink();
  setTxTables();
  const uint32_t lengths[] = {64, 16, 200, 200, 8};
  std::vector<Bytes> sent;
  for (unsigned i = 0; i < 5; ++i) {
    uint32_t at = Data + 0x100 * i;
    sent.push_back(counting(lengths[i], uint8_t(0x10 * i)));
    putBytes(at, sent.back());
    txDescriptor(0, i, TxEn, lengths[i], Headers, at);
  }
  Peer->Hold = true;
  write(Spw, dmaCtrl(0), 0x1);
  runAll();
  ASSERT_EQ(Peer->Held.size(), 5u);
  for (unsigned i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const uint8_t *d = vorn_buffReadableData(&Peer->Held[i]);
    EXPECT_EQ(Bytes(d, d + vorn_buffLen(&Peer->Held[i])), sent[i]);
  }
}

TEST_F(Grspw2DmaTest, TransmissionTakesTheLinkTime) {
  runLink();
  setTxTables();
  txDescriptor(0, 0, 4 | TxEn, 96);
  write(Spw, dmaCtrl(0), 0x1);
  // (100 + 100 / 7) bytes at 800 ns, in 20 ns cycles.
  EXPECT_EQ(nextEventIn(), 114 * 800 / 20);
  EXPECT_EQ(prop(Spw, "internal.txDLength"), 96u);
  runAll();
  ASSERT_EQ(Peer->Received.size(), 1u);
  EXPECT_EQ(Peer->Received[0].Data.size(), 100u);
  // Transmit interrupt not enabled in the descriptor: none raised.
  EXPECT_EQ(raised(), 0);
  EXPECT_EQ(read(Spw, dmaCtrl(0)) & (1u << 18), 0u);
}

TEST_F(Grspw2DmaTest, InfiniteSpeedSendsTheChainAtOnce) {
  setProp(Spw, "config.infiniteSpeed", 1);
  runLink();
  setTxTables();
  putBytes(Headers, {0xC0, 0xC1, 0xC2});
  for (unsigned i = 0; i < 3; ++i)
    txDescriptor(0, i, 1 | TxEn, 0, Headers + i);
  write(Spw, dmaCtrl(0), 0x1);
  int64_t start = clock()->Steps;
  EXPECT_EQ(nextEventIn(), 0);
  runAll();
  EXPECT_EQ(clock()->Steps, start);
  ASSERT_EQ(Peer->Received.size(), 3u);
  EXPECT_EQ(Peer->Received[2].Data, Bytes{0xC2});
}

TEST_F(Grspw2DmaTest, CancelledStackSendIsNotSentLater) {
  setProp(Spw, "config.infiniteSpeed", 1);
  runLink();
  setTxTables();
  putBytes(Headers, {0xC0, 0xC1});
  txDescriptor(0, 0, 1 | TxEn, 0, Headers);
  write(Spw, dmaCtrl(0), 0x1);
  // The link drops before the stack entry runs, and comes back.
  write(Spw, Ctrl, read(Spw, Ctrl) | 0x1);
  write(Spw, Ctrl, read(Spw, Ctrl) & ~0x1u);
  ASSERT_EQ(prop(Spw, "internal.linkState"), 5u);
  txDescriptor(0, 0, 1 | TxEn, 0, Headers + 1);
  write(Spw, dmaCtrl(0), 0x1);
  runAll();
  // The stale entry does nothing: only the second posting sends, once,
  // and writes back one descriptor.
  ASSERT_EQ(Peer->Received.size(), 1u);
  EXPECT_EQ(Peer->Received[0].Data, Bytes{0xC1});
  EXPECT_EQ(read(Spw, txTable(0)), TxTables + 16);
}

// What the event on the other scheduler thread does.
std::function<void()> OnOtherThread;
std::atomic<int> PostedFromOtherThread{-1};

// A send posted from another scheduler thread waits for the quantum end;
// cancelled before then, it must leave nothing behind that a later timed
// send would be taken for.
TEST_F(Grspw2DmaTest, CancelledSendFromAnotherThreadLeavesTheNextTimedSend) {
  ClocksOnTwoThreads clocks("spwSched");
  vorn_Clock *other = clocks.First, *own = clocks.Second;
  ASSERT_TRUE(other && own);
  vorn_setTimeSource(Spw, &own->Super);

  setProp(Spw, "config.infiniteSpeed", 1);
  runLink();
  setTxTables();
  putBytes(Headers, {0xC0, 0xC1});
  txDescriptor(0, 0, 1 | TxEn, 0, Headers);
  OnOtherThread = [&] {
    PostedFromOtherThread = runsOnOtherThread(&own->Super);
    write(Spw, dmaCtrl(0), 0x1);
    // The link drops before the quantum end, and comes back.
    write(Spw, Ctrl, read(Spw, Ctrl) | 0x1);
    write(Spw, Ctrl, read(Spw, Ctrl) & ~0x1u);
  };
  int64_t kick = vorn_eventPublish("spwTest.kick", &other->Super.Super,
                                   [](vorn_Event *) { OnOtherThread(); });
  vorn_eventPostCycles(&other->Super, kick, 100, voSE_Cpu);
  ASSERT_EQ(0, clocks.run(40000));
  EXPECT_EQ(PostedFromOtherThread.load(), 1);
  EXPECT_EQ(prop(Spw, "internal.linkState"), 5u);
  EXPECT_TRUE(Peer->Received.empty());

  // A timed send afterwards goes out once, with the link time.
  setProp(Spw, "config.infiniteSpeed", 0);
  txDescriptor(0, 0, 1 | TxEn, 0, Headers + 1);
  write(Spw, dmaCtrl(0), 0x1);
  ASSERT_EQ(0, clocks.run(40000));
  ASSERT_EQ(Peer->Received.size(), 1u);
  EXPECT_EQ(Peer->Received[0].Data, Bytes{0xC1});
  EXPECT_EQ(read(Spw, txTable(0)), TxTables + 16);
  OnOtherThread = nullptr;
}

TEST_F(Grspw2DmaTest, RoundRobinAndDisabledDescriptors) {
  runLink();
  setTxTables();
  // Channel 0: two packets; channel 1 enabled, descriptor disabled;
  // channel 2: one packet.
  txDescriptor(0, 0, 1 | TxEn, 0, Headers);
  txDescriptor(0, 1, 1 | TxEn, 0, Headers + 1);
  txDescriptor(1, 0, 1, 0, Headers + 2);
  txDescriptor(2, 0, 1 | TxEn, 0, Headers + 3);
  putBytes(Headers, {0xC0, 0xC1, 0xC2, 0xC3});
  write(Spw, dmaCtrl(2), 0x1);
  write(Spw, dmaCtrl(1), 0x1);
  write(Spw, dmaCtrl(0), 0x1); // the transmitter is busy with channel 2
  runAll();
  std::vector<uint8_t> order;
  for (const SentPacket &p : Peer->Received)
    order.push_back(p.Data.at(0));
  // 2, then 3 → 0 (1 is disabled on the way), then 0's second.
  EXPECT_EQ(order, (std::vector<uint8_t>{0xC3, 0xC0, 0xC1}));
  EXPECT_EQ(read(Spw, dmaCtrl(1)) & 1u, 0u);
  EXPECT_EQ(logged("The descriptor is not enabled 1."), 1);
}

TEST_F(Grspw2DmaTest, SelectorWraps) {
  runLink();
  setTxTables();
  // With the wrap bit the next descriptor is the first one again.
  txDescriptor(0, 0, TxEn | TxWrapBit | 1, 0);
  write(Spw, dmaCtrl(0), 0x1);
  runAll();
  EXPECT_EQ(read(Spw, txTable(0)), TxTables);
  // Without it the 64th descriptor of a 1 KiB table is followed by the
  // first.
  write(Spw, txTable(1), TxTables + 0x400 + 63 * 16);
  txDescriptor(1, 63, TxEn | 1, 0);
  write(Spw, dmaCtrl(1), 0x1);
  runAll();
  EXPECT_EQ(read(Spw, txTable(1)), TxTables + 0x400);
  EXPECT_EQ(Peer->Received.size(), 2u);
}

TEST_F(Grspw2DmaTest, TransmitStartWhileNotRunning) {
  connectPeer();
  setTxTables();
  txDescriptor(0, 0, TxEn | 1, 0);
  write(Spw, dmaCtrl(0), 0x1 | 1u << 16);
  EXPECT_EQ(read(Spw, dmaCtrl(0)) & 1u, 0u);
  EXPECT_EQ(logged("Link error"), 1);
  // A channel that does not stop on link errors keeps transmit enable.
  write(Spw, dmaCtrl(1), 0x1);
  EXPECT_EQ(read(Spw, dmaCtrl(1)) & 1u, 1u);
  EXPECT_EQ(nextEventIn(), -1);
}

TEST_F(Grspw2DmaTest, LinkDisableCancelsTheTransmissionInFlight) {
  runLink();
  setTxTables();
  txDescriptor(0, 0, TxEn | 4, 8);
  write(Spw, dmaCtrl(0), 0x1);
  ASSERT_GT(nextEventIn(), 0);
  write(Spw, Ctrl, read(Spw, Ctrl) | 0x1);
  EXPECT_EQ(logged("!The current version do not model the partial transfer "
                   "happening!"),
            1);
  EXPECT_EQ(runAll(), 0);
  EXPECT_TRUE(Peer->Received.empty());
  EXPECT_EQ(get32(TxTables), TxEn | 4);
  EXPECT_EQ(read(Spw, dmaCtrl(0)) & 1u, 1u);
}

TEST_F(Grspw2DmaTest, ReceiveTable) {
  struct Case {
    const char *Name;
    uint32_t NodeAddress;
    uint32_t DmaAddress;  ///< with DMA control bit 13 when non-zero
    uint32_t Ctrl;        ///< control bits added (promiscuous)
    uint32_t Max;
    uint32_t Type;
    Bytes Packet;
    bool Stored;
    uint32_t Info;        ///< written back word 0
    uint32_t DmaBits;     ///< DMA control bits 22, 23 expected
  } cases[] = {
      {"own address", 0xFE, 0, 0, 0x1000, voSPT_Data, {0xFE, 0x55, 0x66}, true,
       3, 0},
      {"other address", 0xFE, 0, 0, 0x1000, voSPT_Data, {0x30, 0x55}, false, 0,
       0},
      {"under the mask, low end", 0x0F20, 0, 0, 0x1000, voSPT_Data,
       {0x20, 1, 2}, true, 3, 0},
      {"under the mask, high end", 0x0F20, 0, 0, 0x1000, voSPT_Data,
       {0x2F, 1, 2}, true, 3, 0},
      {"outside the mask", 0x0F20, 0, 0, 0x1000, voSPT_Data, {0x30, 1, 2},
       false, 0, 0},
      {"own channel address, all bits masked", 0xFE, 0xFF00, 0, 0x1000,
       voSPT_Data, {0x99, 1}, true, 2, 0},
      {"truncated", 0xFE, 0, 0, 64, voSPT_Data, {}, true,
       64 | 1u << 31, 1u << 22},
      {"error end of packet", 0xFE, 0, 0, 0x1000, voSPT_EarlyEndPacket,
       {0xFE, 7}, true, 2 | 1u << 28, 1u << 23},
      {"one byte, promiscuous", 0xFE, 0, 0x20, 0x1000, voSPT_Data, {0x12},
       true, 1, 0},
      {"one byte, not promiscuous", 0xFE, 0, 0, 0x1000, voSPT_Data, {0xFE},
       false, 0, 0},
  };
  cases[6].Packet = counting(100, 0xFE);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    runLink();
    write(Spw, NodeAddr, c.NodeAddress);
    write(Spw, Ctrl, read(Spw, Ctrl) | c.Ctrl);
    write(Spw, dmaAddr(0), c.DmaAddress);
    putBytes(RxBuffers, Bytes(128, 0xEE));
    rxDescriptor(0, 0, RxEn | RxIe | 0x1FFFFFF, RxBuffers);
    startRx(0, c.Max, c.DmaAddress ? 1u << 13 | 1u << 3 : 1u << 3);
    deliver(c.Packet, c.Type);
    if (!c.Stored) {
      EXPECT_EQ(get32(RxTables), RxEn | RxIe | 0x1FFFFFF);
      EXPECT_EQ(getBytes(RxBuffers, 4), Bytes(4, 0xEE));
      EXPECT_EQ(raised(), 0);
      continue;
    }
    size_t n = c.Info & 0x1FFFFFF;
    Bytes expected(c.Packet.begin(), c.Packet.begin() + n);
    EXPECT_EQ(getBytes(RxBuffers, n), expected);
    EXPECT_EQ(getBytes(RxBuffers + n, 1), Bytes{0xEE});
    EXPECT_EQ(get32(RxTables), c.Info | RxIe);
    uint32_t dmaCtl = uint32_t(read(Spw, dmaCtrl(0)));
    EXPECT_EQ(dmaCtl & (1u << 22 | 1u << 23), c.DmaBits);
    EXPECT_EQ(dmaCtl & (1u << 6 | 1u << 19), 1u << 6 | 1u << 19);
    EXPECT_EQ(raised(), 1);
    EXPECT_EQ(read(Spw, rxTable(0)), RxTables + 8);
  }
}

TEST_F(Grspw2DmaTest, OneBytePacketSetsStatus) {
  runLink();
  startRx(0);
  deliver({0xFE});
  EXPECT_EQ(read(Spw, Status) & 0x100u, 0x100u);
  deliver({});
  EXPECT_EQ(logged("Received a data packet of size 0"), 1);
}

TEST_F(Grspw2DmaTest, FirstMatchingChannelTakesThePacket) {
  runLink();
  rxDescriptor(1, 0, RxEn, RxBuffers);
  write(Spw, rxTable(1), RxTables + 0x400);
  // Channel 0 matches but has no descriptors; channel 1 would match too.
  write(Spw, dmaCtrl(0), 0x2);
  write(Spw, dmaCtrl(1), 0x2 | 1u << 11);
  deliver({0xFE, 1, 2});
  EXPECT_EQ(get32(RxTables + 0x400), RxEn);
  EXPECT_EQ(logged("No rx descriptors available."), 1);
  // A disabled descriptor clears the channel's descriptors-available bit.
  write(Spw, dmaCtrl(0), 0x0);
  rxDescriptor(1, 0, 0, RxBuffers);
  deliver({0xFE, 1, 2});
  EXPECT_EQ(read(Spw, dmaCtrl(1)) & (1u << 11), 0u);
}

TEST_F(Grspw2DmaTest, ReceiveTableWraps) {
  runLink();
  write(Spw, rxTable(0), RxTables + 127 * 8);
  write(Spw, rxMaxLen(0), 16);
  rxDescriptor(0, 127, RxEn, RxBuffers);
  write(Spw, dmaCtrl(0), 0x2 | 1u << 11);
  deliver({0xFE, 1});
  EXPECT_EQ(read(Spw, rxTable(0)), RxTables);
  rxDescriptor(0, 0, RxEn | RxWrapBit, RxBuffers);
  deliver({0xFE, 1});
  EXPECT_EQ(read(Spw, rxTable(0)), RxTables);
  EXPECT_EQ(get32(RxTables), RxWrapBit | 2);
}

} // namespace
} // namespace grlibtest::grspw2::grspw2_dma
} // namespace vorn

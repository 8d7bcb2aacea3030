//===- GrethDmaTest.cpp - GRETH descriptor rings, transmission, reception -===//
//
// Descriptor rings and buffers lie in the fixture's RAM; transmitted frames
// are what the stub PHY kept, received ones are handed to "MACIface"
// receive. Check sequences and checksums are compared with values that
// Python's zlib.crc32 and an RFC 1071 sum gave for the same bytes.
//
//===----------------------------------------------------------------------===//

#include "GrethTestSupport.h"

namespace vorn {
namespace grlibtest::greth::greth_dma {
namespace {

// The rings lie 0x400 bytes apart, which is room for 128 descriptors of 8 bytes, so a full
// transmit ring ends where the receive ring begins.
constexpr uint32_t TxRing = RamBase;
constexpr uint32_t RxRing = RamBase + 0x400;
constexpr uint32_t Buffers = RamBase + 0x1000;

// Flags of descriptor word 0, whose low 11 bits hold the length. Enable, Wrap and Irq are used in
// both directions, the others for transmission.
enum : uint32_t {
  Enable = 1u << 11,
  Wrap = 1u << 12,
  Irq = 1u << 13,
  More = 1u << 17,
  InsIp = 1u << 18,
  InsTcp = 1u << 19,
  InsUdp = 1u << 20
};

/// A bitwise CRC-32, independent of the model's table.
uint32_t referenceCrc(const uint8_t *P, size_t N) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < N; ++i) {
    c ^= P[i];
    // Bits leave at the low end. The expression 0 - (c & 1) is all ones when the bit leaving is 1
    // and zero otherwise, so the polynomial is applied only for a 1.
    for (int k = 0; k < 8; ++k)
      c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The check sequence goes out low byte first: 0xA1B03A13 is appended as 13 3A B0 A1.
void appendCrc(Bytes &F) {
  uint32_t c = referenceCrc(F.data(), F.size());
  for (int i = 0; i < 4; ++i)
    F.push_back(uint8_t(c >> (8 * i)));
}

// Tests write descriptors and data into RAM, set the ring pointer and then enable a direction in
// the control register. Transmission runs on queued events, so step() or drain() must be called
// before looking at the results. Reception is finished when deliver() returns.
class GrethDmaTest : public GrethFixture {
protected:
  /// DMA through a bus on which accesses from 0x90000000 up fail.
  void failingBus() {
    // The bus sits between the device and the memory space, so rings and buffers in RAM still work
    // through it. Tests that call rebuild() have to connect it again afterwards.
    vorn_Object *bus = create("GrethStubBus", "bus0");
    reinterpret_cast<StubBus *>(bus)->Target = Ms;
    ASSERT_EQ(vorn_connect(Eth, "memAccess[0]", bus, "MemAccessIface"), 0);
  }
  void startTx() {
    // The ring pointer is set before the enable bit. That bit is ORed in so that control bits set
    // earlier, such as the transmit interrupt enable 0x04, are kept.
    write(Eth, Ethtdp, TxRing);
    write(Eth, Ethctr, read(Eth, Ethctr) | 0x01);
  }
  void startRx(uint32_t Ctr = 0x02) {
    write(Eth, Ethrdp, RxRing);
    // Replaces the whole control register. 0x02 enables the receiver, 0x08 adds its interrupt and
    // 0x20 promiscuous mode, so 0x0A means receiving with interrupts.
    write(Eth, Ethctr, Ctr);
  }
  /// Receive descriptor K of the ring with its buffer at Buffers + K * 2 KiB.
  void rxDescriptor(unsigned K, uint32_t Flags = Enable | Irq) {
    descriptor(RxRing + 8 * K, Flags, Buffers + K * 0x800);
  }
};

// 0xCBF43926 is the published check value of CRC-32 for these nine digits. It ties referenceCrc()
// to the standard, which the tests below rely on when they compare frames with it.
TEST_F(GrethDmaTest, ReferenceCrcIsTheStandardOne) {
  const char *check = "123456789";
  EXPECT_EQ(referenceCrc(reinterpret_cast<const uint8_t *>(check), 9),
            0xCBF43926u);
}

// Each event sends one frame and the fourth finds the disabled descriptor. That one clears the
// transmit enable bit and posts no further event, and the ring pointer stays on it at TxRing + 24.
TEST_F(GrethDmaTest, RingOfThreeSendsThreeFramesOnThreeStackEvents) {
  for (unsigned k = 0; k < 3; ++k) {
    Bytes data = frameBytes(0x020000000002ull, OwnMac, 0x0800, 60);
    // Byte 14 is the first after the Ethernet header; the number there shows that the frames leave
    // in ring order.
    data[14] = uint8_t(k);
    putBytes(Buffers + k * 0x100, data);
    descriptor(TxRing + 8 * k, Enable | 60, Buffers + k * 0x100);
  }
  // Has a length but no Enable flag, so it ends the run.
  descriptor(TxRing + 24, 60, Buffers);
  startTx();
  for (unsigned k = 0; k < 3; ++k) {
    ASSERT_TRUE(step());
    ASSERT_EQ(Phy->Sent.size(), k + 1);
    EXPECT_EQ(Phy->Sent[k].size(), 64u);
    EXPECT_EQ(Phy->Sent[k][14], k);
    EXPECT_EQ(get32(TxRing + 8 * k), 0u) << "word 0 zeroed";
    EXPECT_EQ(logged("disabled descriptor"), 0);
  }
  ASSERT_TRUE(step());
  EXPECT_FALSE(step());
  EXPECT_EQ(Phy->Sent.size(), 3u);
  EXPECT_EQ(logged("disabled descriptor"), 1);
  EXPECT_EQ(read(Eth, Ethctr) & 1, 0u);
  EXPECT_EQ(read(Eth, Ethtdp), TxRing + 24);
  EXPECT_EQ(read(Eth, Ethsis) & 0x08, 0x08u);
}

TEST_F(GrethDmaTest, ShortFrameIsPaddedAndCarriesItsCheckSequence) {
  Bytes data = frameBytes(0x020000000002ull, OwnMac, 0x0800, 42);
  putBytes(Buffers, data);
  descriptor(TxRing, Enable | 42, Buffers);
  startTx();
  drain();
  ASSERT_EQ(Phy->Sent.size(), 1u);
  Bytes expected = data;
  // 42 bytes are filled with zeros to 60, and the four check bytes bring the frame to the minimum
  // of 64.
  expected.resize(60, 0);
  // zlib.crc32 of the 60 bytes: 0xa1b03a13.
  for (uint8_t b : {0x13, 0x3A, 0xB0, 0xA1})
    expected.push_back(b);
  EXPECT_EQ(Phy->Sent[0], expected);

  // A receiver that checks the sequence accepts the frame.
  vorn_Object *rx = device("eth1");
  setProp(rx, "config.checkCrc", 1);
  // The second device takes the frame's destination address, or it would count the frame as
  // addressed to someone else.
  macIface(rx)->setMAC(rx, 0x020000000002ull);
  write(rx, Ethrdp, RxRing);
  write(rx, Ethctr, 0x02);
  rxDescriptor(0);
  EXPECT_EQ(deliver(rx, Phy->Sent[0]), 0);
  EXPECT_EQ(get32(RxRing), 64u);
  EXPECT_EQ(read(rx, Ethsis), 0x04u);
  // The frame is received into the buffer it was sent from. Only 42 bytes were put there at first,
  // so the padding and the check sequence must have come from the reception.
  EXPECT_EQ(getBytes(Buffers, 64), expected);
}

// Each row checks the frame length, the check sequence and the interrupt for one descriptor. An
// interrupt needs both the descriptor's Irq flag and control bit 0x04; the rows with just one of
// them expect none.
TEST_F(GrethDmaTest, TransmitCases) {
  struct Case {
    const char *Name;
    bool Gbit;
    bool GenerateCrc;
    uint32_t Ctr;
    uint32_t Word0;
    uint32_t BufferOffset; ///< added to the buffer address in word 1
    size_t SentLen;
    bool Interrupt;
    bool CheckCrc; ///< the last four bytes hold the check sequence
  } cases[] = {
      {"60 bytes", false, true, 0x01, Enable | 60, 0, 64, false, true},
      {"100 bytes", false, true, 0x01, Enable | 100, 0, 104, false, true},
      {"1514 bytes", false, true, 0x01, Enable | 1514, 0, 1518, false, true},
      {"no check sequence", false, false, 0x01, Enable | 60, 0, 64, false,
       false},
      {"interrupt", false, true, 0x05, Enable | Irq | 60, 0, 64, true, true},
      {"interrupt bit, TI off", false, true, 0x01, Enable | Irq | 60, 0, 64,
       false, true},
      {"TI on, no interrupt bit", false, true, 0x05, Enable | 60, 0, 64, false,
       true},
      {"low address bits ignored", false, true, 0x01, Enable | 60, 3, 64,
       false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    setProp(Eth, "config.gbitVariant", c.Gbit);
    setProp(Eth, "config.generateCrc", c.GenerateCrc);
    size_t len = c.Word0 & 0x7FF;
    Bytes data = frameBytes(0x020000000002ull, OwnMac, 0x0800, len);
    putBytes(Buffers, data);
    // The data always lies at Buffers. With an offset of 3 the descriptor names Buffers + 3, and
    // the frame must still begin at Buffers, as this variant drops the low two address bits.
    descriptor(TxRing, c.Word0, Buffers + c.BufferOffset);
    write(Eth, Ethtdp, TxRing);
    write(Eth, Ethctr, c.Ctr);
    drain();
    ASSERT_EQ(Phy->Sent.size(), 1u);
    const Bytes &sent = Phy->Sent[0];
    ASSERT_EQ(sent.size(), c.SentLen);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), sent.begin()));
    // Puts the last four bytes together low byte first. With generation off the frame is just as
    // long, but these bytes are zero.
    uint32_t fcs = uint32_t(sent[c.SentLen - 4]) |
                   uint32_t(sent[c.SentLen - 3]) << 8 |
                   uint32_t(sent[c.SentLen - 2]) << 16 |
                   uint32_t(sent[c.SentLen - 1]) << 24;
    EXPECT_EQ(fcs, c.CheckCrc ? referenceCrc(sent.data(), c.SentLen - 4) : 0u);
    EXPECT_EQ(Cpu->IrqCalls,
              c.Interrupt ? std::vector<std::string>{"raise(14)"}
                          : std::vector<std::string>{});
  }
}

// The pieces of 20, 30 and 20 bytes make up one frame of 70. Their buffers start at odd or
// unaligned addresses, which the gigabit variant uses exactly as given.
TEST_F(GrethDmaTest, GigabitFrameOverThreeDescriptors) {
  setProp(Eth, "config.gbitVariant", 1);
  Bytes data = frameBytes(0x020000000002ull, OwnMac, 0x0800, 70);
  putBytes(Buffers + 1, Bytes(data.begin(), data.begin() + 20));
  putBytes(Buffers + 0x101, Bytes(data.begin() + 20, data.begin() + 50));
  putBytes(Buffers + 0x202, Bytes(data.begin() + 50, data.end()));
  descriptor(TxRing, Enable | More | 20, Buffers + 1);
  descriptor(TxRing + 8, Enable | More | 30, Buffers + 0x101);
  descriptor(TxRing + 16, Enable | Irq | 20, Buffers + 0x202);
  // Enables the transmit interrupt first; startTx() keeps this bit when it adds the enable bit.
  write(Eth, Ethctr, 0x04);
  startTx();
  // A single event gathers all three descriptors, because each More flag continues the frame.
  ASSERT_TRUE(step());
  ASSERT_EQ(Phy->Sent.size(), 1u);
  Bytes expected = data;
  appendCrc(expected);
  EXPECT_EQ(Phy->Sent[0], expected);
  // Only the first descriptor has its word 0 zeroed. The other two keep their flags, although the
  // ring pointer has moved past all three.
  EXPECT_EQ(get32(TxRing), 0u);
  EXPECT_EQ(get32(TxRing + 8), Enable | More | 30) << "not written back";
  EXPECT_EQ(get32(TxRing + 16), Enable | Irq | 20);
  EXPECT_EQ(read(Eth, Ethtdp), TxRing + 24);
  EXPECT_EQ(Cpu->IrqCalls, std::vector<std::string>{"raise(14)"});
}

TEST_F(GrethDmaTest, ChecksumInsertionBehindVlanTag) {
  setProp(Eth, "config.gbitVariant", 1);
  // 02:00:00:00:00:02 <- own MAC, VLAN 5, IPv4 10.0.0.1 -> 10.0.0.2, UDP
  // 0x1234 -> 7, "ping"; both checksum fields zero.
  Bytes f = {0x02, 0, 0, 0, 0, 0x02, 0x02, 0, 0, 0x12, 0x34, 0x56,
             0x81, 0x00, 0x00, 0x05, 0x08, 0x00,
             0x45, 0x00, 0x00, 0x20, 0x00, 0x01, 0x00, 0x00, 0x40, 0x11,
             0x00, 0x00, 10, 0, 0, 1, 10, 0, 0, 2,
             0x12, 0x34, 0x00, 0x07, 0x00, 0x0C, 0x00, 0x00, 'p', 'i', 'n',
             'g'};
  struct Case {
    const char *Name;
    uint32_t Bits;
    uint16_t Ip, Udp;
  } cases[] = {
      {"IP and UDP", InsIp | InsUdp, 0x66CA, 0xFAC7},
      {"UDP only", InsUdp, 0, 0xFAC7},
      {"IP only", InsIp, 0x66CA, 0},
      {"TCP asked of a UDP frame", InsIp | InsTcp, 0x66CA, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Phy->Sent.clear();
    putBytes(Buffers, f);
    // Filled in for every pass, since sending zeroes word 0. Wrap turns the ring into a single
    // descriptor: the next event comes back to it, finds it zeroed and stops the transmitter.
    descriptor(TxRing, Enable | Wrap | c.Bits | uint32_t(f.size()), Buffers);
    write(Eth, Ethctr, 0);
    startTx();
    ASSERT_TRUE(step());
    ASSERT_EQ(Phy->Sent.size(), 1u);
    const Bytes &s = Phy->Sent[0];
    // The VLAN tag moves everything by four bytes. The IP checksum lies at 14 + 4 + 10 = 28 and
    // the UDP one at 14 + 4 + 20 + 6 = 44. Both fields are zero in the source frame, so zero means
    // that nothing was inserted.
    EXPECT_EQ(s[28] << 8 | s[29], c.Ip);
    EXPECT_EQ(s[44] << 8 | s[45], c.Udp);
    drain();
  }
  EXPECT_EQ(logged("Request for both UDP and TCP checksum."), 0);
  Phy->Sent.clear();
  // Asking for both at once logs a warning, whereas none of the four cases before may log it.
  descriptor(TxRing, Enable | Wrap | InsTcp | InsUdp | uint32_t(f.size()),
             Buffers);
  startTx();
  drain();
  EXPECT_EQ(line("Request for both UDP and TCP checksum.").Level,
            voLL_Warning);
}

TEST_F(GrethDmaTest, TcpChecksumInsertion) {
  setProp(Eth, "config.gbitVariant", 1);
  Bytes f = {0x02, 0, 0, 0, 0, 0x02, 0x02, 0, 0, 0x12, 0x34, 0x56, 0x08, 0x00,
             0x45, 0x00, 0x00, 0x28, 0x00, 0x02, 0x00, 0x00, 0x40, 0x06,
             0x00, 0x00, 10, 0, 0, 1, 10, 0, 0, 2,
             0x12, 0x34, 0x00, 0x07, 0, 0, 0, 1, 0, 0, 0, 0, 0x50, 0x02,
             0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
  putBytes(Buffers, f);
  descriptor(TxRing, Enable | InsIp | InsTcp | uint32_t(f.size()), Buffers);
  startTx();
  drain();
  ASSERT_EQ(Phy->Sent.size(), 1u);
  const Bytes &s = Phy->Sent[0];
  // Without a tag the IP checksum lies at 14 + 10 = 24 and the TCP one at 14 + 20 + 16 = 50.
  EXPECT_EQ(s[24] << 8 | s[25], 0x66CC);
  EXPECT_EQ(s[50] << 8 | s[51], 0x79A4);
}

TEST_F(GrethDmaTest, ChecksumsAreLeftAloneWithoutGigabit) {
  Bytes f = frameBytes(0x020000000002ull, OwnMac, 0x0800, 60);
  // Makes the payload start like an IPv4 header, so an insertion would have something to work on.
  // The sent bytes must nevertheless equal the source.
  f[14] = 0x45;
  putBytes(Buffers, f);
  descriptor(TxRing, Enable | InsIp | 60, Buffers);
  startTx();
  drain();
  ASSERT_EQ(Phy->Sent.size(), 1u);
  EXPECT_TRUE(std::equal(f.begin(), f.end(), Phy->Sent[0].begin()));
}

TEST_F(GrethDmaTest, TransmitDmaErrors) {
  // Through a bus that answers with an error, and through the memory
  // space itself, which fails what reaches unmapped addresses.
  for (bool onBus : {true, false}) {
    SCOPED_TRACE(onBus ? "bus error" : "unmapped");
    rebuild();
    // Descriptor ring where accesses fail: nothing sent, TA, TE cleared.
    if (onBus)
      failingBus();
    // The descriptor itself cannot be read, so there is no length and no frame to send. Status bit
    // 0x20 reports the failed access.
    write(Eth, Ethtdp, 0x90000000);
    write(Eth, Ethctr, 0x01);
    drain();
    EXPECT_TRUE(Phy->Sent.empty());
    EXPECT_EQ(read(Eth, Ethsis) & 0x20, 0x20u);
    EXPECT_EQ(read(Eth, Ethctr) & 1, 0u);

    // Buffer outside memory: the frame still goes, zero-filled, with TA.
    rebuild();
    if (onBus)
      failingBus();
    descriptor(TxRing, Enable | 60, 0x90000000);
    startTx();
    ASSERT_TRUE(step());
    ASSERT_EQ(Phy->Sent.size(), 1u);
    EXPECT_EQ(Phy->Sent[0], [] {
      Bytes z(60, 0);
      appendCrc(z);
      return z;
    }());
    // 0x28 combines the failed access (0x20) with the frame sent (0x08), because the zero-filled
    // frame does go out.
    EXPECT_EQ(read(Eth, Ethsis) & 0x28, 0x28u);
    EXPECT_EQ(read(Eth, Ethctr) & 1, 0u);
  }
}

TEST_F(GrethDmaTest, TransmitWithoutMemoryOrPhy) {
  vorn_Object *lone = create("GRETH", "eth1");
  // The new device shares the fixture's time source, so drain() runs its events as well.
  vorn_setTimeSource(lone, &Cpu->Head.Super);
  write(lone, Ethctr, 0x01);
  drain();
  EXPECT_EQ(read(lone, Ethsis) & 0x20, 0x20u);

  ASSERT_EQ(vorn_connect(lone, "memAccess", Ms, "MemAccessIface"), 0);
  write(lone, Ethtdp, TxRing);
  descriptor(TxRing, Enable | 60, Buffers);
  // The first attempt ended with an access error. With memory connected, the same write starts a
  // new one that completes the descriptor.
  write(lone, Ethctr, 0x01);
  drain();
  EXPECT_EQ(get32(TxRing), 0u) << "sent to no PHY";
  EXPECT_EQ(read(lone, Ethsis) & 0x08, 0x08u);
  // The fixture's PHY belongs to the other device and must not see this frame.
  EXPECT_TRUE(Phy->Sent.empty());
}

TEST_F(GrethDmaTest, EndlessGigabitFrameEndsAfterOneRing) {
  // Descriptors in ROM: zeroing word 0 has no effect, and both continue the
  // frame.
  setProp(Eth, "config.gbitVariant", 1);
  // Two descriptors that both carry More form an endless chain, since the second wraps to the
  // first and ROM keeps their Enable flags.
  romPut32(RomBase, Enable | More | 10);
  romPut32(RomBase + 4, Buffers);
  romPut32(RomBase + 8, Enable | More | Wrap | 10);
  romPut32(RomBase + 12, Buffers);
  write(Eth, Ethtdp, RomBase);
  write(Eth, Ethctr, 0x01);
  // The whole walk happens in one event. It gives up after 128 descriptors, as many as fit in a 1
  // KiB ring, and sends nothing.
  EXPECT_EQ(drain(), 1);
  EXPECT_TRUE(Phy->Sent.empty());
  EXPECT_EQ(read(Eth, Ethsis) & 0x02, 0x02u);
  EXPECT_EQ(read(Eth, Ethctr) & 1, 0u);
  EXPECT_EQ(logged("frame continues past 128 descriptors, dropping"), 1);
}

// --- Reception -------------------------------------------------------------

TEST_F(GrethDmaTest, FramesDroppedWithoutADescriptor) {
  // In every row the frame leaves the descriptor, the ring pointer and the buffer as they were.
  // The result is -1 if the receiver is off or has no enabled descriptor, and 0 if the frame was
  // accepted but discarded. Only the disabled descriptor also turns the receiver off.
  struct Case {
    const char *Name;
    uint32_t Ctr;
    bool DescriptorEnabled;
    Bytes Frame;
    int Result;
    uint32_t Sis;
    uint32_t CtrAfter;
    const char *Message;
  } cases[] = {
      {"receiver off", 0x00, true,
       frameBytes(OwnMac, 0x020000000002ull, 0x0800, 64), -1, 0, 0,
       "received framme, but RX is not enabled, dropping"},
      {"63 bytes", 0x02, true,
       frameBytes(OwnMac, 0x020000000002ull, 0x0800, 63), 0, 0x41, 0x02,
       "Received frame < 64 B, dropping"},
      {"control frame", 0x02, true,
       frameBytes(OwnMac, 0x020000000002ull, 0x8808, 64), 0, 0x01, 0x02,
       "Received control frame (type 0x8808), discarding"},
      {"tagged control frame", 0x02, true,
       [] {
         Bytes f = frameBytes(OwnMac, 0x020000000002ull, 0x8100, 64);
         // Behind a VLAN tag the real type is in bytes 16 and 17, so the device must look past the
         // 0x8100 in bytes 12 and 13.
         f[16] = 0x88;
         f[17] = 0x08;
         return f;
       }(),
       0, 0x01, 0x02, "Received control frame (type 0x8808), discarding"},
      {"disabled descriptor", 0x02, false,
       frameBytes(OwnMac, 0x020000000002ull, 0x0800, 64), -1, 0, 0,
       "RX descriptor is disabled, dropping frame."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    setProp(Eth, "config.logTraffic", 1);
    startRx(c.Ctr);
    rxDescriptor(0, c.DescriptorEnabled ? Enable | Irq : Irq);
    // Kept for the comparison after delivery, since the word differs between the rows.
    uint32_t word0 = get32(RxRing);
    EXPECT_EQ(deliver(Eth, c.Frame), c.Result);
    EXPECT_EQ(read(Eth, Ethsis), c.Sis);
    EXPECT_EQ(read(Eth, Ethctr), c.CtrAfter);
    EXPECT_EQ(get32(RxRing), word0);
    EXPECT_EQ(read(Eth, Ethrdp), RxRing);
    EXPECT_EQ(getBytes(Buffers, 4), Bytes(4, 0));
    EXPECT_EQ(logged(c.Message), 1);
    EXPECT_TRUE(Cpu->IrqCalls.empty());
  }
  // The control frame's error is logged without traffic logging too.
  rebuild();
  startRx();
  rxDescriptor(0);
  deliver(Eth, frameBytes(OwnMac, 2, 0x8808, 64));
  EXPECT_EQ(line("Received control frame (type 0x8808), discarding").Level,
            voLL_Error);
  EXPECT_EQ(logged("dropping"), 0);
}

TEST_F(GrethDmaTest, ReceiveCases) {
  const uint64_t other = 0x020000000002ull;
  // A frame with an error is still stored and uses up its descriptor; the error shows in word 0
  // and as status 0x01 in place of 0x04. The length field must fit the frame: 82 equals 100 less
  // 14 header and 4 check bytes, and 15 is accepted in a 64-byte frame because of the padding. At
  // 1519 bytes the length is not written, so the old 0x123 remains.
  struct Case {
    const char *Name;
    uint32_t Ctr;
    bool CheckCrc;
    Bytes Frame;
    bool BadCrc;          ///< spoil the check sequence
    uint32_t DescBits;    ///< bits 11-31 of the written word 0
    uint32_t LengthBits;  ///< bits 0-10 of it
    uint32_t Sis;
    bool Interrupt;
  } cases[] = {
      {"unicast to own address", 0x0A, false,
       frameBytes(OwnMac, other, 0x0800, 64), false, 0, 64, 0x04, true},
      {"broadcast", 0x0A, false,
       frameBytes(0xFFFFFFFFFFFFull, other, 0x0806, 64), false, 0, 64, 0x04,
       true},
      {"other unicast", 0x0A, false,
       frameBytes(0x020000000099ull, other, 0x0800, 100), false, 0, 100,
       0x81, true},
      {"other unicast, promiscuous", 0x2A, false,
       frameBytes(0x020000000099ull, other, 0x0800, 100), false, 0, 100,
       0x04, true},
      {"good check sequence", 0x0A, true,
       frameBytes(OwnMac, other, 0x0800, 80), false, 0, 80, 0x04, true},
      {"bad check sequence", 0x0A, true,
       frameBytes(OwnMac, other, 0x0800, 80), true, (1u << 16), 80,
       0x01, true},
      {"bad check sequence, not checked", 0x0A, false,
       frameBytes(OwnMac, other, 0x0800, 80), true, 0, 80, 0x04, true},
      {"bad check sequence, RI off", 0x02, true,
       frameBytes(OwnMac, other, 0x0800, 80), true, (1u << 16), 80,
       0x01, false},
      {"length field matches", 0x0A, false, frameBytes(OwnMac, other, 82, 100),
       false, 0, 100, 0x04, true},
      {"length field padded to the minimum", 0x0A, false,
       frameBytes(OwnMac, other, 15, 64), false, 0, 64, 0x04, true},
      {"length field too small", 0x0A, false,
       frameBytes(OwnMac, other, 16, 100), false, (1u << 18), 100, 0x01,
       true},
      {"length field too large", 0x0A, false,
       frameBytes(OwnMac, other, 0x5FF, 100), false, (1u << 18), 100,
       0x01, true},
      {"1518 bytes", 0x0A, false, frameBytes(OwnMac, other, 0x0800, 1518),
       false, 0, 1518, 0x04, true},
      {"1519 bytes", 0x0A, false, frameBytes(OwnMac, other, 0x0800, 1519),
       false, (1u << 15), 0x123, 0x01, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    setProp(Eth, "config.checkCrc", c.CheckCrc);
    startRx(c.Ctr);
    // Old word 0: enable, interrupt, stale length and error bits.
    descriptor(RxRing, Enable | Irq | (1u << 16) | (1u << 15) | 0x123,
               Buffers);
    Bytes f = c.Frame;
    // The last four bytes make way for a real check sequence, so the frame keeps the length given
    // in its row.
    f.resize(f.size() - 4);
    appendCrc(f);
    if (c.BadCrc)
      f.back() ^= 0x80;
    EXPECT_EQ(deliver(Eth, f), 0);
    EXPECT_EQ(get32(RxRing), c.DescBits | c.LengthBits)
        << "bits 11-18 of the old word cleared";
    EXPECT_EQ(read(Eth, Ethsis), c.Sis);
    EXPECT_EQ(getBytes(Buffers, f.size()), f) << "stored whole";
    EXPECT_EQ(read(Eth, Ethrdp), RxRing + 8);
    EXPECT_EQ(Cpu->IrqCalls,
              c.Interrupt ? std::vector<std::string>{"raise(14)"}
                          : std::vector<std::string>{});
  }
}

TEST_F(GrethDmaTest, GiantFrameStopsAtTheBufferLimit) {
  startRx();
  // Marker bytes right behind the limit show whether the device wrote more than 1522 bytes of the
  // 4000.
  putBytes(Buffers + 1522, {0xEE, 0xEE});
  rxDescriptor(0);
  Bytes f = frameBytes(OwnMac, 2, 0x0800, 4000);
  EXPECT_EQ(deliver(Eth, f), 0);
  EXPECT_EQ(getBytes(Buffers, 1522), Bytes(f.begin(), f.begin() + 1522));
  EXPECT_EQ(getBytes(Buffers + 1522, 2), (Bytes{0xEE, 0xEE}));
  // The oversize bit is set and the length stays at the zero that rxDescriptor() wrote.
  EXPECT_EQ(get32(RxRing), (1u << 15) | 0u);
}

TEST_F(GrethDmaTest, RingWrapsAndInterruptMessages) {
  setProp(Eth, "config.logTraffic", 1);
  startRx(0x0A);
  // The first descriptor does not ask for an interrupt and the second does, so two frames raise
  // just one. The second also carries Wrap, which takes the ring pointer back to the start.
  rxDescriptor(0, Enable);
  rxDescriptor(1, Enable | Irq | Wrap);
  Bytes f = frameBytes(OwnMac, 2, 0x0800, 64);
  EXPECT_EQ(deliver(Eth, f), 0);
  EXPECT_EQ(logged("Descriptor RX interrupts disabled"), 1);
  EXPECT_EQ(read(Eth, Ethrdp), RxRing + 8);
  EXPECT_EQ(deliver(Eth, f), 0);
  EXPECT_EQ(logged("Raising interrupt 14"), 1);
  EXPECT_EQ(read(Eth, Ethrdp), RxRing);
  EXPECT_EQ(get32(RxRing + 8), 64u) << "interrupt and wrap bits cleared";
  EXPECT_EQ(logged("received frame 000000000002 -> 020000123456 (64 bytes)"),
            2);
  EXPECT_EQ(Cpu->IrqCalls, std::vector<std::string>{"raise(14)"});

  // Now the descriptor asks but the device has its receive interrupt off. The list must still hold
  // the single interrupt from before.
  write(Eth, Ethctr, 0x02);
  rxDescriptor(0, Enable | Irq);
  EXPECT_EQ(deliver(Eth, f), 0);
  EXPECT_EQ(logged("Device RX interrupts disabled"), 1);
  EXPECT_EQ(Cpu->IrqCalls.size(), 1u);
}

TEST_F(GrethDmaTest, ReceiveDmaErrors) {
  // Through a bus that answers with an error, and through the memory
  // space itself, which fails what reaches unmapped addresses.
  for (bool onBus : {true, false}) {
    SCOPED_TRACE(onBus ? "bus error" : "unmapped");
    rebuild();
    // Data buffer outside memory: RA and RE, receiver stopped, descriptor
    // completed.
    if (onBus)
      failingBus();
    setProp(Eth, "config.logTraffic", 1);
    startRx(0x0A);
    descriptor(RxRing, Enable | Irq, 0x90000000);
    EXPECT_EQ(deliver(Eth, frameBytes(OwnMac, 2, 0x0800, 64)), 0);
    // 0x11 is the failed access (0x10) together with the receive error (0x01). Control goes from
    // 0x0A to 0x08, so the receiver is stopped while its interrupt enable stays.
    EXPECT_EQ(read(Eth, Ethsis), 0x11u);
    EXPECT_EQ(read(Eth, Ethctr), 0x08u);
    EXPECT_EQ(get32(RxRing), 64u);
    EXPECT_EQ(logged("Received data DMA write to 0x90000000failed."), 1);

    // Descriptor ring outside memory: RA, receiver stopped, nothing stored.
    rebuild();
    if (onBus)
      failingBus();
    write(Eth, Ethrdp, 0x90000000);
    write(Eth, Ethctr, 0x02);
    EXPECT_EQ(deliver(Eth, frameBytes(OwnMac, 2, 0x0800, 64)), 0);
    // Without a descriptor there is no frame to complete, so the failed access is reported alone,
    // without the receive error bit.
    EXPECT_EQ(read(Eth, Ethsis), 0x10u);
    EXPECT_EQ(read(Eth, Ethctr), 0u);
  }
}

/// An IPv4 frame to the device: protocol Protocol, upper-layer segment
/// Upper, checksums as given (zero fields left zero).
Bytes ipv4Frame(uint8_t Protocol, Bytes Upper, bool Fragment = false) {
  Bytes f = {0x02, 0, 0, 0x12, 0x34, 0x56, 0x02, 0, 0, 0, 0, 0x02, 0x08, 0x00};
  // The length covers the IP header and the segment but not the padding added below: a 12-byte
  // segment gives 32, in a frame filled up to 60 bytes. Appending the check sequence then makes
  // 64.
  uint16_t total = uint16_t(20 + Upper.size());
  // The flags byte is 0x20 for more fragments to follow or 0x40 for do not fragment.
  Bytes ip = {0x45, 0, uint8_t(total >> 8), uint8_t(total), 0, 1,
              uint8_t(Fragment ? 0x20 : 0x40), 0, 64, Protocol, 0, 0,
              10, 0, 0, 1, 10, 0, 0, 2};
  f.insert(f.end(), ip.begin(), ip.end());
  f.insert(f.end(), Upper.begin(), Upper.end());
  if (f.size() < 60)
    f.resize(60, 0);
  return f;
}

// Adds big-endian 16-bit words to S, which may carry a sum begun elsewhere. An odd last byte
// counts as the high half of a word. Carries are added back until 16 bits remain, so 0x1FFFE
// becomes 0xFFFF. The result is not inverted; the callers do that.
uint16_t onesSum(const uint8_t *P, size_t N, uint32_t S = 0) {
  for (size_t i = 0; i + 1 < N; i += 2)
    S += uint32_t(P[i]) << 8 | P[i + 1];
  if (N & 1)
    S += uint32_t(P[N - 1]) << 8;
  while (S >> 16)
    S = (S & 0xFFFF) + (S >> 16);
  return uint16_t(S);
}

/// Fills in the IP header checksum and the UDP or TCP one.
void fillChecksums(Bytes &F) {
  // Expects an untagged frame with a 20-byte IP header and both checksum fields zero, because the
  // sums run over those fields too.
  uint8_t *ip = F.data() + 14;
  uint16_t c = uint16_t(~onesSum(ip, 20));
  ip[10] = uint8_t(c >> 8);
  ip[11] = uint8_t(c);
  // Taken from the IP total length and not from the frame size, which may include padding.
  size_t upper = size_t(ip[2] << 8 | ip[3]) - 20;
  // The pseudo header is made of both addresses, the protocol number and the segment length. The
  // sum may exceed 16 bits here, as the next onesSum() folds it.
  uint32_t pseudo = onesSum(ip + 12, 8) + ip[9] + uint32_t(upper);
  // The checksum is at offset 6 of a UDP header (protocol 17) and at offset 16 of a TCP header.
  size_t field = ip[9] == 17 ? 6 : 16;
  uint16_t u = uint16_t(~onesSum(ip + 20, upper, pseudo));
  ip[20 + field] = uint8_t(u >> 8);
  ip[21 + field] = uint8_t(u);
}

TEST_F(GrethDmaTest, GigabitReceiveChecks) {
  Bytes udp = {0x12, 0x34, 0, 7, 0, 12, 0, 0, 'p', 'o', 'n', 'g'};
  // 21 bytes, so the checksum also has to deal with an odd length.
  Bytes tcp = {0x12, 0x34, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0x50, 0x10,
               0x10, 0, 0, 0, 0, 0, 'x'};
  // Word 0 marks an IP packet with bit 19, UDP with 21, TCP with 23 and a fragment with 25; bit 20
  // reports a bad IP checksum and bit 24 a bad UDP or TCP one. Offsets 42 and 54 are the first
  // payload bytes behind the UDP and TCP headers. Offset 22 is the time to live, which the UDP
  // checksum does not cover, so only bit 20 appears. A zero UDP checksum means that none was sent
  // and is no error.
  struct Case {
    const char *Name;
    Bytes Frame;
    bool Fill;        ///< correct checksums
    int Spoil;        ///< byte to flip after filling, -1 none
    uint32_t Bits;    ///< of the written word 0 above bit 18
    uint32_t Sis;
  } cases[] = {
      {"UDP, good", ipv4Frame(17, udp), true, -1, (1u << 19) | (1u << 21),
       0x04},
      {"UDP, payload spoilt", ipv4Frame(17, udp), true, 42,
       (1u << 19) | (1u << 21) | (1u << 24), 0x01},
      {"UDP without checksum", ipv4Frame(17, udp), false, -1,
       (1u << 19) | (1u << 21) | (1u << 20), 0x01},
      {"IP header spoilt", ipv4Frame(17, udp), true, 22,
       (1u << 19) | (1u << 21) | (1u << 20), 0x01},
      {"TCP, good", ipv4Frame(6, tcp), true, -1, (1u << 19) | (1u << 23),
       0x04},
      {"TCP, payload spoilt", ipv4Frame(6, tcp), true, 54,
       (1u << 19) | (1u << 23) | (1u << 24), 0x01},
      {"fragment", ipv4Frame(17, udp, true), true, -1,
       (1u << 19) | (1u << 21) | (1u << 25), 0x04},
      {"ARP", frameBytes(OwnMac, 2, 0x0806, 64), false, -1, 0, 0x04},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    for (const char *p : {"config.gbitVariant", "config.checkIpCrc",
                          "config.checkUdpCrc", "config.checkTcpCrc"})
      setProp(Eth, p, 1);
    startRx();
    rxDescriptor(0);
    Bytes f = c.Frame;
    if (c.Fill)
      fillChecksums(f);
    if (c.Spoil >= 0)
      f[size_t(c.Spoil)] ^= 0x01;
    // Computed after the byte was spoilt, so the check sequence is right and the error lies in the
    // checksum alone.
    appendCrc(f);
    EXPECT_EQ(deliver(Eth, f), 0);
    EXPECT_EQ(get32(RxRing), c.Bits | uint32_t(f.size()));
    EXPECT_EQ(read(Eth, Ethsis), c.Sis);
  }
}

// The IP checksum is left at zero, which the gigabit variant reports with bit 20. Here word 0
// holds nothing but the length of 64, although all three checks are switched on.
TEST_F(GrethDmaTest, ChecksumBitsNeedTheGigabitVariant) {
  startRx();
  rxDescriptor(0);
  Bytes f = ipv4Frame(17, {0x12, 0x34, 0, 7, 0, 12, 0, 0, 'p', 'o', 'n', 'g'});
  appendCrc(f);
  for (const char *p :
       {"config.checkIpCrc", "config.checkUdpCrc", "config.checkTcpCrc"})
    setProp(Eth, p, 1);
  EXPECT_EQ(deliver(Eth, f), 0);
  EXPECT_EQ(get32(RxRing), 64u);
  EXPECT_EQ(read(Eth, Ethsis), 0x04u);
}

} // namespace
} // namespace grlibtest::greth::greth_dma
} // namespace vorn

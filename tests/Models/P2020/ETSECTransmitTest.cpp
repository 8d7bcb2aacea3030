//===- ETSECTransmitTest.cpp - eTSEC transmit path ------------------------===//

#include "ETSECTestSupport.h"

namespace vorn {
namespace p2020test::etsec_transmit {
namespace {

constexpr uint16_t Ready = 0x8000, Wrap = 0x2000, Int = 0x1000, Last = 0x0800,
                   Fcb = 0x0200;

class TransmitTest : public ETSECTest {
protected:
  void SetUp() override {
    ETSECTest::SetUp();
    write(E, 0x204, 0x1000); // TBASE0
  }
  void pattern(uint32_t At, uint32_t N, uint8_t Seed) {
    std::vector<uint8_t> b(N);
    for (uint32_t i = 0; i < N; ++i)
      b[i] = uint8_t(Seed + i);
    putBytes(At, b);
  }
  void enableTransmit() {
    write(E, 0x500, 0x1);
    advance(Core, 1);
  }
  /// Transmit enable falls and rises: the transmit event runs again.
  void kick() {
    write(E, 0x500, 0x0);
    enableTransmit();
  }
  static uint32_t crcOf(const std::vector<uint8_t> &F) {
    size_t n = F.size();
    return F[n - 4] | F[n - 3] << 8 | F[n - 2] << 16 | uint32_t(F[n - 1]) << 24;
  }
};

TEST_F(TransmitTest, OneShortDescriptorIsPaddedWithItsCrc) {
  pattern(0x2000, 42, 1);
  descriptor(0x1000, Ready | Wrap | Int | Last, 42, 0x2000);
  write(E, 0x014, 0x00800000); // IMASK
  enableTransmit();
  ASSERT_EQ(Phy->Frames.size(), 1u);
  const std::vector<uint8_t> &f = Phy->Frames[0];
  ASSERT_EQ(f.size(), 64u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 42),
            getBytes(0x2000, 42));
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 42, f.begin() + 60),
            std::vector<uint8_t>(18, 0));
  EXPECT_EQ(crcOf(f), crc32(f.data(), 60));
  EXPECT_EQ(flagsAt(0x1000), 0u);
  EXPECT_EQ(lengthAt(0x1000), 42u);
  EXPECT_EQ(get32(0x1004), 0x2000u);
  EXPECT_EQ(read(E, 0x184), 0x1000u) << "TBPTR0 back at TBASE0";
  EXPECT_EQ(read(E, 0x104) & 0x80008000u, 0x80008000u);
  EXPECT_EQ(read(E, 0x010) & 0x00800000u, 0x00800000u);
  EXPECT_EQ(counter("TR64"), 1u);
  EXPECT_EQ(counter("TPKT"), 1u);
  EXPECT_EQ(counter("TBYT"), 64u);
  // The error line for the descriptor's interrupt bit, then
  // the transmit line for each run of the event (the second run finds the
  // ring empty and ends the chain).
  EXPECT_EQ(Irq->Calls, (std::vector<std::string>{"raise(30)", "raise(31)",
                                                  "raise(31)"}));
}

TEST_F(TransmitTest, PartialFrameWaitsForItsLastDescriptor) {
  pattern(0x2000, 20, 0x10);
  pattern(0x3000, 20, 0x40);
  pattern(0x4000, 30, 0x80);
  descriptor(0x1000, Ready, 20, 0x2000);
  descriptor(0x1008, Ready, 20, 0x3000);
  descriptor(0x1010, Wrap, 30, 0x4000);
  enableTransmit();
  EXPECT_TRUE(Phy->Frames.empty());
  EXPECT_EQ(read(E, 0x184), 0x1010u);
  descriptor(0x1010, Ready | Wrap | Last, 30, 0x4000);
  kick();
  ASSERT_EQ(Phy->Frames.size(), 1u);
  std::vector<uint8_t> expected = getBytes(0x2000, 20);
  for (uint8_t b : getBytes(0x3000, 20))
    expected.push_back(b);
  for (uint8_t b : getBytes(0x4000, 30))
    expected.push_back(b);
  const std::vector<uint8_t> &f = Phy->Frames[0];
  ASSERT_EQ(f.size(), 74u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 70), expected);
  for (uint32_t at : {0x1000u, 0x1008u, 0x1010u})
    EXPECT_EQ(flagsAt(at), 0u) << hex(at);
}

TEST_F(TransmitTest, RingOfReadyDescriptorsWithoutLastEndsTheWalk) {
  descriptor(0x1000, Ready, 10, 0x2000);
  descriptor(0x1008, Ready, 10, 0x2000);
  descriptor(0x1010, Ready | Wrap, 10, 0x2000);
  write(E, 0x104, 0x80000000); // one pass on ring 0
  EXPECT_TRUE(Phy->Frames.empty());
  EXPECT_EQ(read(E, 0x184), 0x1000u) << "came back to where it began";
  EXPECT_EQ(flagsAt(0x1000), Ready) << "entries kept, nothing written back";
  // Software finishes the frame: the kept entries come first.
  descriptor(0x1000, Ready | Last, 10, 0x2000);
  write(E, 0x104, 0x80000000);
  ASSERT_EQ(Phy->Frames.size(), 1u);
  EXPECT_EQ(Phy->Frames[0].size(), 64u) << "40 bytes padded";
}

// Descriptors never size what the model allocates: a frame that goes on
// past 1024 descriptors (here a run of ready ones through memory without a
// wrap, collected over several passes too) or past 64 KiB is dropped, and
// the frames after it go out alone.
TEST_F(TransmitTest, AFrameBeyondAnyRealOneIsDropped) {
  struct Case {
    const char *What;
    unsigned Descriptors;
    uint16_t Length;
    unsigned Passes;
  } cases[] = {{"1025 descriptors in one pass", 1025, 10, 1},
               {"three a pass, 342 passes", 3, 10, 342},
               {"two of 40000 bytes", 2, 40000, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    write(E, 0x204, 0x1000); // TBASE0, and TBPTR0 with it
    Phy->Frames.clear();
    for (unsigned i = 0; i < c.Descriptors; ++i)
      descriptor(0x1000 + 8 * i,
                 Ready | (i + 1 == c.Descriptors && c.Passes > 1 ? Wrap : 0),
                 c.Length, 0x2000);
    if (c.Length > 10)
      descriptor(0x1000 + 8 * (c.Descriptors - 1), Ready | Last, c.Length,
                 0x2000);
    for (unsigned p = 0; p < c.Passes; ++p)
      write(E, 0x104, 0x80000000);
    EXPECT_TRUE(Phy->Frames.empty());
    // A short frame now goes out with nothing of the dropped one.
    uint32_t next = read(E, 0x184);
    descriptor(next, Ready | Wrap | Last, 42, 0x2000);
    write(E, 0x104, 0x80000000);
    ASSERT_EQ(Phy->Frames.size(), 1u);
    EXPECT_EQ(Phy->Frames[0].size(), 64u);
  }
}

TEST_F(TransmitTest, FrameControlBlockIsSkipped) {
  pattern(0x2000, 68, 0);
  descriptor(0x1000, Ready | Wrap | Last | Fcb, 68, 0x2000);
  write(E, 0x104, 0x80000000);
  ASSERT_EQ(Phy->Frames.size(), 1u);
  const std::vector<uint8_t> &f = Phy->Frames[0];
  ASSERT_EQ(f.size(), 64u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 60),
            getBytes(0x2008, 60));
}

TEST_F(TransmitTest, UdpChecksumInsertion) {
  // An untagged IPv4/UDP frame: 14 + 20 + 8 + 18 bytes; the checksum field
  // holds garbage.
  std::vector<uint8_t> f(60, 0);
  f[12] = 0x08;
  f[14] = 0x45;
  f[16] = 0;
  f[17] = 46; // total length
  f[23] = 17;
  const uint8_t addresses[8] = {10, 0, 0, 2, 10, 0, 0, 1};
  std::memcpy(&f[26], addresses, 8);
  f[34] = 0x12; f[35] = 0x34; f[36] = 0x00; f[37] = 0x07; // ports
  f[38] = 0; f[39] = 26; // UDP length
  f[40] = 0xDE; f[41] = 0xAD;
  for (int i = 42; i < 60; ++i)
    f[i] = uint8_t(i * 3);
  putBytes(0x2000, f);
  descriptor(0x1000, Ready | Wrap | Last, 60, 0x2000);
  write(E, 0x100, 0x2000 | 0x4000);
  write(E, 0x104, 0x80000000);
  ASSERT_EQ(Phy->Frames.size(), 1u);
  const std::vector<uint8_t> &out = Phy->Frames[0];
  // The pseudo header plus the datagram sums to 0xFFFF with the inserted
  // checksum; the IPv4 header sums to 0xFFFF too.
  uint8_t pseudo[12] = {10, 0, 0, 2, 10, 0, 0, 1, 0, 17, 0, 26};
  uint32_t sum = addChecksumWords(0, pseudo, 12);
  sum = addChecksumWords(sum, &out[34], 26);
  EXPECT_EQ(foldChecksum(sum), 0xFFFF);
  EXPECT_EQ(foldChecksum(addChecksumWords(0, &out[14], 20)), 0xFFFF);
  EXPECT_NE(out[40] << 8 | out[41], 0xDEAD);
}

TEST_F(TransmitTest, WithoutCrcGenerationTheTailIsZero) {
  setProp(E, "config.generateCrc", 0);
  pattern(0x2000, 100, 7);
  descriptor(0x1000, Ready | Wrap | Last, 100, 0x2000);
  write(E, 0x104, 0x80000000);
  ASSERT_EQ(Phy->Frames.size(), 1u);
  EXPECT_EQ(Phy->Frames[0].size(), 104u);
  EXPECT_EQ(crcOf(Phy->Frames[0]), 0u);
  EXPECT_EQ(counter("TR127"), 1u);
}

TEST_F(TransmitTest, LittleEndianDescriptors) {
  pattern(0x2000, 64, 9);
  // Descriptor bytes in host order: flags, length, pointer.
  std::vector<uint8_t> raw(8);
  uint16_t flags = Ready | Wrap | Last, length = 64;
  uint32_t ptr = 0x2000;
  std::memcpy(&raw[0], &flags, 2);
  std::memcpy(&raw[2], &length, 2);
  std::memcpy(&raw[4], &ptr, 4);
  putBytes(0x1000, raw);
  write(E, 0x02C, 0x8000 | 0x1); // little endian, wait-or-poll
  write(E, 0x104, 0x80000000);
  ASSERT_EQ(Phy->Frames.size(), 1u);
  EXPECT_EQ(Phy->Frames[0].size(), 68u);
  std::vector<uint8_t> back = getBytes(0x1000, 8);
  EXPECT_EQ(back[0] | back[1], 0);
  EXPECT_EQ(std::vector<uint8_t>(back.begin() + 2, back.end()),
            std::vector<uint8_t>(raw.begin() + 2, raw.end()));
}

TEST_F(TransmitTest, PriorityServesOnlyRingsNotHalted) {
  write(E, 0x114, 0x8000 | 0x1000); // rings 0 and 3
  write(E, 0x21C, 0x5000);          // TBASE3
  write(E, 0x100, 0x2);             // priority
  pattern(0x2000, 64, 1);
  descriptor(0x1000, Ready | Wrap | Last, 64, 0x2000);
  descriptor(0x5000, Ready | Wrap | Last, 60, 0x2000);
  enableTransmit();
  ASSERT_EQ(Phy->Frames.size(), 2u) << "one frame of each ring";
  EXPECT_EQ(read(E, 0x104), 0x90009000u) << "both rings halted";
  write(E, 0x104, 0x10000000); // release ring 3; it has nothing ready
  EXPECT_EQ(read(E, 0x104), 0x80009000u);
  descriptor(0x1000, Ready | Wrap | Last, 64, 0x2000);
  descriptor(0x5000, Ready | Wrap | Last, 60, 0x2000);
  kick();
  ASSERT_EQ(Phy->Frames.size(), 3u);
  EXPECT_EQ(flagsAt(0x5000), 0u) << "ring 3 sent";
  EXPECT_EQ(flagsAt(0x1000), Ready | Wrap | Last) << "halted ring 0 waits";
}

TEST_F(TransmitTest, WeightedRoundRobinServesRingZeroInsideTurns) {
  write(E, 0x114, 0x8000 | 0x4000); // rings 0 and 1
  write(E, 0x20C, 0x5000);          // TBASE1
  write(E, 0x140, 0x40400000);      // weights 64 and 64
  write(E, 0x100, 0x4);
  pattern(0x2000, 64, 1);
  descriptor(0x1000, Ready | Wrap | Last, 64, 0x2000);
  descriptor(0x5000, Ready | Wrap | Last, 60, 0x2000);
  enableTransmit();
  ASSERT_EQ(Phy->Frames.size(), 2u);
  EXPECT_EQ(Phy->Frames[0].size(), 68u) << "ring 0 first";
  EXPECT_EQ(Phy->Frames[1].size(), 64u);
}

TEST_F(TransmitTest, SchedulingChangesAndTheTctrlRequest) {
  pattern(0x2000, 64, 1);
  descriptor(0x1000, Ready | Wrap | Last, 64, 0x2000);
  enableTransmit();
  EXPECT_EQ(read(E, 0x104), 0x80008000u);
  write(E, 0x100, 0x4);
  EXPECT_EQ(read(E, 0x104), 0u) << "round robin clears TSTAT";
  write(E, 0x100, 0x6);
  EXPECT_EQ(logged("Wrong transmit ring scheduling algorithm."), 1);
  write(E, 0x014, 0x00800000);
  Irq->Calls.clear();
  write(E, 0x100, 0x8);
  EXPECT_EQ(read(E, 0x100), 0u) << "bit 0x8 clears itself";
  EXPECT_EQ(Irq->Calls, std::vector<std::string>{"raise(30)"});
}

TEST_F(TransmitTest, PollSends512CyclesAfterADmactrlWrite) {
  enableTransmit(); // nothing ready yet
  pattern(0x2000, 64, 1);
  descriptor(0x1000, Ready | Wrap | Last, 64, 0x2000);
  write(E, 0x02C, 0x0);
  advance(Core, 511);
  EXPECT_TRUE(Phy->Frames.empty());
  advance(Core, 1);
  ASSERT_EQ(Phy->Frames.size(), 1u);
  EXPECT_EQ(logged("Poll ring0 event"), 1);
  // With wait-or-poll set the poll is taken off its queue.
  descriptor(0x1000, Ready | Wrap | Last, 64, 0x2000);
  write(E, 0x02C, 0x0);
  write(E, 0x02C, 0x1);
  advance(Core, 1000);
  EXPECT_EQ(Phy->Frames.size(), 1u);
}

TEST_F(TransmitTest, TransmitOnDemandRunsOnePass) {
  pattern(0x2000, 64, 1);
  descriptor(0x1000, Ready | Wrap | Last, 64, 0x2000);
  write(E, 0x02C, 0x1 | 0x4); // wait-or-poll, transmit on demand
  ASSERT_EQ(Phy->Frames.size(), 1u) << "without transmit enable too";
}

TEST_F(TransmitTest, BufferBeyondMemoryDropsTheFrame) {
  descriptor(0x1000, Ready | Wrap | Last, 64, 0x7FF00000);
  write(E, 0x104, 0x80000000);
  EXPECT_TRUE(Phy->Frames.empty());
  EXPECT_EQ(logged("Memory read failed"), 1);
  EXPECT_EQ(flagsAt(0x1000), Ready | Wrap | Last) << "descriptor untouched";
  EXPECT_EQ(counter("TPKT"), 0u);
  // The next frame goes out alone.
  pattern(0x2000, 64, 3);
  descriptor(0x1000, Ready | Wrap | Last, 64, 0x2000);
  write(E, 0x104, 0x80000000);
  ASSERT_EQ(Phy->Frames.size(), 1u);
  EXPECT_EQ(Phy->Frames[0].size(), 68u);
}

TEST_F(TransmitTest, LengthZeroDescriptorIsHarmless) {
  descriptor(0x1000, Ready | Wrap | Last, 0, 0x7FF00000);
  write(E, 0x104, 0x80000000);
  ASSERT_EQ(Phy->Frames.size(), 1u);
  EXPECT_EQ(Phy->Frames[0].size(), 64u);
}

} // namespace
} // namespace p2020test::etsec_transmit
} // namespace vorn

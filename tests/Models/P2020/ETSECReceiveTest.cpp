//===- ETSECReceiveTest.cpp - eTSEC receive path --------------------------===//

#include "ETSECTestSupport.h"

namespace vorn {
namespace p2020test {
namespace {

// Descriptor flags. Empty means the buffer may be filled, and the controller clears it on
// write-back. Wrap sends the ring pointer back to its base.
constexpr uint16_t Empty = 0x8000, Wrap = 0x2000, Int = 0x1000;
constexpr uint64_t Station = 0x001122334455u;

// Sets up a ring of one descriptor at 0x1000 with its buffer at 0x2000. Because of Wrap each
// stored frame uses that same descriptor, so a test has to arm it again before it delivers another
// frame it wants stored.
class ReceiveTest : public ETSECTest {
protected:
  void SetUp() override {
    ETSECTest::SetUp();
    auto *mac =
        static_cast<vorn::MACIface *>(vorn_getInterface(E, "MACIface", 0));
    mac->setMAC(E, Station);
    // Also sets the current pointer RBPTR0, so the base is written before reception is enabled.
    write(E, 0x404, 0x1000); // RBASE0
    descriptor(0x1000, Empty | Wrap | Int, 0, 0x2000);
    write(E, 0x500, 0x4); // receive enable
    // Unmasks the two event bits that a good frame with Int set leaves in 0x010.
    write(E, 0x014, 0x40000000 | 0x80);
  }
};

TEST_F(ReceiveTest, DestinationFilter) {
  const uint64_t exact = 0x0A0B0C0D0E0Fu, group = 0x01005E000001u;
  // Bit 0x8 of Rctrl accepts foreign addresses, bit 0x10 refuses broadcasts unless 0x8 is set too,
  // and bit 0x2 compares with the exact-match address in place of the station address. Status
  // 0x0100 marks a frame taken only thanks to 0x8, and 0x0080 a broadcast; a broadcast with both
  // bits set shows 0x0180.
  const struct {
    const char *What;
    uint64_t Dest;
    uint32_t Rctrl;
    bool Taken;
    uint16_t Status; ///< written-back status bits
    const char *Message;
  } cases[] = {
      {"station", Station, 0x0, true, 0, nullptr},
      {"other", 0x001122334456u, 0x0, false, 0, nullptr},
      {"other, promiscuous", 0x001122334456u, 0x8, true, 0x0100, nullptr},
      {"exact match", exact, 0x2, true, 0, nullptr},
      {"station with exact match on", Station, 0x2, false, 0,
       "Reject frame, MAC not good"},
      {"broadcast", EthBroadcastMAC, 0x0, true, 0x0080, nullptr},
      {"broadcast needing promiscuous", EthBroadcastMAC, 0x10, false, 0,
       "Reject broadcast frame, PROM not set"},
      {"broadcast, promiscuous", EthBroadcastMAC, 0x18, true, 0x0180, nullptr},
      {"multicast", group, 0x0, false, 0, nullptr},
      {"multicast, promiscuous", group, 0x8, true, 0x0100, nullptr},
  };
  for (const auto &c : cases) {
    // An accepted frame clears Empty, so the descriptor is armed afresh for each case.
    descriptor(0x1000, Empty | Wrap | Int, 0, 0x2000);
    write(E, 0x300, c.Rctrl);
    // Exact-match address 1 in the station-address layout.
    write(E, 0x548, 0x0F0E0D0C);
    // The octets are stored in reverse: 0F 0E 0D 0C fill the first word, and 0B 0A the upper half
    // of the second.
    write(E, 0x54C, 0x0B0A0000);
    Log.clear();
    // The counters run on through the loop, so the check compares the difference.
    uint32_t packets = counter("RPKT");
    deliver(frame(c.Dest, 64, 0x0806));
    EXPECT_EQ(counter("RPKT") - packets, c.Taken ? 1u : 0u) << c.What;
    // A rejected frame must leave the descriptor armed.
    EXPECT_EQ((flagsAt(0x1000) & Empty) == 0, c.Taken) << c.What;
    if (c.Taken) {
      EXPECT_EQ(flagsAt(0x1000), c.Status) << c.What;
    }
    if (c.Message) {
      EXPECT_EQ(logged(c.Message), 1) << c.What;
    }
  }
  // Three cases use the broadcast address, and the one refused under 0x10 counts as well.
  EXPECT_EQ(counter("RBCA"), 3u) << "every broadcast counted, rejected too";
}

TEST_F(ReceiveTest, GoodFrameWithWrapAndInterrupt) {
  std::vector<uint8_t> f = frame(Station, 64, 0x0806);
  deliver(f);
  EXPECT_EQ(getBytes(0x2000, 64), f);
  EXPECT_EQ(flagsAt(0x1000), 0u);
  EXPECT_EQ(lengthAt(0x1000), 64u);
  EXPECT_EQ(get32(0x1004), 0x2000u);
  EXPECT_EQ(read(E, 0x384), 0x1000u) << "RBPTR0 back at RBASE0";
  EXPECT_EQ(read(E, 0x304), 0x80u);
  EXPECT_EQ(read(E, 0x010), 0x40000080u);
  // One raise uses the number set as irqError, the other the one set as irqReceive.
  EXPECT_EQ(Irq->Calls, (std::vector<std::string>{"raise(30)", "raise(32)"}));
  EXPECT_EQ(counter("TR64"), 1u);
  EXPECT_EQ(counter("RBYT"), 64u);
}

TEST_F(ReceiveTest, ShortFrameIsStoredButBad) {
  deliver(frame(Station, 60, 0x0806));
  EXPECT_EQ(counter("TR127"), 1u);
  EXPECT_EQ(counter("RUND"), 1u);
  EXPECT_EQ(flagsAt(0x1000), 0x0008u);
  EXPECT_EQ(lengthAt(0x1000), 60u);
  EXPECT_EQ(logged("Frame is short"), 1);
  EXPECT_EQ(read(E, 0x010) & 0x40000000u, 0u) << "no receive event";
}

TEST_F(ReceiveTest, FullRingSwitchesReceptionOff) {
  descriptor(0x1000, Wrap, 0, 0x2000); // not empty
  deliver(frame(Station, 64, 0x0806));
  EXPECT_EQ(logged("Descriptor is not empty"), 1);
  // The controller clears its own receive enable bit when it finds no empty descriptor. Arming the
  // descriptor again is not enough, so the second frame is dropped and leaves it untouched.
  EXPECT_EQ(read(E, 0x500) & 0x4, 0u);
  descriptor(0x1000, Empty | Wrap, 0, 0x2000);
  deliver(frame(Station, 64, 0x0806));
  EXPECT_EQ(logged("RX disabled, dropping frame"), 1);
  EXPECT_EQ(flagsAt(0x1000), Empty | Wrap);
}

TEST_F(ReceiveTest, CrcCheck) {
  setProp(E, "config.checkCrc", 1);
  std::vector<uint8_t> f = frame(Station, 64, 0x0806);
  // Damages the last CRC byte only; header and payload stay intact.
  f[63] ^= 0xFF;
  deliver(f);
  EXPECT_EQ(flagsAt(0x1000), 0x0004u);
  EXPECT_EQ(logged("CRC is bad "), 1);
  descriptor(0x1000, Empty | Wrap, 0, 0x2000);
  deliver(frame(Station, 64, 0x0806));
  EXPECT_EQ(flagsAt(0x1000), 0u);
}

TEST_F(ReceiveTest, StandardPreambleBeforeTheFrame) {
  // Adds bit 0x80 to the reset value 0x7100, which stores seven preamble bytes ahead of the frame.
  write(E, 0x504, 0x7100 | 0x80);
  std::vector<uint8_t> f = frame(Station, 64, 0x0806);
  deliver(f);
  EXPECT_EQ(getBytes(0x2000, 7), std::vector<uint8_t>(7, 0xAA));
  EXPECT_EQ(getBytes(0x2007, 64), f);
  // The preamble takes room in the buffer but is not counted in the length of a good frame.
  EXPECT_EQ(lengthAt(0x1000), 64u);
  descriptor(0x1000, Empty | Wrap, 0, 0x2000);
  deliver(frame(Station, 1600, 0x0806));
  EXPECT_EQ(lengthAt(0x1000), 1607u) << "a length violation adds p";
  EXPECT_EQ(flagsAt(0x1000), 0x0020u);
  EXPECT_EQ(counter("ROVR"), 1u);
}

TEST_F(ReceiveTest, Ipv4ChecksumsAndParseResult) {
  write(E, 0x300, 0x300); // check IPv4 and TCP/UDP
  // Built by hand: Ethernet header at 0, IPv4 at 14, UDP at 34, eight payload bytes at 42, then
  // zeros. The CRC stays zero too, which does no harm here because config.checkCrc is not set.
  std::vector<uint8_t> f(64, 0);
  for (int i = 0; i < 6; ++i)
    f[i] = uint8_t(Station >> (40 - 8 * i));
  f[12] = 0x08;
  f[14] = 0x45;
  f[17] = 20 + 8 + 8; // total length
  f[22] = 64;
  f[23] = 17;
  const uint8_t addresses[8] = {10, 0, 0, 1, 10, 0, 0, 2};
  std::memcpy(&f[26], addresses, 8);
  // The checksum field at offset 10 is left out of its own sum; the result goes to 14 + 10 = 24.
  uint16_t ip = checksumWithout(0, &f[14], 20, 10);
  f[24] = uint8_t(ip >> 8);
  f[25] = uint8_t(ip);
  f[39] = 16; // UDP length
  for (int i = 42; i < 50; ++i)
    f[i] = uint8_t(i);
  // Both addresses, a zero byte, protocol 17 and the UDP length 16. This is summed first and seeds
  // the sum over the UDP header and payload.
  uint8_t pseudo[12] = {10, 0, 0, 1, 10, 0, 0, 2, 0, 17, 0, 16};
  uint16_t udp = checksumWithout(addChecksumWords(0, pseudo, 12), &f[34], 16, 6);
  f[40] = uint8_t(udp >> 8);
  f[41] = uint8_t(udp);
  deliver(f);
  EXPECT_EQ(read(E, 0x33C), 0x200u | 0x80 | 0x40 | 0x10);
  EXPECT_EQ(read(E, 0x338) & 0xF, 1u);
  EXPECT_NE(read(E, 0x010) & 0x40000000u, 0u) << "good frame";
  // A wrong UDP checksum makes the frame bad.
  write(E, 0x010, 0xFFFFFFFF);
  descriptor(0x1000, Empty | Wrap, 0, 0x2000);
  f[41] ^= 1;
  deliver(f);
  // The events were cleared before this frame, so the bit could only come from it.
  EXPECT_EQ(read(E, 0x010) & 0x40000000u, 0u);
}

TEST_F(ReceiveTest, LengthFieldMismatch) {
  deliver(frame(Station, 64, 0x002E)); // 46 + 16 != 64
  EXPECT_EQ(flagsAt(0x1000), 0x0020u);
  EXPECT_EQ(counter("RFLR"), 1u);
  EXPECT_EQ(logged("Length error"), 1);
}

TEST_F(ReceiveTest, BufferBeyondMemoryMarksTheFrameBad) {
  // The buffer starts 16 bytes below the end of the 1 MiB RAM, so a 64-byte frame runs past it and
  // StubBoundedBus fails the write. The descriptor itself lies inside, so it can still be written
  // back.
  descriptor(0x1000, Empty | Wrap, 0, 0x000FFFF0);
  deliver(frame(Station, 64, 0x0806));
  EXPECT_EQ(read(E, 0x010) & 0x40000000u, 0u) << "no receive event";
  EXPECT_EQ(flagsAt(0x1000) & Empty, 0u) << "descriptor written back";
  EXPECT_EQ(logged("Memory write failed"), 1);
}

TEST_F(ReceiveTest, ControlFramesAndStops) {
  deliver(frame(Station, 64, 0x8808));
  EXPECT_EQ(logged("Received control frame (type 0x8808), discarding"), 1);
  write(E, 0x02C, 0x10);
  deliver(frame(Station, 64, 0x0806));
  EXPECT_EQ(logged("Graceful stop, dropping frame"), 1);
  // Still armed as in SetUp, so neither the control frame nor the one after the stop used the
  // descriptor.
  EXPECT_EQ(flagsAt(0x1000), Empty | Wrap | Int);
  EXPECT_EQ(counter("RPKT"), 0u);
}

} // namespace
} // namespace p2020test
} // namespace vorn

//===- Grspw2RmapTest.cpp - GRSPW2 RMAP target ----------------------------===//
//
// Commands are built here with the test's own CRC; the write and read test
// patterns of the RMAP standard (16 bytes at 0xA0000000, initiator 0x67,
// target 0xFE) must give the standard's replies byte for byte. Replies are
// what the scripted peer received once the transmitter ran.
//
//===----------------------------------------------------------------------===//

#include "Grspw2TestSupport.h"

namespace vorn {
namespace grlibtest::grspw2::grspw2_rmap {
namespace {

// Sends hand-built RMAP commands into a running GRSPW2 and checks both the replies and the memory
// they touch. A header gets its CRC first, a payload with a CRC of its own may follow, and the
// fixture delivers the packet and runs the posted events until the scripted peer holds the answer.
// The link has to be in Run before that, and the pattern area is filled with 0x5A so that a byte
// nobody wrote stays recognisable. The flags below are ORed into the instruction byte: 0x6C is
// Cmd, Wr, Ack and Inc.
enum : uint8_t {
  Cmd = 0x40,
  Wr = 0x20,
  Verify = 0x10,
  Ack = 0x08,
  Inc = 0x04
};

const Bytes PatternData = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                           0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};

/// A command header with its CRC: no reply address, initiator 0x67.
Bytes command(uint8_t Target, uint8_t Instruction, uint8_t Key,
              uint32_t Address, uint32_t Length, uint8_t Transaction = 1) {
  // Multi-byte fields go most significant byte first. The transaction id is two bytes with a high
  // byte of 0, the 0x00 after it extends the address, and the length keeps its low 24 bits.
  Bytes h = {Target, 0x01, Instruction, Key, 0x67, 0x00, Transaction, 0x00,
             uint8_t(Address >> 24), uint8_t(Address >> 16),
             uint8_t(Address >> 8), uint8_t(Address), uint8_t(Length >> 16),
             uint8_t(Length >> 8), uint8_t(Length)};
  // The CRC is computed before the vector grows, so it covers the 15 bytes ahead of it and makes
  // the header 16 bytes long.
  h.push_back(referenceCrc(h));
  return h;
}
// The data CRC starts afresh and leaves the header out. A nonzero CrcAdjust spoils it on purpose;
// with empty data the CRC byte is 0.
Bytes withData(Bytes Packet, const Bytes &Data, int CrcAdjust = 0) {
  Packet.insert(Packet.end(), Data.begin(), Data.end());
  Packet.push_back(uint8_t(referenceCrc(Data) + CrcAdjust));
  return Packet;
}

class Grspw2RmapTest : public Grspw2Fixture {
protected:
  void SetUp() override {
    Grspw2Fixture::SetUp();
    startTarget();
  }
  // Needs a device whose link has not been started yet, so a test that rebuilds the device calls
  // this again. Control bit 16 is ORed in to keep the link start bit that runLink() set.
  void startTarget() {
    runLink();
    write(Spw, Ctrl, read(Spw, Ctrl) | 1u << 16);
    setProp(Spw, "config.realCrcCheck", 1);
    // Covers 32 bytes, more than the 16 of the longest write, so a write that runs past its length
    // shows up.
    putBytes(PatternBase, Bytes(32, 0x5A));
  }
  /// The one reply the command gave, or nothing.
  std::vector<Bytes> replies(const Bytes &Packet, uint8_t Flags = 0) {
    // Clears what the peer holds, not what the device has queued: a reply left over from an
    // earlier command comes out here too, ahead of the new one.
    Peer->Received.clear();
    deliver(Packet, voSPT_Data, Flags);
    runAll();
    std::vector<Bytes> out;
    for (const SentPacket &p : Peer->Received)
      out.push_back(p.Data);
    return out;
  }
};

TEST_F(Grspw2RmapTest, ReferenceCrcMatchesTheStandardsPatterns) {
  // The expected CRCs are literals, so a mistake in referenceCrc() shows here instead of
  // cancelling out in tests that use it on both sides. The write pattern has transaction 0, the
  // read pattern transaction 1.
  EXPECT_EQ(command(0xFE, 0x6C, 0, PatternBase, 16, 0).back(), 0x9F);
  EXPECT_EQ(referenceCrc(PatternData), 0x56);
  EXPECT_EQ(command(0xFE, 0x4C, 0, PatternBase, 16).back(), 0xC9);
}

TEST_F(Grspw2RmapTest, StandardWriteAndReadPatterns) {
  Bytes write =
      withData(command(0xFE, 0x6C, 0, PatternBase, 16, 0), PatternData);
  // The reply's instruction is 0x6C without the command bit, 0x2C; then come status 0, the target,
  // the transaction and the header CRC.
  EXPECT_EQ(replies(write),
            (std::vector<Bytes>{
                {0x67, 0x01, 0x2C, 0x00, 0xFE, 0x00, 0x00, 0xED}}));
  EXPECT_EQ(getBytes(PatternBase, 16), PatternData);
  EXPECT_EQ(getBytes(PatternBase + 16, 1), Bytes{0x5A});

  // A read reply has a 12-byte header: after the transaction 0x0001 come a zero byte, the length
  // 0x000010 and the header CRC 0x6D.
  Bytes expected = {0x67, 0x01, 0x0C, 0x00, 0xFE, 0x00,
                    0x01, 0x00, 0x00, 0x00, 0x10, 0x6D};
  expected.insert(expected.end(), PatternData.begin(), PatternData.end());
  expected.push_back(0x56);
  EXPECT_EQ(replies(command(0xFE, 0x4C, 0, PatternBase, 16)),
            std::vector<Bytes>{expected});
}

// Runs single commands against a fresh device and checks status, reply length and memory. In the
// row "write of 4 with its crc" the address is PatternBase + 2, so DE AD BE EF lands in bytes 2 to
// 5 and the neighbours keep 0x5A.
TEST_F(Grspw2RmapTest, CommandTable) {
  const Bytes four = {0xDE, 0xAD, 0xBE, 0xEF};
  struct Case {
    const char *Name;
    Bytes Packet;
    int Status;            ///< -1: no reply
    // A write is answered with 8 bytes, a failed read or RMW with 12. A successful read adds its
    // data and one CRC byte, so 4 bytes read give 17 and 0 bytes give 13.
    size_t ReplyLength;
    Bytes Memory;          ///< the first 8 bytes at PatternBase afterwards
    uint8_t DestKey = 0;
    uint8_t Flags = 0;
    uint8_t RealCrc = 1;
  } cases[] = {
      {"read without increment, odd address", command(0xFE, Cmd | Ack, 0,
       PatternBase + 1, 2), 10, 12, Bytes(8, 0x5A)},
      {"read of 4 aligned without increment", command(0xFE, Cmd | Ack, 0,
       PatternBase + 4, 4), 0, 12 + 5, Bytes(8, 0x5A)},
      {"read of 0 bytes counts as aligned", command(0xFE, Cmd | Ack, 0,
       PatternBase + 3, 0), 0, 13, Bytes(8, 0x5A)},
      {"read with wrong key", command(0xFE, Cmd | Ack | Inc, 7, PatternBase,
       4), 3, 12, Bytes(8, 0x5A)},
      {"write of 4 with its crc", withData(command(0xFE, Cmd | Wr | Ack | Inc,
       0, PatternBase + 2, 4), four), 0, 8,
       {0x5A, 0x5A, 0xDE, 0xAD, 0xBE, 0xEF, 0x5A, 0x5A}},
      {"write without acknowledge", withData(command(0xFE, Cmd | Wr | Inc, 0,
       PatternBase, 4), four), -1, 0, {0xDE, 0xAD, 0xBE, 0xEF, 0x5A, 0x5A,
       0x5A, 0x5A}},
      {"write with wrong key", withData(command(0xFE, Cmd | Wr | Ack | Inc, 1,
       PatternBase, 4), four), 3, 8, Bytes(8, 0x5A)},
      {"write with key", withData(command(0xFE, Cmd | Wr | Ack | Inc, 0x21,
       PatternBase, 4), four), 0, 8, {0xDE, 0xAD, 0xBE, 0xEF, 0x5A, 0x5A,
       0x5A, 0x5A}, 0x21},
      {"unaligned write without increment", withData(command(0xFE, Cmd | Wr |
       Ack, 0, PatternBase + 2, 4), four), 10, 8, Bytes(8, 0x5A)},
      {"verified write, wrong crc", withData(command(0xFE, Cmd | Wr | Verify |
       Ack | Inc, 0, PatternBase, 4), four, 1), 4, 8, Bytes(8, 0x5A)},
      {"verified write, wrong crc not checked, flag clear", withData(
       command(0xFE, Cmd | Wr | Verify | Ack | Inc, 0, PatternBase, 4), four,
       1), 0, 8, {0xDE, 0xAD, 0xBE, 0xEF, 0x5A, 0x5A, 0x5A, 0x5A}, 0, 0, 0},
      {"verified write, crc flag set", withData(command(0xFE, Cmd | Wr |
       Verify | Ack | Inc, 0, PatternBase, 4), four), 4, 8, Bytes(8, 0x5A), 0,
       voSPF_DataCrcError, 0},
      {"verified write of 8", withData(command(0xFE, Cmd | Wr | Verify | Ack |
       Inc, 0, PatternBase, 8), Bytes(8, 1)), 9, 8, Bytes(8, 0x5A)},
      {"verified write of 3", withData(command(0xFE, Cmd | Wr | Verify | Ack |
       Inc, 0, PatternBase, 3), Bytes(3, 1)), 1, 8, Bytes(8, 0x5A)},
      {"verified write without data crc", command(0xFE, Cmd | Wr | Verify |
       Ack | Inc, 0, PatternBase, 4), 7, 8, Bytes(8, 0x5A)},
      {"rmw of 6", withData(command(0xFE, Cmd | Verify | Ack | Inc, 0,
       PatternBase, 6), Bytes(6, 1)), 11, 12, Bytes(8, 0x5A)},
      {"rmw without acknowledge", withData(command(0xFE, Cmd | Verify | Inc, 0,
       PatternBase, 8), Bytes(8, 0xFF)), -1, 0, Bytes(8, 0x5A)},
      {"rmw without increment", withData(command(0xFE, Cmd | Verify | Ack, 0,
       PatternBase, 8), Bytes(8, 0xFF)), 2, 12, Bytes(8, 0x5A)},
      {"rmw of 4 at an odd address", withData(command(0xFE, Cmd | Verify |
       Ack | Inc, 0, PatternBase + 1, 4), Bytes(4, 0xFF)), 1, 12,
       Bytes(8, 0x5A)},
      {"rmw with too much data", [&] {
         // The payload is two data bytes followed by two mask bytes. Byte 0 takes 0x11 whole; in
         // byte 1 the mask 0x0F takes the low half of 0x22 and keeps the high half of 0x5A, giving
         // 0x52.
         Bytes p = withData(command(0xFE, Cmd | Verify | Ack | Inc, 0,
                                    PatternBase, 4),
                            {0x11, 0x22, 0xFF, 0x0F});
         // One byte beyond the data CRC makes the packet too long. The status is 6 and no data
         // comes back, yet the row expects memory to be modified.
         p.push_back(0x00);
         return p;
       }(), 6, 12, {0x11, 0x52, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}},
      {"invalid key wins over length", withData(command(0xFE, Cmd | Verify |
       Ack | Inc, 9, PatternBase, 6), Bytes(6, 1)), 3, 12, Bytes(8, 0x5A)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    // SetUp() started the previous device; the rebuilt one has neither a running link nor the 0x5A
    // fill.
    startTarget();
    write(Spw, DestKey, c.DestKey);
    // Has to follow startTarget(), which sets this property to 1.
    setProp(Spw, "config.realCrcCheck", c.RealCrc);
    std::vector<Bytes> got = replies(c.Packet, c.Flags);
    // Checked ahead of the early continue, so that commands without a reply have their effect on
    // memory verified too.
    EXPECT_EQ(getBytes(PatternBase, 8), c.Memory);
    if (c.Status < 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    // A failed ASSERT ends the whole table, but it keeps the indexing below within the reply.
    ASSERT_EQ(got.size(), 1u);
    const Bytes &r = got[0];
    ASSERT_EQ(r.size(), c.ReplyLength);
    EXPECT_EQ(r[0], 0x67);
    EXPECT_EQ(r[3], c.Status);
    EXPECT_EQ(r[2], c.Packet[2] & 0x3F);
    // Read and RMW replies carry four more header bytes than write replies, a zero byte and the
    // 24-bit length.
    size_t header = (r[2] & Wr) ? 8 : 12;
    EXPECT_EQ(r[header - 1], referenceCrc(r.data(), header - 1));
    // Error replies to reads end with the header. A read of 0 bytes still gets here, with empty
    // data and a CRC of 0.
    if (r.size() > header) {
      Bytes data(r.begin() + header, r.end() - 1);
      EXPECT_EQ(r.back(), referenceCrc(data));
      EXPECT_EQ(uint32_t(r[8] << 16 | r[9] << 8 | r[10]), data.size());
    }
  }
}

TEST_F(Grspw2RmapTest, ReadModifyWriteMasksAndAnswersTheOldBytes) {
  putBytes(PatternBase + 8, {0xA1, 0xA2, 0xA3, 0xA4});
  // Length 8 stands for four data and four mask bytes. The mask 00 00 FF FF keeps A1 A2 and
  // replaces A3 A4 with 56 78.
  Bytes p = withData(command(0xFE, Cmd | Verify | Ack | Inc, 0,
                             PatternBase + 8, 8),
                     {0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0xFF, 0xFF});
  std::vector<Bytes> got = replies(p);
  EXPECT_EQ(getBytes(PatternBase + 8, 4), (Bytes{0xA1, 0xA2, 0x56, 0x78}));
  ASSERT_EQ(got.size(), 1u);
  // Drops the 12-byte header and the trailing CRC, leaving the four bytes as they were before the
  // change.
  Bytes old(got[0].begin() + 12, got[0].end() - 1);
  EXPECT_EQ(old, (Bytes{0xA1, 0xA2, 0xA3, 0xA4}));
  EXPECT_EQ(got[0][3], 0);
  EXPECT_EQ(got[0].back(), referenceCrc(old));
}

TEST_F(Grspw2RmapTest, ReadWithReplyAddressAndLongData) {
  // A reply address of 4 bytes with leading zeros removed: 0x00 0x00 0x03 0x07.
  Bytes h = {0xFE, 0x01, Cmd | Ack | Inc | 1, 0x00, 0x00, 0x00, 0x03, 0x07,
             0x67, 0x00, 0x02, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 16};
  // Written out by hand because command() has no place for a reply address. The low instruction
  // bits say 1, one 4-byte word between key and initiator, and the CRC covers it as well.
  h.push_back(referenceCrc(h));
  std::vector<Bytes> got = replies(h);
  ASSERT_EQ(got.size(), 1u);
  // The 12-byte header, the two remaining address bytes in front of it, and 16 data bytes with
  // their CRC make 31.
  EXPECT_EQ(got[0].size(), 12u + 2 + 17);
  EXPECT_EQ(got[0][0], 0x03);
  EXPECT_EQ(got[0][1], 0x07);
  // The address bytes in front have no part in the data CRC.
  EXPECT_EQ(got[0].back(), referenceCrc(Bytes(16, 0x5A)));
}

TEST_F(Grspw2RmapTest, OtherNodesCommandsGoToTheChannels) {
  write(Spw, rxTable(0), RamBase);
  write(Spw, rxMaxLen(0), 0x100);
  // The receive descriptor is a control word, here with bit 25 set, followed by the buffer
  // address. It is in place before the channel is switched on and the packet arrives.
  put32(RamBase, 1u << 25);
  put32(RamBase + 4, RamBase + 0x100);
  write(Spw, dmaAddr(0), 0x30);
  write(Spw, dmaCtrl(0), 0x2 | 1u << 11 | 1u << 13);
  Bytes p = command(0x30, Cmd | Ack | Inc, 0, PatternBase, 4);
  std::vector<Bytes> got = replies(p);
  EXPECT_EQ(getBytes(RamBase + 0x100, p.size()), p);
  // The whole control word becomes the length, 16, so bit 25 is gone after reception.
  EXPECT_EQ(get32(RamBase), uint32_t(p.size()));
  ASSERT_EQ(got.size(), 1u);
  // The target answers as well, with status 12 and a bare header, although the channel stored the
  // command.
  EXPECT_EQ(got[0][3], 12);
  EXPECT_EQ(got[0].size(), 12u);
}

TEST_F(Grspw2RmapTest, MalformedPacketsAreDroppedUnanswered) {
  Bytes badHeader = command(0xFE, Cmd | Ack | Inc, 0, PatternBase, 4);
  // Flipping one bit of the last byte breaks the header CRC and leaves the fields intact.
  badHeader.back() ^= 1;
  struct Case {
    const char *Name;
    Bytes Packet;
    uint8_t Flags;
    const char *Message;
  } cases[] = {
      {"header crc", badHeader, 0, "Header crc error. Packet will be ignored."},
      {"header crc flag", command(0xFE, Cmd | Ack | Inc, 0, PatternBase, 4),
       voSPF_HeaderCrcError, "Header crc error. Packet will be ignored."},
      {"reserved packet type", {0xFE, 0x01, 0xC0, 0, 0, 0, 0, 0, 0, 0}, 0,
       "An invalid packet header has been received. Ignored."},
      {"short", {0xFE, 0x01, 0x4C, 0x00, 0x67}, 0,
       "An incomplete header has been received."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // A row with a flag has a correct CRC and turns the real check off, so the flag alone causes
    // the rejection.
    setProp(Spw, "config.realCrcCheck", c.Flags ? 0 : 1);
    Log.clear();
    EXPECT_TRUE(replies(c.Packet, c.Flags).empty());
    EXPECT_EQ(logged(c.Message), 1);
  }
}

TEST_F(Grspw2RmapTest, ReplyOfUnmappedMemoryIsZeroed) {
  // Neither RAM block covers this address. The reply still has its full length, with zeros for the
  // 8 bytes.
  std::vector<Bytes> got = replies(command(0xFE, Cmd | Ack | Inc, 0,
                                           0x70000000, 8));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Bytes(got[0].begin() + 12, got[0].end() - 1), Bytes(8, 0));
}

// RMAP to the device's own registers: a 4-byte write is one 32-bit store of
// the bytes in memory order, a read gives the register's bytes in that
// order, as a processor's accesses would.
TEST_F(Grspw2RmapTest, RegistersKeepTheirWidthAndByteOrder) {
  constexpr uint32_t RegBase = 0x80000100;
  auto *space = static_cast<const MemorySpaceIface *>(
      vorn_getInterface(Ms, "MemorySpaceIface", 0));
  // Puts the device's registers into the memory space its own DMA uses, so register offset 0
  // answers at 0x80000100.
  ASSERT_EQ(space->mapMemorySpaceFlags(reinterpret_cast<vorn_MemSpace *>(Ms),
                                       RegBase, 0x100, Spw, 0),
            0);
  uint32_t before = read(Spw, Ctrl);
  // The shift binds before the XOR, so this toggles bit 3 and nothing else.
  uint32_t wanted = before ^ 1u << 3; // the interrupt enable
  Bytes big = {uint8_t(wanted >> 24), uint8_t(wanted >> 16),
               uint8_t(wanted >> 8), uint8_t(wanted)};
  std::vector<Bytes> got =
      replies(withData(command(0xFE, Cmd | Wr | Ack | Inc, 0, RegBase + Ctrl, 4),
                       big));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][3], 0) << "status";
  uint32_t now = read(Spw, Ctrl);
  EXPECT_EQ(now & 1u << 3, wanted & 1u << 3);
  // A store with its bytes swapped would move bit 3 elsewhere and disturb the identification bits,
  // which this comparison would reveal.
  EXPECT_EQ(now & ~(1u << 3), before & ~(1u << 3));

  got = replies(command(0xFE, Cmd | Ack | Inc, 0, RegBase + Ctrl, 4));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Bytes(got[0].begin() + 12, got[0].end() - 1),
            (Bytes{uint8_t(now >> 24), uint8_t(now >> 16), uint8_t(now >> 8),
                   uint8_t(now)}));
}

TEST_F(Grspw2RmapTest, AReplyInFlightStaysQueuedWhenTheLinkDrops) {
  // With runLink()'s script the peer would answer Connecting with Run and bring the link straight
  // back.
  Peer->Script.clear();
  // Uses deliver() because replies() would run the events and let the reply go out.
  deliver(withData(command(0xFE, Cmd | Wr | Ack | Inc, 0, PatternBase, 4),
                   Bytes(4, 7)));
  ASSERT_GT(nextEventIn(), 0);
  // The peer falls back to Ready before the reply has gone out.
  port(Spw)->signalLinkStateChange(Spw, voSLS_Ready);
  EXPECT_EQ(prop(Spw, "internal.linkState"), 4u);
  // The drop withdraws the pending transmit event, but the reply stays in the queue.
  EXPECT_EQ(nextEventIn(), -1);
  EXPECT_TRUE(Peer->Received.empty());
  // Back in Run nothing restarts the transmitter; the next reply takes
  // the queued one along, oldest first.
  port(Spw)->signalLinkStateChange(Spw, voSLS_Run);
  EXPECT_EQ(nextEventIn(), -1);
  std::vector<Bytes> got =
      replies(command(0xFE, Cmd | Ack | Inc, 0, PatternBase, 0));
  // The 8-byte write reply comes first, then the 13-byte reply of the empty read.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].size(), 8u);
  EXPECT_EQ(got[1].size(), 13u);
}

TEST_F(Grspw2RmapTest, ReplyGoesBeforeTheNextDescriptor) {
  // A descriptor in flight, then a reply: the reply follows it at once.
  write(Spw, txTable(0), RamBase);
  // Transmit descriptors lie 16 bytes apart: a control word with bit 12 and the length 1, then the
  // data address.
  put32(RamBase, 1u << 12 | 1);
  put32(RamBase + 4, RamBase + 0x200);
  put32(RamBase + 16, 1u << 12 | 1);
  put32(RamBase + 20, RamBase + 0x201);
  putBytes(RamBase + 0x200, {0xD0, 0xD1});
  write(Spw, dmaCtrl(0), 0x1);
  // No events have run yet, so the first descriptor is still in flight when this reply is queued.
  deliver(command(0xFE, Cmd | Ack | Inc, 0, PatternBase, 0));
  runAll();
  ASSERT_EQ(Peer->Received.size(), 3u);
  EXPECT_EQ(Peer->Received[0].Data, Bytes{0xD0});
  EXPECT_EQ(Peer->Received[1].Data.size(), 13u);
  EXPECT_EQ(Peer->Received[2].Data, Bytes{0xD1});
}

} // namespace
} // namespace grlibtest::grspw2::grspw2_rmap
} // namespace vorn

//===- PacketTest.cpp - Framing, checksums and text helpers ---------------===//

#include "GdbTestSupport.h"

using namespace vorn;
using vorn::test::Connection;

// The two digits after '#' are the sum of the payload bytes modulo 256, so "OK" gives 0x4f + 0x4b
// = 0x9a and an empty payload gives 00.
TEST(GdbPacket, FramesOfKnownReplies) {
  struct Case {
    const char *Payload, *Frame;
  } Cases[] = {{"", "$#00"}, {"OK", "$OK#9a"}, {"S05", "$S05#b8"}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Payload);
    EXPECT_EQ(gdb::generatePacketForData(C.Payload), C.Frame);
  }
}

// '?' is 0x3f, so "$?#3f" holds. The digits may be in either case; a missing or non-hex digit
// makes the packet invalid instead of throwing. Both overloads must agree on each case.
TEST(GdbPacket, IncomingChecksum) {
  struct Case {
    std::string Packet;
    bool Valid;
  } Cases[] = {{"$?#3f", true},     {"$?#3F", true}, {"$?#40", false},
               {"$m0,4#00", false}, {"$?#3", false}, {"$?#zz", false},
               {"$g#67", true}};
  for (Case &C : Cases) {
    SCOPED_TRACE(C.Packet);
    EXPECT_EQ(checksumValid(C.Packet), C.Valid);
    std::vector<uint8_t> Bytes(C.Packet.begin(), C.Packet.end());
    EXPECT_EQ(checksumValid(Bytes), C.Valid);
  }
}

// 10000000000000000 is 2^64, one more than 64 bits hold, so parseHex throws. The width given to
// hexDigits is a minimum: 0x12345 keeps its five digits at width 4.
TEST(GdbPacket, HexHelpers) {
  const uint8_t Digits[] = {'a', 'F'};
  EXPECT_EQ(tobyte(Digits), 0xaf);
  const uint8_t Bad[] = {'g', '0'};
  EXPECT_THROW(tobyte(Bad), std::invalid_argument);
  EXPECT_THROW(tohex(16), std::invalid_argument);
  std::vector<uint8_t> Bytes = {0x00, 0xab};
  EXPECT_EQ(toHexString(Bytes), "00ab");
  EXPECT_EQ(parseHex("DeadBeef"), 0xdeadbeefu);
  EXPECT_EQ(parseSignedHex("-1"), -1);
  EXPECT_THROW(parseHex(""), std::invalid_argument);
  EXPECT_THROW(parseHex("12x"), std::invalid_argument);
  EXPECT_THROW(parseHex("10000000000000000"), std::invalid_argument);
  EXPECT_EQ(hexDigits(0x12345, 4), "12345");
  EXPECT_EQ(hexDigits(1, 4), "0001");
}

// The byte after '}' is XORed with 0x20: 0x03 becomes 0x23, '#', and ']' (0x5d) becomes '}'
// (0x7d). A '}' with nothing after it is dropped.
TEST(GdbPacket, EscapesAreUndone) {
  EXPECT_EQ(escapeString(std::string("}\x03", 2)), "#");
  EXPECT_EQ(escapeString("}]"), "}");
  EXPECT_EQ(escapeString("ab}"), "ab");
  EXPECT_EQ(escapeString("plain"), "plain");
}

// A positive limit caps the number of pieces and leaves the rest unsplit in the last one; -1 sets
// no cap. An empty piece is kept in the middle but dropped at the end.
TEST(GdbPacket, Split) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split("a,b,c", ',', 2), (V{"a", "b,c"}));
  EXPECT_EQ(split("a,b,c", ',', -1), (V{"a", "b", "c"}));
  EXPECT_EQ(split("a,", ',', -1), (V{"a"}));
  EXPECT_EQ(split("a,,b", ',', -1), (V{"a", "", "b"}));
}

// The number of leading characters to drop includes the '$'. The checksum plays no part: 00 is
// accepted after "m10,4", whose sum ends in 2e.
TEST(GdbPacket, StripPacket) {
  EXPECT_EQ(stripPacket("$Hg1#e0", 3), "1");
  EXPECT_EQ(stripPacket("$m10,4#00", 2), "10,4");
  try {
    stripPacket("Hg1#e0", 3);
    FAIL();
  } catch (const std::invalid_argument &E) {
    EXPECT_STREQ(E.what(), "stripPacket");
  }
  try {
    stripPacket("$Hg1", 3);
    FAIL();
  } catch (const std::invalid_argument &E) {
    EXPECT_STREQ(E.what(), "stripPacket (no '#')");
  }
  EXPECT_TRUE(startswith("abc", ""));
  EXPECT_FALSE(startswith("ab", "abc"));
}

TEST(GdbFraming, LeadingAckAndInterruptAreDropped) {
  Connection C;
  C.send(std::string("+\x03-$?#3f", 8));
  std::string Packet;
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  EXPECT_EQ(Packet, "$?#3f");
  EXPECT_EQ(C.receive(), "+");
}

TEST(GdbFraming, BadChecksumIsRefusedAndRetransmissionAccepted) {
  Connection C;
  C.addFake(0);
  C.send("$m0,4#00$m0,4#fd");
  std::string Packet;
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  EXPECT_EQ(Packet, "$m0,4#fd");
  EXPECT_EQ(C.receive(), "-+");
}

/// True for one or more "-" and then "+" (a damaged frame may end inside
/// the next one, and its rest may read as another damaged frame).
bool refusedThenAccepted(const std::string &Acks) {
  // 0 means that no refusal came first, npos that nothing followed the refusals. "--+" gives 2 and
  // leaves exactly "+"; a second "+" would fail the comparison.
  size_t Refusals = Acks.find_first_not_of('-');
  return Refusals != 0 && Refusals != std::string::npos &&
         Acks.substr(Refusals) == "+";
}

// A damaged frame is refused with "-" once it ends, which may be inside the
// next frame; the client's retransmission of that frame is then served, by
// either reader.
TEST(GdbFraming, RetransmissionAfterADamagedFrameIsServed) {
  const std::string Good = "$p0#a0";
  const std::string Reply = gdb::generatePacketForData("00000042");
  for (const char *Damaged :
       {"$?#00", "$?#zz", "$m0,4#0", "$m0,4#", "$qC", "$#0g", "#"}) {
    SCOPED_TRACE(Damaged);
    {
      Connection C;
      C.addFake(0).Regs[0] = 0x42;
      // The good frame goes out twice because a damaged one that lacks digits, such as "$m0,4#0",
      // can take the next '$' as its own and spoil the first copy.
      C.send(Damaged + Good + Good);
      testing::internal::CaptureStderr();
      std::string Packet;
      ASSERT_EQ(C.Server->waitMessage(Packet), 0);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(Packet, Good);
      C.Server->executeCommand(Packet);
      std::string Wire = C.receive();
      // Keeps the unsigned subtractions below from wrapping when less than a whole reply arrived.
      ASSERT_GE(Wire.size(), Reply.size());
      EXPECT_EQ(Wire.substr(Wire.size() - Reply.size()), Reply);
      EXPECT_TRUE(refusedThenAccepted(Wire.substr(0, Wire.size() - Reply.size())))
          << Wire;
    }
    {
      Connection C;
      C.send(Damaged + Good + Good);
      testing::internal::CaptureStderr();
      std::vector<uint8_t> Packet;
      ASSERT_EQ(C.Server->waitMessage(Packet), 0);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(std::string(Packet.begin(), Packet.end()), Good);
      std::string Wire = C.receive();
      EXPECT_TRUE(refusedThenAccepted(Wire)) << Wire;
    }
  }
}

TEST(GdbFraming, BackgroundReaderDropsNoiseBetweenPackets) {
  Connection C;
  C.send("\r\n$?#3f+");
  std::vector<uint8_t> Packet;
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  EXPECT_EQ(std::string(Packet.begin(), Packet.end()), "$?#3f");
  // With just the trailing "+" left, the call returns 3 instead of waiting for a frame, and sends
  // no acknowledgement for it.
  EXPECT_EQ(C.Server->waitMessage(Packet), 3);
  EXPECT_EQ(C.receive(), "+");
}

TEST(GdbFraming, PacketSplitAcrossWritesIsReassembled) {
  Connection C;
  C.send("$qSupp");
  C.send("orted#37");
  std::string Packet;
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  EXPECT_EQ(Packet, "$qSupported#37");
}

TEST(GdbFraming, OversizedPacketIsRefused) {
  Connection C;
  std::string Big =
      gdb::generatePacketForData("M0," + std::string(MaxPacketBytes + 10, '0'));
  // A write this large may block until the other end reads, so it needs its own thread while this
  // one drains the socket. The checksum of Big is right; its size alone gets it refused.
  std::thread Writer([&] { C.send(Big + "$?#3f"); });
  std::string Packet;
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  Writer.join();
  EXPECT_EQ(Packet, "$?#3f");
  EXPECT_EQ(C.receive(), "-+");
}

TEST(GdbFraming, ClosedPeerEndsTheReaderWithoutStopping) {
  Connection C;
  // The flag outlives a Connection, so it is cleared first; end of input in the middle of a frame
  // must return -1 and leave it at 0.
  g_GdbServerStopped = 0;
  C.send("$?#3");
  ::shutdown(C.Client, SHUT_WR);
  std::string Packet;
  EXPECT_EQ(C.Server->waitMessage(Packet), -1);
  EXPECT_EQ(g_GdbServerStopped, 0);
}

TEST(GdbFraming, ReplyToVanishedPeerRaisesNoSignal) {
  Connection C;
  ::close(C.Client);
  // The destructor closes Client again; -1 keeps it from closing a descriptor that has since been
  // reused.
  C.Client = -1;
  // A SIGPIPE here would end the test program.
  C.Server->sendReply("OK");
  C.Server->sendReply("OK");
  std::string Packet;
  EXPECT_EQ(C.Server->waitMessage(Packet), -1);
}

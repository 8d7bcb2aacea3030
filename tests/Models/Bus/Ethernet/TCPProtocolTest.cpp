//===- TCPProtocolTest.cpp - IPv4/TCP frames, checksums and a connection --===//
//
// Expected frames and checksums were computed independently with Python
// (struct, a one's complement sum and zlib.crc32). The peer's segments are
// built here byte by byte; the connection's frames are taken from its
// queue by a recording callback, as the bridge does.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/TCPProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace vorn;
using tcp::Connection;

namespace tcp_protocol_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t PeerMac = 0x0A0000000002ull;
constexpr uint64_t OwnMac = 0x112233445566ull;
constexpr uint32_t PeerIp = 0x0A000002;
constexpr uint32_t OwnIp = 0x0A000001;
constexpr uint16_t PeerPort = 7;
constexpr uint16_t OwnPort = 40000;
constexpr uint32_t PeerIsn = 0x1234;

const Bytes SynFrame = {
    0x0a, 0x00, 0x00, 0x00, 0x00, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
    0x08, 0x00, 0x45, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x20, 0x06,
    0x86, 0xce, 0x0a, 0x00, 0x00, 0x01, 0x0a, 0x00, 0x00, 0x02, 0x9c, 0x40,
    0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x50, 0x02,
    0x27, 0x10, 0xd8, 0x87, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x03, 0x0e, 0x21, 0x77};

/// The headers of bytes 0..99 sent after the handshake: sequence 2,
/// ACK|PSH, acknowledgement 0x1235.
const Bytes DataHead = {
    0x0a, 0x00, 0x00, 0x00, 0x00, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
    0x08, 0x00, 0x45, 0x00, 0x00, 0x8c, 0x00, 0x00, 0x00, 0x00, 0x20, 0x06,
    0x86, 0x6a, 0x0a, 0x00, 0x00, 0x01, 0x0a, 0x00, 0x00, 0x02, 0x9c, 0x40,
    0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x12, 0x35, 0x50, 0x18,
    0x27, 0x10, 0x2a, 0x0a, 0x00, 0x00};
const Bytes DataFcs = {0x14, 0x01, 0x86, 0xf9};

uint32_t get32(const Bytes &B, size_t At) {
  return uint32_t(B[At]) << 24 | uint32_t(B[At + 1]) << 16 |
         uint32_t(B[At + 2]) << 8 | B[At + 3];
}

void put16(Bytes &B, size_t At, uint32_t V) {
  B[At] = uint8_t(V >> 8);
  B[At + 1] = uint8_t(V);
}
void put32(Bytes &B, size_t At, uint32_t V) {
  put16(B, At, V >> 16);
  put16(B, At + 2, V);
}

/// A segment from the peer, with an optional VLAN tag.
Bytes peerSegment(uint32_t Seq, uint32_t Ack, uint8_t Flags,
                  const std::string &Payload = "", bool Vlan = false) {
  size_t ip = Vlan ? 18 : 14;
  Bytes b(ip + 40 + Payload.size() + 4, 0);
  for (int i = 0; i < 6; ++i) {
    b[i] = uint8_t(OwnMac >> (40 - 8 * i));
    b[6 + i] = uint8_t(PeerMac >> (40 - 8 * i));
  }
  if (Vlan) {
    put16(b, 12, 0x8100);
    put16(b, 14, 5);
  }
  put16(b, ip - 2, 0x0800);
  b[ip] = 0x45;
  put16(b, ip + 2, uint32_t(40 + Payload.size()));
  b[ip + 8] = 64;
  b[ip + 9] = 6;
  put32(b, ip + 12, PeerIp);
  put32(b, ip + 16, OwnIp);
  size_t t = ip + 20;
  put16(b, t, PeerPort);
  put16(b, t + 2, OwnPort);
  put32(b, t + 4, Seq);
  put32(b, t + 8, Ack);
  b[t + 12] = 5 << 4;
  b[t + 13] = Flags;
  put16(b, t + 14, 8192);
  memcpy(&b[t + 20], Payload.data(), Payload.size());
  return b;
}

class ConnectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    C.remoteMAC = PeerMac;
    C.remoteIP = PeerIp;
    C.localMAC = OwnMac;
    C.localIP = OwnIp;
    C.remotePort = PeerPort;
    C.localPort = OwnPort;
    C.framesAvailable = [this](Connection &Conn) {
      vorn_Buff b = Conn.takeFirstFrame();
      const uint8_t *p = vorn_buffReadableData(&b);
      Sent.emplace_back(p, p + vorn_buffLen(&b));
      vorn_buffDispose(&b);
    };
  }
  void TearDown() override {
    C.closeSocket();
    if (Host >= 0)
      close(Host);
  }

  /// The host end of a socket pair whose other end the connection writes.
  void attachSocket() {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    C.socket = fds[0];
    Host = fds[1];
  }
  std::string hostReads() {
    char buf[256];
    ssize_t n = recv(Host, buf, sizeof buf, MSG_DONTWAIT);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
  }

  void deliver(const Bytes &Frame) {
    vorn_EthFrame f;
    memset(&f, 0, sizeof f);
    f.Data = vorn_buffCreate(uint32_t(Frame.size()));
    memcpy(vorn_buffWritableData(&f.Data), Frame.data(), Frame.size());
    C.handleFrame(&f);
    vorn_buffDispose(&f.Data);
  }
  void establish() {
    C.connect();
    deliver(peerSegment(PeerIsn, 2, tcp::SYN | tcp::ACK));
    ASSERT_EQ(C.state, Connection::Established);
    Sent.clear();
  }

  Connection C;
  std::vector<Bytes> Sent;
  int Host = -1;
};

TEST_F(ConnectionTest, ConnectSendsAByteExactSyn) {
  C.connect();
  EXPECT_EQ(C.state, Connection::SynSent);
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0], SynFrame);
}

TEST_F(ConnectionTest, HandshakeAcksThePeerAndDataCarriesAckAndPush) {
  C.connect();
  deliver(peerSegment(PeerIsn, 2, tcp::SYN | tcp::ACK));
  EXPECT_EQ(C.state, Connection::Established);
  ASSERT_EQ(Sent.size(), 2u);
  const Bytes &ack = Sent[1];
  ASSERT_EQ(ack.size(), 64u);
  EXPECT_EQ(get32(ack, 38), 2u) << "sequence";
  EXPECT_EQ(get32(ack, 42), PeerIsn + 1) << "acknowledgement";
  EXPECT_EQ(ack[47], tcp::ACK);

  Bytes payload(100);
  for (int i = 0; i < 100; ++i)
    payload[size_t(i)] = uint8_t(i);
  C.send(payload.size(), payload.data());
  ASSERT_EQ(Sent.size(), 3u);
  Bytes expected = DataHead;
  expected.insert(expected.end(), payload.begin(), payload.end());
  expected.insert(expected.end(), DataFcs.begin(), DataFcs.end());
  EXPECT_EQ(Sent[2].size(), 158u);
  EXPECT_EQ(Sent[2], expected);
  EXPECT_EQ(C.nextSeq, 102u);
}

TEST_F(ConnectionTest, ASynAckWithSequenceZeroIsRefused) {
  C.connect();
  testing::internal::CaptureStderr();
  deliver(peerSegment(0, 2, tcp::SYN | tcp::ACK));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "received SEQ <= sent ACK\n");
  EXPECT_EQ(C.state, Connection::SynSent);
  EXPECT_EQ(Sent.size(), 1u) << "only the SYN";
}

TEST_F(ConnectionTest, DataIsWrittenToTheHostAndAcknowledgedByItsLength) {
  attachSocket();
  establish();
  deliver(peerSegment(PeerIsn + 1, 2, tcp::ACK | tcp::PSH, "0123456789"));
  EXPECT_EQ(hostReads(), "0123456789");
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(get32(Sent[0], 42), PeerIsn + 11);
  EXPECT_EQ(C.lastPayloadLength, 10);

  // Behind a VLAN tag the same segment is read at the shifted offsets.
  deliver(peerSegment(PeerIsn + 11, 2, tcp::ACK, "ab", true));
  EXPECT_EQ(hostReads(), "ab");
  ASSERT_EQ(Sent.size(), 2u);
  EXPECT_EQ(get32(Sent[1], 42), PeerIsn + 13);

  // Host data after a pure ACK from the peer acknowledges nothing unsent.
  deliver(peerSegment(PeerIsn + 13, 2, tcp::ACK));
  EXPECT_EQ(Sent.size(), 2u) << "a pure ACK is not answered";
  C.send(3, reinterpret_cast<const uint8_t *>("xyz"));
  ASSERT_EQ(Sent.size(), 3u);
  EXPECT_EQ(get32(Sent[2], 42), PeerIsn + 13);
  EXPECT_EQ(Sent[2][47], tcp::ACK | tcp::PSH);

  deliver(peerSegment(PeerIsn + 13, 5, tcp::FIN | tcp::ACK));
  EXPECT_EQ(C.state, Connection::CloseWait);
  ASSERT_EQ(Sent.size(), 4u);
  EXPECT_EQ(get32(Sent[3], 42), PeerIsn + 14) << "a FIN counts one";
  char byte;
  EXPECT_EQ(recv(Host, &byte, 1, MSG_DONTWAIT), 0)
      << "the host reads end of file once the peer closed";
}

TEST_F(ConnectionTest, AFinWithDataIsAcknowledgedOnceForBoth) {
  attachSocket();
  establish();
  deliver(peerSegment(PeerIsn + 1, 2, tcp::FIN | tcp::ACK | tcp::PSH, "bye"));
  EXPECT_EQ(hostReads(), "bye");
  EXPECT_EQ(C.state, Connection::CloseWait);
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(get32(Sent[0], 42), PeerIsn + 1 + 3 + 1);
}

TEST_F(ConnectionTest, ClosingAcknowledgesThePeersFinByOne) {
  attachSocket();
  establish();
  deliver(peerSegment(PeerIsn + 1, 2, tcp::ACK, "0123456789"));
  Sent.clear();
  C.close();
  EXPECT_EQ(C.state, Connection::FinWait1);
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0][47], tcp::FIN);
  EXPECT_EQ(get32(Sent[0], 38), 2u);
  deliver(peerSegment(PeerIsn + 11, 3, tcp::FIN | tcp::ACK));
  EXPECT_EQ(C.state, Connection::TimeWait);
  ASSERT_EQ(Sent.size(), 2u);
  EXPECT_EQ(get32(Sent[1], 42), PeerIsn + 12);
}

TEST_F(ConnectionTest, CloseWaitToLastAckClosesTheSocket) {
  attachSocket();
  establish();
  deliver(peerSegment(PeerIsn + 1, 2, tcp::FIN | tcp::ACK));
  ASSERT_EQ(C.state, Connection::CloseWait);
  C.close();
  EXPECT_EQ(C.state, Connection::LastAck);
  deliver(peerSegment(PeerIsn + 2, 3, tcp::ACK));
  EXPECT_EQ(C.state, Connection::Closed);
  EXPECT_EQ(C.socket, -1);
}

TEST_F(ConnectionTest, MisuseIsReportedAndChangesNothing) {
  struct Case {
    const char *What;
    void (Connection::*Op)();
    const char *Message;
  };
  const Case cases[] = {
      {"connect", &Connection::connect, "connect in state not supporting it 1\n"},
      {"listen", &Connection::listen, "listen in state not handling close 1\n"},
  };
  C.connect();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    testing::internal::CaptureStderr();
    (C.*c.Op)();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Message);
    EXPECT_EQ(C.state, Connection::SynSent);
    EXPECT_EQ(Sent.size(), 1u);
  }
  Connection idle;
  testing::internal::CaptureStderr();
  idle.close();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "close in state not handling close 10\n");
}

TEST_F(ConnectionTest, TruncatedFramesAreIgnored) {
  establish();
  Bytes segment = peerSegment(PeerIsn + 1, 2, tcp::ACK, "0123456789");
  for (size_t cut : {10u, 30u, 50u, 60u}) {
    SCOPED_TRACE(cut);
    deliver(Bytes(segment.begin(), segment.begin() + long(cut)));
  }
  EXPECT_TRUE(Sent.empty());
  EXPECT_EQ(C.lastSeqReceived, PeerIsn);
}

TEST(IpAddressTest, ParsesDottedFields) {
  struct Case {
    const char *Text;
    uint32_t Addr;
  };
  const Case cases[] = {
      {"1.2.3.4", 0x01020304}, {"10.0.0.2", 0x0A000002},
      {"10", 0x0A000000},      {"192.168", 0xC0A80000},
      {"1.2.3.4.", 0x01020304}, {"1.2.x.4", 0},
      {"", 0},                 {"a", 0},
      {"1.2.3.4 ", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ip::parseAddr(c.Text), c.Addr);
  }
  EXPECT_STREQ(ip::addrToStr(0xC0A800FF), "192.168.0.255");
  EXPECT_STREQ(ip::addrToStr(0), "0.0.0.0");
}

TEST(ChecksumTest, IpHeaderChecksumSkipsItsOwnField) {
  Bytes header = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                  0xAB, 0xCD, 0xc0, 0xa8, 0x00, 0x01, 0xc0, 0xa8, 0x00, 0xc7};
  EXPECT_EQ(ip::checksum(header.size(), header.data()), 0xB861);
  EXPECT_FALSE(ip::verify(header.size(), header.data()));
  header[10] = 0xB8;
  header[11] = 0x61;
  EXPECT_TRUE(ip::verify(header.size(), header.data()));
}

TEST(ChecksumTest, TcpChecksumOfAnOddSegment) {
  Bytes segment = {0x9c, 0x40, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01,
                   0x00, 0x00, 0x00, 0x00, 0x50, 0x02, 0x27, 0x10,
                   0x77, 0x77, 0x00, 0x00, 'a',  'b',  'c'};
  TCPPseudoHeader pseudo = {OwnIp, PeerIp, 0, 6, uint16_t(segment.size())};
  EXPECT_EQ(tcp::checksum(&pseudo, segment.size(), segment.data()), 0x1422)
      << "the checksum field is not summed";
  EXPECT_FALSE(tcp::verify(&pseudo, segment.size(), segment.data()));
  segment[16] = 0x14;
  segment[17] = 0x22;
  EXPECT_TRUE(tcp::verify(&pseudo, segment.size(), segment.data()));
}

TEST(ChecksumTest, UdpChecksumAndTheZeroField) {
  Bytes datagram = {0x13, 0x88, 0x17, 0x70, 0x00, 0x0d, 0x00, 0x00,
                    'h',  'e',  'l',  'l',  'o'};
  UDPPseudoHeader pseudo = {OwnIp, PeerIp, 0, 17, uint16_t(datagram.size())};
  EXPECT_EQ(udp::checksum(&pseudo, datagram.size(), datagram.data()), 0x7d07);
  EXPECT_TRUE(udp::verify(&pseudo, datagram.size(), datagram.data()))
      << "a zero field means no checksum";
  datagram[6] = 0x12;
  EXPECT_FALSE(udp::verify(&pseudo, datagram.size(), datagram.data()));
  datagram[6] = 0x7d;
  datagram[7] = 0x07;
  EXPECT_TRUE(udp::verify(&pseudo, datagram.size(), datagram.data()));
}

TEST(FrameBuilderTest, ShortPayloadsArePaddedToTheMinimumFrame) {
  struct Case {
    uint64_t Payload;
    uint32_t Size;
  };
  const Case cases[] = {{0, 64}, {25, 64}, {26, 64}, {27, 65}, {100, 138}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Payload);
    Bytes payload(c.Payload, 0x5A);
    vorn_EthFrame f;
    memset(&f, 0, sizeof f);
    ip::makeFrameWithData(&f, PeerMac, OwnMac, PeerIp, OwnIp, c.Payload,
                          payload.data());
    EXPECT_EQ(vorn_buffLen(&f.Data), c.Size);
    const uint8_t *b = vorn_buffReadableData(&f.Data);
    EXPECT_TRUE(ip::verify(20, b + 14));
    EXPECT_EQ(b[14 + 8], 32) << "time to live";
    for (uint32_t i = uint32_t(34 + c.Payload); i + 4 < c.Size; ++i)
      EXPECT_EQ(b[i], 0) << "padding at " << i;
    vorn_buffDispose(&f.Data);
  }
}

} // namespace
} // namespace tcp_protocol_test

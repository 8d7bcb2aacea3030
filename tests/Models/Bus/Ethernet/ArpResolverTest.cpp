//===- ArpResolverTest.cpp - ARP tables, packets and frames ---------------===//
//
// Expected frames were built independently with Python (struct and
// zlib.crc32), so a wrong field, byte order, padding or check sequence
// shows as a byte difference.
//
//===----------------------------------------------------------------------===//

#include "vorn/ArpResolver.h"

#include "vorn/Buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t OwnMac = 0x112233445566ull;
constexpr uint32_t OwnIp = 0x0A000001;  // 10.0.0.1
constexpr uint64_t PeerMac = 0x0A0000000002ull;
constexpr uint32_t PeerIp = 0x0A000002; // 10.0.0.2

const Bytes RequestFrame = {
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
    0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x01, 0x11, 0x22,
    0x33, 0x44, 0x55, 0x66, 0x0a, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x0a, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x77, 0x9e, 0xb6, 0x71};

const Bytes ReplyFrame = {
    0x0a, 0x00, 0x00, 0x00, 0x00, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
    0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x02, 0x11, 0x22,
    0x33, 0x44, 0x55, 0x66, 0x0a, 0x00, 0x00, 0x01, 0x0a, 0x00, 0x00, 0x00,
    0x00, 0x02, 0x0a, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xe2, 0x48, 0x55, 0xed};

Bytes take(vorn_Buff &B) {
  const uint8_t *p = vorn_buffReadableData(&B);
  Bytes bytes(p, p + vorn_buffLen(&B));
  vorn_buffDispose(&B);
  return bytes;
}

/// A packet in network order, as it follows the header of a received frame.
vorn_ArpPacket wirePacket(uint16_t Operation, uint64_t SenderMac,
                          uint32_t SenderIp, uint32_t TargetIp) {
  vorn_ArpPacket p;
  vorn_arpMakeRequestPacket(&p, SenderMac, SenderIp, TargetIp);
  p.Operation = Operation;
  vorn_arpSwapPacket(&p);
  return p;
}

class ArpResolverTest : public ::testing::Test {
protected:
  void SetUp() override {
    Ctx.Mac = OwnMac;
    Ctx.Ip = OwnIp;
    vorn_arpInit(&Ctx);
  }
  void TearDown() override { vorn_arpDispose(&Ctx); }

  vorn_ArpContext Ctx{};
};

TEST_F(ArpResolverTest, RequestAndReplyFramesAreByteExact) {
  vorn_Buff request = vorn_arpMakeRequest(&Ctx, PeerIp);
  EXPECT_EQ(take(request), RequestFrame);

  vorn_ArpPacket asked = wirePacket(1, PeerMac, PeerIp, 0x0A0000FE);
  vorn_Buff reply = vorn_arpMakeReply(&Ctx, &asked);
  EXPECT_EQ(take(reply), ReplyFrame);
}

TEST_F(ArpResolverTest, HandlesPacketsByLengthAndOperation) {
  struct Case {
    const char *What;
    uint64_t Length;
    uint16_t Operation;
    int Result;
    bool Learnt;
  };
  const Case cases[] = {
      {"27 bytes are too short", 27, 1, voARP_Invalid, false},
      {"28-byte request", 28, 1, voARP_Answered, true},
      {"request with trailing padding", 46, 1, voARP_Answered, true},
      {"reply", 28, 2, voARP_Learnt, true},
      {"unknown operation", 28, 3, voARP_Invalid, false},
      {"operation 0", 28, 0, voARP_Invalid, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    vorn_arpReset(&Ctx);
    // Whatever address a request asks for, it is answered.
    vorn_ArpPacket p = wirePacket(c.Operation, PeerMac, PeerIp, 0xC0A80001);
    vorn_Buff reply = {0, 0, 0};
    EXPECT_EQ(vorn_arpHandlePacket(&Ctx, c.Length, &p, &reply), c.Result);
    uint64_t mac = 0;
    EXPECT_EQ(vorn_arpResolveMAC(&Ctx, PeerIp, &mac), c.Learnt ? 1 : 0);
    if (c.Learnt) {
      EXPECT_EQ(mac, PeerMac);
    }
    if (c.Result == voARP_Answered) {
      EXPECT_EQ(take(reply), ReplyFrame);
    } else {
      EXPECT_EQ(reply.data0, 0u) << "no reply frame";
    }
  }
}

TEST_F(ArpResolverTest, AReplyOverwritesTheMacOfAnIpAndTheOldMacStays) {
  vorn_arpAddResolution(&Ctx, PeerMac, PeerIp);
  vorn_ArpPacket p = wirePacket(2, 0x0A00000000AAull, PeerIp, OwnIp);
  vorn_Buff reply = {0, 0, 0};
  ASSERT_EQ(vorn_arpHandlePacket(&Ctx, 28, &p, &reply), voARP_Learnt);
  uint64_t mac = 0;
  ASSERT_EQ(vorn_arpResolveMAC(&Ctx, PeerIp, &mac), 1);
  EXPECT_EQ(mac, 0x0A00000000AAull);
  uint32_t ip = 0;
  ASSERT_EQ(vorn_arpResolveIP(&Ctx, PeerMac, &ip), 1) << "stale entry kept";
  EXPECT_EQ(ip, PeerIp);
  ASSERT_EQ(vorn_arpResolveIP(&Ctx, 0x0A00000000AAull, &ip), 1);
  EXPECT_EQ(ip, PeerIp);
  EXPECT_EQ(vorn_arpGetIPResolutionCount(&Ctx), 1u);
  EXPECT_EQ(vorn_arpResolveIP(&Ctx, 0x123, &ip), 0);
}

TEST_F(ArpResolverTest, ListsResolutionsInAscendingIpOrder) {
  const uint32_t inserted[] = {0xC0A80002, 0x0A000003, 0xFFFFFFFE, 0x0A000001,
                               0x80000000};
  for (uint32_t ip : inserted)
    vorn_arpAddResolution(&Ctx, 0x020000000000ull | ip, ip);
  const uint32_t expected[] = {0x0A000001, 0x0A000003, 0x80000000, 0xC0A80002,
                               0xFFFFFFFE};
  ASSERT_EQ(vorn_arpGetIPResolutionCount(&Ctx), 5u);
  for (int i = 0; i < 5; ++i) {
    vorn_ArpResolution r = vorn_arpGetIPResolution(&Ctx, i);
    EXPECT_EQ(r.Ip, expected[i]) << i;
    EXPECT_EQ(r.Mac, 0x020000000000ull | expected[i]) << i;
  }
  vorn_arpReset(&Ctx);
  EXPECT_EQ(vorn_arpGetIPResolutionCount(&Ctx), 0u);
  uint32_t ip;
  EXPECT_EQ(vorn_arpResolveIP(&Ctx, 0x020000000000ull | 0x0A000001, &ip), 0)
      << "reset empties both maps";
}

TEST_F(ArpResolverTest, PacketBuildersUseHostOrderUntilSwapped) {
  vorn_ArpPacket request;
  vorn_arpMakeRequestPacket(&request, PeerMac, PeerIp, OwnIp);
  EXPECT_EQ(request.HardwareType, 1);
  EXPECT_EQ(request.ProtocolType, 0x0800);
  EXPECT_EQ(request.Operation, 1);
  EXPECT_EQ(vorn_arpGetPacketSenderHwAddr(&request), PeerMac);
  EXPECT_EQ(vorn_arpGetPacketSenderProtAddr(&request), PeerIp);
  EXPECT_EQ(vorn_arpGetPacketTargetHwAddr(&request), 0u);
  EXPECT_EQ(vorn_arpGetPacketTargetProtAddr(&request), OwnIp);

  vorn_ArpPacket reply;
  vorn_arpMakeReplyPacket(&reply, &request, OwnMac, OwnIp);
  EXPECT_EQ(reply.Operation, 2);
  EXPECT_EQ(vorn_arpGetPacketSenderHwAddr(&reply), OwnMac);
  EXPECT_EQ(vorn_arpGetPacketSenderProtAddr(&reply), OwnIp);
  EXPECT_EQ(vorn_arpGetPacketTargetHwAddr(&reply), PeerMac);
  EXPECT_EQ(vorn_arpGetPacketTargetProtAddr(&reply), PeerIp);

  vorn_ArpPacket swapped = reply;
  vorn_arpSwapPacket(&swapped);
  const uint8_t *wire = reinterpret_cast<const uint8_t *>(&swapped);
  EXPECT_EQ(Bytes(wire, wire + 8),
            (Bytes{0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x02}));
  vorn_arpSwapPacket(&swapped);
  EXPECT_EQ(memcmp(&swapped, &reply, sizeof reply), 0) << "twice restores";
}

} // namespace

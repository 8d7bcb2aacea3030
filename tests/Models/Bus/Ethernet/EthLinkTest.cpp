//===- EthLinkTest.cpp - Routing, statistics and commands of the link -----===//
//
// Frames are sent between TestPHYs over a real EthernetLink; the trace
// shows who received what, in order.
//
//===----------------------------------------------------------------------===//

#include "EthernetTestSupport.h"

#include "Ethernet/EthFrameCheck.h"

#include "vorn/Notifications.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::ethtest;
using Trace = std::vector<std::string>;

namespace eth_link_test {
namespace {

constexpr uint64_t MacA = 0x0A0000000001ull;
constexpr uint64_t MacA2 = 0x0A0000000002ull;
constexpr uint64_t MacB = 0x0B0000000001ull;
constexpr uint64_t MacC = 0x0C0000000001ull;
constexpr uint64_t Unknown = 0x0E0000000001ull;
constexpr uint64_t Multicast = 0x01005E000001ull;

class EthLinkTest : public EthernetTest {
protected:
  void SetUp() override {
    EthernetTest::SetUp();
    Link = make("EthernetLink", "eth0");
    A = makePhy("a", {MacA, MacA2});
    B = makePhy("b", {MacB});
    C = makePhy("c", {});
    connect(Link, A);
    connect(Link, B);
    connect(Link, C);
    trace().clear();
  }
  void promiscuous(vorn_Object *Phy, int Enable) {
    linkIface(Link)->setPromiscuous(Link, phyRef(Phy), Enable);
  }
  /// The receivers of one frame, in order (name.receive(len) entries).
  Trace receivers(uint64_t Dst, uint64_t Src, int *Result = nullptr) {
    trace().clear();
    int result = send(Link, frameBytes(Dst, Src));
    if (Result)
      *Result = result;
    return trace();
  }
  uint64_t prop(const char *Name) {
    return vorn_getValue(Link, Name, 0).u64;
  }

  vorn_Object *Link = nullptr, *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(EthLinkTest, ConnectCallsConnectedThenUpAndDisconnectTheReverse) {
  vorn_Object *d = makePhy("d", {Unknown});
  trace().clear();
  connect(Link, d);
  linkIface(Link)->disconnect(Link, phyRef(d));
  EXPECT_EQ((Trace{"d.connected", "d.up", "d.down", "d.disconnected"}),
            trace());
  // The address went with the PHY.
  EXPECT_EQ(0, send(Link, frameBytes(Unknown, MacB)));
}

TEST_F(EthLinkTest, RoutesEveryKindOfDestination) {
  struct Case {
    const char *What;
    uint64_t Dst, Src;
    std::vector<vorn_Object *> Promiscuous;
    Trace Expected;
    int Result;
  };
  std::vector<Case> cases = {
      {"unicast to its owner", MacB, MacA, {}, {"b.receive(64)"}, 1},
      {"second address of a PHY", MacA2, MacB, {}, {"a.receive(64)"}, 1},
      {"unknown address, nobody promiscuous", Unknown, MacA, {}, {}, 0},
      {"unknown address reaches the promiscuous only", Unknown, MacA, {C},
       {"c.receive(64)"}, 1},
      {"multicast is routed as unicast", Multicast, MacA, {C},
       {"c.receive(64)"}, 1},
      {"promiscuous first, then the owner", MacB, MacA, {C},
       {"c.receive(64)", "b.receive(64)"}, 1},
      {"a promiscuous owner receives once", MacB, MacA, {B},
       {"b.receive(64)"}, 1},
      {"twice promiscuous receives twice", MacB, MacA, {C, C},
       {"c.receive(64)", "c.receive(64)", "b.receive(64)"}, 1},
      {"the sender itself is not skipped by unicast", MacA, MacA, {},
       {"a.receive(64)"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    for (vorn_Object *p : c.Promiscuous)
      promiscuous(p, 1);
    int result = -1;
    EXPECT_EQ(c.Expected, receivers(c.Dst, c.Src, &result));
    EXPECT_EQ(c.Result, result);
    for (vorn_Object *p : c.Promiscuous)
      promiscuous(p, 0);
  }
}

TEST_F(EthLinkTest, BroadcastSkipsOnlyTheSourceAddressEntry) {
  promiscuous(C, 1); // no table entry: no broadcast
  int result = -1;
  Trace got = receivers(EthBroadcastMAC, MacA, &result);
  EXPECT_EQ(0, result);
  std::sort(got.begin(), got.end());
  // a's other address still receives it; b once; c never.
  EXPECT_EQ((Trace{"a.receive(64)", "b.receive(64)"}), got);

  got = receivers(EthBroadcastMAC, Unknown);
  std::sort(got.begin(), got.end());
  EXPECT_EQ((Trace{"a.receive(64)", "a.receive(64)", "b.receive(64)"}), got);
}

TEST_F(EthLinkTest, SetPromiscuousZeroRemovesEveryCopy) {
  promiscuous(C, 1);
  promiscuous(C, 1);
  promiscuous(C, 0);
  EXPECT_EQ((Trace{}), receivers(Unknown, MacA));
}

TEST_F(EthLinkTest, AddMACMovesTheAddressAndRemoveMACIgnoresTheCaller) {
  linkIface(Link)->addMAC(Link, phyRef(C), MacB);
  EXPECT_EQ((Trace{"c.receive(64)"}), receivers(MacB, MacA));
  // Removed although a, not c, asks.
  linkIface(Link)->removeMAC(Link, phyRef(A), MacB);
  int result = -1;
  EXPECT_EQ((Trace{}), receivers(MacB, MacA, &result));
  EXPECT_EQ(0, result);
  // An absent address is ignored.
  linkIface(Link)->removeMAC(Link, phyRef(A), Unknown);
  EXPECT_EQ((Trace{"a.receive(64)"}), receivers(MacA, MacB));
}

TEST_F(EthLinkTest, DisconnectDropsThePromiscuousEntries) {
  promiscuous(C, 1);
  linkIface(Link)->disconnect(Link, phyRef(C));
  EXPECT_EQ((Trace{}), receivers(Unknown, MacA));
}

TEST_F(EthLinkTest, AutoNegotiateNarrowsByEveryEntryAndReportsTheResult) {
  testPhy(A)->Supported = 0x00FF;
  testPhy(B)->Supported = 0x0F0F;
  trace().clear();
  EXPECT_EQ(0x000Fu, linkIface(Link)->autoNegotiate(Link, 0xFFFF));
  // a is asked once per address; every entry hears the agreed set.
  size_t asked = 0, done = 0;
  for (const std::string &call : trace()) {
    asked += call.find(".autoNegotiate(") != std::string::npos;
    done += call.find("autoNegotiateDone(f)") != std::string::npos;
  }
  EXPECT_EQ(3u, asked);
  EXPECT_EQ(3u, done);

  testPhy(A)->Supported = 0;
  EXPECT_EQ(0u, linkIface(Link)->autoNegotiate(Link, 0xFFFF));
  EXPECT_EQ("autoNegotiateDone(0)",
            trace().back().substr(trace().back().find('.') + 1));
}

TEST_F(EthLinkTest, AutoNegotiateOnAnEmptyTableReturnsTheOffer) {
  vorn_Object *empty = make("EthernetLink", "eth1");
  EXPECT_EQ(0x1234u, linkIface(empty)->autoNegotiate(empty, 0x1234));
}

TEST_F(EthLinkTest, CountsFramesAndBytesAndNotifiesEachFrame) {
  std::vector<size_t> notified;
  vorn_NotificationFunc collect = [](void *Arg, vorn_Object *, void *Info) {
    static_cast<std::vector<size_t> *>(Arg)->push_back(
        vorn_buffLen(&static_cast<vorn_EthFrame *>(Info)->Data));
  };
  ASSERT_EQ(0, vorn_subscribeNotification("vorn.ethSend", Link, &notified,
                                          collect));
  send(Link, frameBytes(MacB, MacA));
  send(Link, frameBytes(EthBroadcastMAC, MacA, 0x0806, 28 + 18));
  send(Link, frameBytes(Unknown, MacA, 0x0800, 1500));
  EXPECT_EQ(3u, prop("framesSent"));
  EXPECT_EQ(64u + 64u + 1518u, prop("bytesSent"));
  EXPECT_EQ((std::vector<size_t>{64, 64, 1518}), notified);
  vorn_unsubscribeNotification("vorn.ethSend", Link, collect);
  EXPECT_EQ(0u, prop("bytesSentInLastReport"));
  EXPECT_EQ(0u, prop("bitRate"));
}

TEST_F(EthLinkTest, VlanTaggedFramesAreRoutedByDestination) {
  Bytes tagged = frameBytes(MacB, MacA, 0x8100, 50);
  tagged[16] = 0x08;
  tagged[17] = 0x06;
  EXPECT_EQ(1, send(Link, tagged));
  EXPECT_EQ(Bytes(tagged), testPhy(B)->Received.back());
}

TEST_F(EthLinkTest, AFrameWithoutAHeaderIsDroppedWithAnError) {
  EXPECT_EQ(0, send(Link, Bytes(10, 0xFF)));
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(0u, prop("framesSent"));
}

TEST_F(EthLinkTest, AReceiverMaySendAndChangeTheTableWhileAFrameIsDelivered) {
  // b answers every frame it receives by moving its address to c and
  // sending to a: the nested frame and the change both take effect.
  static vorn_Object *link;
  link = Link;
  vorn_Class *cls = vorn_registerClass(
      "Replier",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return &(new TestPhy())->Super;
      },
      [](void *Obj) { delete static_cast<TestPhy *>(Obj); });
  static PHYIface replier = testPhyTable();
  replier.receive = [](void *Obj, vorn_EthFrame *) {
    record(Obj, "reply");
    auto *iface = static_cast<EthernetIface *>(
        vorn_getInterface(link, "EthernetIface", 0));
    iface->addMAC(link, {static_cast<vorn_Object *>(Obj), &replier},
                  MacC + 1);
    Frame answer(frameBytes(MacA, MacC));
    iface->send(link, answer.get());
    return 0;
  };
  vorn_addInterface(cls, "PHYIface", "vorn::PHYIface", &replier, 0, "");
  vorn_Object *r = make("Replier", "r");
  linkIface(Link)->addMAC(Link, {r, &replier}, MacC);
  trace().clear();
  send(Link, frameBytes(EthBroadcastMAC, MacB));
  // The walk runs over the table as it was: r replies once, and a gets the
  // broadcast at both its addresses and the reply.
  auto count = [](const char *Call) {
    return std::count(trace().begin(), trace().end(), Call);
  };
  EXPECT_EQ(1, count("r.reply"));
  EXPECT_EQ(3, count("a.receive(64)"));
  trace().clear();
  send(Link, frameBytes(MacC + 1, MacB));
  EXPECT_EQ(1, count("r.reply"));
}

} // namespace
} // namespace eth_link_test

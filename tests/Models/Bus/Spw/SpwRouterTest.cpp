//===- SpwRouterTest.cpp - Path routing by table and the port link states -===//

#include "SpwTestSupport.h"

#include "Spw/SpwRouter.h"

#include "vorn/Properties.h"
#include "vorn/SpwRouterHops.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::spwtest;

namespace {

// Sends packets into single router ports and checks where they come out, and reports link states
// to ports to see how they answer. Tests set routingTable and linkState directly through router(),
// then act through the port interface, as a peer would. Passive nodes stand at the ports and
// record; some tests instead join router ports to each other, so that one receive call sets off
// many passes. Routing uses up the packet's first byte at every pass, which the loop and long path
// tests rely on.
class SpwRouterTest : public SpwTest {
protected:
  void SetUp() override {
    SpwTest::SetUp();
    Router = make("SpwRouter", "router");
  }
  bus::spw::SpwRouter *router() {
    return reinterpret_cast<bus::spw::SpwRouter *>(Router);
  }
  // Tells the router about the node but not the node about the router, whose Peer stays null. That
  // is enough for a passive node, which never calls back.
  void attach(unsigned Port, TestNode *N) {
    port(Router, "SpwPortIface", int(Port))->connect(Router, ref(N));
  }
  // Connects both directions, one after the other, so the first end already knows its peer while
  // the second does not yet.
  static void join(vorn_SpwPortIfaceRef A, vorn_SpwPortIfaceRef B) {
    A.Iface->connect(A.Obj, B);
    B.Iface->connect(B.Obj, A);
  }
  vorn_Object *Router = nullptr;
};

struct RouteCase {
  const char *Name;
  uint8_t TableIndex;    ///< routingTable entry set before sending
  uint8_t TableValue;
  Bytes Sent;
  int ExpectedPort;      ///< node that receives it, -1 for none
  Bytes Arrived;         ///< what it receives; what the sender keeps if none
  const char *Message;   ///< debug line expected, or null
};

// The first byte is an index into routingTable and the entry found there is the output port: with
// entry 0x21 set to 3, the packet 21 01 leaves on port 3 as 01. A packet needs at least two bytes,
// so that something is left after the removal, and a refused packet keeps all its bytes.
TEST_F(SpwRouterTest, RoutesByTheFirstByteAndRemovesIt) {
  const RouteCase cases[] = {
      {"zero table sends to port 0", 0, 0, {0x09, 0xAA, 0xBB}, 0, {0xAA, 0xBB},
       "Forwarding to port 0."},
      {"table entry picks port 3", 0x21, 3, {0x21, 0x01}, 3, {0x01},
       "Forwarding to port 3."},
      {"port 31 is the last", 0xFE, 31, {0xFE, 0x55, 0x66}, 31, {0x55, 0x66},
       "Forwarding to port 31."},
      {"a logical address byte is removed alike", 0xFF, 3, {0xFF, 0xFE, 0x01},
       3, {0xFE, 0x01}, "Forwarding to port 3."},
      {"one byte is too small", 0, 0, {0x03}, -1, {0x03},
       "Packet to small, dropped."},
      {"an empty packet is too small", 0, 0, {}, -1, {},
       "Packet to small, dropped."},
      {"port 32 does not exist", 5, 32, {0x05, 0x01}, -1, {0x05, 0x01},
       "Cannot forward to port 32."},
      {"port 40 does not exist", 5, 40, {0x05, 0x01}, -1, {0x05, 0x01},
       "Cannot forward to port 40."},
      {"an unconnected port swallows silently", 6, 7, {0x06, 0x01}, -1,
       {0x06, 0x01}, nullptr},
  };
  TestNode *nodes[32] = {};
  // The lowest port, the highest and one between; port 7 stays free for the row that sends to an
  // unconnected port.
  for (unsigned p : {0u, 3u, 31u}) {
    nodes[p] = makeNode(("n" + std::to_string(p)).c_str());
    attach(p, nodes[p]);
  }
  TestNode *sender = makeNode("sender");
  for (const RouteCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // With the rest of the table at zero, a wrong lookup would send the packet to port 0, whose
    // node would record it.
    std::memset(router()->routingTable, 0, sizeof(router()->routingTable));
    router()->routingTable[c.TableIndex] = c.TableValue;
    for (TestNode *n : nodes)
      if (n)
        n->Packets.clear();
    Log.clear();
    // Type and flags differ from the defaults, so the checks below show that they are carried
    // through.
    Packet pkt(c.Sent, voSPT_EarlyEndPacket, 3);
    // Nothing is attached to port 12, so receiving there does not depend on the port having a peer
    // or a running link.
    port(Router, "SpwPortIface", 12)->receive(Router, sender, pkt.get());
    EXPECT_EQ(1u, Log.count(voLL_Debug, "Packet received on port 12."));
    for (unsigned p = 0; p < 32; ++p) {
      if (!nodes[p])
        continue;
      if (int(p) != c.ExpectedPort) {
        EXPECT_TRUE(nodes[p]->Packets.empty()) << p;
        continue;
      }
      ASSERT_EQ(1u, nodes[p]->Packets.size());
      const Received &r = nodes[p]->Packets[0];
      EXPECT_EQ(c.Arrived, r.Data);
      EXPECT_EQ(uint32_t(voSPT_EarlyEndPacket), r.Type);
      EXPECT_EQ(3, r.Flags);
      EXPECT_EQ(static_cast<void *>(sender), r.Sender);
    }
    // The sender's record has the router's window when the call returns.
    EXPECT_EQ(c.Arrived, pkt.bytes());
    // A row without a message allows just the line that reports the arrival, so the packet is lost
    // without any word of it.
    if (c.Message)
      EXPECT_EQ(1u, Log.count(voLL_Debug, c.Message));
    else
      EXPECT_EQ(1u, Log.entries().size());
  }
}

TEST_F(SpwRouterTest, APacketMayLeaveThroughThePortItCameIn) {
  TestNode *n = makeNode("n");
  attach(4, n);
  router()->routingTable[0x10] = 4;
  Packet pkt({0x10, 0x20});
  // The output port is taken from the table alone and is not compared with the port of arrival.
  port(Router, "SpwPortIface", 4)->receive(Router, n, pkt.get());
  ASSERT_EQ(1u, n->Packets.size());
  EXPECT_EQ(Bytes{0x20}, n->Packets[0].Data);
}

// Ports joined to each other, of one router or of two, make a packet go
// round: each pass strips a header byte, so a long path keeps it going.
struct LoopCase {
  const char *Name;
  bool TwoRouters;
  unsigned DropPort; ///< where the router that refuses it takes it
};

// With one router, byte 0 leads out of port 1 and back in at port 2 each time. With two, port 0 of
// each leads to the other, so the first router takes the odd passes and the second the even ones.
// The packet is far longer than the bound, so it cannot end by running out of bytes.
TEST_F(SpwRouterTest, ALoopingPacketIsDroppedAfterTheBoundOfPasses) {
  const LoopCase cases[] = {{"ports 1 and 2 of one router", false, 2},
                            {"two routers pointing at each other", true, 0}};
  for (const LoopCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // Unless a second router is made, both ends of the joint belong to the same one.
    vorn_Object *other = Router;
    unsigned out = 1, in = 2;
    if (c.TwoRouters) {
      other = make("SpwRouter", "router2");
      out = in = 0;
    }
    std::memset(router()->routingTable, 0, sizeof(router()->routingTable));
    router()->routingTable[0] = uint8_t(out);
    join(ref(Router, "SpwPortIface", int(out)),
         ref(other, "SpwPortIface", int(in)));
    // Connecting ports can log too, so the log is emptied after the join.
    Log.clear();
    Packet pkt(Bytes(100001, 0));
    port(Router, "SpwPortIface", 12)->receive(Router, nullptr, pkt.get());
    // Pass 4097, odd, would have been the first router's: it refuses it.
    size_t warnings = 0;
    for (const eventtest::LogEntry &e : Log.entries())
      if (e.Level == voLL_Warning) {
        ++warnings;
        EXPECT_EQ(Router, e.Obj);
        EXPECT_EQ("Packet dropped on port " + std::to_string(c.DropPort) +
                      ": it has passed through 4096 routers, a routing loop",
                  e.Message);
      }
    EXPECT_EQ(1u, warnings);
    // Each completed pass removed one byte and the refused one removed none: 100001 - 4096 leaves
    // 95905.
    EXPECT_EQ(size_t(100001 - VORN_SPW_MAX_ROUTER_PASSES), pkt.bytes().size());
    // Parts both ends, so that the next case does not start with ports still joined.
    for (vorn_SpwPortIfaceRef end : {ref(Router, "SpwPortIface", int(out)),
                                      ref(other, "SpwPortIface", int(in))})
      end.Iface->disconnect(end.Obj);
  }
}

// The path needs 4001 passes, just under the bound of 4096, so the packet must arrive. Entry 1
// keeps it going round through the joined ports, and entry 5 finally sends it to the node on port
// 3.
TEST_F(SpwRouterTest, ALongPathTakesNoMoreStackThanOneHop) {
  TestNode *n = makeNode("n");
  attach(3, n);
  router()->routingTable[1] = 1;
  router()->routingTable[5] = 3;
  join(ref(Router, "SpwPortIface", 1), ref(Router, "SpwPortIface", 2));
  // 4000 passes from port 2 to port 1 and back in, then out to the node.
  Bytes path(4000, 1);
  path.push_back(5);
  path.push_back(0xAA);
  Packet pkt(path);
  port(Router, "SpwPortIface", 12)->receive(Router, nullptr, pkt.get());
  ASSERT_EQ(1u, n->Packets.size());
  EXPECT_EQ(Bytes{0xAA}, n->Packets[0].Data);
  EXPECT_EQ(Bytes{0xAA}, pkt.bytes()) << "the sender's record lost the path";
  // Nested calls would take a frame or more per hop, far past this.
  const char *here = static_cast<const char *>(__builtin_frame_address(0));
  const char *there = static_cast<const char *>(n->Packets[0].Frame);
  // Assumes a stack that grows downwards, where a deeper frame has the lower address. Spread over
  // 4001 passes, 16 KiB is about four bytes each, too little for even a return address on a 64-bit
  // machine.
  EXPECT_LT(here - there, 16 * 1024);
}

struct LinkCase {
  int Own, Peer, Next;
};

// A port moves one step at most for each report. Ready goes to Connecting when the peer is
// Connecting or Started, Connecting goes to Run when the peer is Connecting or Run, and Run falls
// back to Connecting when the peer is Ready. The other pairs listed leave the state alone, and
// then nothing is told or logged.
TEST_F(SpwRouterTest, PortLinkStateFollowsThePeer) {
  const LinkCase cases[] = {
      {voSLS_Run, voSLS_Ready, voSLS_Connecting},
      {voSLS_Ready, voSLS_Connecting, voSLS_Connecting},
      {voSLS_Ready, voSLS_Started, voSLS_Connecting},
      {voSLS_Connecting, voSLS_Connecting, voSLS_Run},
      {voSLS_Connecting, voSLS_Run, voSLS_Run},
      {voSLS_Ready, voSLS_Ready, voSLS_Ready},
      {voSLS_Ready, voSLS_Run, voSLS_Ready},
      {voSLS_Run, voSLS_Run, voSLS_Run},
      {voSLS_Run, voSLS_ErrorReset, voSLS_Run},
      {voSLS_ErrorReset, voSLS_Connecting, voSLS_ErrorReset},
      {voSLS_Connecting, voSLS_Started, voSLS_Connecting},
  };
  TestNode *n = makeNode("n");
  attach(2, n);
  vorn_SpwPortIface *iface = port(Router, "SpwPortIface", 2);
  for (const LinkCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.Own) + " told " + std::to_string(c.Peer));
    // Written past the interface, so that each row starts from its own state without a report to
    // the node.
    router()->linkState[2] = c.Own;
    n->Told.clear();
    Log.clear();
    iface->signalLinkStateChange(Router, vorn_SpwLinkState(c.Peer));
    // The name is from the peer's point of view: asked of the router's port, it gives the port's
    // own state.
    EXPECT_EQ(c.Next, iface->getOtherSideLinkState(Router));
    if (c.Next == c.Own) {
      EXPECT_TRUE(n->Told.empty());
      EXPECT_TRUE(Log.empty());
    } else {
      EXPECT_EQ(std::vector<int>{c.Next}, n->Told);
      EXPECT_EQ(1u, Log.count(voLL_Debug, "Link on port 2 changed to state " +
                                              std::to_string(c.Next)));
    }
  }
}

TEST_F(SpwRouterTest, ConnectMakesThePortReadyAndTellsThePeerOnce) {
  TestNode *n = makeNode("n");
  attach(9, n);
  EXPECT_EQ(voSLS_Ready, router()->linkState[9]);
  EXPECT_EQ(std::vector<int>{voSLS_Ready}, n->Told);
  EXPECT_EQ(&n->Super, router()->ports[9].Obj);
  // The port is already Ready with this peer, so connecting again brings no second report.
  attach(9, n);
  EXPECT_EQ(std::vector<int>{voSLS_Ready}, n->Told);
  // Connecting, then Connecting again: Run, each step reported.
  vorn_SpwPortIface *iface = port(Router, "SpwPortIface", 9);
  iface->signalLinkStateChange(Router, voSLS_Connecting);
  iface->signalLinkStateChange(Router, voSLS_Connecting);
  EXPECT_EQ((std::vector<int>{voSLS_Ready, voSLS_Connecting, voSLS_Run}),
            n->Told);
  iface->disconnect(Router);
  EXPECT_EQ(voSLS_ErrorReset, router()->linkState[9]);
  EXPECT_EQ(nullptr, router()->ports[9].Obj);
  // The former peer is not told.
  EXPECT_EQ(3u, n->Told.size());
}

TEST_F(SpwRouterTest, GlobalCommandsJoinAndPartPorts) {
  vorn_Object *other = make("SpwRouter", "other");
  ASSERT_EQ(0, vorn_execCommand("spw-bus-connect port1=router:SpwPortIface[1] "
                                "port2=other:SpwPortIface[2]"));
  auto *peer = reinterpret_cast<bus::spw::SpwRouter *>(other);
  // Both ports stop at Ready, because a Ready port that is told Ready does not move on.
  EXPECT_EQ(voSLS_Ready, router()->linkState[1]);
  EXPECT_EQ(voSLS_Ready, peer->linkState[2]);
  EXPECT_EQ(other, router()->ports[1].Obj);
  EXPECT_EQ(port(other, "SpwPortIface", 2), router()->ports[1].Iface);
  EXPECT_EQ(Router, peer->ports[2].Obj);

  // An active node runs its state machine during the connect; a passive one would sit in
  // ErrorReset throughout and make the last check below say nothing.
  TestNode *n = makeNode("dev", true);
  ASSERT_EQ(0, vorn_execCommand(
                   "spw-connect port1=router:SpwPortIface[5] port2=dev:SpwPortIface"));
  EXPECT_EQ(&n->Super, router()->ports[5].Obj);
  EXPECT_EQ(Router, n->Peer.Obj);
  ASSERT_EQ(0, vorn_execCommand("spw-disconnect port1=router:SpwPortIface[5] "
                                "port2=dev:SpwPortIface"));
  EXPECT_EQ(voSLS_ErrorReset, router()->linkState[5]);
  EXPECT_EQ(nullptr, router()->ports[5].Obj);
  EXPECT_EQ(nullptr, n->Peer.Obj);
  EXPECT_EQ(voSLS_ErrorReset, n->State);
}

TEST_F(SpwRouterTest, GlobalCommandsRefuseWhatIsNoSpaceWirePort) {
  vorn_Object *clk = make("Clock", "clk");
  (void)clk;
  EXPECT_NE(0, vorn_execCommand(
                   "spw-bus-connect port1=router:SpwPortIface[1] port2=clk:ClockIface"));
  // The first port is valid, yet it is not left half connected when the second is refused.
  EXPECT_EQ(voSLS_ErrorReset, router()->linkState[1]);
  EXPECT_EQ(1u, Log.count(voLL_Error, "invalid interface"));
}

TEST_F(SpwRouterTest, PropertiesExposeTheTableAndLinkStates) {
  vorn_Propval v = {};
  v.Typ = voTY_U8;
  v.u8 = 17;
  vorn_setValue(Router, "routingTable", v, 200);
  EXPECT_EQ(17, router()->routingTable[200]);
  // The field is set directly and read back by name, which shows that the property reads the
  // router's live state.
  router()->linkState[30] = voSLS_Run;
  EXPECT_EQ(int64_t(voSLS_Run),
            vorn_getValueSigned(Router, "internal.linkState", 30));
  // One entry for each value the first byte can have, so the lookup needs no range check; the
  // value found does, since there are just 32 ports.
  EXPECT_EQ(256, vorn_getPropLength(Router, "routingTable"));
  EXPECT_EQ(32, vorn_getPropLength(Router, "ports"));
}

} // namespace

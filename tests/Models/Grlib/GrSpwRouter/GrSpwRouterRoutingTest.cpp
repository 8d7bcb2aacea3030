//===- GrSpwRouterRoutingTest.cpp - Path, logical and static routing ------===//

#include "GrSpwRouterTestSupport.h"

#include <functional>

namespace vorn {
namespace routertest {
namespace {

using Bytes = std::vector<uint8_t>;

// Reduces the packets each peer recorded to their plain bytes, so that a whole routing result can
// be compared with one nested list. Packet types are left out; a test that cares about them reads
// the peers directly.
class RoutingTest : public RouterTest {
public:
  /// What each of the four peers received, in port order.
  std::vector<std::vector<Bytes>> deliveries() {
    std::vector<std::vector<Bytes>> out;
    for (Peer *p : Peers) {
      std::vector<Bytes> got;
      for (const Received &r : p->Packets)
        got.push_back(r.Bytes);
      out.push_back(got);
    }
    return out;
  }
};

// Each case: the set-up on a router whose four SpaceWire ports run with
// peers, the packet sent on SpaceWire port 0 (router port 1), what every
// peer receives, and whether port 1's discard bit is set.
TEST_F(RoutingTest, RoutingTable) {
  struct Case {
    const char *Name;
    // Null when the case runs on the default registers. The loop checks for that, since calling an
    // empty std::function throws.
    std::function<void(RoutingTest &)> Setup;
    Bytes Packet;
    // One list of packets for each peer, so index 0 is router port 1 and {} means that the peer
    // received nothing.
    std::vector<std::vector<Bytes>> Expect;
    // Expected state of bit 0x10 in the status of port 1. Several cases deliver nothing and still
    // leave it clear, so an empty delivery does not imply a discard.
    bool Discarded;
  };
  const Bytes cargo = {0xA1, 0xA2};
  // K counts SpaceWire ports from 0, so 2 here takes down router port 3.
  auto disconnect = [](RoutingTest &T, unsigned K) {
    T.port(K)->disconnect(T.Router);
  };
  // The set-ups write four groups of registers. 0x480 + 4 * 8 is the table entry for logical
  // address 40, where 0x4 enables it and 0x1 deletes the header. 4 * a is the port setup of
  // address a, with bit p for port p and bit 0 for distribution. 0x800 + 4 * p is the control of
  // port p, and 0x980 + 4 * p its static route.
  const Case cases[] = {
      {"path address 3 leaves by port 3 without its header", nullptr,
       {3, 0xA1, 0xA2}, {{}, {}, {cargo}, {}}, false},
      {"path address to a port not in Run is dropped",
       [&](RoutingTest &T) { disconnect(T, 2); }, {3, 0xA1, 0xA2},
       {{}, {}, {}, {}}, false},
      {"path address of the input port without sa is discarded", nullptr,
       {1, 0xA1, 0xA2}, {{}, {}, {}, {}}, true},
      {"path address of the input port with sa goes back",
       [](RoutingTest &T) { T.wr(0xA00, 0x10); }, {1, 0xA1, 0xA2},
       {{cargo}, {}, {}, {}}, false},
      {"address 0 goes to the configuration port", nullptr, {0, 0xA1},
       {{}, {}, {}, {}}, false},
      {"address 0 without the ce bit is dropped",
       [](RoutingTest &T) { T.wr(0x804, 0x24); }, {0, 0xA1}, {{}, {}, {}, {}},
       false},
      {"logical address not enabled is discarded",
       [](RoutingTest &T) { T.wr(0x0A0, 0x4); }, {40, 0xA1}, {{}, {}, {}, {}},
       true},
      {"logical address with an empty port setup is discarded",
       [](RoutingTest &T) { T.wr(0x480 + 4 * 8, 0x4); }, {40, 0xA1},
       {{}, {}, {}, {}}, true},
      {"group-adaptive may leave by the input port",
       [](RoutingTest &T) {
         // 0x3 << 1 names ports 1 and 2. Port 1 is both the input and the first choice, and the
         // packet goes back there without the sa bit that a path address would need.
         T.wr(0x480 + 4 * 8, 0x4);
         T.wr(0x0A0, 0x3 << 1);
       },
       {40, 0xA1}, {{{40, 0xA1}}, {}, {}, {}}, false},
      {"group-adaptive keeps the header and takes the first port",
       [](RoutingTest &T) {
         // 0x6 << 1 = 0xC names ports 2 and 3. Both are free and the lower number wins.
         T.wr(0x480 + 4 * 8, 0x4);
         T.wr(0x0A0, 0x6 << 1);
       },
       {40, 0xA1, 0xA2}, {{}, {{40, 0xA1, 0xA2}}, {}, {}}, false},
      {"group-adaptive with header deletion",
       [](RoutingTest &T) {
         // 0x5 is the enable bit plus header deletion, so the leading 40 is stripped and only the
         // cargo arrives.
         T.wr(0x480 + 4 * 8, 0x5);
         T.wr(0x0A0, 0x6 << 1);
       },
       {40, 0xA1, 0xA2}, {{}, {cargo}, {}, {}}, false},
      {"group-adaptive passes over a port not in Run",
       [&](RoutingTest &T) {
         T.wr(0x480 + 4 * 8, 0x4);
         T.wr(0x0A0, 0x6 << 1);
         // SpaceWire port 1 is router port 2, the first choice, so the packet moves on to port 3.
         disconnect(T, 1);
       },
       {40, 0xA1}, {{}, {}, {{40, 0xA1}}, {}}, false},
      {"group-adaptive passes over a port with di",
       [](RoutingTest &T) {
         T.wr(0x480 + 4 * 8, 0x4);
         T.wr(0x0A0, 0x6 << 1);
         // Sets di in the control of port 2 and leaves its other bits at the default 0x2C. The
         // link itself stays up, so di alone makes the router pass over the port.
         T.wr(0x808, 0x2C | 1u << 10);
       },
       {40, 0xA1}, {{}, {}, {{40, 0xA1}}, {}}, false},
      {"distribution sends to every port of the set",
       [](RoutingTest &T) {
         T.wr(0x480 + 4 * 8, 0x5);
         // Bit 0 turns the set into a distribution list: ports 2 and 3 both get a copy, where
         // group-adaptive routing would pick one.
         T.wr(0x0A0, 0x6 << 1 | 1);
       },
       {40, 0xA1, 0xA2}, {{}, {cargo}, {cargo}, {}}, false},
      {"distribution skips a port with di",
       [](RoutingTest &T) {
         T.wr(0x480 + 4 * 8, 0x4);
         T.wr(0x0A0, 0x6 << 1 | 1);
         T.wr(0x808, 0x2C | 1u << 10);
       },
       {40, 0xA1}, {{}, {}, {{40, 0xA1}}, {}}, false},
      {"a port of type 2 ahead of a free port stops group-adaptive routing",
       [](RoutingTest &T) {
         T.wr(0x480 + 4 * 8, 0x4);
         T.wr(0x0A0, 0x6 << 1);
         // 0x80008000 puts type 2 into the status of port 2. The search ends there, so port 3 gets
         // nothing although it is free, unlike the di and not-in-Run cases, where the search goes
         // on.
         T.setProp("regs.portStatus", 0x80008000u, 2);
       },
       {40, 0xA1}, {{}, {}, {}, {}}, false},
      {"static routing forwards whatever the first byte",
       [](RoutingTest &T) {
         // Static routing is switched on in the configuration and also in bit 21 of the input
         // port's control. The first byte is then no address: the 2 does not select port 2, and
         // both bytes leave by port 4.
         T.setProp("config.staticRoutingEnabled", 1);
         T.wr(0x804, 0x2C | 1u << 21);
         T.wr(0x984, 4 << 1);
       },
       {2, 0xA1}, {{}, {}, {}, {{2, 0xA1}}}, false},
      {"static routing through the port setup of the target",
       [](RoutingTest &T) {
         T.setProp("config.staticRoutingEnabled", 1);
         T.wr(0x804, 0x2C | 1u << 21);
         // Bit 0 set makes the route use the port setup of address 3 instead of port 3 directly.
         T.wr(0x984, 3 << 1 | 1);
         // The write names only port 4. Port 3 joins because the port setup of a physical port
         // includes that port's own bit.
         T.wr(0x00C, 1u << 4 | 1); // ports 3 and 4, distribution
       },
       {40, 0xA1}, {{}, {}, {{40, 0xA1}}, {{40, 0xA1}}}, false},
      {"static routing never reaches port 0",
       [](RoutingTest &T) {
         T.setProp("config.staticRoutingEnabled", 1);
         T.wr(0x804, 0x2C | 1u << 21);
         T.wr(0x984, 0);
       },
       {2, 0xA1}, {{}, {}, {}, {}}, false},
      {"a path address of an AMBA port reaches no SpaceWire port", nullptr,
       {5, 0xA1}, {{}, {}, {}, {}}, false},
  };
  // Every case gets a new router, because register writes and status bits would otherwise carry
  // over. The links are brought up before Setup runs, so that a set-up can take one down again.
  for (const Case &c : cases) {
    rebuild();
    allRunning();
    if (c.Setup)
      c.Setup(*this);
    Log.clear();
    send(0, c.Packet);
    EXPECT_EQ(c.Expect, deliveries()) << c.Name;
    EXPECT_EQ(c.Discarded, (status(1) & 0x10u) != 0) << c.Name;
  }
}

// Checks the level and wording logged for each way of dropping a packet. One header byte is
// enough, since the outcome is settled before any cargo matters.
TEST_F(RoutingTest, ReportsOfDroppedPackets) {
  struct Case {
    std::function<void(RoutingTest &)> Setup;
    Bytes Packet;
    vorn_LogLevel Level;
    const char *Report;
  } cases[] = {
      {nullptr, {0}, voLL_Debug,
       "Received packet on configuration port. Configuration port not yet "
       "implemented."},
      {[](RoutingTest &T) { T.wr(0x804, 0x24); }, {0}, voLL_Warning,
       "Received packet directed to configuration port (logical address 0) on "
       "port (1), but CE bit is unset. Packet will be discarded"},
      {nullptr, {1}, voLL_Warning,
       "Packet discarded: the packet is directed to the same port it arrives "
       "(port 1), but self addressing (sa) bit in router configuration status "
       "register is unset"},
      {nullptr, {40}, voLL_Debug,
       "Packet discarded: routing table entry register (index 8) for logical "
       "address (40) not enabled"},
      {[](RoutingTest &T) { T.wr(0x480 + 4 * 8, 0x4); }, {40}, voLL_Warning,
       "Packet discarded: routing table entry enabled but port setup register "
       "not initialized"},
      {[](RoutingTest &T) { T.port(2)->disconnect(T.Router); }, {3},
       voLL_Debug, "No port available"},
      {[](RoutingTest &T) {
         // Port 3 is in the set and can still be served; the warning concerns only port 2, which
         // is skipped because of di.
         T.wr(0x480 + 4 * 8, 0x4);
         T.wr(0x0A0, 0x6 << 1 | 1);
         T.wr(0x808, 0x2C | 1u << 10);
       },
       {40}, voLL_Warning,
       "Packet distribution configured to transfer on port (2) but the port "
       "is disabled (di bit in port control register)"},
      {[](RoutingTest &T) {
         T.wr(0x480 + 4 * 8, 0x4);
         T.wr(0x0A0, 0x6 << 1);
         T.setProp("regs.portStatus", 0x80008000u, 2);
       },
       {40}, voLL_Error, "Invalid port type for port (2)"},
      {[](RoutingTest &T) {
         T.wr(0x480 + 4 * 8, 0x4);
         T.wr(0x0A0, 0x6 << 1);
         // 0xC0008000 >> 30 is 3, a type outside the 0 to 2 that the router assigns itself. It is
         // reported at debug level, while type 2 above is an error.
         T.setProp("regs.portStatus", 0xC0008000u, 2);
       },
       {40}, voLL_Debug,
       "Unexpeted field value 3 in register PortStatus[2].pt field"},
  };
  for (const Case &c : cases) {
    rebuild();
    allRunning();
    if (c.Setup)
      c.Setup(*this);
    Log.clear();
    send(0, c.Packet);
    EXPECT_EQ(1, loggedAt(c.Level, c.Report)) << c.Report;
  }
}

// Without a first byte there is no address to route by. The packet is dropped with a warning, but
// the discard bit of port 1 stays clear.
TEST_F(RoutingTest, AnEmptyPacketIsDroppedWithAWarning) {
  allRunning();
  send(0, {});
  EXPECT_EQ(1, loggedAt(voLL_Warning,
                        "Packet without any byte received on port 1. Packet "
                        "discarded."));
  for (Peer *p : Peers)
    EXPECT_TRUE(p->Packets.empty());
  EXPECT_EQ(0u, status(1) & 0x10u);
}

// A time code is not routed by its byte: 0x05 would be the path address of an AMBA port, yet it
// goes out unchanged on every other running SpaceWire port.
TEST_F(RoutingTest, TimeCodesReachEveryOtherRunningPortUnchanged) {
  allRunning();
  port(2)->disconnect(Router);
  send(0, {0x05}, voSPT_TimeCode);
  ASSERT_TRUE(Peers[0]->Packets.empty()) << "not back to the sender";
  ASSERT_EQ(1u, Peers[1]->Packets.size());
  EXPECT_EQ(uint32_t(voSPT_TimeCode), Peers[1]->Packets[0].Type);
  EXPECT_EQ(Bytes{0x05}, Peers[1]->Packets[0].Bytes) << "byte not stripped";
  EXPECT_TRUE(Peers[2]->Packets.empty()) << "not in Run";
  EXPECT_EQ(1u, Peers[3]->Packets.size());
  // The stopped port is left out before sending, so the port itself has nothing to complain about.
  EXPECT_EQ(0, logged("(SpaceWire port 2) Packet to be sent while not in run "
                      "state. Packet Discarded."));
}

// SpaceWire ports 1 and 2 (router ports 2 and 3) joined to each other, and
// logical address 40 routed to port 2 without header deletion: a packet
// for 40 goes round for ever unless the bound of passes ends it.
TEST_F(RoutingTest, ALoopingPacketIsDroppedAfterTheBoundOfPasses) {
  struct Case {
    const char *Name;
    uint32_t PortSetup;
    // With one route the packet always leaves by port 2 and comes in on port 3, so the warning
    // names 3. With distribution, copies also leave by port 3 and come in on port 2, so either may
    // be named.
    const char *Port; ///< named in the warning; null when it may vary
  } cases[] = {{"group-adaptive to port 2", 0x4u << 0, "3"},
               {"distribution to ports 2 and 3, doubling each pass",
                0xCu | 1u, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    Peer *sender = attach(3);
    // Each call gives one port its uplink, so joining the pair takes one call in each direction.
    port(1)->connect(Router, {Router, port(2)});
    port(2)->connect(Router, {Router, port(1)});
    // No outside peer starts these links, and the default control value lacks link start, so both
    // ends need bit 0x2 before they can reach Run.
    for (unsigned p : {2u, 3u})
      wr(0x800 + 4 * p, ctrl(p) | 0x2); // link start
    settle();
    for (unsigned k = 1; k <= 3; ++k)
      ASSERT_EQ(voSLS_Run, prop("internal.spwSpwLinkState", int(k))) << k;
    wr(0x480 + 4 * 8, 0x4);
    wr(0x0A0, c.PortSetup);
    Log.clear();
    send(3, {40, 0xA1});
    int warnings = 0;
    for (const LogLine &l : Log) {
      if (l.Level != voLL_Warning)
        continue;
      // One warning is expected in both cases. With distribution the copies double at each pass,
      // so a bound that ended only a single copy would leave the rest circling.
      ++warnings;
      const std::string tail =
          ": it has passed through 4096 routers, a routing loop";
      if (c.Port)
        EXPECT_EQ(std::string("Packet dropped on port ") + c.Port + tail,
                  l.Text);
      else
        EXPECT_EQ(0u, l.Text.find("Packet dropped on port ")) << l.Text;
      EXPECT_NE(std::string::npos, l.Text.find(tail)) << l.Text;
    }
    EXPECT_EQ(1, warnings);
    // The sender hangs on router port 4, which is in neither set, so nothing may come back to it.
    EXPECT_TRUE(sender->Packets.empty());
  }
}

// The first packet arrives before any event has run, so port 0 is not yet in Run and refuses it.
// After both links have settled, the same packet goes through to router port 2, the second peer
// attached.
TEST_F(RoutingTest, PacketsAreAcceptedOnlyInRun) {
  Peer *p = attach(0);
  send(0, {2, 1});
  EXPECT_EQ(1, loggedAt(voLL_Warning,
                        "(SpaceWire port 0) Received packet while not in run "
                        "state. Packet discarded."));
  settle();
  attach(1);
  settle();
  Log.clear();
  send(0, {2, 1});
  EXPECT_EQ(0, logged("(SpaceWire port 0) Received packet while not in run "
                      "state. Packet discarded."));
  EXPECT_EQ(1u, Peers[1]->Packets.size());
  EXPECT_TRUE(p->Packets.empty());
}

} // namespace
} // namespace routertest
} // namespace vorn

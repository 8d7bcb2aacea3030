//===- GrSpwRouterSpwPortTest.cpp - Link states of the SpaceWire ports ----===//

#include "GrSpwRouterTestSupport.h"

namespace vorn {
namespace routertest {
namespace {

using SpwPortTest = RouterTest;

// Attaching moves the port to Ready at once, but the peer hears of it only when the event runs.
// Each notification then lets the two sides advance one state, through 2, 3 and 4 to 5. Status
// bits 14:12 hold the number, so Ready reads 0x2000 and Run 0x5000.
TEST_F(SpwPortTest, LinkStartsUpOneStatePerNotification) {
  Peer *p = attach(2);
  EXPECT_EQ(voSLS_Ready, prop("internal.spwSpwLinkState", 2));
  EXPECT_EQ(0x2000u, status(3) & 0x7000u);
  EXPECT_TRUE(p->Seen.empty()) << "told through an event, not at once";
  settle();
  EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), p->Seen);
  // The status the peer saw at each notification matches the state it was told, so the register
  // must be updated before the peer is notified.
  EXPECT_EQ(p->Seen, p->StatusSeen) << "status bits 14:12 mirror the state";
  EXPECT_EQ(voSLS_Run, p->State);
  EXPECT_EQ(0x5000u, status(3) & 0x7000u);
  EXPECT_EQ(1, logged("(SpaceWire port 2) SpaceWire device connected"));
  EXPECT_EQ(1, logged("(SpaceWire port 2) Link state moves to: Run(5)"));
}

// The default 0x2C has autostart but not link start (0x2), so with a passive peer the port waits
// in Ready. Writing 0x2E adds link start and the rest follows.
TEST_F(SpwPortTest, NeitherSideStartingStaysReady) {
  Peer *p = attach(0, /*LinkStart=*/0);
  settle();
  EXPECT_EQ((std::vector<int>{2}), p->Seen);
  EXPECT_EQ(voSLS_Ready, prop("internal.spwSpwLinkState", 0));
  // Link start through the window starts the router side.
  wr(0x804, 0x2E);
  settle();
  EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), p->Seen);
  EXPECT_EQ(voSLS_Run, prop("internal.spwSpwLinkState", 0));
}

TEST_F(SpwPortTest, ASecondChangeBeforeTheEventPostsNothingMore) {
  Peer *p = attach(0, 0);
  wr(0x804, 0x2E); // Ready -> Started while the first event waits
  EXPECT_EQ(voSLS_Started, prop("internal.spwSpwLinkState", 0));
  settle();
  // Ready (2) is missing from the list: the event posted on attaching reads the state when it
  // runs, and by then that is Started.
  EXPECT_EQ((std::vector<int>{3, 4, 5}), p->Seen)
      << "one notification, with the state current when the event runs";
}

TEST_F(SpwPortTest, LinkDisableHoldsErrorResetUntilCleared) {
  // 0x2D is the default plus link disable in bit 0. Attaching a peer then changes no state and
  // posts no notification.
  wr(0x804, 0x2D);
  Peer *p = attach(0);
  settle();
  EXPECT_EQ(voSLS_ErrorReset, prop("internal.spwSpwLinkState", 0));
  EXPECT_TRUE(p->Seen.empty());
  wr(0x804, 0x28); // clears link disable, no start bits in the value
  EXPECT_EQ(voSLS_Ready, prop("internal.spwSpwLinkState", 0));
  settle();
  EXPECT_EQ((std::vector<int>{2}), p->Seen);
  EXPECT_EQ(voSLS_Ready, prop("internal.spwSpwLinkState", 0))
      << "without autostart a started peer does not start the port";
}

// The peer's state is changed behind the router's back, so any update would show as a move to
// Started. 0x28 carries none of the three link bits and the link was not disabled before, so
// nothing runs. 0x2C carries autostart, and the update it causes finds the started peer.
TEST_F(SpwPortTest, ControlWriteWithoutLinkInputsRunsNoUpdate) {
  Peer *p = attach(0, 0);
  settle();
  p->State = voSLS_Started; // would move the router on at any update
  Log.clear();
  wr(0x804, 0x28);
  EXPECT_EQ(voSLS_Ready, prop("internal.spwSpwLinkState", 0));
  EXPECT_EQ(0, logged("(SpaceWire port 0) Link state stays: Ready(2)"));
  wr(0x804, 0x2C);
  EXPECT_EQ(voSLS_Started, prop("internal.spwSpwLinkState", 0));
}

TEST_F(SpwPortTest, DisconnectInRunDropsToErrorResetAtOnce) {
  Peer *p = attach(1);
  settle();
  size_t before = p->Seen.size();
  Log.clear();
  port(1)->disconnect(Router);
  EXPECT_EQ(voSLS_ErrorReset, prop("internal.spwSpwLinkState", 1));
  EXPECT_EQ(0u, status(2) & 0x7000u);
  settle();
  // The event still runs after the disconnect, but the uplink is already gone, so the peer sees no
  // further state.
  EXPECT_EQ(1, logged("Notifying new link state on SpaceWire interface (1)"));
  EXPECT_EQ(before, p->Seen.size()) << "no uplink to tell";
  EXPECT_EQ(1, logged("(SpaceWire port 1) SpaceWire device disconnected"));
}

// Port 3 is the last of the four default ports. The interface of port 4 can be reached, but each
// of the five operations logs exactly one error, and the state query answers ErrorReset.
TEST_F(SpwPortTest, PortsBeyondTheCountRefuseEveryOperation) {
  attach(3);
  settle();
  EXPECT_EQ(voSLS_Run, port(3)->getOtherSideLinkState(Router));
  EXPECT_EQ(0, errorCount());
  Peer peer;
  port(4)->connect(Router, {&peer.Super, &peerIface()});
  port(4)->signalLinkStateChange(Router, voSLS_Started);
  EXPECT_EQ(voSLS_ErrorReset, port(4)->getOtherSideLinkState(Router));
  port(4)->disconnect(Router);
  send(4, {1});
  const char *errors[] = {
      "(SpaceWire port 4) Attempt to connect a SpaceWire device on a not "
      "existent port",
      "(SpaceWire port 4) Notify link state change on a not existent port",
      "(SpaceWire port 4) Attempt to get link state from a not existent port",
      "(SpaceWire port 4) Attempt to disconnect a SpaceWire device from a not "
      "existent port",
      "(SpaceWire port 4) Received packet on a not existent port",
  };
  for (const char *e : errors)
    EXPECT_EQ(1, loggedAt(voLL_Error, e)) << e;
  EXPECT_EQ(5, errorCount());
  // The uplink slot of port 4 is still null, so the refused connect kept no reference to the local
  // peer.
  EXPECT_EQ(nullptr, reinterpret_cast<vorn_SpwPortIfaceRef *>(
                         vorn_getPropref(Router, "spwUplink").Ptr)[4]
                         .Obj);
}

// Without a time source no event can be posted: the port reaches Ready, but settling handles
// nothing and the peer stays uninformed.
TEST_F(SpwPortTest, WithoutATimeSourceChangesAreKeptButNotPosted) {
  vorn_Object *r = create("GrSpwRouter", "lonely");
  Router = r;
  setProp("config.ahbCfgEnabled", 1);
  Peer *p = attach(0);
  EXPECT_EQ(voSLS_Ready, prop("internal.spwSpwLinkState", 0));
  EXPECT_EQ(0, settle());
  EXPECT_TRUE(p->Seen.empty());
  vorn_setTimeSource(r, &Clk->Super);
  // Once a time source is set, the reset posts an event for every existing port, and the first
  // state the peer hears is ErrorReset.
  wr(0xA00, 0x80);
  Log.clear();
  settle();
  ASSERT_FALSE(p->Seen.empty());
  EXPECT_EQ(voSLS_ErrorReset, p->Seen.front());
  for (unsigned k = 1; k < 4; ++k)
    EXPECT_EQ(1, logged("Notifying new link state on SpaceWire interface (" +
                        std::to_string(k) + ")"))
        << "one event per existing port";
  EXPECT_EQ(0, logged("Notifying new link state on SpaceWire interface (4)"));
}

TEST_F(SpwPortTest, LoggedPacketIsLoggedEvenWhenDropped) {
  setProp("spwPort2.config.logTxPkt", 1);
  attach(0);
  settle();
  // Group-adaptive routing would end with no port available, since port 2 has no peer, and would
  // never reach the port's send. Distribution hands the packet over regardless, and the port logs
  // it before dropping it. The header 3 is already stripped, which leaves ab.
  wr(0x00C, 1); // address 3 by distribution, which asks no availability
  Log.clear();
  send(0, {3, 0xAB});
  EXPECT_EQ(1, loggedAt(voLL_Info, "(SpaceWire port 2) SpaceWire Packet sent:"));
  EXPECT_EQ(1, logged("Data (1 char): ab"));
  EXPECT_EQ(1, loggedAt(voLL_Warning,
                        "(SpaceWire port 2) Packet to be sent while not in run "
                        "state. Packet Discarded."));
}

TEST_F(SpwPortTest, ReceivedPacketLogShowsEveryByte) {
  setProp("spwPort0.config.logRxPkt", 1);
  attach(0);
  settle();
  std::vector<uint8_t> bytes;
  // The last value, 0xF0 + 16 = 0x100, wraps to 00 in a byte. The log shows all 17 bytes on one
  // line, including the address byte f0.
  for (unsigned i = 0; i < 17; ++i)
    bytes.push_back(uint8_t(0xF0 + i));
  send(0, bytes);
  EXPECT_EQ(1, logged("(SpaceWire port 0) SpaceWire Packet received:"));
  EXPECT_EQ(1, logged("Type: Data"));
  EXPECT_EQ(1, logged("Crc Error Flags: Header=0 Data=0"));
  EXPECT_EQ(1, logged("Data (17 char): f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc "
                      "fd fe ff 00"));
}

} // namespace
} // namespace routertest
} // namespace vorn

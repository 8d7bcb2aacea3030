//===- SpwCcsdsAdapterTest.cpp - SpaceWire packets over loopback UDP ------===//
//
// The adapter "ad" runs on a hand-made time source, dispatched by the test
// while the asynchronous I/O thread delivers datagrams; its SpaceWire port
// is joined to the active TestSpwNode "dev". The host side is a UDP socket
// of the test on 127.0.0.1: it receives what the adapter sends and sends
// to the adapter's receive port.
//
//===----------------------------------------------------------------------===//

#include "SpwTestSupport.h"

#include "Spw/SpwCcsdsAdapter.h"
#include "Spw/SpwRouter.h"

#include "vorn/Event.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vorn;
using namespace vorn::spwtest;

namespace {

/// A UDP socket bound to 127.0.0.1 on \p Port (0: one the system picks).
int loopbackSocket(uint16_t Port = 0) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(Port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads back the port that bind() really assigned, which is how a socket opened with port 0 learns
// its number. The result is in host byte order and can go straight to setU().
uint16_t portOf(int Fd) {
  sockaddr_in addr = {};
  socklen_t len = sizeof addr;
  ::getsockname(Fd, reinterpret_cast<sockaddr *>(&addr), &len);
  return ntohs(addr.sin_port);
}

// SetUp leaves both sides idle: the UDP side starts when a test writes 1 to "enabled", and the
// SpaceWire link comes up through bringUp(). A datagram reaches Dev, or a packet reaches Host,
// only when both are done, so tests leave one out to check that nothing flows.
class SpwCcsdsAdapterTest : public SpwTest {
protected:
  void SetUp() override {
    SpwTest::SetUp();
    Ad = make("SpwCcsdsAdapter", "ad");
    // Has to come before "enabled" is set: an adapter without a time source refuses to start its
    // UDP side.
    vorn_setTimeSource(Ad, Clock.get());
    Dev = makeNode("dev", true);
    Host = loopbackSocket();
    ASSERT_GE(Host, 0);
    // Bounds recv() to 200 ms, so that hostReceives() returns false instead of blocking for good
    // when nothing was sent. Each test that expects silence spends this time.
    timeval wait = {0, 200000};
    ::setsockopt(Host, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Binding to port 0 finds a free port number for the adapter. The spare socket must be closed
    // before the adapter is enabled, because a port still held makes its start fail.
    int spare = loopbackSocket();
    RxPort = portOf(spare);
    ::close(spare);
    setU("rxUdpPort", RxPort);
    // The adapter sends to the port of Host, and sendFromHost() uses the same socket, so a single
    // descriptor plays both roles of the host.
    setU("txUdpPort", portOf(Host));
  }
  void TearDown() override {
    // Runs while the member Clock is still alive, since Ad was given it as its time source.
    vorn_objsysClear();
    if (Host >= 0)
      ::close(Host);
  }
  // Views the object handle as the concrete adapter, so that tests can read fields such as
  // linkState, port and RxSocket directly.
  bus::spw::SpwCcsdsAdapter *ad() {
    return reinterpret_cast<bus::spw::SpwCcsdsAdapter *>(Ad);
  }
  // Index selects the element of an array attribute such as "targetAddr"; scalar attributes use 0.
  void setU(const char *Name, uint64_t Value, int Index = 0) {
    vorn_Propval v = {};
    v.Typ = voTY_U64;
    v.u64 = Value;
    vorn_writeValue(Ad, Name, v, Index);
  }
  uint64_t getU(const char *Name) { return vorn_getValueUnsigned(Ad, Name, 0); }
  // Time moves only here or where a test changes Steps itself. Each call goes 1000 steps on and
  // then runs the events that have come due.
  void dispatch() {
    Clock.get()->Steps += 1000;
    vorn_eventTrigger(Clock.get(), Clock.get()->Steps);
  }
  /// Dispatches until \p Done, at most two real seconds.
  bool waitFor(const std::function<bool()> &Done) {
    // Done is tested before each round, so a condition that already holds dispatches nothing. The
    // 1 ms sleep gives the I/O thread real time to deliver a datagram, which simulated steps alone
    // would not. Done is called once more at the end, so it must have no side effects.
    for (int i = 0; i < 2000 && !Done(); ++i) {
      dispatch();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Done();
  }
  // Each side needs its own reference to the other, hence the two connect calls. The states then
  // advance through events, which waitFor() dispatches until both ends report Run.
  void bringUp() {
    port(Ad, "SpwPortIface")->connect(Ad, ref(Dev));
    testNodeTable().connect(&Dev->Super, ref(Ad, "SpwPortIface"));
    ASSERT_TRUE(waitFor([&] {
      return ad()->linkState == voSLS_Run && Dev->State == voSLS_Run;
    }));
  }
  // Sends to RxPort, not to the port the adapter currently has, so a test that changes "rxUdpPort"
  // must update RxPort as well.
  void sendFromHost(const Bytes &Data) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(RxPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(ssize_t(Data.size()),
              ::sendto(Host, Data.data(), Data.size(), 0,
                       reinterpret_cast<sockaddr *>(&to), sizeof to));
  }
  /// The next datagram the host gets, or nothing within 200 ms.
  bool hostReceives(Bytes &Data) {
    uint8_t buffer[2048];
    ssize_t n = ::recv(Host, buffer, sizeof buffer, 0);
    // Only a negative result means timeout or error. A result of 0 is a real, empty datagram and
    // yields true with Data empty.
    if (n < 0)
      return false;
    Data.assign(buffer, buffer + n);
    return true;
  }

  eventtest::TimeSource Clock;
  vorn_Object *Ad = nullptr;
  TestNode *Dev = nullptr;
  int Host = -1;
  uint16_t RxPort = 0;
};

TEST_F(SpwCcsdsAdapterTest, CreatedWithTheDefaults) {
  // A second adapter is needed because SetUp has already overwritten both port numbers of Ad.
  vorn_Object *fresh = make("SpwCcsdsAdapter", "fresh");
  EXPECT_EQ(5789u, vorn_getValueUnsigned(fresh, "rxUdpPort", 0));
  EXPECT_EQ(5788u, vorn_getValueUnsigned(fresh, "txUdpPort", 0));
  EXPECT_EQ(1u, vorn_getValueUnsigned(fresh, "targetAddrLength", 0));
  EXPECT_EQ(2u, vorn_getValueUnsigned(fresh, "protocolId", 0));
  EXPECT_EQ(0u, vorn_getValueUnsigned(fresh, "enabled", 0));
  EXPECT_STREQ("127.0.0.1", vorn_getValue(fresh, "txHost", 0).String);
  EXPECT_STREQ("127.0.0.1", vorn_getValue(fresh, "rxHost", 0).String);
  EXPECT_EQ(int64_t(voSLS_ErrorReset),
            vorn_getValueSigned(fresh, "internal.linkState", 0));
}

TEST_F(SpwCcsdsAdapterTest, LinkComesUpOneStepPerNotification) {
  // This node is made without the active flag that Dev gets, so its state is just what the test
  // writes into it.
  TestNode *peer = makeNode("peer");
  vorn_SpwPortIface *iface = port(Ad, "SpwPortIface");
  iface->connect(Ad, ref(peer));
  EXPECT_EQ(voSLS_Ready, ad()->linkState);
  struct Step {
    vorn_SpwLinkState Peer, Next;
  };
  // The rows run in order, each starting from the state the row before left behind. That is why a
  // peer in Started appears twice with different results: it takes the adapter from Started to
  // Connecting, but from Connecting back to Started. The last row shows that a peer back in Ready
  // pulls the adapter out of Run.
  const Step steps[] = {
      {voSLS_ErrorReset, voSLS_Started}, {voSLS_Ready, voSLS_Started},
      {voSLS_Started, voSLS_Connecting}, {voSLS_Started, voSLS_Started},
      {voSLS_Connecting, voSLS_Connecting}, {voSLS_Connecting, voSLS_Run},
      {voSLS_Run, voSLS_Run},            {voSLS_Ready, voSLS_Started},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(std::to_string(s.Peer) + " -> " + std::to_string(s.Next));
    peer->State = s.Peer;
    // The state passed is ignored: the adapter asks the peer.
    iface->signalLinkStateChange(Ad, voSLS_ErrorWait);
    EXPECT_EQ(s.Next, ad()->linkState);
  }
  // The changes were reported by one event, with the state of its time.
  EXPECT_TRUE(peer->Told.empty());
  // Eight signals went by without a dispatch, yet the peer is told once, and of Started, the state
  // after the last row. The second dispatch proves that no further report was queued.
  dispatch();
  EXPECT_EQ(std::vector<int>{voSLS_Started}, peer->Told);
  dispatch();
  EXPECT_EQ(1u, peer->Told.size());

  // A disconnect drops to ErrorReset at once and tells no one.
  peer->State = voSLS_Run;
  // No dispatch stands between this signal and the disconnect, so a report still pending at this
  // point must not reach the former peer. The count of 1 after the next dispatch checks that.
  iface->signalLinkStateChange(Ad, voSLS_Run);
  iface->disconnect(Ad);
  EXPECT_EQ(voSLS_ErrorReset, ad()->linkState);
  EXPECT_EQ(nullptr, ad()->port.Obj);
  dispatch();
  EXPECT_EQ(1u, peer->Told.size());
}

TEST_F(SpwCcsdsAdapterTest, AStandardPeerBringsTheLinkToRun) {
  bringUp();
  // A failed ASSERT inside bringUp() leaves only that helper and the test body goes on, so the
  // state is checked here again.
  EXPECT_EQ(voSLS_Run, Dev->State);
}

TEST_F(SpwCcsdsAdapterTest, ARouterPortBringsTheLinkToRun) {
  vorn_Object *router = make("SpwRouter", "router");
  auto *r = reinterpret_cast<bus::spw::SpwRouter *>(router);
  // The command joins both ends at once, unlike bringUp(). The index in brackets names the router
  // port, and the same index selects its entry in linkState.
  ASSERT_EQ(0, vorn_execCommand(
                   "spw-connect port1=ad:SpwPortIface port2=router:SpwPortIface[3]"));
  EXPECT_TRUE(waitFor([&] {
    return ad()->linkState == voSLS_Run && r->linkState[3] == voSLS_Run;
  }));
  EXPECT_EQ(voSLS_Run, ad()->linkState);
  EXPECT_EQ(voSLS_Run, r->linkState[3]);
  // Settled: further events change nothing on either side.
  dispatch();
  EXPECT_EQ(voSLS_Run, ad()->linkState);
  EXPECT_EQ(voSLS_Run, r->linkState[3]);
}

// The router port has no start of its own and answers only a started
// peer: whichever side spw-connect names first, the adapter starts the
// link, on its time source or, without one, within the command.
TEST_F(SpwCcsdsAdapterTest, ARouterPortReachesRunInEitherConnectOrder) {
  // The four cases combine both connect orders with and without a time source.
  struct Case {
    bool RouterFirst;
    bool TimeSource;
  };
  const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  int n = 0;
  for (const Case &c : cases) {
    // Objects of earlier cases stay in the object system until TearDown, so each case needs names
    // of its own. The counter is raised only after the second name, which gives pairs such as ad0
    // and router0.
    std::string adName = "ad" + std::to_string(n);
    std::string routerName = "router" + std::to_string(n++);
    std::string adPort = adName + ":SpwPortIface";
    std::string routerPort = routerName + ":SpwPortIface[3]";
    std::string ports = c.RouterFirst
                            ? " port1=" + routerPort + " port2=" + adPort
                            : " port1=" + adPort + " port2=" + routerPort;
    SCOPED_TRACE(ports + (c.TimeSource ? " (time source)" : " (none)"));
    vorn_Object *ad = make("SpwCcsdsAdapter", adName.c_str());
    if (c.TimeSource)
      vorn_setTimeSource(ad, Clock.get());
    auto *r = reinterpret_cast<bus::spw::SpwRouter *>(
        make("SpwRouter", routerName.c_str()));
    auto *a = reinterpret_cast<bus::spw::SpwCcsdsAdapter *>(ad);
    auto bothRun = [&] {
      return a->linkState == voSLS_Run && r->linkState[3] == voSLS_Run;
    };
    // The second round shows that a disconnect leaves nothing behind that would keep the link from
    // starting again.
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(0, vorn_execCommand(("spw-connect" + ports).c_str()));
      if (!c.TimeSource) {
        // Nothing is left to run: the command brought the link up.
        EXPECT_EQ(voSLS_Run, a->linkState);
        EXPECT_EQ(voSLS_Run, r->linkState[3]);
      }
      // With a time source this dispatches until both ends run; without one the condition already
      // holds and it returns at once. The dispatch after it checks that a late event does not take
      // the link down.
      EXPECT_TRUE(waitFor(bothRun));
      dispatch();
      EXPECT_TRUE(bothRun());
      // Down, and up again in the same order.
      ASSERT_EQ(0, vorn_execCommand(("spw-disconnect" + ports).c_str()));
      EXPECT_EQ(voSLS_ErrorReset, a->linkState);
      EXPECT_EQ(voSLS_ErrorReset, r->linkState[3]);
      // An event left over from the connected time would show here by moving the adapter out of
      // ErrorReset.
      dispatch();
      EXPECT_EQ(voSLS_ErrorReset, a->linkState);
    }
  }
}

// A peer that stays Ready and answers nothing: the adapter starts once and
// then waits in Started, posting nothing more.
TEST_F(SpwCcsdsAdapterTest, ASilentReadyPeerLeavesTheAdapterStarted) {
  TestNode *peer = makeNode("peer");
  peer->State = voSLS_Ready;
  port(Ad, "SpwPortIface")->connect(Ad, ref(peer));
  EXPECT_EQ(voSLS_Ready, ad()->linkState);
  dispatch();
  EXPECT_EQ(voSLS_Started, ad()->linkState);
  dispatch();
  dispatch();
  EXPECT_EQ(voSLS_Started, ad()->linkState);
  // Comparing the whole list checks the order, Ready before Started, and also that the two extra
  // dispatches reported nothing more.
  EXPECT_EQ((std::vector<int>{voSLS_Ready, voSLS_Started}), peer->Told);
}

TEST_F(SpwCcsdsAdapterTest, ReceiveSocketBindsLoopbackByDefault) {
  setU("enabled", 1);
  // "enabled" reads back as 0 when the start failed, so this confirms a running receiver before
  // its socket is used.
  ASSERT_EQ(1u, getU("enabled"));
  ASSERT_NE(nullptr, ad()->RxSocket);
  // sockaddr_storage has room for an address of either family; the family is asserted before the
  // cast to sockaddr_in.
  sockaddr_storage addr = {};
  socklen_t len = sizeof addr;
  ASSERT_EQ(0, ::getsockname(ad()->RxSocket->descriptor(),
                             reinterpret_cast<sockaddr *>(&addr), &len));
  ASSERT_EQ(AF_INET, addr.ss_family);
  auto *in = reinterpret_cast<sockaddr_in *>(&addr);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), in->sin_addr.s_addr);
  EXPECT_EQ(RxPort, ntohs(in->sin_port));
}

// Packet is the expected result: the first TargetLength bytes of "targetAddr", then the protocol
// id, then the bytes of Datagram.
struct DatagramCase {
  const char *Name;
  unsigned TargetLength;
  Bytes Datagram;
  Bytes Packet;
};

TEST_F(SpwCcsdsAdapterTest, DatagramsBecomeAddressedPackets) {
  Bytes all16;
  for (uint8_t i = 0; i < 16; ++i)
    all16.push_back(uint8_t(0x40 + i));
  Bytes abc = {'a', 'b', 'c'};
  // Becomes 0x40 to 0x4F, the protocol id 2 and the three letters: 16 + 1 + 3 = 20 bytes.
  Bytes long16 = all16;
  long16.push_back(2);
  long16.insert(long16.end(), abc.begin(), abc.end());
  Bytes first = {0x40, 2, 'a', 'b', 'c'};
  const DatagramCase cases[] = {
      {"one address byte", 1, abc, first},
      {"no address bytes", 0, {'x'}, {2, 'x'}},
      {"all sixteen", 16, abc, long16},
  };
  // All sixteen elements are filled once. The cases then change only "targetAddrLength", which
  // decides how many of them are put in front, and it takes effect without restarting the adapter.
  for (uint8_t i = 0; i < 16; ++i)
    setU("targetAddr", all16[i], i);
  setU("enabled", 1);
  ASSERT_EQ(1u, getU("enabled"));
  bringUp();
  uint32_t count = 0;
  for (const DatagramCase &c : cases) {
    SCOPED_TRACE(c.Name);
    setU("targetAddrLength", c.TargetLength);
    // Must be emptied before sending, or waitFor() would return at once on the packet of the
    // previous case.
    Dev->Packets.clear();
    sendFromHost(c.Datagram);
    ASSERT_TRUE(waitFor([&] { return !Dev->Packets.empty(); }));
    EXPECT_EQ(c.Packet, Dev->Packets[0].Data);
    EXPECT_EQ(uint32_t(voSPT_Data), Dev->Packets[0].Type);
    EXPECT_EQ(0, Dev->Packets[0].Flags);
    EXPECT_EQ(static_cast<void *>(Ad), Dev->Packets[0].Sender);
    EXPECT_EQ(++count, getU("count.Rx"));
  }
}

TEST_F(SpwCcsdsAdapterTest, ADatagramWaitsAtMostOneTickOnAnIdleTimeSource) {
  // Nothing but the adapter posts on the clock (1 ns a step), and it is
  // dispatched only at its next event, as a processor busy with guest code.
  vorn_TimeSource *ts = Clock.get();
  // Triggering at the unchanged step runs what is due now and returns the step of the next event.
  // With nothing posted the result equals TargetSteps, which the checks below use as the sign of
  // an idle clock.
  auto nextEvent = [&] { return vorn_eventTrigger(ts, ts->Steps); };
  EXPECT_EQ(ts->TargetSteps, nextEvent()) << "posted before the start";
  setU("enabled", 1);
  bringUp();
  Dev->Packets.clear();
  sendFromHost({'x'});
  int64_t longest = 0;
  for (int i = 0; i < 2000 && Dev->Packets.empty(); ++i) {
    int64_t next = nextEvent();
    ASSERT_LT(next, ts->TargetSteps) << "nothing posted: the datagram waits";
    // Measures the largest jump the clock ever makes. As the adapter can look for datagrams only
    // at an event, this gap bounds how long one may wait in simulated time.
    longest = std::max(longest, next - ts->Steps);
    ts->Steps = next;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(1u, Dev->Packets.size());
  // The defaults supply one address byte of 0 and the protocol id 2 ahead of the single data byte.
  EXPECT_EQ(Bytes({0, 2, 'x'}), Dev->Packets[0].Data);
  EXPECT_LE(longest, bus::spw::AdapterReceiveTickNs);

  // Stopped, the adapter leaves the clock alone again.
  setU("enabled", 0);
  EXPECT_EQ(ts->TargetSteps, nextEvent());
  setU("enabled", 1);
  // Enabling posts the first event exactly one tick after the current step.
  EXPECT_EQ(ts->Steps + bus::spw::AdapterReceiveTickNs, nextEvent());
}

TEST_F(SpwCcsdsAdapterTest, DefaultsGiveZeroAndTwoBeforeTheBytes) {
  setU("enabled", 1);
  bringUp();
  sendFromHost({'a', 'b', 'c'});
  ASSERT_TRUE(waitFor([&] { return !Dev->Packets.empty(); }));
  EXPECT_EQ((Bytes{0x00, 0x02, 'a', 'b', 'c'}), Dev->Packets[0].Data);
}

TEST_F(SpwCcsdsAdapterTest, PacketsLeaveWithoutTheirFirstTwoBytes) {
  setU("enabled", 1);
  bringUp();
  Packet pkt({0xFE, 0x02, 'a', 'b', 'c'});
  // Hands the packet to the adapter as its peer would. No dispatch follows before the host reads,
  // so sending must not depend on an event.
  port(Ad, "SpwPortIface")->receive(Ad, Dev, pkt.get());
  Bytes got;
  ASSERT_TRUE(hostReceives(got));
  EXPECT_EQ((Bytes{'a', 'b', 'c'}), got);
  EXPECT_EQ(1u, getU("count.Tx"));
  // A time code has no datagram form.
  Packet code({0x05}, voSPT_TimeCode);
  port(Ad, "SpwPortIface")->receive(Ad, Dev, code.get());
  EXPECT_FALSE(hostReceives(got));
  EXPECT_EQ(1u, getU("count.Tx"));
  // Two bytes leave as an empty datagram.
  Packet two({0x01, 0x02});
  port(Ad, "SpwPortIface")->receive(Ad, Dev, two.get());
  ASSERT_TRUE(hostReceives(got));
  EXPECT_TRUE(got.empty());
}

TEST_F(SpwCcsdsAdapterTest, NothingFlowsBeforeRun) {
  setU("enabled", 1);
  // Only the adapter's half of bringUp(): Dev holds no reference back and cannot answer, so the
  // link never reaches Run.
  port(Ad, "SpwPortIface")->connect(Ad, ref(Dev)); // Ready, dev unconnected
  sendFromHost({'x', 'y'});
  ASSERT_TRUE(waitFor([&] {
    // A discarded datagram produces no packet and no count, so the log line is the only sign that
    // it arrived and was dealt with.
    return Log.count(voLL_Debug, "Adapter not in run state. Discarding.") == 1;
  }));
  EXPECT_TRUE(Dev->Packets.empty());
  EXPECT_EQ(0u, getU("count.Rx"));
  Packet pkt({1, 2, 3});
  port(Ad, "SpwPortIface")->receive(Ad, Dev, pkt.get());
  Bytes got;
  EXPECT_FALSE(hostReceives(got));
  EXPECT_EQ(0u, getU("count.Tx"));
}

TEST_F(SpwCcsdsAdapterTest, DisabledAdapterSendsNothing) {
  // The link is in Run, so the disabled UDP side is the only thing that can hold the packet back.
  bringUp();
  Packet pkt({1, 2, 3});
  port(Ad, "SpwPortIface")->receive(Ad, Dev, pkt.get());
  Bytes got;
  EXPECT_FALSE(hostReceives(got));
  EXPECT_EQ(0u, getU("count.Tx"));
}

TEST_F(SpwCcsdsAdapterTest, ALongDatagramIsCutWithAWarning) {
  setU("enabled", 1);
  bringUp();
  Bytes big(1500, 0x5A);
  sendFromHost(big);
  ASSERT_TRUE(waitFor([&] { return !Dev->Packets.empty(); }));
  // 1024 bytes survive of the 1500, plus one address byte and the protocol id, 1026 in all.
  EXPECT_EQ(1024u + 2u, Dev->Packets[0].Data.size());
  EXPECT_EQ(1u, Log.count(voLL_Warning,
                          "Datagram of 1500 bytes cut to 1024 bytes"));
  Dev->Packets.clear();
  // Exactly 1024 bytes is the largest datagram that passes uncut, so it must add no warning.
  sendFromHost(Bytes(1024, 1));
  ASSERT_TRUE(waitFor([&] { return !Dev->Packets.empty(); }));
  EXPECT_EQ(1u, Log.count(voLL_Warning,
                          "Datagram of 1500 bytes cut to 1024 bytes"));
  // Counts warnings of any text, so that one worded differently would be noticed too.
  size_t warnings = 0;
  for (const eventtest::LogEntry &e : Log.entries())
    warnings += e.Level == voLL_Warning;
  EXPECT_EQ(1u, warnings);
}

TEST_F(SpwCcsdsAdapterTest, StartsOnceAndRestartsOnlyForANewPort) {
  setU("enabled", 1);
  setU("enabled", 1);
  EXPECT_EQ(1u, Log.count(voLL_Debug, "Starting UDP (port " +
                                          std::to_string(RxPort) + ")"));
  // Writing the port already in use must not reopen the socket, whereas a different port below
  // restarts a running adapter at once.
  setU("rxUdpPort", RxPort);
  EXPECT_EQ(1u, Log.count(voLL_Debug, "Udp started"));
  int spare = loopbackSocket();
  uint16_t other = portOf(spare);
  ::close(spare);
  setU("rxUdpPort", other);
  EXPECT_EQ(2u, Log.count(voLL_Debug, "Udp started"));
  // Keeps sendFromHost() aimed at the adapter, which now listens on the new port.
  RxPort = other;
  bringUp();
  sendFromHost({7});
  ASSERT_TRUE(waitFor([&] { return !Dev->Packets.empty(); }));
  setU("enabled", 0);
  EXPECT_EQ(0u, getU("enabled"));
  EXPECT_EQ(nullptr, ad()->RxSocket);
}

TEST_F(SpwCcsdsAdapterTest, FailuresLeaveTheUdpSideStopped) {
  // The receive port is taken by a socket that allows no sharing.
  int taken = loopbackSocket();
  setU("rxUdpPort", portOf(taken));
  testing::internal::CaptureStderr();
  setU("enabled", 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, getU("enabled"));
  EXPECT_EQ(1u, Log.count(voLL_Error, "Failed opening socket " +
                                          std::to_string(portOf(taken))));
  ::close(taken);

  // No time source.
  vorn_Object *lone = make("SpwCcsdsAdapter", "lone");
  vorn_Propval v = {};
  v.Typ = voTY_U64;
  v.u64 = RxPort;
  // RxPort is free, since Ad failed on another port, so the missing time source is the only reason
  // left for this start to fail.
  vorn_writeValue(lone, "rxUdpPort", v, 0);
  v.u64 = 1;
  vorn_writeValue(lone, "enabled", v, 0);
  EXPECT_EQ(0u, vorn_getValueUnsigned(lone, "enabled", 0));
  EXPECT_EQ(1u, Log.count(voLL_Warning, "No time source: cannot add async socket"));

  // Too many target address bytes.
  setU("targetAddrLength", 17);
  // The refused value leaves the previous length, here the default 1, in place. The limit itself,
  // 16, is accepted.
  EXPECT_EQ(1u, getU("targetAddrLength"));
  EXPECT_EQ(1u, Log.count(voLL_Error, "Max rx target addresses: 16"));
  setU("targetAddrLength", 16);
  EXPECT_EQ(16u, getU("targetAddrLength"));
}

} // namespace

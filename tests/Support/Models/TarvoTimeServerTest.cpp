//===- TarvoTimeServerTest.cpp - Simulated time as loopback datagrams -----===//
//
// The server's datagrams go to a UDP socket bound on 127.0.0.1 with a port
// the kernel picks; a Clock is the server's time source and is advanced
// through its ClockIface.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"
#include "../ObjsysTestSupport.h"

#include "vorn/Clock.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/Sockets.h"
#include "vorn/Support/TarvoTimeServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <vector>

using namespace vorn;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks how a time in seconds is laid out as bytes and at which simulated moments a server object
// sends those bytes over UDP. The first test calls the encoder directly; the others configure a
// server through its properties, advance a clock by hand and collect what reached a real socket.
// Sending hangs on a host, a positive period, the enable flag and a time source, and the tests set
// these in different orders or leave one out. Simulated time moves only in advance(), while
// waiting for datagrams takes real time.
TEST(TarvoDatagramTest, HeaderCoarseAndFineBytes) {
  struct Case {
    double Secs;
    // Coarse bytes are taken from the top of the whole seconds as a 32-bit big-endian number:
    // 70000 is 00 01 11 70, so a count of 2 sends 00 01. Seconds from 2^32 on wrap, so 4294967296
    // gives four zeros. Fine bytes hold the fraction in binary, so .25 is 40 and .75 is C0.
    uint8_t Coarse, Fine;
    // The fraction is cut off, not rounded: 0.999999999 * 2^32 is about 4294967291.7 and ends in
    // FB, not FC. Counts above 4 act as 4, so 9 and 9 give the same length as 4 and 4.
    Bytes Expected;
  } cases[] = {
      {1.5, 0, 0, {0x0B, 0x01}},
      {1.5, 4, 2, {0x0B, 0x01, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00}},
      {70000.25, 2, 1, {0x0B, 0x01, 0x00, 0x01, 0x40}},
      {70000.25,
       4,
       4,
       {0x0B, 0x01, 0x00, 0x01, 0x11, 0x70, 0x40, 0x00, 0x00, 0x00}},
      {4294967296.75, 4, 1, {0x0B, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC0}},
      {0.999999999, 1, 4, {0x0B, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFB}},
      {2.0, 9, 9, {0x0B, 0x01, 0, 0, 0, 2, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Secs);
    // Two leading bytes plus at most four coarse and four fine ones make 10, so the buffer holds
    // the longest datagram.
    uint8_t datagram[10] = {};
    size_t n = tarvo::fillDatagram(c.Secs, c.Coarse, c.Fine, datagram);
    EXPECT_EQ(c.Expected, Bytes(datagram, datagram + n));
  }
}

// Pairs one server, already tied to the clock, with a bound receiving socket. The server starts
// without a host and disabled, so each test chooses when sending may begin.
class TarvoTimeServerTest : public objsys_test::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    clockmodel::registerClock();
    tarvo::init();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Receiver.bind("127.0.0.1", 0));
    testing::internal::GetCapturedStderr();
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The socket was bound to port 0, so the port actually in use has to be asked for; it comes
    // back in network byte order.
    getsockname(Receiver.descriptor(), reinterpret_cast<sockaddr *>(&address),
                &length);
    Port = ntohs(address.sin_port);
    Clk = vorn_createObject("Clock", "clk", nullptr);
    Server = vorn_createObject("TarvoTimeServer", "time0", nullptr);
    ASSERT_TRUE(Clk && Server);
    vorn_setTimeSource(Server, Clk);
  }
  void TearDown() override {
    testing::internal::CaptureStderr();
    RegistryTest::TearDown();
    testing::internal::GetCapturedStderr();
  }

  void setHost(const std::string &host) {
    vorn_Propval pv{};
    pv.Typ = voTY_String;
    pv.String = host.c_str();
    // Only stderr is swallowed here; messages counted through Log are still recorded. The test
    // library allows one stderr capture at a time, so this must not be called while another is
    // running.
    testing::internal::CaptureStderr();
    vorn_writeValue(Server, "hostname", pv, 0);
    testing::internal::GetCapturedStderr();
  }
  void advance(double secs) {
    auto *clock =
        static_cast<vorn_ClockIface *>(vorn_getInterface(Clk, "ClockIface", 0));
    // The cast drops any part of a nanosecond. Steps such as 0.5 and 1.5 are exact in binary, and
    // 0.3 s ends well past the 0.25 s period it is used with, so a lost nanosecond would not
    // change a count.
    clock->advanceCycles(Clk, uint64_t(secs * 1e9));
  }
  /// The datagrams already sent, waiting at most \p firstMs for the first
  /// (they are sent before the call, so only an empty answer waits long).
  std::vector<Bytes> received(int firstMs = 1000) {
    std::vector<Bytes> all;
    pollfd p = {Receiver.descriptor(), POLLIN, 0};
    int timeout = firstMs;
    // A timeout gives 0 and an error -1, and both end the loop. Once one datagram is in, a gap of
    // 50 ms is taken as the end, so a full answer does not cost another firstMs.
    while (poll(&p, 1, timeout) == 1) {
      all.push_back(Receiver.receiveDatagram());
      timeout = 50;
    }
    return all;
  }

  eventtest::LogCapture Log;
  UDPSocket Receiver;
  uint16_t Port = 0;
  vorn_Object *Clk = nullptr, *Server = nullptr;
};

TEST_F(TarvoTimeServerTest, SendsTheTimeEveryPeriodWhileEnabled) {
  vorn_writeValueUnsigned(Server, "coarseTimeBytes", 4, 0);
  vorn_writeValueUnsigned(Server, "fineTimeBytes", 2, 0);
  vorn_writeValueDouble(Server, "period", 0.5, 0);
  setHost("127.0.0.1:" + std::to_string(Port));
  advance(1.0);
  EXPECT_TRUE(received(200).empty()) << "sent while disabled";
  vorn_writeValueUnsigned(Server, "enable", 1, 0);
  // Enabled at 1.0 s, the server sends first after one whole period, not at the moment of
  // enabling.
  advance(1.5); // datagrams at 1.5, 2.0 and 2.5 s
  std::vector<Bytes> got = received();
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ(Bytes({0x0B, 0x01, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00}), got[0]);
  EXPECT_EQ(Bytes({0x0B, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00}), got[1]);
  EXPECT_EQ(Bytes({0x0B, 0x01, 0x00, 0x00, 0x00, 0x02, 0x80, 0x00}), got[2]);

  // A new byte count takes effect with the next datagram; disabling stops.
  vorn_writeValueUnsigned(Server, "coarseTimeBytes", 7, 0);
  // The 7 reads back as 4: the limit is applied to the stored property, not just while a datagram
  // is filled.
  EXPECT_EQ(4u, vorn_getValueU8(Server, "coarseTimeBytes", 0));
  vorn_writeValueUnsigned(Server, "fineTimeBytes", 0, 0);
  advance(0.5);
  EXPECT_EQ(std::vector<Bytes>({{0x0B, 0x01, 0x00, 0x00, 0x00, 0x03}}),
            received());
  vorn_writeValueUnsigned(Server, "enable", 0, 0);
  advance(2.0);
  EXPECT_TRUE(received(200).empty());
}

TEST_F(TarvoTimeServerTest, ChangingThePeriodLeavesOneDatagramPending) {
  setHost("127.0.0.1:" + std::to_string(Port));
  vorn_writeValueDouble(Server, "period", 1.0, 0);
  vorn_writeValueUnsigned(Server, "enable", 1, 0);
  vorn_writeValueDouble(Server, "period", 0.25, 0);
  vorn_writeValueDouble(Server, "period", 0.25, 0);
  // Each new period has to replace the pending event. If the second write of 0.25 merely added
  // one, two datagrams would leave at 0.25 s. A leftover from the 1.0 s period would lie beyond
  // this step.
  advance(0.3);
  EXPECT_EQ(1u, received().size());
}

TEST_F(TarvoTimeServerTest, BadHostsAndPeriodsAreRefused) {
  struct Case {
    std::string Host;
    std::string Error;
  } cases[] = {
      {"127.0.0.1:70000",
       "could not connect to 127.0.0.1: port '70000' is not a number from 1 "
       "to 65535"},
      {"127.0.0.1:abc",
       "could not connect to 127.0.0.1: port 'abc' is not a number from 1 to "
       "65535"},
      {":5000", "could not connect to :5000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Host);
    Log.clear();
    setHost(c.Host);
    // Port 70000 must be refused, not cut to 16 bits, where it would become 4464. The exact count
    // also rules out a second report of the same failure.
    EXPECT_EQ(1u, Log.count(voLL_Error, c.Error));
  }
  // Enabled without a host: the rhythm goes on, nothing is sent.
  vorn_writeValueDouble(Server, "period", 0.5, 0);
  vorn_writeValueUnsigned(Server, "enable", 1, 0);
  advance(1.0);
  EXPECT_TRUE(received(200).empty());
  // A period of 0 would repost forever at one moment: refused.
  Log.clear();
  vorn_writeValueDouble(Server, "period", 0.0, 0);
  EXPECT_EQ(1u, Log.count(voLL_Error, "period 0 refused: time datagrams "
                                      "need a positive period"));
  advance(1.0);
  // Connecting later starts the datagrams at the next positive period.
  setHost("127.0.0.1:" + std::to_string(Port));
  vorn_writeValueDouble(Server, "period", 0.5, 0);
  // The clock stands at 2.0 s when the period is written, so the single datagram is the one due at
  // 2.5 s; the periods that passed without a host are not made up for.
  advance(0.5);
  EXPECT_EQ(1u, received().size());
}

TEST_F(TarvoTimeServerTest, AHostWithoutAPortGetsPort4765) {
  // Port 4765 on a loopback address of its own, so that parallel runs of
  // this test do not meet.
  std::random_device seed;
  // The second number runs from 1 to 250, so the address never falls in 127.0.x.x and cannot be
  // the one Receiver is bound to.
  std::string host = "127." + std::to_string(1 + seed() % 250) + "." +
                     std::to_string(seed() % 250) + "." +
                     std::to_string(1 + seed() % 250);
  UDPSocket listener;
  testing::internal::CaptureStderr();
  bool bound = listener.bind(host.c_str(), 4765);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(bound) << host;
  setHost(host);
  vorn_writeValueDouble(Server, "period", 0.5, 0);
  vorn_writeValueUnsigned(Server, "enable", 1, 0);
  advance(0.5);
  pollfd p = {listener.descriptor(), POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 1000));
  // Neither byte count was set, and both start at 0, so the datagram is just its two leading
  // bytes.
  EXPECT_EQ(Bytes({0x0B, 0x01}), listener.receiveDatagram());
  EXPECT_TRUE(received(200).empty());
}

TEST_F(TarvoTimeServerTest, SettingTheTimeSourceLaterStartsTheDatagrams) {
  vorn_Object *late = vorn_createObject("TarvoTimeServer", "time1", nullptr);
  ASSERT_NE(nullptr, late);
  vorn_Propval pv{};
  std::string host = "127.0.0.1:" + std::to_string(Port);
  pv.Typ = voTY_String;
  pv.String = host.c_str();
  testing::internal::CaptureStderr();
  vorn_writeValue(late, "hostname", pv, 0);
  testing::internal::GetCapturedStderr();
  vorn_writeValueDouble(late, "period", 0.25, 0);
  vorn_writeValueUnsigned(late, "enable", 1, 0);
  // Exactly one warning: writing the period while still disabled gives none, enabling does.
  EXPECT_EQ(1u, Log.count(voLL_Warning, "no time source: time datagrams "
                                        "start when one is set"));
  vorn_setTimeSource(late, Clk);
  advance(0.5);
  // Periods of 0.25 s end at 0.25 and 0.5 s. The fixture's own server has no host and is disabled,
  // so both datagrams come from this one.
  EXPECT_EQ(2u, received().size());
}

TEST_F(TarvoTimeServerTest, DisposeDepublishesThePing) {
  setHost("127.0.0.1:" + std::to_string(Port));
  vorn_writeValueDouble(Server, "period", 0.5, 0);
  vorn_writeValueUnsigned(Server, "enable", 1, 0);
  testing::internal::CaptureStderr();
  // The pending event must go with the object, or the clock would call into a disposed server at
  // 0.5 s. The Server pointer must not be used after this.
  vorn_disposeObject(Server);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, log.find("closing socket ")) << log;
  advance(1.0);
  EXPECT_TRUE(received(200).empty());
}

} // namespace

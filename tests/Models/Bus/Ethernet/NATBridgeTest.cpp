//===- NATBridgeTest.cpp - Host TCP clients relayed into a simulated network ===//
//
// A bridge on a recording link, on a 1 GHz time source of its own (one step
// is one nanosecond) that the test advances as the simulation thread would.
// The guest side is played by frames handed to the bridge's PHYIface; the
// host side by real TCP clients on 127.0.0.1.
//
//===----------------------------------------------------------------------===//

#include "../../../Support/FreePort.h"
#include "BusRegistration.h"
#include "Ethernet/TCPProtocol.h"

#include "vorn/ArpResolver.h"
#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/EthernetIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vorn;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t BridgeMac = 0x112233445566ull;
constexpr uint64_t TargetMac = 0x0A0000000002ull;
constexpr uint32_t BridgeIp = 0x0A000001;
constexpr uint32_t TargetIp = 0x0A000002;

struct SentFrame {
  int64_t At; ///< simulated nanoseconds
  uint32_t Flags;
  Bytes Data;
};

struct FakeLink {
  vorn_Object Super{};
  vorn_TimeSource *Clock = nullptr;
  std::vector<SentFrame> Frames;
  std::vector<std::string> Routes; ///< "add 112233445566", "remove ..."
};

FakeLink *link(void *Obj) { return static_cast<FakeLink *>(Obj); }

std::string hex12(uint64_t Mac) {
  char text[16];
  snprintf(text, sizeof text, "%.12llx", (unsigned long long)Mac);
  return text;
}

void linkAddMac(void *Obj, vorn_PHYIfaceRef, uint64_t Mac) {
  link(Obj)->Routes.push_back("add " + hex12(Mac));
}
void linkRemoveMac(void *Obj, vorn_PHYIfaceRef, uint64_t Mac) {
  link(Obj)->Routes.push_back("remove " + hex12(Mac));
}
int linkSend(void *Obj, vorn_EthFrame *Frame) {
  const uint8_t *p = vorn_buffReadableData(&Frame->Data);
  link(Obj)->Frames.push_back({link(Obj)->Clock->Steps, Frame->Flags,
                               Bytes(p, p + vorn_buffLen(&Frame->Data))});
  return 1;
}
EthernetIface FakeLinkIface = {nullptr,      nullptr, linkAddMac, linkRemoveMac,
                               nullptr,      nullptr, linkSend};

struct LogLine {
  vorn_LogLevel Level;
  std::string Text;
};

class NATBridgeTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!vorn_classForName("NATBridge"))
      bus::ethernet::registerNATBridge();
  }

  void SetUp() override {
    vorn_logSetAdvancedFunc(&NATBridgeTest::takeLog, this);
    vorn_initTimeSource(&Clock, 1000000000, voSE_Machine);
    Link.Clock = &Clock;
    Bridge = vorn_createObject("NATBridge", "nat", nullptr);
    ASSERT_NE(Bridge, nullptr);
    Bridge->LoggingFlags = 0x5555555555555555ull;
    vorn_setTimeSource(Bridge, &Clock);
    Phy = static_cast<PHYIface *>(vorn_getInterface(Bridge, "PHYIface", 0));
    ASSERT_NE(Phy, nullptr);
    Phy->connected(Bridge, {&Link.Super, &FakeLinkIface});
  }
  void TearDown() override {
    for (int fd : Clients)
      close(fd);
    if (Bridge)
      vorn_disposeObject(Bridge);
    vorn_deinitTimeSource(&Clock);
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }

  static void takeLog(void *Self, vorn_Object *, unsigned, vorn_LogLevel Level,
                      const char *Message) {
    auto *t = static_cast<NATBridgeTest *>(Self);
    std::lock_guard<std::mutex> guard(t->LogLock);
    t->Log.push_back({Level, Message});
  }
  size_t logged(vorn_LogLevel Level, const std::string &Text) {
    std::lock_guard<std::mutex> guard(LogLock);
    size_t n = 0;
    for (const LogLine &l : Log)
      n += l.Level == Level && l.Text == Text;
    return n;
  }

  /// Runs a class command with string and integer arguments; the error
  /// text, or "" on success.
  std::string run(const char *Name,
                  std::vector<std::pair<const char *, std::string>> Strings,
                  std::vector<std::pair<const char *, int64_t>> Ints = {}) {
    std::vector<vorn_CmdArg> args;
    for (auto &s : Strings) {
      vorn_CmdArg a{};
      a.Name = s.first;
      a.Type = voCOK_String;
      a.String = s.second.c_str();
      args.push_back(a);
    }
    for (auto &i : Ints) {
      vorn_CmdArg a{};
      a.Name = i.first;
      a.Type = voCOK_Int;
      a.Integer = i.second;
      args.push_back(a);
    }
    Interp.clearError();
    int status = vorn_objectInvokeCmd(Bridge, &Interp, Name, int(args.size()),
                                      args.data());
    if (status == 0)
      return "";
    return Interp.getErrorMessage().empty() ? "failed"
                                            : Interp.getErrorMessage();
  }
  std::string output(const char *Name) {
    testing::internal::CaptureStdout();
    run(Name, {});
    return testing::internal::GetCapturedStdout();
  }

  /// Advances simulated time by \p Nanos, dispatching every 10 us.
  void advance(int64_t Nanos) {
    for (int64_t end = Clock.Steps + Nanos; Clock.Steps < end;) {
      Clock.Steps = std::min(end, Clock.Steps + 10000);
      vorn_eventTrigger(&Clock, Clock.Steps);
    }
  }
  /// Lets simulated time run (1 ms per real millisecond) until \p Done, at
  /// most five real seconds.
  bool waitFor(const std::function<bool()> &Done) {
    for (int i = 0; i < 5000; ++i) {
      if (Done())
        return true;
      advance(1000000);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Done();
  }

  void deliver(const Bytes &Frame) {
    vorn_EthFrame f;
    memset(&f, 0, sizeof f);
    f.Data = vorn_buffCreate(uint32_t(Frame.size()));
    memcpy(vorn_buffWritableData(&f.Data), Frame.data(), Frame.size());
    Phy->receive(Bridge, &f);
    vorn_buffDispose(&f.Data);
  }
  /// An ARP packet from the target in a frame to \p Destination.
  void deliverArp(uint16_t Operation, uint64_t Destination) {
    vorn_ArpPacket p;
    vorn_arpMakeRequestPacket(&p, TargetMac, TargetIp, 0xC0A80063);
    p.Operation = Operation;
    vorn_arpSwapPacket(&p);
    Bytes frame(64, 0);
    for (int i = 0; i < 6; ++i) {
      frame[size_t(i)] = uint8_t(Destination >> (40 - 8 * i));
      frame[size_t(6 + i)] = uint8_t(TargetMac >> (40 - 8 * i));
    }
    frame[12] = 0x08;
    frame[13] = 0x06;
    memcpy(&frame[14], &p, sizeof p);
    deliver(frame);
  }
  /// A TCP segment from the target's port 7 to the bridge.
  Bytes segment(uint16_t ToPort, uint32_t Seq, uint32_t Ack, uint8_t Flags,
                const std::string &Payload = "", uint8_t Protocol = 6) {
    Bytes b(54 + Payload.size() + 4, 0);
    for (int i = 0; i < 6; ++i) {
      b[size_t(i)] = uint8_t(BridgeMac >> (40 - 8 * i));
      b[size_t(6 + i)] = uint8_t(TargetMac >> (40 - 8 * i));
    }
    b[12] = 0x08;
    b[14] = 0x45;
    b[16] = uint8_t((40 + Payload.size()) >> 8);
    b[17] = uint8_t(40 + Payload.size());
    b[23] = Protocol;
    uint32_t addrs[2] = {htonl(TargetIp), htonl(BridgeIp)};
    memcpy(&b[26], addrs, 8);
    b[34] = 0;
    b[35] = 7;
    b[36] = uint8_t(ToPort >> 8);
    b[37] = uint8_t(ToPort);
    uint32_t seqAck[2] = {htonl(Seq), htonl(Ack)};
    memcpy(&b[38], seqAck, 8);
    b[46] = 0x50;
    b[47] = Flags;
    memcpy(&b[54], Payload.data(), Payload.size());
    return b;
  }

  /// A client connected to 127.0.0.1:\p Port; its own port in \p LocalPort.
  int connectClient(uint16_t Port, uint16_t &LocalPort) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(Port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 200; ++i) {
      if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    LocalPort = ntohs(addr.sin_port);
    Clients.push_back(fd);
    return fd;
  }
  std::string readClient(int Fd) {
    std::string got;
    waitFor([&] {
      char buf[256];
      ssize_t n = recv(Fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0)
        got.append(buf, size_t(n));
      return !got.empty();
    });
    return got;
  }
  size_t tcpFrames() {
    size_t n = 0;
    for (const SentFrame &f : Link.Frames)
      n += f.Data[12] == 0x08 && f.Data[13] == 0x00;
    return n;
  }
  const SentFrame &lastFrame() { return Link.Frames.back(); }

  vorn_TimeSource Clock{};
  FakeLink Link;
  vorn_Object *Bridge = nullptr;
  PHYIface *Phy = nullptr;
  cl::Interpreter Interp;
  std::mutex LogLock;
  std::vector<LogLine> Log;
  std::vector<int> Clients;
};

uint32_t get32(const Bytes &B, size_t At) {
  return uint32_t(B[At]) << 24 | uint32_t(B[At + 1]) << 16 |
         uint32_t(B[At + 2]) << 8 | B[At + 3];
}
uint16_t get16(const Bytes &B, size_t At) {
  return uint16_t(B[At] << 8 | B[At + 1]);
}

/// The listening socket's local address in /proc/net/tcp, or "".
std::string listeningAddress(uint16_t Port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char wanted[8];
  snprintf(wanted, sizeof wanted, ":%04X", Port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "0A" && local.size() > 5 &&
        local.compare(local.size() - 5, 5, wanted) == 0)
      return local.substr(0, local.size() - 5);
  }
  return "";
}

TEST_F(NATBridgeTest, CommandsRefuseBadAddresses) {
  struct Case {
    const char *Command;
    const char *Option;
    const char *Value;
    const char *Error;
  };
  const Case cases[] = {
      {"set-ip", "ip", "10.0.x.1", "IP contained non digits and . characters"},
      {"set-ip", "ip", "", "IP contained non digits and . characters"},
      {"set-ip", "ip", "10.0.0.1", ""},
      {"set-mac", "mac", "1122334455", "MAC is not valid"},
      {"set-mac", "mac", "11:22:33:44:55:66:77", "MAC is not valid"},
      {"set-mac", "mac", "11223344556g", "MAC contained non hex characters"},
      {"set-mac", "mac", "11:22:33:44:55:zz", "MAC contained non hex characters"},
      {"set-mac", "mac", "02-00-00-00-00-01", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Command) + " " + c.Value);
    EXPECT_EQ(run(c.Command, {{c.Option, c.Value}}), c.Error);
  }
  EXPECT_EQ(run("add-nat",
                {{"name", "echo"}, {"internal-addr", "ten"}},
                {{"internal-port", 7}, {"external-port", 2007}}),
            "IP could not be read");
  EXPECT_EQ(output("pmap"),
            "Name             From            To\n"
            "---------------- --------------- ----------------\n")
      << "nothing added";
}

TEST_F(NATBridgeTest, SetMacMovesTheRouteOnTheLink) {
  ASSERT_EQ(run("set-mac", {{"mac", "02:00:00:00:00:01"}}), "");
  EXPECT_EQ(Link.Routes, (std::vector<std::string>{"add 112233445566",
                                                   "remove 112233445566",
                                                   "add 020000000001"}));
  deliverArp(1, 0xFFFFFFFFFFFFull);
  advance(1000);
  ASSERT_EQ(Link.Frames.size(), 1u);
  EXPECT_EQ(get16(Link.Frames[0].Data, 6), 0x0200) << "answered from the new MAC";
  EXPECT_EQ(get32(Link.Frames[0].Data, 8), 0x00000001u);
}

TEST_F(NATBridgeTest, AnswersArpRequestsAndListsWhatItLearnt) {
  ASSERT_EQ(run("set-ip", {{"ip", "10.0.0.1"}}), "");
  deliverArp(1, 0xFFFFFFFFFFFFull);
  advance(1000);
  ASSERT_EQ(Link.Frames.size(), 1u);
  const SentFrame &reply = Link.Frames[0];
  EXPECT_EQ(reply.Flags, 0x400u);
  ASSERT_EQ(reply.Data.size(), 64u);
  EXPECT_EQ(get16(reply.Data, 20), 2) << "a reply";
  EXPECT_EQ(get32(reply.Data, 28), BridgeIp);
  EXPECT_EQ(get32(reply.Data, 0), 0x0A000000u) << "to the requester";

  // A reply from another host is learnt, a broken packet is refused.
  vorn_ArpPacket p;
  vorn_arpMakeRequestPacket(&p, 0x0200000000FFull, 0xC0A80001, BridgeIp);
  p.Operation = 2;
  vorn_arpSwapPacket(&p);
  Bytes frame(64, 0);
  frame[12] = 0x08;
  frame[13] = 0x06;
  memcpy(&frame[14], &p, sizeof p);
  deliver(frame);
  deliver(Bytes(frame.begin(), frame.begin() + 40));
  EXPECT_EQ(logged(voLL_Error, "ARP message is invalid, dropping frame"), 1u);
  advance(1000);
  EXPECT_EQ(Link.Frames.size(), 1u) << "replies are not answered";
  EXPECT_EQ(output("parp"), "ARP Resolutions\n"
                            "10.0.0.2 0a:00:00:00:00:02\n"
                            "192.168.0.1 02:00:00:00:00:ff\n");
}

TEST_F(NATBridgeTest, ArpDumpsPrintTheFrameSent) {
  ASSERT_EQ(run("set-ip", {{"ip", "10.0.0.1"}}), "");
  ASSERT_EQ(run("enable-arp-dumps", {}), "");
  deliverArp(1, 0xFFFFFFFFFFFFull);
  testing::internal::CaptureStdout();
  advance(1000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "0a 00 00 00 00 02 11 22 33  44 55 66 08 06 00 01 08\n"
            "00 06 04 00 02 11 22 33  44 55 66 0a 00 00 01 0a\n"
            "00 00 00 00 02 0a 00 00  02 00 00 00 00 00 00 00\n"
            "00 00 00 00 00 00 00 00  00 00 00 e2 48 55 ed \n");
  EXPECT_EQ(Link.Frames.size(), 1u);
}

TEST_F(NATBridgeTest, OtherProtocolsAreLoggedOrDropped) {
  deliver(segment(1234, 1, 0, 0, "", 17));
  deliver(segment(1234, 1, 0, 0, "", 1));
  deliver(segment(1234, 1, 0, tcp::SYN));
  Bytes other = segment(1234, 1, 0, 0);
  other[12] = 0x86;
  other[13] = 0xDD;
  deliver(other);
  EXPECT_EQ(logged(voLL_Info, "Received UDP packet, not yet supported"), 1u);
  EXPECT_EQ(logged(voLL_Info, "Received ICMP packet, not yet supported"), 1u);
  EXPECT_EQ(logged(voLL_Info, "Dropping unknown protocol with ETH type = 86dd"),
            1u);
  advance(2000000);
  EXPECT_TRUE(Link.Frames.empty()) << "an unmatched TCP segment is dropped";
}

TEST_F(NATBridgeTest, PortMapsAreListedInOrderBeforeTheyStart) {
  ASSERT_EQ(run("add-nat", {{"name", "echo"}, {"internal-addr", "10.0.0.2"}},
                {{"internal-port", 7}, {"external-port", 2007}}),
            "");
  ASSERT_EQ(run("add-nat", {{"name", "web"}, {"internal-addr", "10.0.0.3"}},
                {{"internal-port", 80 + 65536}, {"external-port", 8080}}),
            "");
  EXPECT_EQ(output("pmap"),
            "Name             From            To\n"
            "---------------- --------------- ----------------\n"
            "echo             localhost:2007  10.0.0.2:7\n"
            "web              localhost:8080  10.0.0.3:80\n");
}

TEST_F(NATBridgeTest, AHostPortInUseIsReported) {
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t len = sizeof addr;
  getsockname(holder, reinterpret_cast<sockaddr *>(&addr), &len);
  unsigned port = ntohs(addr.sin_port);
  ASSERT_EQ(run("add-nat", {{"name", "echo"}, {"internal-addr", "10.0.0.2"}},
                {{"internal-port", 7}, {"external-port", port}}),
            "");
  ASSERT_EQ(run("start-nat", {}), "");
  std::string expected =
      "Could not bind socket for external port " + std::to_string(port);
  EXPECT_TRUE(waitFor([&] { return logged(voLL_Error, expected) == 1; }));
  close(holder);
}

TEST_F(NATBridgeTest, RelaysAHostClientOnceTheTargetIsKnown) {
  uint16_t port = test::freePort();
  ASSERT_EQ(run("set-ip", {{"ip", "10.0.0.1"}}), "");
  ASSERT_EQ(run("enable-crlf-substitution", {}), "");
  ASSERT_EQ(run("add-nat", {{"name", "echo"}, {"internal-addr", "10.0.0.2"}},
                {{"internal-port", 7}, {"external-port", port}}),
            "");
  ASSERT_EQ(run("start-nat", {}), "");
  ASSERT_EQ(run("start-nat", {}), "") << "a second start is harmless";

  uint16_t clientPort = 0;
  int client = connectClient(port, clientPort);
  EXPECT_EQ(listeningAddress(port), "0100007F") << "bound to 127.0.0.1 only";
  EXPECT_TRUE(waitFor([&] {
    return logged(voLL_Error,
                  "Cannot resolve MAC address for 10.0.0.2 with ARP") > 0;
  }));
  EXPECT_EQ(tcpFrames(), 0u) << "no SYN before the target's MAC is known";

  ASSERT_EQ(run("do-arp-request", {{"ip", "10.0.0.2"}}), "");
  advance(1000);
  ASSERT_EQ(Link.Frames.size(), 1u);
  EXPECT_EQ(Link.Frames[0].Flags, 0x400u);
  EXPECT_EQ(get16(Link.Frames[0].Data, 20), 1) << "an ARP request";
  EXPECT_EQ(get32(Link.Frames[0].Data, 38), TargetIp);
  deliverArp(2, BridgeMac);

  // The SYN leaves one frame delay after it was queued.
  ASSERT_TRUE(waitFor([&] { return tcpFrames() == 1; }));
  const SentFrame &syn = lastFrame();
  EXPECT_EQ(syn.Flags, 0u);
  EXPECT_EQ(get32(syn.Data, 0), 0x0A000000u) << "to the target's MAC";
  EXPECT_EQ(get16(syn.Data, 34), clientPort);
  EXPECT_EQ(get16(syn.Data, 36), 7);
  EXPECT_EQ(syn.Data[47], tcp::SYN);

  deliver(segment(clientPort, 1000, 2, tcp::SYN | tcp::ACK));
  advance(1000000);
  ASSERT_EQ(tcpFrames(), 2u);
  EXPECT_EQ(get32(lastFrame().Data, 42), 1001u);

  // CR LF and what follows it are cut off; two lines queued together leave
  // one frame delay apart.
  ASSERT_EQ(send(client, "hello\r\nrest", 11, 0), 11);
  ASSERT_TRUE(waitFor([&] { return tcpFrames() == 3; }));
  const SentFrame data = lastFrame();
  EXPECT_EQ(get16(data.Data, 16), 45) << "a 5-byte payload";
  EXPECT_EQ(std::string(data.Data.begin() + 54, data.Data.begin() + 59),
            "hello");
  EXPECT_EQ(data.Data[47], tcp::ACK | tcp::PSH);
  EXPECT_EQ(get32(data.Data, 42), 1001u);

  // The target's payload reaches the client; both of its segments are
  // acknowledged, one frame delay apart.
  deliver(segment(clientPort, 1001, 7, tcp::ACK | tcp::PSH, "hel"));
  deliver(segment(clientPort, 1004, 7, tcp::ACK | tcp::PSH, "lo"));
  EXPECT_EQ(readClient(client), "hello");
  ASSERT_TRUE(waitFor([&] { return tcpFrames() == 5; }));
  const SentFrame &first = Link.Frames[Link.Frames.size() - 2];
  EXPECT_EQ(get32(first.Data, 42), 1004u);
  EXPECT_EQ(get32(lastFrame().Data, 42), 1006u);
  EXPECT_EQ(lastFrame().At - first.At, 1000000);

  // The client leaves: its connection sends FIN once.
  close(client);
  Clients.clear();
  ASSERT_TRUE(waitFor([&] { return tcpFrames() == 6; }));
  EXPECT_EQ(lastFrame().Data[47], tcp::FIN);
  std::string empty =
      "Empty data received from port " + std::to_string(clientPort);
  EXPECT_EQ(logged(voLL_Info, empty), 1u);
  deliver(segment(clientPort, 1006, 8, tcp::FIN | tcp::ACK));
  advance(2000000);
  ASSERT_EQ(tcpFrames(), 7u) << "the target's FIN is acknowledged";
  EXPECT_EQ(get32(lastFrame().Data, 42), 1007u);
  EXPECT_EQ(logged(voLL_Info, empty), 1u) << "logged once";
  EXPECT_EQ(logged(voLL_Error, "Could not bind socket for external port " +
                                   std::to_string(port)),
            0u)
      << "the second start-nat opened no second listening socket";
}

TEST_F(NATBridgeTest, DisposalClosesEveryHostSocket) {
  uint16_t port = test::freePort();
  ASSERT_EQ(run("set-ip", {{"ip", "10.0.0.1"}}), "");
  ASSERT_EQ(run("add-nat", {{"name", "echo"}, {"internal-addr", "10.0.0.2"}},
                {{"internal-port", 7}, {"external-port", port}}),
            "");
  ASSERT_EQ(run("start-nat", {}), "");
  deliverArp(1, 0xFFFFFFFFFFFFull);
  uint16_t clientPort = 0;
  int client = connectClient(port, clientPort);
  ASSERT_TRUE(waitFor([&] { return tcpFrames() == 1; })) << "accepted";

  vorn_disposeObject(Bridge);
  Bridge = nullptr;
  char byte;
  timeval wait = {5, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  EXPECT_EQ(recv(client, &byte, 1, 0), 0) << "the accepted socket is closed";
  EXPECT_EQ(listeningAddress(port), "") << "nothing listens any more";
}

} // namespace

//===- BackgroundTest.cpp - The server on its own thread over TCP ---------===//

#include "GdbTestSupport.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pthread.h>

namespace vorn {
namespace {

using test::Connection;
using test::FakeCpu;

/// A client of a background server on a loopback port.
struct BackgroundClient {
  BackgroundClient() : Server(std::make_unique<GdbServer>(0)) {
    auto Cpu = std::make_unique<FakeCpu>();
    Fake = Cpu.get();
    Server->addCpu(0, std::move(Cpu));
    Server->startServer();
    Server->startServer();
    Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(Server->port());
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(Fd, reinterpret_cast<sockaddr *>(&Address),
                        sizeof Address),
              0);
  }
  ~BackgroundClient() {
    Server.reset();
    ::close(Fd);
  }
  void send(const std::string &Bytes) {
    ASSERT_EQ(::write(Fd, Bytes.data(), Bytes.size()),
              static_cast<ssize_t>(Bytes.size()));
  }
  std::string receive(int TimeoutMs = 200) {
    return test::receiveFrom(Fd, TimeoutMs);
  }
  std::string request(const std::string &Payload) {
    send(gdb::generatePacketForData(Payload));
    return Connection::payloadOf(receive());
  }
  std::unique_ptr<GdbServer> Server;
  FakeCpu *Fake = nullptr;
  int Fd = -1;
};

TEST(GdbBackground, ServesPacketsOnItsOwnThread) {
  BackgroundClient C;
  C.Fake->Regs[1] = 0xabcd;
  struct Case {
    const char *Payload, *Reply;
  } Cases[] = {
      {"?", "S05"},
      {"p1", "0000abcd"},
      {"qSupported", "PacketSize=2048"},
      // Queries are matched whole in this mode.
      {"qSupported:multiprocess+;swbreak+;hwbreak+", ""},
      {"qfThreadInfo", "m1"},
      {"qsThreadInfo", "l"},
      {"qC", "QC0001"},
      {"m10000,4", "E00"},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Payload);
    EXPECT_EQ(C.request(K.Payload), K.Reply);
  }
  EXPECT_TRUE(C.Server->debuggerConnected());
  EXPECT_EQ(C.Server->translationMechanism(), AllMmuContexts);
}

TEST(GdbBackground, AcknowledgementsAndBadChecksums) {
  BackgroundClient C;
  // "+" and "-" between packets are taken without an answer.
  C.send("+-");
  EXPECT_EQ(C.receive(100), "");
  C.send("$p1#00");
  EXPECT_EQ(C.receive(), "-");
  EXPECT_EQ(C.request("p1"), "00000000");
}

TEST(GdbBackground, ContinueAndStepReplyLater) {
  BackgroundClient C;
  C.send(gdb::generatePacketForData("c"));
  EXPECT_EQ(C.receive(), "+");
  C.send(gdb::generatePacketForData("s"));
  EXPECT_EQ(C.receive(), "+");
  // A resume address is set before the step is handed to the scheduler.
  C.send(gdb::generatePacketForData("s400"));
  EXPECT_EQ(C.receive(), "+");
  EXPECT_EQ(C.Fake->Pc, 0x400u);
  // The stop reply is the host's to send.
  C.Server->handleStepDone(0);
  EXPECT_EQ(C.receive(), gdb::generatePacketForData("T05thread:0001;"));
}

TEST(GdbBackground, InterruptIsAnsweredAfterTheStop) {
  BackgroundClient C;
  EXPECT_EQ(C.request("?"), "S05");
  C.send("\x03");
  EXPECT_EQ(C.receive(300), "");
  C.Server->stopped();
  EXPECT_EQ(C.receive(), "$S05#b8");
  EXPECT_EQ(C.request("p1"), "00000000");
}

TEST(GdbBackground, StopServerEndsAThreadWaitingForAStop) {
  BackgroundClient C;
  EXPECT_EQ(C.request("?"), "S05");
  C.send("\x03");
  EXPECT_EQ(C.receive(100), "");
  C.Server->stopServer();
  EXPECT_FALSE(C.Server->debuggerConnected());
  // Destruction after stopServer closes nothing twice.
}

TEST(GdbBackground, ClientClosingEndsTheThread) {
  BackgroundClient C;
  EXPECT_EQ(C.request("?"), "S05");
  ::shutdown(C.Fd, SHUT_RDWR);
  for (int I = 0; I < 100 && C.Server->debuggerConnected(); ++I)
    ::usleep(10000);
  EXPECT_FALSE(C.Server->debuggerConnected());
}

TEST(GdbBackground, StopServerBeforeAnyClient) {
  auto Server = std::make_unique<GdbServer>(0);
  Server->startServer();
  Server->stopServer();
  EXPECT_FALSE(Server->debuggerConnected());
}

void hostInterrupt(int) {}

TEST(GdbBackground, WaitingForAClientLeavesSigintToTheHost) {
  // The simulation's run owns ^C: the server's thread must not take it.
  struct sigaction Host {}, Previous {}, Now {};
  Host.sa_handler = hostInterrupt;
  sigemptyset(&Host.sa_mask);
  ASSERT_EQ(::sigaction(SIGINT, &Host, &Previous), 0);
  auto Server = std::make_unique<GdbServer>(0);
  Server->startServer();
  bool Kept = true;
  for (int I = 0; I < 20 && Kept; ++I) {
    ::usleep(10000);
    ::sigaction(SIGINT, nullptr, &Now);
    Kept = Now.sa_handler == hostInterrupt;
  }
  EXPECT_TRUE(Kept);
  // A SIGINT that interrupts the thread's accept does not end its wait:
  // blocked here, the signal goes to another thread, the server's likely.
  sigset_t Interrupt, Mask;
  sigemptyset(&Interrupt);
  sigaddset(&Interrupt, SIGINT);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &Interrupt, &Mask), 0);
  ::kill(::getpid(), SIGINT);
  ::usleep(20000);
  ::pthread_sigmask(SIG_SETMASK, &Mask, nullptr);
  int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_port = htons(Server->port());
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(Fd, reinterpret_cast<sockaddr *>(&Address),
                      sizeof Address),
            0);
  std::string Request = gdb::generatePacketForData("?");
  ASSERT_EQ(::write(Fd, Request.data(), Request.size()),
            static_cast<ssize_t>(Request.size()));
  EXPECT_EQ(test::receiveFrom(Fd, 500),
            "+" + gdb::generatePacketForData("S05"));
  Server.reset();
  ::close(Fd);
  ::sigaction(SIGINT, &Previous, nullptr);
}

TEST(GdbBackground, EmptyFrameGetsTheEmptyReply) {
  BackgroundClient C;
  C.send("$#00");
  EXPECT_EQ(C.receive(), "+$#00");
  EXPECT_EQ(C.request("?"), "S05");
}

} // namespace
} // namespace vorn

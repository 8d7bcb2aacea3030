//===- BackgroundTest.cpp - The server on its own thread over TCP ---------===//

#include "../Support/Scheduler/SchedulerTestSupport.h"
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
  /// Serves CpuCount fake processors, the first of them in Fake.
  explicit BackgroundClient(int CpuCount = 1, uint64_t Mask = ~uint64_t(0))
      : Server(std::make_unique<GdbServer>(0)) {
    for (int I = 0; I < CpuCount; ++I) {
      auto Cpu = std::make_unique<FakeCpu>();
      Fakes.push_back(Cpu.get());
      Server->addCpu(I, std::move(Cpu));
    }
    Fake = Fakes.front();
    Server->setCpuMask(Mask);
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
  /// Everything the server sent within TimeoutMs of silence.
  std::string receive(int TimeoutMs) { return test::receiveFrom(Fd, TimeoutMs); }
  /// Whether the server sent Expected (nothing within 200 ms when empty).
  ::testing::AssertionResult receives(const std::string &Expected) {
    return test::receives(Fd, Expected);
  }
  std::string request(const std::string &Payload) {
    send(gdb::generatePacketForData(Payload));
    return Connection::payloadOf(test::receiveReply(Fd));
  }
  std::unique_ptr<GdbServer> Server;
  std::vector<FakeCpu *> Fakes;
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
  EXPECT_TRUE(C.receives("-"));
  EXPECT_EQ(C.request("p1"), "00000000");
}

TEST(GdbBackground, ContinueAndStepReplyLater) {
  BackgroundClient C;
  C.send(gdb::generatePacketForData("c"));
  EXPECT_TRUE(C.receives("+"));
  C.send(gdb::generatePacketForData("s"));
  EXPECT_TRUE(C.receives("+"));
  // A resume address is set before the step is handed to the scheduler.
  C.send(gdb::generatePacketForData("s400"));
  EXPECT_TRUE(C.receives("+"));
  // The acknowledgement goes out before the packet is served.
  EXPECT_TRUE(
      schedtest::waitUntil([&] { return C.Fake->getPc() == 0x400u; }));
  // The stop reply is the host's to send.
  C.Server->handleStepDone(0);
  const std::string Stop = gdb::generatePacketForData("T05thread:0001;");
  EXPECT_TRUE(C.receives(Stop));
}

TEST(GdbBackground, InterruptIsAnsweredAfterTheStop) {
  BackgroundClient C;
  EXPECT_EQ(C.request("?"), "S05");
  C.send(gdb::generatePacketForData("c"));
  EXPECT_TRUE(C.receives("+"));
  C.send("\x03");
  EXPECT_EQ(C.receive(300), "");
  C.Server->stopped();
  EXPECT_TRUE(C.receives("$S05#b8"));
  EXPECT_EQ(C.request("p1"), "00000000");
}

// A ^C and a stop reply may cross: GDB takes the reply as the answer to
// its ^C. A ^C that comes after the reply went out, or while the target is
// stopped, is dropped; one that waits when a stop reply goes out is
// answered by that reply alone. Either way the next packet is served.
TEST(GdbBackground, AnInterruptThatCrossesAStopReplyIsNotAnsweredAgain) {
  struct Case {
    const char *Name;
    bool Continued;
    bool ReplyFirst; ///< the stop reply goes out before the ^C comes in
  } Cases[] = {
      {"target stopped", false, false},
      {"reply first", true, true},
      {"interrupt first", true, false},
  };
  const std::string Stop = gdb::generatePacketForData("T05thread:0002;");
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    BackgroundClient C(2);
    EXPECT_EQ(C.request("?"), "S05");
    if (K.Continued) {
      C.send(gdb::generatePacketForData("c"));
      EXPECT_TRUE(C.receives("+"));
      // Acknowledged before it is served; the next packet is read once
      // the continue is done with.
      EXPECT_EQ(C.request("?"), "S05");
    }
    if (K.ReplyFirst) {
      C.Server->handleBreak(1);
      EXPECT_TRUE(C.receives(Stop));
    }
    C.send("\x03");
    std::string After = C.receive(100);
    if (K.Continued && !K.ReplyFirst) {
      // The ^C waits for the stop; the breakpoint's reply comes first.
      EXPECT_EQ(After, "");
      C.Server->handleBreak(1);
      EXPECT_TRUE(C.receives(Stop));
    } else {
      EXPECT_EQ(After, "");
    }
    // No S05 for the ^C, then or at a later stop of the scheduler.
    C.Server->stopped();
    EXPECT_EQ(C.request("p1"), "00000000");
  }
}

TEST(GdbBackground, AHaltWhileGdbWaitsIsReportedAtTheStop) {
  BackgroundClient C(2);
  EXPECT_EQ(C.request("?"), "S05");
  C.send(gdb::generatePacketForData("c"));
  EXPECT_TRUE(C.receives("+"));
  // The next packet is read once the continue is done with.
  EXPECT_EQ(C.request("?"), "S05");
  C.Server->processorHalted(1);
  EXPECT_EQ(C.receive(100), "");
  // The scheduler's stop names the halted processor, once.
  C.Server->stopped();
  const std::string Stop = gdb::generatePacketForData("T05thread:0002;");
  EXPECT_TRUE(C.receives(Stop));
  EXPECT_EQ(C.Server->currentCpuField(), 1);
  C.Server->stopped();
  EXPECT_EQ(C.receive(100), "");
}

TEST(GdbBackground, OnlyAHaltGdbWaitsForIsReported) {
  // A halt while GDB holds the target, of a processor GDB does not see,
  // or of one not served, asks for no stop: a later stop is the plain one.
  struct Case {
    const char *Name;
    bool Continued;
    uint64_t Mask;
    int Halted;
    const char *Reply;
  } Cases[] = {
      {"held", false, ~uint64_t(0), 0, ""},
      {"masked out", true, 2, 0, "S05"},
      {"not served", true, ~uint64_t(0), 5, "S05"},
      {"running", true, ~uint64_t(0), 0, "T05thread:0001;"},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    BackgroundClient C(2, K.Mask);
    EXPECT_EQ(C.request("?"), "S05");
    if (K.Continued) {
      C.send(gdb::generatePacketForData("c"));
      EXPECT_TRUE(C.receives("+"));
      EXPECT_EQ(C.request("?"), "S05");
    }
    C.Server->processorHalted(K.Halted);
    C.Server->stopped();
    const std::string Reply =
        *K.Reply ? gdb::generatePacketForData(K.Reply) : std::string();
    EXPECT_TRUE(C.receives(Reply));
  }
}

TEST(GdbBackground, AContinueOfAHaltedProcessorIsAnsweredAtOnce) {
  // "Hc" with one thread resumes that processor alone, so only its halt
  // counts; otherwise any processor GDB sees.
  struct Case {
    const char *Hc;
    uint64_t Mask;
    const char *Reply;
  } Cases[] = {
      {"Hc0", ~uint64_t(0), "T05thread:0002;"},
      {"Hc-1", ~uint64_t(0), "T05thread:0002;"},
      {"Hc2", ~uint64_t(0), "T05thread:0002;"},
      {"Hc1", ~uint64_t(0), ""},
      {"Hc0", 1, ""},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(std::string(K.Hc) + " mask " + std::to_string(K.Mask));
    BackgroundClient C(2, K.Mask);
    C.Fakes[1]->Alive = false;
    EXPECT_EQ(C.request(K.Hc), "OK");
    C.send(gdb::generatePacketForData("c"));
    std::string Reply = *K.Reply ? gdb::generatePacketForData(K.Reply) : "";
    EXPECT_TRUE(C.receives("+" + Reply));
    EXPECT_EQ(C.request("?"), "S05");
    // Answered at once, nothing is resumed.
    EXPECT_EQ(C.Fake->WakeUps, *K.Reply ? 0 : 1);
  }
}

TEST(GdbBackground, StopServerEndsAThreadWaitingForAStop) {
  BackgroundClient C;
  EXPECT_EQ(C.request("?"), "S05");
  C.send(gdb::generatePacketForData("c"));
  EXPECT_TRUE(C.receives("+"));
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
  EXPECT_TRUE(test::receives(Fd, "+" + gdb::generatePacketForData("S05")));
  Server.reset();
  ::close(Fd);
  ::sigaction(SIGINT, &Previous, nullptr);
}

TEST(GdbBackground, EmptyFrameGetsTheEmptyReply) {
  BackgroundClient C;
  C.send("$#00");
  EXPECT_TRUE(C.receives("+$#00"));
  EXPECT_EQ(C.request("?"), "S05");
}

} // namespace
} // namespace vorn

//===- GdbTestSupport.h - A socket-pair client of the server --------------===//
//
// The client side of a socket pair frames packets and collects what the
// server answered; the server serves fake processors (FakeGdbCpu.h).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_GDBSERVER_GDBTESTSUPPORT_H
#define VORN_TESTS_GDBSERVER_GDBTESTSUPPORT_H

#include "FakeGdbCpu.h"

#include "vorn/GdbServer/Packet.h"
#include "vorn/GdbServer/Server.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace test {

/// Everything that arrives on Fd until TimeoutMs pass in silence: how a
/// test sees that nothing (more) comes.
inline std::string receiveFrom(int Fd, int TimeoutMs) {
  std::string Out;
  for (;;) {
    pollfd P{Fd, POLLIN, 0};
    if (::poll(&P, 1, TimeoutMs) <= 0)
      return Out;
    char Buffer[4096];
    ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
    if (Got <= 0)
      return Out;
    Out.append(Buffer, static_cast<size_t>(Got));
  }
}

/// How long a test waits for bytes it expects: only a failing test, whose
/// bytes never come, waits this long.
constexpr int ExpectedBytesBoundMs = 20000;

/// Reads from Fd into Out until Done(Out) holds or the bound has passed,
/// then takes what else has arrived by then.
template <typename DoneFn>
std::string receiveWhile(int Fd, DoneFn Done) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point Deadline =
      Clock::now() + std::chrono::milliseconds(ExpectedBytesBoundMs);
  std::string Out;
  while (!Done(Out)) {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - Clock::now());
    if (Left.count() <= 0)
      break;
    pollfd P{Fd, POLLIN, 0};
    int Ready = ::poll(&P, 1, static_cast<int>(Left.count()));
    if (Ready < 0 && errno == EINTR)
      continue;
    if (Ready <= 0)
      break;
    char Buffer[4096];
    ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
    if (Got <= 0)
      return Out;
    Out.append(Buffer, static_cast<size_t>(Got));
  }
  return Out + receiveFrom(Fd, 0);
}

/// What arrives on Fd until it holds as many bytes as Expected or stops
/// matching it, and what else has arrived by then. An empty Expected
/// expects silence: what arrives within SilenceMs.
inline std::string receiveUntil(int Fd, const std::string &Expected,
                                int SilenceMs) {
  if (Expected.empty())
    return receiveFrom(Fd, SilenceMs);
  return receiveWhile(Fd, [&](const std::string &Out) {
    return Out.size() >= Expected.size() ||
           Expected.compare(0, Out.size(), Out) != 0;
  });
}

/// Whether what arrives on Fd, read as receiveUntil reads it, is Expected.
inline ::testing::AssertionResult receives(int Fd, const std::string &Expected,
                                           int SilenceMs = 200) {
  std::string Got = receiveUntil(Fd, Expected, SilenceMs);
  if (Got == Expected)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "received " << ::testing::PrintToString(Got) << ", expected "
         << ::testing::PrintToString(Expected);
}

/// Acknowledgements, if any, then one whole frame ("$...#" and two checksum
/// digits), and what else has arrived by then.
inline std::string receiveReply(int Fd) {
  return receiveWhile(Fd, [](const std::string &Out) {
    size_t Hash = Out.find('#', Out.find('$'));
    return Out.find('$') != std::string::npos && Hash != std::string::npos &&
           Out.size() >= Hash + 3;
  });
}

/// A server on one end of a socket pair and a GDB-like client on the other.
class Connection {
public:
  Connection() {
    int Fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, Fds), 0);
    Server = GdbServer::forConnectedSocket(Fds[0]);
    Client = Fds[1];
  }
  ~Connection() {
    Server.reset();
    ::close(Client);
  }
  FakeCpu &addFake(int Index) {
    auto Cpu = std::make_unique<FakeCpu>();
    FakeCpu &Ref = *Cpu;
    Server->addCpu(Index, std::move(Cpu));
    return Ref;
  }
  void send(const std::string &Bytes) {
    ASSERT_EQ(::write(Client, Bytes.data(), Bytes.size()),
              static_cast<ssize_t>(Bytes.size()));
  }
  /// What the server has sent: it answers on the caller's thread, so a
  /// reply is whole once the call that made it has returned.
  std::string receive() { return receiveFrom(Client, 0); }
  /// Everything the server sent within TimeoutMs of silence.
  std::string receive(int TimeoutMs) { return receiveFrom(Client, TimeoutMs); }
  /// Reads one frame with the server's reader, dispatches it and returns
  /// the reply payload (the "+" and the framing checked and stripped).
  std::string request(const std::string &Payload) {
    send(gdb::generatePacketForData(Payload));
    std::string Packet;
    EXPECT_EQ(Server->waitMessage(Packet), 0);
    Server->executeCommand(Packet);
    return payloadOf(receive());
  }
  static std::string payloadOf(const std::string &Wire) {
    if (Wire.size() < 5 || Wire[0] != '+' || Wire[1] != '$')
      return "<bad wire: " + Wire + ">";
    std::string Frame = Wire.substr(1);
    if (gdb::generatePacketForData(Frame.substr(1, Frame.size() - 4)) != Frame)
      return "<bad frame: " + Wire + ">";
    return Frame.substr(1, Frame.size() - 4);
  }

  std::unique_ptr<GdbServer> Server;
  int Client = -1;
};

} // namespace test
} // namespace vorn

#endif

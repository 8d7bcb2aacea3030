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

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace test {

/// Everything that arrives on Fd until TimeoutMs pass in silence.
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
  /// Everything the server sent within TimeoutMs of silence.
  std::string receive(int TimeoutMs = 50) {
    return receiveFrom(Client, TimeoutMs);
  }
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

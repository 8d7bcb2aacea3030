//===- GdbTestSupport.h - A fake processor and a socket-pair client -------===//
//
// The fake adapter keeps registers and 64 KiB of memory of its own and logs
// the attribute calls; the client side of a socket pair frames packets and
// collects what the server answered.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_GDBSERVER_GDBTESTSUPPORT_H
#define VORN_TESTS_GDBSERVER_GDBTESTSUPPORT_H

#include "vorn/GdbServer/GdbCpu.h"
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

class FakeCpu : public GdbCpu {
public:
  explicit FakeCpu(int Regs = 72, size_t MemoryBytes = 0x10000)
      : GdbCpu(nullptr, {}), Regs(Regs, 0), Memory(MemoryBytes, 0) {}
  bool isBigEndian() const override { return true; }
  int getRegBytes() override { return RegBytes; }
  int getNumRegs() override { return static_cast<int>(Regs.size()); }
  void setReg(int N, uint64_t Value) override { Regs.at(N) = Value; }
  uint64_t getReg(int N) override { return Regs.at(N); }
  uint64_t getPc() override { return Pc; }
  bool isAlive() override { return Alive; }
  void wakeUp() override { ++WakeUps; }
  void setPc(uint64_t Value) override { Pc = Value; }
  void reset() override {}
  uint64_t translateAddress(uint64_t Address) override {
    if (Address >= Memory.size())
      throw std::invalid_argument("vorn_cpuTranslateAddress failed");
    return Address;
  }
  void setMemAttr(uint64_t Address, uint64_t Size,
                  vorn_MemoryAttr Attr) override {
    Attrs.push_back("set " + std::to_string(Attr) + " " +
                    std::to_string(translateAddress(Address)) + " " +
                    std::to_string(Size));
  }
  void clearMemAttr(uint64_t Address, uint64_t Size,
                    vorn_MemoryAttr Attr) override {
    Attrs.push_back("clear " + std::to_string(Attr) + " " +
                    std::to_string(translateAddress(Address)) + " " +
                    std::to_string(Size));
  }
  int run(double) override {
    ++Runs;
    return RunResults.empty() ? 0 : popResult();
  }
  int step(uint64_t Count) override {
    Steps += Count;
    return 0;
  }

  std::vector<uint64_t> Regs;
  std::vector<uint8_t> Memory;
  std::vector<std::string> Attrs;
  std::vector<int> RunResults;
  int RegBytes = 4;
  uint64_t Pc = 0;
  bool Alive = true;
  int WakeUps = 0;
  int Runs = 0;
  uint64_t Steps = 0;

protected:
  bool readPhysical(uint64_t Pa, uint8_t *Buffer, uint64_t Size) override {
    if (Pa + Size > Memory.size())
      return false;
    std::copy(Memory.begin() + Pa, Memory.begin() + Pa + Size, Buffer);
    return true;
  }
  bool writePhysical(uint64_t Pa, const uint8_t *Data, uint64_t Size) override {
    if (Pa + Size > Memory.size())
      return false;
    std::copy(Data, Data + Size, Memory.begin() + Pa);
    return true;
  }

private:
  int popResult() {
    int R = RunResults.front();
    RunResults.erase(RunResults.begin());
    return R;
  }
};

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

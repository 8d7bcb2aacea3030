//===- GdbServerBench.cpp - Round trips of m and X packets ----------------===//
//
// A server thread serves a socket pair with a RAM-only processor adapter;
// the client times an m of 1 KiB and the X packets of a 1 MiB load as GDB
// sends them (2 KiB packets, each acknowledged and answered).
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/GdbCpu.h"
#include "vorn/GdbServer/Packet.h"
#include "vorn/GdbServer/Server.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vorn;

namespace {
class RamCpu : public GdbCpu {
public:
  // 2 << 20 is 2 MiB of zeroed bytes, enough for the 1 MiB load from address 0 and the read at
  // 0x1000.
  RamCpu() : GdbCpu(nullptr, {}), Ram(2 << 20) {}
  bool isBigEndian() const override { return true; }
  int getRegBytes() override { return 4; }
  int getNumRegs() override { return 72; }
  void setReg(int, uint64_t) override {}
  uint64_t getReg(int N) override { return static_cast<uint64_t>(N); }
  uint64_t translateAddress(uint64_t Address) override { return Address; }

protected:
  bool readPhysical(uint64_t Pa, uint8_t *Buffer, uint64_t Size) override {
    // A range may end exactly at the RAM's end: Pa 0x1FFC00 with Size 0x400 passes, while Size
    // 0x401 returns false before anything is copied.
    if (Pa + Size > Ram.size())
      return false;
    std::memcpy(Buffer, &Ram[Pa], Size);
    return true;
  }
  bool writePhysical(uint64_t Pa, const uint8_t *Data, uint64_t Size) override {
    if (Pa + Size > Ram.size())
      return false;
    std::memcpy(&Ram[Pa], Data, Size);
    return true;
  }

private:
  std::vector<uint8_t> Ram;
};

struct Session {
  int Client = -1;
  std::unique_ptr<GdbServer> Server;
  std::thread Serving;
  Session() {
    int Fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, Fds) != 0)
      std::abort();
    Server = GdbServer::forConnectedSocket(Fds[0]);
    Server->addCpu(0, std::make_unique<RamCpu>());
    Client = Fds[1];
    // Started last, since the thread uses Server through this and the processor must already be
    // added.
    Serving = std::thread([this] { Server->run(); });
  }
  ~Session() {
    ::shutdown(Client, SHUT_RDWR);
    // The join waits for run to return, so the shutdown comes first to end the connection; Client
    // is closed once the thread is done.
    Serving.join();
    ::close(Client);
  }
  /// Sends a frame and reads the "+" and the reply frame.
  size_t roundTrip(const std::string &Frame) {
    const char *Data = Frame.data();
    size_t Left = Frame.size();
    while (Left > 0) {
      // A stream socket may take only part of the frame, so the loop advances by what was sent.
      ssize_t Sent = ::write(Client, Data, Left);
      if (Sent <= 0)
        std::abort();
      Data += Sent;
      Left -= static_cast<size_t>(Sent);
    }
    size_t Got = 0;
    char Buffer[8192];
    // The reply ends with "#" and two digits.
    std::string Tail;
    for (;;) {
      ssize_t N = ::read(Client, Buffer, sizeof Buffer);
      if (N <= 0)
        std::abort();
      Got += static_cast<size_t>(N);
      Tail.append(Buffer, static_cast<size_t>(N));
      // Only the last three bytes are kept, across reads, so an end mark split between two reads
      // is still found. For "+$OK#9a" the tail becomes "#9a"; a lone "+" is too short and reading
      // goes on.
      if (Tail.size() > 3)
        Tail.erase(0, Tail.size() - 3);
      if (Tail.size() == 3 && Tail[0] == '#')
        return Got;
    }
  }
};

void BM_ReadMemory1KiB(benchmark::State &State) {
  Session S;
  // Both numbers are hexadecimal: 1024 bytes from address 4096.
  std::string Frame = gdb::generatePacketForData("m1000,400");
  for (auto _ : State)
    benchmark::DoNotOptimize(S.roundTrip(Frame));
}
BENCHMARK(BM_ReadMemory1KiB)->Unit(benchmark::kMicrosecond);

void BM_Load1MiB(benchmark::State &State) {
  Session S;
  constexpr size_t Chunk = 2000;
  // Frames are built before the timed loop, so formatting and checksums on the client side are not
  // measured.
  std::vector<std::string> Frames;
  for (size_t At = 0; At < (1 << 20); At += Chunk) {
    // 1048576 is not a multiple of 2000: 524 full chunks cover 1048000 bytes and the last frame
    // carries 576.
    size_t Size = std::min(Chunk, (size_t(1) << 20) - At);
    // The letter a needs no escaping in an X packet, so the data on the wire is exactly Size bytes
    // long.
    std::string Payload = "X" + hexDigits(At, 1) + "," + hexDigits(Size, 1) +
                          ":" + std::string(Size, 'a');
    Frames.push_back(gdb::generatePacketForData(Payload));
  }
  for (auto _ : State)
    for (const std::string &Frame : Frames)
      benchmark::DoNotOptimize(S.roundTrip(Frame));
  // Counts the loaded memory only, without packet headers, checksums or replies.
  State.SetBytesProcessed(State.iterations() * (1 << 20));
}
BENCHMARK(BM_Load1MiB)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

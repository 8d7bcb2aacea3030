//===- RunControl.cpp - c and s in blocking mode --------------------------===//
//
// A continue runs the machine one simulated second at a time (or the
// default processor 0.1 s at a time) until a stop. A watchpoint stops the
// processor before its access: the access is stepped over before the stop
// reply, which names the watched address, so GDB sees the new value.
// Meanwhile a watcher thread reads the client for GDB's ^C byte until the
// continue ends; every other byte, a packet sent meanwhile included, is kept
// in order for the reader.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/Packet.h"
#include "vorn/GdbServer/Server.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn {

namespace {
constexpr uint64_t MachineChunkNs = 1000000000;
constexpr double CpuChunkSeconds = 0.1;
} // namespace

void GdbServer::watchInterrupt() {
  std::string Kept;
  gdb::FrameScanner Scanner;
  auto Take = [&](char Byte) {
    // 0x03 inside a frame is data of a binary packet.
    if (Byte == 0x03 && Scanner.state() == gdb::FrameScanner::State::Idle)
      return asyncStop();
    Scanner.feed(static_cast<uint8_t>(Byte));
    Kept += Byte;
  };
  // Bytes the reader has already taken from the socket come first.
  for (size_t I = InputPos; I < Input.size(); ++I)
    Take(Input[I]);
  for (;;) {
    pollfd Fds[2] = {{ClientSocket, POLLIN, 0}, {WatcherWake[0], POLLIN, 0}};
    if (::poll(Fds, 2, -1) < 0)
      continue;
    if (Fds[1].revents)
      break;
    char Chunk[4096];
    ssize_t Got = ::recv(ClientSocket, Chunk, sizeof Chunk, 0);
    if (Got < 0 && errno == EINTR)
      continue;
    if (Got <= 0) {
      // The client is gone: end the run rather than run on unwatched. The
      // reader sees the end of the connection next.
      asyncStop();
      break;
    }
    for (ssize_t I = 0; I < Got; ++I)
      Take(Chunk[I]);
  }
  Input = std::move(Kept);
  InputPos = 0;
}

int GdbServer::stepCpuId() const {
  if (isCpuAvailable(ContCpu) && cpuInMask(ContCpu))
    return ContCpu;
  return defaultCpuId();
}

void GdbServer::setResumeAddress(const std::string &Argument) {
  uint64_t Address = parseHex(Argument);
  if (ContCpu == -1) {
    for (size_t I = 0; I < Cpus.size(); ++I)
      if (Cpus[I] && cpuInMask(static_cast<int>(I)))
        Cpus[I]->setPc(Address);
    return;
  }
  if (GdbCpu *Cpu = getCpu(stepCpuId()))
    Cpu->setPc(Address);
}

void GdbServer::step(std::string_view Packet) {
  std::string Argument = stripPacket(Packet, 2);
  int Index = stepCpuId();
  if (!MachineIface && !isCpuAvailable(Index))
    throw std::invalid_argument("no processor");
  if (!Argument.empty())
    setResumeAddress(Argument);
  if (MachineIface)
    MachineIface->step(Machine, Index, 1);
  else
    Cpus[Index]->step(1);
  sendReply("S05");
}

void GdbServer::cont(std::string_view Packet) {
  std::string Argument = stripPacket(Packet, 2);
  int Index = defaultCpuId();
  if (!MachineIface && !isCpuAvailable(Index))
    throw std::invalid_argument("no processor");
  if (!Argument.empty()) {
    uint64_t Address = parseHex(Argument);
    if (MachineIface)
      MachineIface->reset(Machine, 0);
    for (auto &Cpu : Cpus)
      if (Cpu)
        Cpu->setPc(Address);
  }
  for (auto &Cpu : Cpus)
    if (Cpu)
      Cpu->wakeUp();

  StopRequested = 0;
  if (WatcherWake[0] < 0 && ::pipe2(WatcherWake, O_CLOEXEC) != 0)
    WatcherWake[0] = WatcherWake[1] = -1;
  std::thread Watcher;
  if (WatcherWake[0] >= 0)
    Watcher = std::thread([this] { watchInterrupt(); });

  bool Replied = false;
  while (!Replied && !StopRequested && !g_GdbServerStopped) {
    if (!MachineIface) {
      int Result = Cpus[Index]->run(CpuChunkSeconds);
      if (Result == voCER_Normal)
        continue;
      if (Result == voCER_WatchR || Result == voCER_WatchW) {
        // The access completes first, as GDB reads the new value.
        Cpus[Index]->step(1);
        if (Result == voCER_WatchR)
          handleReadWatch(Index, LastWatchAddress);
        else
          handleWriteWatch(Index, LastWatchAddress);
        Replied = true;
      }
      break;
    }
    vorn_CpuExitReason Result = MachineIface->run(Machine, MachineChunkNs);
    switch (Result) {
    case voCER_Normal:
    case voCER_Early:
    case voCER_Sync:
      continue;
    case voCER_Break:
    case voCER_WatchR:
    case voCER_WatchW: {
      int Cpu = MachineIface->getCurrentCpuId
                    ? MachineIface->getCurrentCpuId(Machine)
                    : 0;
      if (Cpu < 0 || !cpuInMask(Cpu)) {
        CurrentCpu = -1;
        continue;
      }
      CurrentCpu = Cpu;
      if (Result == voCER_Break) {
        handleBreak(Cpu);
      } else {
        // The processor stopped before the watched access; GDB compares
        // the value after it.
        if (MachineIface->step)
          MachineIface->step(Machine, Cpu, 1);
        if (Result == voCER_WatchR)
          handleReadWatch(Cpu, LastWatchAddress);
        else
          handleWriteWatch(Cpu, LastWatchAddress);
      }
      Replied = true;
      break;
    }
    default:
      // Trap, halt, event, panic: a plain stop.
      goto Stopped;
    }
  }
Stopped:
  if (!MachineIface)
    Cpus[Index]->wakeUp();
  if (Watcher.joinable()) {
    char Wake = 1;
    while (::write(WatcherWake[1], &Wake, 1) < 0 && errno == EINTR) {
    }
    Watcher.join();
    char Drain;
    while (::read(WatcherWake[0], &Drain, 1) < 0 && errno == EINTR) {
    }
  }
  if (!Replied)
    sendReply("S05");
}

} // namespace vorn

//===- Background.cpp - The server on a thread of its own -----------------===//
//
// In background mode the simulation runs on the scheduler's threads and the
// server only holds, releases and steps it through the scheduler's debugger
// functions. A ^C between packets asks the scheduler to stop and is answered
// once the host reports the stop with stopped(). A ^C that crosses a stop
// reply on its way, or comes while the target is stopped, has its answer
// already and is dropped; one that a stop reply overtakes is answered by
// that reply alone. A served processor that halts while GDB waits for the
// target, however it halts, stops the target as well: a halted processor
// keeps running time, and only the stop tells GDB. A continue of a
// processor that is halted already is answered at once, as a run of it
// ends at once. Both replies name the halted processor as the stopped
// thread. A processor powered down idles and keeps running time; that is
// no stop.
//
// After "Hc" naming one thread, c and s resume that processor alone: GDB
// steps a thread over a breakpoint that way, and expects no other to move.
//
// Once the client has left, the simulation is released; a server told to
// end the run then (endRunWhenClientLeaves) also asks the scheduler to stop.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/Packet.h"
#include "vorn/GdbServer/Server.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Scheduler.h"
#include "vorn/Support/OutStream.h"

#include <cerrno>
#include <cstdio>
#include <sys/socket.h>

namespace vorn {

void GdbServer::startServer() {
  if (!BackgroundThread.joinable())
    BackgroundThread = std::thread([this] { serverThread(); });
}

void GdbServer::stopServer() {
  // Shutting the sockets down wakes a thread blocked in accept or receive;
  // they are closed once it has ended.
  if (ClientSocket >= 0)
    ::shutdown(ClientSocket, SHUT_RDWR);
  if (ListenSocket >= 0)
    ::shutdown(ListenSocket, SHUT_RDWR);
  {
    std::lock_guard<std::mutex> Lock(StopMutex);
    Stopping = true;
  }
  StopCondition.notify_all();
  if (BackgroundThread.joinable() &&
      BackgroundThread.get_id() != std::this_thread::get_id())
    BackgroundThread.join();
  closeSockets();
}

void GdbServer::stopped() {
  {
    std::lock_guard<std::mutex> Lock(StopMutex);
    if (WaitingForStop) {
      WaitingForStop = false;
      StopCondition.notify_one();
      return;
    }
  }
  // Not a stop GDB asked for: the halt of a processor it was running. The
  // reply names that processor; a stop without a thread would make GDB
  // guess one and read the registers of another.
  if (!AwaitingStop)
    return;
  int Cpu = HaltedCpu.exchange(-1);
  if (Cpu >= 0)
    return handleBreak(Cpu);
  sendStopReply("S05");
}

void GdbServer::processorHalted(int Cpu) {
  // In blocking mode the run's result tells of the halt.
  if (!DebuggerConnected || !Background || !isCpuAvailable(Cpu) ||
      !cpuInMask(Cpu))
    return;
  if (!AwaitingStop)
    return;
  HaltedCpu = Cpu;
  vorn_debuggerStop();
}

void GdbServer::addScheduledCpus() {
  int Count = vorn_getScheduledProcessorCount();
  // Every processor keeps its scheduler index; the mask picks the threads.
  for (int I = 0; I < Count; ++I) {
    auto *Obj = static_cast<vorn_Object *>(
        vorn_getScheduledProcessor(static_cast<unsigned>(I)));
    if (const char *Name = Obj ? vorn_nameForObject(Obj) : nullptr)
      addCpu(Name);
  }
}

void GdbServer::serverThread() {
  if (Cpus.empty())
    addScheduledCpus();
  TranslationMechanism = AllMmuContexts;
  try {
    acceptClient();
  } catch (...) {
    return;
  }
  Background = true;
  DebuggerConnected = true;
  vorn_debuggerConnected();
  ClientAccepted = true;
  // No packet is served while a processor may still run: GDB's first
  // writes would race with it.
  vorn_debuggerWaitForHold();
  std::vector<uint8_t> Packet;
  for (bool Serving = true; Serving;) {
    switch (waitMessage(Packet)) {
    case 0:
      executeCommand(std::string(Packet.begin(), Packet.end()));
      break;
    case 1: {
      std::unique_lock<std::mutex> Lock(StopMutex);
      // The stop reply went out before the ^C came in, or the target has
      // not been resumed: GDB has its stop, and the scheduler holds and
      // would never report another.
      if (!AwaitingStop) {
        vorn_logTrace(nullptr, "gdb: interrupt of a stopped target, ignored");
        break;
      }
      WaitingForStop = true;
      vorn_debuggerStop();
      StopCondition.wait(Lock, [this] { return !WaitingForStop || Stopping; });
      // A stop reply sent meanwhile answered the ^C. Otherwise the
      // simulation holds in stopped() and nothing else replies: the
      // reply names a processor that halted meanwhile.
      bool Answer = !Stopping && AwaitingStop;
      Lock.unlock();
      if (!Answer)
        break;
      int Cpu = HaltedCpu.exchange(-1);
      if (Cpu >= 0)
        handleBreak(Cpu);
      else
        sendStopReply("S05");
      break;
    }
    case 2:
      Serving = false;
      break;
    case 3:
      break;
    case 4:
      vorn_logTrace(nullptr, "gdb: response from gdb was '-', ignoring");
      break;
    default:
      vorn_logTrace(nullptr, "gdb: bad message result");
      break;
    }
  }
  // Gone before the run ends, and the stop asked before the release, so
  // that nothing runs on after a kill and what runs next sees no client.
  DebuggerConnected = false;
  if (EndRunOnLeave)
    vorn_asyncStop();
  vorn_debuggerCont();
}

int GdbServer::waitMessage(std::vector<uint8_t> &Packet) {
  Packet.clear();
  gdb::FrameScanner Scanner;
  bool Oversized = false;
  for (;;) {
    uint8_t Byte;
    ssize_t Got = receiveByte(Byte);
    if (Got < 0 && errno == EINTR)
      continue;
    if (Got < 1)
      return 2;
    bool Idle = Scanner.state() == gdb::FrameScanner::State::Idle;
    if (Idle) {
      if (Byte == 0x03)
        return 1;
      if (Byte == '+')
        return 3;
      if (Byte == '-')
        return 4;
    }
    bool Complete = Scanner.feed(Byte);
    // Noise between packets would make the next one fail its checksum.
    if (Idle && Scanner.state() == gdb::FrameScanner::State::Idle)
      continue;
    if (Packet.size() < MaxPacketBytes)
      Packet.push_back(Byte);
    else
      Oversized = true;
    if (!Complete)
      continue;
    bool Valid = !Oversized && checksumValid(Packet);
    if (!Valid)
      std::fprintf(stderr, "bad packet %.*s\n", static_cast<int>(Packet.size()),
                   reinterpret_cast<const char *>(Packet.data()));
    if (acceptFrame(Valid, Oversized))
      return 0;
    Packet.clear();
    Scanner.reset();
    Oversized = false;
  }
}

void GdbServer::stepScheduler(std::string_view Packet) {
  std::string Argument = stripPacket(Packet, 2);
  int Index = stepCpuId();
  if (!isCpuAvailable(Index))
    throw std::invalid_argument("no processor");
  if (!Argument.empty())
    setResumeAddress(Argument);
  Cpus[Index]->wakeUp();
  SteppedCpu = Index;
  AwaitingStop = true;
  auto *Cpu = static_cast<vorn_TimeSource *>(Cpus[Index]->object());
  if (resumedAloneCpu() == Index)
    return vorn_debuggerStepOnly(Cpu, 1);
  vorn_debuggerStep(Cpu, 1);
}

int GdbServer::resumedAloneCpu() const {
  // Without such an "Hc" (the processor chosen at the start is no choice
  // of the client's), c and s resume everything.
  return ContThreadChosen && ContCpu >= 0 && isCpuAvailable(ContCpu) &&
                 cpuInMask(ContCpu) && getThreadCount() > 1
             ? ContCpu
             : -1;
}

int GdbServer::haltedResumedCpu(int Only) {
  if (Only >= 0)
    return Cpus[Only]->isAlive() ? -1 : Only;
  for (size_t I = 0; I < Cpus.size(); ++I)
    if (Cpus[I] && cpuInMask(static_cast<int>(I)) && !Cpus[I]->isAlive())
      return static_cast<int>(I);
  return -1;
}

void GdbServer::contScheduler(std::string_view) {
  // "Hc" naming one thread resumes that processor alone: with the
  // breakpoint taken out, another processor must not run past it.
  int Only = resumedAloneCpu();
  // A halted processor stays halted; the simulation stays held.
  int Halted = haltedResumedCpu(Only);
  if (Halted >= 0)
    return handleBreak(Halted);
  // A processor idling in a loop GDB has moved it out of would wait there
  // for an interrupt; as in blocking mode, every processor is woken.
  for (auto &Cpu : Cpus)
    if (Cpu)
      Cpu->wakeUp();
  AwaitingStop = true;
  if (Only >= 0)
    return vorn_debuggerContOnly(
        static_cast<vorn_TimeSource *>(Cpus[Only]->object()));
  vorn_debuggerCont();
}

} // namespace vorn

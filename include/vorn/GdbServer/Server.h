//===- Server.h - The GDB remote-protocol server
//---------------------------===//
//
// One server listens on one TCP port, serves one client, and presents its
// processors as GDB threads 1, 2, ... in ascending processor index. run()
// serves on the caller's thread; a continue runs the machine (or the
// default processor) in chunks until a stop, ^C from GDB or SIGINT.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_GDBSERVER_SERVER_H
#define VORN_GDBSERVER_SERVER_H

#include "vorn/Compiler.h"
#include "vorn/CpuAccess.h"
#include "vorn/GdbServer/GdbCpu.h"
#include "vorn/MemTransaction.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

/// Stop flag of blocking mode, shared by every server of the process.
extern "C" VORN_API volatile sig_atomic_t g_GdbServerStopped;

namespace vorn {

/// A failing socket call: the call's name and the system's error text.
class VORN_API GdbSystemError : public std::runtime_error {
public:
  GdbSystemError(const char *Call, int Errno);
  int code() const { return Errno; }

private:
  int Errno;
};

/// SIGINT arrived while the server waited for a client.
class VORN_API GdbInterrupted : public std::runtime_error {
public:
  GdbInterrupted()
      : std::runtime_error("interrupted while waiting for a connection") {}
};

enum GdbTranslationMechanism {
  CurrentCpuMmu = 0,
  ExplicitPageTableRoot = 1,
  AllMmuContexts = 2
};

/// Which addresses the listening socket binds.
enum class GdbListenScope { Loopback, AllInterfaces };

/// The longest m read we answer; longer requests get "E00".
constexpr uint64_t MaxMemoryReadBytes = 1024 * 1024;

class VORN_API GdbServer {
public:
  /// Listens on Port (0: a free port, see port()). Throws GdbSystemError.
  explicit GdbServer(uint16_t Port,
                     GdbListenScope Scope = GdbListenScope::Loopback);
  /// A server without a listening socket that serves an already connected
  /// descriptor (a socket pair in tests); it takes ownership of Client.
  static std::unique_ptr<GdbServer> forConnectedSocket(int Client);
  ~GdbServer();
  GdbServer(const GdbServer &) = delete;
  GdbServer &operator=(const GdbServer &) = delete;

  uint16_t port() const { return Port; }
  /// Blocks for one client; SIGINT ends the wait with GdbInterrupted.
  int waitForConnection();
  /// Blocks for one client and leaves SIGINT to the process: what the
  /// background thread uses while the simulation owns ^C. Only closing the
  /// listening socket ends the wait, with GdbSystemError.
  int acceptClient();
  /// 0 when the client closed the connection, -1 when a stop was asked.
  int run();
  void asyncStop();

  // Background mode: a thread of the server's own takes the scheduler's
  // processors and serves one client; the host calls stopped() when the
  // simulation has stopped for the debugger.
  void startServer();
  /// Serves the processors of the global scheduler, each at its index
  /// there; the thread takes them itself when none was added before.
  void addScheduledCpus();
  /// Closes both sockets and joins the background thread.
  void stopServer();
  /// The simulation holds for the debugger: releases a wait for the stop
  /// GDB asked for with ^C, or else tells GDB that the target stopped when
  /// it waits for that.
  void stopped();
  /// The served processor Cpu (an index) has halted, however it did.
  /// While GDB waits for the target to stop, the scheduler is asked to
  /// stop, and stopped() tells GDB that this processor's thread stopped.
  void processorHalted(int Cpu);
  /// Whether the background thread has taken a client (and told the
  /// scheduler so); stays true after the client has left.
  bool clientAccepted() const { return ClientAccepted; }
  /// Once the client leaves, the scheduler's run is asked to stop.
  void endRunWhenClientLeaves() { EndRunOnLeave = true; }
  /// The index of the adapter of processor object Obj; -1 for none.
  int cpuIndexOfObject(const void *Obj) const;
  bool debuggerConnected() const { return DebuggerConnected; }
  bool logCommands() const { return LogCommands; }
  void setLogCommands(bool On) { LogCommands = On; }
  /// GDB sent "k": once it closes the connection, the target is to end.
  bool killRequested() const { return KillRequested; }

  // Registration and thread mapping.
  void addCpu(const char *Name);
  void addCpu(int Index, std::unique_ptr<GdbCpu> Adapter);
  void addMachine(const char *Name);
  void addMachine(void *Machine, vorn_MachineIface *Iface);
  void addScheduler(const char *Name);
  GdbCpu *getCpu(int Index);
  void setCpuMask(uint64_t Mask);
  void invalidateThreadMappingCache();
  void ensureThreadMappingCache() const;
  bool isCpuAvailable(int Index) const;
  bool cpuInMask(int Index) const;
  int defaultCpuId() const;
  int resolveCpuId(int Index) const;
  int getThreadCount() const;
  int cpuIdToThreadId(int Index) const;
  int threadIdToCpuId(int Thread) const;

  void setPageTableRoot(uint64_t Root);
  uint64_t getPageTableRootPointer() const;
  int translationMechanism() const { return TranslationMechanism; }
  int currentCpuField() const { return CurrentCpu; }
  int contCpuField() const { return ContCpu; }

  // Packet layer.
  void sendReply(std::string_view Payload);
  void sendAck();
  void sendNack();
  void sendNotSupported();
  /// Blocking reader: 0 with a valid frame in Packet, -1 at the end.
  int waitMessage(std::string &Packet);
  /// Background reader: 0 a valid packet, 1 the ^C byte, 2 the end of the
  /// connection, 3 "+", 4 "-".
  int waitMessage(std::vector<uint8_t> &Packet);

  /// Dispatches one frame from "$" to the last checksum digit.
  void executeCommand(const std::string &Packet);

  // Stop replies; CPU is a processor index.
  void handleBreak(int Cpu, uint64_t Unused = 0);
  void handleReadWatch(int Cpu, uint64_t Address);
  void handleWriteWatch(int Cpu, uint64_t Address);
  void handleStepDone(int Cpu);
  /// The processor the last background step moved.
  int steppedCpu() const { return SteppedCpu; }
  /// Records a watchpoint hit; the stop reply reports its virtual address,
  /// the one GDB set.
  void watchpointHit(const vorn_MemTransaction *Transaction);
  uint64_t lastWatchAddress() const { return LastWatchAddress; }

private:
  GdbServer() = default;
  /// One accept on the listening socket: the descriptor, or -1 with errno.
  int acceptOnce();
  /// Takes Fd as the client; a failed accept throws GdbSystemError.
  int connected(int Fd);
  void dispatch(const std::string &Packet);
  GdbCpu &currentAdapter();
  int stopThreadId(int Cpu) const;
  /// Sends a stop reply: GDB waits for no other, a ^C that crossed it
  /// included.
  void sendStopReply(const std::string &Payload);
  /// The processor that "Hc" chose to resume alone; -1 for all.
  int resumedAloneCpu() const;

  void querySupported();
  void queryExact(const std::string &Payload);
  void queryCurrentThread();
  void queryThreadIdsStart();
  void setThread(std::string_view Packet);
  void threadAlive(std::string_view Packet);

  void readRegisters(std::string_view Packet);
  void writeRegisters(std::string_view Packet);
  void readRegister(std::string_view Packet);
  void writeRegister(std::string_view Packet);
  void readMemory(std::string_view Packet);
  void writeMemory(std::string_view Packet);
  void loadBinary(std::string_view Packet);
  void setBreakWatch(std::string_view Packet, bool Set);

  void cont(std::string_view Packet);
  void step(std::string_view Packet);
  void contScheduler(std::string_view Packet);
  void stepScheduler(std::string_view Packet);
  void serverThread();
  void closeSockets();
  int stepCpuId() const;
  void setResumeAddress(const std::string &Argument);
  /// A halted processor among those a continue resumes (Only, or every
  /// processor GDB sees for -1); -1 for none.
  int haltedResumedCpu(int Only);
  void watchInterrupt();

  void writeAll(const char *Data, size_t Size);
  /// One byte of Input, refilled from the client socket: 1, 0 at the end
  /// of the connection, -1 on an error (errno set).
  ssize_t receiveByte(uint8_t &Byte);
  /// Acknowledges a complete frame, or refuses it with "-"; true when valid.
  bool acceptFrame(bool Valid, bool Oversized);

  std::vector<std::unique_ptr<GdbCpu>> Cpus;
  uint64_t CpuMask = ~uint64_t(0);
  mutable bool ThreadMappingValid = false;
  mutable int ThreadCount = 0;
  mutable std::unordered_map<int, int> CpuToThread;
  mutable std::unordered_map<int, int> ThreadToCpu;
  bool LogCommands = false;
  int ContCpu = 0;
  /// Set while the last "Hc" named one thread: c then resumes it alone.
  bool ContThreadChosen = false;
  int CurrentCpu = 0;
  std::atomic<int> StopRequested{0};
  void *Machine = nullptr;
  vorn_MachineIface *MachineIface = nullptr;
  int ClientSocket = -1;
  int ListenSocket = -1;
  uint16_t Port = 0;
  std::atomic<uint64_t> LastWatchAddress{0};
  int TranslationMechanism = CurrentCpuMmu;
  uint64_t PageTableRoot = 0;
  /// Bytes received from the client; those from InputPos on are not yet
  /// taken by a reader.
  std::string Input;
  size_t InputPos = 0;
  /// Wakes the ^C watcher at the end of a continue.
  int WatcherWake[2] = {-1, -1};
  bool Subscribed = false;
  bool KillRequested = false;

  std::thread BackgroundThread;
  /// Packets come from the background thread: c and s go to the scheduler.
  bool Background = false;
  std::atomic<bool> DebuggerConnected{false};
  std::atomic<bool> ClientAccepted{false};
  std::atomic<bool> EndRunOnLeave{false};
  std::mutex StopMutex;
  std::condition_variable StopCondition;
  bool WaitingForStop = false;
  /// GDB has resumed the target in background mode and has had no stop
  /// reply since; the stop replies may come from the scheduler's threads.
  std::atomic<bool> AwaitingStop{false};
  /// The processor whose halt asked the scheduler to stop; -1 for none.
  /// Both are changed under StopMutex where a stop reply may cross a ^C.
  std::atomic<int> HaltedCpu{-1};
  /// The processor of the last debugger step, named by its stop reply.
  std::atomic<int> SteppedCpu{0};
  /// stopServer() ends a thread waiting for a stop.
  bool Stopping = false;
};

} // namespace vorn

#endif

//===- GdbPlugin.cpp - The GDB server as a simulation object --------------===//
//
// A GdbServer object owns one background server (Server.h) and is the
// simulator's debugger: breakpoint and watchpoint hits in its memory space
// reach it through its DebuggerIface, and the scheduler reports stops and
// finished steps through the same table. The object turns those callbacks
// into calls on the server, which talks to the connected GDB.
//
// Creation opens the listening socket before anything else: a port that
// cannot be listened on fails the creation with the system's error, and
// nothing has been attached yet. Only a server that exists is attached, to
// the scheduler and to the memory space; a failure after that withdraws
// both attachments, so no reference to a debugger that is gone is left.
//
// A watchpoint hit stops the processor before its access, and the
// scheduler reports every stop of a processor as a breakpoint. The hit
// callback therefore notes the watch for its processor; at the stop the
// processor is stepped over the access, so that GDB reads the new value,
// and the stop reply names the watched address.
//
// The scheduler tells of a halted processor as of a breakpoint without a
// transaction; the server then asks for the stop that reports it, and the
// simulation goes on to it.
//
// The hit callbacks run on the processors' threads, stopped and stepped on
// the scheduler's, and the server guards its own state; the noted watches
// have a lock of their own.
//
// "serve" is how a board script hands its processors to GDB: it runs the
// scheduler held at its start, every processor before its first
// instruction, until GDB has connected and resumes them, and ends the run
// once GDB has closed the connection. Meanwhile a halted processor keeps its
// time and events (bit 0 of "stickyFlags"), so that GDB can load and start
// a program on it. After a detach the run goes on, for "secs" at most,
// until the processor "until" halts (at once when it has halted already).
// Ctrl-C ends the wait or a run and closes the connection; the command
// fails then, and when GDB killed the target, so that the script stops
// there.
//
//===----------------------------------------------------------------------===//

#include "vorn/Commands.h"
#include "vorn/Cpu.h"
#include "vorn/GdbServer/Server.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Scheduler.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/RunCommands.h"
#include "vorn/Support/Scheduler/Scheduler.h"
#include "vorn/Time.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint16_t DefaultPort = 6666;
constexpr uint64_t LargestPort = 65535;

/// A watchpoint hit that has stopped its processor and awaits the report.
struct PendingWatch {
  vorn_TimeSource *Cpu;
  bool Write;
  vorn_MemTransaction Access;
};

struct GdbServerObject {
  vorn_Object Super;
  vorn::GdbServer *Server; ///< owned
  uint16_t Port;
  vorn_Object *Mem; ///< the memory space, not owned
  vorn_Object *Cpu; ///< the only processor acted upon, or null for all
  /// While "serve" runs on after GDB has left: the processor whose halt
  /// ends that run.
  std::atomic<vorn_Object *> EndsRun{nullptr};
  std::mutex WatchMutex;
  std::vector<PendingWatch> Watches; ///< at most one per processor
};

GdbServerObject *self(void *Obj) { return static_cast<GdbServerObject *>(Obj); }

/// Whether a hit of Ts is filtered out by the object's processor.
bool ignored(GdbServerObject *G, vorn_TimeSource *Ts) {
  return G->Cpu && G->Cpu != (Ts ? &Ts->Super : nullptr);
}

int cpuIndexOf(vorn_TimeSource *Ts) {
  if (!Ts || !vorn_isCpu(&Ts->Super))
    return -1;
  return static_cast<int>(reinterpret_cast<vorn_Cpu *>(Ts)->CPUIndex);
}

unsigned low32(const vorn_MemTransaction *Mt) {
  return Mt ? static_cast<unsigned>(Mt->Va) : 0;
}

//===----------------------------------------------------------------------===//
// DebuggerIface
//===----------------------------------------------------------------------===//

int breakpointHit(void *Obj, vorn_TimeSource *Ts, int N,
                  vorn_MemTransaction *Mt) {
  GdbServerObject *G = self(Obj);
  if (ignored(G, Ts))
    return 0;
  // The processor resuming from the breakpoint it stopped at meets it again
  // at the same step count: that is no new hit.
  vorn::GdbCpu *Adapter = G->Server->getCpu(cpuIndexOf(Ts));
  if (Adapter && Ts && Mt &&
      !Adapter->handleBreakpoint(static_cast<uint64_t>(Ts->Steps), Mt->Va))
    return 0;
  vorn_logInfo(G, "Breakpoint hit at %x for %d", low32(Mt), N);
  return 1;
}

/// Notes the watch that stops Ts, replacing one it had not reported.
void noteWatch(GdbServerObject *G, vorn_TimeSource *Ts, bool Write,
               const vorn_MemTransaction *Mt) {
  if (!Ts || !Mt)
    return;
  std::lock_guard<std::mutex> Lock(G->WatchMutex);
  for (PendingWatch &W : G->Watches)
    if (W.Cpu == Ts) {
      W = PendingWatch{Ts, Write, *Mt};
      return;
    }
  G->Watches.push_back(PendingWatch{Ts, Write, *Mt});
}

/// Takes the watch noted for Ts; false when the stop of Ts is no watch.
bool takeWatch(GdbServerObject *G, vorn_TimeSource *Ts, PendingWatch &Out) {
  std::lock_guard<std::mutex> Lock(G->WatchMutex);
  for (size_t I = 0; I < G->Watches.size(); ++I)
    if (G->Watches[I].Cpu == Ts) {
      Out = G->Watches[I];
      G->Watches.erase(G->Watches.begin() + static_cast<long>(I));
      return true;
    }
  return false;
}

int watchpointReadHit(void *Obj, vorn_TimeSource *Ts, int N,
                      vorn_MemTransaction *Mt) {
  GdbServerObject *G = self(Obj);
  if (ignored(G, Ts))
    return 0;
  vorn_logInfo(G, "Watchpoint read hit at %x for cpu %d", low32(Mt), N);
  noteWatch(G, Ts, false, Mt);
  return 1;
}

int watchpointWriteHit(void *Obj, vorn_TimeSource *Ts, int,
                       vorn_MemTransaction *Mt) {
  GdbServerObject *G = self(Obj);
  if (ignored(G, Ts))
    return 0;
  vorn_logInfo(G, "Watchpoint write hit at %x", low32(Mt));
  noteWatch(G, Ts, true, Mt);
  return 1;
}

int ioHit(void *, vorn_TimeSource *, int, void *, vorn_MemTransaction *) {
  return 0;
}

int handleReadWatchpoint(void *Obj, vorn_TimeSource *, int,
                         vorn_MemTransaction *Mt) {
  GdbServerObject *G = self(Obj);
  vorn_logInfo(G, "Handle read watchpoint at %x", low32(Mt));
  if (Mt)
    G->Server->watchpointHit(Mt);
  return 0;
}

int handleWriteWatchpoint(void *Obj, vorn_TimeSource *, int,
                          vorn_MemTransaction *Mt) {
  GdbServerObject *G = self(Obj);
  vorn_logInfo(G, "Handle write watchpoint at %x", low32(Mt));
  if (Mt)
    G->Server->watchpointHit(Mt);
  return 0;
}

/// The stop of Ts at the watched access W: the access is done first, as
/// GDB compares the value after it, then GDB hears of the watch.
void reportWatch(GdbServerObject *G, vorn_TimeSource *Ts, int N,
                 PendingWatch &W) {
  int Cpu = cpuIndexOf(Ts);
  if (W.Write)
    handleWriteWatchpoint(G, Ts, N, &W.Access);
  else
    handleReadWatchpoint(G, Ts, N, &W.Access);
  if (vorn::GdbCpu *Adapter = G->Server->getCpu(Cpu))
    Adapter->step(1);
  // A watch the step met again is the same stop.
  PendingWatch Again;
  takeWatch(G, Ts, Again);
  if (W.Write)
    G->Server->handleWriteWatch(Cpu, W.Access.Va);
  else
    G->Server->handleReadWatch(Cpu, W.Access.Va);
}

int handleBreakpoint(void *Obj, vorn_TimeSource *Ts, int N,
                     vorn_MemTransaction *Mt) {
  GdbServerObject *G = self(Obj);
  // A halt, however the processor halted: the server asks for the stop
  // that tells GDB, when GDB waits for one.
  vorn::GdbCpu *Adapter = G->Server->getCpu(cpuIndexOf(Ts));
  if (!Mt && Adapter && !Adapter->isAlive()) {
    if (Ts && &Ts->Super == G->EndsRun.load() &&
        !G->Server->debuggerConnected())
      vorn_asyncStop();
    else if (!ignored(G, Ts))
      G->Server->processorHalted(cpuIndexOf(Ts));
    return 1;
  }
  PendingWatch W;
  if (takeWatch(G, Ts, W)) {
    reportWatch(G, Ts, N, W);
    return 0;
  }
  vorn_logInfo(G, "Handle breakpoint at %x", low32(Mt));
  G->Server->handleBreak(cpuIndexOf(Ts), Mt ? Mt->Va : 0);
  return 0;
}

int handleIoRead(void *Obj, vorn_TimeSource *, int, void *,
                 vorn_MemTransaction *Mt) {
  vorn_logInfo(Obj, "Ignoring io read breakpoint at %x", low32(Mt));
  return 1;
}

int handleIoWrite(void *Obj, vorn_TimeSource *, int, void *,
                  vorn_MemTransaction *Mt) {
  vorn_logInfo(Obj, "Ignoring io write breakpoint at %x", low32(Mt));
  return 1;
}

void stopped(void *Obj) { self(Obj)->Server->stopped(); }

void stepped(void *Obj, vorn_TimeSource *, int) {
  vorn::GdbServer *Server = self(Obj)->Server;
  Server->handleStepDone(Server->steppedCpu());
}

vorn_DebuggerIface DebuggerTable = {
    breakpointHit,         watchpointReadHit,    watchpointWriteHit,
    ioHit,                 ioHit,                handleBreakpoint,
    handleReadWatchpoint,  handleWriteWatchpoint, handleIoRead,
    handleIoWrite,         stopped,              stepped};

//===----------------------------------------------------------------------===//
// Attachment
//===----------------------------------------------------------------------===//

vorn_DebuggerAttachIface *attachIfaceOf(vorn_Object *Mem) {
  return static_cast<vorn_DebuggerAttachIface *>(
      vorn_getInterface(Mem, "DebuggerAttachIface", 0));
}

/// The scheduler and every object that takes a debugger, then the memory
/// space itself. Without a scheduler the attachment says so; the memory
/// space is attached all the same.
void attach(GdbServerObject *G) {
  vorn_debuggerAttach(G, &DebuggerTable);
  if (vorn_DebuggerAttachIface *Attach = attachIfaceOf(G->Mem))
    Attach->attachDebugger(G->Mem, G, &DebuggerTable);
}

void detach(GdbServerObject *G) {
  if (vorn::globalScheduler)
    vorn_debuggerDetach(G);
  if (vorn_DebuggerAttachIface *Attach = attachIfaceOf(G->Mem))
    if (Attach->detachDebugger)
      Attach->detachDebugger(G->Mem);
}

//===----------------------------------------------------------------------===//
// The class
//===----------------------------------------------------------------------===//

void destroy(GdbServerObject *G) {
  delete G->Server;
  delete G;
}

vorn_Object *createGdbServer(const char *, int32_t Argc,
                             const vorn_CreateArg *Args) {
  auto G = std::make_unique<GdbServerObject>();
  uint64_t Port = DefaultPort;
  bool Debug = false;
  uint64_t Mask = ~uint64_t(0);
  for (int32_t I = 0; I < Argc; ++I) {
    const char *Key = Args[I].Key;
    const vorn_Propval &Val = Args[I].Val;
    if (!Key)
      continue;
    std::string Name(Key);
    if (Name == "mem" && Val.Typ == voTY_Obj)
      G->Mem = Val.Obj;
    else if (Name == "cpu" && Val.Typ == voTY_Obj)
      G->Cpu = Val.Obj;
    else if (Name == "port" && vorn_isNumber(Val))
      Port = vorn_asUnsigned(Val);
    else if (Name == "debug" && vorn_isNumber(Val))
      Debug = vorn_asUnsigned(Val) != 0;
    else if (Name == "mask" && vorn_isNumber(Val))
      Mask = vorn_asUnsigned(Val);
  }
  // A port beyond 16 bits is refused rather than cut to another one.
  if (Port > LargestPort) {
    vorn_logError(nullptr,
                  "GdbServer: port %llu is outside the range 0 to 65535",
                  static_cast<unsigned long long>(Port));
    return nullptr;
  }
  G->Port = static_cast<uint16_t>(Port);
  if (!G->Mem || !attachIfaceOf(G->Mem)) {
    vorn_logError(nullptr, "GdbServer: mem must name a memory space");
    return nullptr;
  }
  try {
    G->Server = new vorn::GdbServer(G->Port);
  } catch (const std::exception &Error) {
    vorn_logError(nullptr, "GdbServer: cannot serve on port %u: %s",
                  static_cast<unsigned>(G->Port), Error.what());
    return nullptr;
  }
  // Port 0 asks for a free port: the one chosen is the one to tell.
  G->Port = G->Server->port();
  if (Debug)
    G->Server->setLogCommands(true);
  G->Server->setCpuMask(Mask);
  // The adapters exist before the first hit can ask them.
  G->Server->addScheduledCpus();
  attach(G.get());
  try {
    G->Server->startServer();
  } catch (const std::exception &Error) {
    detach(G.get());
    vorn_logError(nullptr, "GdbServer: cannot start the server thread: %s",
                  Error.what());
    destroy(G.release());
    return nullptr;
  }
  vorn::outs() << "GDB server started in background on port "
               << static_cast<unsigned>(G->Port) << ".\n"
               << "\tTo connect type \"target remote localhost:"
               << static_cast<unsigned>(G->Port) << "\" in GDB\n";
  vorn::outs().flush();
  return &G.release()->Super;
}

void disposeGdbServer(void *Obj) {
  GdbServerObject *G = self(Obj);
  G->Server->stopServer();
  detach(G);
  destroy(G);
}

//===----------------------------------------------------------------------===//
// serve
//===----------------------------------------------------------------------===//

/// The write end of the pipe that tells the watcher of a Ctrl-C.
std::atomic<int> InterruptPipe{-1};

void interruptServe(int) {
  vorn::g_WasStopped.store(1);
  vorn_asyncStop();
  int Fd = InterruptPipe.load();
  char Byte = 1;
  if (Fd >= 0)
    while (::write(Fd, &Byte, 1) < 0 && errno == EINTR) {
    }
}

/// For its lifetime Ctrl-C ends the server (the wait for a client, the
/// connection) and releases the scheduler's hold, so that the scheduler's
/// run ends; from a thread of its own, since a signal handler may not.
class ServeInterrupt {
public:
  explicit ServeInterrupt(vorn::GdbServer *Server) {
    if (::pipe2(Fds, O_CLOEXEC) != 0)
      Fds[0] = Fds[1] = -1;
    InterruptPipe = Fds[1];
    vorn::g_WasStopped.store(0);
    struct sigaction Action = {};
    Action.sa_handler = interruptServe;
    sigemptyset(&Action.sa_mask);
    Installed = sigaction(SIGINT, &Action, &Previous) == 0;
    if (Fds[0] >= 0)
      Watcher = std::thread([this, Server] {
        // Every ^C, until the destructor's 0.
        for (;;) {
          char Byte = 0;
          ssize_t Got = ::read(Fds[0], &Byte, 1);
          if (Got < 0 && errno == EINTR)
            continue;
          if (Got != 1 || Byte != 1)
            return;
          Fired = true;
          Server->stopServer();
          vorn_asyncStop();
          vorn_debuggerCont();
        }
      });
    // A ^C kept from before the server began ends it as one now would.
    if (vorn::interruptedBeforeWait())
      interruptServe(SIGINT);
  }
  ~ServeInterrupt() {
    if (Installed)
      sigaction(SIGINT, &Previous, nullptr);
    InterruptPipe = -1;
    char Done = 0;
    if (Fds[1] >= 0)
      while (::write(Fds[1], &Done, 1) < 0 && errno == EINTR) {
      }
    if (Watcher.joinable())
      Watcher.join();
    for (int Fd : Fds)
      if (Fd >= 0)
        ::close(Fd);
  }
  ServeInterrupt(const ServeInterrupt &) = delete;
  ServeInterrupt &operator=(const ServeInterrupt &) = delete;

  bool fired() const { return Fired || vorn::g_WasStopped.load(); }

private:
  int Fds[2] = {-1, -1};
  bool Installed = false;
  struct sigaction Previous = {};
  std::thread Watcher;
  std::atomic<bool> Fired{false};
};

/// Bit 0 of every scheduled processor's "stickyFlags" set for its
/// lifetime: a halted processor keeps running time.
class HaltedKeepTime {
public:
  HaltedKeepTime() {
    int Count = vorn_getScheduledProcessorCount();
    for (int I = 0; I < Count; ++I) {
      auto *Obj = static_cast<vorn_Object *>(
          vorn_getScheduledProcessor(static_cast<unsigned>(I)));
      if (!Obj || !vorn_objectHasProp(Obj, "stickyFlags"))
        continue;
      uint32_t Flags = static_cast<uint32_t>(
          vorn_asUnsigned(vorn_readValue(Obj, "stickyFlags", 0)));
      Saved.push_back({Obj, Flags});
      write(Obj, Flags | 1);
    }
  }
  ~HaltedKeepTime() {
    for (const auto &Entry : Saved)
      write(Entry.first, Entry.second);
  }
  HaltedKeepTime(const HaltedKeepTime &) = delete;
  HaltedKeepTime &operator=(const HaltedKeepTime &) = delete;

private:
  static void write(vorn_Object *Obj, uint32_t Flags) {
    vorn_writeValue(Obj, "stickyFlags", vorn_unsignedPropval(voTY_U32, Flags),
                    0);
  }
  std::vector<std::pair<vorn_Object *, uint32_t>> Saved;
};

double schedulerSeconds() {
  vorn::ParallelScheduler *Sched = vorn::globalScheduler;
  if (!Sched)
    return 0.0;
  auto Freq = static_cast<uint64_t>(Sched->Super.Frequency);
  return vorn_cyclesToSecs(
      vorn_stepsToCycles(&Sched->Super,
                         static_cast<uint64_t>(Sched->Super.Steps)),
      Freq);
}

/// Whether \p cpu is halted.
bool isHalted(vorn_Object *Cpu) {
  vorn_Propval State = vorn_readValue(Cpu, "state", 0);
  return vorn_isDiscrete(State) && vorn_asInteger(State) == voCS_Halted;
}

/// The scheduler's run for \p Secs, or without an end when negative.
void runScheduler(double Secs) {
  if (Secs < 0)
    vorn_run();
  else
    vorn_runForTime(Secs);
}

int serveCommand(vorn_Object *Obj, void *Interp, int Argc,
                 const vorn_CmdArg *Argv) {
  GdbServerObject *G = self(Obj);
  const vorn_CmdArg *Until = vorn_classCmdGetOption(Argc, Argv, "until");
  const vorn_CmdArg *SecsArg = vorn_classCmdGetOption(Argc, Argv, "secs");
  double Secs = SecsArg ? SecsArg->Real : -1.0;
  if (SecsArg && !(Secs >= 0 && Secs < HUGE_VAL))
    return vorn_raiseCmdError(
        Interp, "serve: secs %g is not a finite number of seconds, 0 or more",
        Secs);
  if (!vorn::globalScheduler)
    return vorn_raiseCmdError(Interp, "serve: there is no scheduler to run");
  G->Server->endRunWhenClientLeaves();
  // Held at its start as for a connected debugger, before GDB can connect:
  // GDB finds the processors before their first instruction, and a GDB
  // that leaves without resuming them lets none of it run. The run ends
  // once GDB has left.
  vorn_debuggerConnected();
  ServeInterrupt Interrupt(G->Server);
  HaltedKeepTime Keep;
  vorn_run();
  if (Interrupt.fired() && !G->Server->clientAccepted()) {
    vorn::noteRunInterrupted();
    return vorn_raiseCmdError(Interp,
                              "GDB server stopped by ^C before GDB connected");
  }
  if (!Interrupt.fired()) {
    vorn::outs() << "GDB Stopped!\n";
    vorn::outs().flush();
    if (G->Server->killRequested())
      return vorn_raiseCmdError(Interp, "GDB killed the target");
    if (Until && Until->Obj && !isHalted(Until->Obj)) {
      G->EndsRun = Until->Obj;
      runScheduler(Secs);
      G->EndsRun = nullptr;
    }
  }
  if (Interrupt.fired()) {
    vorn::reportRunStopped(schedulerSeconds());
    return vorn_raiseCmdError(Interp, "GDB server stopped by ^C");
  }
  return 0;
}

int startCommand(vorn_Object *Obj, void *, int, const vorn_CmdArg *) {
  self(Obj)->Server->startServer();
  return 0;
}

int stopCommand(vorn_Object *Obj, void *, int, const vorn_CmdArg *) {
  GdbServerObject *G = self(Obj);
  G->Server->stopServer();
  detach(G);
  return 0;
}

} // namespace

extern "C" VORN_API void vorn_pluginInit(void) {
  vorn_Class *Cls =
      vorn_registerClass("GdbServer", createGdbServer, disposeGdbServer);
  if (!Cls)
    return;
  void *New = vorn_classGetCmd(Cls->Super.Class, "new");
  VORN_ASSERT(New, "GdbServer has no new command");
  vorn_classCmdAddParam(New, "mem", voCOK_Obj, 1, "Memory space");
  vorn_classCmdAddParam(New, "port", voCOK_Int, 0,
                        "Port number used by server (default = 6666)");
  vorn_classCmdAddParam(New, "cpu", voCOK_Obj, 0,
                        "CPU for breakpoints, ignore for all processors.");
  vorn_classCmdAddParam(
      New, "debug", voCOK_Int, 0,
      "Set to 1 to enable GDB protocol debugging default = 0 (disabled)");
  vorn_classCmdAddParam(New, "mask", voCOK_Int, 0,
                        "CPU mask (default = 0xffff_ffff_ffff_ffff)");
  vorn_createClassCmd(Cls, "start-server", "Start GDB server thread",
                      startCommand);
  vorn_createClassCmd(Cls, "stop-server", "Stop GDB server thread",
                      stopCommand);
  void *Serve = vorn_createClassCmd(
      Cls, "serve",
      "Wait for GDB, then run the scheduler, every processor held until GDB "
      "resumes it, until GDB leaves, and after a detach until the processor "
      "until halts; fails when GDB killed the target",
      serveCommand);
  vorn_classCmdAddParam(Serve, "until", voCOK_Obj, 0,
                        "After GDB detaches, the run ends when this "
                        "processor halts");
  vorn_classCmdAddParam(Serve, "secs", voCOK_Double, 0,
                        "The longest run after GDB detaches, in seconds");
  vorn_addInterface(Cls, "DebuggerIface", "vorn::DebuggerIface",
                    &DebuggerTable, 0, "Debugger interface");
}

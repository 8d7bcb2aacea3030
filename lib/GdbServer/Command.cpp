//===- Command.cpp - The gdb-server command and the plain functions -------===//
//
// gdb-server serves one GDB client on the command thread until GDB closes
// the connection or ^C is pressed. It listens on 127.0.0.1 unless
// "all-interfaces=1" is given. A port outside 0 to 65535 is refused, not
// truncated to another one. The command fails when ^C ends the wait for
// GDB and when GDB killed the target before closing the connection, so
// that a script serving GDB before it runs the target stops there; ^C
// counts as a run that ^C stopped, so that the program ends with 130.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/GdbServer/GdbServer.h"
#include "vorn/GdbServer/Server.h"
#include "vorn/Object.h"
#include "vorn/Objsys.h"
#include "vorn/CmdError.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/RunCommands.h"

#include <unistd.h>

namespace vorn {

namespace {
// Null stands for an option that was not given, and the caller's choice of a target rests on that.
// Key has to match the option's name in RunGdbServer letter for letter.
vorn_Object *objectOption(const std::map<std::string, vorn_CmdArg> &Named,
                          const char *Key) {
  auto It = Named.find(Key);
  return It == Named.end() ? nullptr : It->second.Obj;
}

// Also the largest value a uint16_t holds, so a port that passes the check survives the cast
// unchanged.
constexpr int64_t LargestPort = 65535;

// Returns 0 on success, the result of vorn_raiseCmdError for failures with a message of their own,
// and -1 after an exception that is only printed.
int runGdbServer(cl::Interpreter *Interp,
                 const std::map<std::string, vorn_CmdArg> &Named,
                 const std::vector<vorn_CmdArg> &) {
  auto PortIt = Named.find("port");
  uint16_t Port = 6666;
  if (PortIt != Named.end()) {
    // Checked at full 64-bit width before the cast: 70000 would otherwise become port 4464.
    int64_t Given = PortIt->second.Integer;
    if (Given < 0 || Given > LargestPort)
      return vorn_raiseCmdError(Interp,
                                "port %lld is outside the range 0 to %lld",
                                static_cast<long long>(Given),
                                static_cast<long long>(LargestPort));
    Port = static_cast<uint16_t>(Given);
  }
  // "all-interfaces=0" means the same as leaving the option out; any other number widens the
  // scope.
  auto AllIt = Named.find("all-interfaces");
  GdbListenScope Scope = AllIt != Named.end() && AllIt->second.Integer != 0
                             ? GdbListenScope::AllInterfaces
                             : GdbListenScope::Loopback;
  vorn_Object *Machine = objectOption(Named, "machine");
  vorn_Object *Cpu = objectOption(Named, "cpu");
  vorn_Object *Scheduler = objectOption(Named, "scheduler");
  // The fallbacks are tried only if no target was named at all, and the first that exists wins.
  // Past this block at least one of the three pointers is set, which the final else below relies
  // on when it uses Cpu unchecked.
  if (!Machine && !Cpu && !Scheduler) {
    if ((Scheduler = vorn_objectForName("sched0"))) {
    } else if ((Machine = vorn_objectForName("machine0"))) {
    } else if (!(Cpu = vorn_objectForName("cpu0"))) {
      return vorn_raiseCmdError(Interp,
                                "No scheduler, machine or cpu specified. "
                                "Fallbacks sched0, machine0, cpu0 do not "
                                "exist.");
    }
  }
  try {
    GdbServer Server(Port, Scope);
    // Only one target is served. With both machine and cpu given, the machine is added and the cpu
    // is ignored; a scheduler takes precedence over both.
    if (Scheduler)
      Server.addScheduler(vorn_nameForObject(Scheduler));
    else if (Machine)
      Server.addMachine(vorn_nameForObject(Machine));
    else
      Server.addCpu(vorn_nameForObject(Cpu));
    // Presence decides, not the value: an explicit 0 is still passed on as a root.
    auto RootIt = Named.find("page-table-root");
    if (RootIt != Named.end())
      Server.setPageTableRoot(static_cast<uint64_t>(RootIt->second.Integer));
    char Host[256] = "localhost";
    if (Scope == GdbListenScope::AllInterfaces) {
      if (::gethostname(Host, sizeof Host - 1) != 0)
        std::snprintf(Host, sizeof Host, "localhost");
      // POSIX does not promise a terminator when gethostname truncates a long name. The name is
      // only used in the hint printed below.
      Host[sizeof Host - 1] = 0;
    }
    // Printed before the wait, which blocks until GDB connects, so that the user knows where to
    // connect.
    vorn_printf("Starting GDB server...\n\tUse ^C to stop the server\n"
                "\tTo connect type \"target remote %s:%u\" in GDB\n",
                Host, static_cast<unsigned>(Server.port()));
    Server.waitForConnection();
    vorn_printf("GDB Connected!\n");
    // The connection GDB closes after a kill may read as a failed receive
    // (a stopped server): the kill is asked for all the same.
    int Status = Server.run();
    // A failed run without a kill still ends the command with 0, just without the closing message.
    // After a kill, control goes on to the error below whatever Status is.
    if (Status != 0 && !Server.killRequested())
      return 0;
    vorn_printf("GDB Stopped!\n");
    if (Server.killRequested())
      return vorn_raiseCmdError(Interp, "GDB killed the target");
    return 0;
  } catch (const GdbInterrupted &) {
    noteRunInterrupted();
    return vorn_raiseCmdError(Interp,
                              "GDB server stopped by ^C before GDB connected");
  } catch (const GdbSystemError &Error) {
    vorn_printerr("gdbserver: system error %s\n", Error.what());
  } catch (const std::invalid_argument &Error) {
    vorn_printerr("gdbserver: invalid arg %s\n", Error.what());
  } catch (...) {
    // Keeps exceptions of any other type from reaching the interpreter.
    vorn_printerr("gdbserver: fatal exception happended during execution\n");
  }
  return -1;
}

// The option names are the keys runGdbServer looks up, and the kinds decide which field it reads:
// Integer for voCOK_Int, Obj for voCOK_Obj. Change both places together.
cl::Command RunGdbServer(
    "gdb-server",
    {cl::Option("port", voCOK_Int, false, "TCP/IP port no", "", false),
     cl::Option("machine", voCOK_Obj, false, "Machine object",
                "DEFAULT_MACHINE", false),
     cl::Option("cpu", voCOK_Obj, false, "CPU object", "DEFAULT_CPU", false),
     cl::Option("scheduler", voCOK_Obj, false, "Scheduler to control.", "",
                false),
     cl::Option("page-table-root", voCOK_Int, false,
                "Page table root pointer, if not set, the GDB server will use "
                "the current CPU to translate virtual to physical address. "
                "Note that this option is only applicable on CPUs which have "
                "page table root pointers.",
                "", false),
     cl::Option("all-interfaces", voCOK_Int, false,
                "1: listen on every network interface, not only on "
                "127.0.0.1",
                "", false)},
    runGdbServer, "Run GDB server", {"gdb"}, {});
} // namespace

} // namespace vorn

using vorn::GdbServer;

extern "C" {
// The caller owns the result and releases it with vorn_disposeGdbServer. Null means a refused port
// or a failed construction. Port is an int so that -1 can be refused instead of turning into
// 65535.
VORN_API void *vorn_createGdbServer(int Port) {
  if (Port < 0 || Port > vorn::LargestPort) {
    vorn_printerr("gdbserver: port %d is outside the range 0 to %lld\n", Port,
                  static_cast<long long>(vorn::LargestPort));
    return nullptr;
  }
  try {
    return new GdbServer(static_cast<uint16_t>(Port));
  } catch (const std::exception &Error) {
    vorn_printerr("gdbserver: system error %s\n", Error.what());
    return nullptr;
  }
}

VORN_API void vorn_disposeGdbServer(void *Server) {
  // The cast is needed for the destructor to run; deleting through void * would not call it. A
  // null Server is a no-op.
  delete static_cast<GdbServer *>(Server);
}

// An exception becomes a message and -1, since C callers cannot catch it; otherwise the server's
// own result is handed back.
VORN_API int vorn_gdbWaitForConnection(void *Server) {
  try {
    return static_cast<GdbServer *>(Server)->waitForConnection();
  } catch (const std::exception &Error) {
    vorn_printerr("gdbserver: system error %s\n", Error.what());
    return -1;
  }
}

// A failure shows only in the printed message; the caller gets no status.
VORN_API void vorn_gdbAddMachine(void *Server, const char *Name) {
  try {
    static_cast<GdbServer *>(Server)->addMachine(Name);
  } catch (const std::exception &Error) {
    vorn_printerr("gdbserver: invalid arg %s\n", Error.what());
  }
}

VORN_API void vorn_gdbAddCpu(void *Server, const char *Name) {
  static_cast<GdbServer *>(Server)->addCpu(Name);
}

VORN_API void vorn_gdbAsyncStop(void *Server) {
  static_cast<GdbServer *>(Server)->asyncStop();
}

// Hands back the status of the run alone. Unlike the command, it does not ask killRequested, so a
// kill by GDB is not reported separately.
VORN_API int vorn_gdbRun(void *Server) {
  return static_cast<GdbServer *>(Server)->run();
}
}

//===- main.cpp - vorn-gdbserver: one machine served to GDB ---------------===//
//
// Runs a paths script and a machine script, then serves the machine (or
// one processor of it) to a single GDB client over TCP until the client
// disconnects. No interactive prompt is started. The scripts are read as
// vorn reads its command files: whole, so that blocks span lines.
//
// Everything the user could have mistyped ends the program with a message
// and status 1 before a socket is opened or a client waited for: an
// unknown argument, an option without its value, a port that is not a
// decimal number from 0 to 65535, a missing or failing script, a machine or
// processor that does not exist, a port that cannot be listened on. A paths
// file is optional only while it is the default one. ^C while waiting for
// GDB stops the server.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/GdbServer.h"
#include "vorn/GdbServer/Server.h"
#include "vorn/Init.h"
#include "vorn/Objsys.h"
#include "vorn/Commands.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Paths.h"
#include "vorn/Support/Scripting.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace vorn;

namespace {

struct Settings {
  std::string MachineFile = "machine.vorn";
  std::string PathsFile = "paths.vorn";
  std::string Machine = "machine0";
  std::string Cpu = "cpu0";
  std::string Port = "6666";
  bool PathsFileGiven = false;
  bool CpuGiven = false;
};

struct Flag {
  const char *Option;
  const char *Name; ///< as the missing-value message names it
  std::string Settings::*Value;
  bool Settings::*Given;
};

const Flag Flags[] = {
    {"--machine-file", "machine-file", &Settings::MachineFile, nullptr},
    {"--paths-file", "paths-file", &Settings::PathsFile,
     &Settings::PathsFileGiven},
    {"--machine", "machine", &Settings::Machine, nullptr},
    {"--cpu", "cpu", &Settings::Cpu, &Settings::CpuGiven},
    {"--port", "port", &Settings::Port, nullptr},
};

constexpr int Failure = 1;

void printUsage() {
  errs() << "usage: vorn-gdbserver [--machine-file <file>] [--paths-file "
            "<file>] [--machine <name> | --cpu <name>] [--port <port>]\n";
}

/// 0 when every argument was an option with its value.
int parseArguments(int argc, char **argv, Settings &settings) {
  for (int i = 1; i < argc; ++i) {
    const Flag *flag = nullptr;
    for (const Flag &f : Flags)
      if (std::strcmp(argv[i], f.Option) == 0)
        flag = &f;
    if (!flag) {
      errs() << "vorn-gdbserver: unknown argument '" << argv[i] << "'\n";
      printUsage();
      return Failure;
    }
    if (i + 1 == argc) {
      errs() << "no argument given to " << flag->Name << " flag\n";
      return Failure;
    }
    settings.*(flag->Value) = argv[++i];
    if (flag->Given)
      settings.*(flag->Given) = true;
  }
  return 0;
}

/// The port of a decimal text from 0 to 65535.
bool parsePort(const std::string &text, uint16_t &port) {
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  unsigned long value = std::stoul(text);
  if (value > 65535)
    return false;
  port = uint16_t(value);
  return true;
}

bool runScript(const std::string &file, const char *what) {
  if (!cl::Interpreter::getPath(file)) {
    errs() << "vorn-gdbserver: cannot find the " << what << " file '" << file
           << "'\n";
    return false;
  }
  if (vorn_execCommandFile(file.c_str()) == 0)
    return true;
  errs() << "vorn-gdbserver: the " << what << " file '" << file
         << "' has errors\n";
  return false;
}

} // namespace

int main(int argc, char **argv) {
  Settings settings;
  if (parseArguments(argc, argv, settings) != 0)
    return Failure;
  uint16_t port = 0;
  if (!parsePort(settings.Port, port)) {
    errs() << "vorn-gdbserver: invalid port '" << settings.Port
           << "': give a decimal number from 0 to 65535\n";
    return Failure;
  }

  vorn_initPathSupport(argv[0]);
  vorn_initConfigDirs();
  vorn_initSupportLib();
  vorn_initGdbServerLib();
  scripting::init();

  outs() << "VORN: Standalone GdbServer\n"
         << "Loading machine config: '" << settings.MachineFile << "'\n";
  outs().flush();
  std::string sysconfig = os::path::findResourceDir("sysconfig");
  if (!sysconfig.empty())
    cl::Interpreter::appendPath(sysconfig);
  bool pathsOptional = !settings.PathsFileGiven &&
                       !cl::Interpreter::getPath(settings.PathsFile);
  if (!pathsOptional && !runScript(settings.PathsFile, "paths"))
    return Failure;
  if (!runScript(settings.MachineFile, "machine"))
    return Failure;

  const std::string &target = settings.CpuGiven ? settings.Cpu
                                                : settings.Machine;
  if (!vorn_objectForName(target.c_str())) {
    errs() << "vorn-gdbserver: no " << (settings.CpuGiven ? "cpu" : "machine")
           << " named '" << target << "'\n";
    return Failure;
  }

  try {
    GdbServer server(port);
    if (settings.CpuGiven)
      server.addCpu(target.c_str());
    else
      server.addMachine(target.c_str());
    if (server.getThreadCount() == 0) {
      errs() << "vorn-gdbserver: '" << target
             << "' has no processor to serve\n";
      return Failure;
    }
    outs() << "Starting GDB server on localhost:" << unsigned(server.port())
           << "\n"
           << "Type \"target remote localhost:" << unsigned(server.port())
           << "\" in GDB to connect\n";
    outs().flush();
    try {
      server.waitForConnection();
      server.run();
    } catch (const std::exception &) {
      outs() << "Stopping GDB server\n";
    }
  } catch (const GdbSystemError &error) {
    errs() << "vorn-gdbserver: cannot serve on port " << unsigned(port) << ": "
           << error.what() << "\n";
    return Failure;
  } catch (const std::exception &error) {
    errs() << "vorn-gdbserver: " << error.what() << "\n";
    return Failure;
  }
  return 0;
}

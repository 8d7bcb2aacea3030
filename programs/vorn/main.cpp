//===- main.cpp - The vorn simulator program ------------------------------===//
//
// The program creates no object and loads no plug-in of its own: it sets up
// the libraries, then runs the command strings, command files and Python
// scripts of its command line in the order they were given, whatever option
// introduced them, and stops at the first one that fails, whose status
// becomes the exit status. With nothing to run, or with --interactive after
// the list, it hands the terminal to the interactive prompt.
//
// Every positional file is classified before anything runs, so that a typo
// in the last name of a long list cannot leave a machine half set up.
//
// The installation's board scripts exec one another by name, so its
// "sysconfig" directory is on the script search path before anything runs:
// a board script given by its path finds the scripts beside it just as the
// prompt and command strings do.
//
// Invalid options end the program with status 2: a start that did nothing
// the user asked for must not read as a success to the script that ran it.
// For the same reason a list whose run Ctrl-C stopped ends there with the
// status a shell gives a process that SIGINT ended (130), although the run
// command itself succeeded, and so does one that failed after the stop
// (a script that checks an end the stop cut short, a wait for GDB that
// Ctrl-C ended); with --interactive the prompt follows instead.
//
//===----------------------------------------------------------------------===//

#include "vorn/Commands.h"
#include "vorn/GdbServer/GdbServer.h"
#include "vorn/Init.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/Options.h"
#include "vorn/Support/CommandLine/Repl.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Paths.h"
#include "vorn/Support/RunCommands.h"
#include "vorn/Support/Scripting.h"
#include "vorn/Version.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace vorn;

namespace {

cl::opt<bool> Help(cl::category("General"), cl::long_name("help"),
                   cl::short_name('h'), cl::desc("Show help"));
cl::opt<bool> Version(cl::category("General"), cl::long_name("version"),
                      cl::short_name('v'), cl::desc("Print version"));
// A command text is one value: its commas belong to it.
cl::list<std::string> CommandStrings(cl::category("Scripting"),
                                     cl::long_name("run-command-string"),
                                     cl::desc("Execute command <cmd>"),
                                     cl::name("cmd"), cl::whole_values());
cl::list<std::string>
    CommandFiles(cl::category("Scripting"), cl::long_name("run-commands"),
                 cl::desc("Execute <vorn-file> as a vorn-script"),
                 cl::name("vorn-file"));
cl::list<std::string>
    PythonScripts(cl::category("Scripting"), cl::long_name("run-script"),
                  cl::desc("Execute <python-file> as a Python-script"),
                  cl::name("python-file"));
cl::opt<bool>
    Interactive(cl::category("Scripting"), cl::long_name("interactive"),
                cl::short_name('i'),
                cl::desc("After running script files, enter interactive mode"));
cl::list<std::string>
    Files(cl::category("Scripting"), cl::pos(),
          cl::desc("Command files (.vorn, .vs, .vscript) and Python scripts "
                   "(.py), run in the order given"),
          cl::name("file"));

/// One item of the command line to run.
struct Operation {
  enum Kind : int { CommandFile = 0, PythonScript = 1, CommandString = 2 };

  int kind;
  std::string text;
  uint64_t position;
};

constexpr int InvalidOptionsStatus = 2;
constexpr int InterruptedStatus = 128 + SIGINT;

void addAll(std::vector<Operation> &ops, const cl::list<std::string> &values,
            int kind) {
  for (size_t i = 0; i < values.size(); ++i)
    ops.push_back({kind, values[i], values.position(i)});
}

/// The kind a positional file's extension gives it, or -1. Only the last
/// component of the name counts: "dir.d/setup" has no extension.
int kindOfFile(const std::string &name) {
  size_t slash = name.find_last_of('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot == std::string::npos)
    return -1;
  std::string ext = base.substr(dot);
  if (ext == ".vorn" || ext == ".vs" || ext == ".vscript")
    return Operation::CommandFile;
  if (ext == ".py")
    return Operation::PythonScript;
  return -1;
}

int runOperation(const Operation &op) {
  switch (op.kind) {
  case Operation::CommandString: {
    int result = vorn_execCommand(op.text.c_str());
    if (result != 0)
      outs().error() << "'" << op.text << "' has errors\n";
    return result;
  }
  case Operation::CommandFile: {
    int result = vorn_execCommandFile(op.text.c_str());
    if (result != 0)
      outs() << "'" << op.text << "' has errors\n";
    return result;
  }
  case Operation::PythonScript: {
    std::ifstream in(op.text, std::ios::binary);
    if (!in) {
      outs().error() << "could not open '" << op.text << "'\n";
      return -1;
    }
    std::string text((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
    int result = scripting::run(scripting::Python, text, op.text);
    if (result != 0)
      outs() << "'" << op.text << "' has errors\n";
    return result;
  }
  }
  return -1;
}

} // namespace

int main(int argc, char **argv) {
  if (vorn_parseCommandLineOptions(argc, const_cast<const char **>(argv)) !=
      0) {
    errs().error() << "invalid options: "
                   << cl::getCommandLineParser().Failure << "\n";
    vorn_printCommandLineHelp();
    errs().flush();
    return InvalidOptionsStatus;
  }
  // Asked for, the help is the program's output, so that it pages.
  if (Help) {
    cl::getCommandLineParser().printHelp(outs());
    outs().flush();
    return 0;
  }
  if (Version) {
    outs() << vorn_getVersionString() << "\n";
    return 0;
  }

  vorn_initPathSupport(argv[0]);
  vorn_initConfigDirs();

  std::vector<Operation> ops;
  addAll(ops, CommandStrings, Operation::CommandString);
  addAll(ops, CommandFiles, Operation::CommandFile);
  addAll(ops, PythonScripts, Operation::PythonScript);
  for (size_t i = 0; i < Files.size(); ++i) {
    int kind = kindOfFile(Files[i]);
    if (kind < 0) {
      errs().error() << "file '" << Files[i] << "' is of unknown type\n";
      return 1;
    }
    ops.push_back({kind, Files[i], Files.position(i)});
  }
  std::stable_sort(ops.begin(), ops.end(),
                   [](const Operation &a, const Operation &b) {
                     return a.position < b.position;
                   });

  vorn_initSupportLib();
  vorn_initGdbServerLib();
  scripting::init();

  std::string sysconfig = os::path::findResourceDir("sysconfig");
  if (!sysconfig.empty())
    cl::Interpreter::appendPath(sysconfig);

  if (ops.empty()) {
    cl::Repl(argv[0]);
    return 0;
  }
  // A Ctrl-C between two runs of a script ends it as one during a run does.
  holdInterruptsBetweenRuns();
  for (const Operation &op : ops) {
    int result = runOperation(op);
    if (result != 0)
      return runWasInterrupted() ? InterruptedStatus : result;
    if (runWasInterrupted())
      break;
  }
  releaseInterruptsBetweenRuns();
  if (Interactive) {
    cl::Repl(argv[0]);
    return 0;
  }
  return runWasInterrupted() ? InterruptedStatus : 0;
}

//===- SessionCommands.cpp - Quit, exec, echo, help reference, snapshots --===//
//
// Thin commands over the interpreter and the snapshot files: leaving the
// program, running a script file, echoing words, writing the command
// reference and saving or restoring the whole object system. Their work is
// choosing the argument (a named option, else the first positional one) and
// turning service results into messages. The help command itself lives with
// the command registry.
//
// Positional arguments are used only as texts. A number or an object given
// where a path or a word is expected is refused with a message: reading
// its bytes as a C string would be reading garbage.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdError.h"
#include "vorn/Objsys.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/OutStream.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

/// How a path argument was found.
enum class PathSource { Found, Missing, NotText };

/// The first positional argument as a path; NotText for another kind.
PathSource positionalPath(const Positional &positional, const char *&path) {
  if (positional.empty())
    return PathSource::Missing;
  if (!cl::isText(positional.front()))
    return PathSource::NotText;
  path = positional.front().String;
  return path ? PathSource::Found : PathSource::Missing;
}

int notAPath(cl::Interpreter *interp, const char *command) {
  return vorn_raiseCmdError(interp,
                            "%s: positional argument is not a text; expected "
                            "a path",
                            command);
}

/// Runs a script file with the interpreter that runs the command. The
/// option state is cleared first, so a script that calls exec again starts
/// from a clean command object.
class ExecCmd : public cl::Command {
public:
  using cl::Command::Command;

  int run(cl::Interpreter *interp, const Named &named,
          const Positional &positional) override {
    const char *path = cl::textArg(named, "file");
    if (!path || !*path) {
      path = nullptr;
      if (positionalPath(positional, path) == PathSource::NotText)
        return notAPath(interp, "vorn-exec");
    }
    if (!path || !*path)
      return vorn_raiseCmdError(interp, "No file given");
    std::string file = path; // the option texts go with clearOptions
    clearOptions();
    cl::Interpreter &target = interp ? *interp : *cl::Interp;
    return target.readEvalFile(file);
  }
};

/// The snapshot file: option "file", else the first positional argument;
/// null after raising the error, \p missing when neither names one.
const char *snapshotPath(cl::Interpreter *interp, const Named &named,
                         const Positional &positional, const char *command,
                         const char *missing) {
  const char *path = cl::textArg(named, "file");
  if (path)
    return path;
  PathSource source = positionalPath(positional, path);
  if (source == PathSource::NotText) {
    notAPath(interp, command);
    return nullptr;
  }
  if (source == PathSource::Missing) {
    vorn_raiseCmdError(interp, "%s", missing);
    return nullptr;
  }
  return path;
}

int quit(cl::Interpreter *, const Named &, const Positional &) {
  vorn_objsysClear();
  outs().flush();
  errs().flush();
  std::fflush(nullptr);
  std::exit(0);
}

int saveSession(cl::Interpreter *interp, const Named &named,
                const Positional &positional) {
  const char *path = snapshotPath(interp, named, positional, "snapshot-save",
                                  "No valid path provided.");
  if (!path)
    return -1;
  switch (vorn_serialiseJSON(path)) {
  case 0:
    return 0;
  case 1:
    return vorn_raiseCmdError(interp, "Snapshot construction failed.");
  case -1:
    return vorn_raiseCmdError(interp, "Could not open %s for writing.", path);
  default:
    return vorn_raiseCmdError(interp, "Unknown error during snapshot save.");
  }
}

int restore(cl::Interpreter *interp, const Named &named,
            const Positional &positional) {
  const char *path = snapshotPath(interp, named, positional, "snapshot-restore",
                                  "No path specified");
  if (!path)
    return -1;
  int64_t value = 0;
  bool inPlace = cl::intArg(named, "inline", value) && value != 0;
  if (cl::intArg(named, "inplace", value))
    inPlace = value != 0;
  int result = inPlace ? vorn_inlineDeserialiseJSON(path)
                       : vorn_deserialiseJSON(path);
  switch (result) {
  case 0:
    return 0;
  case 1:
    return vorn_raiseCmdError(interp, "Snapshot corrupted.");
  case -1:
    return vorn_raiseCmdError(interp, "Could not open %s for reading.", path);
  default:
    return vorn_raiseCmdError(interp, "Unknown error during snapshot restore.");
  }
}

int generateHelp(cl::Interpreter *, const Named &named, const Positional &) {
  cl::PrintCommandHelpAdoc(cl::textArg(named, "file"));
  return 0;
}

int echo(cl::Interpreter *interp, const Named &, const Positional &positional) {
  if (positional.empty())
    return 0;
  for (const vorn_CmdArg &arg : positional)
    if (!cl::isText(arg))
      return vorn_raiseCmdError(interp, "echo: argument is not a text");
  std::string line;
  for (const vorn_CmdArg &arg : positional) {
    if (arg.String)
      line += arg.String;
    line += ' ';
  }
  line += '\n';
  outs() << line;
  return 0;
}

cl::Command vorn_quit("vorn-quit", {}, quit, "quit vorn",
                      {"quit", "q", "exit"}, {});

ExecCmd ExecC("vorn-exec",
              {cl::Option("file", voCOK_Path, false, "", "", false)},
              "exec vorn command line interface script", {"source", "exec"},
              {});

cl::Command vorn_serialise("snapshot-save",
                           {cl::Option("file", voCOK_Path, false,
                                       "Path to snapshot file to save.", "",
                                       false)},
                           saveSession, "save a snapshot to file",
                           {"serialise", "serialize", "save", "checkpoint",
                            "objsys-serialise", "checkpoint-save"},
                           {});

cl::Command vorn_deserialise(
    "snapshot-restore",
    {cl::Option("file", voCOK_Path, false, "Path of snapshot to restore.", "",
                false),
     cl::Option("inline", voCOK_Int, false, "Alias for inplace.", "", false),
     cl::Option("inplace", voCOK_Int, false,
                "Restore without deleting objects, preserves pointer "
                "integrity for external code.",
                "", false)},
    restore, "reload a snapshot from file",
    {"deserialise", "deserialize", "restore", "objsys-deserialise",
     "checkpoint-restore"},
    {});

cl::Command VornGenerateHelp(
    "vorn-generate-help",
    {cl::Option("file", voCOK_Path, false, "File to write help in.", "",
                false)},
    generateHelp, "generate help document", {}, {});

cl::Command EchoCommand("echo", {}, echo, "Write string to stdout", {}, {});

} // namespace

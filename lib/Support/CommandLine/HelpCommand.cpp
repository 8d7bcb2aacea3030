//===- HelpCommand.cpp - The vorn-help command ----------------------------===//
//
// Help on commands by name or alias, or the list of every registered name
// when no name is given. A name that is no global command may name a class
// command ("object.command" or "Class.command") or a command defined in the
// script language. A name that is none of these is reported and the
// command still succeeds, so that a help line in a script never ends it.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/ClassCommandHelp.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/VscriptCmd.h"
#include "vorn/Support/OutStream.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace cl {

namespace {

/// A script-defined command's help: its parameters, all required.
void scriptCommandHelp(const std::string &name, const VscriptCmd &command) {
  std::vector<Option> options;
  for (const auto &param : command.Parameters)
    options.emplace_back(param.first, param.second, true, "", "", false);
  printCommandHelp(name, "defined in a script with defcmd", options);
}

void helpFor(Interpreter *interp, const std::string &name) {
  if (Command *cmd = Command::findCommand(name.c_str())) {
    cmd->help();
    return;
  }
  size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0)
    if (const CommandMethod *method =
            findClassCommand(name.substr(0, dot), name.substr(dot + 1))) {
      printClassCommandHelp(name, *method);
      return;
    }
  Interpreter &owner = interp ? *interp : *Interp;
  auto script = owner.Commands.find(name);
  if (script != owner.Commands.end()) {
    scriptCommandHelp(name, script->second);
    return;
  }
  errs() << "unknown command '" << name << "'\n";
}

int help(Interpreter *interp, const std::map<std::string, vorn_CmdArg> &named,
         const std::vector<vorn_CmdArg> &positional) {
  // Numbers and objects given positionally name no command; they are
  // skipped.
  for (const vorn_CmdArg &arg : positional)
    if (arg.Type == voCOK_String && arg.String)
      helpFor(interp, arg.String);
  auto option = named.find("command");
  bool byOption = option != named.end() &&
                  option->second.Type == voCOK_String && option->second.String;
  if (byOption)
    helpFor(interp, option->second.String);
  if (positional.empty() && !byOption)
    PrintCommandList();
  return 0;
}

} // namespace

Command vorn_help("vorn-help",
                  {Option("command", voCOK_String, false, "", "", false)}, help,
                  "show vorn help", {"?", "h", "help"}, {});

} // namespace cl
} // namespace vorn

//===- HelpCommand.cpp - The vorn-help command ----------------------------===//
//
// Help on commands by name or alias, or the list of every registered name
// when no name is given. A name that is no command is reported and the
// command still succeeds, so that a help line in a script never ends it.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace cl {

namespace {

void helpFor(const char *name) {
  if (Command *cmd = Command::findCommand(name))
    cmd->help();
  else
    errs() << "unknown command '" << name << "'\n";
}

int help(Interpreter *, const std::map<std::string, vorn_CmdArg> &named,
         const std::vector<vorn_CmdArg> &positional) {
  // Numbers and objects given positionally name no command; they are
  // skipped.
  for (const vorn_CmdArg &arg : positional)
    if (arg.Type == voCOK_String && arg.String)
      helpFor(arg.String);
  auto option = named.find("command");
  bool byOption = option != named.end() &&
                  option->second.Type == voCOK_String && option->second.String;
  if (byOption)
    helpFor(option->second.String);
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

//===- DiagnosticCommands.cpp - The diag-warning and diag-error commands --===//
//
// Let scripts report problems in the same tagged form as the library does.
// The message is the one positional argument; it is passed as an argument
// of "%s", never as the format.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdError.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

namespace vorn {

using cl::Interpreter;
using NamedArgs = std::map<std::string, vorn_CmdArg>;
using PositionalArgs = std::vector<vorn_CmdArg>;

/// The message text, or null when the arguments do not hold exactly one
/// text. A positional argument of another kind has no text to print.
static const char *messageOf(const PositionalArgs &positional) {
  if (positional.size() != 1)
    return nullptr;
  const vorn_CmdArg &arg = positional.front();
  if (arg.Type != voCOK_String && arg.Type != voCOK_Path)
    return nullptr;
  return arg.String;
}

static cl::Command
    DiagWarning("diag-warning", {},
                [](Interpreter *interp, const NamedArgs &,
                   const PositionalArgs &positional) {
                  const char *message = messageOf(positional);
                  if (!message)
                    return vorn_raiseCmdError(interp, "Missing message");
                  vorn_printDiagnosticWarning(nullptr, 0, 0, "%s\n", message);
                  return 0;
                },
                "Emit a diagnostic warning.", {"diag-warn", "warn"},
                {voCOK_String});

static cl::Command
    DiagError("diag-error", {},
              [](Interpreter *interp, const NamedArgs &,
                 const PositionalArgs &positional) {
                const char *message = messageOf(positional);
                if (!message)
                  return vorn_raiseCmdError(interp, "Missing message");
                vorn_printDiagnosticError(nullptr, 0, 0, "%s\n", message);
                return 0;
              },
              "Emit a diagnostic error.", {"diag-err", "err"}, {voCOK_String});

} // namespace vorn

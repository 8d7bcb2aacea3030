//===- ConfigCommands.cpp - Commands that print configuration settings ----===//
//
// One command per value type, each taking key paths as positional words and
// printing "key: value" lines on standard output. They read through the
// plain-function interface, so an absent setting prints the command's
// default (0, "<not set>", nan or false) rather than an error: the commands
// show what the rest of the system would see.
//
//===----------------------------------------------------------------------===//

#include "vorn/Configuration.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include <cmath>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

/// Runs \p print for the key of every positional argument of kind string;
/// other kinds are skipped without a message.
template <class Print> int forEachKey(const Positional &args, Print print) {
  for (const vorn_CmdArg &arg : args)
    if (arg.Type == voCOK_String && arg.String)
      print(arg.String);
  return 0;
}

const char *const Help = "Print configuration entry";

cl::Command ConfigIntCommand(
    "config-int", {},
    [](cl::Interpreter *, const Named &, const Positional &args) {
      return forEachKey(args, [](const char *key) {
        outs() << key << ": "
               << static_cast<long long>(vorn_configGetSigned(key, 0)) << "\n";
      });
    },
    Help, {}, {voCOK_String});

cl::Command ConfigUintCommand("config-uint", {},
                              [](cl::Interpreter *, const Named &,
                                 const Positional &args) {
                                return forEachKey(args, [](const char *key) {
                                  outs() << key << ": "
                                         << static_cast<unsigned long long>(
                                                vorn_configGetUnsigned(key, 0))
                                         << "\n";
                                });
                              },
                              Help, {}, {voCOK_String});

cl::Command ConfigStrCommand(
    "config-str", {},
    [](cl::Interpreter *, const Named &, const Positional &args) {
      return forEachKey(args, [](const char *key) {
        const char *value = vorn_configGetString(key, nullptr);
        outs() << key << ": " << (value ? value : "<not set>") << "\n";
      });
    },
    Help, {}, {voCOK_String});

cl::Command ConfigFloatCommand("config-float", {},
                               [](cl::Interpreter *, const Named &,
                                  const Positional &args) {
                                 return forEachKey(args, [](const char *key) {
                                   outs() << key << ": "
                                          << vorn_configGetDouble(key, NAN)
                                          << "\n";
                                 });
                               },
                               Help, {}, {voCOK_String});

cl::Command ConfigBoolCommand(
    "config-bool", {},
    [](cl::Interpreter *, const Named &, const Positional &args) {
      return forEachKey(args, [](const char *key) {
        outs() << key << ": "
               << (vorn_configGetBool(key, false) ? "true" : "false") << "\n";
      });
    },
    Help, {}, {voCOK_String});

} // namespace

//===- PluginCommands.cpp - Commands that load plug-ins and edit their path ===//
//
// The user's hold on plug-ins: "plugin-load" and "plugin-load-global" hand
// each name or path to the loader, "plugin-append-path", "plugin-remove-path"
// and "plugin-show-paths" edit and show the search path. The loader logs its
// own warnings and errors; these bodies add the explanation a user at the
// prompt needs and keep going, so that one bad name in a set-up script does
// not hide the state of the others. Every body returns 0.
//
//===----------------------------------------------------------------------===//

#include "vorn/Plugin.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/OutStream.h"

#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

/// True for an argument that carries a name or path text. Another kind is
/// reported rather than guessed at: a number or an object is never what a
/// user means by a library name or a directory.
bool textOrComplain(const char *command, const vorn_CmdArg &arg) {
  if (cl::isText(arg))
    return true;
  errs() << command << ": argument is not a text; expected a name or path\n";
  return false;
}

void explainResult(const char *name, int result) {
  std::string text = name ? name : "";
  if (result == 0)
    return;
  if (result == 1) {
    errs() << (std::string("Plugin '") + text +
               " was already successfully loaded '\n\n");
    return;
  }
  // One write, so that the explanation is not interleaved with other output.
  errs() << (std::string("Could not load plugin '") + text + "'\n\n" +
             "Either the plugin was not found as it does not exist, or" +
             " there is\n" +
             "an issue with your plugin and/or linker paths.\n\n" +
             "To address the plugin-paths use the 'plugin-append-path' "
             "command.\n\n" +
             "If this was not the case, then your plugin may be linked to "
             "some\n" +
             "library, which is not located in the system ld-paths.\n\n" +
             "To address that issues, you need to either build your plugin "
             "with\n" +
             "RPATH or RUNPATH set. Or you need to set LD_LIBRARY_PATH.\n");
}

int loadEach(const char *command, int (*load)(const char *),
             const Positional &args) {
  for (const vorn_CmdArg &arg : args)
    if (textOrComplain(command, arg))
      explainResult(arg.String, load(arg.String)); // null gives -1
  return 0;
}

cl::Command plugin_load(
    "plugin-load", {},
    [](cl::Interpreter *, const Named &, const Positional &args) {
      return loadEach("plugin-load", vorn_loadPlugin, args);
    },
    "load plugin into vorn", {"import"}, {});

cl::Command PluginLoadGlobalCmd(
    "plugin-load-global", {},
    [](cl::Interpreter *, const Named &, const Positional &args) {
      return loadEach("plugin-load-global", vorn_loadPluginGlobal, args);
    },
    "load plugin into vorn making symbols available globally",
    {"import-global"}, {});

cl::Command plugin_append_path(
    "plugin-append-path", {},
    [](cl::Interpreter *, const Named &, const Positional &args) {
      for (const vorn_CmdArg &arg : args)
        if (textOrComplain("plugin-append-path", arg) && arg.String)
          vorn_pluginPathAppend(arg.String);
      return 0;
    },
    "add plugin path", {}, {});

cl::Command plugin_remove_path(
    "plugin-remove-path", {},
    [](cl::Interpreter *, const Named &, const Positional &args) {
      for (const vorn_CmdArg &arg : args)
        if (textOrComplain("plugin-remove-path", arg) && arg.String)
          vorn_pluginPathRemove(arg.String);
      return 0;
    },
    "remove plugin path", {}, {});

cl::Command plugin_show_path(
    "plugin-show-paths", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      vorn_pluginPathPrint();
      return 0;
    },
    "show plugin paths", {}, {});

} // namespace

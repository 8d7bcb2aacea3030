//===- PluginCommandsTest.cpp - Loading plug-ins and editing their path ---===//
//
// The commands run on the process-wide loader, as they do in the program.
// Each test copies the test plug-ins (built in plugins/ beside this
// executable) into a fresh directory under load names no other test uses,
// so every load is a first load unless the test makes it a second one.
// The loader's own log messages are collected apart from the commands'
// texts on the error stream.
//
//===----------------------------------------------------------------------===//

#include "vorn/Configuration.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/PluginManager.h"

#include "../CommandTestSupport.h"
#include "../TempDir.h"
#include "../LogRecorder.h"
#include "../TestPluginPaths.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vorn;
using vorn::cmdtest::CommandOutcome;
using vorn::cmdtest::runCommand;
using namespace vorn::test;
using vorn::test::EnvScope;
using vorn::test::TempDir;

namespace plugin_commands_test {
namespace {

// Compared character by character as the tail of each load failure, so a change to the command's
// wording has to be repeated here.
const std::string Explanation =
    "Either the plugin was not found as it does not exist, or there is\n"
    "an issue with your plugin and/or linker paths.\n\n"
    "To address the plugin-paths use the 'plugin-append-path' command.\n\n"
    "If this was not the case, then your plugin may be linked to some\n"
    "library, which is not located in the system ld-paths.\n\n"
    "To address that issues, you need to either build your plugin with\n"
    "RPATH or RUNPATH set. Or you need to set LD_LIBRARY_PATH.\n";

// Takes the argument as the user gave it, not a resolved library name: a failed
// "VornCmdNoSuchPlugin" is reported under just that text.
std::string couldNotLoad(const std::string &text) {
  return "Could not load plugin '" + text + "'\n\n" + Explanation;
}

// The quotes enclose the whole clause and not just the name, so "CmdTwice" gives "Plugin 'CmdTwice
// was already successfully loaded '" and a blank line. The tests compare this exactly.
std::string alreadyLoaded(const std::string &text) {
  return "Plugin '" + text + " was already successfully loaded '\n\n";
}

// The argument borrows the string's characters, so the string passed in has to outlive every use
// of the result.
vorn_CmdArg textArg(const std::string &text) {
  vorn_CmdArg arg = {};
  arg.Type = voCOK_String;
  arg.String = text.c_str();
  return arg;
}

class PluginCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Without the built plug-ins each load would fail for the wrong reason, so the test stops here
    // and names the file it expected.
    ASSERT_TRUE(std::filesystem::exists(testDevLib()))
        << "the test plug-ins are not built: " << testDevLib();
    // The first configuration read reports the missing file of the test
    // HOME; have it happen before any output is captured.
    vorn_configGetBool("plugins/loader/debug", false);
    // From here on the logger holds the address of this fixture's Messages, which is why TearDown
    // has to install another sink before the fixture is destroyed.
    vorn_logSetAdvancedFunc(record, &Messages);
  }
  void TearDown() override { vorn_logSetDefaultFile(stdout); }

  /// Runs global command \p name with the arguments as the interpreter
  /// passes them and collects both console streams.
  CommandOutcome run(const char *name, const std::vector<vorn_CmdArg> &args) {
    // The arguments go in as positional ones; there is no interpreter and the list of named
    // arguments is empty.
    return runCommand(nullptr, name, {}, args);
  }

  // Converts each text to a string argument. The arguments point into the caller's strings, which
  // live until the call returns. An empty list has to be written with its full type, since bare
  // braces would fit both overloads.
  CommandOutcome run(const char *name, const std::vector<std::string> &texts) {
    std::vector<vorn_CmdArg> args;
    for (const std::string &text : texts)
      args.push_back(textArg(text));
    return run(name, args);
  }

  /// The plug-in path as "plugin-show-paths" prints it, one entry a line.
  std::vector<std::string> shownPath() {
    CommandOutcome shown = run("plugin-show-paths", std::vector<std::string>{});
    EXPECT_EQ(shown.Status, 0);
    EXPECT_EQ(shown.Err, "");
    std::vector<std::string> entries;
    size_t at = 0;
    // Walks the output line by line. Empty output gives an empty list, and a last line without a
    // newline is still taken, since the search then returns npos and the substring runs to the
    // end.
    while (at < shown.Out.size()) {
      size_t end = shown.Out.find('\n', at);
      std::string line = shown.Out.substr(at, end - at);
      // Every entry is indented by two spaces, which are stripped so that the result can be
      // compared with plain directory names.
      EXPECT_EQ(line.rfind("  ", 0), 0u) << line;
      entries.push_back(line.substr(2));
      if (end == std::string::npos)
        break;
      at = end + 1;
    }
    return entries;
  }

  // Keeps the order in which the messages arrived.
  std::vector<std::string> texts(vorn_LogLevel level) const {
    std::vector<std::string> result;
    for (const Message &m : Messages)
      if (m.Level == level)
        result.push_back(m.Text);
    return result;
  }

  std::vector<Message> Messages;
  // As a member it takes effect before SetUp reads the loader's debug setting and lasts until
  // after TearDown.
  EnvScope NoDebug{"VORN_DEBUG_PLUGIN_LOADER", nullptr};
};

/// Entries of \p path after the first \p before, the ones a test added.
std::vector<std::string> added(const std::vector<std::string> &path,
                               size_t before) {
  // The path may not be shorter than it was at the start, or the range would begin past its end.
  // The tests take the earlier length before they append, and new entries go to the back.
  return std::vector<std::string>(path.begin() + long(before), path.end());
}

TEST_F(PluginCommandsTest, CommandsAreRegisteredUnderTheirNamesAndAliases) {
  struct Case {
    const char *Name;
    const char *Alias;
    const char *Help;
  } cases[] = {
      {"plugin-load", "import", "load plugin into vorn"},
      {"plugin-load-global", "import-global",
       "load plugin into vorn making symbols available globally"},
      {"plugin-append-path", nullptr, "add plugin path"},
      {"plugin-remove-path", nullptr, "remove plugin path"},
      {"plugin-show-paths", nullptr, "show plugin paths"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    cl::Command *command = cl::Command::findCommand(c.Name);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getDescription(), c.Help);
    // The commands declare neither named nor positional options, so they have to check the type of
    // each argument themselves.
    EXPECT_TRUE(command->getOptions().empty());
    EXPECT_TRUE(command->getPosOptTypes().empty());
    if (c.Alias) {
      // The alias must lead to the very same command object, not to a second one with equal
      // contents.
      EXPECT_EQ(cl::Command::findCommand(c.Alias), command);
      EXPECT_EQ(command->getAliases(), std::vector<std::string>{c.Alias});
    } else {
      EXPECT_TRUE(command->getAliases().empty());
    }
  }
}

TEST_F(PluginCommandsTest, LoadWithoutArgumentsDoesNothing) {
  for (const char *name : {"plugin-load", "plugin-load-global"}) {
    SCOPED_TRACE(name);
    // The loader is shared by the whole process and may hold plug-ins from earlier tests, so the
    // count is compared with its earlier value and not with 0.
    size_t loaded = objsys::getLoadedPlugins().size();
    CommandOutcome result = run(name, std::vector<std::string>{});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(objsys::getLoadedPlugins().size(), loaded);
  }
}

TEST_F(PluginCommandsTest, AFailedLoadIsExplainedAndTheOthersStillLoad) {
  TempDir dir;
  std::string first = installPlugin(testDevLib(), dir.path(), "libVORNCmdFirst.so");
  std::string third = installPlugin(testDevLib(), dir.path(), "libVORNCmdThird.so");
  std::string missing = dir.path() + "/libVORNCmdMissing.so";
  // The counter runs on across tests, so only its growth can be checked.
  int before = testDevInits();

  CommandOutcome result = run("plugin-load", {first, missing, third});
  EXPECT_EQ(result.Status, 0);
  // An exact match: the missing file is explained once and the two good ones add no text of their
  // own.
  EXPECT_EQ(result.Err, couldNotLoad(missing));
  // Two copies of one library under different file names count as two plug-ins, and each is
  // initialised.
  EXPECT_EQ(testDevInits(), before + 2);
  EXPECT_EQ(objsys::getLoadedPlugins().count(first), 1u);
  EXPECT_EQ(objsys::getLoadedPlugins().count(third), 1u);
  // The loader reports the dynamic loader's reason itself.
  EXPECT_EQ(texts(voLL_Error).size(), 1u);
}

TEST_F(PluginCommandsTest, LoadFailuresOfEveryKindKeepStatusZero) {
  TempDir dir;
  // This library can be found but has no init function, the second way to fail beside a name that
  // can't be found at all.
  std::string noInit = installPlugin(noInitLib(), dir.path(), "libVORNCmdNoInit.so");
  struct Case {
    const char *Command;
    std::string Text;
  } cases[] = {
      {"plugin-load", "VornCmdNoSuchPlugin"},
      {"plugin-load-global", "VornCmdNoSuchPlugin"},
      {"import", noInit},
      {"import-global", noInit},
  };
  // The same file without an init function is tried twice, by "import" and then by
  // "import-global". The second attempt must again report a failed load and not an already loaded
  // plug-in, so a failure may not be recorded as loaded.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Command) + " " + c.Text);
    CommandOutcome result = run(c.Command, {c.Text});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, couldNotLoad(c.Text));
    EXPECT_EQ(result.Out, "");
  }
}

TEST_F(PluginCommandsTest, LoadingTwiceSaysSoAndLeavesTheClassAlone) {
  TempDir dir;
  installPlugin(testDevLib(), dir.path(), "libVORNCmdTwice.so");
  // Lets the short name "CmdTwice" be resolved to libVORNCmdTwice.so in this directory.
  vorn_pluginPathAppend(dir.path().c_str());
  int before = testDevInits();

  CommandOutcome first = run("plugin-load", {"CmdTwice"});
  EXPECT_EQ(first.Status, 0);
  EXPECT_EQ(first.Err, "");
  vorn_Class *cls = vorn_classForName("TestDev");
  ASSERT_NE(cls, nullptr);

  CommandOutcome second = run("import", {"CmdTwice"});
  EXPECT_EQ(second.Status, 0);
  EXPECT_EQ(second.Err, alreadyLoaded("CmdTwice"));
  EXPECT_EQ(testDevInits(), before + 1);
  // An unchanged pointer, together with the init count, shows that the second load did not
  // register the class again.
  EXPECT_EQ(vorn_classForName("TestDev"), cls);

  // The same library under its path is the same plug-in.
  std::string path = dir.path() + "/libVORNCmdTwice.so";
  CommandOutcome third = run("plugin-load-global", {path});
  EXPECT_EQ(third.Status, 0);
  // The message repeats the path as typed, although the plug-in was first loaded by its short
  // name.
  EXPECT_EQ(third.Err, alreadyLoaded(path));
  EXPECT_EQ(testDevInits(), before + 1);

  // The path list outlives the test, so the directory has to be taken off again by hand.
  vorn_pluginPathRemove(dir.path().c_str());
}

// Where the symbols go is seen in the process's global scope; a child
// process keeps this scope clean for the other tests.
TEST_F(PluginCommandsTest, GlobalLoadMakesTheSymbolsVisibleAndLoadDoesNot) {
  struct Case {
    const char *Command;
    const char *File;
    bool Global;
  } cases[] = {
      {"plugin-load", "libVORNCmdLocal.so", false},
      {"plugin-load-global", "libVORNCmdGlobal.so", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    TempDir dir;
    std::string file = installPlugin(testDevLib(), dir.path(), c.File);
    // The child's exit code names the step that failed: 3 for the command's status, 4 if the
    // library is not resident, 5 if its visibility is wrong. Since a failed load still returns
    // status 0, code 4 is what catches it. RTLD_NOLOAD yields a handle without loading anything,
    // and comparing the two addresses keeps another plug-in's vorn_pluginInit from passing for
    // this one. _Exit skips the parent's cleanup code in the child.
    EXPECT_EXIT(
        {
          if (run(c.Command, {file}).Status != 0)
            std::_Exit(3);
          void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
          if (!handle)
            std::_Exit(4);
          bool visible = dlsym(RTLD_DEFAULT, "vorn_pluginInit") ==
                         dlsym(handle, "vorn_pluginInit");
          std::_Exit(visible == c.Global ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(PluginCommandsTest, AppendSplitsButRemoveTakesTheWholeText) {
  TempDir one, two;
  std::string joined = one.path() + ":" + two.path();
  // The list may already hold entries, so the tests look at what follows this position.
  size_t before = shownPath().size();

  EXPECT_EQ(run("plugin-append-path", {joined}).Status, 0);
  EXPECT_EQ(added(shownPath(), before),
            (std::vector<std::string>{one.path(), two.path()}));
  // Both directories exist, so appending them gives no cause for a warning.
  EXPECT_TRUE(texts(voLL_Warning).empty());

  // Removal does not split at the colon: the joined text is looked up as one entry, matches none,
  // and both directories stay.
  EXPECT_EQ(run("plugin-remove-path", {joined}).Status, 0);
  EXPECT_EQ(added(shownPath(), before),
            (std::vector<std::string>{one.path(), two.path()}));

  EXPECT_EQ(run("plugin-remove-path", {one.path()}).Status, 0);
  EXPECT_EQ(added(shownPath(), before), std::vector<std::string>{two.path()});

  EXPECT_EQ(run("plugin-remove-path", {two.path()}).Status, 0);
  EXPECT_EQ(shownPath().size(), before);
}

TEST_F(PluginCommandsTest, MissingDirectoryIsAddedWithAWarning) {
  TempDir dir;
  std::string missing = dir.path() + "/not-there";
  size_t before = shownPath().size();

  CommandOutcome result = run("plugin-append-path", {missing});
  EXPECT_EQ(result.Status, 0);
  EXPECT_EQ(texts(voLL_Warning),
            std::vector<std::string>{"Adding non-existant directory '" +
                                     missing + "' to plugin-path"});
  // The warning does not stop the directory from being added.
  EXPECT_EQ(added(shownPath(), before), std::vector<std::string>{missing});

  run("plugin-remove-path", {missing});
  EXPECT_EQ(shownPath().size(), before);
}

TEST_F(PluginCommandsTest, OneRemoveTakesEveryCopyOfAnEntry) {
  TempDir dir, other;
  size_t before = shownPath().size();

  // Several arguments are handled in order, each as a list of its own.
  EXPECT_EQ(run("plugin-append-path", {dir.path(), other.path(), dir.path()})
                .Status,
            0);
  EXPECT_EQ(added(shownPath(), before),
            (std::vector<std::string>{dir.path(), other.path(), dir.path()}));

  EXPECT_EQ(run("plugin-remove-path", {dir.path()}).Status, 0);
  // Both copies are gone after a single call, and the entry that stood between them keeps its
  // place in the list.
  EXPECT_EQ(added(shownPath(), before), std::vector<std::string>{other.path()});

  // Removing what is not there changes nothing.
  EXPECT_EQ(run("plugin-remove-path", {dir.path()}).Status, 0);
  EXPECT_EQ(added(shownPath(), before), std::vector<std::string>{other.path()});
  run("plugin-remove-path", {other.path()});
}

TEST_F(PluginCommandsTest, ArgumentsThatAreNoTextsAreReportedAndSkipped) {
  TempDir dir;
  std::string file = installPlugin(testDevLib(), dir.path(), "libVORNCmdAfter.so");
  vorn_CmdArg number = {};
  number.Type = voCOK_Int;
  number.Integer = 42;

  // The number comes first, so the plug-in behind it loads only if the command goes on after a bad
  // argument.
  CommandOutcome load = run("plugin-load", {number, textArg(file)});
  EXPECT_EQ(load.Status, 0);
  EXPECT_EQ(load.Err,
            "plugin-load: argument is not a text; expected a name or path\n");
  EXPECT_EQ(objsys::getLoadedPlugins().count(file), 1u);

  size_t before = shownPath().size();
  for (const char *name : {"plugin-append-path", "plugin-remove-path"}) {
    SCOPED_TRACE(name);
    // The message starts with the name of the command that ran, and the path list keeps its
    // length.
    CommandOutcome result = run(name, {number});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, std::string(name) +
                              ": argument is not a text; expected a name "
                              "or path\n");
    EXPECT_EQ(shownPath().size(), before);
  }
}

} // namespace
} // namespace plugin_commands_test

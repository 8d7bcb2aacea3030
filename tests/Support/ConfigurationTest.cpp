//===- ConfigurationTest.cpp - The settings file and its lookups ----------===//
//
// Key walking is tested on instances made from files of the test's own. The
// process-wide store is loaded once per process, so what depends on the
// first lookup runs in a child process (a death test) that prepares its
// HOME before that lookup.
//
//===----------------------------------------------------------------------===//

#include "vorn/Configuration.h"

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

using namespace vorn;

namespace {

std::string homePath(const std::string &name) {
  return std::string(std::getenv("HOME")) + "/" + name;
}

std::string writeFile(const std::string &name, const char *text) {
  std::string path = homePath(name);
  std::ofstream(path) << text;
  return path;
}

/// Makes HOME/.config/vorn/config.yaml with \p text.
void writeUserConfig(const char *text) {
  std::string dir = homePath(".config/vorn");
  ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
  std::ofstream(dir + "/config.yaml") << text;
}

/// What \p body writes on standard error, without colour sequences.
std::string stderrOf(const std::function<void()> &body) {
  bool noColor = NoColor.Value;
  NoColor.Value = true;
  errs().flush();
  testing::internal::CaptureStderr();
  body();
  errs().flush();
  NoColor.Value = noColor;
  return testing::internal::GetCapturedStderr();
}

std::string stdoutOf(const std::function<void()> &body) {
  outs().flush();
  fflush(stdout);
  testing::internal::CaptureStdout();
  body();
  outs().flush();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

size_t count(const std::string &text, const std::string &needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + 1))
    ++n;
  return n;
}

const char *const Settings = "logging:\n"
                             "  stderr: true\n"
                             "  level: 3\n"
                             "plugins:\n"
                             "  loader:\n"
                             "    debug: yes\n"
                             "limits:\n"
                             "  count: 42\n"
                             "  offset: -7\n"
                             "  ratio: 2.5\n"
                             "  hex: 0x10\n"
                             "name: vorn\n"
                             "empty:\n"
                             "list: [1, 2]\n"
                             "a/b: slash\n";

TEST(ConfigurationTest, KeyWalking) {
  std::string path = writeFile("walk.yaml", Settings);
  Configuration conf(path);
  struct Case {
    const char *Key;
    std::optional<bool> Bool;
    std::optional<std::string> String;
  };
  const Case cases[] = {
      {"logging/stderr", true, "true"},
      {"plugins/loader/debug", true, "yes"},
      {"name", std::nullopt, "vorn"},
      // A map at the end of the path.
      {"logging", std::nullopt, std::nullopt},
      {"plugins/loader", std::nullopt, std::nullopt},
      // A scalar in the path.
      {"logging/stderr/more", std::nullopt, std::nullopt},
      {"name/x", std::nullopt, std::nullopt},
      // Missing keys, at the top and below.
      {"missing", std::nullopt, std::nullopt},
      {"missing/stderr", std::nullopt, std::nullopt},
      {"logging/missing", std::nullopt, std::nullopt},
      // Empty parts are keys of their own.
      {"logging/", std::nullopt, std::nullopt},
      {"/logging/stderr", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      // Null and sequence values, and a step into a sequence.
      {"empty", std::nullopt, std::nullopt},
      {"list", std::nullopt, std::nullopt},
      {"list/0", std::nullopt, std::nullopt},
      // A slash always splits the key.
      {"a/b", std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Key);
    EXPECT_EQ(conf.getBool(c.Key), c.Bool);
    EXPECT_EQ(conf.getString(c.Key), c.String);
  }
  // Lookups leave the document as it was: a missing key stays missing.
  EXPECT_FALSE(conf.getString("logging/missing"));
  EXPECT_EQ(conf.getString("logging/stderr"), "true");
}

TEST(ConfigurationTest, Conversions) {
  std::string path = writeFile("numbers.yaml", Settings);
  Configuration conf(path);
  EXPECT_EQ(conf.getUnsigned("limits/count"), 42u);
  EXPECT_EQ(conf.getSigned("limits/count"), 42);
  EXPECT_EQ(conf.getDouble("limits/count"), 42.0);
  EXPECT_EQ(conf.getSigned("limits/offset"), -7);
  EXPECT_FALSE(conf.getUnsigned("limits/offset"));
  EXPECT_EQ(conf.getDouble("limits/ratio"), 2.5);
  EXPECT_FALSE(conf.getSigned("limits/ratio"));
  EXPECT_EQ(conf.getUnsigned("limits/hex"), 16u);
  EXPECT_FALSE(conf.getSigned("name"));
  EXPECT_FALSE(conf.getBool("limits/count"));
  EXPECT_FALSE(conf.getUnsigned("logging"));
}

TEST(ConfigurationTest, ScalarWhereAMapIsExpected) {
  Configuration conf(writeFile("scalar.yaml", "logging: true\n"));
  EXPECT_FALSE(conf.getBool("logging/stderr"));
  EXPECT_EQ(conf.getBool("logging"), true);
}

TEST(ConfigurationTest, LoadFailuresLeaveEverythingAbsent) {
  struct Case {
    const char *What;
    std::string Path;
    const char *Message;
  };
  const Case cases[] = {
      {"missing file", homePath("nowhere/config.yaml"), "Could not open "},
      {"malformed", writeFile("bad.yaml", "logging: [unclosed\n  stderr: {\n"),
       "Could not parse "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    std::unique_ptr<Configuration> conf;
    std::string message =
        stderrOf([&] { conf = std::make_unique<Configuration>(c.Path); });
    EXPECT_EQ(message, "error: " + std::string(c.Message) + c.Path + "\n");
    EXPECT_FALSE(conf->getBool("logging/stderr"));
    EXPECT_FALSE(conf->getString(""));
  }
}

TEST(ConfigurationTest, CommandsForAbsentSettings) {
  // The store of this process has no file (HOME is an empty directory).
  vorn_CmdArg key{};
  key.Type = voCOK_String;
  key.String = "no/such";
  vorn_CmdArg other{};
  other.Type = voCOK_Int;
  other.Integer = 5;
  struct Case {
    const char *Command;
    const char *Output;
  };
  const Case cases[] = {
      {"config-int", "no/such: 0\n"},
      {"config-uint", "no/such: 0\n"},
      {"config-str", "no/such: <not set>\n"},
      {"config-float", "no/such: nan\n"},
      {"config-bool", "no/such: false\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    cl::Command *command = cl::Command::findCommand(c.Command);
    ASSERT_NE(command, nullptr);
    int result = -2;
    EXPECT_EQ(stdoutOf([&] {
                result = command->invoke(nullptr, {}, {key, other, key});
              }),
              std::string(c.Output) + c.Output);
    EXPECT_EQ(result, 0);
  }
}

//===----------------------------------------------------------------------===//
// The process-wide store, in child processes
//===----------------------------------------------------------------------===//

TEST(ConfigurationDeathTest, UserFileIsReadThroughThePlainInterface) {
  writeUserConfig(Settings);
  EXPECT_EXIT(
      {
        bool ok = vorn_configGetBool("logging/stderr", false) &&
                  vorn_configGetBool("logging/stderr", true) &&
                  vorn_configGetBool("logging", true) &&
                  !vorn_configGetBool("logging", false) &&
                  vorn_configGetUnsigned("limits/count", 0) == 42 &&
                  vorn_configGetSigned("limits/offset", 0) == -7 &&
                  vorn_configGetDouble("limits/ratio", 0) == 2.5 &&
                  std::isnan(vorn_configGetDouble("missing", NAN));
        const char *def = "default";
        ok = ok && vorn_configGetString("missing", def) == def &&
             vorn_configGetString("missing", nullptr) == nullptr &&
             std::string(vorn_configGetString("name", def)) == "vorn";
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ConfigurationDeathTest, ConfigFileOptionWins) {
  writeUserConfig("name: home\n");
  std::string other = writeFile("other.yaml", "name: other\n");
  EXPECT_EXIT(
      {
        ConfigPath.Value = other;
        std::exit(std::string(vorn_configGetString("name", "")) == "other" ? 0
                                                                           : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ConfigurationDeathTest, CommandsPrintSettings) {
  writeUserConfig(Settings);
  EXPECT_EXIT(
      {
        auto run = [](const char *name, const char *keyText) {
          vorn_CmdArg key{};
          key.Type = voCOK_String;
          key.String = keyText;
          cl::Command::findCommand(name)->invoke(nullptr, {}, {key});
        };
        std::string out = stdoutOf([&] {
          run("config-int", "limits/offset");
          run("config-uint", "limits/count");
          run("config-str", "name");
          run("config-float", "limits/ratio");
          run("config-bool", "logging/stderr");
        });
        std::exit(out == "limits/offset: -7\nlimits/count: 42\nname: vorn\n"
                         "limits/ratio: 2.50\nlogging/stderr: true\n"
                      ? 0
                      : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ConfigurationDeathTest, MissingFileIsReportedOnce) {
  EXPECT_EXIT(
      {
        std::string message = stderrOf([] {
          vorn_configGetBool("logging/stderr", false);
          vorn_configGetBool("plugins/loader/debug", false);
          vorn_configGetString("name", nullptr);
        });
        std::string expected =
            "error: Could not open " + Configuration::getDefaultPath() + "\n";
        std::exit(message == expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ConfigurationDeathTest, TwoThreadsLoadTheFileOnce) {
  EXPECT_EXIT(
      {
        std::atomic<int> ready{0};
        std::atomic<int> defaults{0};
        std::string message = stderrOf([&] {
          auto ask = [&] {
            ++ready;
            while (ready < 2)
              ;
            if (vorn_configGetBool("logging/stderr", true))
              ++defaults;
          };
          std::thread first(ask), second(ask);
          first.join();
          second.join();
        });
        std::exit(count(message, "Could not open ") == 1 && defaults == 2 ? 0
                                                                          : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ConfigurationDeathTest, StringBufferBelongsToTheThread) {
  writeUserConfig("first: one\nsecond: two\n");
  EXPECT_EXIT(
      {
        const char *mine = vorn_configGetString("first", nullptr);
        const char *theirs = nullptr;
        std::thread other(
            [&] { theirs = vorn_configGetString("second", nullptr); });
        other.join();
        bool ok = mine && theirs && mine != theirs &&
                  std::string(mine) == "one" && std::string(theirs) == "two";
        // An absent setting leaves the buffer as it was.
        ok = ok && vorn_configGetString("missing", "x")[0] == 'x' &&
             std::string(mine) == "one";
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace

//===- PathsTest.cpp - Installation discovery, user directories, version --===//

#include "vorn/Support/Paths.h"

#include "vorn/Init.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Version.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

using namespace vorn;
namespace path = vorn::os::path;
using ::testing::ElementsAre;
using vorn::test::EnvScope;
using vorn::test::permissions;
using vorn::test::TempDir;

namespace {

/// A fake installation below a fresh directory, an empty prefix list and
/// no debug switches. The prefix list is restored afterwards.
class PathsTest : public ::testing::Test {
protected:
  // Builds files that the lookups should find next to ones they should reject, such as a program
  // without execute bits. The prefix list is shared by the whole process, so it is saved before it
  // is emptied.
  void SetUp() override {
    Saved = path::getPaths();
    path::getPaths().clear();
    Install = Dir.makeDir("inst");
    Dir.write("inst/bin/vorn", "#!/bin/sh\n", 0755);
    Dir.write("inst/bin/notexec", "", 0644);
    Dir.makeDir("inst/lib");
    Dir.makeDir("inst/share/vorn/sysconfig");
    Dir.makeDir("inst/share/vorn/wrappers/Python");
    Dir.write("inst/libexec/vorn/ttyview", "#!/bin/sh\n", 0755);
    Dir.write("inst/libexec/vorn/data.txt", "data", 0644);
    Dir.makeDir("inst/libexec/vorn/subdir");
    // A link to a device is neither a regular file nor a directory, which lets a test show that
    // the plain file lookup refuses directories but takes other kinds.
    ASSERT_EQ(
        ::symlink("/dev/null", (Install + "/libexec/vorn/device").c_str()), 0);
  }
  void TearDown() override { path::getPaths() = Saved; }

  /// Runs \p action and returns what it wrote on standard error.
  template <typename Action> static std::string stderrOf(Action action) {
    ::testing::internal::CaptureStderr();
    // The stream must be flushed before the capture ends, or text still held in it would be
    // missing from the result.
    action();
    errs().flush();
    return ::testing::internal::GetCapturedStderr();
  }

  TempDir Dir;
  std::string Install;
  // Null removes the variable. An empty value would not do, as the switches react to being set at
  // all: tests below turn them on with "".
  EnvScope NoTrace{"VORN_DEBUG_PATH_DISCOVERY", nullptr};
  EnvScope NoBuild{"VORN_DEBUG_BUILD", nullptr};

private:
  // Holds the process-wide list between SetUp and TearDown, so that tests elsewhere see the
  // prefixes they had.
  std::vector<std::string> Saved;
};

TEST_F(PathsTest, DiscoveryFromTheProgramPath) {
  std::string bin = Install + "/bin";
  // A name with a slash is used directly, without searching PATH. The prefix is its directory with
  // "/.." appended and is not simplified, so the results below keep the "bin/.." part.
  path::addInstallPathForCommand((bin + "/vorn").c_str());
  // The rows below all rest on this prefix, so the test stops here if it is wrong.
  ASSERT_THAT(path::getPaths(), ElementsAre(bin + "/.."));

  struct Case {
    const char *what;
    // The lookups run while the table is being built, before the first check. A lookup that fails
    // gives an empty string. The file data.txt shows the difference between two of them: without
    // execute bits it is no support tool, but it is found as a file.
    std::string found, expected;
  } cases[] = {
      {"lib", path::getLibDir(), bin + "/../lib"},
      {"tool", path::findTool("vorn"), bin + "/../bin/vorn"},
      {"tool without x bit", path::findTool("notexec"), ""},
      {"missing tool", path::findTool("absent"), ""},
      {"resource", path::findResourceDir("sysconfig"),
       bin + "/../share/vorn/sysconfig"},
      {"missing resource", path::findResourceDir("components"), ""},
      {"wrapper", path::findWrapperDir("Python"),
       bin + "/../share/vorn/wrappers/Python"},
      {"missing wrapper", path::findWrapperDir("Lua"), ""},
      {"support tool", path::findSupportTool("ttyview"),
       bin + "/../libexec/vorn/ttyview"},
      {"data is no support tool", path::findSupportTool("data.txt"), ""},
      {"data file", path::findFileInSupportTool("data.txt"),
       bin + "/../libexec/vorn/data.txt"},
      {"device file", path::findFileInSupportTool("device"),
       bin + "/../libexec/vorn/device"},
      {"directory is no file", path::findFileInSupportTool("subdir"), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.found, c.expected);
  }

  ::testing::internal::CaptureStdout();
  path::printPaths();
  // Needed before the capture is read, as the paths may still be held in the stream.
  outs().flush();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), bin + "/..\n");
}

TEST_F(PathsTest, LookupsNeedTheExecuteBits) {
  std::string bin = Install + "/bin";
  path::addInstallPathForCommand((bin + "/vorn").c_str());
  ::chmod((Install + "/lib").c_str(), 0600);
  // With mode 0600 the directory exists but cannot be entered, so it does not count as an
  // installed one. The path helper is stricter here than fs::isDir, which looks at the type alone.
  EXPECT_EQ(path::getLibDir(), "");
  EXPECT_FALSE(path::isDirectory(Install + "/lib"));
  EXPECT_TRUE(fs::isDir(Install + "/lib"));
  ::chmod((Install + "/lib").c_str(), 0700);
  // The same prefix works again once the bits are back, so a failed lookup is not remembered.
  EXPECT_EQ(path::getLibDir(), bin + "/../lib");

  struct Case {
    std::string path;
    // The two answers exclude each other: a directory with execute bits is still no executable,
    // and a missing path is neither.
    bool executable, directory;
  } cases[] = {
      {bin + "/vorn", true, false},
      {bin + "/notexec", false, false},
      {bin, false, true},
      {Dir / "missing", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path::isExecutable(c.path), c.executable);
    EXPECT_EQ(path::isDirectory(c.path), c.directory);
  }
}

TEST_F(PathsTest, DiscoveryFromPathTakesEveryDirectoryThatHoldsTheProgram) {
  std::string bin = Install + "/bin";
  std::string other = Dir.makeDir("other/bin");
  // Four entries: one without the program, the installation, an empty one and the installation
  // again. The empty entry is probed as "/vorn", not as the working directory.
  std::string searchPath = other + ":" + bin + "::" + bin;
  EnvScope pathVar("PATH", searchPath.c_str());
  std::string debug;
  {
    // An empty value is enough to turn the trace on. The block ends it before the library lookup
    // below, which would otherwise write trace lines too.
    EnvScope trace("VORN_DEBUG_PATH_DISCOVERY", "");
    debug = stderrOf([] { path::addInstallPathForCommand("vorn"); });
  }
  // The search goes on after a hit and duplicates are kept, so the directory listed twice gives
  // two equal prefixes.
  EXPECT_THAT(path::getPaths(), ElementsAre(bin + "/..", bin + "/.."));
  EXPECT_EQ(path::getLibDir(), bin + "/../lib");
  // The last entry of PATH is tested apart from the others: it has a "last path test" line in
  // place of a "PATH search" line.
  EXPECT_EQ(debug, "path-debug: command = 'vorn'\n"
                   "path-debug PATH search: '" +
                       other +
                       "/vorn'\n"
                       "path-debug PATH search: '" +
                       bin +
                       "/vorn'\n"
                       "path-debug is exec: '" +
                       bin +
                       "/vorn'\n"
                       "path-debug PATH search: '/vorn'\n"
                       "path-debug last path test: '" +
                       bin +
                       "/vorn'\n"
                       "path-debug contains exec: '" +
                       bin + "/..'\n");
}

TEST_F(PathsTest, BareNameWithoutPath) {
  EnvScope pathVar("PATH", nullptr);
  // The message appears although the trace is off. Nothing is recorded, so the lookups that follow
  // come back empty.
  EXPECT_EQ(stderrOf([] { path::addInstallPathForCommand("vorn"); }),
            "$PATH is not set\n");
  EXPECT_TRUE(path::getPaths().empty());
  EXPECT_EQ(path::getLibDir(), "");
  EXPECT_EQ(path::findResourceDir("sysconfig"), "");
  EXPECT_EQ(path::findTool("vorn"), "");
}

TEST_F(PathsTest, RelativeProgramPathFollowsTheWorkingDirectory) {
  // The working directory belongs to the whole process and must be put back for the tests that
  // follow.
  std::string old = fs::cwd();
  ASSERT_EQ(::chdir(Dir.path().c_str()), 0);
  path::addInstallPathForCommand("inst/bin/vorn");
  // Results are copied first and checked at the end, after the old working directory is back.
  std::vector<std::string> prefixes = path::getPaths();
  std::string inside = path::getLibDir();
  ASSERT_EQ(::chdir(Install.c_str()), 0);
  // The prefix is kept relative, so from inside "inst" it points to "inst/inst/bin/..", which does
  // not exist, and the lookup finds nothing.
  std::string elsewhere = path::getLibDir();
  ASSERT_EQ(::chdir(old.c_str()), 0);

  EXPECT_THAT(prefixes, ElementsAre("inst/bin/.."));
  EXPECT_EQ(inside, "inst/bin/../lib");
  EXPECT_EQ(elsewhere, "");
}

TEST_F(PathsTest, DebugBuildLooksTwoLevelsUpFirst) {
  // A build tree: <build>/lib next to <build>/programs/vorn/vorn.
  Dir.write("build/programs/vorn/vorn", "", 0755);
  Dir.makeDir("build/lib");
  // A second candidate one level up. Both directories exist, so the result depends on the order of
  // the prefixes and not on which one is there.
  Dir.makeDir("build/programs/lib");
  std::string program = Dir / "build/programs/vorn/vorn";
  std::string directory = Dir / "build/programs/vorn";
  EnvScope build("VORN_DEBUG_BUILD", "");
  EnvScope trace("VORN_DEBUG_PATH_DISCOVERY", "1");

  // Recording and lookup share one capture, so the trace below covers both in order.
  std::string debug = stderrOf([&] {
    path::addInstallPathForCommand(program.c_str());
    EXPECT_EQ(path::getLibDir(), directory + "/../../lib");
  });
  // The debug switch adds the prefix two levels up in front of the usual one. The lookup stops at
  // the first match, so the trace has no line for "programs/lib".
  EXPECT_THAT(path::getPaths(),
              ElementsAre(directory + "/../..", directory + "/.."));
  EXPECT_EQ(debug, "path-debug: command = '" + program +
                       "'\n"
                       "path-debug relative/absolute append: '" +
                       directory +
                       "/..'\n"
                       "path-debug find lib dir: '" +
                       directory +
                       "/../../lib'\n"
                       "path-debug lib dir is dir: '" +
                       directory + "/../../lib'\n");
}

TEST_F(PathsTest, TracedLookupsThatFindNothing) {
  // The prefix is recorded although nothing exists there; existence is tested at lookup. This runs
  // before the trace is turned on, so it adds no lines to the captures below.
  path::addInstallPathForCommand((Dir / "nowhere/bin/vorn").c_str());
  EnvScope trace("VORN_DEBUG_PATH_DISCOVERY", "");
  std::string prefix = Dir / "nowhere/bin/..";
  EXPECT_EQ(stderrOf([] { EXPECT_EQ(path::getLibDir(), ""); }),
            "path-debug find lib dir: '" + prefix +
                "/lib'\n"
                "path-debug did not find lib dir\n");
  EXPECT_EQ(stderrOf([] { EXPECT_EQ(path::findWrapperDir("Python"), ""); }),
            "path-debug find wrapper dir: '" + prefix +
                "/share/vorn/wrappers/Python'\n"
                "path-debug did not find wrapper dir\n");
  // Resource lookups write no trace, not even when they fail with the switch on.
  EXPECT_EQ(stderrOf([] { path::findResourceDir("x"); }), "");
}

TEST_F(PathsTest, InitPathSupportRecordsTheInstallation) {
  vorn_initPathSupport((Install + "/bin/vorn").c_str());
  EXPECT_THAT(path::getPaths(), ElementsAre(Install + "/bin/.."));
}

TEST(UserDirsTest, HomeAndConfigurationDirectory) {
  {
    // The directory need not exist: the value is taken as it is and the configuration path is
    // appended to it.
    EnvScope home("HOME", "/some/home");
    EXPECT_EQ(path::getHomeDir(), "/some/home");
    EXPECT_EQ(path::getConfDir(), "/some/home/.config/vorn/");
  }
  {
    // Set but empty differs from unset: there is no fallback to the user database, and the
    // configuration path is empty too instead of starting at the root.
    EnvScope home("HOME", "");
    EXPECT_EQ(path::getHomeDir(), "");
    EXPECT_EQ(path::getConfDir(), "");
  }
  {
    EnvScope home("HOME", nullptr);
    // The entry may be null and may be overwritten by a later call, so its directory is copied
    // into a string before getHomeDir runs.
    struct passwd *entry = ::getpwuid(::geteuid());
    std::string expected = entry && entry->pw_dir ? entry->pw_dir : "";
    EXPECT_EQ(path::getHomeDir(), expected);
    EXPECT_EQ(path::getConfDir(),
              expected.empty() ? "" : expected + "/.config/vorn/");
  }
}

TEST(UserDirsTest, InitConfigDirsCreatesPrivateDirectories) {
  TempDir dir;
  EnvScope home("HOME", dir.path().c_str());
  vorn_initConfigDirs();
  EXPECT_TRUE(fs::isDir(dir / ".config/vorn"));
  // Both levels are created, each closed to group and others.
  EXPECT_EQ(permissions(dir / ".config"), 0700u);
  EXPECT_EQ(permissions(dir / ".config/vorn"), 0700u);

  // Present already: nothing changes.
  ::chmod((dir / ".config/vorn").c_str(), 0750);
  // The second call finds the directory with the mode 0750 given above and must neither fail nor
  // set it back to 0700.
  vorn_initConfigDirs();
  EXPECT_EQ(permissions(dir / ".config/vorn"), 0750u);
}

TEST(UserDirsTest, InitConfigDirsWithoutHomeDoesNothing) {
  EnvScope home("HOME", "");
  EXPECT_EQ(path::getConfDir(), "") << "no directory to make";
  // The state is recorded first because the directory might exist on the machine already; what
  // counts is that the call does not change it.
  bool rootConfig = fs::exists("/.config/vorn");
  vorn_initConfigDirs(); // returns rather than ending the process
  EXPECT_EQ(fs::exists("/.config/vorn"), rootConfig);
}

TEST(UserDirsDeathTest, InitConfigDirsFailureEndsTheProcess) {
  // A file where a directory level has to be.
  EnvScope home("HOME", "/dev/null");
  // Nothing can be created below /dev/null, as it is no directory. The call runs in a child
  // process, so its exit with code 1 does not end the test run.
  EXPECT_EXIT(vorn_initConfigDirs(), ::testing::ExitedWithCode(1), "");
}

TEST(VersionTest, VersionText) {
  std::string text = vorn_getVersionString();
  std::string head = "VORN " + std::to_string(vorn_getMajorVersion()) + "." +
                     std::to_string(vorn_getMinorVersion()) + "." +
                     std::to_string(vorn_getPatchVersion()) + " (";
  // The numbers are fixed here on purpose of the check, so a new version has to be entered in this
  // line as well.
  EXPECT_EQ(head, "VORN 4.6.8 (");
  // The head, 40 digits and the closing bracket. The loop below indexes the text by these sizes,
  // so a wrong length must stop the test.
  ASSERT_EQ(text.size(), head.size() + 40 + 1) << text;
  EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
  EXPECT_EQ(text.back(), ')');
  // The digits have to be lower-case hexadecimal. The casts matter because the character functions
  // are undefined for negative values.
  for (size_t i = head.size(); i < head.size() + 40; ++i)
    EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i])) &&
                !std::isupper(static_cast<unsigned char>(text[i])))
        << text;
  EXPECT_EQ(vorn_getVersionString(), vorn_getVersionString())
      << "one text for the life of the process";
}

TEST(VersionTest, CommandPrintsTheVersionText) {
  // Both names must lead to the same command, which reports "vorn-version" as its name whichever
  // was asked for.
  for (const char *name : {"vorn-version", "version"}) {
    SCOPED_TRACE(name);
    cl::Command *command = cl::Command::findCommand(name);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getName(), "vorn-version");
    EXPECT_EQ(command->getDescription(), "Show vorn version");
    ::testing::internal::CaptureStdout();
    int result = command->invoke(nullptr, {}, {});
    // The command may leave its text in the stream, so it is flushed before the capture is read.
    outs().flush();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string(vorn_getVersionString()) + "\n");
    EXPECT_EQ(result, 0);
  }
}

} // namespace

//===- HistoryPathTest.cpp - "~" expansion and the history file's place ---===//

#include "vorn/Support/CommandLine/HistoryPath.h"
#include "vorn/Support/OutStream.h"

#include "../TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::cl;
using vorn::test::EnvScope;
using vorn::test::permissions;
using vorn::test::TempDir;

namespace history_path_test {
namespace {

std::string captureErrs(const std::function<void()> &action) {
  errs().flush();
  testing::internal::CaptureStderr();
  action();
  errs().flush();
  return testing::internal::GetCapturedStderr();
}

bool exists(const std::string &path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

TEST(ResolvePathTest, Cases) {
  struct Case {
    const char *home;
    const char *path;
    const char *expected;
  } cases[] = {
      {"/home/u", "", ""},
      {"/home/u", "plain/x", "plain/x"},
      {"/home/u", "/abs/~x", "/abs/~x"},
      {"/home/u", "~/x", "/home/u/x"},
      {"/home/u", "~/", "/home/u/"},
      {"/home/u", "~", "/home/u"},
      {"/home/u", "~v/x", "/home/v/x"},
      {"/home/u", "~v", "/home/v"},
      // A trailing "/" on HOME names the same directory and parent.
      {"/home/u/", "~/x", "/home/u/x"},
      {"/home/u/", "~v/x", "/home/v/x"},
      {"/root", "~v/x", "/v/x"},
      // No parent to find beside a home without "/".
      {"relhome", "~v/x", "~v/x"},
      {"relhome", "~/x", "relhome/x"},
      // An unknown home must not send "~/x" to the root directory.
      {"", "~/x", "~/x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("HOME=") + c.home + " path=" + c.path);
    EnvScope home("HOME", c.home);
    EXPECT_EQ(resolvePath(c.path), c.expected);
  }
}

TEST(HistoryPathTest, CreatesMissingDirectoriesPrivately) {
  TempDir dir;
  std::string home = dir.makeDir("home");
  ::chmod(home.c_str(), 0755);
  EnvScope env("HOME", home.c_str());

  std::string path;
  std::string err = captureErrs([&] { path = getReplxxHistoryFilePath(); });
  EXPECT_EQ(err, "");
  EXPECT_EQ(path, home + "/.config/vorn/replxx-command-history");
  EXPECT_EQ(permissions(home + "/.config"), 0700u);
  EXPECT_EQ(permissions(home + "/.config/vorn"), 0700u);
  // What was there is left alone, and the file itself is not made.
  EXPECT_EQ(permissions(home), 0755u);
  EXPECT_FALSE(exists(path));

  // A second call finds everything in place.
  err = captureErrs([&] { EXPECT_EQ(getReplxxHistoryFilePath(), path); });
  EXPECT_EQ(err, "");
}

TEST(HistoryPathTest, ExistingDirectoriesKeepTheirMode) {
  TempDir dir;
  std::string config = dir.makeDir("home/.config");
  ::chmod(config.c_str(), 0755);
  EnvScope env("HOME", (dir / "home").c_str());

  EXPECT_EQ(getReplxxHistoryFilePath(),
            dir / "home/.config/vorn/replxx-command-history");
  EXPECT_EQ(permissions(config), 0755u);
  EXPECT_EQ(permissions(config + "/vorn"), 0700u);
}

TEST(HistoryPathTest, ReportsADirectoryThatCannotBeCreated) {
  TempDir dir;
  // A file where a directory must go fails for root as well.
  std::string home = dir.write("home", "not a directory\n");
  EnvScope env("HOME", home.c_str());

  std::string path = "unchanged";
  std::string err = captureErrs([&] { path = getReplxxHistoryFilePath(); });
  EXPECT_EQ(path, "");
  EXPECT_EQ(err, "could not create '" + home + "/'\n");
}

TEST(HistoryPathTest, NoHomeGivesNoPathAndCreatesNothing) {
  TempDir dir;
  char *cwd = ::getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  std::string path = "unchanged";
  {
    EnvScope env("HOME", "");
    path = getReplxxHistoryFilePath();
  }
  bool madeTilde = exists(dir / "~");
  EXPECT_EQ(::chdir(cwd), 0);
  std::free(cwd);
  EXPECT_EQ(path, "");
  EXPECT_FALSE(madeTilde);
}

} // namespace
} // namespace history_path_test

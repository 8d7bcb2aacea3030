//===- TestMain.cpp - Entry of every unit-test executable -----------------===//
//
// Tests must not depend on the user's configuration: HOME points at a fresh
// temporary directory, removed when the process exits, and every VORN_*
// variable is removed before any test. A death test's child makes its fresh
// HOME inside its parent's, which goes with the parent's however the child
// ends.
//
//===----------------------------------------------------------------------===//

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

extern char **environ;

static std::string TestHome;
static pid_t TestHomeOwner;

/// Only the process that made HOME removes it, not a child forked by a test.
static void removeTestHome() {
  if (getpid() != TestHomeOwner)
    return;
  std::error_code ignored;
  std::filesystem::remove_all(TestHome, ignored);
}

static void isolateEnvironment(bool deathTestChild) {
  std::vector<std::string> names;
  for (char **entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "VORN_", 5) == 0 &&
        std::strncmp(*entry, "VORN_TEST_", 10) != 0) {
      const char *equals = std::strchr(*entry, '=');
      names.emplace_back(*entry, equals ? equals - *entry : std::strlen(*entry));
    }
  for (const std::string &name : names)
    unsetenv(name.c_str());

  const char *base = std::getenv(deathTestChild ? "HOME" : "VORN_TEST_TMP");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/home-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data()))
    return;
  setenv("HOME", buffer.data(), 1);
  if (deathTestChild)
    return;
  TestHome = buffer.data();
  TestHomeOwner = getpid();
  std::atexit(removeTestHome);
}

static bool isDeathTestChild(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strstr(argv[i], "internal_run_death_test"))
      return true;
  return false;
}

int main(int argc, char **argv) {
  isolateEnvironment(isDeathTestChild(argc, argv));
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  return RUN_ALL_TESTS();
}

//===- TestMain.cpp - Entry of every unit-test executable -----------------===//
//
// Tests must not depend on the user's configuration: HOME points at a fresh
// temporary directory and every VORN_* variable is removed before any test.
//
//===----------------------------------------------------------------------===//

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern char **environ;

static void isolateEnvironment() {
  std::vector<std::string> names;
  for (char **entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "VORN_", 5) == 0 &&
        std::strncmp(*entry, "VORN_TEST_", 10) != 0) {
      const char *equals = std::strchr(*entry, '=');
      names.emplace_back(*entry, equals ? equals - *entry : std::strlen(*entry));
    }
  for (const std::string &name : names)
    unsetenv(name.c_str());

  const char *base = std::getenv("VORN_TEST_TMP");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/home-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()))
    setenv("HOME", buffer.data(), 1);
}

int main(int argc, char **argv) {
  isolateEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  return RUN_ALL_TESTS();
}

//===- TestPluginPaths.h - Where the test plug-ins are built --------------===//
//
// The test plug-ins are built in plugins/ beside the test executables. A
// test that needs a first load copies one into a fresh directory: a copy is
// a separate file, so the dynamic loader opens it as a library of its own
// and its vorn_pluginInit runs again. TestDev counts its initialisations in
// VORN_TEST_TESTDEV_INITS.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TESTPLUGINPATHS_H
#define VORN_TESTS_TESTPLUGINPATHS_H

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace vorn {
namespace test {

/// plugins/ beside this executable.
inline std::string testPluginDir() {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0)
    return "plugins";
  std::string exe(buffer, size_t(length));
  return exe.substr(0, exe.rfind('/')) + "/plugins";
}

inline std::string testDevLib() { return testPluginDir() + "/libVORNTestDev.so"; }
inline std::string noInitLib() { return testPluginDir() + "/libVORNNoInit.so"; }
inline std::string testCpuLib() { return testPluginDir() + "/libVORNTestCpu.so"; }

/// How often TestDev's vorn_pluginInit has run in this process.
inline int testDevInits() {
  const char *count = std::getenv("VORN_TEST_TESTDEV_INITS");
  return count ? std::atoi(count) : 0;
}

/// Copies a built plug-in to \p dir/\p name, making the directories on the
/// way; returns the new path.
inline std::string installPlugin(const std::string &library,
                                 const std::string &dir,
                                 const std::string &name) {
  std::string target = dir + "/" + name;
  std::filesystem::create_directories(
      std::filesystem::path(target).parent_path());
  std::filesystem::copy_file(library, target,
                             std::filesystem::copy_options::overwrite_existing);
  return target;
}

} // namespace test
} // namespace vorn

#endif

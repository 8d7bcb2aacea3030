//===- TempDir.h - A fresh directory per test -------------------*- C++ -*-===//
//
// Tests of the host helpers need real files. Each test gets its own
// directory below the build tree's test area (VORN_TEST_TMP), removed with
// everything in it when the test ends.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_TEMPDIR_H
#define VORN_TESTS_SUPPORT_TEMPDIR_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vorn {
namespace test {

class TempDir {
public:
  TempDir() {
    const char *base = std::getenv("VORN_TEST_TMP");
    std::string pattern =
        std::string(base && *base ? base : "/tmp") + "/fs-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
      Path = buffer.data();
    EXPECT_FALSE(Path.empty()) << "cannot create a directory from " << pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return Path; }
  /// The path of \p name inside the directory.
  std::string operator/(const std::string &name) const {
    return Path + "/" + name;
  }

  /// Creates (or replaces) the file \p name with \p content and \p mode.
  std::string write(const std::string &name, const std::string &content,
                    mode_t mode = 0644) const {
    std::string file = *this / name;
    std::filesystem::create_directories(
        std::filesystem::path(file).parent_path());
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << content;
    }
    ::chmod(file.c_str(), mode);
    return file;
  }

  /// Creates the directory \p name and its parents.
  std::string makeDir(const std::string &name) const {
    std::string dir = *this / name;
    std::filesystem::create_directories(dir);
    return dir;
  }

private:
  std::string Path;
};

/// The whole content of \p path; empty when it cannot be read.
inline std::string readWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

/// Sets or unsets an environment variable for one scope.
class EnvScope {
public:
  EnvScope(const char *name, const char *value) : Name(name) {
    if (const char *old = std::getenv(name)) {
      HadValue = true;
      Old = old;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvScope() {
    if (HadValue)
      ::setenv(Name.c_str(), Old.c_str(), 1);
    else
      ::unsetenv(Name.c_str());
  }
  EnvScope(const EnvScope &) = delete;
  EnvScope &operator=(const EnvScope &) = delete;

private:
  std::string Name;
  bool HadValue = false;
  std::string Old;
};

/// The permission bits of \p path; 07777 when it cannot be stat'ed.
inline unsigned permissions(const std::string &path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    return 07777;
  return unsigned(info.st_mode & 07777);
}

} // namespace test
} // namespace vorn

#endif

//===- Paths.cpp - The installation and the user's directories ------------===//
//
// The program's own path is the only reliable hint of where the installation
// is, so prefixes are derived from argv[0] as text and never resolved: a
// program started through a symbolic link finds the installation beside the
// link, which lets a user put a link to a private build into a directory of
// their own.
//
// A bare program name was found by the shell through PATH; every PATH entry
// that holds an executable of that name is taken, in PATH order, since the
// shell's choice cannot be known from here.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Paths.h"

#include "vorn/Init.h"
#include "vorn/Logging.h"
#include "vorn/Plugin.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/PluginManager.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace os {
namespace path {

namespace {

constexpr size_t MaxPasswdBuffer = size_t(1) << 20;

bool tracing() { return std::getenv("VORN_DEBUG_PATH_DISCOVERY") != nullptr; }

void trace(const char *what, const std::string &value) {
  errs() << "path-debug" << what << value << "'\n";
}

void addPrefix(const std::string &prefix) { getPaths().push_back(prefix); }

/// The first prefix + \p below accepted by \p accept.
template <typename Accept>
std::string findBelowPrefixes(const std::string &below, Accept accept) {
  for (const std::string &prefix : getPaths()) {
    std::string candidate = prefix + below;
    if (accept(candidate))
      return candidate;
  }
  return std::string();
}

/// The lookups that trace each candidate and the result.
std::string findTracedDir(const std::string &below, const char *kind) {
  bool debug = tracing();
  for (const std::string &prefix : getPaths()) {
    std::string candidate = prefix + below;
    if (debug)
      trace((std::string(" find ") + kind + " dir: '").c_str(), candidate);
    if (isDirectory(candidate)) {
      if (debug)
        trace((std::string(" ") + kind + " dir is dir: '").c_str(), candidate);
      return candidate;
    }
  }
  if (debug)
    errs() << "path-debug did not find " << kind << " dir\n";
  return std::string();
}

} // namespace

std::vector<std::string> &getPaths() {
  static std::vector<std::string> Paths;
  return Paths;
}

void addInstallPathForCommand(const char *command) {
  if (!command)
    return;
  std::string text = command;
  bool debug = tracing();
  if (debug)
    trace(": command = '", text);

  std::string::size_type slash = text.rfind('/');
  if (slash != std::string::npos) {
    std::string directory = text.substr(0, slash);
    if (std::getenv("VORN_DEBUG_BUILD"))
      addPrefix(directory + "/../..");
    if (debug)
      trace(" relative/absolute append: '", directory + "/..");
    addPrefix(directory + "/..");
    return;
  }

  const char *searchPath = std::getenv("PATH");
  if (!searchPath) {
    errs() << "$PATH is not set\n";
    return;
  }
  std::string entries = searchPath;
  std::string::size_type begin = 0;
  for (;;) {
    std::string::size_type colon = entries.find(':', begin);
    bool last = colon == std::string::npos;
    std::string entry =
        entries.substr(begin, last ? std::string::npos : colon - begin);
    std::string candidate = entry + "/" + text;
    if (debug)
      trace(last ? " last path test: '" : " PATH search: '", candidate);
    if (isExecutable(candidate)) {
      if (debug) {
        if (last)
          trace(" contains exec: '", entry + "/..");
        else
          trace(" is exec: '", candidate);
      }
      addPrefix(entry + "/..");
    }
    if (last)
      break;
    begin = colon + 1;
  }
}

void printPaths() {
  OutStream &out = outs();
  for (const std::string &prefix : getPaths())
    out << prefix << "\n";
}

bool isExecutable(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

bool isDirectory(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

std::string findTool(const std::string &name) {
  return findBelowPrefixes("/bin/" + name, isExecutable);
}

std::string findSupportTool(const std::string &name) {
  return findBelowPrefixes("/libexec/vorn/" + name, isExecutable);
}

std::string findFileInSupportTool(const std::string &name) {
  return findBelowPrefixes(
      "/libexec/vorn/" + name, [](const std::string &candidate) {
        struct stat info;
        return ::stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
      });
}

std::string getLibDir() { return findTracedDir("/lib", "lib"); }

std::string findWrapperDir(const std::string &name) {
  return findTracedDir("/share/vorn/wrappers/" + name, "wrapper");
}

std::string findResourceDir(const std::string &name) {
  return findBelowPrefixes("/share/vorn/" + name, isDirectory);
}

std::string getHomeDir() {
  if (const char *home = std::getenv("HOME"))
    return home;

  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 1024);
  struct passwd entry;
  struct passwd *found = nullptr;
  for (;;) {
    int error =
        ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    // An entry larger than this is not a home directory worth waiting for.
    if (error == ERANGE && buffer.size() < MaxPasswdBuffer) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error == EINTR)
      continue;
    break;
  }
  if (!found || !found->pw_dir)
    return std::string();
  return found->pw_dir;
}

std::string getConfDir() {
  std::string home = getHomeDir();
  if (home.empty())
    return home;
  return home + "/.config/vorn/";
}

} // namespace path
} // namespace os
} // namespace vorn

//===----------------------------------------------------------------------===//
// Start-up
//===----------------------------------------------------------------------===//

void vorn_initPathSupport(const char *command) {
  using namespace vorn::os::path;
  addInstallPathForCommand(command);
  std::string libDir = getLibDir();
  if (!libDir.empty())
    vorn::objsys::addInstallationPluginDir(libDir);
}

void vorn_initConfigDirs(void) {
  std::string confDir = vorn::os::path::getConfDir();
  if (confDir.empty() || vorn::fs::exists(confDir))
    return;
  if (!vorn::fs::mkdir(confDir.c_str(), true)) {
    vorn_logError(nullptr, "could not create config dir '%s'", confDir.c_str());
    std::exit(1);
  }
}

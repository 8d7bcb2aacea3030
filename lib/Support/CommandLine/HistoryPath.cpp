//===- HistoryPath.cpp - Where the prompt keeps its line history ----------===//
//
// The directories are made one level at a time rather than with a
// create-all helper so that each one the user did not have gets the private
// mode 0700: the history holds every command typed, paths and addresses
// included.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/HistoryPath.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Paths.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace vorn {
namespace cl {

std::string resolvePath(const std::string &path) {
  if (path.empty() || path[0] != '~')
    return path;
  std::string home = os::path::getHomeDir();
  // An unknown home must not turn "~/x" into "/x".
  if (home.empty())
    return path;
  // "/home/u/" has the same parent as "/home/u".
  while (home.size() > 1 && home.back() == '/')
    home.pop_back();

  if (path.size() == 1)
    return home;
  if (path[1] == '/')
    return home + "/" + path.substr(2);

  std::string::size_type slash = home.rfind('/');
  if (slash == std::string::npos)
    return path;
  return home.substr(0, slash + 1) + path.substr(1);
}

// A directory we may not list (mode 0311, say) still holds our file, so
// "exists as a directory" counts as well as "can be opened".
static bool ensureDirectory(const std::string &dir) {
  if (DIR *handle = ::opendir(dir.c_str())) {
    ::closedir(handle);
    return true;
  }
  if (::mkdir(dir.c_str(), 0700) == 0)
    return true;
  struct stat info;
  return errno == EEXIST && ::stat(dir.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode);
}

std::string getReplxxHistoryFilePath() {
  std::string path = resolvePath("~/.config/vorn/replxx-command-history");
  // Unresolved, the prefixes would create a directory named "~" in the
  // working directory.
  if (!path.empty() && path[0] == '~')
    return std::string();

  std::string::size_type slash = path.find('/');
  while (slash != std::string::npos) {
    std::string dir = path.substr(0, slash + 1);
    if (!ensureDirectory(dir)) {
      errs() << "could not create '" << dir << "'\n";
      return std::string();
    }
    slash = path.find('/', slash + 1);
  }
  return path;
}

} // namespace cl
} // namespace vorn

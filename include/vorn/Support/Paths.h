//===- Paths.h - The installation and the user's directories ----*- C++ -*-===//
//
// Everything installed is found relative to an installation prefix, the
// directory above the one that holds the started program:
//
//   bin/                  programs and tools           findTool
//   lib/                  support library, plug-ins    getLibDir
//   libexec/vorn/         support programs and files   findSupportTool,
//                                                      findFileInSupportTool
//   share/vorn/<name>     resource directories         findResourceDir
//   share/vorn/wrappers/  language wrappers            findWrapperDir
//
// Prefixes are derived from the program's own path at start-up and kept as
// text, never resolved: a relative prefix is relative to the working
// directory of each later lookup. Several prefixes may be known; a lookup
// takes the first prefix whose candidate is accepted. The lookups return an
// empty text when nothing is found.
//
// Setting VORN_DEBUG_PATH_DISCOVERY in the environment traces the discovery
// and the lib and wrapper lookups on standard error.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_PATHS_H
#define VORN_SUPPORT_PATHS_H

#include "vorn/Compiler.h"

#ifdef __cplusplus
#include <string>
#include <vector>

namespace vorn {
namespace os {
namespace path {

/// The installation prefixes in the order they were found. Filled during
/// start-up and only read afterwards.
VORN_API std::vector<std::string> &getPaths();

/// Adds the prefixes derived from \p command, the program's path as started
/// (argv[0]): the directory above its directory, or for a bare name the
/// directory above each PATH entry that holds the program as an executable.
/// A bare name with PATH unset writes "$PATH is not set" on standard error
/// and adds nothing. With VORN_DEBUG_BUILD set, a program started by a path
/// also gets the directory two levels above, looked at first.
VORN_API void addInstallPathForCommand(const char *command);

/// Writes each prefix and a line end on standard output.
VORN_API void printPaths();

/// Exists (following links), is a regular file and has an execute bit.
VORN_API bool isExecutable(const std::string &path);
/// Exists (following links), is a directory and has an execute bit.
VORN_API bool isDirectory(const std::string &path);

/// prefix/bin/name, an executable regular file.
VORN_API std::string findTool(const std::string &name);
/// prefix/libexec/vorn/name, an executable regular file.
VORN_API std::string findSupportTool(const std::string &name);
/// prefix/libexec/vorn/name, anything that exists but a directory.
VORN_API std::string findFileInSupportTool(const std::string &name);
/// prefix/lib, a searchable directory.
VORN_API std::string getLibDir();
/// prefix/share/vorn/wrappers/name, a searchable directory.
VORN_API std::string findWrapperDir(const std::string &name);
/// prefix/share/vorn/name, a searchable directory.
VORN_API std::string findResourceDir(const std::string &name);

/// HOME when it is set (even when empty); otherwise the home directory of
/// the effective user in the password database; empty when there is no
/// entry.
VORN_API std::string getHomeDir();
/// The home directory followed by "/.config/vorn/"; empty when the home
/// directory is empty.
VORN_API std::string getConfDir();

} // namespace path
} // namespace os
} // namespace vorn
#endif

#endif

//===- HistoryPath.h - Where the prompt keeps its line history --*- C++ -*-===//
//
// The interactive prompt loads its history from a file below the user's
// configuration directory. Finding that file creates the directories it
// lives in, so that a line editor that saves there later has a place to
// write.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_HISTORYPATH_H
#define VORN_SUPPORT_COMMANDLINE_HISTORYPATH_H

#include "vorn/Compiler.h"

#include <string>

namespace vorn {
namespace cl {

/// Expands a leading "~": "~" and "~/rest" name the home directory,
/// "~name/rest" the directory "name" beside it. Any other path, and a "~"
/// path when the home directory is unknown (or has no "/" for the "~name"
/// form), comes back unchanged.
VORN_API std::string resolvePath(const std::string &path);

/// "~/.config/vorn/replxx-command-history", resolved, after creating each
/// missing directory on the way with mode 0700. When one cannot be created,
/// "could not create '<dir>'" goes to the error stream and the result is
/// empty; it is empty too when there is no home directory. The file itself
/// is not created.
VORN_API std::string getReplxxHistoryFilePath();

} // namespace cl
} // namespace vorn

#endif

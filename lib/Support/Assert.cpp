//===- Assert.cpp - Report of a failed contract check ---------------------===//
//
// The report goes straight to the C stream: the process is about to abort,
// and the console streams of the library may be the very thing that is
// broken. Nothing here allocates.
//
//===----------------------------------------------------------------------===//

#include "vorn/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

/// The path of this file as the compiler saw it; everything before
/// "lib/Support/Assert.cpp" is the source directory of the tree.
constexpr const char ThisFile[] = __FILE__;
constexpr const char ThisFileInTree[] = "lib/Support/Assert.cpp";
/// The absolute source directory, with a trailing slash.
constexpr const char SourceDir[] = VORN_SOURCE_DIR;

/// Cuts the source directory from the front of \p File when the file lies in
/// the same tree as the library, so reports do not depend on where the tree
/// was checked out.
const char *pathInTree(const char *File) {
  if (!File)
    return "<unknown>";
  size_t ThisLen = sizeof(ThisFile) - 1;
  size_t SuffixLen = sizeof(ThisFileInTree) - 1;
  if (ThisLen < SuffixLen ||
      std::strcmp(ThisFile + ThisLen - SuffixLen, ThisFileInTree) != 0)
    return File;
  size_t RootLen = ThisLen - SuffixLen;
  if (RootLen > 0 && std::strncmp(File, ThisFile, RootLen) == 0)
    return File + RootLen;
  // The compiler may see one file by a relative path and another by an
  // absolute one (a compiler cache rewrites some paths and not others); a
  // relative path starts in the build directory inside the tree.
  size_t TreeLen = sizeof(SourceDir) - 1;
  if (TreeLen > 0 && std::strncmp(File, SourceDir, TreeLen) == 0)
    return File + TreeLen;
  while (std::strncmp(File, "../", 3) == 0 || std::strncmp(File, "./", 2) == 0)
    File += File[1] == '/' ? 2 : 3;
  return File;
}

} // namespace

extern "C" VORN_API void vorn_assertionFailed(const char *Expr, const char *Msg,
                                              const char *Func,
                                              const char *File, unsigned Line) {
  if (!Expr)
    Expr = "<unknown>";
  if (!Func)
    Func = "<unknown>";
  if (Msg && *Msg)
    std::fprintf(stderr,
                 "Assertion failed: %s && \"%s\", function %s, file %s, "
                 "line %u.\n",
                 Expr, Msg, Func, pathInTree(File), Line);
  else
    std::fprintf(stderr,
                 "Assertion failed: %s, function %s, file %s, line %u.\n", Expr,
                 Func, pathInTree(File), Line);
  std::fflush(stderr);
  std::abort();
}

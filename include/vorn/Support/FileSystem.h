//===- FileSystem.h - File-system helpers over paths given as text --------===//
//
// Free functions that hold no state and report only through their results.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_FILESYSTEM_H
#define VORN_SUPPORT_FILESYSTEM_H

#include "vorn/Compiler.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vorn {
namespace fs {

/// The text after the last '/'; the whole path when it holds none (an empty
/// text for a null path).
VORN_API std::string fileNameComponent(const char *path);

// Symbolic links are followed throughout; a dangling link counts as missing.
// A null path is treated as a path that does not exist.

/// True when the path can be stat'ed.
VORN_API bool exists(const std::string &path);
/// True when it exists and is a regular file.
VORN_API bool isFile(const std::string &path);
/// True when it exists and is a directory (permission bits are not looked
/// at).
VORN_API bool isDir(const std::string &path);
/// A directory holding nothing but "." and "..", or a regular file of size 0;
/// false for anything else, a missing path and a directory that cannot be
/// opened.
VORN_API bool isEmpty(const char *path);

/// Renames within one file system; true on success.
VORN_API bool mv(const char *from, const char *to);
/// Copies \p from into a new file \p to of mode 0600 (the source's
/// permissions and times are not taken). Fails without creating \p to when
/// the source cannot be opened or mapped (an empty source cannot be mapped)
/// and when \p to already exists; a failed write leaves the partial target.
VORN_API bool cp(const char *from, const char *to);
/// Removes one file (not a directory); true on success.
VORN_API bool rm(const char *path);
/// Creates a directory with mode 0700. With \p parents every missing level
/// is created (existing levels are not tested for being directories) and an
/// empty path gives true, as does a level another process makes meanwhile;
/// without, an existing directory is a failure. Stops at the first level
/// that cannot be created, keeping the levels made.
VORN_API bool mkdir(const char *path, bool parents);

// Files the system writes on a user's or a snapshot's word go through the
// three functions below: a target that exists must be a regular file (a
// link to one counts), so that a FIFO, a device node or a directory named by
// mistake or by a hostile snapshot is refused instead of written into or
// replaced; a new file is created exclusively and never through a link. On
// failure \p why, when given, says why in a phrase naming the path.

/// Opens \p path for writing (truncated, or at its end with \p append);
/// the descriptor, or -1.
VORN_API int openForWriting(const char *path, bool append,
                            std::string *why = nullptr);
/// The same as a buffered stream ("w" or "a"); null on failure.
VORN_API std::FILE *openStreamForWriting(const char *path, bool append,
                                         std::string *why = nullptr);
/// Writes \p size bytes into a new temporary file beside \p path and renames
/// it over \p path, so that readers see the old file or the complete new one.
/// With \p followLink a link at \p path keeps pointing at its target, which
/// is replaced; without, a link there is replaced by the file. The new file
/// keeps the permissions of the file it replaces. On failure nothing is left
/// behind and \p path is as it was.
VORN_API bool replaceFile(const char *path, const void *data, uint64_t size,
                          bool followLink, std::string *why = nullptr);
/// Closes a descriptor, again where a signal interrupts the call; what
/// close() returned last.
VORN_API int closeRetrying(int fd);
/// Writes all \p length bytes, again after a short write; false when a write
/// fails.
VORN_API bool writeAll(int fd, const void *data, uint64_t length);

/// The path with every run of '/' replaced by one '/'; nothing else changes.
VORN_API std::string normalisePath(const char *path);
/// The texts between the slashes, in order: a leading '/' gives an empty
/// first component, "//" an empty one between, a trailing '/' nothing, and an
/// empty path no components.
VORN_API std::vector<std::string> pathComponents(const char *path);
/// The first character is '/'.
VORN_API bool isAbsolutePath(const char *path);
/// The first character is not '/' (so an empty path is relative).
VORN_API bool isRelativePath(const char *path);
/// The text before the first '/'; the whole path when it holds none (so an
/// absolute path gives an empty text).
VORN_API std::string directoryComponent(const char *path);

/// Always "/tmp"; no environment variable is consulted.
VORN_API std::string tempDir();
/// The current working directory; empty when it cannot be read.
VORN_API std::string cwd();
/// The size in bytes; 0 when the path cannot be stat'ed.
VORN_API uint64_t size(const char *path);
/// Every entry of the directory, "." and ".." included, in the order the
/// system lists them; empty when the directory cannot be opened.
VORN_API std::vector<std::string> ls(const char *path);

} // namespace fs
} // namespace vorn

#endif

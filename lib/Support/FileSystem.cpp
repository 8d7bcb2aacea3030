//===- FileSystem.cpp - File-system helpers over paths given as text ------===//
//
// Pure path arithmetic and thin wrappers of the system calls; nothing here
// logs or throws, so callers decide what a failure means. The writers of
// files named by users and snapshots open them here, so that the rule about
// what may be written lives once.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace fs {

std::string fileNameComponent(const char *path) {
  if (!path)
    return std::string();
  const char *slash = std::strrchr(path, '/');
  return std::string(slash ? slash + 1 : path);
}

//===----------------------------------------------------------------------===//
// Tests and operations on the file system
//===----------------------------------------------------------------------===//

int closeRetrying(int fd) {
  int rc;
  do
    rc = ::close(fd);
  while (rc == -1 && errno == EINTR);
  return rc;
}

namespace {

bool statPath(const char *path, struct stat &info) {
  return path && ::stat(path, &info) == 0;
}

int openRetrying(const char *path, int flags, mode_t mode = 0) {
  int fd;
  do
    fd = ::open(path, flags, mode);
  while (fd == -1 && errno == EINTR);
  return fd;
}

bool fail(std::string *why, const std::string &text) {
  if (why)
    *why = text;
  return false;
}

bool failErrno(std::string *why, const char *path) {
  return fail(why, std::string("'") + path + "': " + std::strerror(errno));
}

bool failNotRegular(std::string *why, const char *path) {
  return fail(why, std::string("'") + path + "' is not a regular file");
}

/// False, with \p why set (naming \p shown), when \p path names something
/// that is not a regular file (links followed).
bool regularOrMissing(const char *path, std::string *why, const char *shown) {
  struct stat info;
  if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode))
    return failNotRegular(why, shown);
  return true;
}

} // namespace

bool writeAll(int fd, const void *data, uint64_t length) {
  // A write may take fewer bytes than asked (a signal, a pipe, a quota
  // reached part-way): the rest is written again.
  auto *next = static_cast<const unsigned char *>(data);
  while (length > 0) {
    size_t part = length > (uint64_t(1) << 30) ? size_t(1) << 30 : size_t(length);
    ssize_t written = ::write(fd, next, part);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    next += written;
    length -= uint64_t(written);
  }
  return true;
}

int openForWriting(const char *path, bool append, std::string *why) {
  if (!path || !*path) {
    fail(why, "no file name given");
    return -1;
  }
  int extra = append ? O_APPEND : 0;
  // A second round when the file appears or goes between the two opens.
  for (int round = 0; round < 2; ++round) {
    // Something that is not a regular file is not even opened: opening a
    // device can act on it, and a FIFO without a reader would block.
    if (!regularOrMissing(path, why, path))
      return -1;
    int fd = openRetrying(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra);
    if (fd >= 0) {
      struct stat info;
      if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        closeRetrying(fd);
        failNotRegular(why, path);
        return -1;
      }
      int flags = ::fcntl(fd, F_GETFL);
      if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
          (!append && ::ftruncate(fd, 0) != 0)) {
        failErrno(why, path);
        closeRetrying(fd);
        return -1;
      }
      return fd;
    }
    if (errno != ENOENT) {
      failErrno(why, path);
      return -1;
    }
    // Missing, or a link to nothing: a new file, never made through a link.
    fd = openRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | extra,
                      0666);
    if (fd >= 0)
      return fd;
    if (errno != EEXIST) {
      failErrno(why, path);
      return -1;
    }
    struct stat info;
    if (::lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
      fail(why, std::string("'") + path + "' is a link to no file");
      return -1;
    }
  }
  failErrno(why, path);
  return -1;
}

std::FILE *openStreamForWriting(const char *path, bool append, std::string *why) {
  int fd = openForWriting(path, append, why);
  if (fd < 0)
    return nullptr;
  std::FILE *stream = ::fdopen(fd, append ? "a" : "w");
  if (!stream) {
    failErrno(why, path);
    closeRetrying(fd);
  }
  return stream;
}

bool replaceFile(const char *path, const void *data, uint64_t size, bool followLink,
                 std::string *why) {
  if (!path || !*path)
    return fail(why, "no file name given");
  std::string target = path;
  struct stat info;
  if (followLink && ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode))
    if (char *real = ::realpath(path, nullptr)) {
      target = real;
      std::free(real);
    }
  if (!regularOrMissing(target.c_str(), why, path))
    return false;
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "."
                    : slash == 0               ? "/"
                                               : target.substr(0, slash);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty())
    return fail(why, std::string("'") + path + "' names no file");
  std::string pattern = dir + "/." + base + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  // mkstemp creates exclusively, with mode 0600.
  int fd = ::mkstemp(temp.data());
  if (fd < 0)
    return failErrno(why, path);

  // The permissions a plain create would have given, or those of the file
  // replaced.
  mode_t mode;
  if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data, size);
  if (!ok)
    failErrno(why, path);
  // A failing close can be the first report of a failed write.
  if (closeRetrying(fd) != 0 && ok)
    ok = failErrno(why, path);
  // Checked again: the target may have changed while the file was written.
  if (ok && !regularOrMissing(target.c_str(), why, path))
    ok = false;
  if (ok && ::rename(temp.data(), target.c_str()) != 0)
    ok = failErrno(why, path);
  if (!ok)
    ::unlink(temp.data());
  return ok;
}

bool exists(const std::string &path) {
  struct stat info;
  return statPath(path.c_str(), info);
}

bool isFile(const std::string &path) {
  struct stat info;
  return statPath(path.c_str(), info) && S_ISREG(info.st_mode);
}

bool isDir(const std::string &path) {
  struct stat info;
  return statPath(path.c_str(), info) && S_ISDIR(info.st_mode);
}

bool isEmpty(const char *path) {
  struct stat info;
  if (!statPath(path, info))
    return false;
  if (S_ISREG(info.st_mode))
    return info.st_size == 0;
  if (!S_ISDIR(info.st_mode))
    return false;
  DIR *dir = ::opendir(path);
  if (!dir)
    return false;
  unsigned entries = 0;
  while (entries <= 2 && ::readdir(dir))
    ++entries;
  ::closedir(dir);
  return entries <= 2;
}

bool mv(const char *from, const char *to) {
  return from && to && ::rename(from, to) == 0;
}

bool cp(const char *from, const char *to) {
  if (!from || !to)
    return false;
  int source;
  do
    source = ::open(from, O_RDONLY | O_CLOEXEC);
  while (source == -1 && errno == EINTR);
  if (source == -1)
    return false;

  struct stat info;
  if (::fstat(source, &info) != 0 || info.st_size <= 0) {
    closeRetrying(source);
    return false;
  }
  size_t length = size_t(info.st_size);
  void *mapping = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, source, 0);
  if (mapping == MAP_FAILED) {
    closeRetrying(source);
    return false;
  }

  int target;
  do
    target = ::open(to, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  while (target == -1 && errno == EINTR);
  if (target == -1) {
    ::munmap(mapping, length);
    closeRetrying(source);
    return false;
  }

  bool written = writeAll(target, mapping, length);
  ::munmap(mapping, length);
  closeRetrying(source);
  // A failing close can be the first report of a failed write.
  bool closed = closeRetrying(target) == 0;
  return written && closed;
}

bool rm(const char *path) { return path && ::unlink(path) == 0; }

bool mkdir(const char *path, bool parents) {
  if (!path)
    return false;
  if (!parents)
    return ::mkdir(path, 0700) == 0;

  std::string normal = normalisePath(path);
  std::string prefix = isAbsolutePath(normal.c_str()) ? "/" : "";
  for (const std::string &component : pathComponents(normal.c_str())) {
    if (component.empty())
      continue;
    prefix += component;
    // Another process may make the same level between the look and the
    // make: a directory there then is as good as one made here.
    struct stat info;
    if (::stat(prefix.c_str(), &info) != 0 &&
        ::mkdir(prefix.c_str(), 0700) != 0 &&
        !(errno == EEXIST && isDir(prefix)))
      return false;
    prefix += '/';
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Path texts
//===----------------------------------------------------------------------===//

std::string normalisePath(const char *path) {
  std::string normal;
  if (!path)
    return normal;
  for (const char *c = path; *c; ++c)
    if (*c != '/' || normal.empty() || normal.back() != '/')
      normal += *c;
  return normal;
}

std::vector<std::string> pathComponents(const char *path) {
  std::vector<std::string> components;
  if (!path || !*path)
    return components;
  const char *begin = path;
  for (;;) {
    const char *slash = std::strchr(begin, '/');
    if (!slash) {
      if (*begin)
        components.emplace_back(begin);
      break;
    }
    components.emplace_back(begin, slash);
    begin = slash + 1;
  }
  return components;
}

bool isAbsolutePath(const char *path) { return path && path[0] == '/'; }

bool isRelativePath(const char *path) { return !isAbsolutePath(path); }

std::string directoryComponent(const char *path) {
  if (!path)
    return std::string();
  const char *slash = std::strchr(path, '/');
  return slash ? std::string(path, slash) : std::string(path);
}

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

std::string tempDir() { return "/tmp"; }

std::string cwd() {
  char buffer[4096];
  if (!::getcwd(buffer, sizeof(buffer)))
    return std::string();
  return buffer;
}

uint64_t size(const char *path) {
  struct stat info;
  if (!statPath(path, info))
    return 0;
  return uint64_t(info.st_size);
}

std::vector<std::string> ls(const char *path) {
  std::vector<std::string> names;
  if (!path)
    return names;
  DIR *dir = ::opendir(path);
  if (!dir)
    return names;
  while (struct dirent *entry = ::readdir(dir))
    names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

} // namespace fs
} // namespace vorn

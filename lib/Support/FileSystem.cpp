//===- FileSystem.cpp - File-system helpers over paths given as text ------===//
//
// Pure path arithmetic and thin wrappers of the system calls; nothing here
// logs or throws, so callers decide what a failure means.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/FileSystem.h"

#include <cerrno>
#include <cstdio>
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

namespace {

bool statPath(const char *path, struct stat &info) {
  return path && ::stat(path, &info) == 0;
}

int closeRetrying(int fd) {
  int rc;
  do
    rc = ::close(fd);
  while (rc == -1 && errno == EINTR);
  return rc;
}

/// Writes all \p length bytes; a write may take fewer bytes than asked
/// (a signal, a pipe, a full quota reached part-way), so the rest is written
/// again until everything is out or a write fails.
bool writeAll(int fd, const unsigned char *data, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (written == 0)
      return false;
    data += written;
    length -= size_t(written);
  }
  return true;
}

} // namespace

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

  bool written =
      writeAll(target, static_cast<const unsigned char *>(mapping), length);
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
    struct stat info;
    if (::stat(prefix.c_str(), &info) != 0 &&
        ::mkdir(prefix.c_str(), 0700) != 0)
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

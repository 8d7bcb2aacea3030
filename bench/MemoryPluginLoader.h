//===- MemoryPluginLoader.h - The memory plug-in for benchmarks -*- C++ -*-===//
//
// Benchmarks load the memory plug-in at run time from the lib directory
// beside their own directory, once, with only errors logged.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_BENCH_MEMORYPLUGINLOADER_H
#define VORN_BENCH_MEMORYPLUGINLOADER_H

#include "vorn/Logging.h"
#include "vorn/Plugin.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline void loadMemoryPlugin() {
  static bool done = false;
  if (done)
    return;
  done = true;
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string(".");
  dir = dir.substr(0, dir.rfind('/'));
  vorn_pluginPathAppend((dir + "/../lib").c_str());
  vorn_logSetLevel(1);
  if (vorn_loadPlugin("Memory") != 0) {
    std::fprintf(stderr, "cannot load the memory plug-in\n");
    std::exit(1);
  }
}

#endif

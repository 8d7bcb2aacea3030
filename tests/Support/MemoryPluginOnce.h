//===- MemoryPluginOnce.h - The memory plug-in, loaded once -----*- C++ -*-===//
//
// Tests that run against the real memory space and RAM load the memory
// plug-in from the build tree, once per process; the directory comes from
// the test's build definitions.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_MEMORYPLUGINONCE_H
#define VORN_TESTS_SUPPORT_MEMORYPLUGINONCE_H

#include "vorn/Plugin.h"

#include <gtest/gtest.h>

namespace vorn {
namespace test {

/// Adds \p pluginDir to the plug-in path and loads "Memory" from it, the
/// first time only.
inline void loadMemoryPluginOnce(const char *pluginDir) {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_pluginPathAppend(pluginDir);
  ASSERT_EQ(vorn_loadPlugin("Memory"), 0);
}

} // namespace test
} // namespace vorn

#endif

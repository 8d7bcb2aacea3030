//===- AsmjitSharedObjectTest.cpp - Host code from inside a plug-in -------===//
//
// The processor plug-ins link the assembler library into shared objects;
// the probe plug-in is built the same way and runs what it assembles.
//
//===----------------------------------------------------------------------===//

#include "Support/TestPluginPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>

namespace {

void *openProbe() {
  static void *handle = dlopen(
      (vorn::test::testPluginDir() + "/libVORNAsmjitProbe.so").c_str(),
      RTLD_NOW | RTLD_LOCAL);
  return handle;
}

TEST(AsmjitSharedObjectTest, AssembledFunctionRunsAndCallsBack) {
  void *probe = openProbe();
  ASSERT_NE(probe, nullptr) << dlerror();
  auto run = reinterpret_cast<int64_t (*)(uint64_t)>(
      dlsym(probe, "vornAsmjitProbeRun"));
  ASSERT_NE(run, nullptr);
  struct Case {
    uint64_t x;
    int64_t result;
  };
  const Case cases[] = {{0, 8}, {5, 58}, {123456789, 1234567898}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(run(c.x), c.result);
  }
}

TEST(AsmjitSharedObjectTest, LibraryDebugOutputReachesStandardError) {
  void *probe = openProbe();
  ASSERT_NE(probe, nullptr) << dlerror();
  auto output = reinterpret_cast<void (*)(const char *)>(
      dlsym(probe, "vornAsmjitProbeDebugOutput"));
  ASSERT_NE(output, nullptr);
  testing::internal::CaptureStderr();
  output("from the assembler library\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "from the assembler library\n");
}

} // namespace

//===- TestCpuTestSupport.h - The test processor plug-in --------*- C++ -*-===//
//
// Loads libVORNTestCpu.so from plugins/ beside the test executable and
// builds "machine0" over the processors "cpu0" and "cpu1". Every object of
// the plug-in records the calls made to it in its "calls" text.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_TESTCPUTESTSUPPORT_H
#define VORN_TESTS_SUPPORT_TESTCPUTESTSUPPORT_H

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include "TestPluginPaths.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vorn {
namespace cputest {

/// The plug-in's path in plugins/ beside this executable.
inline std::string testCpuPluginPath() { return test::testCpuLib(); }

/// The calls \p obj has recorded since they were last cleared.
inline std::string calls(vorn_Object *obj) {
  vorn_Propval v = vorn_readValue(obj, "calls", 0);
  return v.Typ == voTY_String && v.String ? v.String : "<none>";
}

inline void clearCalls(vorn_Object *obj) {
  vorn_Propval v{};
  v.Typ = voTY_String;
  v.String = "";
  vorn_writeValue(obj, "calls", v, 0);
}

/// An empty object system with the plug-in loaded and machine0 over cpu0
/// and cpu1, emptied again after each test.
class TestCpuMachineTest : public ::testing::Test {
protected:
  void SetUp() override { buildMachine(nullptr); }
  void TearDown() override { vorn_objsysClearObjects(); }

  /// Creates cpu0 with \p cpu0Args (null for none); call it under
  /// ASSERT_NO_FATAL_FAILURE from a fixture's own SetUp.
  void buildMachine(const vorn_CreateArg *cpu0Args) {
    vorn_objsysClearObjects();
    if (!vorn_classForName("TestCpu")) {
      ASSERT_GE(vorn_loadPlugin(testCpuPluginPath().c_str()), 0);
    }
    ASSERT_NE(nullptr, vorn_classForName("TestCpu"));
    Cpu0 = vorn_createObject("TestCpu", "cpu0", cpu0Args);
    Cpu1 = vorn_createObject("TestCpu", "cpu1", nullptr);
    Machine = vorn_createObject("TestMachine", "machine0", nullptr);
    ASSERT_TRUE(Cpu0 && Cpu1 && Machine);
    ASSERT_EQ(0, vorn_connect(Machine, "cpus", Cpu0, "CpuIface"));
    ASSERT_EQ(0, vorn_connect(Machine, "cpus", Cpu1, "CpuIface"));
  }

  vorn_Object *Cpu0 = nullptr, *Cpu1 = nullptr, *Machine = nullptr;
};

} // namespace cputest
} // namespace vorn

#endif

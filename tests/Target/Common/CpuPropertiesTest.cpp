//===- CpuPropertiesTest.cpp - The properties every processor class has ---===//

#include "Target/Common/CpuOperations.h"

#include "vorn/Event.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;

namespace {

vorn_Object *createCpu(const char *, int32_t, const vorn_CreateArg *) {
  // calloc leaves every field zero, so a new processor starts with no memory space. The object
  // handed out is the innermost base at the very start of the structure, which lets disposeCpu
  // pass the same pointer to free.
  auto *cpu = static_cast<vorn_Cpu *>(std::calloc(1, sizeof(vorn_Cpu)));
  vorn_initTimeSource(&cpu->Super, 1000000, voSE_Cpu);
  return &cpu->Super.Super;
}
void disposeCpu(void *obj) {
  // The time source is embedded in the processor's memory and must be shut down before that memory
  // is released.
  vorn_deinitTimeSource(&cpu::header(obj)->Super);
  std::free(obj);
}

vorn_Object *createPlain(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
}
void disposePlain(void *obj) { std::free(obj); }

class CpuPropertiesTest : public ::testing::Test {
protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      vorn_Class *cls = vorn_registerClass("PropCpu", createCpu, disposeCpu);
      // The shared properties are added to the class once, before its first object is created.
      cpu::registerCommonProperties(cls);
      vorn_registerClass("PropPlain", createPlain, disposePlain);
      registered = true;
    }
    Cpu = vorn_createObject("PropCpu", "propcpu0", nullptr);
    ASSERT_NE(Cpu, nullptr);
  }
  void TearDown() override { vorn_disposeObject(Cpu); }
  vorn_Object *Cpu = nullptr;
};

TEST_F(CpuPropertiesTest, TheCommonPropertiesAndReferencesExist) {
  for (const char *name :
       {"CPUId", "CPUType", "exitReason", "state", "powerState", "skipIdleTags",
        "idleSteps", "config.exitOnSync", "config.measureExecTime",
        "stickyFlags", "targetExec", "memSpace", "memAccess", "memReset"})
    EXPECT_TRUE(vorn_objectHasProp(Cpu, name)) << name;
  EXPECT_EQ(vorn_getPropType(Cpu, "stickyFlags"), voTY_U32);
  EXPECT_EQ(vorn_getPropType(Cpu, "memAccess"), voTY_IfaceRef);
  EXPECT_EQ(vorn_getPropType(Cpu, "memSpace"), voTY_Obj);
}

TEST_F(CpuPropertiesTest, PropertiesAreTheHeaderFields) {
  vorn_Cpu *cpu = cpu::header(Cpu);
  // Values are written to the structure and read as properties, then the other way round for
  // CPUId, so a property that kept its own copy would fail in one direction.
  cpu->IdleSteps = 42;
  cpu->StickyFlags = 3;
  EXPECT_EQ(vorn_getValueSigned(Cpu, "idleSteps", 0), 42);
  EXPECT_EQ(vorn_getValueUnsigned(Cpu, "stickyFlags", 0), 3u);
  vorn_setValueUnsigned(Cpu, "CPUId", 5, 0);
  EXPECT_EQ(cpu->CPUId, 5u);
}

TEST_F(CpuPropertiesTest, AnObjectThatIsNoMemoryLeavesTheMemorySpace) {
  // The class PropPlain was never qualified as memory, unlike BacSpace in the branch-arc tests.
  vorn_Object *plain = vorn_createObject("PropPlain", "plain0", nullptr);
  ASSERT_NE(plain, nullptr);
  vorn_writeValueObj(Cpu, "memSpace", plain, 0);
  // The refused write leaves the reference null as it was after creation, and memReset, which
  // belongs to the memory space, must not pick up the object either.
  EXPECT_EQ(cpu::header(Cpu)->memSpace, nullptr);
  EXPECT_EQ(cpu::header(Cpu)->memReset.Obj, nullptr);
  vorn_disposeObject(plain);
}

} // namespace

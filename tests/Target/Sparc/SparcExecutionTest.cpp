//===- SparcExecutionTest.cpp - The processor's execution call-backs ------===//

#include "Target/Sparc/SparcExecution.h"
#include "Target/Sparc/SparcLifecycle.h"

#include <gtest/gtest.h>

using namespace vorn;

// Checks that a new processor's target reference joins its own base object with the shared
// execution table, whose getRawRuntime returns RT. RT borrows a local variable here and is cleared
// before dispose.
TEST(SparcExecutionTest, TargetReferenceIsTheProcessorsOwnTable) {
  cpu_t *cpu = sparc::sparcCpu(sparc::create("exec0", 0, nullptr));
  EXPECT_EQ(cpu->Super.Target.Obj, &cpu->Super.Super.Super);
  ASSERT_EQ(cpu->Super.Target.Iface, &sparc::targetExecutionIface());
  int runtime = 0;
  cpu->RT = &runtime;
  EXPECT_EQ(cpu->Super.Target.Iface->getRawRuntime(cpu), &runtime);
  cpu->RT = nullptr;
  sparc::dispose(cpu);
}

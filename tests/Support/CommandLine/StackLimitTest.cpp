//===- StackLimitTest.cpp - Nesting limits on small stacks -----------------===//
//
// The interpreter's nesting limit holds on whatever stack it runs on: an
// endlessly recursive script on a thread with a small stack fails with the
// nesting error instead of overflowing it.
//
//===----------------------------------------------------------------------===//

#include "InterpTestSupport.h"

#include "vorn/Commands.h"
#include "vorn/Support/StackSpace.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <string>

using namespace interp_test;

namespace {

struct Job {
  std::string Path;
  int Status = -99;
  size_t Left = 0;
};

void *runScript(void *arg) {
  Job *job = static_cast<Job *>(arg);
  job->Left = vorn::stackSpaceLeft();
  job->Status = vorn_execCommandFile(job->Path.c_str());
  return nullptr;
}

/// Runs \p job on a new thread with \p stackBytes of stack.
void runOnStack(Job &job, size_t stackBytes) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, runScript, &job), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
}

class StackLimitTest : public InterpTest {};

TEST_F(StackLimitTest, RecursionOnASmallStackIsTheNestingError) {
  for (size_t stack : {size_t(512) << 10, size_t(1) << 20, size_t(4) << 20}) {
    SCOPED_TRACE(stack);
    Job job;
    job.Path = std::string(VORN_SCRIPT_CORPUS) + "/recursion.vorn";
    Captured run = capture([&] {
      runOnStack(job, stack);
      return job.Status;
    });
    EXPECT_NE(job.Status, 0);
    EXPECT_NE(run.Err.find("error: nesting too deep"), std::string::npos)
        << run.Err;
    // The thread learnt its own stack, not the main thread's. The C
    // library takes the thread's static TLS from the same block (nearly
    // 1 MiB in a ThreadSanitizer build), so only the largest stack is
    // mostly left.
    EXPECT_LE(job.Left, stack);
    EXPECT_GT(job.Left, 0u);
    if (stack >= size_t(4) << 20) {
      EXPECT_GT(job.Left, stack / 2);
    }
  }
}

} // namespace

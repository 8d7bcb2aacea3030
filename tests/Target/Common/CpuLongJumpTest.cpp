//===- CpuLongJumpTest.cpp - The long jump that leaves a processor's run --===//

#include "vorn/Cpu.h"

#include <gtest/gtest.h>

namespace {

/// Leaves from frames below the one that set the point, as a trap raised
/// in a run-time helper does.
__attribute__((noinline)) void leave(vorn_jmp_buf_t *jb, int code) {
  vorn_longjmp(jb, code);
}
__attribute__((noinline)) void leaveFromBelow(vorn_jmp_buf_t *jb, int code) {
  volatile int below[16] = {code};
  leave(jb, below[0]);
}

/// What vorn_setjmp gave each time it returned, at most two returns.
struct Landings {
  int First = -1;
  int Second = -1;
};

__attribute__((noinline)) Landings landOnce(vorn_jmp_buf_t *jb, int code) {
  Landings seen;
  volatile int returns = 0;
  int got = vorn_setjmp(jb);
  if (returns++ == 0) {
    seen.First = got;
    leaveFromBelow(jb, code);
  }
  seen.Second = got;
  return seen;
}

TEST(CpuLongJump, LandsAtThePointWithTheCodeAndZeroBecomesOne) {
  struct Case {
    int Code;
    int Landed;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {5, 5}, {10, 10}, {11, 11}, {-3, -3}};
  for (const Case &c : cases) {
    vorn_jmp_buf_t jb;
    Landings seen = landOnce(&jb, c.Code);
    EXPECT_EQ(seen.First, 0) << c.Code;
    EXPECT_EQ(seen.Second, c.Landed) << c.Code;
  }
}

TEST(CpuLongJump, LocalsWrittenBeforeTheJumpSurviveIt) {
  vorn_jmp_buf_t jb;
  volatile int rounds = 0;
  volatile uint64_t sum = 0;
  int code = vorn_setjmp(&jb);
  sum = sum + uint64_t(code);
  if (++rounds < 4)
    leaveFromBelow(&jb, rounds * 10);
  EXPECT_EQ(rounds, 4);
  EXPECT_EQ(sum, 0u + 10u + 20u + 30u);
}

} // namespace

//===- IdleEntryTest.cpp - The idle entry of recognised idle loops --------===//

#include "EmittedCodeBoard.h"

#include <csetjmp>

namespace vorn {
namespace bttest {
namespace {

class IdleEntry : public EmittedCodeBoard {
protected:
  /// Whether enterIdle(tag) left for the run loop (it idles) rather than
  /// returning.
  bool idles(unsigned tag) {
    Cpu->Super.State = voCS_Nominal;
    if (vorn_setjmp(&Cpu->Super.jmpbuf) == 0) {
      emugen::enterIdle(Cpu, tag);
      return false;
    }
    return true;
  }
};

TEST_F(IdleEntry, ASkippedTagReturnsUntilItsBitIsCleared) {
  Cpu->Super.SkipNextIdleTag = uint64_t(1) << 5;
  EXPECT_FALSE(idles(5));
  EXPECT_FALSE(idles(5)) << "the bit stays set";
  EXPECT_EQ(Cpu->Super.State, voCS_Nominal);
  EXPECT_FALSE(idles(64 + 5)) << "tags count modulo 64";
  EXPECT_TRUE(idles(6));
  EXPECT_EQ(Cpu->Super.State, voCS_Idling);
  Cpu->Super.SkipNextIdleTag = 0;
  EXPECT_TRUE(idles(5));
}

TEST_F(IdleEntry, TagZeroAlwaysIdles) {
  Cpu->Super.SkipNextIdleTag = ~uint64_t(0);
  EXPECT_TRUE(idles(0));
  EXPECT_EQ(Cpu->Super.State, voCS_Idling);
}

TEST_F(IdleEntry, EveryTrapNumberHasTheSameRoutine) {
  EXPECT_EQ(Rt->target.getTrapFunc(3), Rt->target.getTrapFunc(42));
  EXPECT_NE(Rt->target.getIdleFunc(), nullptr);
}

} // namespace
} // namespace bttest
} // namespace vorn

//===- CodeAliasTest.cpp - Code rewritten through a second mapping -------===//
//
// The e500 runs code of a physical page through one effective page and
// stores into it through another. The store is not into the page that is
// executing, as the processor sees it, so the space drops the page's
// decoded arrays: the processor must leave them at once and, on its next
// round, store past no decoded word by a write entry kept from before.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

using namespace vorn;
using namespace vorn::e500test;

namespace {

constexpr uint32_t AllRights = 0x3F;
constexpr uint32_t Page4K = 0x80000100; // valid, TSIZE 1
constexpr uint32_t CodePa = 0x3000;
constexpr uint32_t RunEa = 0x40000000, StoreEa = 0x50000000;

class E500CodeAlias : public Board {};

TEST_F(E500CodeAlias, AStoreThroughAnotherPageRunsAtOnceAndEveryRound) {
  setTlb1(2, Page4K, RunEa, CodePa | AllRights);
  setTlb1(3, Page4K, StoreEa, CodePa | AllRights);
  load(CodePa, {"stw r5,0x10(r6)", "ori r0,r0,0", "ori r0,r0,0",
                "ori r0,r0,0", "addi r3,r0,1", "b 0"});
  setReg(6, StoreEa);
  for (int round = 2; round <= 4; ++round) {
    SCOPED_TRACE(round);
    setPc(RunEa);
    setReg(3, 0);
    setReg(5, assemble("addi r3,r0," + std::to_string(round)));
    EXPECT_EQ(step(5), voCER_Normal);
    EXPECT_EQ(pc(), RunEa + 0x14);
    EXPECT_EQ(reg(3), uint32_t(round)) << "the word decoded before the store";
  }
}

} // namespace

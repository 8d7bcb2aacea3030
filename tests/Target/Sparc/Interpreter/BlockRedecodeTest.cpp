//===- BlockRedecodeTest.cpp - Blocks decoded again after their page drops -===//
//
// A store from code on another page drops every decoded slot of the page it
// writes. Decoding a block again may reuse what its last decode stored, but
// only where that decode would store the same: a word changed since then,
// or a code pattern added since then, is seen by the next run of the block.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "vorn/Memory/MemorySpace.h"

namespace vorn {
namespace interptest {
namespace {

constexpr uint32_t Caller = RamBase + 0x100;
constexpr uint32_t Callee = Caller + 0x1000;

class BlockRedecodeTest : public Board {
protected:
  /// The callee: a word of its own (decoded as the call's target), then a
  /// block of \p word and a return.
  void loadCallee(const std::string &word) {
    load(Callee, {Nop, word, "jmpl %o7 + 8, %g0", Nop});
  }
  uint32_t handler(uint32_t addr) {
    ext_ir_t *s = emu__getIR(Cpu, addr);
    EXPECT_NE(s, nullptr);
    return s ? s->inst.target : 0;
  }
  static constexpr const char *Nop = "add %g0, 0, %g0";
};

// The caller calls the callee, drops its page with a store to the callee's
// data, calls it again, then rewrites the first word of the callee's block
// with a store from its own page and calls it a third time.
TEST_F(BlockRedecodeTest, AWordRewrittenByAStoreFromElsewhereRunsAsWritten) {
  loadCallee("add %g1, 1, %g1");
  load(Caller, {"call 0x400", Nop, "st %g0, [%g3 + 0]", "call 0x3fd", Nop,
                "st %g4, [%g5 + 0]", "call 0x3fa", Nop});
  setReg(1, 0);
  setReg(3, Callee + 0x800);
  setReg(4, assemble("add %g1, 16, %g1"));
  setReg(5, Callee + 4);
  setPc(Caller);
  setNPc(Caller + 4);
  ASSERT_EQ(step(6 + 1 + 6 + 1 + 6), voCER_Normal);
  EXPECT_EQ(reg(1), 1u + 1u + 16u);
  const auto *space = reinterpret_cast<const vorn_MemSpace *>(Ms);
  EXPECT_EQ(space->stat(voMS_CodeWrites), 2u);
  EXPECT_EQ(pc(), Caller + 0x20);
}

TEST_F(BlockRedecodeTest, APatternAddedSinceTheLastDecodeIsFound) {
  loadCallee("tn %g1 + 7");
  load(Caller, {"call 0x400", Nop, "st %g0, [%g3 + 0]", "call 0x3fd", Nop});
  setReg(3, Callee + 0x800);
  setPc(Caller);
  setNPc(Caller + 4);
  ASSERT_EQ(step(6 + 1), voCER_Normal);
  ASSERT_NE(handler(Callee + 4), uint32_t(Cpu->PseudoIdle));

  installPattern("tn %g1 + 7", voCPA_Idle);
  ASSERT_EQ(step(3), voCER_Normal);
  ASSERT_EQ(pc(), Callee + 4);
  step(1);
  EXPECT_EQ(handler(Callee + 4), uint32_t(Cpu->PseudoIdle));
}

} // namespace
} // namespace interptest
} // namespace vorn

//===- InstructionStateTest.cpp - A block's emission state at creation ----===//

#include "Target/Sparc/BinaryTranslation/InstructionState.h"

#include <gtest/gtest.h>

using namespace emugen;

namespace {

// The address given is nonzero while the other fields checked must read zero, so a constructor
// that dropped it or let it reach a second field would fail here.
TEST(InstructionStateTest, CreatedClearedButForTheBlockAddress) {
  InstructionState s(0x40001234);
  EXPECT_EQ(s.blockPa, 0x40001234u);
  for (uint64_t v : {s.instrIndex, s.pcOffset, s.npcOffset, s.branchOffset,
                     s.branchTarget, s.branchDisplacement})
    EXPECT_EQ(v, 0u);
  EXPECT_EQ(s.instr, 0u);
  EXPECT_EQ(s.branchInstr, 0u);
  EXPECT_EQ(s.delaySlotInstr, 0u);
  EXPECT_FALSE(s.hasBranch || s.inDelaySlot || s.delaySlotTaken ||
               s.absoluteBranch);
  EXPECT_EQ(s.info, nullptr);
  EXPECT_EQ(s.branchInfo, nullptr);
  EXPECT_EQ(s.delaySlotInfo, nullptr);
  // An asmjit label that no assembler has made carries the invalid id 0xffffffff, so both exits
  // start without a place in the code.
  for (const asmjit::Label &l :
       {s.takenExitLabel, s.notTakenExitLabel}) {
    EXPECT_FALSE(l.isValid());
    EXPECT_EQ(l.id(), 0xffffffffu);
  }
}

} // namespace

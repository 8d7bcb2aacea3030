//===- BranchTargetTest.cpp - Targets of the pc-relative transfers --------===//

#include "Target/Sparc/BinaryTranslation/BlockPage.h"
#include "Target/Sparc/BinaryTranslation/MetaRecords.h"

#include <gtest/gtest.h>

using namespace emugen;

namespace {

TEST(BranchTargetTest, TargetsAndDisplacements) {
  struct Case {
    const InstructionInfo &record;
    uint32_t pc, word, target;
  } cases[] = {
      {meta_ba, 0x1000, 0x10bfffff, 0x0ffc}, // displacement -4
      {meta_ba, 0, 0x10a00000, 0xff800000},  // -2^23, the lowest
      {meta_ba, 0, 0x109fffff, 0x007ffffc},  // the highest
      {meta_be_a, 0x40000000, 0x22800003, 0x4000000c},
      {meta_call, 0x1000, 0x7fffffff, 0x0ffc},
      {meta_call, 0xfffffff0, 0x40000008, 0x00000010}, // wraps
      {meta_call, 0x40000000, 0x60000000, 0xc0000000}, // -2^31
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record.name);
    ASSERT_NE(c.record.branchTargetDecode, nullptr);
    EXPECT_EQ(c.record.branchTargetDecode(c.pc, c.word), c.target)
        << std::hex << c.pc << " " << c.word;
  }
}

// Every decoder reads its displacement field alone, sign-extended, and
// adds it times 4 to pc modulo 2^32: the condition, annul and opcode bits
// never leak into the target.
TEST(BranchTargetTest, EveryDecoderAddsItsSignedDisplacement) {
  const int64_t pcs[] = {0, 0x1000, 0x40000ffc, 0xfffffff0};
  unsigned decoders = 0;
  for (const InstructionInfo *r : metaRecords) {
    if (!r->branchTargetDecode)
      continue;
    ++decoders;
    SCOPED_TRACE(r->name);
    unsigned width = r->has(II_Call) ? 30 : 22;
    int64_t top = int64_t(1) << (width - 1);
    for (int64_t disp : {int64_t(0), int64_t(1), int64_t(-1), top - 1, -top,
                         int64_t(0x1234)}) {
      uint32_t word = r->match | (uint32_t(disp) & uint32_t((top << 1) - 1));
      for (int64_t pc : pcs) {
        uint32_t expected = uint32_t(pc + disp * 4);
        EXPECT_EQ(r->branchTargetDecode(uint32_t(pc), word), expected)
            << std::hex << pc << " " << word;
      }
    }
  }
  EXPECT_EQ(decoders, 33u);
}

// A block's scan places a branch's target from the page of the block: one
// on another page, before or after it, keeps that page, whichever bits the
// block's page number has.
TEST(BranchTargetTest, TargetFromTheBlocksPage) {
  struct Case {
    uint64_t pa, at;
    uint32_t word;
    uint64_t target;
  } cases[] = {
      {0x40002000, 0x40002bc0, 0x38800118, 0x40003020}, // bgu,a +0x460
      {0x40003000, 0x40003bc0, 0x38800118, 0x40004020}, // odd page
      {0x40003000, 0x40003010, 0x10bffff8, 0x40002ff0}, // ba -0x20
      {0x40003f00, 0x40003ff8, 0x12800002, 0x40004000}, // bne past the end
      {0x40003000, 0x40003100, 0x12bfffc0, 0x40003000}, // on the page
  };
  for (const Case &c : cases) {
    const InstructionInfo *r = decode(c.at, c.word);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(targetOnPage(c.pa, r, c.at, c.word), c.target)
        << std::hex << c.at << " " << c.word;
    EXPECT_EQ(samePage(targetOnPage(c.pa, r, c.at, c.word), c.pa),
              samePage(c.target, c.pa));
  }
}

} // namespace

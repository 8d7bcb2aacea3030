//===- ArcCountingTest.cpp - Taken arcs counted in profiling mode ---------===//
//
// In profiling mode each taken on-page transfer counts its arc in the
// processor's branch-arc cache, from the branch or from its delay slot as
// the form says; off-page, not-taken and never transfers count nothing. A
// different arc from the same slot writes the old one back first.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/Common/BranchArcCache.h"
#include "Target/Sparc/Interpreter/ArcCounting.h"
#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/Interpreter/Rebinding.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/Support/Debugging/BranchCounters.h"

namespace vorn {
namespace interptest {
namespace {

const char *const Nop = "tn %g0 + 0";

class ArcCountingTest : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Cpu->Super.StickyFlags |= voSF_Profiling;
    uint32_t tn = assemble(Nop);
    for (uint32_t a = RamBase; a < RamBase + 0x4000; a += 4)
      poke(a, tn);
  }
  ext_ir_t *slot(uint32_t addr) { return emu__getIR(Cpu, addr); }
  bac_entry_t &entry(uint32_t src) {
    return cpu::arcEntries(Cpu->Super.branchArcCache)[slotIndex(src)];
  }
  bool anyValid() {
    for (unsigned w = 0; w < cpu::BranchArcValidityWords; ++w)
      if (Cpu->Super.bacValidity[w])
        return true;
    return false;
  }
  /// The count cached for the arc src -> tgt, or -1 when it is not cached.
  int cached(uint32_t src, uint32_t tgt) {
    bac_entry_t &e = entry(src);
    ext_ir_t *s = slot(src), *t = slot(tgt);
    if (!s || !t || cpu::arcSource(e) != uintptr_t(s) ||
        e.i_tgt != uint64_t(uintptr_t(t)))
      return -1;
    unsigned i = slotIndex(src);
    if (!((Cpu->Super.bacValidity[i / 64] >> (i % 64)) & 1))
      return -1;
    return int(e.i_src & cpu::BranchArcCountMask);
  }
  static uint64_t global(uint32_t src, uint32_t tgt) {
    return *kvorn_getBranchCounter(src, tgt);
  }
  void flush() { cpu::flushProfileCaches(Cpu); }
};

struct TransferCase {
  const char *Text;
  bool Z;          ///< the icc Z flag; bne is taken when clear
  int32_t Words;   ///< the target, in words from the transfer
  int Source;      ///< 0 the transfer, 1 its delay slot, -1 no arc
};

TEST(ArcCountingHandlers, OnlyTransfersThatCountHaveTheirOwnHandler) {
  using sparc::interp::decodeWord;
  struct Case {
    const char *Text;
    uint32_t Pc;
    bool Own;
  } cases[] = {
      {"bne 4", 0x40000100, true},        {"bne,a -4", 0x40000100, true},
      {"ba 4", 0x40000100, true},         {"call 4", 0x40000100, true},
      {"jmpl %g1 + 0, %g0", 0x40000100, true},
      {"bne 0x400", 0x40000100, false},   {"bne 1", 0x40000ffc, false},
      {"bn 4", 0x40000100, false},        {"add %g1, 1, %g1", 0x40000100, false},
      {"ta %g0 + 1", 0x40000100, false},  {"rett %g1 + 0", 0x40000100, false},
  };
  for (const Case &c : cases) {
    uint32_t w = sparc::sparc32Isa::assemble(c.Text);
    decinst_t plain = decodeWord(vorn::sparc::variantHandlerTable(), c.Pc, w, 0);
    decinst_t counting = decodeWord(vorn::sparc::variantHandlerTable(), c.Pc, w, 1);
    EXPECT_EQ(uint32_t(plain.ir) != uint32_t(counting.ir), c.Own) << c.Text;
    EXPECT_EQ(plain.ir >> 32, counting.ir >> 32) << "the same word";
  }
}

TEST_F(ArcCountingTest, EachFormCountsFromItsSourceToTheTarget) {
  const uint32_t b = RamBase + 0x100;
  const TransferCase cases[] = {
      {"bne", false, 6, 0},          {"bne,a", false, 6, 1},
      {"ba", false, 6, 1},           {"ba,a", false, 6, 0},
      {"call", false, 6, 1},         {"jmpl %g1 + 0, %g0", false, 6, 1},
      {"bne", false, -6, 0},         {"bne", true, 6, -1},
      {"bne,a", true, 6, -1},        {"bn", false, 6, -1},
      {"ba", false, 0x400, -1},      {"call", false, 0x400, -1},
      {"jmpl %g1 + 0, %g0", false, 0x400, -1},
  };
  for (const TransferCase &c : cases) {
    std::string text = c.Text;
    if (text.rfind("jmpl", 0) != 0)
      text += " " + std::to_string(c.Words);
    SCOPED_TRACE(text + (c.Z ? " (not taken)" : ""));
    const uint32_t t = b + uint32_t(c.Words) * 4;
    setReg(1, t);
    flush();
    ASSERT_FALSE(anyValid());
    poke(b, assemble(text));
    setIcc(false, c.Z, false, false);
    setPc(b);
    ASSERT_EQ(step(1), voCER_Normal);
    if (c.Source < 0) {
      EXPECT_FALSE(anyValid());
    } else {
      uint32_t src = b + 4 * uint32_t(c.Source);
      EXPECT_EQ(cached(src, t), 1);
      // The next instruction runs where the plain handler would go.
      EXPECT_EQ(npc(), c.Source == 0 && std::string(c.Text) == "ba,a" ? t + 4 : t);
    }
    poke(b, assemble(Nop));
  }
}

TEST_F(ArcCountingTest, TheSameArcTwiceCountsTwo) {
  const uint32_t b = RamBase + 0x204;
  poke(b, assemble("bne -1"));
  setIcc(false, false, false, false);
  setPc(b - 4);
  ASSERT_EQ(step(5), voCER_Normal) << "nop, bne, delay, nop, bne";
  EXPECT_EQ(cached(b, b - 4), 2);
}

TEST_F(ArcCountingTest, ADifferentArcWritesTheOldOneBack) {
  const uint32_t b = RamBase + 0x304;
  poke(b, assemble("bne -1"));
  setIcc(false, false, false, false);
  uint64_t before = global(b, b - 4);
  setPc(b - 4);
  ASSERT_EQ(step(5), voCER_Normal);
  ASSERT_EQ(cached(b, b - 4), 2);
  EXPECT_EQ(global(b, b - 4), before) << "still in the cache";
  // The same slot now branches elsewhere.
  poke(b, assemble("bne 3"));
  setPc(b);
  ASSERT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(cached(b, b + 12), 1);
  EXPECT_EQ(global(b, b - 4), before + 2) << "written back on replacement";
  uint64_t other = global(b, b + 12);
  flush();
  EXPECT_FALSE(anyValid());
  EXPECT_EQ(global(b, b + 12), other + 1);
  EXPECT_EQ(global(b, b - 4), before + 2) << "counted once";
}

TEST_F(ArcCountingTest, AFullCountIsWrittenBackAndNothingIsLost) {
  const uint32_t b = RamBase + 0x404;
  poke(b, assemble("bne -1"));
  setIcc(false, false, false, false);
  uint64_t before = global(b, b - 4);
  setPc(b - 4);
  ASSERT_EQ(step(2), voCER_Normal);
  ASSERT_EQ(cached(b, b - 4), 1);
  entry(b).i_src |= cpu::BranchArcCountMask;
  ASSERT_EQ(step(3), voCER_Normal);
  EXPECT_EQ(cached(b, b - 4), 1);
  flush();
  EXPECT_EQ(global(b, b - 4), before + cpu::BranchArcCountMask + 1);
}

TEST_F(ArcCountingTest, PlainModeCountsNothing) {
  Cpu->Super.StickyFlags &= ~uint32_t(voSF_Profiling);
  const uint32_t b = RamBase + 0x504;
  poke(b, assemble("bne -1"));
  setIcc(false, false, false, false);
  setPc(b - 4);
  ASSERT_EQ(step(5), voCER_Normal);
  EXPECT_EQ(pc(), b + 4) << "the loop ran: in the second delay slot";
  EXPECT_EQ(npc(), b - 4);
  EXPECT_FALSE(anyValid());
}

TEST_F(ArcCountingTest, ABranchInTheDelaySlotOfAnOffPageJumpCountsFromItself) {
  // ba to the next page with bne in its delay slot: bne runs as a slot
  // reached through the rebind slots; its arc counts from itself.
  const uint32_t b = RamBase + 0x600;
  poke(b, assemble("ba 0x400"));
  poke(b + 4, assemble("bne 4"));
  setIcc(false, false, false, false);
  setPc(b);
  ASSERT_EQ(step(2), voCER_Normal);
  EXPECT_EQ(pc(), b + 0x1000) << "the delay slot's transfer is delayed";
  EXPECT_EQ(npc(), b + 4 + 16);
  EXPECT_EQ(cached(b + 4, b + 4 + 16), 1);
}

TEST_F(ArcCountingTest, AnAnnulledBranchInAnOffPageDelaySlotCountsNothing) {
  // Its source would be its delay slot, which is no slot of this page.
  const uint32_t b = RamBase + 0x700;
  poke(b, assemble("ba 0x400"));
  poke(b + 4, assemble("bne,a 4"));
  setIcc(false, false, false, false);
  setPc(b);
  ASSERT_EQ(step(2), voCER_Normal);
  EXPECT_EQ(pc(), b + 0x1000);
  EXPECT_EQ(npc(), b + 4 + 16);
  EXPECT_FALSE(anyValid());
}

} // namespace
} // namespace interptest
} // namespace vorn

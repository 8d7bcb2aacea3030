//===- OperandShapeTest.cpp - Words with a handler for their operands -----===//
//
// A slot whose word reads %g0 as rs1 (mov, neg, tst and their kin, save
// and restore) or as rs2 of a plain load or store takes a handler that
// reads 0 for it without a register read; one whose arithmetic writes its
// own rs1 takes a handler that writes the cell it read. Each word must
// take that handler exactly where its operands have that shape, and
// compute what the word computes, on the first pass (decoding the slot)
// and on the second (finding it decoded).
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/Interpreter/SlotDecoding.h"
#include "Target/Sparc/Interpreter/SlotOperands.h"
#include "Target/Sparc/SparcVariantContract.h"

#include <string>

namespace vorn {
namespace interptest::operand_shape {
namespace {

using sparc::interp::HandlerTable;

const HandlerTable &table() { return sparc::variantHandlerTable(); }

enum class Pick { Plain, ZeroRs1, ZeroRs2, RdIsRs1 };

constexpr uint32_t Data = RamBase + 0x2000;
constexpr uint32_t A = 0x80000005u, Stored = 0xa1b2c3d4u;

struct Case {
  // %o0 holds Data, %o1 holds A, %o2 is written; save and restore write
  // %o2 of the window they enter, where it is read.
  const char *Text;
  Pick Handler;
  uint32_t O2;      // %o2 after the word
  uint32_t AtData;  // the word at Data after it
  bool N, Z, V, C;  // icc after it (a word without cc keeps all clear)
};

const Case Cases[] = {
    {"or %g0, %o1, %o2", Pick::ZeroRs1, A, Stored, false, false, false, false},
    {"sub %g0, %o1, %o2", Pick::ZeroRs1, 0u - A, Stored, false, false, false,
     false},
    {"add %g0, -7, %o2", Pick::ZeroRs1, 0xfffffff9u, Stored, false, false,
     false, false},
    {"subcc %g0, %o1, %o2", Pick::ZeroRs1, 0u - A, Stored, false, false, false,
     true},
    {"orcc %g0, %o1, %g0", Pick::ZeroRs1, 0x55, Stored, true, false, false,
     false},
    {"subcc %g0, 0, %o2", Pick::ZeroRs1, 0, Stored, false, true, false, false},
    {"sll %g0, %o1, %o2", Pick::ZeroRs1, 0, Stored, false, false, false, false},
    {"restore %g0, %o1, %o2", Pick::ZeroRs1, A, Stored, false, false, false,
     false},
    {"restore %g0, 9, %o2", Pick::ZeroRs1, 9, Stored, false, false, false,
     false},
    {"save %g0, %o1, %o2", Pick::ZeroRs1, A, Stored, false, false, false,
     false},
    {"restore %o1, 2, %o2", Pick::Plain, A + 2, Stored, false, false, false,
     false},
    // rs2 %g0 in arithmetic has no handler of its own.
    {"or %o1, %g0, %o2", Pick::Plain, A, Stored, false, false, false, false},
    {"ld [%o0 + %g0], %o2", Pick::ZeroRs2, Stored, Stored, false, false, false,
     false},
    {"ldsb [%o0 + %g0], %o2", Pick::ZeroRs2, 0xffffffa1u, Stored, false, false,
     false, false},
    {"lduh [%o0 + %g0], %o2", Pick::ZeroRs2, 0xa1b2, Stored, false, false,
     false, false},
    {"st %o1, [%o0 + %g0]", Pick::ZeroRs2, 0x55, A, false, false, false,
     false},
    {"stb %o1, [%o0 + %g0]", Pick::ZeroRs2, 0x55, 0x05b2c3d4u, false, false,
     false, false},
    {"ld [%o0 + 0], %o2", Pick::Plain, Stored, Stored, false, false, false,
     false},
    {"ld [%g0 + %o0], %o2", Pick::Plain, Stored, Stored, false, false, false,
     false},
    // %o2 starts at 0x55.
    {"add %o2, 3, %o2", Pick::RdIsRs1, 0x58, Stored, false, false, false,
     false},
    {"add %o2, %o1, %o2", Pick::RdIsRs1, 0x55 + A, Stored, false, false, false,
     false},
    {"add %o2, %o2, %o2", Pick::RdIsRs1, 0xaa, Stored, false, false, false,
     false},
    {"sub %o2, %o1, %o2", Pick::RdIsRs1, 0x55 - A, Stored, false, false, false,
     false},
    {"and %o2, 0xf, %o2", Pick::RdIsRs1, 5, Stored, false, false, false,
     false},
    {"or %o2, %o1, %o2", Pick::RdIsRs1, 0x80000055u, Stored, false, false,
     false, false},
    {"xor %o2, -1, %o2", Pick::RdIsRs1, ~0x55u, Stored, false, false, false,
     false},
    {"sll %o2, 4, %o2", Pick::RdIsRs1, 0x550, Stored, false, false, false,
     false},
    {"sra %o2, 2, %o2", Pick::RdIsRs1, 0x15, Stored, false, false, false,
     false},
    {"addcc %o2, -0x55, %o2", Pick::RdIsRs1, 0, Stored, false, true, false,
     true},
    {"subcc %o2, 0x56, %o2", Pick::RdIsRs1, 0xffffffffu, Stored, true, false,
     false, true},
    {"smul %o2, %o1, %o2", Pick::RdIsRs1, 0x800001a9u, Stored, false, false,
     false, false},
    // Another rd, or an rs1 that is %g0, is not that shape.
    {"add %o1, 3, %o2", Pick::Plain, A + 3, Stored, false, false, false,
     false},
    {"sub %o2, %o2, %o1", Pick::Plain, 0x55, Stored, false, false, false,
     false},
    {"add %g0, 3, %o2", Pick::ZeroRs1, 3, Stored, false, false, false, false},
};

class OperandShapeTest : public Board {};

TEST_F(OperandShapeTest, TakesItsHandlerAndComputesTheWordOnBothPasses) {
  const uint32_t at = RamBase + 0x100;
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Text);
    uint32_t word = assemble(c.Text);
    decinst_t d = sparc::interp::decodeWord(table(), at, word);
    ASSERT_NE(d.meta, nullptr);
    size_t f = size_t(sparc::interp::formOfRow(d.meta));
    uint32_t want = c.Handler == Pick::ZeroRs1   ? table().zeroRs1[f]
                    : c.Handler == Pick::ZeroRs2 ? table().zeroRs2[f]
                    : c.Handler == Pick::RdIsRs1 ? table().rdIsRs1[f]
                                                 : table().form[f];
    EXPECT_NE(want, 0u);
    if (c.Handler != Pick::Plain) {
      EXPECT_NE(want, table().form[f]) << "a handler of its own";
    }
    EXPECT_EQ(sparc::interp::slotHandler(table(), d), want);

    poke(at, word);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      poke(Data, Stored);
      Cpu->wim = 0;
      setPc(at);
      setReg(8, Data);
      setReg(9, A);
      setReg(10, 0x55);
      setIcc(false, false, false, false);
      int64_t before = steps();
      ASSERT_EQ(step(1), voCER_Normal);
      EXPECT_EQ(steps(), before + 1);
      EXPECT_EQ(pc(), at + 4);
      EXPECT_EQ(reg(10), c.O2);
      EXPECT_EQ(reg(0), 0u);
      EXPECT_EQ(peek(Data), c.AtData);
      uint64_t flags = Cpu->Super.HostFlags;
      EXPECT_EQ((flags & HostFlagN) != 0, c.N);
      EXPECT_EQ((flags & HostFlagZ) != 0, c.Z);
      EXPECT_EQ((flags & HostFlagV) != 0, c.V);
      EXPECT_EQ((flags & HostFlagC) != 0, c.C);
    }
  }
}

} // namespace
} // namespace interptest::operand_shape
} // namespace vorn

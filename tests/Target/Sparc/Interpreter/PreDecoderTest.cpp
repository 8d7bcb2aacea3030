//===- PreDecoderTest.cpp - SPARC words to pre-decoded slots --------------===//

#include "Target/Sparc/Interpreter/FormTraits.h"
#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/SparcVariantContract.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace vorn::sparc;
using namespace vorn::sparc::interp;

namespace {

// One reference instruction with the address it was assembled at. Form must equal the name in the
// form table, and a Target of 0 means the form has no branch target, so a case cannot use address
// 0 as a real target.
struct AssembledCase {
  uint32_t Addr, Word;
  const char *Form;
  uint32_t Target;
  const char *Objdump;
};

// One instruction of every form, as binutils assembled and disassembled it.
const AssembledCase Assembled[] = {
#include "DecoderCases.inc"
};

// Linear search by name. An unknown name fails the test and yields FormId::Count, which is no
// valid index into the handler tables.
FormId formNamed(const char *name) {
  for (size_t i = 0; i < instructionFormCount; ++i)
    if (std::strcmp(instructionForms()[i].name, name) == 0)
      return FormId(i);
  ADD_FAILURE() << "no form " << name;
  return FormId::Count;
}

const HandlerTable &table() { return vorn::sparc::variantHandlerTable(); }

// A decoded slot holds the handler number in the low half of ir and the instruction word in the
// high half, while meta points to the row describing its form. This checks all three against the
// reference cases.
TEST(PreDecoderTest, EveryFormDecodesToItsRowAsBinutilsAssembledIt) {
  std::set<std::string> seen;
  for (const AssembledCase &c : Assembled) {
    SCOPED_TRACE(std::string(c.Form) + ": " + c.Objdump);
    decinst_t d = decodeWord(table(), c.Addr, c.Word);
    ASSERT_NE(d.meta, nullptr);
    FormId id = formOfRow(d.meta);
    ASSERT_LT(size_t(id), instructionFormCount);
    EXPECT_STREQ(instructionForm(id).name, c.Form);
    uint32_t handler = uint32_t(d.ir);
    // Forms without an on-page handler have the same number in both tables, so matching onPage
    // alone would not prove that the on-page row was picked.
    bool onPage = handler == table().onPage[size_t(id)] &&
                  handler != table().form[size_t(id)];
    EXPECT_EQ(d.meta->flags,
              instructionForm(id).flags | (onPage ? OnPageRow : 0));
    EXPECT_EQ(uint32_t(d.ir >> 32), c.Word) << "params hold the word";
    // unimp is a known form with its own row, but running it must trap, so it shares the illegal
    // handler.
    if (instructionForm(id).flags & SPARC_UNIMP) {
      EXPECT_EQ(handler, table().illegal);
    } else {
      EXPECT_TRUE(handler == table().form[size_t(id)] ||
                  handler == table().onPage[size_t(id)]);
      EXPECT_NE(handler, table().illegal);
    }
    if (c.Target) {
      ASSERT_NE(d.meta->getBranchTarget, nullptr);
      EXPECT_EQ(d.meta->getBranchTarget(c.Addr, c.Word), c.Target);
    } else {
      EXPECT_EQ(d.meta->getBranchTarget, nullptr);
    }
    seen.insert(c.Form);
  }
  // The names were checked against the form table above, so a set of this size means no form lacks
  // a case.
  EXPECT_EQ(seen.size(), instructionFormCount) << "one case per form";
}

// 0 is the number of badIr, so a real handler numbered 0 could not be told from a slot without
// valid content.
TEST(PreDecoderTest, HandlerNumbersAreDistinctAndNeverZero) {
  std::set<uint32_t> pseudo;
  for (unsigned kind = 0; kind < 12; ++kind) {
    EXPECT_NE(table().pseudo[kind], 0u) << kind;
    pseudo.insert(table().pseudo[kind]);
  }
  EXPECT_EQ(pseudo.size(), 12u);
  EXPECT_EQ(table().pseudo[12], 0u);
  EXPECT_NE(table().illegal, 0u);
  EXPECT_EQ(pseudo.count(table().illegal), 0u);
  EXPECT_EQ(table().badIr, 0u);
  for (size_t i = 0; i < instructionFormCount; ++i)
    EXPECT_NE(table().form[i], 0u) << instructionForms()[i].name;
}

// Pc matters only for the branches and calls, where it decides whether the on-page handler may be
// used; the other cases leave it 0.
struct EdgeCase {
  const char *What;
  uint32_t Pc, Word;
  const char *Form; // null: the invalid row
  bool OnPage;
};

// The first rows probe the page limit. A ba at 0xffc is refused although its target 0xff8 is on
// the page, as its delay slot is not; at 0xff8 a displacement of 1 reaches 0xffc and is accepted,
// while 2 reaches the next page. The later rows probe words that differ from a neighbouring form
// in a few bits, and words that match no form.
const EdgeCase Edges[] = {
    {"ba at 0xffc, target on the page", 0x40000ffc, 0x10bfffff, "ba_", false},
    {"ba at 0xff8, target on the page", 0x40000ff8, 0x10bffffe, "ba_", true},
    {"ba at 0xff8 to the last word", 0x40000ff8, 0x10800001, "ba_", true},
    {"ba at 0xff8 to the next page", 0x40000ff8, 0x10800002, "ba_", false},
    {"bne,a backwards off the page", 0x40001000, 0x32bfffff, "bne_a", false},
    {"call at 0xff8 to the last word", 0x40000ff8, 0x40000001, "call", true},
    {"call at 0xffc to itself", 0x40000ffc, 0x40000000, "call", false},
    {"call far away", 0x40000100, 0x40100000, "call", false},
    {"fbe,a on the page", 0x40000100, 0x33800004, "fbe_a", true},
    {"bn never has an on-page row", 0x40000100, 0x00800004, "bn_", false},
    {"bn,a", 0x40000100, 0x20800004, "bn_a", false},
    {"fbn", 0x40000100, 0x01800004, "fbn_", false},
    {"cba", 0x40000100, 0x11c00004, "cba_", false},
    {"nop is sethi", 0, 0x01000000, "sethi", false},
    {"add %g0, 1, %g0", 0, 0x80002001, "add_ri_g0", false},
    {"or %g1, %g2, %o0", 0, 0x90104002, "or_rr", false},
    {"rd %asr15, %o1 is stbar", 0, 0x9343c000, "stbar", false},
    {"rd %y, %o1", 0, 0x93400000, "rdy", false},
    {"rd %asr17, %o1", 0, 0x93444000, "rdasr", false},
    {"wr %g1, %psr with rd 0", 0, 0x81884000, "wrpsr_rr", false},
    {"wr %g1, %psr with rd 1", 0, 0x83884000, "wrpsr_partial_rr", false},
    {"wr %g1, %g0, %y", 0, 0x81804000, "wry_rr", false},
    {"wr with rd 18 is wrasr", 0, 0xa5804000, "wrasr_rr", false},
    {"casa with i 1", 0, 0xd5e06142, nullptr, false},
    {"coprocessor operate 0x36", 0, 0x81b00000, nullptr, false},
    {"coprocessor operate 0x37", 0, 0x81b80000, nullptr, false},
    {"FPop1 opf 0", 0, 0x81a00000, nullptr, false},
    {"FPop2 opf 0x54", 0, 0x81a80a80, nullptr, false},
    {"op 0 op2 1", 0, 0x00400000, nullptr, false},
    {"op 0 op2 3", 0, 0x00c00000, nullptr, false},
    {"op 0 op2 5", 0, 0x01400000, nullptr, false},
    {"op3 0x09", 0, 0x80480000, nullptr, false},
    {"alternate load with i 1", 0, 0xc2806000, nullptr, false},
    {"load op3 0x08", 0, 0xc2400000, nullptr, false},
    {"ta with bit 29 set", 0, 0xb1d02005, "ta_ri", false},
};

TEST(PreDecoderTest, EdgeCasesPickTheirRow) {
  for (const EdgeCase &c : Edges) {
    SCOPED_TRACE(c.What);
    decinst_t d = decodeWord(table(), c.Pc, c.Word);
    uint32_t handler = uint32_t(d.ir);
    EXPECT_EQ(uint32_t(d.ir >> 32), c.Word);
    // Words without a form share one invalid row, compared by address. They have no form number,
    // so the table checks below do not apply to them.
    if (!c.Form) {
      EXPECT_EQ(d.meta, &invalidRow());
      EXPECT_EQ(d.meta->flags, InvalidRow);
      EXPECT_EQ(handler, table().illegal);
      continue;
    }
    FormId id = formNamed(c.Form);
    // Must stop the test on a mismatch, since id is used as a table index next.
    ASSERT_EQ(formOfRow(d.meta), id);
    EXPECT_EQ(handler, c.OnPage ? table().onPage[size_t(id)]
                                : table().form[size_t(id)]);
    EXPECT_EQ((d.meta->flags & OnPageRow) != 0, c.OnPage);
    if (c.OnPage) {
      EXPECT_NE(table().onPage[size_t(id)], table().form[size_t(id)]);
    }
  }
}

// A branch that is never taken does not use its target, so its onPage entry simply repeats the
// plain handler; coprocessor branches do the same. The other branches and calls must have two
// different handlers.
TEST(PreDecoderTest, NeverBranchesAndCoprocessorBranchesHaveOneHandler) {
  for (size_t i = 0; i < instructionFormCount; ++i) {
    FormId id = FormId(i);
    InstructionKind k = kindOf(id);
    bool branch = k == InstructionKind::Branch || k == InstructionKind::FpBranch ||
                  k == InstructionKind::CpBranch || k == InstructionKind::Call;
    if (!branch)
      continue;
    SCOPED_TRACE(instructionForms()[i].name);
    bool never = instructionForms()[i].flags & SPARC_NEVER;
    if (k == InstructionKind::CpBranch || never)
      EXPECT_EQ(table().onPage[i], table().form[i]);
    else
      EXPECT_NE(table().onPage[i], table().form[i]);
  }
}

// The handlers of these forms write rd without testing for %g0.
TEST(PreDecoderTest, FormsWithAG0SiblingNeverGetRdZero) {
  // Counts the words tried, up to three per form, rather than the forms.
  size_t checked = 0;
  for (size_t i = 0; i < instructionFormCount; ++i) {
    FormId id = FormId(i);
    // Forms outside the table's variant are skipped.
    if (!rdNeverG0(id) || !inVariant(id, unsigned(table().variant)))
      continue;
    SCOPED_TRACE(instructionForms()[i].name);
    // Operand patterns: all clear, rs1 and rs2 both 1, and bits 0 to 18 all set. The last also
    // sets the immediate bit 13, so for a register form it no longer matches and is skipped below.
    const uint32_t operands[] = {0, 0x00004001, 0x0007ffff};
    for (uint32_t ops : operands) {
      uint32_t word = (traitOf(id).match | ops) & ~fieldBits(OperandField::rd);
      if ((word & traitOf(id).mask) != traitOf(id).match)
        continue; // the operand bits would change the key
      decinst_t zero = decodeWord(table(), 0x40000000, word);
      // With rd 0 the word must still be a valid instruction, but of another form, whose handler
      // discards the result. If it kept this form, the handler would overwrite %g0.
      ASSERT_NE(zero.meta, &invalidRow()) << std::hex << word;
      EXPECT_NE(formOfRow(zero.meta), id) << std::hex << word;
      EXPECT_NE(uint32_t(zero.ir), table().form[i]);
      // The same word with a nonzero rd must come back to this form, which shows that rd alone
      // makes the difference.
      for (uint32_t rd : {1u, 8u, 31u}) {
        uint32_t w = word | fieldPlaced(OperandField::rd, rd);
        EXPECT_EQ(formOfRow(decodeWord(table(), 0x40000000, w).meta), id)
            << std::hex << w;
      }
      ++checked;
    }
  }
  // Guards against the skips above leaving the loop with nothing to check.
  EXPECT_GT(checked, 50u) << "the arithmetic, logic and shift forms";
  EXPECT_TRUE(rdNeverG0(formNamed("add_ri")));
  EXPECT_FALSE(rdNeverG0(formNamed("add_ri_g0")));
  EXPECT_FALSE(rdNeverG0(formNamed("ld_rr"))) << "a load to %g0 still loads";
  EXPECT_FALSE(rdNeverG0(formNamed("sethi")));
}

// The nonzero constant 5 in the low bits is an operand and must not turn the word into an unknown
// one.
TEST(PreDecoderTest, UnimpHasItsOwnRowAndTheIllegalHandler) {
  decinst_t d = decodeWord(table(), 0x40000000, 0x00000005);
  ASSERT_NE(d.meta, &invalidRow());
  EXPECT_STREQ(instructionForm(formOfRow(d.meta)).name, "unimp");
  EXPECT_EQ(d.meta->flags, uint64_t(SPARC_UNIMP));
  EXPECT_EQ(uint32_t(d.ir), table().illegal);
}

// Covers a plain form, a ba and a call that both stay on the page at 0xff8, and a jmpl. Profiling
// changes which row is used, but not the form or its flags.
TEST(PreDecoderTest, ModeOnePicksTheProfilingRows) {
  const uint32_t words[] = {0x90104002, 0x10bffffe, 0x40000001, 0x9fc06000};
  for (uint32_t w : words) {
    decinst_t plain = decodeWord(table(), 0x40000ff8, w, 0);
    decinst_t prof = decodeWord(table(), 0x40000ff8, w, 1);
    decinst_t two = decodeWord(table(), 0x40000ff8, w, 2);
    EXPECT_NE(plain.meta, prof.meta) << std::hex << w;
    EXPECT_EQ(plain.meta->flags, prof.meta->flags);
    EXPECT_EQ(formOfRow(plain.meta), formOfRow(prof.meta));
    EXPECT_EQ(two.meta, plain.meta) << "any mode but 1 is the plain set";
    EXPECT_EQ(two.ir, plain.ir);
  }
  // The invalid row has no profiling twin, so all modes return the same address.
  for (uint32_t mode : {0u, 1u, 2u})
    EXPECT_EQ(decodeWord(table(), 0, 0x81b00000, mode).meta, &invalidRow());
}

// One word and mask with the result of both readings; the signed one extends from the highest bit
// of the mask.
struct FieldCase {
  uint32_t Word, Mask, Unsigned;
  int32_t Signed;
};

TEST(PreDecoderTest, GenericFieldExtractors) {
  // Covers a field reaching bit 31, the full word, and an empty mask, which must give 0 in both
  // readings.
  const FieldCase contiguous[] = {
      {0x91d03fff, 0x00001fff, 0x1fff, -1},
      {0x90004000, 0x0007c000, 1, 1},
      {0x3e000000, 0x3e000000, 31, -1},
      {0xffffffff, 0xffffffff, 0xffffffff, -1},
      {0x12345678, 0, 0, 0},
  };
  for (const FieldCase &c : contiguous) {
    EXPECT_EQ(emu__getField_u(c.Word, c.Mask), c.Unsigned) << std::hex << c.Mask;
    EXPECT_EQ(emu__getField_s(int32_t(c.Word), c.Mask), c.Signed) << std::hex << c.Mask;
  }
  // The runs of the mask are packed together before the sign is taken. For 0xa05 with mask 0xf0f,
  // 5 stays low and 0xa moves down next to it, giving 0xa5; its top bit is set, so the signed
  // value is 0xffffffa5. 0x35 has that bit clear and stays positive.
  const FieldCase split[] = {
      // Bits 0-3 and 8-11: the low run lowest.
      {0x00000a05, 0x00000f0f, 0xa5, int32_t(0xffffffa5)},
      {0x00000305, 0x00000f0f, 0x35, 0x35},
      // One run is the contiguous field.
      {0x91d03fff, 0x00001fff, 0x1fff, -1},
      {0x80000001, 0x80000001, 3, -1},
  };
  for (const FieldCase &c : split) {
    EXPECT_EQ(emu__getSplitField_u(c.Word, c.Mask), c.Unsigned) << std::hex << c.Mask;
    EXPECT_EQ(emu__getSplitField_s(int32_t(c.Word), c.Mask), c.Signed) << std::hex << c.Mask;
  }
}

struct TargetCase {
  uint32_t Pc, Word, Target;
};

// Displacements are sign-extended, multiplied by 4 and added modulo 2^32. The imm22 0x200000 is
// -0x200000 words, or -0x800000 bytes, which takes 0x40000100 to 0x3f800100; a call of 2 words at
// 0xfffffffc wraps to 4.
TEST(PreDecoderTest, BranchTargetsWrapAndSignExtend) {
  const TargetCase cases[] = {
      {0x40000100, 0x10bfffff, 0x400000fc}, // ba with all-ones imm22: pc - 4
      {0x40000100, 0x10a00000, 0x3f800100}, // the most negative imm22
      {0x00000004, 0x7fffffff, 0x00000000}, // call -1 word
      {0xfffffffc, 0x40000002, 0x00000004}, // call wraps past 2^32
  };
  for (const TargetCase &c : cases) {
    decinst_t d = decodeWord(table(), c.Pc, c.Word);
    ASSERT_NE(d.meta->getBranchTarget, nullptr);
    EXPECT_EQ(d.meta->getBranchTarget(c.Pc, c.Word), c.Target) << std::hex << c.Word;
  }
}

// The last word of a page may be a target but not the place of the branch, whose delay slot would
// be on the next page. That is why 0xffc to itself fails and 0xff8 to 0xffc passes.
TEST(PreDecoderTest, OnPageTestNeedsTheSamePageAndNotTheLastWord) {
  EXPECT_FALSE(targetOnPage(0x40000ffc, 0x40000ffc));
  EXPECT_TRUE(targetOnPage(0x40000ff8, 0x40000ffc));
  EXPECT_FALSE(targetOnPage(0x40000ff8, 0x40001000));
  EXPECT_TRUE(targetOnPage(0x40000000, 0x40000ff8));
  EXPECT_FALSE(targetOnPage(0x40000000, 0x3ffffffc));
}

} // namespace

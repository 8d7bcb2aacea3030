//===- FieldGettersTest.cpp - The exported getters of each form -----------===//

#include <gtest/gtest.h>

#include <cstdint>

extern "C" {
// The getters take a whole instruction word and return one operand field moved down to bit 0;
// those ending in _u zero-extend it and those ending in _s sign-extend it from the top bit of the
// field.
uint32_t emu__getField_ta_ri_simm13_u(uint32_t w);
int32_t emu__getField_add_ri_simm13_s(uint32_t w);
uint32_t emu__getField_add_ri_rd_u(uint32_t w);
uint32_t emu__getField_lda_asi_u(uint32_t w);
uint32_t emu__getField_sethi_imm22_u(uint32_t w);
int32_t emu__getField_bne_a_imm22_s(uint32_t w);
int32_t emu__getField_call_disp30_s(uint32_t w);
uint32_t emu__getField_stbar_rs2_u(uint32_t w);
// The target comes back as a signed int, so the tests cast it to uint32_t before comparing
// addresses.
int32_t branchTargetDecode_ba_(uint32_t pc, uint32_t w);
int32_t branchTargetDecode_call(uint32_t pc, uint32_t w);
bool emu__isVariant_ba__onpage(uint32_t pc, uint32_t w, uint32_t flags);
bool emu__isVariant_fbe_a_onpage(uint32_t pc, uint32_t w, uint32_t flags);
bool emu__isVariant_call_onpage(uint32_t pc, uint32_t w, uint32_t flags);
}

namespace {

// The words set bits next to the field too: 0x3fff holds an all-ones simm13 plus bit 13, so 8191
// and -1 show that bit 13 stays out.
TEST(FieldGettersTest, FieldsAreCutOutAsTheirSignednessSays) {
  EXPECT_EQ(emu__getField_ta_ri_simm13_u(0x91d03fff), 8191u);
  EXPECT_EQ(emu__getField_add_ri_simm13_s(0x90003fff), -1);
  EXPECT_EQ(emu__getField_add_ri_rd_u(0x90003fff), 8u);
  // Bits 5 to 12 are the asi: 0x4140 shifted right by 5 is 0x20a, whose low eight bits are 10.
  EXPECT_EQ(emu__getField_lda_asi_u(0xd0804140), 10u);
  EXPECT_EQ(emu__getField_sethi_imm22_u(0x113fffff), 0x3fffffu);
  EXPECT_EQ(emu__getField_bne_a_imm22_s(0x32bfffff), -1);
  // Only the top bit of imm22 is set, which gives the most negative displacement.
  EXPECT_EQ(emu__getField_bne_a_imm22_s(0x32a00000), -0x200000);
  EXPECT_EQ(emu__getField_call_disp30_s(0x7fffffff), -1);
  EXPECT_EQ(emu__getField_stbar_rs2_u(0x8143c01f), 31u);
}

// Displacements count words: all ones in ba is -1, so pc - 4, and 4 in call is pc + 0x10.
TEST(FieldGettersTest, BranchTargetsAreRelativeToTheInstruction) {
  EXPECT_EQ(uint32_t(branchTargetDecode_ba_(0x40000100, 0x10bfffff)), 0x400000fcu);
  EXPECT_EQ(uint32_t(branchTargetDecode_call(0x40000100, 0x40000004)), 0x40000110u);
}

struct OnPageCase {
  uint32_t Pc, Word;
  bool OnPage;
};

// A branch in the last word is refused even when its target is on the page, because its delay slot
// lies on the next one.
TEST(FieldGettersTest, OnPageTestsRefuseTheLastWordAndOtherPages) {
  const OnPageCase branches[] = {
      {0x40000ffc, 0x10800000, false}, // last word, displacement 0
      {0x40000ff8, 0x10800001, true},  // to the last word
      {0x40000ff8, 0x10800002, false}, // to the next page
  };
  for (const OnPageCase &c : branches) {
    EXPECT_EQ(emu__isVariant_ba__onpage(c.Pc, c.Word, 0), c.OnPage) << std::hex << c.Pc;
    // The OR turns ba into fbe,a and leaves the displacement as it was, since 0x33800000 contains
    // all the opcode bits of 0x10800000.
    EXPECT_EQ(emu__isVariant_fbe_a_onpage(c.Pc, c.Word | 0x33800000, 0), c.OnPage);
    // The same displacements as call words.
    EXPECT_EQ(emu__isVariant_call_onpage(c.Pc, 0x40000000 | (c.Word & 3), 0), c.OnPage);
  }
}

} // namespace

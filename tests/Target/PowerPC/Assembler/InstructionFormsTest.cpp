//===- InstructionFormsTest.cpp - The PowerPC form description ------------===//

#include "Target/PowerPC/InstructionForms.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

using namespace vorn::powerpc;

extern "C" {
// These are declared by hand with C linkage, where the linker does not compare types, so a
// signature here has to be kept equal to its definition. The getters ending in _s return a
// sign-extended value, those ending in _u a plain one.
int32_t emu__getField_bc_bd_s(uint32_t);
uint32_t emu__getField_mfspr_spr_u(uint32_t);
uint32_t emu__getField_mftb_tbr_u(uint32_t);
int32_t emu__getField_addi_si_s(uint32_t);
uint32_t emu__getField_neg__rb_u(uint32_t);
uint32_t emu__getField_mtmsr_l_u(uint32_t);
uint32_t emu__getField_sync_l_u(uint32_t);
uint32_t emu__getField_evaddiw_uimm_u(uint32_t);
uint32_t emu__getField_evslwi_uimm_u(uint32_t);
int32_t emu__getField_evsplati_simm_s(uint32_t);
uint32_t emu__getField_wrteei_E_u(uint32_t);
uint32_t branchTargetDecode_bca(uint32_t, uint32_t);
bool emu__isVariant_b_onpage(uint32_t, uint32_t, uint32_t);
}

namespace {

// A FormId is the form's index in the table, so the ids come out in table order.
std::vector<FormId> formsOf(Variant v) {
  std::vector<FormId> ids;
  for (size_t i = 0; i < instructionFormCount; ++i)
    if (instructionForms()[i].inVariant(v))
      ids.push_back(FormId(i));
  return ids;
}

// The form of a word by trying every form of the variant.
FormId scan(uint32_t word, Variant v) {
  // Taking the first match is enough because FormsAreDisjoint shows that no word fits two forms of
  // a variant. FormId::Count stands for no form, as it does in decodeForm and findForm.
  for (FormId id : formsOf(v))
    if (instructionForm(id).matches(word))
      return id;
  return FormId::Count;
}

// All bits of a word that the form's operands may change in this variant. The variant matters
// because the field lists can differ between the two.
uint32_t operandBits(FormId id, Variant v) {
  uint32_t bits = 0;
  for (OperandField f : formFields(id, v))
    bits |= fieldBits(f);
  return bits;
}

TEST(PowerPCFormsTest, TableHoldsTheVariantsForms) {
  EXPECT_EQ(formsOf(PPC_E500).size(), 470u);
  // The 750 shares all but the SPE, embedded floating-point and e500 system
  // forms, and has 87 of its own.
  EXPECT_EQ(formsOf(PPC_750).size(), 295u);
  std::set<std::string> names, mnemonics;
  for (FormId id : formsOf(PPC_E500)) {
    names.insert(instructionForm(id).name);
    mnemonics.insert(instructionForm(id).mnemonic);
  }
  // As many mnemonics as forms means that none is used twice, which is what lets assembler text
  // pick its form by mnemonic alone.
  EXPECT_EQ(mnemonics.size(), 470u);
  // Names ascend in byte order, as the handlers do.
  for (size_t i = 1; i < instructionFormCount; ++i)
    EXPECT_LT(std::string(instructionForms()[i - 1].name),
              std::string(instructionForms()[i].name));
}

// The 750 user's manual has fsel, fres and frsqrte but neither the square
// roots nor fre, frsqrtes and a single-precision select; the model executes
// those too, and marks them, so that comparisons with the chip leave them out.
TEST(PowerPCFormsTest, FormsBeyondThe750sManualAreMarked) {
  const std::set<std::string> beyond = {
      "fre",    "fre.",    "frsqrtes", "frsqrtes.", "fsels",
      "fsels.", "fsqrt",   "fsqrt.",   "fsqrts",    "fsqrts."};
  std::set<std::string> marked;
  for (size_t i = 0; i < instructionFormCount; ++i) {
    const InstructionForm &f = instructionForms()[i];
    if (f.flags & PPC_BEYOND_CHIP) {
      marked.insert(f.mnemonic);
      EXPECT_TRUE(f.inVariant(PPC_750)) << f.mnemonic;
    }
  }
  // Comparing whole sets catches both a listed form that lost its flag and a flagged form that is
  // not listed.
  EXPECT_EQ(marked, beyond);
}

// The name identifies a form in code and the mnemonic is what assembler text shows. They differ
// where a mnemonic has a dot, as addrc for "add.", and in some other cases, such as add_ for "add"
// and oriDot for "ori".
TEST(PowerPCFormsTest, NamesAndMnemonics) {
  struct Case {
    const char *name, *mnemonic;
    uint32_t opcode;
    bool on750;
  } cases[] = {
      {"add_", "add", 0x7C000214, true},       {"addrc", "add.", 0x7C000215, true},
      {"addorc", "addo.", 0x7C000615, true},   {"addicDot", "addic.", 0x34000000, true},
      {"oriDot", "ori", 0x60000000, true},     {"stwcx", "stwcx.", 0x7C00012D, true},
      {"mtfsb0lk", "mtfsb0.", 0xFC00008D, true}, {"bla", "bla", 0x48000003, true},
      {"sc", "sc", 0x44000002, true},          {"mfpmr", "mfpmr", 0x7C00029C, false},
      {"efsctsi", "efsctsi", 0x100002D5, false}, {"evsel", "evsel", 0x10000278, false},
      {"evorc", "evorc", 0x1000021B, false},   {"crorc", "crorc", 0x4C000342, true},
      {"wrteei", "wrteei", 0x7C000146, false}, {"isel", "isel", 0x7C00001E, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FormId id = findForm(c.name);
    ASSERT_NE(id, FormId::Count);
    EXPECT_STREQ(instructionForm(id).mnemonic, c.mnemonic);
    EXPECT_EQ(instructionForm(id).opcode, c.opcode);
    EXPECT_EQ(instructionForm(id).inVariant(PPC_750), c.on750);
  }
  // findForm goes by name only: "add" is a mnemonic, the form is called add_, and so the result is
  // FormId::Count.
  EXPECT_EQ(findForm("add"), FormId::Count);
}

// Every opcode lies inside its decode mask, off its operand fields, and no
// word of a variant is two forms.
TEST(PowerPCFormsTest, FormsAreDisjoint) {
  for (Variant v : {PPC_E500, PPC_750}) {
    std::vector<FormId> ids = formsOf(v);
    for (FormId id : ids) {
      const InstructionForm &f = instructionForm(id);
      SCOPED_TRACE(f.name);
      // Operands are merged into the opcode by OR, so an opcode bit inside a field would corrupt
      // the operand value.
      EXPECT_EQ(f.opcode & operandBits(id, v), 0u);
      // Decoding must not look at operand bits, or the form would be recognized for some operands
      // and missed for others.
      EXPECT_EQ(f.examined & operandBits(id, v), 0u);
    }
    for (size_t i = 0; i < ids.size(); ++i)
      for (size_t j = i + 1; j < ids.size(); ++j) {
        const InstructionForm &a = instructionForm(ids[i]);
        const InstructionForm &b = instructionForm(ids[j]);
        // Two forms are told apart by a bit that both examine and in which their opcodes differ.
        // For add_ and addrc the opcodes 0x7C000214 and 0x7C000215 differ in bit 0 alone, so both
        // have to examine it. A result of 0 would mean that some word matches both, and then the
        // order of trying forms would decide.
        EXPECT_NE((a.opcode ^ b.opcode) & a.examined & b.examined, 0u)
            << a.name << " and " << b.name;
      }
  }
}

TEST(PowerPCFormsTest, SyntaxNamesKnownFields) {
  for (Variant v : {PPC_E500, PPC_750})
    for (FormId id : formsOf(v)) {
      SCOPED_TRACE(instructionForm(id).name);
      for (const SyntaxItem &item : syntaxItems(id, v)) {
        if (!item.isField) {
          // Syntax items hold the operands and their punctuation, not the mnemonic, so no other
          // text may turn up here.
          EXPECT_TRUE(item.text == "," || item.text == "(" ||
                      item.text == ")")
              << item.text;
        }
      }
      for (OperandField f : formFields(id, v))
        EXPECT_NE(f, OperandField::Count);
    }
  FormId mtmsr = findForm("mtmsr");
  EXPECT_EQ(formFields(mtmsr, PPC_E500).size(), 2u); // rs and the L bit
  // The e500 syntax shows rs alone although the L bit is still a field; the 750 writes rs, a comma
  // and L, which makes three items.
  EXPECT_EQ(syntaxItems(mtmsr, PPC_E500).size(), 1u);
  EXPECT_EQ(syntaxItems(mtmsr, PPC_750).size(), 3u);
}

// The generated trees decide as a scan of the table does, on the opcodes,
// on opcodes with every free bit set and on random words.
TEST(PowerPCFormsTest, DecodeTreeAgreesWithTheTable) {
  // The fixed seed makes each run test the same words, so a failure can be repeated.
  std::mt19937 rng(61);
  for (Variant v : {PPC_E500, PPC_750}) {
    for (FormId id : formsOf(v)) {
      const InstructionForm &f = instructionForm(id);
      // Three words for each form: the bare opcode, the opcode with each unexamined bit set, and
      // one with a random choice of those bits. All have to reach the same form, as those bits are
      // operands or are ignored.
      EXPECT_EQ(decodeForm(f.opcode, v), id) << f.name;
      EXPECT_EQ(decodeForm(f.opcode | ~f.examined, v), id) << f.name;
      EXPECT_EQ(decodeForm(f.opcode | (rng() & ~f.examined), v), id) << f.name;
    }
    for (int i = 0; i < 40000; ++i) {
      uint32_t w = rng();
      // scan is the plain reference here: the tree must agree with it on words of no form too,
      // where both give FormId::Count.
      ASSERT_EQ(decodeForm(w, v), scan(w, v)) << std::hex << w;
    }
  }
  // Chosen edges of the masks. 0x7C0007A5 is still tlbwe with its low bit set, and efscfui accepts
  // 0x100012D0, which sets a bit of rB, but not 0x100102D0, which sets a bit of rA.
  struct Case {
    uint32_t word;
    const char *name; // null: no form
  } cases[] = {
      {0x00000000, nullptr},     {0x0BFFFFFF, nullptr},
      {0x7C0007A5, "tlbwe"},     {0x7C0000E8, "lwarx"},   // xo 116
      {0x7C000029, "lwarx"},     {0x7FFFFFC8, "tw"},
      {0x7C00012C, "stwcx"},     {0x7C000000, "cmp"},
      {0x7C000214, "add_"},      {0x7C000215, "addrc"},
      {0x47FFFFFF, "sc"},        {0x1000027F, "evsel"},
      {0x100002D0, "efscfui"},   {0x100012D0, "efscfui"},
      {0x100102D0, nullptr},     {0xFC0107C6, nullptr},
      {0x7C6802A6, "mfspr"},     {0x7C000920, "mtcrf"},
      {0x13800234, "evcmpeq"},   {0x13A00234, nullptr},   // bit 21
      {0x10C004C8, "evaddumiaaw"}, {0x10C024C8, nullptr}, // rB not 0
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    FormId id = decodeForm(c.word, PPC_E500);
    EXPECT_EQ(id, c.name ? findForm(c.name) : FormId::Count);
  }
  // The SPE has no place in the 750.
  EXPECT_EQ(decodeForm(0x10000200, PPC_750), FormId::Count);
}

TEST(PowerPCFormsTest, FieldGetters) {
  // The displacement is counted in words: the low half 0xFFFC without its two lowest bits is 14
  // ones, which sign-extends to -1.
  EXPECT_EQ(emu__getField_bc_bd_s(0x4082FFFC), -1);
  EXPECT_EQ(emu__getField_mfspr_spr_u(0x7C6802A6), 8u);
  EXPECT_EQ(emu__getField_mfspr_spr_u(0x7C7F42A6), 287u);
  // The tbr and tbrs fields read the same ten bits: tbr takes the halves as they stand, 12 and 8,
  // for 392, and tbrs swaps them for 268.
  EXPECT_EQ(emu__getField_mftb_tbr_u(0x7C6C42E6), 392u);
  EXPECT_EQ(fieldValue(OperandField::tbrs, 0x7C6C42E6), 268u);
  EXPECT_EQ(emu__getField_addi_si_s(0x3860FFFF), -1);
  EXPECT_EQ(emu__getField_addi_si_s(0x38607FFF), 0x7FFF);
  EXPECT_EQ(emu__getField_neg__rb_u(0x7C64F8D0), 31u);
  EXPECT_EQ(emu__getField_mtmsr_l_u(0x7C610124), 1u);
  EXPECT_EQ(emu__getField_sync_l_u(0x7C6004AC), 3u);
  // The two immediates sit in different places: evaddiw has its in the bits of rA, here 5, and
  // evslwi in those of rB, here 7.
  EXPECT_EQ(emu__getField_evaddiw_uimm_u(0x10653A02), 5u);
  EXPECT_EQ(emu__getField_evslwi_uimm_u(0x10653A26), 7u);
  EXPECT_EQ(emu__getField_evsplati_simm_s(0x10700229), -16);
  EXPECT_EQ(emu__getField_wrteei_E_u(0x7C008146), 1u);
  EXPECT_EQ(fieldPlaced(OperandField::spr, 287), 0x001F4000u);
  // fieldValue returns unsigned even for a signed field, so a displacement of -1 appears as
  // 0xFFFFFFFF.
  EXPECT_EQ(fieldValue(OperandField::li, 0x4BFFFFFC), 0xFFFFFFFFu);
}

// Relative branches add the displacement to pc modulo 2^32, so bl at 0 with -4 reaches 0xFFFFFFFC.
// Absolute ones ignore pc, but still sign-extend: bcla with 0xFFFF drops the two low flag bits and
// gives 0xFFFFFFFC. On-page means that pc and target lie in the same page, not that they are near:
// 0x1FFC to 0x2004 is 8 bytes yet crosses a boundary.
TEST(PowerPCFormsTest, BranchTargetsAndPages) {
  struct Case {
    const char *name;
    uint32_t pc, word, target;
    bool onPage;
  } cases[] = {
      {"b", 0x1000, 0x48000010, 0x1010, true},
      {"b", 0x1000, 0x4BFFFFFC, 0x0FFC, false},
      {"b", 0x1FFC, 0x48000008, 0x2004, false},
      {"bl", 0x0, 0x4BFFFFFD, 0xFFFFFFFC, false},
      {"ba", 0x2000, 0x48002012, 0x2010, true},
      {"bc", 0x1000, 0x4082FFFC, 0x0FFC, false},
      {"bca", 0x3000, 0x42003012, 0x3010, true},
      {"bcla", 0x3000, 0x4200FFFF, 0xFFFFFFFC, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const InstructionForm &f = instructionForm(findForm(c.name));
    // Makes sure that the hand-written word really is of the named form before its target is
    // computed.
    ASSERT_TRUE(f.matches(c.word));
    EXPECT_EQ(branchTarget(f, c.pc, c.word), c.target);
    EXPECT_EQ(branchOnPage(f, c.pc, c.word), c.onPage);
  }
  // The same word gave 0x3010 from pc 0x3000 above; another pc has to leave the absolute target
  // unchanged.
  EXPECT_EQ(branchTargetDecode_bca(0x5000, 0x42003012), 0x3010u);
  EXPECT_TRUE(emu__isVariant_b_onpage(0x1000, 0x48000010, 0));
  // bclr takes its target from the link register, so the word itself holds none.
  EXPECT_EQ(branchTargetOf(instructionForm(findForm("bclr"))),
            BranchTarget::None);
}

} // namespace

//===- InstructionSetTest.cpp - Forms per variant and their decoding ------===//

#include "Target/Sparc/Sparc32Isa.h"

#include <gtest/gtest.h>

#include <set>

using namespace vorn::sparc;
using namespace vorn::sparc::sparc32Isa;

namespace {

// Pins down the instruction tables: which definitions a variant has, how words decode to them, and
// which flags and branch targets the forms carry. Names collected here let the tests compare
// variants by membership, while lookup is checked both from generated words and from a table of
// chosen ones. The expected counts are exact, so adding or removing a form means updating them
// along with the tables.
std::set<std::string> namesOf(const InstructionSet &set) {
  std::set<std::string> names;
  for (const InstDef &d : set.defs())
    names.insert(d.name);
  return names;
}

TEST(SparcInstructionSetTest, EachVariantHasItsForms) {
  // SPARC_MAC has nine more definitions than SPARC_V8 and two fewer than the L4 and L5 sets, which
  // have the partial PSR writes.
  EXPECT_EQ(instructionSet(SPARC_L5).defs().size(), 414u);
  EXPECT_EQ(instructionSet(SPARC_L4).defs().size(), 414u);
  EXPECT_EQ(instructionSet(SPARC_MAC).defs().size(), 412u);
  EXPECT_EQ(instructionSet(SPARC_V8).defs().size(), 403u);
  EXPECT_EQ(instructionSet(SPARC_V7).defs().size(), 369u);

  auto leon3 = namesOf(instructionSet(SPARC_MAC));
  auto leon2 = namesOf(instructionSet(SPARC_V8));
  auto erc32 = namesOf(instructionSet(SPARC_V7));
  EXPECT_FALSE(leon3.count("wrpsr_partial_ri"));
  EXPECT_TRUE(leon3.count("casa"));
  for (const char *n : {"casa", "umac_ri", "smac_rr_g0"}) {
    EXPECT_TRUE(leon3.count(n)) << n;
    EXPECT_FALSE(leon2.count(n)) << n;
  }
  for (const char *n : {"flush_ri", "umul_rr", "sdivcc_ri_g0"}) {
    EXPECT_TRUE(leon2.count(n)) << n;
    EXPECT_FALSE(erc32.count(n)) << n;
  }
}

TEST(SparcInstructionSetTest, DefinitionsStandInNameOrderUnderTheirMnemonic) {
  const InstructionSet &set = instructionSet(SPARC_L5);
  // Making one side a std::string compares contents and not pointers. The strict order also rules
  // out duplicate names.
  for (size_t i = 1; i < set.defs().size(); ++i)
    EXPECT_LT(std::string(set.defs()[i - 1].name), set.defs()[i].name);
  // Several definitions share a mnemonic, so the set folds repeated keys: 414 definitions give 224
  // mnemonics.
  std::set<std::string> keys;
  for (auto &e : set.instDefs())
    keys.insert(e.first);
  EXPECT_EQ(keys.size(), 224u);
  std::vector<std::string> rd;
  // One mnemonic covers five definitions, one per kind of source register, and they must come out
  // in name order.
  for (auto r = set.instDefs().equal_range("rd"); r.first != r.second; ++r.first)
    rd.push_back(r.first->second->name);
  EXPECT_EQ(rd, (std::vector<std::string>{"rdasr", "rdpsr", "rdtbr", "rdwim", "rdy"}));
}

TEST(SparcInstructionSetTest, OpcodesHoldNoOperandBitsAndDecodeToTheirForm) {
  // With every operand field 1 a definition's word is its own, but for the
  // full PSR write, whose rd field no text shows.
  const std::map<std::string, std::string> shared = {
      {"wrpsr_partial_ri", "wrpsr_ri"}, {"wrpsr_partial_rr", "wrpsr_rr"}};
  for (Variant v : {SPARC_V7, SPARC_V8, SPARC_MAC, SPARC_L4, SPARC_L5}) {
    const InstructionSet &set = instructionSet(v);
    for (const InstDef &d : set.defs()) {
      SCOPED_TRACE(d.name);
      // Operand fields are filled with 1 because 0 can select another form: an add with rd 0
      // decodes to the "_g0" definition, as 0x80006005 against 0x84006005 shows in the decode
      // table.
      uint32_t word = d.opcode;
      for (const AsmTable &item : d.syntax) {
        if (item.kind != AsmText) {
          // The opcode must be zero wherever an operand goes, or OR-ing the field in would mix the
          // two values.
          EXPECT_EQ(decodeField(d.opcode, item.field), 0u);
          word |= encodeField(1, item.field);
        }
      }
      const InstDef *got = set.lookup(word);
      ASSERT_NE(got, nullptr);
      // A partial PSR write is told from the full one by rd, which is not among its operands, so
      // the word built here decodes to the full write.
      auto it = shared.find(d.name);
      EXPECT_STREQ(got->name, it == shared.end() ? d.name : it->second.c_str());
    }
  }
}

struct DecodeCase {
  uint32_t word;
  const char *leon5;  // null: no form
  const char *leon3;
};

TEST(SparcInstructionSetTest, DecodeTreeEdges) {
  // Many rows differ from a neighbour in one field. With rd 1 instead of 0 a PSR write is partial
  // on L5 but still full on SPARC_MAC. In the state register reads, rs1 picks the form: 0 gives
  // rdy, 15 gives stbar and 17 gives rdasr. Rows with null names pin down gaps in the op2, op3 and
  // opf decoding, which must give no form, not a neighbouring one.
  const DecodeCase cases[] = {
      {0x81880001, "wrpsr_rr", "wrpsr_rr"},
      {0x83880001, "wrpsr_partial_rr", "wrpsr_rr"},
      {0x8143c000, "stbar", "stbar"},
      {0x9143c000, "stbar", "stbar"},       // rd is not looked at
      {0x81400000, "rdy", "rdy"},
      {0x81410000, "rdasr", "rdasr"},
      {0x91d02003, "ta_ri", "ta_ri"},
      {0xb1d02003, "ta_ri", "ta_ri"},       // bit 29 ignored
      {0xc0802000, nullptr, nullptr},       // lda with i = 1
      {0xc1e02000, nullptr, nullptr},       // casa with i = 1
      {0x81a80a80, nullptr, nullptr},       // fcmp opf 0x54
      {0x81a00000, nullptr, nullptr},       // FPop opf 0
      {0x00400000, nullptr, nullptr},       // op2 1
      {0x81480000 | 0x3e000000, "rdpsr", "rdpsr"},
      {0x80006005, "add_ri_g0", "add_ri_g0"},
      {0x84006005, "add_ri", "add_ri"},
      {0x81f00000, "umac_rr_g0", "umac_rr_g0"},
      {0xc0000000 | (62u << 19), nullptr, nullptr},
      {0x00000000, "unimp", "unimp"},
      {0x01000000, "sethi", "sethi"},
      {0x7fffffff, "call", "call"},
      {0x81c7e008, "jmpl_ri", "jmpl_ri"},
      {0x9de3bfa0, "save_ri", "save_ri"},
      {0x80a06001, "subcc_ri_g0", "subcc_ri_g0"},
      {0x8aa06001, "subcc_ri", "subcc_ri"},
      {0x86000000, "add_rr", "add_rr"},
      {0x93d00000, "tne_rr", "tne_rr"},
      {0x81444000, "rdasr", "rdasr"},            // rs1 17
      {0x9143c000, "stbar", "stbar"},            // rd 8
      {0xa7802000, "wrasr_ri", "wrasr_ri"},      // rd 19
      {0x81800000, "wry_rr", "wry_rr"},
      {0x81a80aa0, "fcmpes", "fcmpes"},
      {0x02800000, "be_", "be_"},
      {0x31800000, "fba_a", "fba_a"},
      {0x30800000, "ba_a", "ba_a"},
      {0x03800000, "fbne_", "fbne_"},
      {0x09c00000, "cb1_", "cb1_"},
      {0x87f00000, "umac_rr", "umac_rr"},
      {0x83f80000, "smac_rr", "smac_rr"},
      {0xc1e01fe0, "casa", "casa"},
      {0x80480000, nullptr, nullptr},            // op3 0x09
      {0x81b00000, nullptr, nullptr},            // op3 0x36
      {0xc0400000, nullptr, nullptr},            // op 3, op3 0x08
      {0xc1c00000, nullptr, nullptr},            // op 3, op3 0x38
      {0xc1e80000, nullptr, nullptr},            // op 3, op3 0x3d
      {0x00c00000, nullptr, nullptr},            // op2 3
      {0x01400000, nullptr, nullptr},            // op2 5
  };
  for (const DecodeCase &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    const InstDef *l5 = instructionSet(SPARC_L5).lookup(c.word);
    const InstDef *l3 = instructionSet(SPARC_MAC).lookup(c.word);
    // The string comparison accepts null on both sides as equal and null against a name as a
    // failure, so undecodable words need no separate branch.
    EXPECT_STREQ(l5 ? l5->name : nullptr, c.leon5);
    EXPECT_STREQ(l3 ? l3->name : nullptr, c.leon3);
  }
  // Both words decode in later variants; the older sets must leave them without a form.
  EXPECT_EQ(instructionSet(SPARC_V8).lookup(0x81f00000), nullptr);
  EXPECT_EQ(instructionSet(SPARC_V7).lookup(0x81d82000), nullptr);  // flush
}

TEST(SparcInstructionSetTest, FormsCarryThePreDecoderFlags) {
  struct FlagCase {
    FormId id;
    uint32_t flags;
    BranchTarget target;
  };
  // The flags are compared as whole values, so an extra bit fails as well. ba_a has 0x100 and
  // cba_a does not, although both are annulled. jmpl and rett have no displacement target because
  // their address comes from registers.
  const FlagCase cases[] = {
      {FormId::ba_, 0x101, BranchTarget::Disp22},
      {FormId::ba_a, 0x181, BranchTarget::Disp22},
      {FormId::bn_a, 0x281, BranchTarget::Disp22},
      {FormId::be_, 0x1, BranchTarget::Disp22},
      {FormId::cba_a, 0x81, BranchTarget::Disp22},
      {FormId::call, 0x101, BranchTarget::Disp30},
      {FormId::jmpl_ri, 0x103, BranchTarget::None},
      {FormId::rett_rr, 0x2801, BranchTarget::None},
      {FormId::unimp, 0x4000, BranchTarget::None},
      {FormId::ld_ri, 0x0, BranchTarget::None},
      {FormId::casa, 0x2000, BranchTarget::None},
      {FormId::fadds, 0x2000, BranchTarget::None},
  };
  for (const FlagCase &c : cases) {
    const InstructionForm &f = instructionForm(c.id);
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.flags, c.flags);
    EXPECT_EQ(f.target, c.target);
  }
  int noProfile = 0;
  // Counts over the whole form table, not one variant's set, and expects 38 + 13 + 14 + 17 = 82.
  for (size_t i = 0; i < instructionFormCount; ++i)
    noProfile += (instructionForms()[i].flags & SPARC_NOPROFILE) != 0;
  // 38 FPops, 13 alternate-space, 14 coprocessor, 17 others.
  EXPECT_EQ(noProfile, 38 + 13 + 14 + 17);
  // The 22-bit displacement is all ones, which is -1 word, so the target is 4 bytes before the
  // branch: 0x40000100 - 4 = 0x400000fc.
  EXPECT_EQ(branchTarget(instructionForm(FormId::ba_), 0x40000100, 0x10bfffff),
            0x400000fcu);
  // A call displacement of 0x10 words is 0x40 bytes, counted from the call's own address.
  EXPECT_EQ(branchTarget(instructionForm(FormId::call), 0x40000100, 0x40000010),
            0x40000140u);
}

} // namespace

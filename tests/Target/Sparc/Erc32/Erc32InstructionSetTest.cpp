//===- Erc32InstructionSetTest.cpp - The "sparcv7" decoder and assembler --===//
//
// The decoder linked into the ERC32 and its assembler: the LEON2 set
// without the integer multiply and divide instructions and flush, whose
// words are illegal instructions like those of casa, umac and smac.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/Erc32/Erc32Cpu.h"
#include "Target/Sparc/Erc32/Erc32TestSupport.h"
#include "Target/Sparc/InstructionSetChecks.h"
#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/Sparc32Isa.h"
#include "Target/Sparc/SparcVariantContract.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace vorn::sparc;
using namespace vorn::sparc::interp;
using namespace vorn::sparctest;

namespace {

// Checks the decoder linked into this program and the assembler of the V7 set against each other
// and against fixed tables. Words go through the decoder to a form, texts go through the
// processor's assemble slot to a word and words go back to text through disassemble. The set
// returned here is the reference for the decoding, count and mnemonic tests, while the last test
// works through the interface of the processor class. What V7 lacks is therefore tested from
// several sides: no form decodes, no definition exists, no text assembles and no text is printed.
const sparc32Isa::InstructionSet &v7Set() {
  return sparc32Isa::instructionSet(SPARC_V7);
}

// Searching backwards from position 0 can match only at the very start, so a prefix found further
// inside the name does not count, and a name shorter than the prefix gives false.
bool startsWith(const std::string &s, const char *prefix) {
  return s.rfind(prefix, 0) == 0;
}

TEST(Erc32InstructionSetTest, WordsDecodeToTheErc32Forms) {
  const HandlerTable &table = vorn::sparc::variantHandlerTable();
  // The decoder is fixed at link time, so a program linked with another variant's table must stop
  // here; otherwise nearly every row below would be judged against the wrong set.
  ASSERT_EQ(table.variant, SPARC_V7);
  // The columns are a label, the address, the word, the expected form with null for an illegal
  // word, and whether the transfer is tested as staying on its page. A be at 0x02000100 with
  // displacement 4 reaches 0x02000110 on the same page, while from 0x02000ff0 it reaches
  // 0x02001000 on the next one. Addresses wrap at 32 bits: the call at 0x100 with displacement -1
  // goes to 0xfc, still on page 0, and the last call goes back 0x1100 bytes to 0xfffff000, which
  // is off it.
  const DecodeCase cases[] = {
      {"nop is sethi", 0x02000000, 0x01000000, "sethi", false},
      {"add immediate to %g0", 0x02000000, 0x80002000, "add_ri_g0", false},
      {"add immediate to %g2", 0x02000000, 0x84002000, "add_ri", false},
      {"add register to %g0", 0x02000000, 0x80004002, "add_rr_g0", false},
      {"xnorcc to %g0", 0x02000000, 0x80b84002, "xnoxcc_rr_g0", false},
      {"jmpl to %g0, immediate", 0x02000000, 0x81c3e008, "jmpl_ri", false},
      {"jmpl to %g0, register", 0x02000000, 0x81c04002, "jmpl_rr", false},
      {"stbar: rd %asr15", 0x02000000, 0x8143c000, "stbar", false},
      {"stbar whatever rd", 0x02000000, 0x8b43c000, "stbar", false},
      {"rd %asr1", 0x02000000, 0x81404000, "rdasr", false},
      {"rd %asr17", 0x02000000, 0x81444000, "rdasr", false},
      {"rd %y", 0x02000000, 0x81400000, "rdy", false},
      {"rd %y with i set", 0x02000000, 0x91402005, "rdy", false},
      {"wr %y with rd 1", 0x02000000, 0x83802000, "wrasr_ri", false},
      {"wr %psr with rd 5", 0x02000000, 0x8b884000, "wrpsr_rr", false},
      {"wr %psr immediate with rd 1", 0x02000000, 0x83882000, "wrpsr_ri",
       false},
      {"ld with asi bits", 0x02000000, 0xc6004aa2, "ld_rr", false},
      {"lda with i clear", 0x02000000, 0xc6804042, "lda", false},
      {"ta", 0x02000000, 0x91d02005, "ta_ri", false},
      {"ta with bit 29 set", 0x02000000, 0xb1d02005, "ta_ri", false},
      {"fsqrtq has its form", 0x02000000, 0x89a00568, "fsqrtq", false},
      {"faddq has its form", 0x02000000, 0x89a2086c, "faddq", false},
      {"be on the page", 0x02000100, 0x02800004, "be_", true},
      {"be from the last word", 0x02000ffc, 0x02800004, "be_", false},
      {"be to the next page", 0x02000ff0, 0x02800004, "be_", false},
      {"fbuge,a on the page", 0x02000100, 0x39800004, "fbuge_a", true},
      {"bn never tests the page", 0x02000100, 0x00800004, "bn_", false},
      {"cb1 never tests the page", 0x02000100, 0x09c00004, "cb1_", false},
      {"call on the page", 0x02001000, 0x40000100, "call", true},
      {"call off the page", 0x02001000, 0x40000400, "call", false},
      {"call back by one word wraps", 0x00000100, 0x7fffffff, "call", true},
      {"call below address 0 wraps", 0x00000100, 0x7fffffc0 - 0x400, "call",
       false},
      // What V7 lacks.
      {"umul", 0x02000000, 0x86504002, nullptr, false},
      {"umul immediate, %g0", 0x02000000, 0x80502000, nullptr, false},
      {"smul", 0x02000000, 0x86584002, nullptr, false},
      {"udiv immediate", 0x02000000, 0x86706001, nullptr, false},
      {"udiv immediate, %g0", 0x02000000, 0x80706001, nullptr, false},
      {"sdiv", 0x02000000, 0x86784002, nullptr, false},
      {"umulcc", 0x02000000, 0x86d04002, nullptr, false},
      {"smulcc immediate", 0x02000000, 0x86d86003, nullptr, false},
      {"udivcc, %g0", 0x02000000, 0x80f04002, nullptr, false},
      {"sdivcc", 0x02000000, 0x86f84002, nullptr, false},
      {"flush immediate", 0x02000000, 0x81d82000, nullptr, false},
      {"flush register", 0x02000000, 0x81d84002, nullptr, false},
      {"casa", 0x02000000, 0xc1e00000, nullptr, false},
      {"casa, other fields", 0x02000000, 0xc7e04142, nullptr, false},
      {"umac", 0x02000000, 0x81f00000, nullptr, false},
      {"smac immediate", 0x02000000, 0x85f82003, nullptr, false},
      {"lda with i set", 0x02000000, 0xc6806142, nullptr, false},
      {"fcmp opf 0x54", 0x02000000, 0x81a80a80, nullptr, false},
      {"op 0, op2 1", 0x02000000, 0x00400000, nullptr, false},
      {"op 0, op2 3", 0x02000000, 0x00c00000, nullptr, false},
      {"op 0, op2 5", 0x02000000, 0x01400000, nullptr, false},
      {"cpop1", 0x02000000, 0x81b00000, nullptr, false},
  };
  expectDecodes(v7Set(), cases);
}

// The word 0 runs the illegal-instruction handler but keeps entries of its
// own, one per mode, unlike the single invalid entry.
TEST(Erc32InstructionSetTest, UnimpHasItsOwnEntries) {
  const HandlerTable &table = vorn::sparc::variantHandlerTable();
  // The last argument selects the mode, and the same address and word are decoded in both so that
  // only the mode can account for a difference between the entries.
  decinst_t plain = emu__pdcDecode_sparc32Isa(0x02000000, 0, 0);
  decinst_t counting = emu__pdcDecode_sparc32Isa(0x02000000, 0, 1);
  for (const decinst_t &d : {plain, counting}) {
    // The lines below read through meta, so a null has to end the test instead of merely being
    // recorded.
    ASSERT_NE(d.meta, nullptr);
    EXPECT_NE(d.meta, &invalidRow());
    EXPECT_STREQ(instructionForm(formOfRow(d.meta)).name, "unimp");
    EXPECT_EQ(d.meta->flags & 0x4000u, 0x4000u);
    // The entry shares its handler with illegal words but must not carry the InvalidRow flag, or
    // code that tests the flag could not tell unimp from a word without a form.
    EXPECT_EQ(d.meta->flags & InvalidRow, 0u);
    // The low half of ir holds the handler and the high half is zero for this word, so both halves
    // are checked apart.
    EXPECT_EQ(uint32_t(d.ir), table.illegal);
    EXPECT_EQ(uint32_t(d.ir >> 32), 0u);
  }
  EXPECT_NE(plain.meta, counting.meta);
  // The word is umul %g1, %g2, %g3, which has no V7 form; both modes must lead to the very same
  // entry, compared by address.
  decinst_t bad0 = emu__pdcDecode_sparc32Isa(0x02000000, 0x86504002, 0);
  decinst_t bad1 = emu__pdcDecode_sparc32Isa(0x02000000, 0x86504002, 1);
  EXPECT_EQ(bad0.meta, bad1.meta) << "one invalid entry for both modes";
}

// 369 forms: those of the form description that V7 has; a random word
// decodes to a form exactly when the ERC32's assembler knows it.
TEST(Erc32InstructionSetTest, DecoderAndAssemblerAgree) {
  const sparc32Isa::InstructionSet &set = v7Set();
  ASSERT_EQ(set.defs().size(), 369u);
  // The index by mnemonic must hold as many entries as there are definitions; a form left out of
  // it could be decoded but never found by its text.
  EXPECT_EQ(set.instDefs().size(), 369u);
  // The third count comes from the variant masks of the form description, independently of the
  // set, so a form added for V7 changes all three numbers together.
  size_t v7Forms = 0;
  for (size_t f = 0; f < instructionFormCount; ++f)
    if (instructionForm(FormId(f)).variants & SPARC_V7)
      ++v7Forms;
  EXPECT_EQ(v7Forms, 369u);
  // These are stems, not full names: umul also rules out the umulcc forms, and wrpsr_partial rules
  // out its immediate and register forms while leaving wrpsr_ri and wrpsr_rr allowed.
  const char *const lacking[] = {"umul", "smul", "udiv", "sdiv", "umac",
                                 "smac", "flush", "casa", "wrpsr_partial"};
  for (const sparc32Isa::InstDef &def : set.defs())
    for (const char *stem : lacking)
      EXPECT_FALSE(startsWith(def.name, stem)) << def.name;
  expectDecoderMatchesAssembler(set, 0x02000000, 37);
}

// Equal mnemonics are tried in the order of their identifiers.
TEST(Erc32InstructionSetTest, MnemonicOrder) {
  const auto &defs = v7Set().instDefs();
  // Collects the identifiers filed under one mnemonic in the order in which the index yields them.
  // A mnemonic that is not there gives an empty range and so an empty list.
  auto namesOf = [&](const char *key) {
    std::vector<std::string> names;
    auto range = defs.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
      names.push_back(it->second->name);
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(namesOf("ld"),
            (Names{"ld_ri", "ld_rr", "ldc_ri", "ldc_rr", "ldcsr_ri",
                   "ldcsr_rr", "ldf_ri", "ldf_rr", "ldfsr_ri", "ldfsr_rr"}));
  EXPECT_EQ(namesOf("rd"),
            (Names{"rdasr", "rdpsr", "rdtbr", "rdwim", "rdy"}));
  EXPECT_EQ(namesOf("wr"),
            (Names{"wrasr_ri", "wrasr_rr", "wrpsr_ri", "wrpsr_rr", "wrtbr_ri",
                   "wrtbr_rr", "wrwim_ri", "wrwim_rr", "wry_ri", "wry_rr"}));
  EXPECT_EQ(namesOf("add"),
            (Names{"add_ri", "add_ri_g0", "add_rr", "add_rr_g0"}));
  // The key is the mnemonic as written in assembly, xnorcc, while the identifiers are spelled
  // xnoxcc; the lookup goes by the key alone.
  EXPECT_EQ(namesOf("xnorcc"), (Names{"xnoxcc_ri", "xnoxcc_ri_g0",
                                      "xnoxcc_rr", "xnoxcc_rr_g0"}));
  // An empty list means the assembler has no candidate at all for the mnemonic, not that it tries
  // one and rejects its operands.
  EXPECT_EQ(namesOf("umul"), Names{});
  EXPECT_EQ(namesOf("flush"), Names{});
  // Counts distinct mnemonics by jumping with upper_bound past all entries of the current key: the
  // ten ld forms add one to the count, not ten.
  size_t keys = 0;
  for (auto it = defs.begin(); it != defs.end();
       it = defs.upper_bound(it->first))
    ++keys;
  EXPECT_EQ(keys, 212u);
}

// The processor's own assemble and disassemble slots speak "sparcv7".
TEST(Erc32InstructionSetTest, AssembleAndPrint) {
  // The class must be registered before its assemble and disassemble slots are used.
  ASSERT_NE(vorn::erc32test::erc32Class(), nullptr);
  // A word of 0 marks a text that must be refused, and the third column gives the printed text
  // where it differs from the input. The register %o6 comes back as %sp, and rd %asr15, %g0 comes
  // back as stbar because both are the word 0x8143c000. The range of imm22 is tested at its edge:
  // 0x3fffff is accepted and -1 is not.
  const AssembleCase cases[] = {
      {"ld [%g1 + 4], %g2", 0xc4006004, "ld [ %g1 + 4 ], %g2"},
      {"add %g1, -1, %g0", 0x80007fff, nullptr},
      {"add %g1, %g2, %g3", 0x86004002, nullptr},
      {"rd %y, %o0", 0x91400000, nullptr},
      {"rd %psr, %l0", 0xa1480000, nullptr},
      {"wr %g1, 5, %y", 0x81806005, nullptr},
      {"wr %g1, 5, %asr17", 0xa3806005, nullptr},
      {"wr %g1, 5, %psr", 0x81886005, nullptr},
      {"ta %g0 + 5", 0x91d02005, nullptr},
      {"ta 5", 0, nullptr},
      {"ba -1", 0x10bfffff, nullptr},
      {"ba,a -2", 0x30bffffe, nullptr},
      {"call 1", 0x40000001, nullptr},
      {"sethi 0x3fffff, %g1", 0x033fffff, "sethi 4194303, %g1"},
      {"sethi -1, %g1", 0, nullptr},
      {"lda [%g1 + %g2] 10, %g3", 0xc6804142, "lda [ %g1 + %g2 ] 10, %g3"},
      {"ldstuba [%g1 + %g2] 1, %g3", 0xc6e84022,
       "ldstuba [ %g1 + %g2 ] 1, %g3"},
      {"cb1 5", 0x09c00005, nullptr},
      {"cb1,a 5", 0x29c00005, nullptr},
      {"save %o6, -96, %o6", 0x9de3bfa0, "save %sp, -96, %sp"},
      {"fitod %f1, %f2", 0x85a01901, nullptr},
      {"faddq %f8, %f12, %f4", 0x89a2086c, nullptr},
      {"stbar", 0x8143c000, nullptr},
      {"rd %asr15, %g0", 0x8143c000, "stbar"},
      {"umul %g1, %g2, %g3", 0, nullptr},
      {"smulcc %g1, 3, %g3", 0, nullptr},
      {"udiv %g1, %g2, %g3", 0, nullptr},
      {"sdivcc %g1, %g2, %g3", 0, nullptr},
      {"flush %g1 + 0", 0, nullptr},
      {"casa [ %g1 ] 10, %g2, %g3", 0, nullptr},
      {"umac %g1, %g2, %g4", 0, nullptr},
      {"smac %g1, 5, %o2", 0, nullptr},
  };
  expectAssembles(cases);
  vorn_CpuIface &cpu = cpuIface();
  // The words of what V7 lacks have no text; the others as their forms.
  for (uint32_t word : {0x80502000u, 0x86784002u, 0x81d82000u, 0xc1e00000u,
                        0x81f00000u, 0xc6806142u, 0x81a80a80u, 0x00400000u})
    EXPECT_EQ(cpu.disassemble(nullptr, word), nullptr) << std::hex << word;
  // Several of these words print without all their bits. 0x83882000 has rd 1 but prints like the
  // same write with rd 0, and 0x8b43c000 loses its rd 5, so assembling the text need not return
  // the word. For the other state registers rd does show: 0 prints %y and 1 prints %asr1.
  struct Printed {
    uint32_t Word;
    const char *Text;
  } printed[] = {
      {0x00000000, "unimp 0"},
      {0x01000000, "sethi 0, %g0"},
      {0x80002000, "add %g0, 0, %g0"},
      {0x82002000, "add %g0, 0, %g1"},
      {0x8b43c000, "stbar"},
      {0x81408000, "rd %asr2, %g0"},
      {0x81802000, "wr %g0, 0, %y"},
      {0x83802000, "wr %g0, 0, %asr1"},
      {0x83882000, "wr %g0, 0, %psr"},
      {0xb1d02005, "ta %g0 + 5"},
  };
  for (const Printed &p : printed) {
    SCOPED_TRACE(p.Text);
    // Printing needs no processor, hence the null. The text belongs to the caller, who releases it
    // with std::free.
    char *text = cpu.disassemble(nullptr, p.Word);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, p.Text);
    std::free(text);
  }
}

} // namespace

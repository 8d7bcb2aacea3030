//===- Leon2InstructionSetTest.cpp - The "sparcv8" decoder and assembler --===//
//
// The decoder linked into the LEON2 and its assembler: the LEON3 set
// without casa, umac and smac, whose words are illegal instructions; the
// rd = %g0 forms; the state-register forms that share op3 0x28.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/InstructionSetChecks.h"
#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/Leon2/Leon2Cpu.h"
#include "Target/Sparc/Leon2/Leon2TestSupport.h"
#include "Target/Sparc/Sparc32Isa.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcVariantContract.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

using namespace vorn::sparc;
using namespace vorn::sparc::interp;
using namespace vorn::sparctest;

namespace {

// Checks the SPARC_V8 instruction set from its decoder, its assembler and the processor's
// interface. Hand-picked words at chosen addresses must decode to a named form or to none; then
// the whole set is searched for forms that must be absent and compared with its assembler; last,
// the interface slots turn text into words and words into text. The checking itself is done by the
// shared helpers expectDecodes, expectDecoderMatchesAssembler and expectAssembles, so a new case
// here is usually one more table row.
TEST(Leon2InstructionSetTest, WordsDecodeToTheLeon2Forms) {
  const HandlerTable &table = vorn::sparc::variantHandlerTable();
  ASSERT_EQ(table.variant, SPARC_V8);
  // Each row gives a label, the address, the word, the expected form, or null for an illegal word,
  // and whether a branch stays on its page. Displacements count words: be with 4 at 0x40000100
  // reaches 0x40000110 on the same page, but at 0x40000ffc it reaches 0x4000100c on the next one.
  // Among the op3 0x28 rows the rs1 field picks the form: 0 gives rdy, 15 gives stbar, and 17 and
  // 18 give rdasr.
  const DecodeCase cases[] = {
      {"stbar: rd %asr15", 0x40000000, 0x8143c000, "stbar", false},
      {"stbar whatever rd", 0x40000000, 0x9143c000, "stbar", false},
      {"rd %y", 0x40000000, 0x81400000, "rdy", false},
      {"rd %y to %o0", 0x40000000, 0x91400000, "rdy", false},
      {"rd %asr17", 0x40000000, 0x81444000, "rdasr", false},
      {"rd %asr18", 0x40000000, 0x91448000, "rdasr", false},
      {"wr %asr18", 0x40000000, 0xa5802000, "wrasr_ri", false},
      {"add to %g0", 0x40000000, 0x80004002, "add_rr_g0", false},
      {"add to %g3", 0x40000000, 0x86004002, "add_rr", false},
      {"subcc immediate to %g0", 0x40000000, 0x80a02000, "subcc_ri_g0", false},
      {"xnorcc to %g0", 0x40000000, 0x80b84002, "xnoxcc_rr_g0", false},
      {"udiv immediate to %g0", 0x40000000, 0x80706001, "udiv_ri_g0", false},
      {"sethi has one form", 0x40000000, 0x01000000, "sethi", false},
      {"wr %psr with rd 5", 0x40000000, 0x8b884000, "wrpsr_rr", false},
      {"be on the page", 0x40000100, 0x02800004, "be_", true},
      {"be from the last word", 0x40000ffc, 0x02800004, "be_", false},
      {"call on the page", 0x40001000, 0x40000100, "call", true},
      {"faddq", 0x40000000, 0x89a2086c, "faddq", false},
      {"casa", 0x40000000, 0xc1e00160, nullptr, false},
      {"casa, other fields", 0x40000000, 0xc7e04142, nullptr, false},
      {"umac register, %g0", 0x40000000, 0x81f00000, nullptr, false},
      {"umac immediate", 0x40000000, 0x85f06003, nullptr, false},
      {"smac register", 0x40000000, 0x85f84002, nullptr, false},
      {"smac immediate, %g0", 0x40000000, 0x81f82003, nullptr, false},
  };
  expectDecodes(sparc32Isa::instructionSet(SPARC_V8), cases);
}

// 403 forms; a random word decodes to a form exactly when the LEON2's
// assembler knows it, and to that very form.
TEST(Leon2InstructionSetTest, DecoderAndAssemblerAgree) {
  const sparc32Isa::InstructionSet &set = sparc32Isa::instructionSet(SPARC_V8);
  EXPECT_EQ(set.defs().size(), 403u);
  for (const sparc32Isa::InstDef &def : set.defs()) {
    EXPECT_STRNE(def.name, "casa");
    EXPECT_STRNE(def.name, "wrpsr_partial_ri");
    // Searching backwards from position 0 can match only at the start of the name, so this rules
    // out a form with the prefix umac whatever suffix follows it. The two names above are compared
    // whole.
    EXPECT_EQ(std::string(def.name).rfind("umac", 0), std::string::npos);
    EXPECT_EQ(std::string(def.name).rfind("smac", 0), std::string::npos);
  }
  expectDecoderMatchesAssembler(set, 0x40000000, 31);
}

// The processor's own assemble and disassemble slots speak "sparcv8".
TEST(Leon2InstructionSetTest, AssembleAndPrint) {
  ASSERT_NE(vorn::leon2test::leon2Class(), nullptr);
  // The last column is the text the word prints as, null when it prints just as it was written:
  // %o6 comes back as %sp and %i6 as %fp. A word of 0 marks text this assembler must refuse.
  // Branch operands count words, so bne,a -2 holds 0x3ffffe in its low 22 bits.
  const AssembleCase cases[] = {
      {"add %g1, %g2, %g3", 0x86004002, nullptr},
      {"add %g1, %g2, %g0", 0x80004002, nullptr},
      {"sethi 74565, %g1", 0x03012345, nullptr},
      {"rd %y, %g1", 0x83400000, nullptr},
      {"rd %asr18, %o0", 0x91448000, nullptr},
      {"stbar", 0x8143c000, nullptr},
      {"wr %g1, 5, %psr", 0x81886005, nullptr},
      {"lda [ %g1 + %g2 ] 2, %o0", 0xd0804042, nullptr},
      {"ta %g0 + 16", 0x91d02010, nullptr},
      {"faddq %f8, %f12, %f4", 0x89a2086c, nullptr},
      {"ba 3", 0x10800003, nullptr},
      {"bne,a -2", 0x32bffffe, nullptr},
      {"save %o6, -96, %o6", 0x9de3bfa0, "save %sp, -96, %sp"},
      {"ld [ %i6 + -8 ], %o0", 0xd007bff8, "ld [ %fp + -8 ], %o0"},
      {"ldd [ %g2 + 8 ], %f4", 0xc9188000 | 0x2008, nullptr},
      {"st %fsr, [ %g1 + 0 ]", 0xc1286000, nullptr},
      {"casa [ %g1 ] 10, %g2, %g3", 0, nullptr},
      {"umac %g1, %g2, %g4", 0, nullptr},
      {"smac %g1, 5, %o2", 0, nullptr},
  };
  expectAssembles(cases);
  vorn_CpuIface &cpu = cpuIface();
  // A casa, a umac and a smac word, each also refused in the decoding test. The slot takes no
  // processor here, and an illegal word must give null, not some placeholder text.
  for (uint32_t word : {0xc7e04142u, 0x81f00000u, 0x85f82003u})
    EXPECT_EQ(cpu.disassemble(nullptr, word), nullptr) << std::hex << word;
}

} // namespace

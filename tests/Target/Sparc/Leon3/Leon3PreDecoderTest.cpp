//===- Leon3PreDecoderTest.cpp - Words to slots in the LEON3's decoder ----===//
//
// The decoder linked into the LEON3: the "sparcv8/mac" forms, the on-page
// choice of branches and call, and the illegal-instruction handler for
// every word outside the set.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/InstructionSetChecks.h"
#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "Target/Sparc/Sparc32Isa.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

using namespace vorn::sparc;
using namespace vorn::sparc::interp;
using namespace vorn::sparctest;

extern "C" uint32_t emu__getField_wrpsr_ri_rd_u(uint32_t w);
extern "C" uint32_t emu__getField_wrpsr_rr_rd_u(uint32_t w);

namespace {

enum class Handler { Illegal, OffPage, OnPage };

TEST(Leon3PreDecoderTest, WordsDecodeToTheLeon3Forms) {
  const HandlerTable &table = vorn::sparc::variantHandlerTable();
  ASSERT_EQ(table.variant, SPARC_MAC);
  struct Case {
    const char *What;
    uint32_t Pc, Word;
    const char *Form; ///< null: no form of the set
    Handler Kind;
    uint64_t Flags; ///< of the decode-table row
  } cases[] = {
      {"all zero: unimp", 0x40000000, 0x00000000, "unimp", Handler::Illegal, 0x4000},
      {"op 0, op2 1", 0x40000000, 0x00400000, nullptr, Handler::Illegal, 0x1000},
      {"op 0, op2 5", 0x40000000, 0x01400000, nullptr, Handler::Illegal, 0x1000},
      {"the nop is a sethi", 0x40000000, 0x01000000, "sethi", Handler::OffPage, 0x0},
      {"be to +0x10 on the page", 0x40000100, 0x02800004, "be_",
       Handler::OnPage, 0x401},
      {"be from the last word", 0x40000ffc, 0x02800004, "be_",
       Handler::OffPage, 0x1},
      {"be back from the last word", 0x40000ffc, 0x02bffffc, "be_",
       Handler::OffPage, 0x1},
      {"ba,a to the previous page", 0x40001000, 0x30bfffff, "ba_a",
       Handler::OffPage, 0x181},
      {"ba,a to the next word", 0x40001000, 0x30800001, "ba_a",
       Handler::OnPage, 0x581},
      {"call on the page", 0x40001000, 0x40000100, "call", Handler::OnPage, 0x501},
      {"call to the next page", 0x40001000, 0x40000400, "call",
       Handler::OffPage, 0x101},
      {"bn,a never tests the page", 0x40000100, 0x20800004, "bn_a",
       Handler::OffPage, 0x281},
      {"cba never tests the page", 0x40000100, 0x11c00004, "cba_",
       Handler::OffPage, 0x1},
      {"wr %psr with rd 1 is the whole write", 0x40000000, 0x83882000,
       "wrpsr_ri", Handler::OffPage, 0x2000},
      {"wr %psr with rd 5, register", 0x40000000, 0x8b884000, "wrpsr_rr",
       Handler::OffPage, 0x2000},
      {"subcc to %g0", 0x40000000, 0x80a02000, "subcc_ri_g0",
       Handler::OffPage, 0x0},
      {"subcc to %g5", 0x40000000, 0x8aa02000, "subcc_ri", Handler::OffPage, 0x0},
      {"umac to %g0", 0x40000000, 0x81f00000, "umac_rr_g0", Handler::OffPage, 0x0},
      {"smac immediate", 0x40000000, 0x85f82003, "smac_ri", Handler::OffPage, 0x0},
      {"casa", 0x40000000, 0xc1e00160, "casa", Handler::OffPage, 0x2000},
      {"casa with i set", 0x40000000, 0xc1e02000, nullptr, Handler::Illegal, 0x1000},
      {"rd %asr17", 0x40000000, 0x81444000, "rdasr", Handler::OffPage, 0x2000},
      {"stbar", 0x40000000, 0x8143c000, "stbar", Handler::OffPage, 0x0},
      {"rd %y", 0x40000000, 0x81400000, "rdy", Handler::OffPage, 0x0},
      {"wr %y", 0x40000000, 0x81800000, "wry_rr", Handler::OffPage, 0x0},
      {"wr %asr19", 0x40000000, 0xa7802000, "wrasr_ri", Handler::OffPage, 0x2000},
      {"fadds", 0x40000000, 0x81a00820, "fadds", Handler::OffPage, 0x2000},
      {"FPop1 opf 0", 0x40000000, 0x81a00000, nullptr, Handler::Illegal, 0x1000},
      {"CPop1", 0x40000000, 0x81b00000, nullptr, Handler::Illegal, 0x1000},
      {"ldc", 0x40000000, 0xc1802000, "ldc_ri", Handler::OffPage, 0x2000},
      {"lda", 0x40000000, 0xc0800000, "lda", Handler::OffPage, 0x2000},
      {"lda with i set", 0x40000000, 0xc0802000, nullptr, Handler::Illegal, 0x1000},
      {"op 3, op3 0x08", 0x40000000, 0xc0400000, nullptr, Handler::Illegal, 0x1000},
      {"ta 0", 0x40000000, 0x91d02000, "ta_ri", Handler::OffPage, 0x0},
      {"ta 0 with bit 29", 0x40000000, 0xb1d02000, "ta_ri", Handler::OffPage, 0x0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    decinst_t d = emu__pdcDecode_sparc32Isa(c.Pc, c.Word, 0);
    ASSERT_NE(d.meta, nullptr);
    EXPECT_EQ(uint32_t(d.ir >> 32), c.Word);
    EXPECT_EQ(d.meta->flags, c.Flags);
    uint32_t handler = uint32_t(d.ir);
    if (!c.Form) {
      EXPECT_EQ(d.meta, &invalidRow());
      EXPECT_EQ(d.meta, emu__pdcDecode_sparc32Isa(c.Pc, c.Word, 1).meta);
      EXPECT_EQ(handler, table.illegal);
      continue;
    }
    FormId id = formOfRow(d.meta);
    ASSERT_LT(size_t(id), instructionFormCount);
    EXPECT_EQ(std::string(instructionForm(id).name), c.Form);
    switch (c.Kind) {
    case Handler::Illegal:
      EXPECT_EQ(handler, table.illegal);
      break;
    case Handler::OffPage:
      EXPECT_EQ(handler, table.form[size_t(id)]);
      break;
    case Handler::OnPage:
      EXPECT_EQ(handler, table.onPage[size_t(id)]);
      EXPECT_NE(handler, table.form[size_t(id)]);
      break;
    }
  }
}

// No form outside the set has a handler, and the set has no partial PSR
// write.
TEST(Leon3PreDecoderTest, HandlersExistForTheSetOnly) {
  const sparc32Isa::InstructionSet &set = sparc32Isa::instructionSet(SPARC_MAC);
  EXPECT_EQ(set.defs().size(), 412u);
  for (const sparc32Isa::InstDef &def : set.defs())
    EXPECT_STRNE(def.name, "wrpsr_partial_ri");
  // Random words: a word decodes to a form exactly when the LEON3's
  // assembler knows it, and to that very form.
  expectDecoderMatchesAssembler(set, 0x40000000, 29);
}

// Mode 1 takes the profiling rows: other rows, the same flags; any mode
// but 1 is the plain one.
TEST(Leon3PreDecoderTest, ProfileModeRows) {
  for (uint32_t word : {0x86004002u, 0x91d02000u, 0x02800004u, 0x40000100u}) {
    SCOPED_TRACE(word);
    decinst_t plain = emu__pdcDecode_sparc32Isa(0x40000100, word, 0);
    decinst_t profiled = emu__pdcDecode_sparc32Isa(0x40000100, word, 1);
    decinst_t other = emu__pdcDecode_sparc32Isa(0x40000100, word, 2);
    EXPECT_NE(plain.meta, profiled.meta);
    EXPECT_EQ(plain.meta->flags, profiled.meta->flags);
    EXPECT_EQ(formOfRow(plain.meta), formOfRow(profiled.meta));
    EXPECT_EQ(other.meta, plain.meta);
    EXPECT_EQ(other.ir, plain.ir);
  }
}

// Kinds 0-11 name distinct handlers of the LEON3's interpreter; any other
// kind gives 0, which no slot is dispatched to.
TEST(Leon3PreDecoderTest, PseudoOperationKinds) {
  std::set<uint64_t> ids;
  for (int kind = 0; kind <= 11; ++kind) {
    uint64_t id = emu__getPseudoOp(kind);
    EXPECT_NE(id, 0u) << kind;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 12u);
  for (int kind : {-1, 12, 13, 1000, -2147483647 - 1})
    EXPECT_EQ(emu__getPseudoOp(kind), 0u) << kind;
}

// The rd field of the PSR writes, which the LEON3 decodes whatever it holds.
TEST(Leon3PreDecoderTest, PsrWritesHaveAnRdField) {
  EXPECT_EQ(emu__getField_wrpsr_ri_rd_u(0x83882000), 1u);
  EXPECT_EQ(emu__getField_wrpsr_ri_rd_u(0x81882000), 0u);
  EXPECT_EQ(emu__getField_wrpsr_rr_rd_u(0x8b884000), 5u);
  EXPECT_EQ(emu__getField_wrpsr_rr_rd_u(0xbf884000), 31u);
}

} // namespace

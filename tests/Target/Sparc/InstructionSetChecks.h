//===- InstructionSetChecks.h - A variant's decoder and its set -*- C++ -*-===//
//
// The instruction-set tests of a variant link its decoder and ask the same
// questions of it: which form and handler a word gets, whether random words
// decode exactly when the variant's assembler knows them, and what the
// processor's own assemble and disassemble slots make of a line. Each check
// takes a table of cases and reports every case that fails.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_INSTRUCTIONSETCHECKS_H
#define VORN_TESTS_TARGET_SPARC_INSTRUCTIONSETCHECKS_H

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/Sparc32Isa.h"
#include "Target/Sparc/SparcVariantContract.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace vorn {
namespace sparctest {

/// A word at an address and the form the decoder must give it.
struct DecodeCase {
  const char *What;
  uint32_t Pc, Word;
  const char *Form; ///< null: no form of the set
  bool OnPage;      ///< the branch or call stays on its page
};

/// Decodes each case in the plain and the counting mode: the slot keeps the
/// word and names the handler the variant's table has for the form, on the
/// page or off it; a word of no form is the single invalid row with the
/// illegal-instruction handler, and the assembler of \p set does not know
/// it either. Any mode but 1 decodes as the plain one.
template <typename Cases>
void expectDecodes(const sparc::sparc32Isa::InstructionSet &set,
                   const Cases &cases) {
  using namespace vorn::sparc;
  using namespace vorn::sparc::interp;
  const HandlerTable &table = vorn::sparc::variantHandlerTable();
  for (const DecodeCase &c : cases) {
    SCOPED_TRACE(c.What);
    for (int mode : {0, 1}) {
      decinst_t d = emu__pdcDecode_sparc32Isa(c.Pc, c.Word, mode);
      ASSERT_NE(d.meta, nullptr);
      EXPECT_EQ(uint32_t(d.ir >> 32), c.Word);
      uint32_t handler = uint32_t(d.ir);
      const sparc32Isa::InstDef *def = set.lookup(c.Word);
      if (!c.Form) {
        EXPECT_EQ(d.meta, &invalidRow());
        EXPECT_EQ(d.meta->flags, InvalidRow);
        EXPECT_EQ(handler, table.illegal);
        EXPECT_EQ(def, nullptr) << "the assembler does not know it either";
        continue;
      }
      FormId id = formOfRow(d.meta);
      ASSERT_LT(size_t(id), instructionFormCount);
      EXPECT_EQ(std::string(instructionForm(id).name), c.Form);
      EXPECT_EQ((d.meta->flags & OnPageRow) != 0, c.OnPage);
      ASSERT_NE(def, nullptr);
      EXPECT_STREQ(def->name, c.Form);
      size_t f = size_t(id);
      if (mode == 0)
        EXPECT_EQ(handler, c.OnPage ? table.onPage[f] : table.form[f]);
      else
        EXPECT_EQ(handler,
                  c.OnPage ? table.countingOnPage[f] : table.countingForm[f]);
    }
    decinst_t plain = emu__pdcDecode_sparc32Isa(c.Pc, c.Word, 0);
    decinst_t other = emu__pdcDecode_sparc32Isa(c.Pc, c.Word, 2);
    EXPECT_EQ(other.ir, plain.ir);
    EXPECT_EQ(other.meta, plain.meta);
  }
}

/// 200000 random words from \p seed, decoded at \p pc: a word decodes to a
/// form exactly when the assembler of \p set knows it, and to that very
/// form; any other word gets the invalid row and the illegal-instruction
/// handler. Stops at the first word that fails.
inline void
expectDecoderMatchesAssembler(const sparc::sparc32Isa::InstructionSet &set,
                              uint32_t pc, unsigned seed) {
  using namespace vorn::sparc;
  using namespace vorn::sparc::interp;
  const HandlerTable &table = vorn::sparc::variantHandlerTable();
  std::mt19937 random(seed);
  for (int i = 0; i < 200000; ++i) {
    uint32_t word = random();
    const sparc32Isa::InstDef *def = set.lookup(word);
    decinst_t d = emu__pdcDecode_sparc32Isa(pc, word, 0);
    if (!def) {
      ASSERT_EQ(d.meta, &invalidRow()) << std::hex << word;
      ASSERT_EQ(uint32_t(d.ir), table.illegal) << std::hex << word;
    } else {
      ASSERT_STREQ(d.meta->name, def->name) << std::hex << word;
      ASSERT_STREQ(instructionForm(formOfRow(d.meta)).name, def->name)
          << std::hex << word;
    }
  }
}

/// A line of assembler and the word the processor makes of it.
struct AssembleCase {
  const char *Text;
  uint32_t Word;       ///< 0: refused
  const char *Printed; ///< null: as Text
};

/// Assembles each case through the processor class's assemble slot and
/// prints the word back through its disassemble slot.
template <typename Cases> void expectAssembles(const Cases &cases) {
  vorn_CpuIface &cpu = sparc::cpuIface();
  for (const AssembleCase &c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(cpu.assemble(nullptr, c.Text), c.Word);
    if (!c.Word)
      continue;
    char *text = cpu.disassemble(nullptr, c.Word);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.Printed ? c.Printed : c.Text);
    std::free(text);
  }
}

} // namespace sparctest
} // namespace vorn

#endif

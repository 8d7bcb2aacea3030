//===- BinutilsRoundTripTest.cpp - Our texts against the GNU assembler ----===//
//
// For every LEON3 definition, words built from random field values are
// disassembled, the texts rewritten where our syntax departs from GNU's
// (displacements in words, coprocessor loads and stores written with general
// registers, %csr and %cq as an rd field), assembled with the cross assembler, and the encodings compared.
// The GNU assembler refuses odd double and quad registers, so floating-point
// register fields are drawn as multiples of 4 here.
//
//===----------------------------------------------------------------------===//

#include "GnuSyntax.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace vorn::sparc;
using namespace vorn::sparc::sparc32Isa;

using namespace gnu_syntax;

namespace {

std::string tempDir() {
  const char *dir = std::getenv("VORN_TEST_TMP");
  return dir ? dir : "/tmp";
}

struct Sample {
  const InstDef *def;
  uint32_t word;
  std::string ours, gnu;
};

std::vector<Sample> samples() {
  const InstructionSet &set = instructionSet(SPARC_MAC);
  std::vector<Sample> out;
  uint32_t seed = 0x5eed;
  for (const InstDef &d : set.defs()) {
    uint32_t operands = 0, fprLow = 0;
    for (const AsmTable &item : d.syntax) {
      if (item.kind == AsmText)
        continue;
      operands |= encodeField(~0ull, item.field);
      if (item.kind == AsmReg && item.regClass() == &fpr())
        fprLow |= encodeField(3, item.field);
    }
    // GNU writes %csr and %cq where our text shows the rd field.
    std::string base = std::string(d.name).substr(0, std::string(d.name).find('_'));
    if (base == "ldcsr" || base == "stcsr" || base == "stdcq")
      operands &= ~(31u << 25);
    int taken = 0;
    for (int n = 0; n < 64 && taken < 4; ++n) {
      seed = seed * 1664525 + 1013904223;
      uint32_t word = d.opcode | ((seed ^ seed >> 7) & operands & ~fprLow);
      if (d.form->target == BranchTarget::Disp30)  // stay inside 32 bits
        word = d.opcode | (word & 0x000fffff);
      if (set.lookup(word) != &d)
        continue;
      std::string ours = set.disassemble(word);
      out.push_back({&d, word, ours, gnuText(d, word, ours)});
      ++taken;
    }
  }
  return out;
}

TEST(SparcBinutilsTest, EveryLeon3FormEncodesAsTheGnuAssemblerDoes) {
  if (!haveTool("sparc64-linux-gnu-as") || !haveTool("sparc64-linux-gnu-objcopy"))
    GTEST_SKIP() << "no SPARC cross binutils";
  std::vector<Sample> all = samples();
  std::set<const InstDef *> covered;
  for (const Sample &s : all)
    covered.insert(s.def);
  // Every definition but the shadowed stbar-like words gets samples.
  EXPECT_EQ(covered.size(), instructionSet(SPARC_MAC).defs().size());

  std::string base = tempDir() + "/sparc-roundtrip";
  {
    std::ofstream src(base + ".s");
    for (const Sample &s : all)
      src << s.gnu << "\n";
  }
  std::string cmd = "sparc64-linux-gnu-as -32 -Aleon -o " + base + ".o " + base +
                    ".s 2>" + base + ".err && sparc64-linux-gnu-objcopy -O binary -j .text " +
                    base + ".o " + base + ".bin";
  int rc = std::system(cmd.c_str());
  std::ifstream errFile(base + ".err");
  std::string errors((std::istreambuf_iterator<char>(errFile)), {});
  ASSERT_EQ(rc, 0) << errors;

  std::ifstream bin(base + ".bin", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(bin)), {});
  ASSERT_EQ(bytes.size(), 4 * all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(&bytes[4 * i]);
    uint32_t gnu = uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    EXPECT_EQ(gnu, all[i].word)
        << all[i].def->name << ": '" << all[i].ours << "' as '" << all[i].gnu << "'";
  }
}

} // namespace

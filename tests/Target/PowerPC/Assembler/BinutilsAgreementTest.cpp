//===- BinutilsAgreementTest.cpp - Our decoding against GNU objdump -------===//
//
// For every e500 definition, its opcode and words with random operand
// fields are disassembled by the cross objdump (-M e500,raw: no extended
// mnemonics) and by us; the mnemonics and the general registers named must
// agree. The table below lists where GNU's e500 spelling differs.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

using namespace vorn::powerpc;
using namespace vorn::powerpc::ppc32;

namespace {

const char Objdump[] = "powerpc-linux-gnu-objdump";

bool haveObjdump() {
  std::string cmd = std::string("command -v ") + Objdump + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string tempDir() {
  const char *dir = std::getenv("VORN_TEST_TMP");
  return dir ? dir : "/tmp";
}

// GNU's e500 names for some forms, and the forms it does not decode in
// e500 mode (empty name).
const std::map<std::string, std::string> GnuNames = {
    {"sync", "msync"}, {"eieio", "mbar"}, {"mftb", ""},   {"mfsr", ""},
    {"mfsrin", ""},    {"mtsr", ""},      {"mtsrin", ""}, {"eciwx", ""},
    {"ecowx", ""},     {"lswi", ""},      {"lswx", ""},   {"stswi", ""},
    {"stswx", ""},
};

uint32_t withField(uint32_t word, OperandField f, uint32_t value) {
  return (word & ~fieldBits(f)) | fieldPlaced(f, value);
}

// A random word of the form that GNU takes as valid: branch options of the
// usual kinds, update forms with rA neither 0 nor rT, lmw with rA below rT,
// sync with L 0.
uint32_t sampleWord(const InstDef &d, uint32_t operands, uint32_t random) {
  uint32_t w = d.opcode | (random & operands);
  std::string name = d.name;
  const InstructionForm &f = instructionForm(d.form);
  if (f.primary() == 16 || name.compare(0, 4, "bclr") == 0 ||
      name.compare(0, 4, "bcct") == 0) {
    static const uint32_t Options[] = {4, 12, 20, 16, 18, 0, 2, 8};
    w = withField(w, OperandField::bo, Options[random % 8]);
  }
  bool update = name.back() == 'u' || (name.size() > 2 &&
                                       name.compare(name.size() - 2, 2, "ux") == 0);
  if ((update && name != "lwarx") || name == "lmw") {
    uint32_t rt = fieldValue(OperandField::rt, w);
    if (name == "lmw")
      w = withField(w, OperandField::rt, 31);
    else if (rt == fieldValue(OperandField::ra, w) || fieldValue(OperandField::ra, w) == 0)
      w = withField(w, OperandField::ra, rt == 31 ? 1 : rt + 1);
    if (name == "lmw" && fieldValue(OperandField::ra, w) == 31)
      w = withField(w, OperandField::ra, 30);
  }
  if (name == "sync")
    w = d.opcode;
  return w;
}

std::vector<std::string> gprsOf(const std::string &operands) {
  // GNU writes a zero rA that means 0 as "0": r0 is left out of both.
  static const std::regex gprRe("\\br([0-9]+)\\b");
  std::vector<std::string> out;
  for (std::sregex_iterator it(operands.begin(), operands.end(), gprRe), end;
       it != end; ++it)
    if ((*it)[1] != "0")
      out.push_back((*it)[1]);
  return out;
}

using Listing = std::map<size_t, std::pair<std::string, std::string>>;

// objdump's mnemonic and operands of each word, by index.
Listing objdump(const std::vector<uint32_t> &words, const std::string &options) {
  std::string base = tempDir() + "/ppc-objdump";
  {
    std::ofstream bin(base + ".bin", std::ios::binary);
    for (uint32_t w : words) {
      char b[4] = {char(w >> 24), char(w >> 16), char(w >> 8), char(w)};
      bin.write(b, 4);
    }
  }
  std::string cmd = std::string(Objdump) + " -D -b binary -EB " + options +
                    " " + base + ".bin > " + base + ".txt";
  Listing out;
  if (std::system(cmd.c_str()) != 0)
    return out;
  std::ifstream listing(base + ".txt");
  static const std::regex lineRe(
      "^ *([0-9a-f]+):\\t(?:[0-9a-f]{2} ){4}\\t([^ \\t]+)[ \\t]*(.*)$");
  for (std::string line; std::getline(listing, line);) {
    std::smatch m;
    if (std::regex_match(line, m, lineRe))
      out[std::stoul(m[1], nullptr, 16) / 4] = {m[2], m[3]};
  }
  return out;
}

TEST(PowerPCBinutilsTest, ObjdumpDecodesOurWordsAlike) {
  if (!haveObjdump())
    GTEST_SKIP() << "no PowerPC cross binutils";
  std::vector<const InstDef *> defs;
  std::vector<uint32_t> words;
  uint32_t seed = 61;
  std::vector<uint32_t> operandsOf;
  for (const InstDef &d : instructionSet(PPC_E500).defs()) {
    uint32_t operands = 0;
    for (const SyntaxItem &item : syntaxItems(d.form, PPC_E500))
      if (item.isField)
        operands |= fieldBits(item.field);
    operandsOf.push_back(operands);
    for (int n = 0; n < 4; ++n) {
      seed = seed * 1664525 + 1013904223;
      defs.push_back(&d);
      words.push_back(sampleWord(d, operands, n ? seed : 0));
    }
  }
  Listing gnu = objdump(words, "-m powerpc:e500 -M e500,raw");
  ASSERT_EQ(gnu.size(), words.size());
  // The forms GNU's e500 leaves out, in its generic PowerPC.
  std::vector<const InstDef *> others;
  std::vector<uint32_t> otherWords;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string ours = disassemble(words[i]);
    SCOPED_TRACE(ours);
    std::string mnemonic = defs[i]->items[0].text;
    auto alias = GnuNames.find(mnemonic);
    std::string expected = alias == GnuNames.end() ? mnemonic : alias->second;
    if (expected.empty()) {
      EXPECT_EQ(gnu[i].first, ".long") << std::hex << words[i];
      if (words[i] == defs[i]->opcode) {
        uint32_t operands = operandsOf[i / 4];
        uint32_t w = defs[i]->opcode | ((3u << 21 | 4u << 16 | 5u << 11) & operands);
        if (defs[i]->form == FormId::mftb)
          w = withField(w, OperandField::tbr, 392);
        others.push_back(defs[i]);
        otherWords.push_back(w);
      }
      continue;
    }
    EXPECT_EQ(gnu[i].first, expected) << std::hex << words[i] << " " << gnu[i].second;
    if (gnu[i].first == expected && defs[i]->form != FormId::mfpmr &&
        defs[i]->form != FormId::mtpmr) {
      EXPECT_EQ(gprsOf(ours.substr(mnemonic.size())), gprsOf(gnu[i].second))
          << std::hex << words[i] << " gnu: " << gnu[i].second;
    }
  }
  Listing common = objdump(otherWords, "-m powerpc:common -M raw");
  ASSERT_EQ(common.size(), otherWords.size());
  for (size_t i = 0; i < otherWords.size(); ++i) {
    std::string ours = disassemble(otherWords[i]);
    std::string mnemonic = others[i]->items[0].text;
    EXPECT_EQ(common[i].first, mnemonic) << ours;
    EXPECT_EQ(gprsOf(ours.substr(mnemonic.size())), gprsOf(common[i].second))
        << ours << " gnu: " << common[i].second;
  }
}

} // namespace

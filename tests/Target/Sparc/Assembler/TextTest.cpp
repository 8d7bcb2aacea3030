//===- TextTest.cpp - SPARC assembly text to words and back ---------------===//

#include "vorn/Support/OutStream.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <gtest/gtest.h>

using namespace vorn::sparc::sparc32Isa;

namespace {

// Assembles text; err receives what went to the error stream, threw whether
// the assembler gave up with its exception.
uint32_t assembleCapturing(const std::string &text, std::string &err,
                           bool &threw) {
  // Text that errs() still holds goes out before the capture starts, so err receives only what
  // this call of assemble writes.
  vorn::errs().flush();
  testing::internal::CaptureStderr();
  // The word stays 0 when assemble throws, which is the value the bad-text test expects.
  uint32_t word = 0;
  threw = false;
  try {
    word = assemble(text);
  } catch (int e) {
    // Only the int 0 counts as the assembler giving up. Another int leaves threw false, so a
    // throwing row of the bad-text table would fail on it.
    threw = e == 0;
  }
  // Without this second flush a message still buffered in errs() would be missing from err.
  vorn::errs().flush();
  err = testing::internal::GetCapturedStderr();
  return word;
}

// A word and its text, read in either direction: the disassembler test goes from word to text, the
// assembler test from text to word. The two tables are not inverses, since several spellings can
// give one word.
struct WordText {
  uint32_t word;
  const char *text;
};

// Texts are compared exactly, blanks included, and an empty text is expected for a word that has
// none. Signed fields print in decimal: in 0xD0007FF8 the low 13 bits are 0x1ff8, which is 0x1ff8
// - 0x2000 = -8. Branches and calls print the raw displacement field, in words and not as an
// address, so 0x10800003 is "ba 3".
TEST(SparcDisassemblerTest, WordsPrintTheirFields) {
  const WordText cases[] = {
      {0x86004002, "add %g1, %g2, %g3"},
      {0x84006005, "add %g1, 5, %g2"},
      {0x80004002, "add %g1, %g2, %g0"},
      {0xD0007FF8, "ld [ %g1 + -8 ], %o0"},
      {0xD023A040, "st %o0, [ %sp + 64 ]"},
      {0xD0804142, "lda [ %g1 + %g2 ] 10, %o0"},
      {0x9DE3BFA0, "save %sp, -96, %sp"},
      {0x81C3E008, "jmpl %o7 + 8, %g0"},
      {0x10800003, "ba 3"},
      {0x32BFFFFE, "bne,a -2"},
      {0x40000010, "call 16"},
      {0x03012345, "sethi 74565, %g1"},
      {0x83400000, "rd %y, %g1"},
      {0x83414000, "rd %asr5, %g1"},
      {0xA1480000, "rd %psr, %l0"},
      {0x8143C000, "stbar"},
      {0x87A04822, "fadds %f1, %f2, %f3"},
      {0x00000007, "unimp 7"},
      {0x00400000, ""},
      // Edges: unimp takes any bits; sethi 0; unused bits 12..5; trap bit 29;
      // the widest signed fields.
      {0x3e3fffff, "unimp 4194303"},
      {0x01000000, "sethi 0, %g0"},
      {0x86004fe2, "add %g1, %g2, %g3"},
      {0x80004fe2, "add %g1, %g2, %g0"},
      {0xb1d02003, "ta %g0 + 3"},
      {0x91d02003, "ta %g0 + 3"},
      {0xc0806000, ""},
      {0x81a80a80, ""},
      {0x81a80c20, ""},
      {0x84007fff, "add %g1, -1, %g2"},
      {0x10a00000, "ba -2097152"},
      {0x7fffffff, "call -1"},
      {0x3fc00003, "cb012,a 3"},
      {0x1fc00003, "cb012 3"},
      {0xc6e84142, "ldstuba [ %g1 + %g2 ] 10, %g3"},
      {0xc7e04142, "casa [ %g1 ] 10, %g2, %g3"},
      {0x81886005, "wr %g1, 5, %psr"},
      {0x83886005, "wr %g1, 5, %psr"},
      {0x87802005, "wr %g0, 5, %asr3"},
      {0xc5806005, "ld %g1, 5, %g2"},
  };
  for (const WordText &c : cases) {
    // The failing word appears in hex, as the table writes it.
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    EXPECT_EQ(disassemble(c.word), c.text);
  }
}

// Rows that share a word fix what the parser accepts as equal: blanks may be left out, %r31 is
// %i7, and a leading 0 means octal, so 017 is 15 and the word ends in 0xF. Text after the last
// operand does not change the word.
TEST(SparcAssemblerTest, TextsGiveTheirWords) {
  const WordText cases[] = {
      {0x86004002, "add %g1, %g2, %g3"},
      {0x86004002, "add %g1,%g2,%g3"},
      {0x84007FFB, "add %g1, -5, %g2"},
      {0x8400600F, "add %g1, 017, %g2"},
      {0x84006000, "add %g1, 8192, %g2"},
      {0xBE004002, "add %r1, %r2, %r31"},
      {0xD0007FF8, "ld [%g1+-8],%o0"},
      {0x9DE3BFA0, "save %o6, -96, %o6"},
      {0x81C3E008, "jmpl %o7+8,%g0"},
      {0x32BFFFFE, "bne,a -2"},
      {0x7FFFFFFF, "call -1"},
      {0x033FFFFF, "sethi 0x3fffff, %g1"},
      {0x83400000, "rd %y, %g1"},
      {0x81886005, "wr %g1, 5, %psr"},
      {0xD0804142, "lda [ %g1 + %g2 ] 10, %o0"},
      {0x8143C000, "stbar"},
      {0x80006005, "add %g1, 5, %g0"},
      {0x80004002, "add %g1, %g2, %g0"},
      {0xc5806005, "ld %g1, 5, %g2"},
      {0x91400000, "rd %y, %o0"},
      {0x10bfffff, "ba -1"},
      {0x40000001, "call 1"},
      {0x86004002, "add %g1, %g2, %g3 junk"},
      {0x8143C000, "stbar junk"},
      {0x84006000, "add %g1, 0x, %g2"},
      {0x8400601f, "add %g1, 0x1f, %g2"},
      {0x84007fe1, "add %g1, -0x1F, %g2"},
      {0x84006000, "add %g1, 09, %g2"},
      {0xC3004002, "ld [ %g1 + %g2 ], %f1"},
      {0x33800002, "fbe,a 2"},
      {0x13800002, "fbe 2"},
      {0x3fc00003, "cb012,a 3"},
      {0x1fc00003, "cb012 3"},
      {0xc6e84142, "ldstuba [%g1 + %g2] 10, %g3"},
      {0xc7e04142, "casa [%g1] 10, %g2, %g3"},
      {0x89a01902, "fitod %f2, %f4"},
      {0x033fffff, "sethi 4194303, %g1"},
      {0x00000005, "unimp 5"},
      {0x91d02003, "ta %g0 + 3"},
      {0x9de3bfa0, "save\t%o6, -96, %o6"},
  };
  for (const WordText &c : cases) {
    SCOPED_TRACE(c.text);
    std::string err;
    bool threw;
    // This call fills err and threw, so it has to come before the two checks below.
    EXPECT_EQ(assembleCapturing(c.text, err, threw), c.word);
    EXPECT_FALSE(threw);
    EXPECT_EQ(err, "");
  }
}

// The message is the whole error stream, newline included. The last field tells two failures
// apart: an unknown mnemonic returns normally, while a known one whose operands fit none of its
// forms throws.
struct BadText {
  const char *text;
  const char *message;
  bool throws;
};

TEST(SparcAssemblerTest, BadTextIsReportedNeverAWrongWord) {
  const BadText cases[] = {
      {"mov %g1, %g2", "unknown asm mnemonic 'mov'\n", false},
      {"  add %g1, %g2, %g3", "unknown asm mnemonic ''\n", false},
      {"", "unknown asm mnemonic ''\n", false},
      {"add %g1, %g2", "cound not assemble 'add %g1, %g2'\n", true},
      {"save %sp, -96, %sp", "cound not assemble 'save %sp, -96, %sp'\n", true},
      {"add %fp, 4, %sp", "cound not assemble 'add %fp, 4, %sp'\n", true},
      {"add %G1, %g2, %g3", "cound not assemble 'add %G1, %g2, %g3'\n", true},
      {"add %g9, %g2, %g3", "cound not assemble 'add %g9, %g2, %g3'\n", true},
      {"add %g1, +5, %g2", "cound not assemble 'add %g1, +5, %g2'\n", true},
      {"add %g1, , %g2", "cound not assemble 'add %g1, , %g2'\n", true},
      {"sethi -1, %g1", "cound not assemble 'sethi -1, %g1'\n", true},
      {"ta %g0 + -1", "cound not assemble 'ta %g0 + -1'\n", true},
      {"lda [%g1 + 5] 10, %g2", "cound not assemble 'lda [%g1 + 5] 10, %g2'\n", true},
      {"add %g1, 5, %g", "cound not assemble 'add %g1, 5, %g'\n", true},
      {"add %g1, 99999999999999999999, %g2",
       "cound not assemble 'add %g1, 99999999999999999999, %g2'\n", true},
  };
  for (const BadText &c : cases) {
    SCOPED_TRACE(c.text);
    std::string err;
    bool threw;
    // The 0 has two sources: assemble returns it for an unknown mnemonic, and after an exception
    // it is the initial value in assembleCapturing.
    EXPECT_EQ(assembleCapturing(c.text, err, threw), 0u);
    EXPECT_EQ(threw, c.throws);
    EXPECT_EQ(err, c.message);
  }
}

TEST(SparcAssemblerTest, FieldsMaskWithoutRangeCheck) {
  // A piece is a shift and a mask: this one covers bits 12 to 0, and the rd piece below covers
  // bits 29 to 25.
  std::vector<FieldPiece> simm13 = {{0, 0x1fff}};
  EXPECT_EQ(encodeField(8191, simm13), 0x1fffu);
  // -1 and 8191 give the same bits, so the field does not record which of the two was written.
  EXPECT_EQ(encodeField(uint64_t(-1), simm13), 0x1fffu);
  EXPECT_EQ(encodeField(uint64_t(-5), simm13), 0x1ffbu);
  // 8192 is 0x2000, one bit above the mask, so nothing of it remains. This is why "add %g1, 8192,
  // %g2" above has the word of an immediate 0.
  EXPECT_EQ(encodeField(8192, simm13), 0u);
  std::vector<FieldPiece> rd = {{25, 0x1f}};
  EXPECT_EQ(encodeField(3, rd), 3u << 25);
  EXPECT_EQ(decodeField(0xffffffff, rd), 0x1fu);
}

// Every word of every LEON3 form comes back from its text.
TEST(SparcAssemblerTest, DisassembledTextsAssembleBack) {
  const InstructionSet &set = instructionSet(vorn::sparc::SPARC_MAC);
  // Definitions whose text an earlier candidate of the mnemonic takes.
  const std::map<std::string, uint32_t> shadowed = {
      {"ldcsr", 0xc1800000 ^ 0xc1880000}, {"stcsr", 0xc1a00000 ^ 0xc1a80000},
      {"stdcq", 0xc1a00000 ^ 0xc1b00000}};
  uint32_t seed = 12345;
  for (const InstDef &d : set.defs()) {
    // Collects the bits that the definition's text shows. Only these may vary, because a bit
    // absent from the text could not come back from it.
    uint32_t operands = 0;
    for (const AsmTable &item : d.syntax)
      if (item.kind != AsmText)
        operands |= encodeField(~0ull, item.field);
    for (int n = 0; n < 16; ++n) {
      // The fixed starting seed gives the same words on every run, so a failure can be repeated.
      seed = seed * 1103515245 + 12345;
      uint32_t word = d.opcode | ((seed ^ seed << 13) & operands);
      // Operand bits can turn the word into one that another definition takes, and the text would
      // then be that definition's.
      if (set.lookup(word) != &d)
        continue;
      std::string text = set.disassemble(word);
      SCOPED_TRACE(text);
      ASSERT_FALSE(text.empty()) << d.name;
      std::string base(d.name);
      // Drops a suffix such as _rr or _ri. A name without an underscore stays whole, since find
      // gives npos.
      base = base.substr(0, base.find('_'));
      auto sh = shadowed.find(base);
      // The exclusive or swaps one opcode for the other and keeps the operand bits. For ldcsr it
      // flips 0x00080000 alone.
      uint32_t expected = sh == shadowed.end() ? word : word ^ sh->second;
      // %sp and %fp do not read back: the %o6 and %i6 spellings do.
      size_t p;
      // Both loops end because neither replacement contains the name being searched for.
      while ((p = text.find("%sp")) != std::string::npos)
        text.replace(p, 3, "%o6");
      while ((p = text.find("%fp")) != std::string::npos)
        text.replace(p, 3, "%i6");
      EXPECT_EQ(set.assemble(text), expected) << d.name;
    }
  }
}

} // namespace

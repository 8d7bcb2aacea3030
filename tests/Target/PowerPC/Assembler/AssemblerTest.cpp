//===- AssemblerTest.cpp - PowerPC text to words and back -----------------===//

#include "vorn/Support/OutStream.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <gtest/gtest.h>

#include <set>

using namespace vorn::powerpc;
using namespace vorn::powerpc::ppc32;

namespace {

// Runs f with the standard-error stream captured; gives what it wrote.
template <typename F> std::string stderrOf(F f) {
  // Text still buffered in errs() would otherwise land in the capture and be taken for f's output.
  // f must not let an exception out: the capture would stay open, and gtest allows one at a time.
  // Callers that expect a throw catch it inside f.
  vorn::errs().flush();
  testing::internal::CaptureStderr();
  f();
  // What f wrote may still sit in the stream's buffer; without this flush the captured text could
  // come back short.
  vorn::errs().flush();
  return testing::internal::GetCapturedStderr();
}

TEST(PowerPCAssemblerTest, Index) {
  // The index holds one entry for each e500 definition, and the set below has the same size, so no
  // two definitions share a key.
  EXPECT_EQ(instDefs().size(), 470u);
  std::set<std::string> keys;
  for (const auto &entry : instDefs()) {
    keys.insert(entry.first);
    // The key is the definition's first syntax item, the mnemonic as written in assembler text,
    // and not its name field.
    EXPECT_EQ(entry.first, entry.second->items[0].text);
  }
  EXPECT_EQ(keys.size(), 470u);
  struct Case {
    const char *key, *name; // name null: not a key
  } cases[] = {
      {"stwcx.", "stwcx"}, {"stwcx", nullptr},  {"ori", "oriDot"},
      {"ori.", nullptr},   {"efsctsi", "efsctsi"}, {"lwarx", "lwarx"},
      {"add.", "addrc"},   {"mtfsb0.", "mtfsb0lk"}, {"blr", nullptr},
  };
  // Keys keep the record dot that names spell in other ways: "add." leads to addrc. "ori." is no
  // key although the definition of "ori" is named oriDot.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    auto range = instDefs().equal_range(c.key);
    if (!c.name) {
      EXPECT_EQ(range.first, range.second);
      continue;
    }
    ASSERT_NE(range.first, range.second);
    EXPECT_STREQ(range.first->second->name, c.name);
    // The range has to hold exactly one entry, so the assembler has no choice to make between
    // definitions.
    EXPECT_EQ(std::next(range.first), range.second);
  }
  // The low bit belongs to the opcode itself, as stwcx. has no form without the dot.
  EXPECT_EQ(instDefs().find("stwcx.")->second->opcode & 1, 1u);
}

// Spaces around operands and punctuation are free, and text after the last operand is ignored, as
// "junk" shows. Each text has to assemble without a message.
TEST(PowerPCAssemblerTest, Assembles) {
  struct Case {
    // Numbers may be decimal, hexadecimal with a small 0x, or octal with a leading 0. So 010 is 8,
    // while 08 and 0X10 both stop after the first 0 and give 0. A value too wide for its field is
    // cut to the field's bits: 70000 is 0x11170 and is stored as 0x1170, and 65536 becomes 0.
    const char *text;
    // Branch operands count words, not bytes: "b 1" sets a displacement of 4, and "bc 12, 2, -2"
    // ends in 0xFFF8, which is -8. For evsplati, 16 and -16 share the five bits 10000 and so give
    // the same word.
    uint32_t word;
  } cases[] = {
      {"add r3,r4,r5", 0x7C642A14},
      {"add r3, r4, r5", 0x7C642A14},
      {"add r3 , r4 , r5", 0x7C642A14},
      {"add r3,r4,r5 junk", 0x7C642A14},
      {"lwz r3,8(r1)", 0x80610008},
      {"lwz r3, -8 ( r1 )", 0x8061FFF8},
      {"addi r3,r4,-0x10", 0x3864FFF0},
      {"addi r3,r4,70000", 0x38641170},
      {"addi r3,r4,010", 0x38640008},
      {"addi r3,r4,08", 0x38640000},
      {"addi r3,r4,0X10", 0x38640000},
      {"evsplati r3,16", 0x10700229},
      {"evsplati r3,-16", 0x10700229},
      {"efsctsi r3,r4", 0x106022D5},
      {"efdctsi r3,r4", 0x106022F5},
      {"b 1", 0x48000004},
      {"b -1", 0x4BFFFFFC},
      {"bla 0x40", 0x48000103},
      {"bc 12, 2, -2", 0x4182FFF8},
      {"bclr 20, 0, 0", 0x4E800020},
      {"mfspr r3, 8", 0x7C6802A6},
      {"mtspr 287, r3", 0x7C7F43A6},
      {"mftb r3, 392", 0x7C6C42E6},
      {"cmpi 0, 0, r3, -1", 0x2C03FFFF},
      {"cmp 7, 1, r3, r4", 0x7FA32000},
      {"rlwinm r3,r4,0,0,31", 0x5483003E},
      {"rlwinm. r3,r4,2,0,29", 0x5483103B},
      {"stwcx. r3, r4, r5", 0x7C64292D},
      {"sc 0", 0x44000002},
      {"sync 0", 0x7C0004AC},
      {"tlbwe", 0x7C0007A4},
      {"evldd r3, 1 ( r4 )", 0x10640B01},
      {"evsel r3, r4, r5, 7", 0x10642A7F},
      {"isel r3, r4, r5, 2", 0x7C64289E},
      {"mtcrf 255, r3", 0x7C6FF120},
      {"wrteei 1", 0x7C008146},
      {"evaddiw r3, r4, 5", 0x10652202},
      {"addi r3,r4,65536", 0x38640000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string err = stderrOf([&] { EXPECT_EQ(assemble(c.text), c.word); });
    EXPECT_EQ(err, "");
  }
}

// There are two ways to fail. A mnemonic that is not in the index writes a message and returns 0;
// a known mnemonic whose operands do not fit writes another message and throws the int 0. The
// mnemonic ends at a space but not at a newline, so a leading space makes it empty and "tlbwe\n"
// is unknown. A number too large for 64 bits is an error, unlike 70000, which is merely cut.
TEST(PowerPCAssemblerTest, ReportsBadText) {
  struct Case {
    const char *text;
    bool throws;
    const char *message;
  } cases[] = {
      {"blr", false, "unknown asm mnemonic 'blr'\n"},
      {" add r3,r4,r5", false, "unknown asm mnemonic ''\n"},
      {"tlbwe\n", false, "unknown asm mnemonic 'tlbwe\n'\n"},
      {"add r3,r4", true, "cound not assemble 'add r3,r4'\n"},
      {"mfpmr r3,pmc0", true, "cound not assemble 'mfpmr r3,pmc0'\n"},
      {"add r32,r4,r5", true, "cound not assemble 'add r32,r4,r5'\n"},
      {"add f5,r4,r5", true, "cound not assemble 'add f5,r4,r5'\n"},
      {"mfspr r3, lr", true, "cound not assemble 'mfspr r3, lr'\n"},
      {"rlwinm r3,r4,0,0,-1", true, "cound not assemble 'rlwinm r3,r4,0,0,-1'\n"},
      {"addi r3,r4,", true, "cound not assemble 'addi r3,r4,'\n"},
      {"addi r3,r4,99999999999999999999", true,
       "cound not assemble 'addi r3,r4,99999999999999999999'\n"},
      {"lwz r3,8(r1", true, "cound not assemble 'lwz r3,8(r1'\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    bool threw = false;
    // Starts at 1 so that the 0 returned for an unknown mnemonic can be told from a value that was
    // never assigned.
    uint32_t word = 1;
    std::string err = stderrOf([&] {
      // The catch sits inside the lambda so that stderrOf gets to end its capture.
      try {
        word = assemble(c.text);
      } catch (int code) {
        threw = true;
        EXPECT_EQ(code, 0);
      }
    });
    EXPECT_EQ(threw, c.throws);
    if (!c.throws) {
      EXPECT_EQ(word, 0u);
    }
    EXPECT_EQ(err, c.message);
  }
}

// Output has one fixed spelling, with a space after each comma and around parentheses, whatever
// spacing the assembler accepts. Bits that the form does not examine are dropped: 0x7C0007A5
// prints "tlbwe" although assembling that gives 0x7C0007A4. A word of no form gives an empty
// string without an error.
TEST(PowerPCAssemblerTest, Disassembles) {
  struct Case {
    uint32_t word;
    const char *text;
  } cases[] = {
      {0x7C642A14, "add r3, r4, r5"},
      {0x80610008, "lwz r3, 8 ( r1 )"},
      {0x8061FFF8, "lwz r3, -8 ( r1 )"},
      {0x4BFFFFFC, "b -1"},
      {0x7C7F42A6, "mfspr r3, 287"},
      {0x7C70029C, "mfpmr r3, pmc0"},
      {0x7C6C42E6, "mftb r3, 392"},
      {0x7C000000, "cmp 0, 0, r0, r0"},
      {0x44000002, "sc 0"},
      {0x100002F5, "efdctsi r0, r0"},
      {0x7C642828, "lwarx r3, r4, r5"},
      {0x3C60FFFF, "addis r3, r0, -1"},
      {0x60000000, "ori r0, r0, 0"},
      {0x7C0007A5, "tlbwe"},
      {0x10700229, "evsplati r3, -16"},
      {0x4E800020, "bclr 20, 0, 0"},
      {0x7C8802A6, "mfspr r4, 8"},
      {0x7C64292D, "stwcx. r3, r4, r5"},
      {0x7C04029C, ""},  // PMR 4 is no register
      {0x00000000, ""},
      {0x0BFFFFFF, ""},
      {0xFC0107C6, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(disassemble(c.word), c.text);
  }
}

// Every definition's opcode, and the opcode with each field of its syntax
// all ones, prints a text that assembles back to the word; mfpmr and mtpmr
// print names the assembler does not accept.
TEST(PowerPCAssemblerTest, RoundTripsEveryDefinition) {
  for (const InstDef &def : instructionSet(PPC_E500).defs()) {
    SCOPED_TRACE(def.name);
    // Union of the bits that the printed operands cover. Bits outside it stay as in the opcode,
    // since the text could not carry them back.
    uint32_t fields = 0;
    for (const SyntaxItem &item : syntaxItems(def.form, PPC_E500))
      if (item.isField)
        fields |= fieldBits(item.field);
    std::string name = def.name;
    // For add the two words are 0x7C000214 and, with the three register fields 0x03FFF800 set,
    // 0x7FFFFA14, which is "add r31, r31, r31". The extremes catch a field that loses its top bit
    // or its sign.
    for (uint32_t word : {def.opcode, def.opcode | fields}) {
      std::string text = disassemble(word);
      if (name == "mfpmr" || name == "mtpmr") {
        // PMR number 0 is upmc0, but the number with all bits set names no register, so the second
        // word has to print as nothing.
        ASSERT_EQ(text, word == def.opcode ? name + (name == "mfpmr"
                                                        ? " r0, upmc0"
                                                        : " upmc0, r0")
                                           : "");
        continue;
      }
      ASSERT_NE(text, "") << std::hex << word;
      uint32_t back = 0;
      std::string err = stderrOf([&] { back = assemble(text); });
      EXPECT_EQ(back, word) << text << err;
    }
  }
}

// The 750 shares the forms outside the SPE, embedded floating point and
// the e500's system forms, writing mtmsr's L bit and mftb's swapped halves,
// and adds its floating-point and classic MMU forms.
TEST(PowerPCAssemblerTest, SharedFormsIn750Syntax) {
  // Each InstructionSet has its own definitions and syntax, so one word can print differently:
  // 0x7C6C42E6 holds the halves 12 and 8, which the e500 reads as 12 * 32 + 8 = 392 and the 750 as
  // 8 * 32 + 12 = 268.
  const InstructionSet &ppc750 = instructionSet(PPC_750);
  EXPECT_EQ(ppc750.defs().size(), 295u);
  struct Case {
    uint32_t word;
    const char *text;
  } cases[] = {
      {0x4BFFFFFC, "b -1"},
      {0x48000001, "bl 0"},
      {0x8061FFF8, "lwz r3, -8 ( r1 )"},
      {0x5483003E, "rlwinm r3, r4, 0, 0, 31"},
      {0x7C6C42E6, "mftb r3, 268"},
      {0x7C6802A6, "mfspr r3, 8"},
      {0x4E800020, "bclr 20, 0, 0"},
      {0x7C0004AC, "sync 0"},
      {0x7C600124, "mtmsr r3, 0"},
      {0x7C640028, "lwarx r3, r4, r0"},
      {0x7C64292D, "stwcx. r3, r4, r5"},
      {0x3C60FFFF, "addis r3, r0, -1"},
      {0xFC22182A, "fadd f1, f2, f3"},
      {0xFC22193B, "fmadd. f1, f2, f4, f3"},
      {0xC8230008, "lfd f1, 8 ( r3 )"},
      {0x7C25242E, "lfsx f1, r5, r4"},
      {0xFF802000, "fcmpu 7, f0, f4"},
      {0xFC1E158E, "mtfsf 15, f2"},
      {0x7C000264, "tlbie"},
      {0x7C0002E4, "tlbia"},
      {0x10642A00, ""},
      {0x7C00029C, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ppc750.disassemble(c.word), c.text);
    // An empty text marks a word that is no 750 form, so there is nothing to assemble back.
    if (*c.text) {
      EXPECT_EQ(ppc750.assemble(c.text), c.word);
    }
  }
  // An SPE mnemonic has to be unknown here even though the e500 index has it; the two sets do not
  // share their lookup.
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(ppc750.assemble("evaddw r3, r4, r5"), 0u); }),
            "unknown asm mnemonic 'evaddw'\n");
}

TEST(PowerPCAssemblerTest, FieldParts) {
  // Each pair is a shift and a mask on the value: encoding masks first and then shifts left, and
  // decoding undoes it. 287 is 0x11F, so 0x100 moves up 6 to 0x4000 and 0x1F moves up 16 to
  // 0x1F0000.
  std::vector<BitPartPair> spr = {{6, 0x3E0}, {16, 0x1F}};
  EXPECT_EQ(encodeField(8, spr), 0x00080000u);
  EXPECT_EQ(encodeField(287, spr), 0x001F4000u);
  EXPECT_EQ(decodeField(0x7C7F42A6, spr), 287u);
  // A negative shift moves right when encoding. 0xAB keeps 0xA0 under the mask and becomes 0xA;
  // decoding gives 0xA0, since the low four bits were never stored.
  std::vector<BitPartPair> down = {{-4, 0xF0}};
  EXPECT_EQ(encodeField(0xAB, down), 0xAu);
  EXPECT_EQ(decodeField(0xA, down), 0xA0u);
}

} // namespace

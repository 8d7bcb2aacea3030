//===- AssembleCommandsTest.cpp - memory-assemble and memory-disassemble --===//
//
// Run on the small SPARC processor of SmallSparc.h.
//
//===----------------------------------------------------------------------===//

#include "../../../Support/CommandTestSupport.h"
#include "GnuSyntax.h"
#include "SmallSparc.h"

#include "vorn/AssemblerIface.h"
#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace vorn;
using namespace vorn::cmdtest;
using namespace small_sparc;

namespace {

// Drives the memory-assemble and memory-disassemble commands against a small processor and checks
// status, output and RAM words. Both commands get the processor as an object argument and reach it
// through its published interfaces, while the tests look at its fields directly through Cpu. The
// commands keep the next address and the addressing mode between calls, so the order of calls
// within a test is part of what is checked. A fresh processor starts with zeroed RAM and
// registers, and words left untouched therefore list as "unimp 0".
class SparcAssembleCommandsTest : public testing::Test {
protected:
  void SetUp() override {
    // A registered class outlives the test that registered it, so later tests in the process find
    // it and only create a new object.
    if (!vorn_classForName("SmallSparc"))
      registerSmallSparc();
    Obj = vorn_createObject("SmallSparc", "smallcpu", nullptr);
    ASSERT_NE(Obj, nullptr);
    Cpu = cpuOf(Obj);
  }
  void TearDown() override { vorn_disposeObject(Obj); }

  // The cpu and instr entries are set after the extra ones. Leaving out addr makes the command go
  // on at the address it remembers.
  CommandOutcome assembleAt(std::initializer_list<vorn_CmdArg> extra,
                            const char *text) {
    Named named = args(extra);
    named["cpu"] = objectArg("cpu", Obj);
    named["instr"] = textArg("instr", text);
    return runCommand(nullptr, "memory-assemble", named);
  }
  CommandOutcome list(std::initializer_list<vorn_CmdArg> extra) {
    Named named = args(extra);
    named["cpu"] = objectArg("cpu", Obj);
    return runCommand(nullptr, "memory-disassemble", named);
  }
  // Takes a byte address inside RAM and does no range check: RamBase + 8 gives index 2.
  uint32_t ram(uint32_t addr) { return Cpu->Ram[(addr - RamBase) / 4]; }

  vorn_Object *Obj = nullptr;
  SmallSparc *Cpu = nullptr;
};

TEST_F(SparcAssembleCommandsTest, AssembleStoresCopiesAndRemembersTheAddress) {
  // The word is op 2, rd 3, rs1 1 and rs2 2: 0x80000000 + 0x06000000 + 0x4000 + 2 = 0x86004002.
  EXPECT_EQ(assembleAt({intArg("addr", RamBase + 8), intArg("count", 3)},
                       "add %g1, %g2, %g3").Status, 0);
  for (uint32_t a : {RamBase + 8, RamBase + 12, RamBase + 16})
    EXPECT_EQ(ram(a), 0x86004002u);
  // Three words from offset 8 end at 8 + 3 * 4 = 20, which is where a call without addr must
  // store.
  EXPECT_EQ(assembleAt({}, "call 16").Status, 0);
  EXPECT_EQ(ram(RamBase + 20), 0x40000010u);
  // count 0 stores nothing but takes the address.
  EXPECT_EQ(assembleAt({intArg("addr", RamBase + 0x100), intArg("count", 0)},
                       "call 1").Status, 0);
  EXPECT_EQ(ram(RamBase + 0x100), 0u);
  // Had the count of 0 moved the address on, this word would land after offset 0x100 instead of on
  // it.
  EXPECT_EQ(assembleAt({}, "call 2").Status, 0);
  EXPECT_EQ(ram(RamBase + 0x100), 0x40000002u);
  // A text that does not assemble stores 0 and says why.
  Cpu->Ram[0] = 0xffffffff;
  // The word was set to all ones first, so the zero read back must have been written by the
  // command and not left from creation.
  CommandOutcome bad = assembleAt({intArg("addr", RamBase)}, "mov %g1, %g2");
  EXPECT_EQ(bad.Status, 0);
  EXPECT_EQ(bad.Err, "unknown asm mnemonic 'mov'\n");
  EXPECT_EQ(ram(RamBase), 0u);
}

TEST_F(SparcAssembleCommandsTest, DisassembleListsByPhysicalAndVirtualAddress) {
  // A plain instruction, a branch whose displacement field is 3 words, and a word with no form.
  // The fourth word stays zero.
  Cpu->Ram[0] = 0x86004002;
  Cpu->Ram[1] = 0x10800003;
  Cpu->Ram[2] = 0x00400000;
  // A physical listing has no marker column. A row holds the virtual address in 8 digits, the
  // physical one in 9, then the word and its text; an undecodable word drops its hex value.
  CommandOutcome pa = list({intArg("pa", RamBase), intArg("count", 3)});
  EXPECT_EQ(pa.Status, 0);
  EXPECT_EQ(pa.Out, "40000000 040000000 86004002 add %g1, %g2, %g3\n"
                    "40000004 040000004 10800003 ba 3\n"
                    "40000008 040000008 <unknown instruction>\n");
  // Three neighbouring words get one register each, so the virtual listing must show three
  // different markers, and six blanks for the fourth word.
  Cpu->Pc = RamBase;
  Cpu->NPc = RamBase + 4;
  Cpu->Tbr = RamBase + 8;
  CommandOutcome va = list({intArg("va", RamBase), intArg("count", 4)});
  EXPECT_EQ(va.Out, "( pc) 40000000 040000000 86004002 add %g1, %g2, %g3\n"
                    "(npc) 40000004 040000004 10800003 ba 3\n"
                    "(tbr) 40000008 040000008 <unknown instruction>\n"
                    "      4000000c 04000000c 00000000 unimp 0\n");
  // addr alone keeps the virtual mode and the listing goes on.
  CommandOutcome next = list({});
  // Four words from RamBase end at 0x40000010. One row appears because no count was given, and its
  // blank marker column shows that the mode is still virtual.
  EXPECT_EQ(next.Out, "      40000010 040000010 00000000 unimp 0\n");
  // pa wins over va.
  CommandOutcome both = list({intArg("va", RamBase), intArg("pa", RamBase)});
  // The absence of the marker column is the proof of physical mode, since pc still equals this
  // address.
  EXPECT_EQ(both.Out, "40000000 040000000 86004002 add %g1, %g2, %g3\n");
}

// The support library's routines reach the processor's interface by name;
// the instruction is read from the processor's "memory".
TEST_F(SparcAssembleCommandsTest, SupportRoutinesReadTheInstructionFromMemory) {
  // The input has no blanks, yet the text read back has them. The offset -8 becomes 0x1ff8 in 13
  // bits; with the immediate bit 0x2000 and rs1 1 the low half is 0x7ff8.
  vorn_assembleToMemory(Obj, "ld [%g1+-8],%o0", RamBase + 4);
  EXPECT_EQ(ram(RamBase + 4), 0xd0007ff8u);
  EXPECT_STREQ(vorn_disassembleMemoryAuto(Obj, RamBase + 4),
               "ld [ %g1 + -8 ], %o0");
  // A zero word is a real instruction with a text, whereas a word without a form gives an empty
  // string, not null.
  EXPECT_STREQ(vorn_disassembleMemoryAuto(Obj, RamBase + 8), "unimp 0");
  EXPECT_STREQ(vorn_disassembleAuto(Obj, 0x00400000), "");
}

TEST_F(SparcAssembleCommandsTest, DisassembleRefusesWhatCannotBeListed) {
  // 0x1000 lies below RAM, where the processor's translation sets its failure flag.
  CommandOutcome untranslated = list({intArg("va", 0x1000), intArg("count", 2)});
  EXPECT_EQ(untranslated.Status, 1);
  // The log line only: nothing of the listing.
  EXPECT_NE(untranslated.Out.find(
                "smallcpu : invalid va = 0x00001000 to pa translation\n"),
            std::string::npos);
  // A listing row would start with the 8-digit and 9-digit addresses, so this pattern tells a row
  // from the log line.
  EXPECT_EQ(untranslated.Out.find("00001000 000001000"), std::string::npos);
  // No debugging context: the function name only makes the address virtual.
  Named named = args({textArg("func", "main"), intArg("addr", RamBase)});
  named["cpu"] = objectArg("cpu", Obj);
  // The marker appears only in virtual listings, so putting pc on the listed address makes the
  // mode visible.
  Cpu->Pc = RamBase;
  CommandOutcome func = runCommand(nullptr, "memory-disassemble", named);
  EXPECT_EQ(func.Status, 0);
  EXPECT_EQ(func.Out.substr(0, 6), "( pc) ");

  // Creation yields null while the class is unknown; then it is registered and creation is tried
  // again, which also lets the test run repeatedly in one process.
  vorn_Object *notCpu = vorn_createObject("AsmHostless", "hostless", nullptr);
  if (!notCpu) {
    // No interface is added to this class, so both commands must fail with status 1.
    vorn_registerClass("AsmHostless",
                       [](const char *, int32_t, const vorn_CreateArg *) {
                         return static_cast<vorn_Object *>(
                             std::calloc(1, sizeof(vorn_Object)));
                       },
                       [](void *o) { std::free(o); });
    notCpu = vorn_createObject("AsmHostless", "hostless", nullptr);
  }
  ASSERT_NE(notCpu, nullptr);
  Named dis = args({intArg("pa", 0)});
  dis["cpu"] = objectArg("cpu", notCpu);
  EXPECT_EQ(runCommand(nullptr, "memory-disassemble", dis).Status, 1);
  Named as = args({textArg("instr", "stbar"), intArg("addr", 0)});
  as["cpu"] = objectArg("cpu", notCpu);
  EXPECT_EQ(runCommand(nullptr, "memory-assemble", as).Status, 1);
  // TearDown disposes only Obj, so this second object is released here.
  vorn_disposeObject(notCpu);
}

#ifdef VORN_SPARC_HELLO
// The first ten words of the hello guest list as objdump shows them: the
// same words, the same mnemonic where objdump prints a machine instruction
// rather than an alias, and a text that the GNU assembler turns back into
// the word.
TEST_F(SparcAssembleCommandsTest, HelloGuestListsAsObjdumpShowsIt) {
  using namespace gnu_syntax;
  if (!haveTool("sparc64-linux-gnu-objdump") || !haveTool("sparc64-linux-gnu-as"))
    GTEST_SKIP() << "no SPARC cross binutils";
  std::string dir = std::getenv("VORN_TEST_TMP") ? std::getenv("VORN_TEST_TMP") : "/tmp";
  std::string dump = dir + "/hello.objdump";
  ASSERT_EQ(std::system(("sparc64-linux-gnu-objdump -d " VORN_SPARC_HELLO " > " + dump).c_str()), 0);
  std::ifstream in(dump);
  std::string line;
  struct Row {
    uint32_t addr, word;
    std::string mnemonic;
  };
  std::vector<Row> rows;
  while (std::getline(in, line) && rows.size() < 10) {
    // Only instruction rows yield six fields: address, four separate bytes and the text. Headings
    // and labels stop the scan early and are skipped.
    unsigned addr, b0, b1, b2, b3;
    char text[128] = {};
    if (std::sscanf(line.c_str(), " %x: %x %x %x %x %127[^\n]", &addr, &b0, &b1,
                    &b2, &b3, text) != 6)
      continue;
    std::string t(text);
    size_t s = t.find_first_not_of(" \t");
    // Keeps the first word of the text. Without a following blank the length becomes huge and
    // substr cuts it at the end of the string.
    t = t.substr(s, t.find_first_of(" \t", s) - s);
    rows.push_back({addr, b0 << 24 | b1 << 16 | b2 << 8 | b3, t});
  }
  ASSERT_EQ(rows.size(), 10u);
  for (size_t i = 0; i < rows.size(); ++i)
    Cpu->Ram[(rows[i].addr - RamBase) / 4] = rows[i].word;

  // The listing walks ten consecutive words, so the rows taken from objdump must be contiguous for
  // the comparison to hold.
  CommandOutcome out = list({intArg("pa", rows[0].addr), intArg("count", 10)});
  ASSERT_EQ(out.Status, 0);
  std::istringstream listing(out.Out);
  const auto &set = sparc::sparc32Isa::instructionSet(sparc::SPARC_MAC);
  std::string src = dir + "/hello-relisted";
  std::ofstream gnu(src + ".s");
  for (const Row &r : rows) {
    std::string l;
    ASSERT_TRUE(std::getline(listing, l));
    unsigned va, pa, word;
    char text[128] = {};
    // An "<unknown instruction>" row fails here because "<" is no hex digit, so the lookup below
    // always has a definition to dereference.
    ASSERT_EQ(std::sscanf(l.c_str(), "%x %x %x %127[^\n]", &va, &pa, &word, text), 4) << l;
    EXPECT_EQ(va, r.addr);
    EXPECT_EQ(word, r.word);
    std::string ours(text);
    std::string mnemonic = ours.substr(0, ours.find(' '));
    // Aliases are not keys of the set, so for them only the address and word are compared here and
    // the reassembly checks the text.
    if (set.instDefs().count(r.mnemonic)) {
      EXPECT_EQ(mnemonic, r.mnemonic) << l;
    }
    // Branch displacements become byte offsets for the GNU assembler: "ba 3" turns into "ba .+12".
    gnu << gnuText(*set.lookup(word), word, ours) << "\n";
  }
  // Closing flushes the source before another process reads it.
  gnu.close();
  ASSERT_EQ(std::system(("sparc64-linux-gnu-as -32 -Aleon -o " + src + ".o " + src +
                         ".s && sparc64-linux-gnu-objcopy -O binary -j .text " + src +
                         ".o " + src + ".bin").c_str()), 0);
  std::ifstream bin(src + ".bin", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(bin)), {});
  ASSERT_EQ(bytes.size(), 40u);
  for (size_t i = 0; i < 10; ++i) {
    // Unsigned bytes keep values from 0x80 up from sign-extending into the higher bits of the
    // word.
    const auto *b = reinterpret_cast<const unsigned char *>(&bytes[4 * i]);
    EXPECT_EQ(uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3], rows[i].word);
  }
}
#endif

} // namespace

//===- AssemblerIfaceTest.cpp - The SPARC "AssemblerIface" ----------------===//
//
// A class registered the way a SPARC processor plug-in registers its own:
// the support library finds the interface by name.
//
//===----------------------------------------------------------------------===//

#include "vorn/AssemblerIface.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Support/OutStream.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace vorn::sparc;

namespace {

// Checks the SPARC assembler interface on bare objects that have neither memory nor registers. Two
// classes are registered, one with the SPARC_MAC set and one with SPARC_V8, and the fixture
// creates an object of both. Most tests call the interface fetched from the first object directly;
// the variant test goes through the support routines, which find the interface from the object
// they are given. Failures are told apart by return value, buffer contents and the text on the
// error stream.
vorn_Object *createHost(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
}
void disposeHost(void *obj) { std::free(obj); }

class SparcAssemblerIfaceTest : public testing::Test {
protected:
  void SetUp() override {
    vorn_Class *leon3 = vorn_classForName("AsmLeon3");
    // Both classes are registered together, so finding the first means the second exists too. They
    // persist across tests in the process.
    if (!leon3) {
      leon3 = vorn_registerClass("AsmLeon3", createHost, disposeHost);
      registerAssemblerIface(leon3, SPARC_MAC);
      vorn_Class *leon2 = vorn_registerClass("AsmLeon2", createHost, disposeHost);
      registerAssemblerIface(leon2, SPARC_V8);
    }
    Cpu = vorn_createObject("AsmLeon3", "asmcpu3", nullptr);
    Cpu2 = vorn_createObject("AsmLeon2", "asmcpu2", nullptr);
    ASSERT_NE(Cpu, nullptr);
    ASSERT_NE(Cpu2, nullptr);
    As = static_cast<const vorn_AssemblerIface *>(
        vorn_getInterface(Cpu, "AssemblerIface", 0));
    ASSERT_NE(As, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when either object may still be null.
    if (Cpu)
      vorn_disposeObject(Cpu);
    if (Cpu2)
      vorn_disposeObject(Cpu2);
  }

  vorn_Object *Cpu = nullptr, *Cpu2 = nullptr;
  const vorn_AssemblerIface *As = nullptr;
};

TEST_F(SparcAssemblerIfaceTest, AssemblesBigEndianIntoTheBuffer) {
  uint8_t buf[4] = {9, 9, 9, 9};
  // The result is the number of bytes stored. The bytes are compared singly, so the order is
  // big-endian on whatever host runs the test.
  EXPECT_EQ(As->assembleInstruction(Cpu, 0, "add %g1, %g2, %g3", 4, buf), 4);
  EXPECT_EQ(std::memcmp(buf, "\x86\x00\x40\x02", 4), 0);

  // A 3-byte buffer cannot hold an instruction: the result is -1 and the prefilled nines must
  // survive.
  uint8_t small[4] = {9, 9, 9, 9};
  EXPECT_EQ(As->assembleInstruction(Cpu, 0, "add %g1, %g2, %g3", 3, small), -1);
  EXPECT_EQ(std::memcmp(small, "\x09\x09\x09\x09", 4), 0);

  // Flushing first keeps earlier buffered text out of the capture; the flush after the loop pushes
  // the messages into it.
  vorn::errs().flush();
  testing::internal::CaptureStderr();
  // The first text has an unknown mnemonic, the second a known one with too few operands. Both
  // still count as 4 bytes stored, all zero, and differ only in their message.
  for (const char *bad : {"mov %g1, %g2", "add %g1, %g2"}) {
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(As->assembleInstruction(Cpu, 0, bad, 4, out), 4) << bad;
    EXPECT_EQ(std::memcmp(out, "\0\0\0\0", 4), 0) << bad;
  }
  vorn::errs().flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "unknown asm mnemonic 'mov'\ncound not assemble 'add %g1, %g2'\n");
}

TEST_F(SparcAssemblerIfaceTest, DisassemblesIntoAThreadsOwnText) {
  const uint8_t add[4] = {0x86, 0x00, 0x40, 0x02};
  const uint8_t none[4] = {0x00, 0x40, 0x00, 0x00};
  // Too few bytes give null, while four bytes without a form give an empty string further down.
  EXPECT_EQ(As->disassembleInstruction(Cpu, 0, 3, add), nullptr);
  const char *first = As->disassembleInstruction(Cpu, 0, 4, add);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "add %g1, %g2, %g3");
  std::string other;
  // The text is copied into a string inside the thread because the buffer belongs to that thread.
  // Joining at once makes the copy readable here, and the first text must be unchanged afterwards.
  std::thread([&] {
    const uint8_t call[4] = {0x40, 0x00, 0x00, 0x10};
    other = As->disassembleInstruction(Cpu, 0, 4, call);
  }).join();
  EXPECT_EQ(other, "call 16");
  EXPECT_STREQ(first, "add %g1, %g2, %g3");
  const char *second = As->disassembleInstruction(Cpu, 0, 4, none);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second, "");
  EXPECT_STREQ(first, "");  // the same buffer
}

TEST_F(SparcAssemblerIfaceTest, NamesItsOneInstructionSet) {
  // With one set, index 0 is the only valid one: index 1 has a null name, and the name lookup is
  // case-sensitive, giving -1 for "SPARC32".
  EXPECT_EQ(As->getNumberofInstructionSets(Cpu), 1);
  EXPECT_EQ(As->getMaxInstructionSize(Cpu, 0), 4u);
  EXPECT_STREQ(As->getInstructionSetName(Cpu, 0), "sparc32");
  EXPECT_EQ(As->getInstructionSetName(Cpu, 1), nullptr);
  EXPECT_EQ(As->getInstructionSetIndex(Cpu, "sparc32"), 0);
  EXPECT_EQ(As->getInstructionSetIndex(Cpu, "SPARC32"), -1);
  EXPECT_EQ(As->reserved, nullptr);
}

TEST_F(SparcAssemblerIfaceTest, SupportRoutinesReachItByNameWithTheVariantsSet) {
  // The same word and text go to both objects. The SPARC_V8 one has no umac, so it disassembles to
  // an empty string and assembles to 0 with a message.
  EXPECT_EQ(vorn_assemble(Cpu, "umac %g1, %g2, %g3"), 0x87f04002u);
  EXPECT_STREQ(vorn_disassembleAuto(Cpu, 0x87f04002u), "umac %g1, %g2, %g3");
  EXPECT_STREQ(vorn_disassembleAuto(Cpu2, 0x87f04002u), "");
  vorn::errs().flush();
  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_assemble(Cpu2, "umac %g1, %g2, %g3"), 0u);
  vorn::errs().flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "unknown asm mnemonic 'umac'\n");
}

TEST_F(SparcAssemblerIfaceTest, ReadsZerosWithoutMemory) {
  uint8_t buf[4] = {9, 9, 9, 9};
  uint64_t length = 0;
  // The call reports success and a length of 4 although the host has no memory; the nines in the
  // buffer must be replaced by zeros.
  EXPECT_EQ(As->readInstruction(Cpu, 0, 0, 0x40000000, 0x40001000, &length, buf), 0);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::memcmp(buf, "\0\0\0\0", 4), 0);
}

} // namespace

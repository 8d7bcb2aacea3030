//===- AssemblerIfaceTest.cpp - The PowerPC "AssemblerIface" --------------===//
//
// A class registered as the PowerPC processor classes register theirs: the
// support library finds the interface by name.
//
//===----------------------------------------------------------------------===//

#include "vorn/AssemblerIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/OutStream.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace vorn::powerpc::ppc32;

namespace {

// Gives the framework a zero-filled block of just the object header; the three arguments are
// ignored. The block comes from calloc because disposeHost releases it with free, so the two have
// to change together.
vorn_Object *createHost(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
}
void disposeHost(void *obj) { std::free(obj); }

class PowerPCAssemblerIfaceTest : public testing::Test {
protected:
  void SetUp() override {
    // SetUp runs before each test but the class registry outlives them, so the lookup by name
    // keeps the class from being registered a second time.
    if (!vorn_classForName("AsmE500")) {
      vorn_Class *cls = vorn_registerClass("AsmE500", createHost, disposeHost);
      registerAssemblerIface(cls);
    }
    Cpu = vorn_createObject("AsmE500", "asmppc", nullptr);
    ASSERT_NE(Cpu, nullptr);
    As = static_cast<const vorn_AssemblerIface *>(
        vorn_getInterface(Cpu, "AssemblerIface", 0));
    // The addresses are compared, so the lookup by name has to return the very table that
    // registerAssemblerIface attached, not an equal one.
    ASSERT_EQ(As, &assemblerIface());
  }
  void TearDown() override {
    // gtest runs TearDown even after a fatal failure in SetUp, when Cpu may still be null.
    if (Cpu)
      vorn_disposeObject(Cpu);
  }

  vorn_Object *Cpu = nullptr;
  const vorn_AssemblerIface *As = nullptr;
};

TEST_F(PowerPCAssemblerIfaceTest, Assembles) {
  uint8_t buf[4] = {9, 9, 9, 9};
  // The word is stored high byte first: opcode 0x100002D5 with 3 at bit 21 and 4 at bit 11 is
  // 0x106022D5.
  EXPECT_EQ(As->assembleInstruction(Cpu, 0, "efsctsi r3,r4", 4, buf), 4);
  EXPECT_EQ(std::memcmp(buf, "\x10\x60\x22\xD5", 4), 0);

  uint8_t small[4] = {9, 9, 9, 9};
  // Three bytes cannot hold a word: the call gives -1, and the 9s show that nothing was written.
  EXPECT_EQ(As->assembleInstruction(Cpu, 0, "add r3,r4,r5", 3, small), -1);
  EXPECT_EQ(std::memcmp(small, "\x09\x09\x09\x09", 4), 0);

  uint8_t unknown[4] = {9, 9, 9, 9}, bad[4] = {9, 9, 9, 9};
  vorn::errs().flush();
  testing::internal::CaptureStderr();
  // An unknown mnemonic is the word 0; a text no definition fits fails.
  EXPECT_EQ(As->assembleInstruction(Cpu, 0, "blr", 4, unknown), 4);
  EXPECT_EQ(As->assembleInstruction(Cpu, 0, "add r3,r4", 4, bad), -1);
  vorn::errs().flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "unknown asm mnemonic 'blr'\ncound not assemble 'add r3,r4'\n");
  // The unknown mnemonic also returned 4, so its result looks like success and only the zero word
  // and the message tell it apart.
  EXPECT_EQ(std::memcmp(unknown, "\0\0\0\0", 4), 0);
  EXPECT_EQ(std::memcmp(bad, "\x09\x09\x09\x09", 4), 0);
}

TEST_F(PowerPCAssemblerIfaceTest, Disassembles) {
  const uint8_t add[4] = {0x7C, 0x64, 0x2A, 0x14};
  // A short buffer gives null, whereas a full word that fits no form gives an empty string;
  // callers have to tell the two apart.
  EXPECT_EQ(As->disassembleInstruction(Cpu, 0, 3, add), nullptr);
  EXPECT_STREQ(As->disassembleInstruction(Cpu, 0, 4, add), "add r3, r4, r5");
  const uint8_t none[4] = {0, 0, 0, 0};
  const char *text = As->disassembleInstruction(Cpu, 0, 4, none);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  // Each thread has its own text.
  const char *mine = As->disassembleInstruction(Cpu, 0, 4, add);
  // The second thread disassembles while this one still holds its pointer. Joining before the last
  // check makes sure that the other call has finished, so a shared buffer would show "sc 0" there.
  std::thread([&] {
    const uint8_t sc[4] = {0x44, 0, 0, 2};
    EXPECT_STREQ(As->disassembleInstruction(Cpu, 0, 4, sc), "sc 0");
  }).join();
  EXPECT_STREQ(mine, "add r3, r4, r5");
}

TEST_F(PowerPCAssemblerIfaceTest, InstructionSets) {
  EXPECT_EQ(As->reserved, nullptr);
  EXPECT_EQ(As->getNumberofInstructionSets(Cpu), 1);
  EXPECT_EQ(As->getMaxInstructionSize(Cpu, 0), 4u);
  // The size is 4 even for index 3, though there is one set; the name lookup below does answer
  // null for an index past the end.
  EXPECT_EQ(As->getMaxInstructionSize(Cpu, 3), 4u);
  EXPECT_STREQ(As->getInstructionSetName(Cpu, 0), "powerpc32");
  EXPECT_EQ(As->getInstructionSetName(Cpu, 1), nullptr);
  EXPECT_EQ(As->getInstructionSetIndex(Cpu, "powerpc32"), 0);
  EXPECT_EQ(As->getInstructionSetIndex(Cpu, "powerpc32/spe"), -1);
}

TEST_F(PowerPCAssemblerIfaceTest, ReadsZeroWithoutMemory) {
  uint8_t buf[4] = {9, 9, 9, 9};
  uint64_t length = 0;
  // AsmE500 registers no interface but the assembler's, so there is no memory to read. The call
  // still returns 0, and the starting values 0 and 9 prove that both the length and the bytes were
  // written.
  EXPECT_EQ(As->readInstruction(Cpu, 0, 0, 0x1000, 0, &length, buf), 0);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::memcmp(buf, "\0\0\0\0", 4), 0);
}

} // namespace

//===- Erc32Test.cpp - The ERC32 processor class --------------------------===//

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/Erc32/Erc32Cpu.h"
#include "Target/Sparc/Erc32/Erc32TestSupport.h"
#include "Target/Sparc/SparcClassTestSupport.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparc;
using namespace vorn::sparctest;

namespace {

// Creates ERC32 processors through the shared fixture and checks what creation, the class
// description, address translation and reset leave visible. Each test obtains its processors from
// make, with or without creation arguments, then reads the fields directly or calls through
// cpuIface(). The cold state checked after creation is also the measure for the reset test, except
// that a configured frequency has to survive.
class Erc32Test : public sparctest::ProcessorClassTest {
protected:
  // The registering function is handed over, not its result. Its static local registers the class
  // once, however many tests build this fixture.
  Erc32Test() : ProcessorClassTest(erc32test::erc32Class, "Erc32", "erc32") {}
};

TEST_F(Erc32Test, NewWithoutArgumentsIsAColdV7Processor) {
  cpu_t *cpu = make();
  EXPECT_EQ(cpu->Super.CPUType, 0);
  EXPECT_EQ(cpu->Super.CPUId, 0u);
  EXPECT_EQ(cpu->Super.Super.Frequency, 50000000);
  for (unsigned n = 0; n < 32; ++n) {
    EXPECT_EQ(cpu->asr[n], 0u) << n;
    EXPECT_EQ(cpu->asr_write_handler[n], nullptr) << n;
    EXPECT_EQ(cpu->asr_read_handler[n], nullptr) << n;
  }
  // Only bit 7, the supervisor bit, is set; the implementation and version fields in the top byte
  // read zero.
  EXPECT_EQ(getPsr(cpu), 0x00000080u) << "supervisor, traps off, no impl/ver";
  EXPECT_EQ(currentPc(cpu), 0u);
  EXPECT_EQ(nextPc(cpu), 4u);
  EXPECT_EQ(cpu->tbr, 0u);
  EXPECT_EQ(cpu->wim, 0u);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(cpu->Super.PowerState, voPS_On);
  vorn_Object *obj = &cpu->Super.Super.Super;
  // A null answer is how the lack of an MMU, and below of cache control, shows to other objects.
  EXPECT_EQ(vorn_getInterface(obj, "MmuMemAccessIface", 0), nullptr);
  EXPECT_EQ(vorn_getInterface(obj, "ICacheCtrlIface", 0), nullptr);
  // The type is read once more as a property, which must be a number and agree with the field
  // above.
  vorn_Propval type = vorn_getValue(obj, "CPUType", 0);
  EXPECT_TRUE(vorn_isNumber(type));
  EXPECT_EQ(vorn_asInteger(type), 0);
}

TEST_F(Erc32Test, TheDescriptionIsSparcV7) {
  // Two processors and a null all have to yield the same pointer: the description belongs to the
  // class and does not depend on the processor passed in.
  cpu_t *a = make(), *b = make();
  const vorn_CpuInfo *info = erc32::getCPUInfo(a);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info, erc32::getCPUInfo(b));
  EXPECT_EQ(info, erc32::getCPUInfo(nullptr));
  EXPECT_EQ(cpuIface().getCPUInfo(a), info);
  EXPECT_STREQ(info->ArchName, "sparc-v7");
  EXPECT_STREQ(info->ModelName, "erc32");
  EXPECT_EQ(info->VASize, 32);
  EXPECT_EQ(info->PASize, 32);
  EXPECT_EQ(info->VATypeSize, 4);
  EXPECT_EQ(info->PATypeSize, 4);
  EXPECT_EQ(info->GPRCount, 32);
  EXPECT_EQ(info->FPRCount, 32);
  EXPECT_EQ(info->InstructionEndianess, voEN_Big);
  EXPECT_EQ(info->DataEndianess, voEN_Big);
  // The count must be right before element 0 of the names is read. The instruction set is called
  // "sparcv7" without the hyphen of the architecture name.
  ASSERT_EQ(info->NumInstructionSets, 1);
  EXPECT_STREQ(info->InstructionSetNames[0], "sparcv7");
}

// "freq" alone is read: numbers truncated toward zero, the last one wins,
// anything else leaves the frequency.
TEST_F(Erc32Test, CreateArguments) {
  // The expected value follows the last acceptable number. With 80e6 and then 1000000 it is
  // 1000000, but with 14.5e6 and then a text it stays 14500000. A frequency of 0.5 truncates to 0
  // and is refused like 0 itself, which leaves the default of 50000000.
  struct Case {
    const char *What;
    std::vector<vorn_CreateArg> Args;
    int64_t Frequency;
  } cases[] = {
      {"none", {}, 50000000},
      {"freq 14.5e6", {{"freq", real(14.5e6)}}, 14500000},
      {"freq 20000000.9 truncated", {{"freq", real(20000000.9)}}, 20000000},
      {"freq as an integer", {{"freq", natural(25000000)}}, 25000000},
      {"freq twice: the last wins",
       {{"freq", real(80e6)}, {"freq", natural(1000000)}}, 1000000},
      {"freq as text", {{"freq", text("80e6")}}, 50000000},
      {"text after a number keeps the number",
       {{"freq", real(14.5e6)}, {"freq", text("1")}}, 14500000},
      {"keys are case-sensitive", {{"Freq", real(80e6)}}, 50000000},
      {"cpuid is not read", {{"cpuid", natural(3)}}, 50000000},
      {"unknown keys are ignored", {{"ramsize", natural(4096)}}, 50000000},
      {"a clock of 0 Hz is refused", {{"freq", natural(0)}}, 50000000},
      {"below 1 Hz is refused", {{"freq", real(0.5)}}, 50000000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    cpu_t *cpu = make(c.Args);
    EXPECT_EQ(cpu->Super.Super.Frequency, c.Frequency);
    // Whatever the arguments, nothing but the frequency may move: a cpuid of 3 still leaves CPUId
    // and %asr17 at 0.
    EXPECT_EQ(cpu->Super.CPUId, 0u);
    EXPECT_EQ(cpu->asr[17], 0u);
    EXPECT_EQ(currentPc(cpu), 0u);
    EXPECT_EQ(nextPc(cpu), 4u);
  }
}

// No MMU: an address translates to itself, supervisor or user.
TEST_F(Erc32Test, AddressesTranslateToThemselves) {
  cpu_t *cpu = make();
  vorn_CpuIface &iface = cpuIface();
  // The slot is called directly in the loop, so an empty one must end the test first.
  ASSERT_NE(iface.translateAddress, nullptr);
  // The addresses run from 0 to 0xfffffffc, the last aligned word of the 32-bit space.
  for (uint64_t va : {0x0ull, 0x02000000ull, 0x01f80000ull, 0xfffffffcull}) {
    SCOPED_TRACE(va);
    uint32_t flags = 0;
    EXPECT_EQ(iface.translateAddress(cpu, va, &flags), va);
  }
}

// A reset leaves the ERC32 as its creation did.
TEST_F(Erc32Test, ResetReturnsToTheColdState) {
  // The frequency differs from the default on purpose: after the reset 14500000 shows that the
  // setting was kept, where 50000000 would mean it was lost.
  cpu_t *cpu = make({{"freq", real(14.5e6)}});
  // The program counter and tbr are moved off zero first, or the checks after the reset would hold
  // even if it did nothing.
  setPc(cpu, 0x02000100);
  cpu->tbr = 0x02000000;
  cpuIface().reset(cpu, 0);
  EXPECT_EQ(currentPc(cpu), 0u);
  EXPECT_EQ(nextPc(cpu), 4u);
  EXPECT_EQ(cpu->tbr, 0u);
  EXPECT_EQ(cpu->Super.CPUType, 0);
  EXPECT_EQ(cpu->Super.Super.Frequency, 14500000);
}

} // namespace

//===- ProcessorTest.cpp - The 750's class, registers, time and run loop --===//
//
// The information record and creation arguments; the 89 SPR numbers and
// what they reach; the time base as the cycle count; the decrementer
// counting down to its interrupt; the run loop's step targets and a run
// across a page boundary.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include <cstdlib>

#include "vorn/AssemblerIface.h"
#include "vorn/Support/OutStream.h"

#include "Target/PowerPC/ppc750/ClassicMmu.h"
#include "Target/PowerPC/ppc750/Ppc750Registers.h"

#include <cstring>

namespace vorn {
namespace ppc750test {
namespace {

using namespace powerpc::ppc750;

TEST_F(Board, AssemblesAndDisassemblesThe750Set) {
  // The 750's own forms (floating point, tlbie) and the shared ones.
  const char *texts[] = {"fadd f1, f2, f3", "lfd f1, 8(r3)", "tlbie r4",
                         "addi r3, r4, 1"};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    uint32_t word = iface().assemble(Cpu, text);
    EXPECT_EQ(word, assemble(text));
    char *back = iface().disassemble(Cpu, word);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(assemble(back), word);
    std::free(back);
  }
  EXPECT_EQ(iface().disassemble(Cpu, 0), nullptr);
}

TEST_F(Board, ClassAssemblerUsesThe750Set) {
  const auto *as = static_cast<const vorn_AssemblerIface *>(
      vorn_getInterface(powerpc::objectOf(Cpu), "AssemblerIface", 0));
  ASSERT_NE(as, nullptr);
  uint8_t buf[4] = {9, 9, 9, 9};
  EXPECT_EQ(as->assembleInstruction(Cpu, 0, "fmadd. f1, f2, f4, f3", 4, buf),
            4);
  EXPECT_EQ(std::memcmp(buf, "\xFC\x22\x19\x3B", 4), 0);
  EXPECT_STREQ(as->disassembleInstruction(Cpu, 0, 4, buf),
               "fmadd. f1, f2, f4, f3");
  // The e500's SPE forms are not the 750's: an unknown mnemonic, the word 0.
  uint8_t spe[4] = {9, 9, 9, 9};
  errs().flush();
  testing::internal::CaptureStderr();
  EXPECT_EQ(as->assembleInstruction(Cpu, 0, "efsctsi r3, r4", 4, spe), 4);
  errs().flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "unknown asm mnemonic 'efsctsi'\n");
  EXPECT_EQ(std::memcmp(spe, "\0\0\0\0", 4), 0);
  const uint8_t speWord[4] = {0x10, 0x60, 0x22, 0xD5};
  EXPECT_STREQ(as->disassembleInstruction(Cpu, 0, 4, speWord), "");
  EXPECT_STREQ(as->getInstructionSetName(Cpu, 0), "powerpc32");
}

TEST_F(Board, InformationRecord) {
  const vorn_CpuInfo *info = iface().getCPUInfo(Cpu);
  EXPECT_STREQ(info->ArchName, "powerpc");
  EXPECT_STREQ(info->ModelName, "ppc750");
  EXPECT_EQ(info->GPRCount, 32u);
  EXPECT_EQ(info->FPRCount, 32u);
  EXPECT_EQ(info->NumInstructionSets, 1u);
  EXPECT_STREQ(info->InstructionSetNames[0], "powerpc32");
  EXPECT_EQ(info->InstructionEndianess, voEN_Big);
  EXPECT_EQ(info->DataEndianess, voEN_Big);
}

TEST_F(Board, CreationAndReset) {
  EXPECT_EQ(Cpu->Super.CPUType, 750u);
  EXPECT_EQ(Cpu->Super.Super.Frequency, 500000000);
  EXPECT_EQ(Cpu->pvr, 0u);
  vorn_CreateArg fast[] = {
      {"freq", vorn_unsignedPropval(voTY_U64, 100000000)}, {nullptr, {}}};
  cpu_t *other = powerpc::ppcCpu(vorn_createObject("ppc750", "cpu1", fast));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Super.Super.Frequency, 100000000);
  Cpu->msr = 0x00009032;
  Cpu->gpr[3] = 7;
  iface().reset(Cpu, 0);
  EXPECT_EQ(pc(), 0u);
  EXPECT_EQ(Cpu->msr, 0u);
  EXPECT_EQ(Cpu->gpr[3], 7u);
  EXPECT_EQ(Cpu->Irq, -1);
  EXPECT_EQ(Cpu->ClockDivisor, 1u);
}

TEST_F(Board, SprNumbers) {
  // The valid set, 64 numbers to a word.
  const uint64_t words[16] = {0x000000000E4C0302, 0, 0, 0, 0x00000000B40F3000,
                              0, 0, 0, 0xFFFF0000FFFF0000, 0, 0, 0, 0, 0,
                              0x7F007F000FFF0000, 0x7E3F000000000000};
  unsigned count = 0;
  for (uint32_t n = 0; n < 1024; ++n) {
    bool valid = (words[n / 64] >> (n % 64)) & 1;
    EXPECT_EQ(sprIsValid(n), valid) << n;
    count += valid;
  }
  EXPECT_EQ(count, 89u);
  EXPECT_FALSE(sprIsValid(5000));
  struct Case {
    uint32_t Spr;
    uint32_t *Field;
  } cases[] = {
      {18, &Own->dsisr},       {19, &Own->dar},         {25, &Own->sdr1},
      {282, &Own->ear},        {287, &Cpu->pvr},        {529, &Own->ibat[0][1]},
      {543, &Own->dbat[3][1]}, {560, &Own->ibat[4][0]}, {575, &Own->dbat[7][1]},
      {919, &Own->gqr[7]},     {920, &Own->hid[2]},     {939, &Own->uisa},
      {953, &Own->pmc[0]},     {1011, &Own->hid[3]},    {1022, &Own->thrm[2]},
  };
  uint32_t v = 0x1000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Spr);
    sprSet(Cpu, c.Spr, ++v);
    EXPECT_EQ(*c.Field, v);
    EXPECT_EQ(sprGet(Cpu, c.Spr), v);
  }
  // Unknown numbers read 0 and change nothing.
  std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(Own),
                              reinterpret_cast<uint8_t *>(Own + 1));
  for (uint32_t n : {0u, 276u, 1014u, 1023u, 5000u}) {
    EXPECT_EQ(sprGet(Cpu, n), 0u);
    sprSet(Cpu, n, 0xFFFFFFFF);
  }
  EXPECT_EQ(std::memcmp(before.data(), Own, sizeof(Ppc750Cpu)), 0);
  fpr_set(Cpu, 5, 0x12345678);
  EXPECT_EQ(Own->fpr[5], 0x12345678u);
  EXPECT_EQ(fpr_get(Cpu, 32), 0u);
}

TEST_F(Board, MoveToSprChecksTheNumber) {
  struct Case {
    uint32_t Word, Msr, Srr1Cause;
  } cases[] = {
      {0x7C6042A6, 0x00000000, 0x00080000}, // mfspr r3, 256: not a 750 SPR
      {0x7C7A02A6, 0x00004000, 0x00040000}, // mfspr r3, SRR0 in problem state
      {0x7C6803A6, 0x00004000, 0},          // mtlr r3 in problem state
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Word);
    poke(0x1000, c.Word);
    setMsr(c.Msr);
    setPc(0x1000);
    Cpu->srr[1] = 0;
    step(1);
    EXPECT_EQ(pc(), c.Srr1Cause ? 0x700u : 0x1004u);
    EXPECT_EQ(Cpu->srr[1] & 0x001E0000u, c.Srr1Cause);
  }
}

class Ppc750Time : public Board,
                   public ::testing::WithParamInterface<double> {
protected:
  void SetUp() override {
    Board::SetUp();
    Cpu->Super.Super.CyclesPerInstruction = GetParam();
    Cpu->Super.Super.InstructionsPerCycle = 1.0 / GetParam();
  }
};

TEST_P(Ppc750Time, TimeBaseIsTheCycleCount) {
  const unsigned n = 1000;
  std::vector<std::string> program(n, "addi r4, r4, 1");
  load(0x1000, program);
  poke(0x1000 + 4 * n, 0x7CAC42E6);     // mftb r5, 268
  poke(0x1004 + 4 * n, 0x7CCD42E6);     // mftb r6, 269
  poke(0x1008 + 4 * n, 0x7CEC42A6);     // mfspr r7, 268
  poke(0x100C + 4 * n, 0x7C7C43A6);     // mtspr 284, r3: ignored
  poke(0x1010 + 4 * n, 0x7D0C42A6);     // mfspr r8, 268
  setReg(3, 0xFFFFFFFF);
  step(n + 5);
  uint32_t cpi = uint32_t(GetParam());
  EXPECT_EQ(reg(5), n * cpi);
  EXPECT_EQ(reg(6), 0u);
  EXPECT_EQ(reg(7), (n + 2) * cpi);
  EXPECT_EQ(reg(8), (n + 4) * cpi);
}

TEST_P(Ppc750Time, DecrementerInterruptsWhenItPassesZero) {
  std::vector<std::string> program = {"mtspr 22, r3"};
  program.insert(program.end(), 300, "addi r4, r4, 1");
  load(0x1000, program);
  load(0x900, {"addi r5, r0, 1", "0x48000000"}); // b .
  setReg(3, 99);
  setMsr(MsrEE);
  step(250);
  // DEC 99 reaches -1 after 100 cycles, counted from the mtspr.
  uint32_t after = uint32_t(100 / GetParam()) - 1;
  EXPECT_EQ(reg(5), 1u);
  EXPECT_EQ(reg(4), after);
  EXPECT_EQ(Cpu->srr[0], 0x1004u + 4 * after);
  EXPECT_EQ(Cpu->srr[1], MsrEE);
}

INSTANTIATE_TEST_SUITE_P(CyclesPerInstruction, Ppc750Time,
                         ::testing::Values(1.0, 2.0));

TEST_F(Board, DecrementerWaitsForExternalEnable) {
  load(0x1000, {"mtspr 22, r3", "addi r4, r4, 1", "addi r4, r4, 1",
                "mfspr r6, 22", "mtmsr r7, 0", "addi r4, r4, 1"});
  load(0x1018, std::vector<std::string>(200, "addi r4, r4, 1"));
  load(0x900, {"addi r5, r0, 1", "0x48000000"});
  setReg(3, 1);
  setReg(7, MsrEE);
  setMsr(0);
  step(5);
  EXPECT_EQ(reg(5), 0u);
  EXPECT_EQ(reg(6), uint32_t(1 - 3)); // DEC read at cycle 3
  step(200);
  EXPECT_EQ(reg(5), 1u);
}

TEST_F(Board, StepTargets) {
  load(0x1000, {"addi r4, r4, 1", "addi r4, r4, 1"});
  step(0);
  EXPECT_EQ(reg(4), 0u);
  EXPECT_EQ(pc(), 0x1000u);
  step(1);
  EXPECT_EQ(reg(4), 1u);
  EXPECT_EQ(steps(), 1);
  EXPECT_EQ(pc(), 0x1004u);
}

TEST_F(Board, RunAcrossAPage) {
  // 1024 instructions from the middle of one page into the next.
  load(0x1800, std::vector<std::string>(1024, "addi r4, r4, 1"));
  setPc(0x1800);
  step(1024);
  EXPECT_EQ(reg(4), 1024u);
  EXPECT_EQ(pc(), 0x2800u);
  EXPECT_EQ(steps(), 1024);
}

TEST_F(Board, PcInsideAPageFollowsTheSlot) {
  load(0x1000, std::vector<std::string>(8, "addi r4, r4, 1"));
  step(3);
  EXPECT_NE(Cpu->i_pc, &Cpu->RebindPC);
  vorn_Propval v = vorn_getValue(powerpc::objectOf(Cpu), "pc", 0);
  EXPECT_EQ(v.u32, 0x100Cu);
}

TEST_F(Board, MisalignedStoreIntoAFaultingPageStoresNothing) {
  flatBats();
  // Data through the page table: only page 0x1000 is mapped, 1:1.
  Own->dbat[0][0] = 0;
  Own->sdr1 = 0x00100000;
  Cpu->sr[0] = 0x00000000;
  uint32_t hash = ppc::mmu::PTEParser::HashFunc_primary(0, 1);
  uint32_t group = ppc::mmu::PTEParser::getPTEGAddress(hash, Own->sdr1);
  poke(group, 0x80000000);
  poke(group + 4, 0x00001002);
  poke(0x1FFC, 0xAAAAAAAA);
  load(0x3000, {"stw r5, 0 ( r3 )"});
  setReg(3, 0x1FFE);
  setReg(5, 0x11223344);
  setMsr(MsrIR | MsrDR);
  setPc(0x3000);
  step(1);
  EXPECT_EQ(pc(), 0x300u);
  EXPECT_EQ(Own->dar, 0x2008u); // the faulting byte 0x2001 rounded up to 8
  // The bytes go from the highest address down: the first, at 0x2001,
  // faults, so nothing is stored.
  EXPECT_EQ(peek(0x1FFC), 0xAAAAAAAAu);
}

} // namespace
} // namespace ppc750test
} // namespace vorn

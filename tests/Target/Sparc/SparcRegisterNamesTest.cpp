//===- SparcRegisterNamesTest.cpp - Register and trap names, the banks ----===//

#include "SparcTestSupport.h"

#include "Target/Sparc/SparcRegisterNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

TEST(SparcRegisterNames, GeneralRegisterIds) {
  // Lookup is case-sensitive and knows fixed spellings only: "sp" is accepted without the percent
  // sign, but "fp" is not. Names of other banks such as %f0 and %y give -1, as does the empty
  // string.
  struct Case {
    const char *Name;
    int Id;
  } cases[] = {
      {"sp", 14},    {"%o6", 14},  {"r14", 14}, {"%sp", 14}, {"%r14", 14},
      {"o6", 14},    {"%fp", 30},  {"%i6", 30}, {"i6", 30},  {"fp", -1},
      {"%SP", -1},   {"%g0", 0},   {"g7", 7},   {"%r31", 31}, {"%l3", 19},
      {"%f0", -1},   {"%y", -1},   {"%r32", -1}, {"", -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sparc::getRegId(nullptr, c.Name), c.Id) << c.Name;
  EXPECT_EQ(sparc::getRegId(nullptr, nullptr), -1);
}

TEST(SparcRegisterNames, CanonicalNames) {
  // Registers 14 and 30 are reported by their roles, not as %o6 and %i6.
  EXPECT_STREQ(sparc::getRegName(nullptr, 14), "%sp");
  EXPECT_STREQ(sparc::getRegName(nullptr, 30), "%fp");
  EXPECT_STREQ(sparc::getRegName(nullptr, 9), "%o1");
  EXPECT_STREQ(sparc::getRegName(nullptr, 24), "%i0");
  EXPECT_EQ(sparc::getRegName(nullptr, 32), nullptr);
  EXPECT_EQ(sparc::getRegName(nullptr, -1), nullptr);
}

TEST(SparcRegisterNames, MapSizesAndOrder) {
  // Each of the 32 registers has four spellings, such as %o1, %r9, r9 and o1, which makes 128;
  // %sp, sp and %fp bring it to 131.
  EXPECT_EQ(sparc::gpr_nameIdMap.size(), 131u);
  // Two spellings for each of the 32 registers make 64, and %y and y are added for register 0.
  EXPECT_EQ(sparc::asr_nameIdMap.size(), 66u);
  EXPECT_EQ(sparc::fpr_nameIdMap.size(), 32u);
  EXPECT_EQ(sparc::cpr_nameIdMap.size(), 32u);
  // The order matters as well as the content: the canonical name comes first.
  EXPECT_EQ(sparc::gpr_idNameMap.at(9),
            (std::vector<std::string>{"%o1", "%r9", "r9", "o1"}));
  EXPECT_EQ(sparc::gpr_idNameMap.at(14),
            (std::vector<std::string>{"%sp", "%r14", "%o6", "r14", "o6", "sp"}));
  EXPECT_EQ(sparc::asr_idNameMap.at(0),
            (std::vector<std::string>{"%y", "%asr0", "y", "asr0"}));
  EXPECT_EQ(sparc::asr_nameIdMap.at("asr17"), 17u);
  EXPECT_EQ(sparc::fpr_nameIdMap.at("%f31"), 31u);
  EXPECT_EQ(sparc::cpr_nameIdMap.at("%c3"), 3u);
}

TEST(SparcTrapNames, TableAndSoftwareTraps) {
  // Types from 0x80 to 0xFF are software traps, named by their distance from 0x80, so 0x85 gives 5
  // and 0xFF gives 127. Gaps such as 0x10 and types outside 0 to 0xFF have no name.
  struct Case {
    int Tt;
    const char *Name;
  } cases[] = {
      {0x2C, "data_access_MMU_miss"}, {0x00, "reset"},
      {0x11, "interrupt_level_1"},    {0x1F, "interrupt_level_15"},
      {0x3C, "instruction_access_MMU_miss"},
      {0x85, "trap_instruction_5"},   {0x80, "trap_instruction_0"},
      {0xFF, "trap_instruction_127"}, {0x10, nullptr},
      {0x0C, nullptr},                {0x100, nullptr},
      {-1, nullptr},
  };
  for (const Case &c : cases) {
    const char *name = sparc::getTrapName(nullptr, c.Tt);
    if (c.Name)
      EXPECT_STREQ(name, c.Name) << c.Tt;
    else
      EXPECT_EQ(name, nullptr) << c.Tt;
  }
  // The table is smaller than the 128 software traps, so their names cannot all be entries in it.
  EXPECT_EQ(sparc::Traps.size(), 38u);
}

TEST(SparcRegisterBanks, FiveBanksDescribeTheRegisters) {
  ASSERT_EQ(sparc::getNumberOfBanks(nullptr), 5);
  const char *const names[] = {"gpr", "fpr", "dpr", "spr", "asr"};
  // The dpr bank counts 16 because each double covers two of the 32 singles.
  const int32_t counts[] = {32, 32, 16, 6, 32};
  for (uint64_t i = 0; i < 5; ++i) {
    const vorn_RegisterBankMetaData *bank = sparc::getBankInfo(nullptr, i);
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(bank->Name, names[i]);
    EXPECT_EQ(bank->NumRegisters, counts[i]);
    EXPECT_EQ(bank->Kind, 2u);
  }
  EXPECT_EQ(sparc::getBankInfo(nullptr, 5), nullptr);

  // Positions in this bank are not the ids of getSpr: psr, wim and tbr are at 0, 1 and 2 here but
  // have ids 1, 2 and 3 there, and %y belongs to the asr bank.
  const vorn_RegisterBankMetaData *spr = sparc::getBankInfo(nullptr, 3);
  const vorn_RegisterMetaData &psr = spr->Registers[0];
  EXPECT_STREQ(psr.Name, "%psr");
  ASSERT_EQ(psr.NumFields, 10);
  EXPECT_STREQ(psr.Fields[0].Name, "impl");
  // The last field is the current window pointer, the low five bits of the psr.
  EXPECT_EQ(psr.Fields[9].Mask, 0x1Fu);
  EXPECT_EQ(spr->Registers[1].WriteMask, 0xFFu);
  EXPECT_EQ(spr->Registers[2].NumFields, 2);
  EXPECT_EQ(spr->Registers[4].Flags, 0x3000u);
  EXPECT_EQ(spr->Registers[5].Flags, 0x5000u);

  const vorn_RegisterMetaData &sp = sparc::Banks[0].Registers[14];
  EXPECT_STREQ(sp.Name, "%sp");
  EXPECT_STREQ(sp.Doc, "Stack Pointer");
  EXPECT_EQ(sp.Flags, 0x9000u);
  // The canonical name is not repeated among the aliases, and %o6 comes first here although
  // gpr_idNameMap lists %r14 before it.
  ASSERT_EQ(sp.NumAliases, 2);
  EXPECT_STREQ(sp.Aliases[0], "%o6");
  EXPECT_EQ(sparc::Banks[0].Registers[30].Flags, 0x11000u);
  EXPECT_STREQ(sparc::Banks[0].Registers[9].Aliases[0], "%r9");
  EXPECT_STREQ(sparc::Banks[4].Registers[0].Name, "%y");
  EXPECT_EQ(sparc::Banks[1].Registers[3].Flags, 0x1100u);
}

TEST(SparcRegisterBanks, DoubleRegistersArePairsOfSingles) {
  CpuPtr cpu = newCpu();
  cpu->fprs[2] = 0x40090000;
  cpu->fprs[3] = 0x00000001;
  const vorn_RegisterMetaData &d1 = sparc::Banks[2].Registers[1];
  EXPECT_STREQ(d1.Name, "%d1");
  // Index is the number of the first single, not of the double: %d1 starts at fprs[2]. Read and
  // Write must be given this Index, and the lower-numbered single holds the high word.
  EXPECT_EQ(d1.Index, 2u);
  EXPECT_EQ(d1.Size, 8u);
  EXPECT_EQ(d1.Read(object(cpu.get()), d1.Index), 0x4009000000000001ull);
  d1.Write(object(cpu.get()), d1.Index, 0x1111111122222222ull);
  EXPECT_EQ(cpu->fprs[2], 0x11111111u);
  EXPECT_EQ(cpu->fprs[3], 0x22222222u);
}

TEST(SparcRegisterBanks, SpecialBankWritesFollowTheRegisterRules) {
  CpuPtr cpu = newCpu();
  vorn_Object *obj = object(cpu.get());
  // Unlike setSpr, the bank masks what it stores: wim keeps eight bits, and tbr loses its low
  // four.
  sparc::sprBankSet(obj, 1, 0x1FF);
  EXPECT_EQ(cpu->wim, 0xFFu);
  sparc::sprBankSet(obj, 2, 0x4000000F);
  EXPECT_EQ(cpu->tbr, 0x40000000u);
  // The low five bits of 0x85 are 5, so the write must also switch the mapping to window 5.
  sparc::sprBankSet(obj, 0, 0x00800085);
  EXPECT_EQ(sparc::sprBankGet(obj, 0), 0x00800085u);
  EXPECT_EQ(cpu->gpr_map_win, cpu->gpr_map[5]);
  // Writing pc at position 4 also sets npc to pc + 4, while writing npc at position 5 leaves pc
  // alone.
  sparc::sprBankSet(obj, 4, 0x3000);
  EXPECT_EQ(sparc::sprBankGet(obj, 5), 0x3004u);
  sparc::sprBankSet(obj, 5, 0x7000);
  EXPECT_EQ(sparc::sprBankGet(obj, 4), 0x3000u);
  EXPECT_EQ(sparc::sprBankGet(obj, 5), 0x7000u);
  EXPECT_EQ(sparc::sprBankGet(obj, 6), 0u);
}

TEST(SparcRegisterBanks, IdsBeyondABankReadZeroAndWriteNothing) {
  CpuPtr cpu = newCpu();
  vorn_Object *obj = object(cpu.get());
  // The whole CPU structure is saved as raw bytes, so a stray write is caught in any field and not
  // just in the bank under test.
  std::vector<unsigned char> before(reinterpret_cast<unsigned char *>(cpu.get()),
                                    reinterpret_cast<unsigned char *>(cpu.get()) +
                                        sizeof(cpu_t));
  sparc::gprBankSet(obj, 32, 1);
  sparc::fpr32BankSet(obj, 32, 1);
  // A double at 31 would reach past the last single, so it is refused even though 31 is a valid
  // single.
  sparc::fpr64BankSet(obj, 31, 1);
  sparc::sprBankSet(obj, 6, 1);
  sparc::asrBankSet(obj, 32, 1);
  EXPECT_EQ(std::memcmp(before.data(), cpu.get(), sizeof(cpu_t)), 0);
  EXPECT_EQ(sparc::gprBankGet(obj, 40), 0u);
  EXPECT_EQ(sparc::asrBankGet(obj, 32), 0u);
  EXPECT_EQ(sparc::fpr64BankGet(obj, 32), 0u);
}

TEST(SparcCpuIface, RegisterSlots) {
  // The structure starts out empty, so the calls below work only through slots that
  // fillRegisterSlots has set.
  vorn_CpuIface iface{};
  sparc::fillRegisterSlots(iface);
  CpuPtr cpu = newCpu();
  iface.setPc(cpu.get(), 0x40000000);
  EXPECT_EQ(iface.getPc(cpu.get()), 0x40000000u);
  // The number is that of the first single, so 4 covers singles 4 and 5, with the high word in 4.
  iface.setFpr64(cpu.get(), 4, 0x0123456789ABCDEFull);
  EXPECT_EQ(iface.getFpr32(cpu.get(), 4), 0x01234567u);
  EXPECT_EQ(iface.getFpr32(cpu.get(), 5), 0x89ABCDEFu);
  EXPECT_EQ(iface.getRegId(cpu.get(), "sp"), 14);
  EXPECT_STREQ(iface.getTrapName(cpu.get(), 0x85), "trap_instruction_5");
}

} // namespace

//===- HeldCompareTest.cpp - A compare whose icc only call outs read -----===//
//
// subcc %g0, %g1, %g0, then addx (which takes its carry), a store, a load
// that writes the compared %g1, and a compare that makes all of icc again:
// nothing on the way between reads the first compare's icc but the call
// outs of the store and the load. Each case sends the two accesses to RAM,
// a device (which may write icc) or an unmapped address (a trap) and finds
// the icc each device access and each trap saw, the icc and registers
// after, and the carry that addx added.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Memory/CodeFragmentManager.h"

#include <ostream>
#include <vector>

namespace vorn {
namespace bttest {
namespace {

using translatedtest::DeviceBase;
using translatedtest::Unmapped;

constexpr unsigned G1 = 1, G3 = 3, G4 = 4, G5 = 5, G6 = 6, G7 = 7;
// The loads read the byte at Data or the device's first word, the stores
// write 8 bytes past the base.
constexpr uint32_t Data = RamBase + 0x1000;
// icc as bits 3..0 (N Z V C): that of 0 - 5, of 0x80000000 - 0, what the
// device writes and what the record holds before the block.
constexpr uint32_t Compared = 0x9, Loaded = 0x8, Written = 0x6, Before = 0x4;

struct Case {
  const char *name;
  uint32_t store, load; ///< where st and ldub go
  bool writes;          ///< the device writes icc at its first access
  std::vector<uint32_t> seen;
  uint32_t trap, trapPc, trapIcc; ///< trapPc: the word's offset
};

const Case Cases[] = {
    {"both in RAM", Data, Data, false, {}, 0, 0, 0},
    {"a device store", DeviceBase, Data, false, {Compared}, 0, 0, 0},
    {"a device load", Data, DeviceBase, false, {Compared}, 0, 0, 0},
    {"both at the device", DeviceBase, DeviceBase, false,
     {Compared, Compared}, 0, 0, 0},
    {"the load after a device store that writes icc", DeviceBase, DeviceBase,
     true, {Compared, Written}, 0, 0, 0},
    {"a trapping store", Unmapped, Data, false, {}, 9, 8, Compared},
    {"a trapping load", Data, Unmapped, false, {}, 9, 16, Compared},
    {"a trapping load after a device store that writes icc", DeviceBase,
     Unmapped, true, {Compared}, 9, 16, Written},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class HeldCompare : public EmittedCodeBoard,
                    public ::testing::WithParamInterface<Case> {};

TEST_P(HeldCompare, CallOutsSeeTheComparesIccAndTheNextSetterMakesItsOwn) {
  const Case &c = GetParam();
  std::vector<uint32_t> block = {
      assemble("subcc %g0, %g1, %g0"), assemble("addx %g0, %g4, %g4"),
      assemble("st %g4, [%g5 + 0]"),   assemble("add %g6, 1, %g6"),
      assemble("ldub [%g6 + 0], %g1"), assemble("sll %g1, 24, %g3"),
      assemble("subcc %g3, 0, %g0"),   assemble("add %g7, 1, %g7")};
  setPhys(Data, 0x80000000);
  Dev->Cells[0] = 0x80;
  std::vector<uint32_t> seen;
  auto look = [&] {
    seen.push_back(sparc::hostFlagsToIcc(Cpu->Super.HostFlags) >> 20);
    if (c.writes && seen.size() == 1)
      emu__sparcSetPsrIcc(Cpu, 0, 1, 1, 0);
  };
  Dev->OnRead = look;
  Dev->OnWrite = look;
  __emu_setgpr(Cpu, G1, 5);
  __emu_setgpr(Cpu, G4, 10);
  __emu_setgpr(Cpu, G5, c.store + 8);
  __emu_setgpr(Cpu, G6, c.load - 1);
  __emu_setgpr(Cpu, G7, 0);
  emu__sparcSetPsrIcc(Cpu, 0, 1, 0, 0);
  ASSERT_EQ(sparc::hostFlagsToIcc(Cpu->Super.HostFlags) >> 20, Before);
  Outcome out = runTranslated(block);
  EXPECT_EQ(seen, c.seen);
  EXPECT_EQ(out.Trap, c.trap);
  // addx added the compare's carry.
  EXPECT_EQ(__emu_getgpr(Cpu, G4), 11u);
  if (c.trap) {
    EXPECT_EQ(out.TrapPc, CodePage + c.trapPc);
    EXPECT_EQ(out.TrapPsr >> 20 & 0xf, c.trapIcc);
    EXPECT_EQ(__emu_getgpr(Cpu, G1), 5u);
    EXPECT_EQ(__emu_getgpr(Cpu, G7), 0u);
    return;
  }
  EXPECT_EQ(sparc::hostFlagsToIcc(Cpu->Super.HostFlags) >> 20, Loaded);
  EXPECT_EQ(__emu_getgpr(Cpu, G1), 0x80u);
  EXPECT_EQ(__emu_getgpr(Cpu, G3), 0x80000000u);
  EXPECT_EQ(__emu_getgpr(Cpu, G7), 1u);
  EXPECT_EQ(Cpu->pc, CodePage + 32);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldCompare, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           return std::to_string(info.index);
                         });

} // namespace
} // namespace bttest
} // namespace vorn

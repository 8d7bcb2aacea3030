//===- MemoryAccessTest.cpp - Loads and stores of translated code ---------===//
//
// Each access is emitted alone between a register set-up and a store of
// the result, and run with its page in the ATC (the inline path) or not
// (the processor model's path, which refills the ATC): both must give the
// target's big-endian view of memory. An address may come as a sum of two
// registers that the access makes itself, its own register left holding
// something else.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/BinaryTranslation/TargetHelpers.h"

using namespace asmjit;
using emugen::RegSize;

namespace vorn {
namespace bttest::memory_access {
namespace {

constexpr uint32_t Data = RamBase + 0x100;
uint64_t Result;

class MemoryAccess : public EmittedCodeBoard {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EmittedCodeBoard::SetUp());
    setPhys(Data, 0x11223344);
    setPhys(Data + 4, 0x55667788);
    Result = 0;
    Cpu->Super.BlockSteps = 40;
    Cpu->Super.Super.Steps = 40;
  }

  /// Forgets the pages of the read and write parts of the ATC.
  void emptyDataAtc() {
    for (vorn_AtcEntry &e : atc()->readEntries)
      e.Tag = AtcEmptyTag;
    for (vorn_AtcEntry &e : atc()->writeEntries)
      e.Tag = AtcEmptyTag;
  }

  /// The state of the third instruction of a block at CodePage.
  emugen::InstructionState third() {
    emugen::InstructionState state = begin(CodePage);
    state.instrIndex = 2;
    state.pcOffset = 8;
    state.npcOffset = 12;
    return state;
  }

  /// ebx := \p address, or with \p summed r8 + r9 := \p address and
  /// ebx something else; the sum for the access, or null.
  const x86::Mem *setAddress(uint32_t address, bool summed) {
    x86::Assembler &a = Rt->assembler;
    if (!summed) {
      a.mov(x86::ebx, address);
      return nullptr;
    }
    a.mov(x86::r8d, address - 0x40);
    a.mov(x86::r9d, 0x40);
    a.mov(x86::ebx, 0x5a5a5a5a);
    Sum = x86::ptr(x86::r8, x86::r9);
    return &Sum;
  }

  /// Result = the load of \p size at \p address, whose register the access
  /// may change when \p addressDies.
  Outcome load(RegSize size, uint32_t address, bool addressDies = false,
               bool summed = false) {
    emugen::InstructionState state = third();
    x86::Assembler &a = Rt->assembler;
    a.xor_(x86::r12d, x86::r12d);
    const x86::Mem *sum = setAddress(address, summed);
    Rt->target.emitMemLoad(state, size, x86::r12, x86::ebx, 0x1008, false,
                           addressDies, sum);
    a.mov(x86::rax, uint64_t(uintptr_t(&Result)));
    a.mov(x86::qword_ptr(x86::rax), x86::r12);
    emitExit();
    return run(finish());
  }

  /// The store of \p value (\p size) at \p address; Result = the value
  /// register afterwards.
  Outcome store(RegSize size, uint32_t address, uint64_t value,
                bool addressDies = false, bool summed = false) {
    emugen::InstructionState state = third();
    x86::Assembler &a = Rt->assembler;
    a.mov(x86::r12, value);
    const x86::Mem *sum = setAddress(address, summed);
    Rt->target.emitMemStore(state, size, x86::ebx,
                            Rt->regalloc.pregs[12].registers[size], 0x1008,
                            addressDies, sum);
    a.mov(x86::rax, uint64_t(uintptr_t(&Result)));
    a.mov(x86::qword_ptr(x86::rax), x86::r12);
    emitExit();
    return run(finish());
  }

  x86::Mem Sum;
};

struct LoadCase {
  RegSize Size;
  uint32_t Offset;
  uint64_t Expected;
};

const LoadCase Loads[] = {
    {emugen::RS_8, 0, 0x11},           {emugen::RS_8, 1, 0x22},
    {emugen::RS_8, 2, 0x33},           {emugen::RS_8, 3, 0x44},
    {emugen::RS_16, 0, 0x1122},        {emugen::RS_16, 2, 0x3344},
    {emugen::RS_32, 4, 0x55667788},    {emugen::RS_64, 0, 0x1122334455667788},
};

// An address register that dies is where a byte or halfword access makes
// the datum's place; the slow path still gets the address.
TEST_F(MemoryAccess, LoadsSeeBigEndianMemoryOnBothPaths) {
  Rt->countAtcHitsAndMisses = true;
  const vorn_ExecutionStatistics &s = Cpu->Super.Stats;
  for (bool summed : {false, true})
  for (bool dies : {false, true})
  for (bool cached : {true, false}) {
    for (const LoadCase &c : Loads) {
      SCOPED_TRACE(testing::Message() << (cached ? "hit" : "miss") << " size "
                                      << c.Size << " offset " << c.Offset
                                      << (dies ? " address dies" : "")
                                      << (summed ? " summed" : ""));
      if (cached)
        ASSERT_NO_FATAL_FAILURE(cacheBothWays(Data));
      else
        emptyDataAtc();
      uint64_t hits = s.AtcReadHits, misses = s.AtcReadMisses;
      Outcome out = load(c.Size, Data + c.Offset, dies, summed);
      EXPECT_EQ(out.Trap, 0u);
      EXPECT_EQ(out.Result, 0u);
      EXPECT_EQ(Result, c.Expected);
      EXPECT_EQ(s.AtcReadHits - hits, cached ? 1u : 0u);
      EXPECT_EQ(s.AtcReadMisses - misses, cached ? 0u : 1u);
    }
  }
}

struct StoreCase {
  RegSize Size;
  uint32_t Offset;
  uint64_t Value;
  uint32_t Word0, Word1; ///< the two words afterwards
  uint64_t Register;     ///< the value register afterwards
};

const StoreCase Stores[] = {
    {emugen::RS_8, 1, 0x1ab, 0x11ab3344, 0x55667788, 0x1ab},
    {emugen::RS_8, 3, 0xcd, 0x112233cd, 0x55667788, 0xcd},
    {emugen::RS_16, 2, 0xbeef, 0x1122beef, 0x55667788, 0xbeef},
    {emugen::RS_32, 4, 0xcafef00d, 0x11223344, 0xcafef00d, 0xcafef00d},
    {emugen::RS_64, 0, 0x0102030405060708, 0x01020304, 0x05060708,
     0x0506070801020304},
};

TEST_F(MemoryAccess, StoresWriteBigEndianMemoryOnBothPaths) {
  for (bool summed : {false, true})
  for (bool dies : {false, true})
  for (bool cached : {true, false}) {
    for (const StoreCase &c : Stores) {
      SCOPED_TRACE(testing::Message() << (cached ? "hit" : "miss") << " size "
                                      << c.Size << " offset " << c.Offset
                                      << (dies ? " address dies" : "")
                                      << (summed ? " summed" : ""));
      setPhys(Data, 0x11223344);
      setPhys(Data + 4, 0x55667788);
      if (cached)
        ASSERT_NO_FATAL_FAILURE(cacheBothWays(Data));
      else
        emptyDataAtc();
      Outcome out = store(c.Size, Data + c.Offset, c.Value, dies, summed);
      EXPECT_EQ(out.Trap, 0u);
      EXPECT_EQ(phys(Data), c.Word0);
      EXPECT_EQ(phys(Data + 4), c.Word1);
      EXPECT_EQ(Result, c.Register);
    }
  }
}

TEST_F(MemoryAccess, AStoreToAPageCachedForReadingOnlyTakesTheSlowPath) {
  Rt->countAtcHitsAndMisses = true;
  ASSERT_NO_FATAL_FAILURE(cacheBothWays(Data));
  for (vorn_AtcEntry &e : atc()->writeEntries)
    e.Tag = AtcEmptyTag;
  const vorn_ExecutionStatistics &s = Cpu->Super.Stats;
  uint64_t hits = s.AtcWriteHits, misses = s.AtcWriteMisses;
  store(emugen::RS_32, Data, 0x99);
  EXPECT_EQ(phys(Data), 0x99u);
  EXPECT_EQ(s.AtcWriteHits - hits, 0u);
  EXPECT_EQ(s.AtcWriteMisses - misses, 1u);
}

TEST_F(MemoryAccess, CountingIsDecidedWhenTheCodeIsMade) {
  ASSERT_NO_FATAL_FAILURE(cacheBothWays(Data));
  const vorn_ExecutionStatistics &s = Cpu->Super.Stats;
  uint64_t hits = s.AtcReadHits, misses = s.AtcReadMisses;
  load(emugen::RS_32, Data);
  emptyDataAtc();
  load(emugen::RS_32, Data);
  EXPECT_EQ(s.AtcReadHits, hits);
  EXPECT_EQ(s.AtcReadMisses, misses);
}

struct MisalignedCase {
  bool Store;
  RegSize Size;
  uint32_t Offset;
};

const MisalignedCase Misaligned[] = {
    {false, emugen::RS_16, 1}, {false, emugen::RS_32, 2},
    {false, emugen::RS_64, 4}, {true, emugen::RS_16, 3},
    {true, emugen::RS_32, 0xffe - 0x100}, {true, emugen::RS_64, 2},
};

TEST_F(MemoryAccess, MisalignedAccessesTrapWithExactPcNpcAndSteps) {
  for (bool summed : {false, true})
  for (bool dies : {false, true})
  for (const MisalignedCase &c : Misaligned) {
    SCOPED_TRACE(testing::Message() << (c.Store ? "store" : "load")
                                    << " size " << c.Size << " offset "
                                    << c.Offset << (dies ? " address dies" : "")
                                    << (summed ? " summed" : ""));
    ASSERT_NO_FATAL_FAILURE(cacheBothWays(Data));
    setPhys(Data, 0x11223344);
    setPhys(RamBase + 0xffc, 0x01020304);
    sparc::setPc(Cpu, CodePage);
    Cpu->Super.Super.Steps = 40;
    uint32_t address = Data + c.Offset;
    Outcome out =
        c.Store ? store(c.Size, address, 0xffffffffffffffff, dies, summed)
                : load(c.Size, address, dies, summed);
    EXPECT_EQ(out.Trap, 7u);
    EXPECT_EQ(out.TrapPc, CodePage + 8);
    EXPECT_EQ(out.TrapNpc, CodePage + 12);
    // Two instructions before it; the trap entry counts the trapping one.
    EXPECT_EQ(Cpu->Super.Super.Steps, 43);
    EXPECT_EQ(phys(Data), 0x11223344u) << "nothing written";
    EXPECT_EQ(phys(RamBase + 0xffc), 0x01020304u) << "nothing written";
  }
}

TEST_F(MemoryAccess, APageWithoutHostMemoryIsReachedThroughTheProcessorModel) {
  Dev->Cells[2] = 0xfeedf00d;
  Outcome out = load(emugen::RS_32, translatedtest::DeviceBase + 8);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(Result, 0xfeedf00du);
  store(emugen::RS_32, translatedtest::DeviceBase + 12, 0x12345678);
  EXPECT_EQ(Dev->Cells[3], 0x12345678u);
}

TEST_F(MemoryAccess, TheLockingPairHoldsTheDeviceLockFromReadToWrite) {
  emugen::InstructionState state = third();
  x86::Assembler &a = Rt->assembler;
  a.mov(x86::ebx, translatedtest::DeviceBase + 4);
  a.mov(x86::r12d, 255);
  Rt->target.emitExchange(state, emugen::RS_8, x86::r12, x86::ebx, x86::r12,
                          0x1008);
  a.mov(x86::rax, uint64_t(uintptr_t(&Result)));
  a.mov(x86::qword_ptr(x86::rax), x86::r12);
  emitExit();
  Dev->Cells[1] = 0x5a;
  Outcome out = run(finish());
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(Result, 0x5au);
  ASSERT_EQ(Dev->Seen.size(), 2u);
  EXPECT_FALSE(Dev->Seen[0].Write);
  EXPECT_TRUE(Dev->Seen[1].Write);
  EXPECT_EQ(Dev->Seen[1].Value & 0xff, 0xffu);
  EXPECT_EQ(Dev->Seen[0].LockOwner, cpuObject());
  EXPECT_EQ(Dev->Seen[1].LockOwner, cpuObject());
}

// Outside loops, the byte and halfword accesses through registers that pick
// one copy of the ATC entry take turns on two pages: each finds the copy
// of the other's page and reaches its own.
TEST_F(MemoryAccess, BytesThroughPointersSharingACopyReachTheirOwnPages) {
  constexpr uint32_t A = RamBase + 0x2000, B = RamBase + 0x5000;
  setPhys(A, 0x11223344);
  setPhys(B, 0xaabbccdd);
  __emu_setgpr(Cpu, 2, A);
  __emu_setgpr(Cpu, 6, B);
  Outcome out = runTranslated(
      {assemble("ldub [%g2 + 1], %g4"), assemble("ldub [%g6 + 2], %g5"),
       assemble("lduh [%g2 + 2], %g7"), assemble("stb %g4, [%g6 + 3]"),
       assemble("ldub [%g6 + 3], %o0"), assemble("ldsb [%g2 + 1], %o1"),
       assemble("ldsb [%g6 + 0], %o2")});
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, 4), 0x22u);
  EXPECT_EQ(__emu_getgpr(Cpu, 5), 0xccu);
  EXPECT_EQ(__emu_getgpr(Cpu, 7), 0x3344u);
  EXPECT_EQ(phys(B), 0xaabbcc22u);
  EXPECT_EQ(__emu_getgpr(Cpu, 8), 0x22u);
  EXPECT_EQ(__emu_getgpr(Cpu, 9), 0x22u);
  EXPECT_EQ(__emu_getgpr(Cpu, 10), 0xffffffaau);
  EXPECT_EQ(Cpu->pc, CodePage + 28);
}

} // namespace
} // namespace bttest::memory_access
} // namespace vorn

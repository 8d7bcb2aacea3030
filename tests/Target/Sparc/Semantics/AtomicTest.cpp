//===- AtomicTest.cpp - LDSTUB, SWAP, CASA and FLUSH ----------------------===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/SparcMemoryHandlers.h"

#include "vorn/Event.h"

using namespace vorn;
using namespace vorn::semtest;

namespace {

constexpr unsigned O0 = 8, O1 = 9, L2 = 18;
constexpr uint32_t Untouched = 0xDEADBEEF;
constexpr uint32_t Ram = 0x40000000, Dev = 0x80000000;
constexpr unsigned DeviceAsi = 0x20;

class AtomicTest : public SemanticsTest {
protected:
  void SetUp() override {
    SemanticsTest::SetUp();
    sparc::installDefaultAsiHandlers(cpu());
    Device.install(cpu(), DeviceAsi);
    vorn_initTimeSource(&cpu()->Super.Super, 1000000, voSE_Cpu);
    cpu()->Super.Super.Queue->MemorySpace = object();
    cpu()->Super.Super.Queue->Device = &Device.Lock;
  }
  void TearDown() override {
    cpu()->Super.Super.Queue->Device = nullptr;
    cpu()->Super.Super.Queue->MemorySpace = nullptr;
    vorn_deinitTimeSource(&cpu()->Super.Super);
    SemanticsTest::TearDown();
  }
  vorn_Object *object() { return sparctest::object(cpu()); }
  bool lockFree() {
    if (!Device.Lock.Mutex.try_lock())
      return false;
    Device.Lock.Mutex.unlock();
    return true;
  }
  uint32_t memWord(sparc::FormId id, unsigned rd, uint32_t addr, unsigned asi = 0) {
    setReg(O0, addr - 8);
    setReg(O1, 8);
    return word(id, rd, O0, immediateForm(id) ? 8 : O1, asi);
  }

  AsiSpace Device;
};

TEST_F(AtomicTest, LdstubAndSwapOnRamExchangeWithoutATransaction) {
  struct Case {
    Form F;
    uint32_t Offset, RdIn, Old, After;
  } cases[] = {
      {SEM_FORM(ldstub_rr), 0x01, 0, 0x22, 0x11ff3344},
      {SEM_FORM(ldstub_ri), 0x03, 0, 0x44, 0x112233ff},
      {SEM_FORM(swap_rr), 0x00, 0xcafef00d, 0x11223344, 0xcafef00d},
      {SEM_FORM(swap_ri), 0x00, 0, 0x11223344, 0},
  };
  for (bool inAtc : {true, false}) {
    for (const Case &k : cases) {
      const char *name = sparc::instructionForm(k.F.Id).name;
      Mem.wordAt(Ram + 0x20) = 0x11223344;
      Mem.Seen.clear();
      if (inAtc)
        mapPage(Ram);
      Ctx.Syncs = 0;
      setReg(L2, k.RdIn);
      EXPECT_EQ(run(k.F, memWord(k.F.Id, L2, Ram + 0x20 + k.Offset)), 0u) << name;
      EXPECT_EQ(reg(L2), k.Old) << name;
      EXPECT_EQ(Mem.wordAt(Ram + 0x20), k.After) << name;
      EXPECT_TRUE(Mem.Seen.empty()) << name;
      // Held in both parts of the ATC, the page needs not even the probe.
      EXPECT_EQ(Ctx.Syncs, inAtc ? 0u : 1u) << name;
      for (vorn_ATC &set : Cpu->atc)
        atc_invalidateAll(&set);
    }
  }
}

TEST_F(AtomicTest, LdstubAndSwapOnADeviceAreALockedReadAndAnUnlockingWrite) {
  Mem.Device = 0x12345678;
  setReg(L2, 0);
  EXPECT_EQ(run(SEM_FORM(ldstub_rr), memWord(sparc::FormId::ldstub_rr, L2, Dev)), 0u);
  EXPECT_EQ(reg(L2), 0x78u);
  EXPECT_EQ(Mem.Device, 0xffu);
  setReg(L2, 0xabcd);
  EXPECT_EQ(run(SEM_FORM(swap_ri), memWord(sparc::FormId::swap_ri, L2, Dev)), 0u);
  EXPECT_EQ(reg(L2), 0xffu);
  EXPECT_EQ(Mem.Device, 0xabcdu);
  ASSERT_EQ(Mem.Seen.size(), 4u);
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(Mem.Seen[i].Flags & (voMT_Lock | voMT_Unlock),
              i % 2 ? voMT_Unlock : voMT_Lock)
        << i;
  EXPECT_EQ(Mem.Seen[0].Size, 0u);
  EXPECT_EQ(Mem.Seen[2].Size, 2u);
}

TEST_F(AtomicTest, SwapOnAMisalignedAddressTrapsFirst) {
  mapPage(Ram);
  Mem.wordAt(Ram + 0x20) = 0x11223344;
  for (uint32_t off : {1u, 2u, 3u}) {
    setReg(L2, Untouched);
    EXPECT_EQ(run(SEM_FORM(swap_rr), memWord(sparc::FormId::swap_rr, L2, Ram + 0x20 + off)),
              TrapMisaligned);
    EXPECT_EQ(reg(L2), Untouched);
    EXPECT_EQ(Mem.wordAt(Ram + 0x20), 0x11223344u);
  }
}

TEST_F(AtomicTest, AlternateSpaceAtomicsUseTheProbedPageOrTheLockedPair) {
  Mem.wordAt(Ram + 0x40) = 0xa1b2c3d4;
  setReg(L2, 0x55);
  EXPECT_EQ(run(SEM_FORM(swapa), memWord(sparc::FormId::swapa, L2, Ram + 0x40, 0x0b)), 0u);
  EXPECT_EQ(reg(L2), 0xa1b2c3d4u);
  EXPECT_EQ(Mem.wordAt(Ram + 0x40), 0x55u);
  EXPECT_EQ(run(SEM_FORM(ldstuba), memWord(sparc::FormId::ldstuba, L2, Ram + 0x43, 0x0b)), 0u);
  EXPECT_EQ(reg(L2), 0x55u);
  EXPECT_EQ(Mem.wordAt(Ram + 0x40), 0xffu);

  Device.Word = 0x600d;
  setReg(L2, 0x77);
  EXPECT_EQ(run(SEM_FORM(swapa), memWord(sparc::FormId::swapa, L2, 0x1000, DeviceAsi)), 0u);
  EXPECT_EQ(reg(L2), 0x600du);
  EXPECT_EQ(Device.Word, 0x77u);
  EXPECT_EQ(run(SEM_FORM(ldstuba), memWord(sparc::FormId::ldstuba, L2, 0x1003, DeviceAsi)), 0u);
  EXPECT_EQ(reg(L2), 0x77u);
  EXPECT_EQ(Device.Word, 0xffu);
  ASSERT_EQ(Device.Flags.size(), 4u);
  EXPECT_EQ(Device.Flags[0] & (voMT_Lock | voMT_Unlock), uint32_t(voMT_Lock));
  EXPECT_EQ(Device.Flags[1] & (voMT_Lock | voMT_Unlock), uint32_t(voMT_Unlock));
  EXPECT_TRUE(lockFree());
}

TEST_F(AtomicTest, AlternateSpaceAtomicsArePrivilegedAndAligned) {
  struct Case {
    Form F;
    bool Super;
    uint32_t Addr, Trap;
  } cases[] = {
      {SEM_FORM(swapa), false, Ram + 0x40, TrapPrivilegedInstruction},
      {SEM_FORM(ldstuba), false, Ram + 0x41, TrapPrivilegedInstruction},
      {SEM_FORM(swapa), true, Ram + 0x42, TrapMisaligned},
      {SEM_FORM(swapa), false, Ram + 0x42, TrapPrivilegedInstruction},
  };
  for (const Case &k : cases) {
    setMode(k.Super);
    Mem.wordAt(Ram + 0x40) = 0x11223344;
    setReg(L2, Untouched);
    EXPECT_EQ(run(k.F, memWord(k.F.Id, L2, k.Addr, 0x0b)), k.Trap);
    EXPECT_EQ(reg(L2), Untouched);
    EXPECT_EQ(Mem.wordAt(Ram + 0x40), 0x11223344u);
  }
}

/// casa [%o0] asi, %o1, %l2
uint32_t casaWord(unsigned asi) {
  return word(sparc::FormId::casa, L2, O0, O1, asi);
}

TEST_F(AtomicTest, CasaSwapsOnlyOnAMatch) {
  struct Case {
    bool Super;
    unsigned Asi;
    uint32_t Addr, Memory, Compare, Swap;
    uint32_t Trap, Rd, After;
  } cases[] = {
      {true, 0x0b, Ram + 0x60, 5, 5, 9, 0, 5, 9},
      {true, 0x0b, Ram + 0x60, 5, 6, 9, 0, 5, 5},
      {false, 0x0a, Ram + 0x60, 5, 5, 9, 0, 5, 9},
      {false, 0x0b, Ram + 0x60, 5, 5, 9, TrapPrivilegedInstruction, Untouched, 5},
      {false, 0x20, Ram + 0x60, 5, 5, 9, TrapPrivilegedInstruction, Untouched, 5},
      {true, 0x0b, Ram + 0x62, 5, 5, 9, TrapMisaligned, Untouched, 5},
      {false, 0x0a, Ram + 0x61, 5, 5, 9, TrapMisaligned, Untouched, 5},
  };
  for (const Case &k : cases) {
    setMode(k.Super);
    Mem.wordAt(Ram + 0x60) = k.Memory;
    setReg(O0, k.Addr);
    setReg(O1, k.Compare);
    setReg(L2, k.Trap ? Untouched : k.Swap);
    uint64_t count = cpu()->Super.Stats.CasaCount;
    EXPECT_EQ(run(SEM_FORM(casa), casaWord(k.Asi)), k.Trap) << k.Asi;
    EXPECT_EQ(reg(L2), k.Rd) << k.Asi;
    EXPECT_EQ(Mem.wordAt(Ram + 0x60), k.After) << k.Asi;
    // Counted also when it traps.
    EXPECT_EQ(cpu()->Super.Stats.CasaCount, count + 1);
  }
}

TEST_F(AtomicTest, CasaOnADeviceReleasesTheLockWhetherOrNotItWrites) {
  setReg(O0, 0x2000);
  for (uint32_t compare : {1u, 2u}) {
    Device.Word = 1;
    Device.Flags.clear();
    setReg(O1, compare);
    setReg(L2, 7);
    EXPECT_EQ(run(SEM_FORM(casa), casaWord(DeviceAsi)), 0u);
    EXPECT_EQ(reg(L2), 1u);
    EXPECT_EQ(Device.Word, compare == 1 ? 7u : 1u);
    EXPECT_EQ(Device.Flags.size(), compare == 1 ? 2u : 1u);
    EXPECT_EQ(Device.Flags[0] & (voMT_Lock | voMT_Unlock), uint32_t(voMT_Lock));
    EXPECT_TRUE(lockFree()) << compare;
  }
}

TEST_F(AtomicTest, CasaWithRdG0DiscardsTheOldWord) {
  setMode(true);
  Mem.wordAt(Ram + 0x60) = 0;
  setReg(O0, Ram + 0x60);
  setReg(O1, 0);
  EXPECT_EQ(run(SEM_FORM(casa), word(sparc::FormId::casa, 0, O0, O1, 0x0b)), 0u);
  EXPECT_EQ(Mem.wordAt(Ram + 0x60), 0u); // %g0 swapped in
  EXPECT_EQ(reg(0), 0u);
}

TEST_F(AtomicTest, FlushCountsASynchronisation) {
  uint64_t syncs = cpu()->Super.Stats.SyncOps;
  EXPECT_EQ(run(SEM_FORM(flush_rr), word(sparc::FormId::flush_rr, 0, O0, O1)), 0u);
  EXPECT_EQ(run(SEM_FORM(flush_ri), word(sparc::FormId::flush_ri, 0, O0, 4)), 0u);
  EXPECT_EQ(cpu()->Super.Stats.SyncOps, syncs + 2);
}

/// A context that can end the run after the instruction.
struct LeavingContext : TestContext {
  int Left = -1;
  void leaveAfter(int code) { Left = code; }
};

TEST_F(AtomicTest, FlushWithExitOnSyncEndsTheRunAfterIt) {
  LeavingContext c;
  c.cpu = cpu();
  c.atc = Ctx.atc;
  uint32_t w = word(sparc::FormId::flush_ri, 0, O0, 0);
  EXPECT_EQ(sparc::sem::Sem<sparc::FormId::flush_ri>::run(c, w), 0u);
  EXPECT_EQ(c.Left, -1);
  cpu()->Super.ExitOnSync = 1;
  EXPECT_EQ(sparc::sem::Sem<sparc::FormId::flush_ri>::run(c, w), 0u);
  EXPECT_EQ(c.Left, int(voCER_Sync));
}

} // namespace

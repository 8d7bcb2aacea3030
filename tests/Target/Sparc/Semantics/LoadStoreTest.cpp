//===- LoadStoreTest.cpp - Integer loads and stores -----------------------===//

#include "SemanticsTestSupport.h"

using namespace vorn;
using namespace vorn::semtest;

namespace {

constexpr unsigned G1 = 1, O0 = 8, O1 = 9, L2 = 18, L3 = 19;
constexpr uint32_t Untouched = 0xDEADBEEF;
constexpr uint32_t Ram = 0x40000000;

class LoadStoreTest : public SemanticsTest {
protected:
  /// [%o0 + %o1] or [%o0 + simm13] with the address split as base + 8.
  uint32_t memWord(sparc::FormId id, unsigned rd, uint32_t addr) {
    setReg(O0, addr - 8);
    setReg(O1, 8);
    return word(id, rd, O0, immediateForm(id) ? 8 : O1);
  }
};

struct LoadCase {
  Form F;
  uint32_t Offset, Result;
};

TEST_F(LoadStoreTest, LoadsExtendTheBigEndianUnitOnHitAndMiss) {
  Mem.wordAt(Ram + 0x10) = 0x11223344;
  Mem.wordAt(Ram + 0x14) = 0x8899aabb;
  const LoadCase cases[] = {
      {SEM_FORM(ld_rr), 0x10, 0x11223344},   {SEM_FORM(ld_ri), 0x14, 0x8899aabb},
      {SEM_FORM(ldub_rr), 0x11, 0x22},       {SEM_FORM(ldub_ri), 0x14, 0x88},
      {SEM_FORM(ldsb_rr), 0x14, 0xffffff88}, {SEM_FORM(ldsb_ri), 0x13, 0x44},
      {SEM_FORM(lduh_rr), 0x12, 0x3344},     {SEM_FORM(lduh_ri), 0x14, 0x8899},
      {SEM_FORM(ldsh_rr), 0x16, 0xffffaabb}, {SEM_FORM(ldsh_ri), 0x10, 0x1122},
  };
  for (bool hit : {false, true}) {
    for (const LoadCase &k : cases) {
      const char *name = sparc::instructionForm(k.F.Id).name;
      Mem.Seen.clear();
      if (hit)
        mapPage(Ram);
      setReg(L2, Untouched);
      EXPECT_EQ(run(k.F, memWord(k.F.Id, L2, Ram + k.Offset)), 0u) << name;
      EXPECT_EQ(reg(L2), k.Result) << name << " hit " << hit;
      if (hit) {
        EXPECT_TRUE(Mem.Seen.empty()) << name;
      }
      for (vorn_ATC &set : Cpu->atc)
        atc_invalidateAll(&set);
    }
  }
}

TEST_F(LoadStoreTest, StoresWriteTheUnitOnHitAndMiss) {
  struct Case {
    Form F;
    uint32_t Offset, Value, Word;
  } cases[] = {
      {SEM_FORM(st_rr), 0x20, 0xcafef00d, 0xcafef00d},
      {SEM_FORM(st_ri), 0x20, 0x01020304, 0x01020304},
      {SEM_FORM(stb_rr), 0x21, 0x1234567f, 0x117f3344},
      {SEM_FORM(stb_ri), 0x23, 0xab, 0x112233ab},
      {SEM_FORM(sth_rr), 0x22, 0xffff5566, 0x11225566},
      {SEM_FORM(sth_ri), 0x20, 0x7788, 0x77883344},
  };
  for (bool hit : {false, true}) {
    for (const Case &k : cases) {
      const char *name = sparc::instructionForm(k.F.Id).name;
      Mem.wordAt(Ram + 0x20) = 0x11223344;
      Mem.Seen.clear();
      if (hit)
        mapPage(Ram);
      setReg(L2, k.Value);
      EXPECT_EQ(run(k.F, memWord(k.F.Id, L2, Ram + k.Offset)), 0u) << name;
      EXPECT_EQ(Mem.wordAt(Ram + 0x20), k.Word) << name << " hit " << hit;
      EXPECT_EQ(Mem.Seen.size(), hit ? 0u : 1u) << name;
      for (vorn_ATC &set : Cpu->atc)
        atc_invalidateAll(&set);
    }
  }
}

TEST_F(LoadStoreTest, DoublewordsUseTheRegisterPair) {
  Mem.wordAt(Ram + 0x30) = 0xaaaa0001;
  Mem.wordAt(Ram + 0x34) = 0xbbbb0002;
  for (bool hit : {false, true}) {
    if (hit)
      mapPage(Ram);
    setReg(L2, Untouched);
    setReg(L3, Untouched);
    EXPECT_EQ(run(SEM_FORM(ldd_ri), memWord(sparc::FormId::ldd_ri, L2, Ram + 0x30)), 0u);
    EXPECT_EQ(reg(L2), 0xaaaa0001u);
    EXPECT_EQ(reg(L3), 0xbbbb0002u);
    // rd 0 writes only %g1, with the second word.
    setReg(G1, 0);
    EXPECT_EQ(run(SEM_FORM(ldd_rr), memWord(sparc::FormId::ldd_rr, 0, Ram + 0x30)), 0u);
    EXPECT_EQ(reg(0), 0u);
    EXPECT_EQ(reg(G1), 0xbbbb0002u);
    setReg(L2, 0x01234567);
    setReg(L3, 0x89abcdef);
    EXPECT_EQ(run(SEM_FORM(std_rr), memWord(sparc::FormId::std_rr, L2, Ram + 0x38)), 0u);
    EXPECT_EQ(Mem.wordAt(Ram + 0x38), 0x01234567u);
    EXPECT_EQ(Mem.wordAt(Ram + 0x3c), 0x89abcdefu);
    // std of %g0 stores 0 and %g1.
    EXPECT_EQ(run(SEM_FORM(std_ri), memWord(sparc::FormId::std_ri, 0, Ram + 0x38)), 0u);
    EXPECT_EQ(Mem.wordAt(Ram + 0x38), 0u);
    EXPECT_EQ(Mem.wordAt(Ram + 0x3c), 0xbbbb0002u);
  }
}

TEST_F(LoadStoreTest, OddRdOfADoublewordIsIllegal) {
  mapPage(Ram);
  setReg(L3, Untouched);
  const Form forms[] = {SEM_FORM(ldd_rr), SEM_FORM(ldd_ri), SEM_FORM(std_rr),
                        SEM_FORM(std_ri)};
  for (const Form &f : forms) {
    Mem.wordAt(Ram + 0x40) = 0x5a5a5a5a;
    EXPECT_EQ(run(f, memWord(f.Id, L3, Ram + 0x40)), TrapIllegalInstruction);
    EXPECT_EQ(reg(L3), Untouched);
    EXPECT_EQ(Mem.wordAt(Ram + 0x40), 0x5a5a5a5au);
  }
}

TEST_F(LoadStoreTest, MisalignedAccessesTrapBeforeAnyChange) {
  struct Case {
    Form F;
    uint32_t Offset;
  } cases[] = {
      {SEM_FORM(lduh_rr), 0x01}, {SEM_FORM(ldsh_ri), 0x03}, {SEM_FORM(ld_rr), 0x02},
      {SEM_FORM(ld_ri), 0x01},   {SEM_FORM(ldd_rr), 0x04},  {SEM_FORM(sth_ri), 0x01},
      {SEM_FORM(st_rr), 0x03},   {SEM_FORM(std_ri), 0x04},
  };
  for (bool hit : {false, true}) {
    for (const Case &k : cases) {
      const char *name = sparc::instructionForm(k.F.Id).name;
      Mem.Seen.clear();
      if (hit)
        mapPage(Ram);
      Mem.wordAt(Ram + 0x50) = 0x11111111;
      Mem.wordAt(Ram + 0x54) = 0x22222222;
      setReg(L2, Untouched);
      EXPECT_EQ(run(k.F, memWord(k.F.Id, L2, Ram + 0x50 + k.Offset)), TrapMisaligned)
          << name;
      EXPECT_EQ(reg(L2), Untouched) << name;
      EXPECT_EQ(Mem.wordAt(Ram + 0x50), 0x11111111u) << name;
      EXPECT_EQ(Mem.wordAt(Ram + 0x54), 0x22222222u) << name;
      EXPECT_TRUE(Mem.Seen.empty()) << name;
    }
  }
}

TEST_F(LoadStoreTest, AMissStoresThePositionAndReloadsIt) {
  Ctx.Syncs = Ctx.Reloads = 0;
  EXPECT_EQ(run(SEM_FORM(ld_rr), memWord(sparc::FormId::ld_rr, L2, Ram)), 0u);
  EXPECT_EQ(Ctx.Syncs, 1u);
  EXPECT_EQ(Ctx.Reloads, 1u);
  // The miss filled the entry: the next load is a hit with no calls.
  EXPECT_EQ(run(SEM_FORM(ld_rr), memWord(sparc::FormId::ld_rr, L2, Ram + 4)), 0u);
  EXPECT_EQ(Ctx.Syncs, 1u);
}

TEST_F(LoadStoreTest, AStoreIntoTheExecutingPageTakesTheSelfModifyingPath) {
  sparc::setPc(cpu(), Ram + 0x100);
  setReg(L2, 0x01000000);
  EXPECT_EQ(run(SEM_FORM(st_rr), memWord(sparc::FormId::st_rr, L2, Ram + 0x104)), 0u);
  ASSERT_EQ(Mem.Seen.size(), 1u);
  EXPECT_TRUE(Mem.Seen[0].Flags & voMT_SelfModifying);
  EXPECT_EQ(Mem.wordAt(Ram + 0x104), 0x01000000u);
  // Another page takes the plain write.
  EXPECT_EQ(run(SEM_FORM(st_rr), memWord(sparc::FormId::st_rr, L2, Ram + 0x1104)), 0u);
  ASSERT_EQ(Mem.Seen.size(), 2u);
  EXPECT_FALSE(Mem.Seen[1].Flags & voMT_SelfModifying);
}

constexpr unsigned TestAsi = 0x21;

class AltSpaceTest : public LoadStoreTest {
protected:
  void SetUp() override {
    LoadStoreTest::SetUp();
    Space.install(cpu(), TestAsi);
  }
  /// [%o0 + %o1] asi with the address split as base + 8.
  uint32_t altWord(sparc::FormId id, unsigned rd, uint32_t addr) {
    setReg(O0, addr - 8);
    setReg(O1, 8);
    return word(id, rd, O0, O1, TestAsi);
  }
  AsiSpace Space;
};

TEST_F(AltSpaceTest, LoadsExtendWhatTheSpaceReturns) {
  struct Case {
    Form F;
    uint64_t Word;
    uint32_t Size, Result;
  } cases[] = {
      {SEM_FORM(lduba), 0x1f0, 0, 0xf0},
      {SEM_FORM(ldsba), 0x1f0, 0, 0xfffffff0},
      {SEM_FORM(ldsba), 0x170, 0, 0x70},
      {SEM_FORM(lduha), 0x18001, 1, 0x8001},
      {SEM_FORM(ldsha), 0x18001, 1, 0xffff8001},
      {SEM_FORM(lda), 0x1cafef00d, 2, 0xcafef00d},
  };
  for (const Case &k : cases) {
    const char *name = sparc::instructionForm(k.F.Id).name;
    Space.Word = k.Word;
    Space.Seen.clear();
    setReg(L2, Untouched);
    EXPECT_EQ(run(k.F, altWord(k.F.Id, L2, 0x1000)), 0u) << name;
    EXPECT_EQ(reg(L2), k.Result) << name;
    ASSERT_EQ(Space.Seen.size(), 1u) << name;
    EXPECT_EQ(Space.Seen[0].Va, 0x1000u) << name;
    EXPECT_EQ(Space.Seen[0].Size, k.Size) << name;
  }
}

TEST_F(AltSpaceTest, StoresPassTheUnitOfRd) {
  struct Case {
    Form F;
    uint32_t Size;
    uint64_t Word;
  } cases[] = {
      {SEM_FORM(stba), 0, 0x88},
      {SEM_FORM(stha), 1, 0x7788},
      {SEM_FORM(sta), 2, 0x55667788},
  };
  for (const Case &k : cases) {
    const char *name = sparc::instructionForm(k.F.Id).name;
    Space.Seen.clear();
    setReg(L2, 0x55667788);
    EXPECT_EQ(run(k.F, altWord(k.F.Id, L2, 0x1000)), 0u) << name;
    EXPECT_EQ(Space.Word, k.Word) << name;
    ASSERT_EQ(Space.Seen.size(), 1u) << name;
    EXPECT_EQ(Space.Seen[0].Size, k.Size) << name;
  }
}

TEST_F(AltSpaceTest, DoublewordsCarryTheLowerAddressWordInTheLowHalf) {
  setReg(L2, 0x11111111);
  setReg(L3, 0x22222222);
  EXPECT_EQ(run(SEM_FORM(stda), altWord(sparc::FormId::stda, L2, 0x1008)), 0u);
  EXPECT_EQ(Space.Word, 0x2222222211111111u); // page order
  Space.Word = 0x4444444433333333u;
  EXPECT_EQ(run(SEM_FORM(ldda), altWord(sparc::FormId::ldda, L2, 0x1008)), 0u);
  EXPECT_EQ(reg(L2), 0x33333333u);
  EXPECT_EQ(reg(L3), 0x44444444u);
}

TEST_F(AltSpaceTest, ChecksComeInTrapPriorityOrderBeforeAnyAccess) {
  struct Case {
    Form F;
    bool Super;
    unsigned Rd;
    uint32_t Addr, Trap;
  } cases[] = {
      {SEM_FORM(lda), false, L2, 0x1000, TrapPrivilegedInstruction},
      {SEM_FORM(stba), false, L2, 0x1001, TrapPrivilegedInstruction},
      {SEM_FORM(ldda), false, L3, 0x1004, TrapPrivilegedInstruction},
      {SEM_FORM(ldda), true, L3, 0x1004, TrapIllegalInstruction},
      {SEM_FORM(stda), true, L3, 0x1000, TrapIllegalInstruction},
      {SEM_FORM(ldda), true, L2, 0x1004, TrapMisaligned},
      {SEM_FORM(stda), true, L2, 0x1002, TrapMisaligned},
      {SEM_FORM(lda), true, L2, 0x1002, TrapMisaligned},
      {SEM_FORM(sta), true, L2, 0x1001, TrapMisaligned},
      {SEM_FORM(lduha), true, L2, 0x1001, TrapMisaligned},
      {SEM_FORM(ldsha), true, L2, 0x1003, TrapMisaligned},
      {SEM_FORM(stha), true, L2, 0x1001, TrapMisaligned},
      {SEM_FORM(lduba), true, L2, 0x1003, 0},
  };
  for (const Case &k : cases) {
    const char *name = sparc::instructionForm(k.F.Id).name;
    setMode(k.Super);
    Space.Seen.clear();
    setReg(k.Rd, Untouched);
    EXPECT_EQ(run(k.F, altWord(k.F.Id, k.Rd, k.Addr)), k.Trap) << name;
    if (k.Trap) {
      EXPECT_TRUE(Space.Seen.empty()) << name;
      EXPECT_EQ(reg(k.Rd), Untouched) << name;
    }
  }
}

TEST_F(AltSpaceTest, AStaThatChangedTheMappingRebindsTheNextInstruction) {
  // Executing the delay slot at npc 0x3000, the next one past it.
  cpu()->i_pc = &cpu()->RebindNPC;
  cpu()->i_npc = &cpu()->RebindNPC + 1;
  cpu()->npc = 0x3000;
  cpu()->pc = 0;
  Space.Rebind = true;
  EXPECT_EQ(run(SEM_FORM(sta), altWord(sparc::FormId::sta, L2, 0x1000)), 0u);
  EXPECT_EQ(cpu()->RebindNeeded, 1u);
  EXPECT_EQ(cpu()->i_pc, &cpu()->RebindPC);
  EXPECT_EQ(cpu()->i_npc, &cpu()->RebindNPC);
  EXPECT_EQ(cpu()->pc, 0x3000u);
  EXPECT_EQ(cpu()->npc, 0x3004u);
  // A load through the same handler does not rebind.
  cpu()->i_npc = &cpu()->RebindNPC + 1;
  EXPECT_EQ(run(SEM_FORM(lda), altWord(sparc::FormId::lda, L2, 0x1000)), 0u);
  EXPECT_EQ(cpu()->i_npc, &cpu()->RebindNPC + 1);
}

} // namespace

//===- LoadStoreTest.cpp - Integer loads and stores -----------------------===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/AllForms.h"

using namespace vorn;
using namespace vorn::sparctest;

namespace load_store_test {
namespace {

constexpr unsigned G1 = 1, O0 = 8, O1 = 9, L2 = 18, L3 = 19;
constexpr uint32_t Untouched = 0xDEADBEEF;

class LoadStoreTest : public SemanticsTest {
protected:
  /// [%o0 + %o1] or [%o0 + simm13] with the address split as base + 8.
  uint32_t memWord(sparc::FormId id, unsigned rd, uint32_t addr) {
    setReg(O0, addr - 8);
    setReg(O1, 8);
    return opWord(id, rd, O0, immediateForm(id) ? 8 : O1);
  }
};

struct LoadCase {
  NamedForm F;
  uint32_t Offset, Result;
};

TEST_F(LoadStoreTest, LoadsExtendTheBigEndianUnitOnHitAndMiss) {
  Ram.setWord(TestRamBase + 0x10, 0x11223344);
  Ram.setWord(TestRamBase + 0x14, 0x8899aabb);
  const LoadCase cases[] = {
      {VORN_NAMED_FORM(ld_rr), 0x10, 0x11223344},   {VORN_NAMED_FORM(ld_ri), 0x14, 0x8899aabb},
      {VORN_NAMED_FORM(ldub_rr), 0x11, 0x22},       {VORN_NAMED_FORM(ldub_ri), 0x14, 0x88},
      {VORN_NAMED_FORM(ldsb_rr), 0x14, 0xffffff88}, {VORN_NAMED_FORM(ldsb_ri), 0x13, 0x44},
      {VORN_NAMED_FORM(lduh_rr), 0x12, 0x3344},     {VORN_NAMED_FORM(lduh_ri), 0x14, 0x8899},
      {VORN_NAMED_FORM(ldsh_rr), 0x16, 0xffffaabb}, {VORN_NAMED_FORM(ldsh_ri), 0x10, 0x1122},
  };
  for (bool hit : {false, true}) {
    for (const LoadCase &k : cases) {
      const char *name = sparc::instructionForm(k.F.form).name;
      Ram.Seen.clear();
      if (hit)
        Ram.mapIntoAtc(cpu());
      setReg(L2, Untouched);
      EXPECT_EQ(run(k.F, memWord(k.F.form, L2, TestRamBase + k.Offset)), 0u) << name;
      EXPECT_EQ(reg(L2), k.Result) << name << " hit " << hit;
      if (hit) {
        EXPECT_TRUE(Ram.Seen.empty()) << name;
      }
      emptyAtc(cpu());
    }
  }
}

TEST_F(LoadStoreTest, StoresWriteTheUnitOnHitAndMiss) {
  struct Case {
    NamedForm F;
    uint32_t Offset, Value, Word;
  } cases[] = {
      {VORN_NAMED_FORM(st_rr), 0x20, 0xcafef00d, 0xcafef00d},
      {VORN_NAMED_FORM(st_ri), 0x20, 0x01020304, 0x01020304},
      {VORN_NAMED_FORM(stb_rr), 0x21, 0x1234567f, 0x117f3344},
      {VORN_NAMED_FORM(stb_ri), 0x23, 0xab, 0x112233ab},
      {VORN_NAMED_FORM(sth_rr), 0x22, 0xffff5566, 0x11225566},
      {VORN_NAMED_FORM(sth_ri), 0x20, 0x7788, 0x77883344},
  };
  for (bool hit : {false, true}) {
    for (const Case &k : cases) {
      const char *name = sparc::instructionForm(k.F.form).name;
      Ram.setWord(TestRamBase + 0x20, 0x11223344);
      Ram.Seen.clear();
      if (hit)
        Ram.mapIntoAtc(cpu());
      setReg(L2, k.Value);
      EXPECT_EQ(run(k.F, memWord(k.F.form, L2, TestRamBase + k.Offset)), 0u) << name;
      EXPECT_EQ(Ram.word(TestRamBase + 0x20), k.Word) << name << " hit " << hit;
      EXPECT_EQ(Ram.Seen.size(), hit ? 0u : 1u) << name;
      emptyAtc(cpu());
    }
  }
}

TEST_F(LoadStoreTest, DoublewordsUseTheRegisterPair) {
  Ram.setWord(TestRamBase + 0x30, 0xaaaa0001);
  Ram.setWord(TestRamBase + 0x34, 0xbbbb0002);
  for (bool hit : {false, true}) {
    if (hit)
      Ram.mapIntoAtc(cpu());
    setReg(L2, Untouched);
    setReg(L3, Untouched);
    EXPECT_EQ(run(VORN_NAMED_FORM(ldd_ri), memWord(sparc::FormId::ldd_ri, L2, TestRamBase + 0x30)), 0u);
    EXPECT_EQ(reg(L2), 0xaaaa0001u);
    EXPECT_EQ(reg(L3), 0xbbbb0002u);
    // rd 0 writes only %g1, with the second word.
    setReg(G1, 0);
    EXPECT_EQ(run(VORN_NAMED_FORM(ldd_rr), memWord(sparc::FormId::ldd_rr, 0, TestRamBase + 0x30)), 0u);
    EXPECT_EQ(reg(0), 0u);
    EXPECT_EQ(reg(G1), 0xbbbb0002u);
    setReg(L2, 0x01234567);
    setReg(L3, 0x89abcdef);
    EXPECT_EQ(run(VORN_NAMED_FORM(std_rr), memWord(sparc::FormId::std_rr, L2, TestRamBase + 0x38)), 0u);
    EXPECT_EQ(Ram.word(TestRamBase + 0x38), 0x01234567u);
    EXPECT_EQ(Ram.word(TestRamBase + 0x3c), 0x89abcdefu);
    // std of %g0 stores 0 and %g1.
    EXPECT_EQ(run(VORN_NAMED_FORM(std_ri), memWord(sparc::FormId::std_ri, 0, TestRamBase + 0x38)), 0u);
    EXPECT_EQ(Ram.word(TestRamBase + 0x38), 0u);
    EXPECT_EQ(Ram.word(TestRamBase + 0x3c), 0xbbbb0002u);
  }
}

TEST_F(LoadStoreTest, OddRdOfADoublewordIsIllegal) {
  Ram.mapIntoAtc(cpu());
  setReg(L3, Untouched);
  const NamedForm forms[] = {VORN_NAMED_FORM(ldd_rr), VORN_NAMED_FORM(ldd_ri), VORN_NAMED_FORM(std_rr),
                        VORN_NAMED_FORM(std_ri)};
  for (const NamedForm &f : forms) {
    Ram.setWord(TestRamBase + 0x40, 0x5a5a5a5a);
    EXPECT_EQ(run(f, memWord(f.form, L3, TestRamBase + 0x40)), TrapIllegalInstruction);
    EXPECT_EQ(reg(L3), Untouched);
    EXPECT_EQ(Ram.word(TestRamBase + 0x40), 0x5a5a5a5au);
  }
}

TEST_F(LoadStoreTest, MisalignedAccessesTrapBeforeAnyChange) {
  struct Case {
    NamedForm F;
    uint32_t Offset;
  } cases[] = {
      {VORN_NAMED_FORM(lduh_rr), 0x01}, {VORN_NAMED_FORM(ldsh_ri), 0x03}, {VORN_NAMED_FORM(ld_rr), 0x02},
      {VORN_NAMED_FORM(ld_ri), 0x01},   {VORN_NAMED_FORM(ldd_rr), 0x04},  {VORN_NAMED_FORM(sth_ri), 0x01},
      {VORN_NAMED_FORM(st_rr), 0x03},   {VORN_NAMED_FORM(std_ri), 0x04},
  };
  for (bool hit : {false, true}) {
    for (const Case &k : cases) {
      const char *name = sparc::instructionForm(k.F.form).name;
      Ram.Seen.clear();
      if (hit)
        Ram.mapIntoAtc(cpu());
      Ram.setWord(TestRamBase + 0x50, 0x11111111);
      Ram.setWord(TestRamBase + 0x54, 0x22222222);
      setReg(L2, Untouched);
      EXPECT_EQ(run(k.F, memWord(k.F.form, L2, TestRamBase + 0x50 + k.Offset)), TrapMisaligned)
          << name;
      EXPECT_EQ(reg(L2), Untouched) << name;
      EXPECT_EQ(Ram.word(TestRamBase + 0x50), 0x11111111u) << name;
      EXPECT_EQ(Ram.word(TestRamBase + 0x54), 0x22222222u) << name;
      EXPECT_TRUE(Ram.Seen.empty()) << name;
    }
  }
}

TEST_F(LoadStoreTest, OnlyAMissStoresThePositionAndReloadsIt) {
  Ctx.syncs = Ctx.reloads = 0;
  EXPECT_EQ(run(VORN_NAMED_FORM(ld_rr), memWord(sparc::FormId::ld_rr, L2, TestRamBase)), 0u);
  EXPECT_EQ(Ctx.syncs, 1u);
  EXPECT_EQ(Ctx.reloads, 1u);
  setReg(L3, 9);
  EXPECT_EQ(run(VORN_NAMED_FORM(st_ri), memWord(sparc::FormId::st_ri, L3, TestRamBase)), 0u);
  EXPECT_EQ(Ctx.syncs, 2u);
  EXPECT_EQ(Ctx.reloads, 2u);
  Ram.mapIntoAtc(cpu());
  EXPECT_EQ(run(VORN_NAMED_FORM(ld_rr), memWord(sparc::FormId::ld_rr, L2, TestRamBase)), 0u);
  EXPECT_EQ(run(VORN_NAMED_FORM(st_rr), memWord(sparc::FormId::st_rr, L2, TestRamBase + 4)), 0u);
  EXPECT_EQ(Ctx.syncs, 2u);
  EXPECT_EQ(Ram.word(TestRamBase + 4), 9u);
}

TEST_F(LoadStoreTest, AStoreIntoTheExecutingPageTakesTheSelfModifyingPath) {
  sparc::setPc(cpu(), TestRamBase + 0x100);
  setReg(L2, 0x01000000);
  EXPECT_EQ(run(VORN_NAMED_FORM(st_rr), memWord(sparc::FormId::st_rr, L2, TestRamBase + 0x104)), 0u);
  ASSERT_EQ(Ram.Seen.size(), 1u);
  EXPECT_TRUE(Ram.Seen[0].Flags & voMT_SelfModifying);
  EXPECT_EQ(Ram.word(TestRamBase + 0x104), 0x01000000u);
  // Another page takes the plain write.
  EXPECT_EQ(run(VORN_NAMED_FORM(st_rr), memWord(sparc::FormId::st_rr, L2, TestRamBase + 0x1104)), 0u);
  ASSERT_EQ(Ram.Seen.size(), 2u);
  EXPECT_FALSE(Ram.Seen[1].Flags & voMT_SelfModifying);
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
    return opWord(id, rd, O0, O1, TestAsi);
  }
  AsiSpace Space;
};

TEST_F(AltSpaceTest, LoadsExtendWhatTheSpaceReturns) {
  struct Case {
    NamedForm F;
    uint64_t Word;
    uint32_t Size, Result;
  } cases[] = {
      {VORN_NAMED_FORM(lduba), 0x1f0, 0, 0xf0},
      {VORN_NAMED_FORM(ldsba), 0x1f0, 0, 0xfffffff0},
      {VORN_NAMED_FORM(ldsba), 0x170, 0, 0x70},
      {VORN_NAMED_FORM(lduha), 0x18001, 1, 0x8001},
      {VORN_NAMED_FORM(ldsha), 0x18001, 1, 0xffff8001},
      {VORN_NAMED_FORM(lda), 0x1cafef00d, 2, 0xcafef00d},
  };
  for (const Case &k : cases) {
    const char *name = sparc::instructionForm(k.F.form).name;
    Space.Word = k.Word;
    Space.Seen.clear();
    setReg(L2, Untouched);
    EXPECT_EQ(run(k.F, altWord(k.F.form, L2, 0x1000)), 0u) << name;
    EXPECT_EQ(reg(L2), k.Result) << name;
    ASSERT_EQ(Space.Seen.size(), 1u) << name;
    EXPECT_EQ(Space.Seen[0].Va, 0x1000u) << name;
    EXPECT_EQ(Space.Seen[0].Size, k.Size) << name;
  }
}

TEST_F(AltSpaceTest, StoresPassTheUnitOfRd) {
  struct Case {
    NamedForm F;
    uint32_t Size;
    uint64_t Word;
  } cases[] = {
      {VORN_NAMED_FORM(stba), 0, 0x88},
      {VORN_NAMED_FORM(stha), 1, 0x7788},
      {VORN_NAMED_FORM(sta), 2, 0x55667788},
  };
  for (const Case &k : cases) {
    const char *name = sparc::instructionForm(k.F.form).name;
    Space.Seen.clear();
    setReg(L2, 0x55667788);
    EXPECT_EQ(run(k.F, altWord(k.F.form, L2, 0x1000)), 0u) << name;
    EXPECT_EQ(Space.Word, k.Word) << name;
    ASSERT_EQ(Space.Seen.size(), 1u) << name;
    EXPECT_EQ(Space.Seen[0].Size, k.Size) << name;
  }
}

TEST_F(AltSpaceTest, DoublewordsCarryTheLowerAddressWordInTheLowHalf) {
  setReg(L2, 0x11111111);
  setReg(L3, 0x22222222);
  EXPECT_EQ(run(VORN_NAMED_FORM(stda), altWord(sparc::FormId::stda, L2, 0x1008)), 0u);
  EXPECT_EQ(Space.Word, 0x2222222211111111u); // page order
  Space.Word = 0x4444444433333333u;
  EXPECT_EQ(run(VORN_NAMED_FORM(ldda), altWord(sparc::FormId::ldda, L2, 0x1008)), 0u);
  EXPECT_EQ(reg(L2), 0x33333333u);
  EXPECT_EQ(reg(L3), 0x44444444u);
}

TEST_F(AltSpaceTest, ChecksComeInTrapPriorityOrderBeforeAnyAccess) {
  struct Case {
    NamedForm F;
    bool Super;
    unsigned Rd;
    uint32_t Addr, Trap;
  } cases[] = {
      {VORN_NAMED_FORM(lda), false, L2, 0x1000, TrapPrivilegedInstruction},
      {VORN_NAMED_FORM(stba), false, L2, 0x1001, TrapPrivilegedInstruction},
      {VORN_NAMED_FORM(ldda), false, L3, 0x1004, TrapPrivilegedInstruction},
      {VORN_NAMED_FORM(ldda), true, L3, 0x1004, TrapIllegalInstruction},
      {VORN_NAMED_FORM(stda), true, L3, 0x1000, TrapIllegalInstruction},
      {VORN_NAMED_FORM(ldda), true, L2, 0x1004, TrapMisaligned},
      {VORN_NAMED_FORM(stda), true, L2, 0x1002, TrapMisaligned},
      {VORN_NAMED_FORM(lda), true, L2, 0x1002, TrapMisaligned},
      {VORN_NAMED_FORM(sta), true, L2, 0x1001, TrapMisaligned},
      {VORN_NAMED_FORM(lduha), true, L2, 0x1001, TrapMisaligned},
      {VORN_NAMED_FORM(ldsha), true, L2, 0x1003, TrapMisaligned},
      {VORN_NAMED_FORM(stha), true, L2, 0x1001, TrapMisaligned},
      {VORN_NAMED_FORM(lduba), true, L2, 0x1003, 0},
  };
  for (const Case &k : cases) {
    const char *name = sparc::instructionForm(k.F.form).name;
    setMode(k.Super);
    Space.Seen.clear();
    setReg(k.Rd, Untouched);
    EXPECT_EQ(run(k.F, altWord(k.F.form, k.Rd, k.Addr)), k.Trap) << name;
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
  EXPECT_EQ(run(VORN_NAMED_FORM(sta), altWord(sparc::FormId::sta, L2, 0x1000)), 0u);
  EXPECT_EQ(cpu()->RebindNeeded, 1u);
  EXPECT_EQ(cpu()->i_pc, &cpu()->RebindPC);
  EXPECT_EQ(cpu()->i_npc, &cpu()->RebindNPC);
  EXPECT_EQ(cpu()->pc, 0x3000u);
  EXPECT_EQ(cpu()->npc, 0x3004u);
  // A load through the same handler does not rebind.
  cpu()->i_npc = &cpu()->RebindNPC + 1;
  EXPECT_EQ(run(VORN_NAMED_FORM(lda), altWord(sparc::FormId::lda, L2, 0x1000)), 0u);
  EXPECT_EQ(cpu()->i_npc, &cpu()->RebindNPC + 1);
}

} // namespace
} // namespace load_store_test

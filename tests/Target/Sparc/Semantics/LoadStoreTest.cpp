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

} // namespace

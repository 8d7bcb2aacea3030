//===- FloatLoadStoreTest.cpp - LDF, LDDF, LDFSR, STF, STDF, STFSR, STDFQ -===//

#include "FloatTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vorn;
using namespace vorn::semtest;
using vorn::sparc::FormId;

namespace {

constexpr uint32_t A = 0x40000010; // doubleword aligned, on the first RAM page

/// The FPU on; the RAM in the ATC or not, as the parameter says.
class FloatMemoryTest : public SemanticsTest {
protected:
  void SetUp() override {
    SemanticsTest::SetUp();
    sparc::initFpuState(cpu());
    emu__sparcSetPsr(cpu(), sparc::getPsr(cpu()) | PsrEf);
    Mem.wordAt(A) = 0x3F800000;
    Mem.wordAt(A + 4) = 0x12345678;
    setReg(1, A - 0x100);
    setReg(2, 0x100);
  }
  /// Every page out of the ATC, so that the next access takes the slow path.
  void forgetPages() {
    for (vorn_ATC &set : Cpu->atc)
      for (unsigned i = 0; i < AtcEntries; ++i)
        set.readEntries[i].Tag = set.writeEntries[i].Tag = AtcEmptyTag;
  }
};

class FloatLoadStore : public FloatMemoryTest, public testing::WithParamInterface<bool> {
protected:
  bool hitPath() const { return GetParam(); }
  /// One access: a hit needs no sync; the slow path is one sync, one reload
  /// and one transaction.
  uint32_t access(const Form &f, uint32_t w) {
    if (hitPath())
      mapPage(A);
    else
      forgetPages();
    Ctx.Syncs = Ctx.Reloads = 0;
    Mem.Seen.clear();
    uint32_t tt = run(f, w);
    EXPECT_EQ(Ctx.Syncs, hitPath() ? 0u : 1u) << nameOf(f);
    EXPECT_EQ(Ctx.Reloads, Ctx.Syncs);
    EXPECT_EQ(Mem.Seen.size(), hitPath() ? 0u : 1u);
    return tt;
  }
};

TEST_P(FloatLoadStore, LoadsTakeBigEndianWordsIntoSinglesAndPairs) {
  EXPECT_EQ(access(SEM_FORM(ldf_rr), word(FormId::ldf_rr, 7, 1, 2)), 0u);
  EXPECT_EQ(Cpu->fprs[7], 0x3F800000u);
  EXPECT_EQ(access(SEM_FORM(ldf_ri), word(FormId::ldf_ri, 9, 1, 0x104)), 0u);
  EXPECT_EQ(Cpu->fprs[9], 0x12345678u);
  EXPECT_EQ(access(SEM_FORM(lddf_rr), word(FormId::lddf_rr, 30, 1, 2)), 0u);
  EXPECT_EQ(__emu_getfpr64(cpu(), 30), 0x3F80000012345678ull);
  setReg(3, A + 0x10);
  Mem.wordAt(A + 0x8) = 0xCAFEF00D;
  Mem.wordAt(A + 0xC) = 0x0BADC0DE;
  EXPECT_EQ(access(SEM_FORM(lddf_ri), word(FormId::lddf_ri, 0, 3, uint32_t(-8))), 0u);
  EXPECT_EQ(Cpu->fprs[0], 0xCAFEF00Du);
  EXPECT_EQ(Cpu->fprs[1], 0x0BADC0DEu);
}

TEST_P(FloatLoadStore, StoresWriteSinglesAndPairsBigEndian) {
  Cpu->fprs[4] = 0x11111111;
  Cpu->fprs[5] = 0x22222222;
  EXPECT_EQ(access(SEM_FORM(stdf_rr), word(FormId::stdf_rr, 4, 1, 2)), 0u);
  EXPECT_EQ(Mem.wordAt(A), 0x11111111u);
  EXPECT_EQ(Mem.wordAt(A + 4), 0x22222222u);
  Cpu->fprs[31] = 0x33333333;
  EXPECT_EQ(access(SEM_FORM(stf_ri), word(FormId::stf_ri, 31, 1, 0x108)), 0u);
  EXPECT_EQ(Mem.wordAt(A + 8), 0x33333333u);
  Cpu->fprs[6] = 0x44444444;
  Cpu->fprs[7] = 0x55555555;
  setReg(2, 0x118);
  EXPECT_EQ(access(SEM_FORM(stdf_rr), word(FormId::stdf_rr, 6, 1, 2)), 0u);
  EXPECT_EQ(Mem.wordAt(A + 0x18), 0x44444444u);
  EXPECT_EQ(Mem.wordAt(A + 0x1C), 0x55555555u);
  EXPECT_EQ(access(SEM_FORM(stf_rr), word(FormId::stf_rr, 7, 1, 2)), 0u);
  EXPECT_EQ(Mem.wordAt(A + 0x18), 0x55555555u);
}

TEST_P(FloatLoadStore, LdfsrWritesTheControlFieldsAndStfsrReadsTheWholeRegister) {
  Cpu->fsr = 5u << 17 | 6u << 14; // a unit version and a trap type
  Mem.wordAt(A) = 0xFFFFFFFF;
  EXPECT_EQ(access(SEM_FORM(ldfsr_rr), word(FormId::ldfsr_rr, 0, 1, 2)), 0u);
  // RD, TEM, NS, fcc, aexc, cexc from memory; ver, ftt, qne and the unused
  // bits as they were.
  EXPECT_EQ(Cpu->fsr, 0xCFC00FFFu | 5u << 17 | 6u << 14);
  Mem.wordAt(A) = 0x40000000 | 1u << 10 | 7u << 14 | 1u << 13;
  EXPECT_EQ(access(SEM_FORM(ldfsr_ri), word(FormId::ldfsr_ri, 0, 1, 0x100)), 0u);
  EXPECT_EQ(Cpu->fsr, 0x40000000u | 5u << 17 | 6u << 14 | 1u << 10);
  EXPECT_EQ(access(SEM_FORM(stfsr_ri), word(FormId::stfsr_ri, 0, 1, 0x104)), 0u);
  EXPECT_EQ(Mem.wordAt(A + 4), Cpu->fsr);
  EXPECT_EQ(access(SEM_FORM(stfsr_rr), word(FormId::stfsr_rr, 0, 1, 2)), 0u);
  EXPECT_EQ(Mem.wordAt(A), Cpu->fsr);
  EXPECT_EQ(Cpu->fsr, 0x40000000u | 5u << 17 | 6u << 14 | 1u << 10) << "stfsr leaves the FSR";
}

INSTANTIATE_TEST_SUITE_P(Paths, FloatLoadStore, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "AtcHit" : "SlowPath");
                         });

/// Traps change nothing: neither registers, FSR (but ftt where said), nor
/// memory, and no transaction is made.
class FloatLoadStoreTraps : public FloatMemoryTest {
protected:
  void SetUp() override {
    FloatMemoryTest::SetUp();
    mapPage(A);
    for (unsigned f = 0; f < 32; ++f)
      Cpu->fprs[f] = 0xF0000000u + f;
    for (uint32_t a = A; a < A + 0x20; a += 4)
      Mem.wordAt(a) = 0xAAAA0000u + a;
    setReg(1, A);
    Cpu->fsr = FsrBefore;
    std::memcpy(FprsBefore, Cpu->fprs, sizeof FprsBefore);
    std::memcpy(RamBefore, Mem.Pages, sizeof RamBefore);
  }
  bool unchanged(uint32_t fsr) {
    return Cpu->fsr == fsr && std::memcmp(FprsBefore, Cpu->fprs, sizeof FprsBefore) == 0 &&
           std::memcmp(RamBefore, Mem.Pages, sizeof RamBefore) == 0 && Mem.Seen.empty() &&
           Ctx.Syncs == 0;
  }

  static constexpr uint32_t FsrBefore = 1u << 30 | 2u << 14 | 0x3u;
  uint32_t FprsBefore[32];
  uint32_t RamBefore[2][1024];
};

const Form FloatMemoryForms[] = {
    SEM_FORM(ldf_rr),   SEM_FORM(ldf_ri),   SEM_FORM(lddf_rr),  SEM_FORM(lddf_ri),
    SEM_FORM(ldfsr_rr), SEM_FORM(ldfsr_ri), SEM_FORM(stf_rr),   SEM_FORM(stf_ri),
    SEM_FORM(stdf_rr),  SEM_FORM(stdf_ri),  SEM_FORM(stfsr_rr), SEM_FORM(stfsr_ri),
    SEM_FORM(stdfq_rr), SEM_FORM(stdfq_ri),
};

TEST_F(FloatLoadStoreTraps, EveryFormTakesFpDisabledFirst) {
  emu__sparcSetPsr(cpu(), PsrS | PsrEt);
  for (const Form &f : FloatMemoryForms) {
    // Odd rd and a misaligned address: fp_disabled still comes first.
    EXPECT_EQ(run(f, word(f.Id, 3, 1, 2)), TrapFpDisabled) << nameOf(f);
    EXPECT_TRUE(unchanged(FsrBefore)) << nameOf(f);
  }
}

TEST_F(FloatLoadStoreTraps, DoublesWithAnOddRegisterAreInvalidBeforeAnyAccess) {
  for (const Form &f : {SEM_FORM(lddf_rr), SEM_FORM(lddf_ri), SEM_FORM(stdf_rr),
                        SEM_FORM(stdf_ri)}) {
    for (unsigned rd : {1u, 31u}) {
      Cpu->fsr = FsrBefore;
      EXPECT_EQ(run(f, word(f.Id, rd, 1, 0)), TrapFpException) << nameOf(f);
      EXPECT_TRUE(unchanged((FsrBefore & ~FsrFtt.mask()) | 6u << 14))
          << nameOf(f) << " rd " << rd;
    }
  }
}

TEST_F(FloatLoadStoreTraps, StdfqIsPrivilegedThenASequenceError) {
  for (const Form &f : {SEM_FORM(stdfq_rr), SEM_FORM(stdfq_ri)}) {
    SCOPED_TRACE(nameOf(f));
    Cpu->fsr = FsrBefore;
    setMode(false);
    EXPECT_EQ(run(f, word(f.Id, 0, 1, 0)), TrapPrivilegedInstruction);
    emu__sparcSetPsr(cpu(), PsrEt); // user mode, FPU off: privilege first
    EXPECT_EQ(run(f, word(f.Id, 0, 1, 0)), TrapPrivilegedInstruction);
    EXPECT_TRUE(unchanged(FsrBefore));
    emu__sparcSetPsr(cpu(), PsrS | PsrEt | PsrEf);
    setMode(true);
    EXPECT_EQ(run(f, word(f.Id, 0, 1, 0)), TrapFpException);
    EXPECT_TRUE(unchanged((FsrBefore & ~FsrFtt.mask()) | 4u << 14))
        << "ftt sequence_error, nothing stored";
  }
}

TEST_F(FloatLoadStoreTraps, MisalignedAccessesTrapWithoutAnAccess) {
  struct Case {
    Form form;
    uint32_t offset;
  } cases[] = {
      {SEM_FORM(ldf_ri), 2},   {SEM_FORM(lddf_ri), 4}, {SEM_FORM(ldfsr_ri), 1},
      {SEM_FORM(stf_ri), 3},   {SEM_FORM(stdf_ri), 4}, {SEM_FORM(stfsr_ri), 2},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(nameOf(k.form));
    EXPECT_EQ(run(k.form, word(k.form.Id, 4, 1, k.offset)), TrapMisaligned);
    EXPECT_TRUE(unchanged(FsrBefore));
  }
}

TEST_F(FloatMemoryTest, ALoadedRoundingModeRulesTheNextOperation) {
  mapPage(A);
  Mem.wordAt(A) = 2u << 30; // toward +infinity
  setReg(1, A);
  EXPECT_EQ(run(SEM_FORM(ldfsr_ri), word(FormId::ldfsr_ri, 0, 1, 0)), 0u);
  Cpu->fprs[1] = 0x3F800000;
  Cpu->fprs[2] = 0x33800000; // 2^-24: a tie
  EXPECT_EQ(run(SEM_FORM(fadds), word(FormId::fadds, 3, 1, 2)), 0u);
  EXPECT_EQ(Cpu->fprs[3], 0x3F800001u);
}

} // namespace

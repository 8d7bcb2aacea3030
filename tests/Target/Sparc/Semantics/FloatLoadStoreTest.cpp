//===- FloatLoadStoreTest.cpp - LDF, LDDF, LDFSR, STF, STDF, STFSR, STDFQ -===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/FloatLoadStore.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vorn;
using namespace vorn::sparctest;
using vorn::sparc::FormId;

namespace {

// Runs the floating-point loads and stores in two fixtures that share this base address. The first
// repeats each successful transfer with the page held in the ATC and without it, and checks which
// path was taken as well as the data. The second snapshots registers and RAM, provokes traps and
// requires that nothing but the FSR's trap type moved. A last test loads a rounding mode and lets
// an addition use it.
constexpr uint32_t A = TestRamBase + 0x10; // doubleword aligned

class FloatLoadStore : public testing::TestWithParam<bool> {
protected:
  // Registers 1 and 2 add up to A, and so do register 1 and an immediate of 0x100, so the rr and
  // ri forms can share expectations.
  void SetUp() override {
    if (hitPath())
      Ram.mapIntoAtc(Cpu.get());
    Ram.setWord(A, 0x3F800000);
    Ram.setWord(A + 4, 0x12345678);
    __emu_setgpr(Cpu.get(), 1, A - 0x100);
    __emu_setgpr(Cpu.get(), 2, 0x100);
  }
  bool hitPath() const { return GetParam(); }
  /// The slow path is taken between one sync and one reload; a hit needs
  /// neither.
  void expectPath(const TestContext &c) {
    EXPECT_EQ(c.syncs, hitPath() ? 0u : 1u);
    EXPECT_EQ(c.reloads, c.syncs);
    EXPECT_EQ(Ram.Seen.empty(), hitPath());
  }
  template <FormId F> uint32_t run(uint32_t w) {
    // A new context per instruction starts the sync and reload counts at zero. On the slow path
    // each run again expects one sync, so an earlier slow access must not turn later ones into
    // hits. A trap skips the path check because it may come before any access.
    TestContext c(Cpu.get());
    uint32_t tt = runForm<F>(c, w);
    if (tt == 0)
      expectPath(c);
    return tt;
  }

  TestRam Ram;
  CpuPtr Cpu = newFpuCpu();
};

TEST_P(FloatLoadStore, LoadsTakeBigEndianWordsIntoSinglesAndPairs) {
  EXPECT_EQ(run<FormId::ldf_rr>(formWord(FormId::ldf_rr, 7, 1, 2)), 0u);
  EXPECT_EQ(Cpu->fprs[7], 0x3F800000u);
  EXPECT_EQ(run<FormId::ldf_ri>(formWord(FormId::ldf_ri, 9, 1, 0, 0x104)), 0u);
  EXPECT_EQ(Cpu->fprs[9], 0x12345678u);
  EXPECT_EQ(run<FormId::lddf_rr>(formWord(FormId::lddf_rr, 30, 1, 2)), 0u);
  // The even register takes the word at the lower address and forms the high half of the pair.
  EXPECT_EQ(__emu_getfpr64(Cpu.get(), 30), 0x3F80000012345678ull);
  __emu_setgpr(Cpu.get(), 3, A + 0x10);
  Ram.setWord(A + 0x8, 0xCAFEF00D);
  Ram.setWord(A + 0xC, 0x0BADC0DE);
  // The negative immediate must be sign-extended: A + 0x10 - 8 reaches A + 8.
  EXPECT_EQ(run<FormId::lddf_ri>(formWord(FormId::lddf_ri, 0, 3, 0, -8)), 0u);
  EXPECT_EQ(Cpu->fprs[0], 0xCAFEF00Du);
  EXPECT_EQ(Cpu->fprs[1], 0x0BADC0DEu);
}

TEST_P(FloatLoadStore, StoresWriteSinglesAndPairsBigEndian) {
  Cpu->fprs[4] = 0x11111111;
  Cpu->fprs[5] = 0x22222222;
  EXPECT_EQ(run<FormId::stdf_rr>(formWord(FormId::stdf_rr, 4, 1, 2)), 0u);
  EXPECT_EQ(Ram.word(A), 0x11111111u);
  EXPECT_EQ(Ram.word(A + 4), 0x22222222u);
  Cpu->fprs[31] = 0x33333333;
  EXPECT_EQ(run<FormId::stf_ri>(formWord(FormId::stf_ri, 31, 1, 0, 0x108)), 0u);
  EXPECT_EQ(Ram.word(A + 8), 0x33333333u);
  Cpu->fprs[6] = 0x44444444;
  Cpu->fprs[7] = 0x55555555;
  // Moves the register sum to A + 0x18, clear of the words written above.
  __emu_setgpr(Cpu.get(), 2, 0x118);
  EXPECT_EQ(run<FormId::stdf_rr>(formWord(FormId::stdf_rr, 6, 1, 2)), 0u);
  EXPECT_EQ(Ram.word(A + 0x18), 0x44444444u);
  EXPECT_EQ(Ram.word(A + 0x1C), 0x55555555u);
  // Overwrites the first half of the pair just stored, 0x44444444, with the single from f7.
  EXPECT_EQ(run<FormId::stf_rr>(formWord(FormId::stf_rr, 7, 1, 2)), 0u);
  EXPECT_EQ(Ram.word(A + 0x18), 0x55555555u);
}

TEST_P(FloatLoadStore, LdfsrAndStfsrMoveTheWholeRegister) {
  Cpu->fsr = 1u << 14 | 0x2u; // as an IEEE trap left it
  // All ones must come back as all ones, so the load masks out no field, the trap type included.
  Ram.setWord(A, 0xFFFFFFFF);
  EXPECT_EQ(run<FormId::ldfsr_rr>(formWord(FormId::ldfsr_rr, 0, 1, 2)), 0u);
  EXPECT_EQ(Cpu->fsr, 0xFFFFFFFFu);
  // A saved FSR restored: the trap type goes with it.
  Ram.setWord(A, 0x40000000 | 1u << 10);
  EXPECT_EQ(run<FormId::ldfsr_ri>(formWord(FormId::ldfsr_ri, 0, 1, 0, 0x100)), 0u);
  EXPECT_EQ(Cpu->fsr, 0x40000000u | 1u << 10);
  Cpu->fsr = 0x89ABCDEF;
  EXPECT_EQ(run<FormId::stfsr_ri>(formWord(FormId::stfsr_ri, 0, 1, 0, 0x104)), 0u);
  EXPECT_EQ(Ram.word(A + 4), 0x89ABCDEFu);
  EXPECT_EQ(run<FormId::stfsr_rr>(formWord(FormId::stfsr_rr, 0, 1, 2)), 0u);
  EXPECT_EQ(Ram.word(A), 0x89ABCDEFu);
  EXPECT_EQ(Cpu->fsr, 0x89ABCDEFu) << "stfsr leaves the FSR";
}

INSTANTIATE_TEST_SUITE_P(Paths, FloatLoadStore, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                           // testing::Bool supplies false and true; the names tell which path a
                           // failure belongs to.
                           return std::string(info.param ? "AtcHit" : "SlowPath");
                         });

class FloatLoadStoreTraps : public testing::Test {
protected:
  // The page is mapped, so a stray store would go straight to RAM without an entry in Seen; the
  // RAM snapshot exists to catch it. Each register and word gets its own value so that a misplaced
  // copy shows, and the snapshots must come after these writes.
  void SetUp() override {
    Ram.mapIntoAtc(Cpu.get());
    for (unsigned f = 0; f < 32; ++f)
      Cpu->fprs[f] = 0xF0000000u + f;
    for (uint32_t a = A; a < A + 0x20; a += 4)
      Ram.setWord(a, 0xAAAA0000u + a);
    __emu_setgpr(Cpu.get(), 1, A);
    // Trap type 2 is one that none of the tests expects a trap to write, so both an update and a
    // missing one can be seen.
    Cpu->fsr = 1u << 30 | 2u << 14 | 0x3u;
    std::memcpy(FprsBefore, Cpu->fprs, sizeof FprsBefore);
    std::memcpy(RamBefore, Ram.Pages, sizeof RamBefore);
  }
  // Takes the expected FSR because fp_exception may alter its trap type; registers, RAM and the
  // access log have to match the snapshot.
  bool unchanged(uint32_t fsr) {
    return Cpu->fsr == fsr && std::memcmp(FprsBefore, Cpu->fprs, sizeof FprsBefore) == 0 &&
           std::memcmp(RamBefore, Ram.Pages, sizeof RamBefore) == 0 && Ram.Seen.empty();
  }

  TestRam Ram;
  CpuPtr Cpu = newFpuCpu();
  uint32_t FprsBefore[32];
  uint32_t RamBefore[TestRamPages][1024];
};

#define FORM(f) VORN_NAMED_FORM(f)
// Tests below select by position: 2, 3, 8 and 9 are the doubleword forms, 12 and 13 are stdfq.
// Reordering the list means changing those indices.
const NamedForm FloatMemoryForms[] = {
    FORM(ldf_rr),   FORM(ldf_ri),   FORM(lddf_rr),  FORM(lddf_ri),  FORM(ldfsr_rr),
    FORM(ldfsr_ri), FORM(stf_rr),   FORM(stf_ri),   FORM(stdf_rr),  FORM(stdf_ri),
    FORM(stfsr_rr), FORM(stfsr_ri), FORM(stdfq_rr), FORM(stdfq_ri),
};
#undef FORM

TEST_F(FloatLoadStoreTraps, EveryFormTakesFpDisabledFirst) {
  // Supervisor mode with EF clear, so the privileged stdfq forms get as far as the FPU test.
  emu__sparcSetPsr(Cpu.get(), PsrS | PsrEt);
  for (const NamedForm &f : FloatMemoryForms) {
    TestContext c(Cpu.get());
    // Odd rd and a misaligned address: fp_disabled still comes first.
    EXPECT_EQ(f.run(c, formWord(f.form, 3, 1, 0, 2)), TrapFpDisabled) << f.name;
    EXPECT_TRUE(unchanged(1u << 30 | 2u << 14 | 0x3u)) << f.name;
  }
}

TEST_F(FloatLoadStoreTraps, DoublesWithAnOddRegisterAreInvalidBeforeAnyAccess) {
  for (const NamedForm &f : {FloatMemoryForms[2], FloatMemoryForms[3], FloatMemoryForms[8],
                              FloatMemoryForms[9]}) {
    for (unsigned rd : {1u, 31u}) {
      // The previous round left trap type 6 behind, so the FSR is put back before each one.
      Cpu->fsr = 1u << 30 | 2u << 14 | 0x3u;
      TestContext c(Cpu.get());
      // The address is the aligned A, which leaves the odd register as the one reason to trap.
      EXPECT_EQ(f.run(c, formWord(f.form, rd, 1, 0)), TrapFpException) << f.name;
      EXPECT_TRUE(unchanged(1u << 30 | 6u << 14 | 0x3u)) << f.name << " rd " << rd;
    }
  }
}

TEST_F(FloatLoadStoreTraps, StdfqIsPrivilegedThenASequenceError) {
  for (const NamedForm &f : {FloatMemoryForms[12], FloatMemoryForms[13]}) {
    SCOPED_TRACE(f.name);
    auto run = [&] {
      TestContext c(Cpu.get());
      return f.run(c, formWord(f.form, 0, 1, 0));
    };
    emu__sparcSetPsr(Cpu.get(), PsrEt | PsrEf);
    EXPECT_EQ(run(), TrapPrivilegedInstruction);
    emu__sparcSetPsr(Cpu.get(), PsrEt); // user mode, FPU off: privilege first
    EXPECT_EQ(run(), TrapPrivilegedInstruction);
    EXPECT_TRUE(unchanged(1u << 30 | 2u << 14 | 0x3u));
    emu__sparcSetPsr(Cpu.get(), PsrS | PsrEt | PsrEf);
    EXPECT_EQ(run(), TrapFpException);
    EXPECT_TRUE(unchanged(1u << 30 | 4u << 14 | 0x3u)) << "ftt sequence_error, nothing stored";
    // Undoes the sequence error's trap type for the second form, whose first checks expect the
    // original FSR.
    Cpu->fsr = 1u << 30 | 2u << 14 | 0x3u;
  }
}

TEST_F(FloatLoadStoreTraps, MisalignedAccessesTrapBeforeAnyAccess) {
  // Offset 4 is fine for a word but not for a doubleword, so the lddf and stdf rows test 8-byte
  // alignment. The tests use rd 4, an even register, to keep the invalid-register trap out of the
  // way.
  struct Case {
    FormId form;
    uint32_t (*run)(TestContext &, uint32_t);
    int32_t offset;
  } cases[] = {
      {FormId::ldf_ri, runForm<FormId::ldf_ri>, 2},
      {FormId::lddf_ri, runForm<FormId::lddf_ri>, 4},
      {FormId::ldfsr_ri, runForm<FormId::ldfsr_ri>, 1},
      {FormId::stf_ri, runForm<FormId::stf_ri>, 3},
      {FormId::stdf_ri, runForm<FormId::stdf_ri>, 4},
      {FormId::stfsr_ri, runForm<FormId::stfsr_ri>, 2},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(sparc::instructionForm(k.form).name);
    TestContext c(Cpu.get());
    EXPECT_EQ(k.run(c, formWord(k.form, 4, 1, 0, k.offset)), TrapMisaligned);
    EXPECT_EQ(c.syncs, 0u) << "the handler's own test, no slow path";
    EXPECT_TRUE(unchanged(1u << 30 | 2u << 14 | 0x3u));
  }
}

TEST(FloatLoadStoreRounding, ALoadedRoundingModeRulesTheNextOperation) {
  TestRam ram;
  CpuPtr cpu = newFpuCpu();
  ram.mapIntoAtc(cpu.get());
  ram.setWord(TestRamBase, 2u << 30); // toward +infinity
  __emu_setgpr(cpu.get(), 1, TestRamBase);
  EXPECT_EQ(runForm<FormId::ldfsr_ri>(cpu.get(), formWord(FormId::ldfsr_ri, 0, 1, 0)), 0u);
  cpu->fprs[1] = 0x3F800000;
  cpu->fprs[2] = 0x33800000; // 2^-24: a tie
  // Adds 1 and 2^-24, halfway between two singles. Rounding to nearest even would give 0x3F800000;
  // the mode just loaded has to give 0x3F800001.
  EXPECT_EQ(runForm<FormId::fadds>(cpu.get(), formWord(FormId::fadds, 3, 1, 2)), 0u);
  EXPECT_EQ(cpu->fprs[3], 0x3F800001u);
}

} // namespace

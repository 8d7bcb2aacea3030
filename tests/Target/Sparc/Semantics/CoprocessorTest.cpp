//===- CoprocessorTest.cpp - Coprocessor loads and stores take cp_disabled -===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/Coprocessor.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vorn;
using namespace vorn::sparctest;
using vorn::sparc::FormId;

namespace {

// Runs the coprocessor load and store forms on a fresh processor per PSR value and expects
// cp_disabled from each, with registers, RAM and the access log unchanged. NamedForm pairs a
// handler with its form and name, so one loop covers them all.
#define FORM(f) VORN_NAMED_FORM(f)
const NamedForm Forms[] = {
    FORM(ldc_rr),  FORM(ldc_ri),  FORM(lddc_rr),  FORM(lddc_ri),  FORM(ldcsr_rr),
    FORM(ldcsr_ri), FORM(stc_rr), FORM(stc_ri),   FORM(stdc_rr),  FORM(stdc_ri),
    FORM(stcsr_rr), FORM(stcsr_ri), FORM(stdcq_rr), FORM(stdcq_ri),
};
#undef FORM

TEST(Coprocessor, EveryLoadAndStoreTakesCpDisabledWithoutAnAccess) {
  // Supervisor with the FPU on, user with it off, supervisor with it off: neither privilege nor
  // PSR.EF may alter the trap, not even for stdcq in user mode.
  for (uint32_t psr : {PsrS | PsrEt | PsrEf, PsrEt, PsrS | PsrEt}) {
    TestRam ram;
    CpuPtr cpu = newFpuCpu();
    ram.mapIntoAtc(cpu.get());
    emu__sparcSetPsr(cpu.get(), psr);
    __emu_setgpr(cpu.get(), 1, TestRamBase + 1); // misaligned: cp_disabled still first
    ram.setWord(TestRamBase, 0x01020304);
    uint32_t gprs[32];
    for (unsigned r = 0; r < 32; ++r)
      gprs[r] = __emu_getgpr(cpu.get(), r);
    for (const NamedForm &f : Forms) {
      TestContext c(cpu.get());
      // The odd rd 5 is no valid start of a pair, yet the doubleword forms must report cp_disabled
      // too.
      EXPECT_EQ(f.run(c, formWord(f.form, 5, 1, 2)), TrapCpDisabled) << f.name;
      EXPECT_EQ(c.syncs, 0u);
    }
    for (unsigned r = 0; r < 32; ++r)
      EXPECT_EQ(__emu_getgpr(cpu.get(), r), gprs[r]);
    EXPECT_EQ(ram.word(TestRamBase), 0x01020304u);
    EXPECT_TRUE(ram.Seen.empty());
  }
}

} // namespace

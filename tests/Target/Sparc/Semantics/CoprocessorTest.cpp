//===- CoprocessorTest.cpp - Coprocessor loads and stores take cp_disabled -===//

#include "SemanticsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vorn;
using namespace vorn::semtest;

namespace {

const Form Forms[] = {
    SEM_FORM(ldc_rr),   SEM_FORM(ldc_ri),   SEM_FORM(lddc_rr),  SEM_FORM(lddc_ri),
    SEM_FORM(ldcsr_rr), SEM_FORM(ldcsr_ri), SEM_FORM(stc_rr),   SEM_FORM(stc_ri),
    SEM_FORM(stdc_rr),  SEM_FORM(stdc_ri),  SEM_FORM(stcsr_rr), SEM_FORM(stcsr_ri),
    SEM_FORM(stdcq_rr), SEM_FORM(stdcq_ri),
};

class Coprocessor : public SemanticsTest {};

TEST_F(Coprocessor, EveryLoadAndStoreTakesCpDisabledWithoutAnAccess) {
  mapPage(0x40000000);
  Mem.wordAt(0x40000000) = 0x01020304;
  setReg(1, 0x40000001); // misaligned: cp_disabled still first
  uint32_t gprs[32];
  for (unsigned r = 0; r < 32; ++r)
    gprs[r] = reg(r);
  for (uint32_t psr : {PsrS | PsrEt | PsrEf, PsrEt, PsrS | PsrEt}) {
    emu__sparcSetPsr(cpu(), psr);
    Ctx.atc = emu__currentAtc(cpu());
    for (const Form &f : Forms)
      EXPECT_EQ(run(f, word(f.Id, 5, 1, 2)), TrapCpDisabled)
          << sparc::instructionForm(f.Id).name;
  }
  for (unsigned r = 0; r < 32; ++r)
    EXPECT_EQ(reg(r), gprs[r]);
  EXPECT_EQ(Mem.wordAt(0x40000000), 0x01020304u);
  EXPECT_TRUE(Mem.Seen.empty());
  EXPECT_EQ(Ctx.Syncs, 0u);
}

} // namespace

//===- WindowTest.cpp - SAVE and RESTORE ----------------------------------===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/AllForms.h"

using namespace vorn;
using namespace vorn::sparctest;

namespace window_test {
namespace {

// Runs SAVE and RESTORE forms one instruction at a time and checks the window pointer, the
// registers and the trap number they leave. Register access goes through the current window, so a
// test sets the pointer first and seeds registers after it; what it reads after the run comes from
// the window the instruction ended in.
constexpr unsigned O0 = 8, O1 = 9, L0 = 16, I0 = 24, I1 = 25;

class WindowTest : public SemanticsTest {
protected:
  void setCwp(uint32_t cwp) {
    // The new value is ORed in unmasked, so it must fit in PsrCwpMask.
    emu__sparcSetPsr(cpu(), (sparc::getPsr(cpu()) & ~PsrCwpMask) | cwp);
  }
  uint32_t cwp() { return cpu()->psr & PsrCwpMask; }
};

TEST_F(WindowTest, SaveAndRestoreMoveTheWindowAndWriteTheNewRd) {
  struct Case {
    NamedForm F;
    // The WIM bit tested is that of the window to be entered: SAVE from 3 enters 2, so 0x04 traps
    // and the pointer stays 3.
    uint32_t CwpIn, Wim;
    unsigned Rd;
    uint32_t CwpOut, Trap;
  } cases[] = {
      {VORN_NAMED_FORM(save_rr), 3, 0x01, L0, 2, 0},
      {VORN_NAMED_FORM(save_ri), 0, 0x01, L0, 7, 0},
      {VORN_NAMED_FORM(save_rr), 0, 0x80, L0, 0, TrapWindowOverflow},
      {VORN_NAMED_FORM(save_ri), 3, 0x04, L0, 3, TrapWindowOverflow},
      {VORN_NAMED_FORM(restore_rr), 7, 0x02, L0, 0, 0},
      {VORN_NAMED_FORM(restore_ri), 2, 0x01, L0, 3, 0},
      {VORN_NAMED_FORM(restore_rr), 7, 0x01, L0, 7, TrapWindowUnderflow},
      {VORN_NAMED_FORM(restore_ri), 5, 0x40, 0, 5, TrapWindowUnderflow},
      {VORN_NAMED_FORM(restore_ri), 5, 0x01, 0, 6, 0}, // the plain restore
  };
  for (const Case &k : cases) {
    const char *name = sparc::instructionForm(k.F.form).name;
    setCwp(k.CwpIn);
    emu__sparcSetWim(cpu(), k.Wim);
    setIcc(cpu(), 0xa);
    setReg(O0, 100);
    setReg(O1, 20);
    setReg(L0, 0xDEADBEEF);
    // The immediate equals the value in O1, so both forms compute 100 + 20 = 120.
    uint32_t w = opWord(k.F.form, k.Rd, O0, immediateForm(k.F.form) ? 20 : O1);
    EXPECT_EQ(run(k.F, w), k.Trap) << name;
    EXPECT_EQ(cwp(), k.CwpOut) << name;
    EXPECT_EQ(icc(cpu()), 0xau) << name;
    if (k.Trap) {
      EXPECT_EQ(reg(L0), 0xDEADBEEFu) << name;
    } else if (k.Rd) {
      EXPECT_EQ(reg(k.Rd), 120u) << name;
    }
  }
}

TEST_F(WindowTest, TheOutsOfTheCallerAreTheInsOfTheCallee) {
  setCwp(4);
  emu__sparcSetWim(cpu(), 0);
  setReg(O0, 0x1234);
  EXPECT_EQ(run(VORN_NAMED_FORM(save_ri), opWord(sparc::FormId::save_ri, O1, O0, 1)), 0u);
  EXPECT_EQ(reg(I0), 0x1234u); // read in the old window
  EXPECT_EQ(reg(O1), 0x1235u); // written in the new one
  // The callee's I1 is the caller's O1, so 0x55 shows up there after RESTORE without a copy.
  setReg(I1, 0x55);
  EXPECT_EQ(run(VORN_NAMED_FORM(restore_rr), opWord(sparc::FormId::restore_rr, L0, I1, 0)), 0u);
  EXPECT_EQ(cwp(), 4u);
  EXPECT_EQ(reg(O1), 0x55u);
  EXPECT_EQ(reg(L0), 0x55u);
}

TEST_F(WindowTest, PsrBitsFourAndThreeKeepTheirValue) {
  cpu()->psr |= 0x18;
  setCwp(1);
  emu__sparcSetWim(cpu(), 0);
  EXPECT_EQ(run(VORN_NAMED_FORM(save_rr), opWord(sparc::FormId::save_rr, 0, 0, 0)), 0u);
  EXPECT_EQ(cpu()->psr & 0x1f, 0x18u);
}

} // namespace
} // namespace window_test

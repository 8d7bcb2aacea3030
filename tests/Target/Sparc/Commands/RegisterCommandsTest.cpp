//===- RegisterCommandsTest.cpp - pregs, pfregs, setPC, setReg, pwin ------===//

#include "CommandFixture.h"

#include "Target/Sparc/SparcRegisters.h"

#include <string>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

using RegisterCommandsTest = CommandTest;

// Tests the commands that show and change registers, using the direct accessors as the other side
// of each check. setReg and setPC are run as commands and read back from the processor; pregs,
// pfregs and pwin print values that the tests stored beforehand. Windowed registers are numbered 0
// to 31 within a window, and window -1 stands for the one the PSR currently selects. Stored values
// are mostly built from the register number, so a swapped column shows in the text.
TEST_F(RegisterCommandsTest, SetRegReachesEveryRegisterFile) {
  struct Case {
    const char *Name;
    uint64_t Value;
    uint32_t (*Read)(cpu_t *);
    uint32_t Expected;
  };
  // Globals are 0 to 7, outs 8 to 15, locals 16 to 23 and ins 24 to 31, so %l3 is 19 and %sp,
  // which is %o6, is 14. The percent sign may be left out in several names. A write to %g0
  // succeeds but still reads as 0, and %y is kept in asr[0].
  const Case cases[] = {
      {"%l3", 5, [](cpu_t *c) { return sparc::getWindowedReg(c, -1, 19); }, 5},
      {"i7", 0x40000100, [](cpu_t *c) { return sparc::getWindowedReg(c, -1, 31); },
       0x40000100},
      {"%sp", 0x4000fff0, [](cpu_t *c) { return sparc::getWindowedReg(c, -1, 14); },
       0x4000fff0},
      {"%g0", 7, [](cpu_t *c) { return sparc::getWindowedReg(c, -1, 0); }, 0},
      {"%wim", 0x2, [](cpu_t *c) { return c->wim; }, 0x2},
      {"wim", 0x4, [](cpu_t *c) { return c->wim; }, 0x4},
      {"tbr", 0x40001000, [](cpu_t *c) { return c->tbr; }, 0x40001000},
      {"%y", 0x1234, [](cpu_t *c) { return c->asr[0]; }, 0x1234},
      {"asr17", 0x77, [](cpu_t *c) { return c->asr[17]; }, 0x77},
      {"%asr20", 0x88, [](cpu_t *c) { return c->asr[20]; }, 0x88},
      {"%f3", 0x3f800000, [](cpu_t *c) { return c->fprs[3]; }, 0x3f800000},
      // Only the low 32 bits of the value count.
      {"%o1", 0x1ffffffffull, [](cpu_t *c) { return sparc::getWindowedReg(c, -1, 9); },
       0xffffffffu},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    auto outcome = run("setReg", {textArg("reg", c.Name),
                                  intArg("value", int64_t(c.Value))});
    EXPECT_EQ(outcome.Status, 0) << Error;
    EXPECT_EQ(c.Read(Cpu), c.Expected);
  }
}

TEST_F(RegisterCommandsTest, SetRegPsrMovesTheWindowAndTheConditionCodes) {
  // Written while window 0 is current, to be looked for again after the PSR write has moved to
  // window 1.
  run("setReg", {textArg("reg", "%l0"), intArg("value", 0x11)});
  auto outcome =
      run("setReg", {textArg("reg", "psr"), intArg("value", 0x00f000a1)});
  EXPECT_EQ(outcome.Status, 0) << Error;
  EXPECT_EQ(Cpu->psr & PsrCwpMask, 1u);
  EXPECT_EQ(sparc::getPsr(Cpu) & PsrIccMask, 0x00f00000u);
  // Window 1's locals are not window 0's.
  EXPECT_NE(sparc::getWindowedReg(Cpu, -1, 16), 0x11u);
  // The value is still in window 0, so the switch changed which registers are seen and moved none
  // of them.
  EXPECT_EQ(sparc::getWindowedReg(Cpu, 0, 16), 0x11u);
}

TEST_F(RegisterCommandsTest, SetRegRefusesNamesOfNoRegister) {
  // The program counters belong to setPC. %l8 and %asr32 are one past their ranges, and f3 needs
  // its percent sign although i7 and wim do not.
  for (const char *name : {"pc", "%npc", "%l8", "f3", "", "%asr32"}) {
    SCOPED_TRACE(name);
    auto outcome = run("setReg", {textArg("reg", name), intArg("value", 1)});
    EXPECT_NE(outcome.Status, 0);
    EXPECT_EQ(Error, "Unknown register");
  }
}

TEST_F(RegisterCommandsTest, PregsPrintsTheCurrentWindowAndTheStateRegisters) {
  // Each value ends in the register number: %fp is register 30 and must print as 0x0000011e. %g0
  // is left out because it reads as 0.
  for (unsigned r = 1; r < 32; ++r)
    sparc::setGpr(Obj, int(r), 0x100 + r);
  // CWP stays 0, so the registers just written remain in the current window. The value sets the
  // zero condition code and the supervisor bit; the leading f5 in the printed %psr is not part of
  // it.
  sparc::setPsrIface(Obj, 0x00400080);
  sparc::setTbr(Obj, 0x40000000);
  sparc::setWim(Obj, 0x02);
  sparc::setAsr(Obj, 0, 0x9);
  sparc::setFsr(Obj, 0x0c000000);
  run("setPC", {intArg("pc", 0x40000010), intArg("npc", 0x40000020)});
  auto outcome = run("pregs");
  ASSERT_EQ(outcome.Status, 0) << Error;
  EXPECT_EQ(outcome.Out,
            "%g0: 0x00000000  %g1: 0x00000101  %g2: 0x00000102  %g3: 0x00000103\n"
            "%g4: 0x00000104  %g5: 0x00000105  %g6: 0x00000106  %g7: 0x00000107\n"
            "%o0: 0x00000108  %o1: 0x00000109  %o2: 0x0000010a  %o3: 0x0000010b\n"
            "%o4: 0x0000010c  %o5: 0x0000010d  %sp: 0x0000010e  %o7: 0x0000010f\n"
            "%l0: 0x00000110  %l1: 0x00000111  %l2: 0x00000112  %l3: 0x00000113\n"
            "%l4: 0x00000114  %l5: 0x00000115  %l6: 0x00000116  %l7: 0x00000117\n"
            "%i0: 0x00000118  %i1: 0x00000119  %i2: 0x0000011a  %i3: 0x0000011b\n"
            "%i4: 0x0000011c  %i5: 0x0000011d  %fp: 0x0000011e  %i7: 0x0000011f\n"
            "\n"
            "%psr: 0xf5400080 %tbr: 0x40000000 %wim: 0x00000002 %y: 0x00000009\n"
            "%fsr: 0x0c000000\n"
            "\n"
            "%pc: 0x40000010 %npc: 0x40000020\n");
}

TEST_F(RegisterCommandsTest, SetPCWithoutNpcFollowsWithTheNextWord) {
  auto outcome = run("setPC", {intArg("pc", 0x40000400)});
  EXPECT_EQ(outcome.Status, 0) << Error;
  EXPECT_EQ(sparc::getPc(Obj), 0x40000400u);
  EXPECT_EQ(sparc::getNPc(Obj), 0x40000404u);
  // A given npc is taken as it is, even when it lies before pc.
  run("setPC", {intArg("pc", 0x40000800), intArg("npc", 0x40000100)});
  EXPECT_EQ(sparc::getPc(Obj), 0x40000800u);
  EXPECT_EQ(sparc::getNPc(Obj), 0x40000100u);
}

TEST_F(RegisterCommandsTest, PfregsPrintsRawWordsFourALine) {
  for (unsigned f = 0; f < 32; ++f)
    Cpu->fprs[f] = 0xa0000000u + f;
  auto outcome = run("pfregs");
  ASSERT_EQ(outcome.Status, 0) << Error;
  std::vector<std::string> lines = linesOf(outcome.Out);
  // 32 registers at four a line make eight lines, so the last one starts at %f28 with 0xa000001c.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0],
            "%f0: 0xa0000000  %f1: 0xa0000001  %f2: 0xa0000002  %f3: 0xa0000003");
  EXPECT_EQ(lines[7],
            "%f28: 0xa000001c  %f29: 0xa000001d  %f30: 0xa000001e  %f31: 0xa000001f");
}

TEST_F(RegisterCommandsTest, PwinShowsOneWindowAndWhetherWimMarksIt) {
  sparc::setPsrIface(Obj, 0x00000082); // CWP 2
  // Bit n of %wim marks window n, so window 5 gives 0x20.
  sparc::setWim(Obj, 1u << 5);
  sparc::setWindowedReg(Obj, 5, 16, 0xcafe); // %l0 of window 5
  // The same register gets another value in window 2, so the output shows which window was read.
  sparc::setWindowedReg(Obj, 2, 16, 0xbeef);

  auto shown = run("pwin", {intArg("win", 5)});
  ASSERT_EQ(shown.Status, 0) << Error;
  std::vector<std::string> lines = linesOf(shown.Out);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "Current window (cwp): 2");
  EXPECT_EQ(lines[1], "Displayed window: 5");
  EXPECT_EQ(lines[2], "%wim: 0x00000020 (invalid)");
  EXPECT_EQ(lines[7].substr(0, 15), "%l0: 0x0000cafe");

  auto current = run("pwin");
  ASSERT_EQ(current.Status, 0) << Error;
  lines = linesOf(current.Out);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], "Displayed window: 2");
  // The mask is printed the same, but window 2 has no bit in it and so counts as valid.
  EXPECT_EQ(lines[2], "%wim: 0x00000020 (valid)");
  EXPECT_EQ(lines[7].substr(0, 15), "%l0: 0x0000beef");
  // An explicit -1 means the current window, just like leaving win out.
  EXPECT_EQ(run("pwin", {intArg("win", -1)}).Out, current.Out);
}

TEST_F(RegisterCommandsTest, PwinRefusesWindowsOutsideTheFile) {
  // The file has windows 0 to 7. 8 is the first past the end, and -2 the first refused below,
  // since -1 has its own meaning.
  for (int64_t win : {8, 9, -2, 1000}) {
    SCOPED_TRACE(win);
    auto outcome = run("pwin", {intArg("win", win)});
    EXPECT_NE(outcome.Status, 0);
    EXPECT_EQ(Error, "Invalid register window.");
    EXPECT_EQ(outcome.Out, "");
  }
  // The highest window is still accepted, which fixes the limit between 7 and 8.
  EXPECT_EQ(run("pwin", {intArg("win", 7)}).Status, 0) << Error;
}

} // namespace

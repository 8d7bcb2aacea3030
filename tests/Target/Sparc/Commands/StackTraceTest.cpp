//===- StackTraceTest.cpp - stacktrace over windows and a stack in RAM ----===//
//
// main (window 3) calls f1 at 0x40000010, f1 (window 2) calls f2 at
// 0x40000110, f2 (window 1) calls f3 at 0x40000210; f3 (window 0) runs at
// 0x40000308 and may call the leaf g at 0x40000310.
//
//===----------------------------------------------------------------------===//

#include "CommandFixture.h"

#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcRegisters.h"

#include <sstream>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

// Indices as setWindowedReg takes them: %o6, %o7, %i6 and %i7. The outs of a window are the ins of
// the window below it, so a caller's stack pointer and its callee's frame pointer are one
// register.
constexpr unsigned Sp = 14, O7 = 15, Fp = 30, I7 = 31;
constexpr uint32_t Nop = 0x01000000, Save = 0x9de3bfa0;

// The top two bits 01 mark a call and the low 30 bits hold the distance in words. From 0x40000010
// to 0x40000100 the distance is 0xf0 bytes, or 0x3c words, which gives 0x4000003c. The unsigned
// subtraction wraps for a backward call, and its low 30 bits are still the right displacement.
uint32_t callWord(uint32_t at, uint32_t target) {
  return 0x40000000u | (((target - at) >> 2) & 0x3fffffffu);
}

// The columns stay text, so that the tests also pin the prefix and the number of digits: eight for
// a virtual address, nine for a physical one.
struct Row {
  std::string Frame, Sp, Fp, Va, Pa, Text;
};

// Starts at the third line, because the titles and the ruled line come first.
std::vector<Row> rowsOf(const std::string &out) {
  std::vector<Row> rows;
  std::vector<std::string> lines = linesOf(out);
  for (size_t i = 2; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    Row r;
    // The digit test is needed besides the five reads: "Stack trace stopped after 1024 frames" has
    // enough words to fill all five columns, and is dropped because "Stack" is no number.
    if (!(in >> r.Frame >> r.Sp >> r.Fp >> r.Va >> r.Pa) ||
        r.Frame.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::getline(in, r.Text);
    // What is left after the fifth column starts with the separating blanks. With nothing but
    // blanks the search gives npos, and the erase empties the text.
    r.Text.erase(0, r.Text.find_first_not_of(' '));
    rows.push_back(r);
  }
  return rows;
}

class StackTraceTest : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    Memory.at(0x40000000) = Save;
    Memory.at(0x40000010) = callWord(0x40000010, 0x40000100);
    Memory.at(0x40000110) = callWord(0x40000110, 0x40000200);
    Memory.at(0x40000210) = callWord(0x40000210, 0x40000300);
    Memory.at(0x40000308) = Nop;
    Memory.at(0x40000310) = callWord(0x40000310, 0x40000400);
    Memory.at(0x40000404) = Nop;
    sparc::setPsrIface(Obj, 0x00000080); // CWP 0
    sparc::setWim(Obj, 0);
    // Each %i7 is the address of the call that entered the window's function. Window 3 is given
    // 0x40000000, which holds a save and not a call, and the tests expect no row for it.
    window(3, 0x4000f800, 0x40000000);
    window(2, 0x4000f000, 0x40000010);
    window(1, 0x4000ef00, 0x40000110);
    window(0, 0x4000ee00, 0x40000210);
    // Window 0 has no callee whose ins would supply its outs, so its stack pointer is set by
    // itself. A zero %o7 names no call; the leaf test replaces it.
    sparc::setWindowedReg(Obj, 0, Sp, 0x4000ed00);
    sparc::setWindowedReg(Obj, 0, O7, 0);
    sparc::setPc(Obj, 0x40000308);
  }
  void window(unsigned w, uint32_t fp, uint32_t i7) {
    sparc::setWindowedReg(Obj, int(w), Fp, fp);
    sparc::setWindowedReg(Obj, int(w), I7, i7);
  }
};

// Row 0 comes from the PC. Row n above 0 shows the call found in %i7 of window n - 1, hence "(cwp
// 0)" on row 1, and each row's frame pointer is the next row's stack pointer.
TEST_F(StackTraceTest, FollowsAThreeDeepChainThroughTheWindows) {
  auto outcome = run("stacktrace");
  ASSERT_EQ(outcome.Status, 0) << Error;
  std::vector<std::string> lines = linesOf(outcome.Out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 5), "Frame");
  EXPECT_NE(lines[0].find("Stack Pointer Frame Pointer Virtual Address "
                          "Physical Address Disassembly"),
            std::string::npos);
  EXPECT_EQ(lines[1].find_first_not_of("- "), std::string::npos);
  std::vector<Row> rows = rowsOf(outcome.Out);
  ASSERT_EQ(rows.size(), 4u) << outcome.Out;
  const Row expected[] = {
      {"0", "0x4000ed00", "0x4000ee00", "0x40000308", "0x040000308",
       "sethi 0, %g0 (current instruction)"},
      {"1", "0x4000ee00", "0x4000ef00", "0x40000210", "0x040000210", "(cwp 0)"},
      {"2", "0x4000ef00", "0x4000f000", "0x40000110", "0x040000110", "(cwp 1)"},
      {"3", "0x4000f000", "0x4000f800", "0x40000010", "0x040000010", "(cwp 2)"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].Frame, expected[i].Frame);
    EXPECT_EQ(rows[i].Sp, expected[i].Sp);
    EXPECT_EQ(rows[i].Fp, expected[i].Fp);
    EXPECT_EQ(rows[i].Va, expected[i].Va);
    EXPECT_EQ(rows[i].Pa, expected[i].Pa);
    const std::string &suffix = expected[i].Text;
    // Has to stop the test here: with a text shorter than the suffix, the unsigned subtraction
    // below would wrap and substr would throw.
    ASSERT_GE(rows[i].Text.size(), suffix.size());
    EXPECT_EQ(rows[i].Text.substr(rows[i].Text.size() - suffix.size()), suffix);
    if (i > 0) {
      EXPECT_EQ(rows[i].Text.substr(0, 4), "call");
    }
  }
}

// The PC is now in g, which has no window of its own, and %o7 of window 0 holds the call at
// 0x40000310. That call becomes row 1 and the call at 0x40000210 moves from row 1 to row 2, so
// there are five rows instead of four.
TEST_F(StackTraceTest, ALeafCallShowsAsItsOwnFrame) {
  sparc::setWindowedReg(Obj, 0, O7, 0x40000310);
  sparc::setPc(Obj, 0x40000404);
  std::vector<Row> rows = rowsOf(run("stacktrace").Out);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1].Frame, "1");
  EXPECT_EQ(rows[1].Va, "0x40000310");
  EXPECT_NE(rows[1].Text.find("(invoking leaf)"), std::string::npos);
  EXPECT_EQ(rows[2].Frame, "2");
  EXPECT_EQ(rows[2].Va, "0x40000210");
}

TEST_F(StackTraceTest, AnInvalidWindowContinuesOnTheStackInMemory) {
  // Window 2 was spilled: f1's frame and main's return address are in RAM.
  sparc::setWim(Obj, 1u << 2);
  // A spilled window is saved at its stack pointer, the eight locals first and then the ins, so
  // %i6 is at 32 + 6 * 4 = 56 and %i7 at 60. The three words give row 3 its stack pointer, frame
  // pointer and call address, in this order.
  Memory.at(0x4000ef00 + 56) = 0x4000f000;
  Memory.at(0x4000f000 + 56) = 0x4000f800;
  Memory.at(0x4000f000 + 60) = 0x40000010;
  std::vector<Row> rows = rowsOf(run("stacktrace").Out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2].Text.substr(rows[2].Text.size() - 7), "(cwp 1)");
  EXPECT_EQ(rows[3].Frame, "3");
  EXPECT_EQ(rows[3].Sp, "0x4000f000");
  EXPECT_EQ(rows[3].Fp, "0x4000f800");
  EXPECT_EQ(rows[3].Va, "0x40000010");
  // A row taken from memory belongs to no window, so it names none.
  EXPECT_EQ(rows[3].Text.find("(cwp"), std::string::npos);
}

TEST_F(StackTraceTest, AnEndlessStackStopsAtTheFrameLimit) {
  sparc::setWim(Obj, 1u << 1);
  // Frames 8 bytes apart, each pointing at the next, all with a call.
  uint32_t frame = 0x40001000;
  // With window 1 invalid, the walk leaves the registers after window 0. The pairs at offsets 56
  // and 60 fill 8 bytes, so frames this close do not overlap, and 3000 of them are well over the
  // limit.
  window(0, frame, 0x40000210);
  for (unsigned k = 0; k < 3000; ++k) {
    Memory.at(frame + 8 * k + 56) = frame + 8 * (k + 1);
    Memory.at(frame + 8 * k + 60) = 0x40000010;
  }
  auto outcome = run("stacktrace");
  ASSERT_EQ(outcome.Status, 0) << Error;
  std::vector<std::string> lines = linesOf(outcome.Out);
  // Two heading lines, 1024 frames and the closing message make 1027 lines. Frames count from 0,
  // so the last one is 1023.
  ASSERT_EQ(lines.size(), 2 + sparc::MaxStackFrames + 1);
  EXPECT_EQ(lines.back(), "Stack trace stopped after 1024 frames");
  EXPECT_EQ(rowsOf(outcome.Out).back().Frame, "1023");
}

TEST_F(StackTraceTest, AnUnreadablePcFailsBeforePrinting) {
  sparc::setPc(Obj, 0x80000000);
  auto outcome = run("stacktrace");
  EXPECT_NE(outcome.Status, 0);
  EXPECT_EQ(Error, "Could not read from cpu.pc = 80000000");
  // The PC is tested before the headings are written, so a failure leaves no half table behind.
  EXPECT_EQ(outcome.Out, "");
}

} // namespace

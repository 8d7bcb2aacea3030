//===- MatcherModelTest.cpp - Stopping a processor on a serial line -------===//
//
// Recording serial ends stand for the UART and the console: the UART's
// output enters the matcher's "SerialIface" and leaves through "out"; the
// console's input enters "UartIface" and leaves through "in". A counting
// processor is the time source that a match stops.
//
//===----------------------------------------------------------------------===//

#include "../CountingCpuSupport.h"
#include "../EventTestSupport.h"
#include "../ModelCommandSupport.h"
#include "../ObjsysTestSupport.h"
#include "../SerialEndSupport.h"

#include "vorn/Clock.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/SerialIface.h"
#include "vorn/StringBreakpointIface.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;
using vorn::serialtest::seen;
using namespace vorn::modeltest;

namespace {


// Checks that the matcher passes bytes on in both directions, compares the UART's completed lines
// with its patterns and stops the processor on a match. The fixture places the matcher between
// uart0 and console0, which record what reaches them in the list that seen returns, and makes cpu0
// its time source. A stop shows up in the processor's Exits once the current instruction
// completes; print does that after its last byte, while tests that check the timing write the
// bytes themselves.
class MatcherTest : public objsys_test::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The list of recorded bytes is shared by all tests, so what an earlier one left has to go
    // before new traffic is compared.
    seen().clear();
    matchermodel::registerMatcher();
    cputest::registerCountingCpu();
    ASSERT_NE(nullptr, serialtest::registerSerialEnd());
    Uart = vorn_createObject("TestSerialEnd", "uart0", nullptr);
    Console = vorn_createObject("TestSerialEnd", "console0", nullptr);
    CpuObj = vorn_createObject("CountingCpu", "cpu0", nullptr);
    Matcher = vorn_createObject("SerialMatcher", "match0", nullptr);
    ASSERT_TRUE(Uart && Console && CpuObj && Matcher);
    vorn_setTimeSource(Matcher, CpuObj);
    ASSERT_EQ(0, vorn_connect(Matcher, "out", Console, "SerialIface"));
    ASSERT_EQ(0, vorn_connect(Matcher, "in", Uart, "SerialIface"));
  }
  cputest::CountingCpu *cpu() { return cputest::counting(CpuObj); }
  vorn_SerialIface *fromUartIface() {
    return static_cast<vorn_SerialIface *>(
        vorn_getInterface(Matcher, "SerialIface", 0));
  }
  vorn_StringBreakpointIface *patterns() {
    return static_cast<vorn_StringBreakpointIface *>(
        vorn_getInterface(Matcher, "BreakpointIface", 0));
  }
  /// The UART prints \p text; then the current instruction completes.
  void print(const std::string &text) {
    for (char c : text)
      fromUartIface()->write(Matcher, uint8_t(c));
    cpu()->finishInstruction();
  }
  // Returns the status of the command, 0 for success; a refused pattern leaves its message in
  // error.
  int add(const char *regex, std::string *error = nullptr) {
    return invoke(Matcher, "add-breakpoint", {stringArg("regex", regex)},
                  error);
  }
  std::string listed() {
    // The list goes to the console stream, which is standard output.
    testing::internal::CaptureStdout();
    invoke(Matcher, "list-breakpoints", {});
    // Text still buffered in the stream would miss the capture and turn up in a later one.
    outs().flush();
    return testing::internal::GetCapturedStdout();
  }
  size_t stops() { return cpu()->Exits.size(); }

  eventtest::LogCapture Log;
  vorn_Object *Uart = nullptr, *Console = nullptr, *CpuObj = nullptr;
  vorn_Object *Matcher = nullptr;
};

TEST_F(MatcherTest, BytesPassThroughBothWaysAndOnlyUartOutputIsMatched) {
  ASSERT_EQ(0, add("hi"));
  print("hi");
  auto *toUart = static_cast<vorn_SerialIface *>(
      vorn_getInterface(Matcher, "UartIface", 0));
  // This input contains a whole line equal to the pattern, so it would cause a stop if the matcher
  // looked at this direction.
  for (char c : std::string("hi\n"))
    toUart->write(Matcher, uint8_t(c));
  toUart->cts(Matcher);
  fromUartIface()->cts(Matcher);
  cpu()->finishInstruction();
  EXPECT_EQ(std::vector<std::string>({"console0:h", "console0:i", "uart0:h",
                                      "uart0:i", "uart0:\n", "uart0:cts",
                                      "console0:cts"}),
            seen());
  EXPECT_EQ(0u, stops()); // input towards the UART is never matched
  // The UART's own "hi" is still waiting for its line end; the line feed completes it and brings
  // the single stop.
  print("\n");
  EXPECT_EQ(1u, stops());
}

TEST_F(MatcherTest, WholeCompletedLinesAreMatched) {
  ASSERT_EQ(0, add("abc"));
  ASSERT_EQ(0, add("x.*"));
  // Control and non-ASCII bytes are left out of the collected line, so "ab", a carriage return, a
  // tab and "c" count as "abc". The literal after \x80 is split because b and c would otherwise be
  // read as further hexadecimal digits. The unended text has to be the last case: it stays
  // collected and would become the start of the next line.
  struct Case {
    const char *Text;
    size_t Stops;
  } cases[] = {
      {"abc\n", 1},     {"xyz\n", 1},       {"abcd\n", 0},
      {"zabc\n", 0},    {"ab\r\tc\n", 1},   {"a\x7f\x80" "bc\n", 1},
      {"abc", 0}, // never ended by a line feed
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    cpu()->Exits.clear();
    print(c.Text);
    EXPECT_EQ(c.Stops, stops());
    if (c.Stops) {
      EXPECT_EQ(voCER_Break, cpu()->Exits[0]);
    }
  }
  // Three of the cases reduce to "abc" and one is "xyz". The message holds the line that matched,
  // not the pattern: "xyz" was found by "x.*".
  EXPECT_EQ(4u, Log.count(voLL_Info, "Breakpoint was hit: abc") +
                    Log.count(voLL_Info, "Breakpoint was hit: xyz"));
}

TEST_F(MatcherTest, TheStopComesAfterTheInstructionThatEndedTheLine) {
  ASSERT_EQ(0, add("DONE"));
  for (char c : std::string("DONE\n"))
    fromUartIface()->write(Matcher, uint8_t(c));
  EXPECT_EQ(0u, stops());
  cpu()->finishInstruction();
  EXPECT_EQ(1u, stops());
}

TEST_F(MatcherTest, ListingAndDeletingRenumbers) {
  Log.clear();
  EXPECT_EQ("", listed());
  EXPECT_EQ(1u, Log.count(voLL_Info, "Breakpoint list is empty."));
  // Without an index the command deletes all patterns; on an empty list it just logs the message
  // again and still succeeds.
  EXPECT_EQ(0, invoke(Matcher, "delete-breakpoint", {}));
  EXPECT_EQ(2u, Log.count(voLL_Info, "Breakpoint list is empty."));
  ASSERT_EQ(0, add("one"));
  ASSERT_EQ(0, add("two"));
  ASSERT_EQ(0, add("")); // ignored
  ASSERT_EQ(0, add("three"));
  EXPECT_EQ("Breakpoint list:\n0 : one\n1 : two\n2 : three\n", listed());
  EXPECT_EQ(0, invoke(Matcher, "delete-breakpoint", {intArg("index", 0)}));
  EXPECT_EQ("Breakpoint list:\n0 : two\n1 : three\n", listed());
  // Two patterns are left, numbered 0 and 1, so 2 is the first index out of range. This is only
  // logged; the status remains 0.
  EXPECT_EQ(0, invoke(Matcher, "delete-breakpoint", {intArg("index", 2)}));
  EXPECT_EQ(1u, Log.count(voLL_Info, "Breakpoint index is out of bounds"));
  print("one\n");
  EXPECT_EQ(0u, stops());
  print("three\n");
  EXPECT_EQ(1u, stops());
  EXPECT_EQ(0, invoke(Matcher, "delete-breakpoint", {}));
  print("two\n");
  EXPECT_EQ(1u, stops());
  // Lines are still collected and cleared without patterns.
  print("tw");
  ASSERT_EQ(0, add("two"));
  print("o\n");
  EXPECT_EQ(2u, stops());
  // A second match shows that the line was cleared at the line feed; otherwise the collected text
  // would now be "twotwo".
  print("two\n");
  EXPECT_EQ(3u, stops());
}

TEST_F(MatcherTest, AnInvalidPatternIsAClearErrorAndIsNotKept) {
  ASSERT_EQ(0, add("ok"));
  std::string error;
  EXPECT_NE(0, add("(unclosed", &error));
  // Only the beginning of the message is fixed. The reason that follows may be worded in different
  // ways, so the next check merely asks that there is one.
  EXPECT_EQ(0u, error.find("invalid pattern '(unclosed': ")) << error;
  EXPECT_GT(error.size(), std::string("invalid pattern '(unclosed': ").size());
  // The list and the expression in force are as before, and later patterns
  // still compile.
  EXPECT_EQ("Breakpoint list:\n0 : ok\n", listed());
  ASSERT_EQ(0, add("fine"));
  print("fine\n");
  EXPECT_EQ(1u, stops());
  // Through the interface the error is logged.
  Log.clear();
  patterns()->addBreakpoint(Matcher, "[z-a]");
  ASSERT_EQ(1u, Log.entries().size());
  EXPECT_EQ(voLL_Error, Log.entries()[0].Level);
  EXPECT_EQ("Breakpoint list:\n0 : ok\n1 : fine\n", listed());
}

TEST_F(MatcherTest, ATimeSourceWithoutAProcessorOnlyLogsTheHit) {
  clockmodel::registerClock();
  vorn_Object *clk = vorn_createObject("Clock", "clk", nullptr);
  ASSERT_NE(nullptr, clk);
  // Replaces the processor as time source, so cpu0 must see no stop although the line matches.
  vorn_setTimeSource(Matcher, clk);
  ASSERT_EQ(0, add("hit"));
  for (char c : std::string("hit\n"))
    fromUartIface()->write(Matcher, uint8_t(c));
  auto *clock =
      static_cast<vorn_ClockIface *>(vorn_getInterface(clk, "ClockIface", 0));
  // The hit is looked for only after the clock has advanced, which gives events posted by the
  // match the chance to run.
  clock->advanceCycles(clk, 10);
  EXPECT_EQ(1u, Log.count(voLL_Info, "Breakpoint was hit: hit"));
  EXPECT_EQ(0u, stops());
}

} // namespace

//===- UartBreakCommandsTest.cpp - break-uart, -list and -delete ----------===//
//
// The commands on a UART whose line runs to a recording console, with a
// counting processor as the time source that a matching line stops.
//
//===----------------------------------------------------------------------===//

#include "UartCommandsTestSupport.h"

#include "vorn/CpuIface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cmdtest;
using namespace vorn::uarttest;

namespace {

class UartBreakCommandsTest : public UartLineTest {
protected:
  CommandOutcome breakOn(const char *regex, vorn_Object *uart = nullptr) {
    return run("break-uart", {uartArg(uart), textArg("regex", regex)});
  }
  std::string listing() { return run("break-uart-list", {uartArg()}).Out; }
};

TEST_F(UartBreakCommandsTest, AMatcherIsPutBetweenTheUartAndItsReceiver) {
  CommandOutcome r = breakOn("DONE");
  ASSERT_EQ(r.Status, 0) << Interp.getErrorMessage();
  vorn_Object *matcher = vorn_objectForName("uart0_console00");
  ASSERT_NE(matcher, nullptr);
  EXPECT_EQ(vorn_classForObject(matcher), vorn_classForName("SerialMatcher"));
  EXPECT_EQ(tx().Obj, matcher);
  EXPECT_EQ(tx().Iface, vorn_getInterface(matcher, "SerialIface", 0));
  EXPECT_EQ(outOf(matcher).Obj, Console);
  EXPECT_EQ(outOf(matcher).Iface, vorn_getInterface(Console, "SerialIface", 0));
  EXPECT_EQ(matcher->TimeSource, Uart->TimeSource);
  EXPECT_EQ(listing(), "Breakpoint list:\n0 : DONE\n");
}

TEST_F(UartBreakCommandsTest, AMatchingLineStopsTheTimeSourceProcessor) {
  ASSERT_EQ(breakOn("DO.E").Status, 0);
  transmit("first\n");
  EXPECT_TRUE(cputest::counting(Cpu)->Exits.empty());
  transmit("DONE\n");
  EXPECT_EQ(cputest::counting(Cpu)->Exits,
            std::vector<vorn_CpuExitReason>{voCER_Break});
  EXPECT_EQ(consoleText(), "first\nDONE\n") << "every byte still arrives";
}

TEST_F(UartBreakCommandsTest, ASecondBreakAddsToTheSameMatcher) {
  ASSERT_EQ(breakOn("DONE").Status, 0);
  ASSERT_EQ(breakOn("FAIL.*").Status, 0);
  EXPECT_EQ(vorn_objectForName("uart0_uart0_console000"), nullptr);
  EXPECT_EQ(outOf(tx().Obj).Obj, Console);
  EXPECT_EQ(listing(), "Breakpoint list:\n0 : DONE\n1 : FAIL.*\n");
}

TEST_F(UartBreakCommandsTest, DeleteRemovesOneOrEveryExpression) {
  for (const char *regex : {"a", "b", "c"})
    ASSERT_EQ(breakOn(regex).Status, 0);
  EXPECT_EQ(run("break-uart-delete", {uartArg(), intArg("index", 1)}).Status,
            0);
  EXPECT_EQ(listing(), "Breakpoint list:\n0 : a\n1 : c\n");
  // An index beyond the list is the matcher's to report; nothing goes.
  CommandOutcome beyond =
      run("break-uart-delete", {uartArg(), intArg("index", 2)});
  EXPECT_EQ(beyond.Status, 0);
  EXPECT_NE(beyond.Out.find("Breakpoint index is out of bounds"),
            std::string::npos)
      << beyond.Out;
  EXPECT_EQ(listing(), "Breakpoint list:\n0 : a\n1 : c\n");
  EXPECT_EQ(run("break-uart-delete", {uartArg()}).Status, 0);
  std::string empty = listing();
  EXPECT_NE(empty.find("Breakpoint list is empty."), std::string::npos) << empty;
  EXPECT_EQ(empty.find("Breakpoint list:"), std::string::npos) << empty;
  ASSERT_EQ(breakOn("again").Status, 0);
  EXPECT_EQ(listing(), "Breakpoint list:\n0 : again\n");
}

TEST_F(UartBreakCommandsTest, ListAndDeleteNeedAMatcherOnTheLine) {
  for (const char *command : {"break-uart-list", "break-uart-delete"}) {
    SCOPED_TRACE(command);
    CommandOutcome r = run(command, {uartArg()});
    EXPECT_EQ(r.Status, -1);
    EXPECT_EQ(Interp.getErrorMessage(), "Uart doesn't have any breakpoints");
    // An object without "tx" has no matcher either.
    r = run(command, {uartArg(Console)});
    EXPECT_EQ(r.Status, -1);
    EXPECT_EQ(Interp.getErrorMessage(), "Uart doesn't have any breakpoints");
  }
}

TEST_F(UartBreakCommandsTest, RefusedBreaksChangeNothing) {
  ASSERT_NE(vorn_createObject("TestSerialEnd", "uart0_console00", nullptr),
            nullptr);
  struct Case {
    vorn_Object *Uart;
    const char *Regex;
    const char *Error;
  } cases[] = {
      {nullptr, "(", "invalid pattern '(': "},
      {nullptr, "", "invalid pattern '': it is empty"},
      {Console, "DONE", "'console0' has no serial output \"tx\""},
      {nullptr, "DONE", "Cannot create object uart0_console00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Error);
    CommandOutcome r = breakOn(c.Regex, c.Uart);
    EXPECT_EQ(r.Status, -1);
    EXPECT_EQ(Interp.getErrorMessage().rfind(c.Error, 0), 0u)
        << Interp.getErrorMessage();
    EXPECT_EQ(tx().Obj, Console);
  }
  std::vector<std::string> names = objectNames();
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string &n) {
                            return n.find("console00") != std::string::npos;
                          }),
            1);
}

TEST_F(UartBreakCommandsTest, AnUnconnectedUartGetsAMatcherWithoutOutput) {
  vorn_Object *lone = vorn_createObject("TestUart", "uart1", nullptr);
  ASSERT_NE(lone, nullptr);
  ASSERT_EQ(breakOn("x", lone).Status, 0);
  vorn_Object *matcher = vorn_objectForName("uart1_0");
  ASSERT_NE(matcher, nullptr);
  EXPECT_EQ(reinterpret_cast<TestUart *>(lone)->Tx.Obj, matcher);
  EXPECT_EQ(outOf(matcher).Obj, nullptr);
}

TEST_F(UartBreakCommandsTest, AliasesNameTheSameCommands) {
  for (auto [alias, name] :
       {std::pair{"uart-break", "break-uart"}, {"break-print", "break-uart-list"},
        {"break-delete", "break-uart-delete"}})
    EXPECT_EQ(cl::Command::findCommand(alias), cl::Command::findCommand(name))
        << alias;
}

} // namespace

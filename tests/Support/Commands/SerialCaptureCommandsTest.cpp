//===- SerialCaptureCommandsTest.cpp - serial-log-to-pcap and its stop ----===//
//
// The commands on a UART whose line runs to a recording console; the
// captures are written into a fresh directory per test.
//
//===----------------------------------------------------------------------===//

#include "../LogRecorder.h"
#include "../TempDir.h"
#include "UartCommandsTestSupport.h"

#include "vorn/Logging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cmdtest;
using namespace vorn::uarttest;

namespace {

// Drives the capture commands against a UART whose transmit line ends at a console that records
// text. A test follows the line from tx() through outOf() to see which object sits where, sends
// text with transmit(), and compares what the console and the capture file received. The fixture
// collects log messages in Log while a test runs, so warnings can be checked too. Captures are
// read back after stop(), once the logger has finished with the file.
class SerialCaptureCommandsTest : public UartLineTest {
protected:
  void SetUp() override {
    UartLineTest::SetUp();
    // The hook is installed after the base setup, so messages logged by that setup do not count in
    // Log; a test may therefore demand an exact number of messages.
    vorn_logSetAdvancedFunc(test::record, &Log);
  }
  void TearDown() override {
    // The logging hook holds the address of Log, a member of this fixture, so it has to be removed
    // before the fixture is destroyed.
    vorn_logSetAdvancedFunc(nullptr, nullptr);
    UartLineTest::TearDown();
  }

  CommandOutcome start(const std::string &file) {
    return run("serial-log-to-pcap",
               {uartArg(), pathArg("file", file.c_str())});
  }
  CommandOutcome stop() { return run("serial-stop-logging-to-pcap", {uartArg()}); }

  static std::string content(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened gives an empty string here, not a test failure. Binary mode
    // keeps the bytes as they are on disk.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool logged(const std::string &text) const {
    for (const test::Message &m : Log)
      if (m.Text.find(text) != std::string::npos)
        return true;
    return false;
  }

  test::TempDir Dir;
  std::vector<test::Message> Log;
};

/// The block type of a PCAPNG section header block, in either byte order.
bool startsAsPcapng(const std::string &bytes) {
  // The four bytes read the same forwards and backwards, which is why no byte order has to be
  // known first.
  return bytes.size() >= 4 && bytes.compare(0, 4, "\x0a\x0d\x0d\x0a", 4) == 0;
}

TEST_F(SerialCaptureCommandsTest, ALoggerIsInsertedAndStartedOnTheFile) {
  std::string file = Dir / "uart0.pcapng";
  CommandOutcome r = start(file);
  ASSERT_EQ(r.Status, 0) << Interp.getErrorMessage();
  vorn_Object *logger = vorn_objectForName("uart0_logger");
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(vorn_classForObject(logger), vorn_classForName("PcapLogger"));
  EXPECT_EQ(tx().Obj, logger);
  // The object alone does not settle the link: the line must also be bound to the logger's own
  // SerialIface at port 0, or transmitted characters would go to another entry point.
  EXPECT_EQ(tx().Iface, vorn_getInterface(logger, "SerialIface", 0));
  EXPECT_EQ(outOf(logger).Obj, Console);
  EXPECT_EQ(logger->TimeSource, Uart->TimeSource);
  EXPECT_EQ(vorn_getValueUnsigned(logger, "loggingIsActive", 0), 1u);

  transmit("hello\n");
  EXPECT_EQ(consoleText(), "hello\n");
  EXPECT_EQ(stop().Status, 0);
  // The logger stays in the line after a stop and merely turns inactive, so the pointer fetched
  // before is still used here.
  EXPECT_EQ(vorn_getValueUnsigned(logger, "loggingIsActive", 0), 0u);
  std::string bytes = content(file);
  EXPECT_TRUE(startsAsPcapng(bytes));
  EXPECT_NE(bytes.find("hello"), std::string::npos);
}

TEST_F(SerialCaptureCommandsTest, AStoppedLoggerRestartsOnAnotherFile) {
  ASSERT_EQ(start(Dir / "first.pcapng").Status, 0);
  ASSERT_EQ(stop().Status, 0);
  vorn_Object *logger = vorn_objectForName("uart0_logger");
  ASSERT_EQ(start(Dir / "second.pcapng").Status, 0);
  // The same pointer under the same name shows that the second start reused the stopped logger;
  // with its output still at the console, the chain has kept its length.
  EXPECT_EQ(vorn_objectForName("uart0_logger"), logger);
  EXPECT_EQ(tx().Obj, logger);
  EXPECT_EQ(outOf(logger).Obj, Console) << "no second logger in between";
  transmit("two\n");
  ASSERT_EQ(stop().Status, 0);
  EXPECT_NE(content(Dir / "second.pcapng").find("two"), std::string::npos);
  // Text sent after the restart belongs to the second file alone, so the first capture is closed
  // off by its stop and not continued.
  EXPECT_EQ(content(Dir / "first.pcapng").find("two"), std::string::npos);
}

TEST_F(SerialCaptureCommandsTest, StoppingWithoutALoggerOnlyWarns) {
  CommandOutcome r = stop();
  EXPECT_EQ(r.Status, 0);
  // An assertion, not an expectation, because the next lines index Log[0].
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].Level, voLL_Warning);
  EXPECT_EQ(Log[0].Text, "PCAP logging was not set");
  EXPECT_EQ(tx().Obj, Console);
}

TEST_F(SerialCaptureCommandsTest, AFileThatCannotBeOpenedLeavesTheLineAlone) {
  // The directory "missing" is never created, so opening a file inside it fails.
  std::string file = Dir / "missing/uart0.pcapng";
  CommandOutcome r = start(file);
  EXPECT_EQ(r.Status, -1);
  EXPECT_EQ(Interp.getErrorMessage(),
            "Could not open '" + file + "' for writing");
  // A failed start must leave nothing behind: no logger object, and the UART still bound to the
  // console through the same interface as before.
  EXPECT_EQ(vorn_objectForName("uart0_logger"), nullptr);
  EXPECT_EQ(tx().Obj, Console);
  EXPECT_EQ(tx().Iface, vorn_getInterface(Console, "SerialIface", 0));
  transmit("still\n");
  EXPECT_EQ(consoleText(), "still\n");
}

TEST_F(SerialCaptureCommandsTest, ObjectsThatCannotBeInsertedAreRefused) {
  // Takes the name the command wants for its logger, with an object of another class, so that
  // creating the logger fails.
  ASSERT_NE(vorn_createObject("TestSerialEnd", "uart0_logger", nullptr),
            nullptr);
  CommandOutcome r = start(Dir / "x.pcapng");
  EXPECT_EQ(r.Status, -1);
  EXPECT_EQ(Interp.getErrorMessage(), "Cannot create object uart0_logger");
  EXPECT_EQ(tx().Obj, Console);

  // Here the console is passed as the device; it has no "tx" to put a logger into.
  r = run("serial-log-to-pcap",
          {uartArg(Console), pathArg("file", (Dir / "y.pcapng").c_str())});
  EXPECT_EQ(r.Status, -1);
  EXPECT_EQ(Interp.getErrorMessage(), "'console0' has no serial output \"tx\"");
  // Both refusals have to come before the capture file is opened, or an empty file would remain.
  EXPECT_FALSE(std::filesystem::exists(Dir / "x.pcapng"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "y.pcapng"));
}

TEST_F(SerialCaptureCommandsTest, TheLoggerIsFoundBehindAMatcher) {
  ASSERT_EQ(start(Dir / "stack.pcapng").Status, 0);
  // The later insertion sits nearer to the UART, giving uart0, matcher, logger, console.
  ASSERT_EQ(run("break-uart", {uartArg(), textArg("regex", "DONE")}).Status, 0);
  // The matcher's name joins the UART's name, an underscore, the name of the object it was put in
  // front of and "0": "uart0_" + "uart0_logger" + "0".
  vorn_Object *matcher = vorn_objectForName("uart0_uart0_logger0");
  vorn_Object *logger = vorn_objectForName("uart0_logger");
  ASSERT_TRUE(matcher && logger);
  EXPECT_EQ(tx().Obj, matcher);
  EXPECT_EQ(outOf(matcher).Obj, logger);
  EXPECT_EQ(outOf(logger).Obj, Console);
  transmit("before\n");
  // The first object on the line is the matcher, so stop has to walk on to reach the logger;
  // looking at tx alone would end in the "was not set" warning.
  EXPECT_EQ(stop().Status, 0);
  EXPECT_FALSE(logged("PCAP logging was not set"));
  EXPECT_EQ(vorn_getValueUnsigned(logger, "loggingIsActive", 0), 0u);
  // A stopped logger still passes characters on to the console, and the matcher ahead of it still
  // sees them: one exit for DONE, but no DONE in the file.
  transmit("DONE\n");
  EXPECT_EQ(consoleText(), "before\nDONE\n");
  EXPECT_EQ(cputest::counting(Cpu)->Exits.size(), 1u);
  std::string bytes = content(Dir / "stack.pcapng");
  EXPECT_NE(bytes.find("before"), std::string::npos);
  EXPECT_EQ(bytes.find("DONE"), std::string::npos) << "captured after stop";

  // A new start restarts the same logger where it sits.
  ASSERT_EQ(start(Dir / "again.pcapng").Status, 0) << Interp.getErrorMessage();
  EXPECT_EQ(tx().Obj, matcher);
  EXPECT_EQ(outOf(matcher).Obj, logger);
  EXPECT_EQ(outOf(logger).Obj, Console);
  transmit("later\n");
  ASSERT_EQ(stop().Status, 0);
  EXPECT_NE(content(Dir / "again.pcapng").find("later"), std::string::npos);
}

TEST_F(SerialCaptureCommandsTest, TheMatcherIsFoundBehindALogger) {
  ASSERT_EQ(run("break-uart", {uartArg(), textArg("regex", "ONE")}).Status, 0);
  ASSERT_EQ(start(Dir / "stack.pcapng").Status, 0);
  // By the same naming rule, "uart0_" + "console0" + "0", since the matcher was put in front of
  // the console before the logger existed.
  vorn_Object *matcher = vorn_objectForName("uart0_console00");
  vorn_Object *logger = vorn_objectForName("uart0_logger");
  ASSERT_TRUE(matcher && logger);
  EXPECT_EQ(tx().Obj, logger);
  EXPECT_EQ(outOf(logger).Obj, matcher);

  // The second pattern must join the existing matcher behind the logger. Were it not found there,
  // a new matcher would be inserted and tx would no longer lead to the logger.
  ASSERT_EQ(run("break-uart", {uartArg(), textArg("regex", "TWO")}).Status, 0);
  EXPECT_EQ(tx().Obj, logger) << "no second matcher";
  EXPECT_EQ(outOf(logger).Obj, matcher);
  CommandOutcome listed = run("break-uart-list", {uartArg()});
  EXPECT_EQ(listed.Status, 0) << Interp.getErrorMessage();
  EXPECT_EQ(listed.Out, "Breakpoint list:\n0 : ONE\n1 : TWO\n");
  // Index 0 is ONE, so TWO is the pattern left: sending ONE keeps the exit count at 0, and sending
  // TWO raises it to 1.
  EXPECT_EQ(run("break-uart-delete", {uartArg(), intArg("index", 0)}).Status, 0);
  transmit("ONE\n");
  EXPECT_EQ(cputest::counting(Cpu)->Exits.size(), 0u);
  transmit("TWO\n");
  EXPECT_EQ(cputest::counting(Cpu)->Exits.size(), 1u);
}

TEST_F(SerialCaptureCommandsTest, AliasesNameTheSameCommands) {
  EXPECT_EQ(cl::Command::findCommand("uart-log"),
            cl::Command::findCommand("serial-log-to-pcap"));
  EXPECT_EQ(cl::Command::findCommand("stop-uart-log"),
            cl::Command::findCommand("serial-stop-logging-to-pcap"));
}

} // namespace

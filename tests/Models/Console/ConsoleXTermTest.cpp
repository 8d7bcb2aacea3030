//===- ConsoleXTermTest.cpp - The console shown in an xterm window --------===//
//
// The window tests need an X display (ctest runs them under xvfb-run) and
// /usr/bin/xterm; without either they are skipped. What the window shows is
// read back from xterm's own log, switched on through the resources in
// XENVIRONMENT, and its title from the X server's window tree.
//
//===----------------------------------------------------------------------===//

#include "ConsoleProgramTest.h"

#include "vorn/Support/Paths.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vorn {
namespace grlibtest {
namespace {

/// Output of a shell command, or empty when it cannot be run.
std::string commandOutput(const std::string &Command) {
  std::string text;
  if (FILE *p = popen(Command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
      text.append(buffer, n);
    pclose(p);
  }
  return text;
}

/// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
  ScopedEnv(const char *Name, const std::string &Value) : Name(Name) {
    if (const char *old = std::getenv(Name)) {
      Had = true;
      Old = old;
    }
    setenv(Name, Value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (Had)
      setenv(Name, Old.c_str(), 1);
    else
      unsetenv(Name);
  }

private:
  const char *Name;
  bool Had = false;
  std::string Old;
};

class ConsoleXTermTest : public ConsoleProgramTest {
protected:
  void SetUp() override {
    if (!os::path::isExecutable("/usr/bin/xterm"))
      GTEST_SKIP() << "no /usr/bin/xterm";
    ConsoleProgramTest::SetUp();
    load("ConsoleXTerm");
  }
  static bool haveDisplay() {
    const char *d = std::getenv("DISPLAY");
    return d && *d;
  }
};

TEST_F(ConsoleXTermTest, WindowIsTitledByTheConsoleAndCarriesTheLineBothWays) {
  if (!haveDisplay())
    GTEST_SKIP() << "no X display";
  std::string xlog = Dir / "xterm.log";
  // xterm answers ENQ with its answerback string, as if it were typed.
  std::string resources =
      Dir.write("resources", "XTerm*logging: true\nXTerm*logFile: " + xlog +
                                 "\nXTerm*answerbackString: typed\n");
  ScopedEnv env("XENVIRONMENT", resources);

  vorn_Object *con = console("ConsoleXTerm", "con0");
  ASSERT_NE(con, nullptr);
  vorn_setTimeSource(con, &Cpu->Head.Super);
  StubSerial *uart = attachUart(con);
  EXPECT_NE(commandOutput("xwininfo -root -tree").find("\"VORN: con0\""),
            std::string::npos);

  send(con, "hello from con0\n");
  EXPECT_TRUE(waitFor(
      [&] {
        return test::readWhole(xlog).find("hello from con0") !=
               std::string::npos;
      },
      false, 10))
      << test::readWhole(xlog);
  // The window's own first line, its id, was taken before any keystroke.
  for (int i = 0; i < 20; ++i)
    dispatch();
  EXPECT_TRUE(uart->Bytes.empty()) << received(uart);

  send(con, "\x05");
  size_t before = 0;
  bool oneAtATime = true;
  EXPECT_TRUE(waitFor(
      [&] {
        oneAtATime &= uart->Bytes.size() <= before + 1;
        before = uart->Bytes.size();
        return before >= 5;
      },
      true));
  EXPECT_TRUE(oneAtATime);
  EXPECT_EQ(received(uart), "typed");
  EXPECT_EQ(logged("failed"), 0);
}

TEST_F(ConsoleXTermTest, DisposalEndsAndReapsTheXterm) {
  if (!haveDisplay())
    GTEST_SKIP() << "no X display";
  ASSERT_NE(console("ConsoleXTerm", "con1"), nullptr);
  std::string pids =
      commandOutput("pgrep -P " + std::to_string(getpid()) + " -x xterm");
  ASSERT_FALSE(pids.empty());
  pid_t pid = pid_t(std::stol(pids));
  disposeConsoles();
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(ConsoleXTermTest, XtermThatCannotOpenItsWindowFailsCreation) {
  ScopedEnv env("DISPLAY", "unix:/nonexistent-display:0");
  vorn_Object *con = vorn_createObject("ConsoleXTerm", "con2", nullptr);
  EXPECT_EQ(con, nullptr);
  EXPECT_EQ(logged("xterm ended before its window opened"), 1);
}

} // namespace
} // namespace grlibtest
} // namespace vorn

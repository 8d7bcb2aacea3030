//===- ConsoleUITest.cpp - The console that talks to ttyview --------------===//
//
// A stand-in ttyview under a test installation prefix records what it reads
// and its process id, and answers each line with "ACK\n" in one write.
//
//===----------------------------------------------------------------------===//

#include "ConsoleProgramTest.h"

#include "vorn/Support/Paths.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/types.h>

namespace vorn {
namespace grlibtest {
namespace {

// Drives a ConsoleUI object against a real child process and checks both directions of the line,
// process clean-up, start failures and the output log. The fixture narrows the search paths to its
// own directory, so the console starts the script below. Script and tests synchronise through
// files: pid is renamed into place once it is complete, and replied appears after received is
// closed and the answer is in the pipe. A test therefore waits for one of these files before it
// relies on what the script recorded.
const char StandIn[] = R"(#!/usr/bin/python3
import os
prefix = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
def at(name):
    return os.path.join(prefix, name)
with open(at("pid.tmp"), "w") as f:
    f.write(str(os.getpid()))
os.rename(at("pid.tmp"), at("pid"))
while True:
    b = os.read(0, 1)
    if not b:
        break
    with open(at("received"), "ab") as f:
        f.write(b)
    if b == b"\n":
        os.write(1, b"ACK\n")
        open(at("replied"), "w").close()
)";

class ConsoleUITest : public ConsoleProgramTest {
protected:
  // getPaths() hands out the list itself, so the old contents are kept here and put back in
  // TearDown(); otherwise later tests in the process would search this directory.
  void SetUp() override {
    ConsoleProgramTest::SetUp();
    load("ConsoleUI");
    SavedPaths = os::path::getPaths();
    os::path::getPaths() = {Dir.path()};
  }
  void TearDown() override {
    ConsoleProgramTest::TearDown();
    os::path::getPaths() = SavedPaths;
  }

  void installTtyview(const std::string &Text) {
    Dir.write("libexec/vorn/ttyview", Text, 0755);
  }
  /// A console on a running stand-in, with the processor as time source.
  vorn_Object *startConsole(bool WithTimeSource = true) {
    // The script has to be in place before the console is created, because creation is what starts
    // ttyview.
    installTtyview(StandIn);
    vorn_Object *con = console("ConsoleUI", "ui0");
    if (con && WithTimeSource)
      vorn_setTimeSource(con, &Cpu->Head.Super);
    // This is an EXPECT because a fatal assertion cannot be used in a function that returns a
    // value. Callers check the pointer themselves.
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(Dir / "pid"); }))
        << "ttyview did not start";
    return con;
  }
  // Valid only after startConsole() has seen the pid file; std::stol throws on text without a
  // number.
  pid_t ttyviewPid() { return pid_t(std::stol(test::readWhole(Dir / "pid"))); }

  void setOutFile(vorn_Object *Con, const char *Name) {
    vorn_Propval v = {};
    v.Typ = voTY_String;
    v.String = Name;
    vorn_writeValue(Con, "config.outFile", v, 0);
  }
  // An unset name arrives as a null String, which std::string cannot be built from, so it is shown
  // as (null).
  std::string outFile(vorn_Object *Con) {
    vorn_Propval v = vorn_readValue(Con, "config.outFile", 0);
    return v.String ? v.String : "(null)";
  }

  std::vector<std::string> SavedPaths;
};

TEST_F(ConsoleUITest,
       BytesGoToTtyviewAndItsReplyReachesTheUartOneByteACallback) {
  vorn_Object *con = startConsole();
  ASSERT_NE(con, nullptr);
  StubSerial *uart = attachUart(con);
  send(con, "hi\n");
  ASSERT_TRUE(
      waitFor([&] { return std::filesystem::exists(Dir / "replied"); }));
  EXPECT_EQ(test::readWhole(Dir / "received"), "hi\n");

  // The whole reply waits in the pipe; every dispatch moves at most a byte.
  size_t before = uart->Bytes.size();
  // Each poll compares the count with that of the previous poll: growth from 0 to 1 passes, growth
  // from 0 to 2 clears the flag for good. The wait ends at 4, the length of the reply.
  bool oneAtATime = true;
  ASSERT_TRUE(waitFor(
      [&] {
        oneAtATime &= uart->Bytes.size() <= before + 1;
        before = uart->Bytes.size();
        return before >= 4;
      },
      true));
  EXPECT_TRUE(oneAtATime);
  EXPECT_EQ(received(uart), "ACK\n");
  EXPECT_EQ(logged("failed"), 0);
}

TEST_F(ConsoleUITest, WithoutTimeSourceNothingReachesTheUart) {
  vorn_Object *con = startConsole(false);
  ASSERT_NE(con, nullptr);
  StubSerial *uart = attachUart(con);
  send(con, "x\n");
  ASSERT_TRUE(
      waitFor([&] { return std::filesystem::exists(Dir / "replied"); }));
  // The replied file only proves that the answer was written. The pause and the dispatch give it a
  // chance to be delivered before the list is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  dispatch();
  EXPECT_TRUE(uart->Bytes.empty());
  EXPECT_EQ(test::readWhole(Dir / "received"), "x\n");
}

TEST_F(ConsoleUITest, DisposalEndsAndReapsTtyview) {
  ASSERT_NE(startConsole(), nullptr);
  pid_t pid = ttyviewPid();
  // Signal 0 delivers nothing and only asks whether the process exists.
  ASSERT_EQ(kill(pid, 0), 0);
  disposeConsoles();
  // A zombie still answers kill(pid, 0); a reaped child does not.
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(ConsoleUITest, TtyviewThatEndsIsReapedAndNoLongerHeard) {
  vorn_Object *con = startConsole();
  ASSERT_NE(con, nullptr);
  pid_t pid = ttyviewPid();
  kill(pid, SIGKILL);
  ASSERT_TRUE(
      waitFor([&] { return logged("read from input pipe failed") > 0; }, true));
  // No disposal has happened yet, so the child must have been reaped while the console handled the
  // failed read.
  EXPECT_EQ(kill(pid, 0), -1);
  // Later dispatches report nothing more, and bytes for it are dropped
  // with one error.
  for (int i = 0; i < 20; ++i)
    dispatch();
  // Two bytes but one error: the first failed write closes the matter and the second byte is
  // dropped quietly.
  send(con, "ab");
  EXPECT_EQ(logged("read from input pipe failed"), 1);
  EXPECT_EQ(logged("write to output pipe failed"), 1);
}

TEST_F(ConsoleUITest, StartFailuresAreReportedAndTheConsoleStays) {
  struct Case {
    const char *Name;
    const char *Ttyview; ///< null: none installed
    std::string Message;
  } cases[] = {
      {"not installed", nullptr,
       "could not exec ttyview (location 'libexec/vorn/ttyview: not found')"},
      {"cannot be executed", "#!/nonexistent/interpreter\n",
       "could not exec ttyview (location '" + Dir.path() +
           "/libexec/vorn/ttyview')"},
  };
  // The second row is present and executable, but its interpreter does not exist, so the lookup
  // succeeds and the exec fails. That is why its message carries the full path and no "not found".
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(Dir / "libexec/vorn/ttyview");
    if (c.Ttyview)
      installTtyview(c.Ttyview);
    // Without this, the message of the previous row could satisfy the checks of this one.
    Log.clear();
    vorn_Object *con = console("ConsoleUI", "ui0");
    ASSERT_NE(con, nullptr);
    vorn_setTimeSource(con, &Cpu->Head.Super);
    EXPECT_EQ(line(c.Message).Level, voLL_Error);
    // The log and the clear-to-send answer work without ttyview.
    std::string file = Dir / "log";
    setOutFile(con, file.c_str());
    send(con, "ok");
    EXPECT_EQ(test::readWhole(file), "ok");
    // Both pipe errors, for reading and for writing, contain these words; a console that never got
    // its child must report neither.
    EXPECT_EQ(logged("pipe failed"), 0);
    // The next row creates ui0 again, so this one has to go first, and its log with it.
    disposeConsoles();
    std::filesystem::remove(file);
  }
}

// Setting the name opens the file at once, and the name <null> closes it. One console goes through
// all rows, so each row also switches away from the file before it.
TEST_F(ConsoleUITest, TtyLogOpensAsAppendSaysAndCloses) {
  vorn_Object *con = startConsole();
  ASSERT_NE(con, nullptr);
  EXPECT_EQ(outFile(con), "(null)");
  setOutFile(con, "<null>");
  EXPECT_EQ(outFile(con), "(null)");
  send(con, "a");
  EXPECT_FALSE(std::filesystem::exists(Dir / "<null>"));

  struct Case {
    const char *Name;
    uint8_t Append;
    std::string Before, Sent, After;
  } cases[] = {
      {"appends by default", 1, "old:", "new", "old:new"},
      {"truncates when append is off", 0, "old:", "new", "new"},
      {"standard names are files here", 1, "", std::string("\x00\xff", 2),
       std::string("\x00\xff", 2)},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // The third row is picked by its index, so the order of the table matters: the files are log0,
    // log1 and <stdout>, the last an ordinary file in the directory.
    std::string file =
        n == 2 ? Dir / "<stdout>" : Dir / ("log" + std::to_string(n));
    ++n;
    // Dir.write() takes a path relative to the directory, so the prefix and its slash are cut off.
    Dir.write(file.substr(Dir.path().size() + 1), c.Before);
    // The flag is set before the name, because it decides how the file is opened.
    setProp(con, "config.appendOutFile", c.Append);
    setOutFile(con, file.c_str());
    EXPECT_EQ(outFile(con), file);
    send(con, c.Sent);
    EXPECT_EQ(test::readWhole(file), c.After);
  }

  // A failed open leaves the earlier name in place. The last check shows that z, sent after
  // closing, did not reach that file.
  std::string kept = outFile(con);
  std::string bad = Dir / "missing/dir/log";
  setOutFile(con, bad.c_str());
  EXPECT_EQ(line("could not open " + bad).Level, voLL_Error);
  EXPECT_EQ(outFile(con), kept);
  setOutFile(con, "<null>");
  EXPECT_EQ(outFile(con), "(null)");
  send(con, "z");
  EXPECT_EQ(test::readWhole(kept), std::string("\x00\xff", 2));
}

} // namespace
} // namespace grlibtest
} // namespace vorn

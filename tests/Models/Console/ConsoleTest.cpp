//===- ConsoleTest.cpp - Printing, recording, injection and the UART ------===//

#include "GrlibTestSupport.h"

#include "vorn/Commands.h"
#include "vorn/LineData.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/OutStream.h"

#include "../../Support/TempDir.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vorn {
namespace grlibtest {
namespace {

/// A UART stand-in: records what the console sends and counts its
/// clear-to-send answers.
struct FakeUart {
  // Must stay first: the class functions and attachFake cast between the object and the whole
  // FakeUart at the same address.
  vorn_Object Super;
  vorn_IfaceRef Console;
  // Null until attachFake sets it; bytes received before that are recorded with cycle -1.
  vorn_TimeSource *Clock = nullptr;
  std::vector<std::pair<uint8_t, int64_t>> Received; ///< byte, cycle
  int Cts = 0;
};

void fakeWrite(void *Obj, uint8_t Byte) {
  FakeUart *u = static_cast<FakeUart *>(Obj);
  u->Received.push_back({Byte, u->Clock ? u->Clock->Steps : -1});
}
void fakeCts(void *Obj) { ++static_cast<FakeUart *>(Obj)->Cts; }
// Filled by position: the byte write first, then the clear-to-send call.
vorn_SerialIface FakeIface = {fakeWrite, fakeCts};

vorn_Object *createFake(const char *, int32_t, const vorn_CreateArg *) {
  // Uses new, not calloc, because Received needs its constructor; disposeFake pairs it with
  // delete. The empty parentheses also zero Super and Console.
  return &(new FakeUart())->Super;
}
void disposeFake(void *Obj) { delete static_cast<FakeUart *>(Obj); }

class ConsoleTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    static bool loaded = false;
    if (!loaded) {
      // Set before the loads, so they are tried once per process even if one fails. The class
      // registered below serves all later tests as well.
      loaded = true;
      ASSERT_EQ(vorn_loadPlugin("Console"), 0);
      ASSERT_EQ(vorn_loadPlugin("Memory"), 0);
      vorn_Class *cls =
          vorn_registerClass("ConsoleFakeUart", createFake, disposeFake);
      ASSERT_NE(cls, nullptr);
      vorn_addInterface(cls, "UartIface", "SerialIface", &FakeIface, 0, "");
      vorn_addInterfaceReference(cls, "tx", VORN_OFFSETOF(FakeUart, Console),
                                 "SerialIface", 1, 0, nullptr, nullptr, "");
      // Joins the reference "tx" and the interface UartIface into one port, so that a single
      // vorn_connect links both directions: the console can then write to the fake as well.
      vorn_addPort(cls, "tx", "UartIface", "");
    }
    Cpu = cpu("cpu0");
    Con = create("Console", "console0");
    // The console posts its events on this processor's clock, so they run only when a test
    // advances Cpu.
    vorn_setTimeSource(Con, &Cpu->Head.Super);
  }

  /// A fake UART on the console's serial port.
  FakeUart *attachFake() {
    FakeUart *u = reinterpret_cast<FakeUart *>(create("ConsoleFakeUart", "u"));
    u->Clock = &Cpu->Head.Super;
    EXPECT_EQ(vorn_connect(&u->Super, "tx", Con, "SerialIface"), 0);
    return u;
  }
  // Plays the transmitting side of a UART by calling the console's interface directly. No UART has
  // to be connected for this.
  void sendToConsole(const std::string &Bytes) {
    auto *iface = static_cast<vorn_SerialIface *>(
        vorn_getInterface(Con, "SerialIface", 0));
    ASSERT_NE(iface, nullptr);
    for (char c : Bytes)
      iface->write(Con, uint8_t(c));
  }
  void setOutFile(const std::string &Name) {
    vorn_Propval v = {};
    v.Typ = voTY_String;
    v.String = Name.c_str();
    // The value borrows the characters of Name, which live until the call returns.
    vorn_writeValue(Con, "config.outFile", v, 0);
  }
  std::string outFile() {
    vorn_Propval v = vorn_readValue(Con, "config.outFile", 0);
    EXPECT_EQ(v.Typ, voTY_String);
    return v.String ? v.String : "(null)";
  }
  int inject(const char *Text) {
    vorn_CmdArg arg = {};
    arg.Name = "string";
    arg.Type = voCOK_String;
    arg.String = Text;
    // Returns the command's status, 0 for success. The console adds a line feed to the text by
    // itself.
    return vorn_objectInvokeCmd(Con, nullptr, "inject", 1, &arg);
  }

  test::TempDir Dir;
  StubCpu *Cpu = nullptr;
  vorn_Object *Con = nullptr;
};

// With caret control on, the byte after a caret is shown with bit 0x40 flipped: 0x01 becomes 0x41,
// "A", and "a", 0x61, becomes 0x21, "!". "A" becomes 0x01, which is not printable and gives
// nothing. Reformatting drops the carriage return, keeps tab and line feed, and writes other
// unprintable bytes as hex in angle brackets.
TEST_F(ConsoleTest, PrintsBytesAsItsFlagsSay) {
  struct Case {
    const char *Name;
    uint8_t Caret, Reformat;
    std::string In, Out;
  } cases[] = {
      {"caret and A is no printable control", 1, 0, "^A", ""},
      {"caret and 0x01 is A", 1, 0, std::string("^\x01", 2), "A"},
      {"caret and a is !", 1, 0, "^a", "!"},
      {"two carets decode the byte after the second", 1, 0,
       std::string("^^\x01", 3), "A"},
      {"caret control off prints the caret", 0, 0, "^A", "^A"},
      {"raw bytes pass unchanged", 0, 0, std::string("a\r\x1b\xff", 4),
       std::string("a\r\x1b\xff", 4)},
      {"reformat", 0, 1, std::string("\r\x1b\x7f\xff\t\nz", 7),
       "<1b><7f><ff>\t\nz"},
      {"byte after a caret is never reformatted", 1, 1,
       std::string("^\x01\x1b", 3), "A<1b>"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // A new file for each case, because an output file is appended to and would otherwise still
    // hold the text of the case before.
    std::string file = Dir / ("out" + std::to_string(n++));
    setOutFile(file);
    setProp(Con, "config.caretControl", c.Caret);
    setProp(Con, "config.reformatNonPrintable", c.Reformat);
    // Reset so that the check at the end of the loop cannot pass on a value left by the previous
    // case.
    setProp(Con, "lastByte", 0);
    sendToConsole(c.In);
    // Flushed per byte: the file is complete before anything else happens.
    EXPECT_EQ(test::readWhole(file), c.Out);
    // Keeps the raw input byte, not what was printed: after a caret and 0x01 it is 0x01, although
    // the file shows "A".
    EXPECT_EQ(prop(Con, "lastByte"), uint8_t(c.In.back()));
  }
}

/// Standard output sent into a pipe while the object lives; written() is
/// what has reached the pipe since the last call.
class StdoutPipe {
public:
  StdoutPipe() {
    // Pushes out what is already buffered while descriptor 1 still leads to the old destination,
    // so that it does not turn up in the pipe.
    std::fflush(stdout);
    // The read end must not block: this process keeps the write end open, so a read from the empty
    // pipe would wait forever. The chain stops at the first failure and leaves Ok false.
    Ok = ::pipe(Fds) == 0 && ::fcntl(Fds[0], F_SETFL, O_NONBLOCK) == 0 &&
         (Saved = ::dup(1)) >= 0 && ::dup2(Fds[1], 1) == 1;
  }
  ~StdoutPipe() {
    // Flushed before descriptor 1 is restored, so that leftover test output goes to the pipe and
    // not to the real standard output.
    std::fflush(stdout);
    if (Saved >= 0) {
      ::dup2(Saved, 1);
      ::close(Saved);
    }
    ::close(Fds[0]);
    ::close(Fds[1]);
  }
  std::string written() {
    std::string text;
    char chunk[256];
    ssize_t n;
    // Ends when the pipe is empty, since the non-blocking read then returns -1.
    while ((n = ::read(Fds[0], chunk, sizeof chunk)) > 0)
      text.append(chunk, size_t(n));
    return text;
  }

  bool Ok = false;

private:
  int Fds[2] = {-1, -1};
  int Saved = -1;
};

TEST_F(ConsoleTest, StandardOutputGoesOutALineAtATime) {
  StdoutPipe out;
  ASSERT_TRUE(out.Ok);
  sendToConsole("ab");
  // An unfinished line is held back, so nothing has reached the pipe yet.
  EXPECT_EQ(out.written(), "");
  // The program's own output keeps its place among the guest's bytes.
  outs() << "|";
  sendToConsole("c\nd");
  EXPECT_EQ(out.written(), "ab|c\n");
  // A flush of standard output (before input, at the prompt, at exit)
  // takes the unfinished line along.
  outs().flush();
  EXPECT_EQ(out.written(), "d");
  // So does leaving standard output.
  sendToConsole("e");
  // Switching the destination must first write out the pending "e"; otherwise it would be lost or
  // end up after later output.
  setOutFile(Dir / "out");
  EXPECT_EQ(out.written(), "e");
  sendToConsole("f");
  EXPECT_EQ(test::readWhole(Dir / "out"), "f");
}

TEST_F(ConsoleTest, RecordsLinesOnlyWhenAsked) {
  setOutFile(Dir / "out");
  sendToConsole("ab\ncd");
  // With recording off there is still one line, and it is empty. The bytes sent so far are not
  // added when recording is turned on.
  EXPECT_EQ(vorn_lineDataGetLineCount(Con), 1u);
  EXPECT_STREQ(vorn_lineDataGetLine(Con, 0), "");

  setProp(Con, "config.recordTraffic", 1);
  sendToConsole(std::string("ab\ncd\x01", 6));
  ASSERT_EQ(vorn_lineDataGetLineCount(Con), 2u);
  EXPECT_STREQ(vorn_lineDataGetLine(Con, 0), "ab\n");
  EXPECT_STREQ(vorn_lineDataGetLine(Con, 1), "cd\x01"); // the raw bytes
  // Asking for a line past the last gives null, not an empty string.
  EXPECT_EQ(vorn_lineDataGetLine(Con, 2), nullptr);
}

TEST_F(ConsoleTest, DestinationNames) {
  EXPECT_EQ(outFile(), "<stdout>");
  setOutFile("<stderr>");
  EXPECT_EQ(outFile(), "<stderr>");
  // The alias is resolved when it is set, so reading the property gives the real destination.
  setOutFile("<default>");
  EXPECT_EQ(outFile(), "<stdout>");

  // A file is appended to.
  std::string file = Dir.write("log", "old\n");
  setOutFile(file);
  EXPECT_EQ(outFile(), file);
  sendToConsole("new\n");
  EXPECT_EQ(test::readWhole(file), "old\nnew\n");
}

TEST_F(ConsoleTest, UnopenableFileKeepsThePreviousDestination) {
  std::string file = Dir / "log";
  setOutFile(file);
  std::string bad = Dir / "no/such/dir/log";
  setOutFile(bad);
  // A failed open is logged and nothing else changes: the property still reads the old name, and
  // bytes still go to that file.
  EXPECT_EQ(logged("could not open " + bad), 1);
  EXPECT_EQ(outFile(), file);
  sendToConsole("x");
  EXPECT_EQ(test::readWhole(file), "x");

  // A value of another kind is refused the same way.
  vorn_Propval number = {};
  number.Typ = voTY_U32;
  number.u32 = 5;
  vorn_writeValue(Con, "config.outFile", number, 0);
  EXPECT_EQ(logged("config.outFile takes a file name"), 1);
  EXPECT_EQ(outFile(), file);
}

TEST_F(ConsoleTest, ARestoreKeepsTheLiveOutputFile) {
  // An edited snapshot would otherwise have the guest's bytes appended to
  // whatever file it names, absolute or relative to the working directory.
  std::string live = Dir / "live.log";
  setOutFile(live);
  std::string snap = Dir / "s.json";
  ASSERT_EQ(vorn_serialiseJSON(snap.c_str()), 0);
  nlohmann::json doc = nlohmann::json::parse(test::readWhole(snap));
  nlohmann::json &saved =
      doc["objects"]["console0"]["properties"]["config.outFile"]["data"];
  // Confirms that the path into the document is right before it is edited. The bracket operator
  // creates missing keys, so a wrong path would otherwise change nothing that the restore reads.
  EXPECT_EQ(saved[0], live);
  const std::string chosen[] = {Dir / "chosen.log", "console-chosen.log"};
  for (const std::string &name : chosen) {
    SCOPED_TRACE(name);
    saved[0] = name;
    // The temporary stream is closed at the end of this statement, so the whole snapshot is on
    // disk before it is read back.
    std::ofstream(snap, std::ios::trunc) << doc.dump();
    // The restore still succeeds; the edited name is passed over and does not count as an error.
    EXPECT_EQ(vorn_inlineDeserialiseJSON(snap.c_str()), 0);
    EXPECT_EQ(outFile(), live);
    sendToConsole("x\n");
    EXPECT_FALSE(std::filesystem::exists(name));
  }
  EXPECT_EQ(test::readWhole(live), "x\nx\n");
}

TEST_F(ConsoleTest, ClosedOutputIsReportedOnceAndNeverKills) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string name = "/dev/fd/" + std::to_string(fds[1]);
  // Opens the pipe through its descriptor path, which has to happen before the test closes its own
  // ends.
  setOutFile(name);
  ::close(fds[1]);
  ::close(fds[0]); // the reader is gone: writes raise SIGPIPE unless ignored
  FakeUart *u = attachFake();
  sendToConsole("abc");
  sendToConsole("def");
  // Six bytes fail to be written, but the message comes once per destination, not once per byte.
  EXPECT_EQ(logged("could not write to " + name), 1);
  // The line still works: every byte is answered.
  advance(Cpu, 1);
  EXPECT_EQ(u->Cts, 6);

  // A new destination prints again.
  std::string file = Dir / "after";
  setOutFile(file);
  sendToConsole("g");
  EXPECT_EQ(test::readWhole(file), "g");
}

TEST_F(ConsoleTest, ClearToSendFollowsEachByte) {
  FakeUart *u = attachFake();
  setOutFile(Dir / "out");
  sendToConsole("ab");
  EXPECT_EQ(u->Cts, 0); // posted, not called from inside the write
  advance(Cpu, 1);
  EXPECT_EQ(u->Cts, 2);
}

TEST_F(ConsoleTest, InjectionSendsOneBytePerMillisecond) {
  FakeUart *u = attachFake();
  const int64_t ms = 50000; // cycles of the 50 MHz stub processor
  ASSERT_EQ(inject("hi"), 0);
  // Two characters and the added line feed.
  EXPECT_EQ(prop(Con, "injectedSize"), 3u);
  advance(Cpu, 10 * ms);
  using Bytes = std::vector<std::pair<uint8_t, int64_t>>;
  EXPECT_EQ(u->Received, (Bytes{{'h', ms}, {'i', 2 * ms}, {'\n', 3 * ms}}));
  EXPECT_EQ(prop(Con, "injectedSize"), 0u);
  EXPECT_EQ(logged("String injection of \"hi\n\" finished"), 1);

  // An empty string sends only the line feed.
  u->Received.clear();
  // The clock has moved on, so the expected cycles are counted from here and not from zero.
  int64_t start = Cpu->Head.Super.Steps;
  ASSERT_EQ(inject(""), 0);
  advance(Cpu, 10 * ms);
  EXPECT_EQ(u->Received, (Bytes{{'\n', start + ms}}));

  // A second injection replaces the rest of the first.
  u->Received.clear();
  start = Cpu->Head.Super.Steps;
  ASSERT_EQ(inject("abc"), 0);
  advance(Cpu, ms);
  // One millisecond has sent "a". The new text drops "b" and "c", and its own first byte follows
  // one millisecond after this call.
  ASSERT_EQ(inject("Z"), 0);
  advance(Cpu, 10 * ms);
  EXPECT_EQ(u->Received, (Bytes{{'a', start + ms},
                                {'Z', start + 2 * ms},
                                {'\n', start + 3 * ms}}));
}

TEST_F(ConsoleTest, OutByteWriteSendsAndSetDoesNot) {
  FakeUart *u = attachFake();
  setProp(Con, "outByte", 'q');
  ASSERT_EQ(u->Received.size(), 1u);
  EXPECT_EQ(u->Received[0].first, 'q');
  vorn_Propval v = {};
  v.Typ = voTY_U8;
  v.u8 = 'r';
  // Setting the value this way changes the property without the side effect, so the count stays at
  // one.
  vorn_setValue(Con, "outByte", v, 0);
  EXPECT_EQ(u->Received.size(), 1u);
}

TEST_F(ConsoleTest, NoUartConnectedIsReportedOnce) {
  ASSERT_EQ(inject("ab"), 0);
  // Four milliseconds, enough for "a", "b" and the line feed. With the byte written below, that
  // makes four failed sends and one message.
  advance(Cpu, 200000);
  setProp(Con, "outByte", 'q');
  EXPECT_EQ(logged("no UART connected to serial"), 1);
}

// Uses a real ApbUart, driven through its mapped registers: data at offset 0, status at 4 and
// control at 8.
TEST_F(ConsoleTest, PrintsWhatTheUartTransmitsThroughMemory) {
  vorn_Object *ms = create("MemorySpace", "ms0");
  vorn_Object *uart = create("ApbUart", "uart0");
  vorn_setTimeSource(uart, &Cpu->Head.Super);
  ASSERT_EQ(vorn_memoryMap(ms, 0x80000100, 0x100, uart, 0), 0);
  ASSERT_EQ(vorn_connect(uart, "tx", Con, "SerialIface"), 0);
  std::string file = Dir / "tty";
  setOutFile(file);
  setProp(Con, "config.recordTraffic", 1);

  ASSERT_EQ(vorn_memoryWritePhys32(ms, 0x80000108, 3), 0); // TE, RE
  for (char c : std::string("Hi\n")) {
    ASSERT_EQ(vorn_memoryWritePhys32(ms, 0x80000100, uint8_t(c)), 0);
    advance(Cpu, 1000); // a character time at scaler 0 is 80 cycles
  }
  EXPECT_EQ(test::readWhole(file), "Hi\n");
  EXPECT_STREQ(vorn_lineDataGetLine(Con, 0), "Hi\n");

  // The port linked the console back: injected bytes reach the receiver.
  ASSERT_EQ(inject("k"), 0);
  // Just over the 50000 cycles of one millisecond, so "k" has arrived while the line feed, due at
  // 100000, has not.
  advance(Cpu, 60000);
  uint32_t status = 0, data = 0;
  ASSERT_EQ(vorn_memoryReadPhys32(ms, 0x80000104, &status), 0);
  EXPECT_TRUE(status & 1) << "data ready";
  ASSERT_EQ(vorn_memoryReadPhys32(ms, 0x80000100, &data), 0);
  EXPECT_EQ(data, uint32_t('k'));
}

} // namespace
} // namespace grlibtest
} // namespace vorn

//===- LoggingTest.cpp - The logging engine, its clients and commands -----===//
//
// The objects are made by hand: a vorn_Object header with a name, or a
// record that starts with a vorn_TimeSource whose IsTimeSource flag is set,
// and a class record with the fixed category names in its first slots.
//
//===----------------------------------------------------------------------===//

#include "Support/LoggingEngine.h"

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vorn;

namespace {

// Sixteen 4-bit fields, one per category, each holding 5, which is voLL_Debug. The levels run from
// fatal 0 through error 1, warning 2, info 3 and trace 4 to debug 5, so a word of fives lets the
// six named levels through, and a changed digit in an expected word shows which category was
// touched.
constexpr uint64_t AllDebug = 0x5555555555555555ull;

/// cpu0 is its own time source at 1.5 s (1 MHz, 1,500,000 steps); dev0 is
/// served by cpu0; plain has no time source.
struct World {
  // The objects below keep pointers to these arrays and to Cls and Cpu, so a World must stay where
  // it was built. A copy would still point into the first one, and both destructors would free the
  // same category names.
  char CpuName[5] = "cpu0";
  char DevName[5] = "dev0";
  char PlainName[6] = "plain";
  // Value-initialised, so the slots the constructor leaves alone are null. Slots 4 to 7 stay null
  // and give the tests a fixed category without a name; slots 8 to 15 stay null until
  // vorn_addLoggingCategory fills them.
  vorn_Class Cls{};
  vorn_TimeSource Cpu{};
  vorn_Object Dev{};
  vorn_Object Plain{};

  World() {
    // An empty string is not the same as a null slot: category 0 prints as ":info:", with no
    // slash, while a null name prints as ":/info:".
    Cls.LoggingCategories[0] = "";
    Cls.LoggingCategories[1] = "sim";
    Cls.LoggingCategories[2] = "target";
    Cls.LoggingCategories[3] = "config";

    Cpu.Super.Class = &Cls;
    Cpu.Super.Name = CpuName;
    Cpu.Super.LoggingFlags = AllDebug;
    Cpu.Super.IsTimeSource = 1;
    Cpu.Frequency = 1000000;
    // 1,500,000 steps at 1,000,000 per second are 1.5 s, printed as "1.50" by the stream and file
    // clients and as "1.500000" by the string callback. With one cycle per instruction the cycle
    // count equals the step count, so the cycle form is "1500000".
    Cpu.Steps = 1500000;
    Cpu.CyclesPerInstruction = 1.0;
    Cpu.InstructionsPerCycle = 1.0;

    Dev.Class = &Cls;
    Dev.Name = DevName;
    Dev.LoggingFlags = AllDebug;
    Dev.TimeSource = &Cpu;

    Plain.Class = &Cls;
    Plain.Name = PlainName;
    Plain.LoggingFlags = AllDebug;
  }
  // Slots 8 to 15 hold copies made by vorn_addLoggingCategory, which are released here. The lower
  // slots hold string literals and must stay out of the loop. A slot that was not filled is null,
  // which free ignores.
  ~World() {
    for (unsigned c = 8; c < 16; ++c)
      free(const_cast<char *>(Cls.LoggingCategories[c]));
  }
};

// Lines handed to the string callback client.
std::mutex LinesLock;
std::vector<std::string> Lines;

// Installed with vorn_logSetFunc. The text is copied into Lines under the lock, so the client may
// be called from another thread while the test thread takes the lines.
void captureLine(const char *line) {
  std::lock_guard<std::mutex> guard(LinesLock);
  Lines.emplace_back(line);
}

// Swapping returns the lines and empties the store in one step, so a check sees just what was
// logged since the previous call. The fixture also calls it for that side effect, to drop
// leftovers.
std::vector<std::string> takeLines() {
  std::lock_guard<std::mutex> guard(LinesLock);
  std::vector<std::string> taken;
  taken.swap(Lines);
  return taken;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected log text
// fails instead of throwing.
std::string readFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// HOME must be set, since a std::string cannot be built from a null pointer. StartingClient
// changes HOME while it runs and puts it back, because the paths made here depend on it.
std::string homePath(const char *name) {
  return std::string(std::getenv("HOME")) + "/" + name;
}

/// What the default standard-output client writes for \p emit.
std::string stdoutOf(const std::function<void()> &emit) {
  // Two buffers lie before the descriptor, that of outs() and that of stdio. Both are emptied
  // before the capture starts, or older text would land in the result, and again after emit, or
  // its own text would be missing from it.
  outs().flush();
  fflush(stdout);
  testing::internal::CaptureStdout();
  emit();
  outs().flush();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The counterpart of stdoutOf for standard error, with the same flushing on both sides of emit.
// What emit writes to standard output is not part of the result.
std::string stderrOf(const std::function<void()> &emit) {
  errs().flush();
  testing::internal::CaptureStderr();
  emit();
  errs().flush();
  fflush(stderr);
  return testing::internal::GetCapturedStderr();
}

// Parameter 5 is the format and parameter 6 the first variadic argument; these are the two
// positions given to VORN_PRINTF, and they must follow a change of the signature.
void logThrough(LoggingClient &client, vorn_LogLevel level, void *obj,
                unsigned category, const char *format, ...) VORN_PRINTF(5, 6);
void logThrough(LoggingClient &client, vorn_LogLevel level, void *obj,
                unsigned category, const char *format, ...) {
  // The message goes straight to the given client and not through Log, so a test can drive a
  // client that is not installed. The va_list is used for one call and ended here.
  va_list args;
  va_start(args, format);
  client.log(level, obj, category, format, args);
  va_end(args);
}

// With the defaults this makes a positional word. For a named argument the key in the map given to
// runCommand is what names it for "file", where Name stays null; the log-level tests set Name as
// well.
vorn_CmdArg textArg(const char *text, vorn_CmdOptionKind kind = voCOK_String,
                    const char *name = nullptr) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = kind;
  arg.String = text;
  return arg;
}

vorn_CmdArg objArg(void *obj) {
  vorn_CmdArg arg{};
  arg.Name = "obj";
  arg.Type = voCOK_Obj;
  arg.Obj = static_cast<vorn_Object *>(obj);
  return arg;
}

// Looks the command up by name and invokes it as the command line would, with named and positional
// arguments apart. A missing command gives -2, distinct from the 0 and -1 the tests expect of
// commands, and is also recorded as a failure, so callers that drop the result still notice it.
int runCommand(const char *name,
               const std::map<std::string, vorn_CmdArg> &named,
               const std::vector<vorn_CmdArg> &positional) {
  cl::Command *command = cl::Command::findCommand(name);
  if (!command) {
    ADD_FAILURE() << "no command " << name;
    return -2;
  }
  return command->invoke(nullptr, named, positional);
}

class LoggingTest : public testing::Test {
protected:
  // Log and the options are shared by the whole process, so a test must not depend on what an
  // earlier one left. With the global word at debug, a message is held back just by what the test
  // itself sets.
  void SetUp() override {
    takeLines();
    Log->setLevelWord(AllDebug);
    LogWithCycles.Value = false;
  }
  void TearDown() override {
    // This order matters. The command moves the log away from a file that log-set-file opened, and
    // leaves standard error as the destination; the call after it then makes standard output the
    // default again. The other way round, later tests would start on standard error.
    runCommand("log-set-file", {{"file", textArg("<default>", voCOK_Path)}},
               {});
    vorn_logSetDefaultFile(stdout);
    Log->setLevelWord(AllDebug);
    LogWithCycles.Value = false;
    takeLines();
  }

  // googletest builds a new fixture for each test, so changed flags, names, frequencies and added
  // categories end with the test, unlike the state of Log.
  World W;
};

//===----------------------------------------------------------------------===//
// Filter rule
//===----------------------------------------------------------------------===//

TEST_F(LoggingTest, FilterRuleTable) {
  // The rule under test: a message passes when its level is at most the global field of its
  // category and, if there is an object, also at most the object's field for that category.
  // ObjectField has no effect in rows without an object.
  struct Case {
    bool WithObject;
    unsigned ObjectField;
    unsigned GlobalField;
    unsigned Level;
    bool Passes;
  };
  // In the row {true, 3, 4, 4} level 4 is within the global 4 but above the object's 3, so it is
  // dropped; {true, 4, 3, 4} fails the other way. The row with fields 15 and level 9 shows that
  // levels are compared as plain numbers, also above debug.
  const Case cases[] = {
      {false, 0, 5, 5, true}, {false, 0, 2, 3, false}, {false, 0, 2, 2, true},
      {false, 0, 0, 0, true}, {true, 0, 5, 1, false},  {true, 5, 0, 1, false},
      {true, 3, 3, 3, true},  {true, 3, 4, 4, false},  {true, 4, 3, 4, false},
      {true, 0, 0, 0, true},  {true, 15, 15, 9, true}, {true, 5, 5, 6, false},
  };
  // A separate engine, so the words written here do not touch Log.
  LoggingEngine engine;
  // The categories cover both ends of the word and both sides of its middle: category 7 uses bits
  // 28 to 31 and category 8 bits 32 to 35, where a shift done in 32 bits would go wrong.
  for (unsigned category : {0u, 1u, 7u, 8u, 15u}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "category " << category << " object " << c.WithObject
                   << " fields " << c.ObjectField << "/" << c.GlobalField
                   << " level " << c.Level);
      // The other fields hold the opposite answer, so reading the wrong
      // field shows.
      uint64_t others = c.Passes ? 0 : 0xFFFFFFFFFFFFFFFFull;
      // For category 8 the shift is 32 and the mask 0xF00000000. The field is cleared first and
      // the value then or-ed in, since or-ing into an old field of ones would leave it at 15.
      unsigned shift = category * 4;
      uint64_t mask = uint64_t(15) << shift;
      engine.setLevelWord((others & ~mask) | uint64_t(c.GlobalField) << shift);
      W.Plain.LoggingFlags = (others & ~mask) | uint64_t(c.ObjectField)
                                                    << shift;
      EXPECT_EQ(
          engine.passes(c.WithObject ? &W.Plain : nullptr, category, c.Level),
          c.Passes);
    }
  }
}

TEST_F(LoggingTest, CategoriesAboveFifteenUseTheLowFourBits) {
  LoggingEngine engine;
  engine.setLevelWord(0x5555555555555515ull); // field 1 at error
  // 17 is 10001 in binary, whose low four bits are 1, so the field set to error applies: a warning
  // (2) fails and an error (1) passes. 16 maps to field 0, which is still at debug.
  EXPECT_FALSE(engine.passes(nullptr, 17, voLL_Warning));
  EXPECT_TRUE(engine.passes(nullptr, 17, voLL_Error));
  EXPECT_TRUE(engine.passes(nullptr, 16, voLL_Debug));

  vorn_logSetSeverity(nullptr, 18, voLL_Info);
  EXPECT_EQ(Log->getLevelField(2), unsigned(voLL_Info));
  // 31 maps to field 15, the top hexadecimal digit of the word, which is why the flags below start
  // with 4 (trace).
  vorn_objectSetLogLevel(&W.Plain, 31, voLL_Trace);
  EXPECT_EQ(vorn_objectGetLogLevel(&W.Plain, 15), unsigned(voLL_Trace));
  EXPECT_EQ(W.Plain.LoggingFlags, 0x4555555555555555ull);
}

TEST_F(LoggingTest, SetLevelLetsThroughOnlyUpToItInEveryCategory) {
  vorn_logSetFunc(captureLine);
  vorn_logSetLevel(voLL_Warning);
  // vorn_logSetLevel writes the same value into the sixteen fields, here warning, 2.
  EXPECT_EQ(Log->getLevelWord(), 0x2222222222222222ull);
  for (unsigned category = 0; category < 16; ++category)
    for (unsigned level = 0; level <= voLL_Debug; ++level) {
      SCOPED_TRACE(testing::Message()
                   << "category " << category << " level " << level);
      // Starting the levels at 0 is possible because vorn_logToCategory does not abort at fatal,
      // unlike vorn_logFatal. With the word at 2, levels 0 to 2 give one line and levels 3 to 5
      // give none.
      vorn_logToCategory(nullptr, category, vorn_LogLevel(level), "m");
      EXPECT_EQ(takeLines().size(), level <= voLL_Warning ? 1u : 0u);
    }
}

TEST_F(LoggingTest, ObjectFieldSuppressesOnlyThatObject) {
  vorn_logSetFunc(captureLine);
  // Fatal is 0, so the object's field now stops an error (1) although the global field still
  // allows it.
  vorn_objectSetLogLevel(&W.Plain, 0, voLL_Fatal);
  EXPECT_EQ(vorn_objectGetLogLevel(&W.Plain, 0), 0u);
  vorn_logError(&W.Plain, "quiet");
  EXPECT_TRUE(takeLines().empty());
  vorn_logError(&W.Dev, "loud");
  EXPECT_EQ(takeLines().size(), 1u);
  // The object's other categories are untouched.
  vorn_logSimError(&W.Plain, "sim");
  EXPECT_EQ(takeLines().size(), 1u);

  // With an object, vorn_logSetSeverity writes the object's field and leaves the global word
  // alone, as the last check shows; with a null object it writes the global word.
  vorn_logSetSeverity(&W.Dev, 1, voLL_Fatal);
  EXPECT_EQ(vorn_objectGetLogLevel(&W.Dev, 1), 0u);
  EXPECT_EQ(Log->getLevelWord(), AllDebug);
}

TEST_F(LoggingTest, SuppressedMessagesReachNoClient) {
  // Static, because a lambda must capture nothing to convert to the plain function pointer the
  // engine takes. It is reset by hand since it outlives the test body.
  static std::atomic<int> Calls;
  Calls = 0;
  vorn_logSetAdvancedFunc([](void *, vorn_Object *, unsigned, vorn_LogLevel,
                             const char *) { ++Calls; },
                          nullptr);
  // Error is 1, so the calls up to the check, at warning or a higher number, must be dropped in
  // the fixed categories and in category 9 alike. The target error at the end proves that the
  // callback was installed.
  vorn_logSetLevel(voLL_Error);
  vorn_logWarning(nullptr, "%s", "no");
  vorn_logInfo(&W.Plain, "no");
  vorn_logTrace(nullptr, "no");
  vorn_logDebugFunc(nullptr, "no");
  vorn_logSimWarning(nullptr, "no");
  vorn_logTargetInfo(nullptr, "no");
  vorn_logConfigWarning(nullptr, "no");
  vorn_logToCategory(nullptr, 9, voLL_Info, "no");
  EXPECT_EQ(Calls, 0);
  vorn_logTargetError(nullptr, "yes");
  EXPECT_EQ(Calls, 1);
}

// googletest runs suites whose names end in DeathTest before the others, so the child processes
// are made before the LoggingTest cases use the engine or start threads in this process.
TEST(LoggingDeathTest, FatalAlwaysPassesAndAborts) {
  struct Case {
    void (*Emit)(void *, const char *, ...);
    const char *Line;
  };
  const Case cases[] = {
      {vorn_logFatal, ":fatal: plain : last words 7"},
      {vorn_logSimFatal, ":sim/fatal: plain : last words 7"},
      {vorn_logTargetFatal, ":target/fatal: plain : last words 7"},
      {vorn_logConfigFatal, ":config/fatal: plain : last words 7"},
  };
  World w;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    // The statement runs in a child process, so its changes to the engine and to w do not reach
    // the next case. The log must go to standard error, since that is the output matched against
    // the expected line. Both the global word and the object's flags are at 0, the strictest
    // setting, and level 0 still passes.
    EXPECT_DEATH(
        {
          vorn_logSetDefaultFile(stderr);
          vorn_logSetColour(0);
          vorn_logSetLevel(voLL_Fatal);
          w.Plain.LoggingFlags = 0;
          c.Emit(&w.Plain, "last words %d", 7);
        },
        c.Line);
  }
}

TEST_F(LoggingTest, FatalFlushesTheFileBeforeAborting) {
  std::string path = homePath("fatal.log");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FILE *file = fopen(path.c_str(), "w");
    // Exit code 3 makes WIFSIGNALED false in the parent, which sets a failed open apart from the
    // abort. _exit skips the exit handlers and stdio flushing that the child inherited.
    if (!file)
      _exit(3);
    // With full buffering and 64 KiB of room, the short line stays in memory until something
    // flushes it, so finding it in the file shows that the fatal path did. The buffer is static
    // because it must last as long as the open file.
    static char buffer[1 << 16];
    setvbuf(file, buffer, _IOFBF, sizeof buffer);
    vorn_logSetDefaultFile(file);
    vorn_logFatal(nullptr, "flushed");
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_EQ(readFile(path), ":fatal:: flushed\n");
}

TEST_F(LoggingTest, LevelZeroThroughToCategoryDoesNotAbort) {
  vorn_logSetFunc(captureLine);
  // The level alone does not end the process: the line is written as fatal and the call returns.
  vorn_logToCategory(nullptr, 1, voLL_Fatal, "not the end");
  EXPECT_EQ(takeLines(),
            std::vector<std::string>{":sim/fatal:: not the end\n"});
}

//===----------------------------------------------------------------------===//
// Line formats
//===----------------------------------------------------------------------===//

TEST_F(LoggingTest, StreamLines) {
  ASSERT_EQ(vorn_addLoggingCategory(&W.Cls, 8, "mmu"), 0);
  struct Case {
    const char *What;
    bool Cycles;
    std::function<void()> Emit;
    const char *Line;
  };
  // A line is the time, a colon, category and level, a colon, the object's name between spaces, a
  // colon and the message. Without an object the name and its spaces go, which leaves "::";
  // without a time source the line starts with the colon. Category 24 is filtered by its low four
  // bits, which is field 8, yet it prints no name although slot 8 is "mmu".
  const Case cases[] = {
      {"sim error of a time source", false,
       [&] { vorn_logSimError(&W.Cpu, "bad access"); },
       "1.50:sim/error: cpu0 : bad access\n"},
      {"cycles instead of seconds", true,
       [&] { vorn_logSimError(&W.Cpu, "bad access"); },
       "1500000:sim/error: cpu0 : bad access\n"},
      {"no object, info", false, [] { vorn_logInfo(nullptr, "hello"); },
       ":info:: hello\n"},
      {"no object, cycles", true, [] { vorn_logInfo(nullptr, "hello"); },
       ":info:: hello\n"},
      {"object served by a time source", false,
       [&] { vorn_logTargetWarning(&W.Dev, "x=%d", 3); },
       "1.50:target/warning: dev0 : x=3\n"},
      {"object without a time source", false,
       [&] { vorn_logConfigInfo(&W.Plain, "cfg"); },
       ":config/info: plain : cfg\n"},
      {"class category", false,
       [&] { vorn_logToCategory(&W.Cpu, 8, voLL_Trace, "walk"); },
       "1.50:mmu/trace: cpu0 : walk\n"},
      {"class category never named", false,
       [&] { vorn_logToCategory(&W.Cpu, 9, voLL_Info, "m"); },
       "1.50:/info: cpu0 : m\n"},
      {"class category without an object", false,
       [] { vorn_logToCategory(nullptr, 8, voLL_Info, "m"); }, ":/info:: m\n"},
      {"unnamed fixed category", false,
       [] { vorn_logToCategory(nullptr, 5, voLL_Debug, "m"); },
       ":/debug:: m\n"},
      {"category above 15", false,
       [&] { vorn_logToCategory(&W.Plain, 24, voLL_Error, "m"); },
       ":/error: plain : m\n"},
  };
  vorn_logSetDefaultFile(stdout);
  EXPECT_TRUE(usesStandardLoggingClient());
  // Colours go off after the client is set, because a new standard client starts with them on.
  vorn_logSetColour(0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    LogWithCycles.Value = c.Cycles;
    EXPECT_EQ(stdoutOf(c.Emit), c.Line);
  }
}

TEST_F(LoggingTest, StreamLineWithColours) {
  vorn_logSetDefaultFile(stdout);
  // The escape codes enclose just the category and level, while time, name and message stay plain.
  // Error is red (31), warning yellow (33), info green (32), and code 0 ends the colour.
  EXPECT_EQ(stdoutOf([&] { vorn_logSimError(&W.Cpu, "bad access"); }),
            "1.50:\x1b[31msim/error\x1b[0m: cpu0 : bad access\n");
  EXPECT_EQ(stdoutOf([] { vorn_logWarning(nullptr, "w"); }),
            ":\x1b[33mwarning\x1b[0m:: w\n");
  runCommand("log-disable-colours", {}, {});
  EXPECT_EQ(stdoutOf([] { vorn_logWarning(nullptr, "w"); }), ":warning:: w\n");
  runCommand("log-enable-colours", {}, {});
  EXPECT_EQ(stdoutOf([] { vorn_logInfo(nullptr, "i"); }),
            ":\x1b[32minfo\x1b[0m:: i\n");
  // A new standard client starts with colours on again.
  vorn_logSetColour(0);
  vorn_logSetDefaultFile(stdout);
  EXPECT_EQ(stdoutOf([] { vorn_logInfo(nullptr, "i"); }),
            ":\x1b[32minfo\x1b[0m:: i\n");
}

// A line is written whole: it neither takes nor clears the one-shot
// settings that the stream's other writer set for its next item, as a line
// from a device's host thread would in the midst of a command's table.
TEST_F(LoggingTest, AStreamLineLeavesTheStreamsPendingSettings) {
  vorn_logSetDefaultFile(stdout);
  vorn_logSetColour(0);
  EXPECT_EQ(stdoutOf([&] {
              OutStream &os = outs();
              // The width and fill are left pending for the next item, which must turn out to be
              // 42: six columns filled with dots give "....42". If the log line took them it would
              // be padded itself, and if it reset them 42 would come out bare.
              os.width = 6;
              os.fill = '.';
              vorn_logSimError(&W.Cpu, "bad access");
              os << 42 << "\n";
            }),
            "1.50:sim/error: cpu0 : bad access\n....42\n");
}

TEST_F(LoggingTest, FileClientWritesStreamLinesWithoutColour) {
  std::string path = homePath("client.log");
  {
    // The inner block destroys the client before the file is read, so what it wrote is in the file
    // by then.
    std::unique_ptr<LoggingClient> client =
        LoggingClient::createFileClient(path.c_str());
    client->setColor(true);
    logThrough(*client, voLL_Error, &W.Cpu, 1, "bad %s", "access");
    // The option is read for each line, not when the client is made: the first line shows seconds
    // and the second, from the same client, shows the cycles of cpu0, which serves dev0.
    LogWithCycles.Value = true;
    logThrough(*client, voLL_Info, &W.Dev, 0, "c");
    logThrough(*client, voLL_Info, nullptr, 0, "n");
  }
  EXPECT_EQ(readFile(path), "1.50:sim/error: cpu0 : bad access\n"
                            "1500000:info: dev0 : c\n"
                            ":info:: n\n");
}

TEST_F(LoggingTest, FilePointerClientAlwaysWritesSeconds) {
  std::string path = homePath("pointer.log");
  FILE *file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  vorn_logSetDefaultFile(file);
  EXPECT_FALSE(usesStandardLoggingClient());
  LogWithCycles.Value = true;
  vorn_logSetColour(1);
  vorn_logSimError(&W.Cpu, "bad access");
  vorn_logInfo(nullptr, "hello");
  // Null puts a standard client back. This must come before fclose, or the engine would keep a
  // pointer to a closed FILE.
  vorn_logSetDefaultFile(nullptr);
  EXPECT_TRUE(usesStandardLoggingClient());
  // The FILE is still the caller's: it is open and can be written.
  EXPECT_GE(fputs("tail\n", file), 0);
  fclose(file);
  EXPECT_EQ(readFile(path),
            "1.50:sim/error: cpu0 : bad access\n:info:: hello\ntail\n");
}

TEST_F(LoggingTest, StringCallbackLines) {
  vorn_logSetFunc(captureLine);
  EXPECT_FALSE(usesStandardLoggingClient());
  LogWithCycles.Value = true;
  vorn_logSimError(&W.Cpu, "bad access");
  vorn_logInfo(nullptr, "hello");
  vorn_logWarning(&W.Plain, "p");
  W.Cpu.Frequency = 0; // no time in seconds: the line has none
  vorn_logError(&W.Cpu, "f");
  // The time here has six decimals and a space after its colon, unlike the "1.50:" of the stream
  // lines, and the cycles option set above has no effect on it. With Frequency at 0 the time part
  // is left out altogether.
  EXPECT_EQ(takeLines(), (std::vector<std::string>{
                             "1.500000: sim/error: cpu0 : bad access\n",
                             ":info:: hello\n",
                             ":warning: plain : p\n",
                             ":error: cpu0 : f\n",
                         }));
  // Removing the callback brings back a standard client on standard error, whatever was the
  // default before; the capture below checks that destination.
  vorn_logSetFunc(nullptr);
  EXPECT_TRUE(usesStandardLoggingClient());
  EXPECT_EQ(stderrOf([] {
              vorn_logSetColour(0);
              vorn_logInfo(nullptr, "back");
            }),
            ":info:: back\n");
}

// A message one object repeats unchanged is written as it is a hundred
// times, then as counts at growing intervals; the end of a command writes
// what is held, and the message goes on being counted. Messages of objects
// without a time source are all written.
TEST_F(LoggingTest, RepeatsOfAMessageAreWrittenAsCounts) {
  // Repeats still held from earlier tests are written before the capturing client is installed, so
  // their counts do not end up among the lines compared here.
  Log->writeHeldRepeats();
  vorn_logSetFunc(captureLine);
  // This takes the time off the lines, which keeps the expected texts short. dev0 still has a time
  // source, and that is what makes its messages count as repeats.
  W.Cpu.Frequency = 0;
  // Messages that share a slot of the table push each other out, and the
  // objects' addresses move from run to run: the texts are chosen so that
  // the three messages below have slots of their own.
  auto slot = [](const void *obj, const std::string &what) {
    return LogRepeats::slotOf(obj, voLL_Warning, 0, what.c_str());
  };
  std::string text, other;
  for (const char *t : {"IODIR 15 is configured as input",
                        "IODIR 14 is configured as input",
                        "IODIR 13 is configured as input"})
    if (slot(&W.Dev, t) != slot(&W.Cpu, t)) {
      text = t;
      break;
    }
  for (const char *t : {"other", "another", "yet another"})
    if (slot(&W.Dev, t) != slot(&W.Dev, text) &&
        slot(&W.Dev, t) != slot(&W.Cpu, text)) {
      other = t;
      break;
    }
  // The loops may find no suitable text at an unlucky set of addresses. Stopping here keeps that
  // apart from a wrong count further down.
  ASSERT_FALSE(text.empty() || other.empty());
  const std::string line = ":warning: dev0 : " + text;
  auto repeat = [](unsigned times, void *obj, const std::string &what) {
    for (unsigned i = 0; i < times; ++i)
      vorn_logWarning(obj, "%s", what.c_str());
  };
  // 217 messages: 100 are written as they are, the next 10 give one count, the 100 after that
  // another, and the last 7 stay held. A count covers the repeats since the previous output, not
  // the total so far.
  repeat(100 + 10 + 100 + 7, &W.Dev, text);
  // Another text from the same object in between, and the same text from
  // another object, are messages of their own.
  repeat(3, &W.Dev, other);
  repeat(1, &W.Cpu, text);
  std::vector<std::string> expected(100, line + "\n");
  expected.push_back(line + " (repeated 10 times)\n");
  expected.push_back(line + " (repeated 100 times)\n");
  for (int i = 0; i < 3; ++i)
    expected.push_back(":warning: dev0 : " + other + "\n");
  expected.push_back(":warning: cpu0 : " + text + "\n");
  EXPECT_EQ(takeLines(), expected);

  Log->writeHeldRepeats();
  EXPECT_EQ(takeLines(),
            (std::vector<std::string>{line + " (repeated 7 times)\n"}));
  // Two more of the same text give no line, because writing the held count did not start the
  // hundred again.
  repeat(2, &W.Dev, text);
  EXPECT_TRUE(takeLines().empty());
  Log->writeHeldRepeats();
  EXPECT_EQ(takeLines(),
            (std::vector<std::string>{line + " (repeated 2 times)\n"}));

  repeat(150, &W.Plain, "no time");
  EXPECT_EQ(takeLines().size(), 150u);
  vorn_logSetFunc(nullptr);
}

// A message whose stamp (a step count) changes each time is a repeat all
// the same: a guest polling an unmapped register once filled the disk. The
// lines keep their stamps, the counts name the message without one;
// without a time source every line is written, stamp and all.
TEST_F(LoggingTest, StampedRepeatsAreCountedByTheirMessage) {
  Log->writeHeldRepeats();
  vorn_logSetFunc(captureLine);
  W.Cpu.Frequency = 0;
  const std::string text = "invalid read @ 0x00001000 for virtual 0xe0004505";
  // 113 messages with stamps 0 to 112: the first 100 appear with their stamps, the next 10 as one
  // count, and 3 stay held. The stamp is passed apart from the format, so it is not part of what
  // is compared; built into the message, it would make each one new.
  for (unsigned step = 0; step < 100 + 10 + 3; ++step)
    vorn_logStamped(&W.Cpu, 2, voLL_Error,
                    (std::to_string(step) + " ").c_str(), "%s", text.c_str());
  std::vector<std::string> expected;
  for (unsigned step = 0; step < 100; ++step)
    expected.push_back(":target/error: cpu0 : " + std::to_string(step) + " " +
                       text + "\n");
  expected.push_back(":target/error: cpu0 : " + text +
                     " (repeated 10 times)\n");
  EXPECT_EQ(takeLines(), expected);
  Log->writeHeldRepeats();
  EXPECT_EQ(takeLines(),
            (std::vector<std::string>{":target/error: cpu0 : " + text +
                                      " (repeated 3 times)\n"}));

  // plain has no time source, so its 120 messages are written in full, past the hundred, and the
  // last one carries stamp 119.
  for (unsigned step = 0; step < 120; ++step)
    vorn_logStamped(&W.Plain, 0, voLL_Error,
                    (std::to_string(step) + " ").c_str(), "%s", text.c_str());
  std::vector<std::string> lines = takeLines();
  ASSERT_EQ(lines.size(), 120u);
  EXPECT_EQ(lines.back(), ":error: plain : 119 " + text + "\n");
  vorn_logSetFunc(nullptr);
}

// An object disposed of has its held repeats written and its messages
// forgotten: one made later at the same address is written from the start.
TEST_F(LoggingTest, ADisposedObjectsMessagesAreForgotten) {
  Log->writeHeldRepeats();
  vorn_logSetFunc(captureLine);
  W.Cpu.Frequency = 0;
  const std::string line = ":warning: dev0 : link down";
  // Of 105 equal messages 100 are written and 5 held; forgetObject with true then writes those 5
  // as a count.
  for (int i = 0; i < 105; ++i)
    vorn_logWarning(&W.Dev, "link down");
  EXPECT_EQ(takeLines().size(), 100u);
  Log->forgetObject(&W.Dev, true);
  EXPECT_EQ(takeLines(),
            (std::vector<std::string>{line + " (repeated 5 times)\n"}));
  // Written as plain lines, which shows that the hundred starts afresh. Had the entry survived,
  // these three would have been held.
  for (int i = 0; i < 3; ++i)
    vorn_logWarning(&W.Dev, "link down");
  EXPECT_EQ(takeLines(), std::vector<std::string>(3, line + "\n"));
  Log->forgetObject(&W.Dev, false);
  Log->writeHeldRepeats();
  EXPECT_TRUE(takeLines().empty());
  vorn_logSetFunc(nullptr);
}

// A held message whose slot another message takes has its repeats written
// first: of many messages repeated past the hundred, every repeat is
// reported.
TEST_F(LoggingTest, NoRepeatGoesUnreported) {
  Log->writeHeldRepeats();
  vorn_logSetFunc(captureLine);
  W.Cpu.Frequency = 0;
  // Each text goes 2 past the hundred. Whether a later text takes its slot or the final
  // writeHeldRepeats reaches it, those 2 must be reported once, so the sums hold however the slots
  // fall at this run's addresses.
  for (unsigned n = 0; n < 2000; ++n)
    for (int i = 0; i < 102; ++i)
      vorn_logWarning(&W.Dev, "message %u", n);
  Log->writeHeldRepeats();
  unsigned long long written = 0, reported = 0;
  for (const std::string &line : takeLines()) {
    // The searched text is 11 characters long, so the number starts at that offset, and stoull
    // stops at the space after it. The totals to reach are 200,000 plain lines and 4,000 reported
    // repeats.
    size_t at = line.find(" (repeated ");
    if (at == std::string::npos)
      ++written;
    else
      reported += std::stoull(line.substr(at + 11));
  }
  EXPECT_EQ(written, 2000u * 100u);
  EXPECT_EQ(reported, 2000u * 2u);
  vorn_logSetFunc(nullptr);
}

TEST_F(LoggingTest, AdvancedCallbackGetsTheBareMessage) {
  // The starting values differ from what the callback should deliver, so a field that is not
  // filled in shows. Message is a std::string and keeps its own copy of the text.
  struct Seen {
    void *Data = nullptr;
    vorn_Object *Obj = nullptr;
    unsigned Category = 0;
    vorn_LogLevel Level = voLL_Debug;
    std::string Message;
  };
  static Seen S;
  int data = 0;
  vorn_logSetAdvancedFunc(
      [](void *d, vorn_Object *o, unsigned c, vorn_LogLevel l, const char *m) {
        S = {d, o, c, l, m};
      },
      &data);
  EXPECT_FALSE(usesStandardLoggingClient());
  vorn_logTargetWarning(&W.Dev, "x=%d", 5);
  EXPECT_EQ(S.Data, &data);
  EXPECT_EQ(S.Obj, &W.Dev);
  EXPECT_EQ(S.Category, 2u);
  EXPECT_EQ(S.Level, voLL_Warning);
  // No time, category, name or newline: those are added by the other clients, while this callback
  // gets the object, category and level as separate arguments.
  EXPECT_EQ(S.Message, "x=5");
  vorn_logSetAdvancedFunc(nullptr, nullptr);
  EXPECT_TRUE(usesStandardLoggingClient());
}

TEST_F(LoggingTest, LongMessagesAreCut) {
  const std::string longText(3000, 'x');
  const std::string longName(2000, 'n');

  std::string path = homePath("long.log");
  {
    std::unique_ptr<LoggingClient> client =
        LoggingClient::createFileClient(path.c_str());
    logThrough(*client, voLL_Info, nullptr, 0, "%s", longText.c_str());
  }
  // This client cuts the message itself to 1023 characters; the prefix and the newline come on top
  // of that.
  EXPECT_EQ(readFile(path), ":info:: " + std::string(1023, 'x') + "\n");

  FILE *file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  vorn_logSetDefaultFile(file);
  vorn_logInfo(nullptr, "%s", longText.c_str());
  vorn_logSetDefaultFile(nullptr);
  fclose(file);
  EXPECT_EQ(readFile(path), ":info:: " + std::string(1023, 'x') + "\n");

  vorn_logSetFunc(captureLine);
  vorn_logInfo(nullptr, "%s", longText.c_str());
  std::vector<std::string> lines = takeLines();
  ASSERT_EQ(lines.size(), 1u);
  // Here the limit applies to the whole line: 1022 characters for prefix and message, then the
  // newline. The prefix ":info:: " takes 8 of them, which leaves 1014 for the message.
  EXPECT_EQ(lines[0], ":info:: " + std::string(1022 - 8, 'x') + "\n");

  // A prefix longer than the buffer leaves no room for the message.
  std::vector<char> name(longName.begin(), longName.end());
  name.push_back('\0');
  W.Plain.Name = name.data();
  vorn_logInfo(&W.Plain, "%s", "gone");
  lines = takeLines();
  ASSERT_EQ(lines.size(), 1u);
  // With a 2000-character name the prefix alone fills the line. It is cut to 1022 characters and
  // still ends in a newline, 1023 in total.
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_EQ(lines[0].back(), '\n');
  EXPECT_EQ(lines[0].find("gone"), std::string::npos);
  // The vector is local to the test body while W lives on through TearDown, so the name is put
  // back before the pointer dangles.
  W.Plain.Name = W.PlainName;

  static std::string Message;
  vorn_logSetAdvancedFunc([](void *, vorn_Object *, unsigned, vorn_LogLevel,
                             const char *m) { Message = m; },
                          nullptr);
  vorn_logInfo(nullptr, "%s", longText.c_str());
  EXPECT_EQ(Message, std::string(1022, 'x'));
}

//===----------------------------------------------------------------------===//
// Categories of classes
//===----------------------------------------------------------------------===//

TEST_F(LoggingTest, AddLoggingCategory) {
  struct Case {
    bool WithClass;
    unsigned Number;
    const char *Name;
    int Result;
  };
  // A class is needed, the number must lie from 8 to 15, and the name must be neither null nor
  // empty nor one of the fixed names. The rejected rows for slots 9 and 10 leave nothing behind,
  // as the lookup of slot 9 below shows.
  const Case cases[] = {
      {false, 8, "mmu", -1},  {true, 7, "mmu", -1},    {true, 16, "mmu", -1},
      {true, 8, nullptr, -1}, {true, 8, "", -1},       {true, 8, "default", -1},
      {true, 8, "sim", -1},   {true, 9, "target", -1}, {true, 10, "config", -1},
      {true, 8, "mmu", 0},    {true, 15, "cache", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.Number << " " << (c.Name ? c.Name : "(null)"));
    EXPECT_EQ(vorn_addLoggingCategory(c.WithClass ? &W.Cls : nullptr, c.Number,
                                      c.Name),
              c.Result);
  }
  EXPECT_STREQ(vorn_getLoggingCategory(&W.Cls, 8), "mmu");
  EXPECT_STREQ(vorn_getLoggingCategory(&W.Cls, 15), "cache");
  EXPECT_STREQ(vorn_getLoggingCategory(&W.Cls, 1), "sim");
  EXPECT_EQ(vorn_getLoggingCategory(&W.Cls, 9), nullptr);
  EXPECT_EQ(vorn_getLoggingCategory(&W.Cls, 16), nullptr);
  EXPECT_EQ(vorn_getLoggingCategory(nullptr, 8), nullptr);

  // The name is a copy, and a later one replaces it.
  char name[] = "tlb";
  // The caller's buffer is changed after the call to show that the class holds its own copy. The
  // same call replaces "mmu" in a slot already in use.
  ASSERT_EQ(vorn_addLoggingCategory(&W.Cls, 8, name), 0);
  name[0] = 'X';
  EXPECT_STREQ(vorn_getLoggingCategory(&W.Cls, 8), "tlb");

  vorn_logSetFunc(captureLine);
  vorn_logToCategory(&W.Plain, 8, voLL_Info, "m");
  EXPECT_EQ(takeLines(), std::vector<std::string>{":tlb/info: plain : m\n"});
}

//===----------------------------------------------------------------------===//
// Commands
//===----------------------------------------------------------------------===//

TEST_F(LoggingTest, LogLevelShowsLevels) {
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(runCommand("log-level", {}, {}), 0); }),
            "current log level: 'debug'\n");
  vorn_logSetLevel(voLL_Error);
  EXPECT_EQ(stdoutOf([] { runCommand("log-level", {}, {}); }),
            "current log level: 'error'\n");

  // Category 0 is the one the command calls "default" and shows when no category is given, so the
  // two fields get different levels to tell the two queries apart.
  vorn_objectSetLogLevel(&W.Plain, 0, voLL_Trace);
  vorn_objectSetLogLevel(&W.Plain, 1, voLL_Warning);
  EXPECT_EQ(stdoutOf([&] {
              runCommand("log-level", {{"obj", objArg(&W.Plain)}}, {});
            }),
            "current log level object = plain, category = default, level = "
            "'trace'\n");
  EXPECT_EQ(stdoutOf([&] {
              runCommand(
                  "log-level",
                  {{"obj", objArg(&W.Plain)},
                   {"category", textArg("sim", voCOK_String, "category")}},
                  {});
            }),
            "current log level object = plain, category = sim, level = "
            "'warning'\n");
}

TEST_F(LoggingTest, LogLevelSetsLevels) {
  ASSERT_EQ(vorn_addLoggingCategory(&W.Cls, 11, "bus"), 0);
  struct Case {
    const char *What;
    const char *Category; // null: not given
    const char *Severity;
    unsigned Field;
    uint64_t Flags;
  };
  // One digit of the flags changes, counted from the right starting at 0: info (3) for category 11
  // gives 0x5555355555555555. A category name the class does not have falls back to field 0, just
  // like "default" and a missing category.
  const Case cases[] = {
      {"sim", "sim", "trace", 1, 0x5555555555555545ull},
      {"class category", "bus", "info", 11, 0x5555355555555555ull},
      {"unknown category text", "nothing", "info", 0, 0x5555555555555553ull},
      {"default", "default", "error", 0, 0x5555555555555551ull},
      {"no category", nullptr, "fatal", 0, 0x5555555555555550ull},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    W.Plain.LoggingFlags = AllDebug;
    std::map<std::string, vorn_CmdArg> named{
        {"obj", objArg(&W.Plain)},
        {"severity", textArg(c.Severity, voCOK_String, "severity")}};
    if (c.Category)
      named["category"] = textArg(c.Category, voCOK_String, "category");
    // Positional levels are ignored when an object and a severity are given.
    EXPECT_EQ(runCommand("log-level", named, {textArg("fatal")}), 0);
    EXPECT_EQ(W.Plain.LoggingFlags, c.Flags);
    EXPECT_EQ(Log->getLevelWord(), AllDebug);
  }

  EXPECT_EQ(runCommand("log-level", {}, {textArg("warning")}), 0);
  EXPECT_EQ(Log->getLevelWord(), 0x2222222222222222ull);
  // Neither an object nor a category narrows a positional level.
  W.Plain.LoggingFlags = AllDebug;
  // Of several positional levels the last one stands: fatal, then error, leaves the word at ones.
  // The object's flags stay as they were.
  EXPECT_EQ(runCommand("log-level",
                       {{"obj", objArg(&W.Plain)},
                        {"category", textArg("sim", voCOK_String, "category")}},
                       {textArg("fatal"), textArg("error")}),
            0);
  EXPECT_EQ(Log->getLevelWord(), 0x1111111111111111ull);
  EXPECT_EQ(W.Plain.LoggingFlags, AllDebug);
  // A severity without an object changes nothing.
  EXPECT_EQ(runCommand(
                "log-level",
                {{"severity", textArg("debug", voCOK_String, "severity")}}, {}),
            0);
  EXPECT_EQ(Log->getLevelWord(), 0x1111111111111111ull);
}

TEST_F(LoggingTest, LogLevelRejectsUnknownLevels) {
  int result = 0;
  EXPECT_EQ(stderrOf([&] {
              result = runCommand(
                  "log-level",
                  {{"obj", objArg(&W.Plain)},
                   {"severity", textArg("loud", voCOK_String, "severity")}},
                  {});
            }),
            "invalid logging severity\nunknown log level 'loud'\n");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(W.Plain.LoggingFlags, AllDebug);

  // An unknown positional level is reported but is no failure: the words after it still take
  // effect, so info is set and the result is 0. An unknown severity for an object, above, gives -1
  // and changes nothing.
  EXPECT_EQ(stderrOf([&] {
              result = runCommand("log-level", {},
                                  {textArg("loud"), textArg("info")});
            }),
            "unknown log-level must be one of fatal, error, warning, info, "
            "trace or debug\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Log->getLevelWord(), 0x3333333333333333ull);
}

TEST_F(LoggingTest, LogSetFileMovesTheLog) {
  std::string a = homePath("a.log");
  std::string b = homePath("b.log");
  {
    // The file exists beforehand so that the check can tell appending from overwriting.
    std::ofstream old(a);
    old << "old\n";
  }
  ASSERT_EQ(runCommand("log-set-file",
                       {{"file", textArg(a.c_str(), voCOK_Path)}}, {}),
            0);
  EXPECT_FALSE(usesStandardLoggingClient());
  vorn_logInfo(nullptr, "one");
  ASSERT_EQ(runCommand("log-set-file",
                       {{"file", textArg(b.c_str(), voCOK_Path)}}, {}),
            0);
  // A is complete (closed) once the log has moved to B.
  EXPECT_EQ(readFile(a), "old\n:info:: one\n");
  vorn_logInfo(nullptr, "two");

  int result = 0;
  // A file that cannot be opened leaves the log where it was, so "three" still follows "two" in
  // b.log.
  std::string message = stderrOf([&] {
    result = runCommand(
        "log-set-file",
        {{"file", textArg("/nonexistent-dir/x.log", voCOK_Path)}}, {});
  });
  EXPECT_EQ(result, -1);
  // rfind from position 0 tests for a prefix. The rest of the message is left open.
  EXPECT_EQ(message.rfind("log-set-file: ", 0), 0u) << message;
  vorn_logInfo(nullptr, "three");

  // "<default>" gives standard error, whatever the engine started with.
  vorn_logSetDefaultFile(stdout);
  ASSERT_EQ(runCommand("log-set-file",
                       {{"file", textArg(b.c_str(), voCOK_Path)}}, {}),
            0);
  // Moving to the default also finishes b.log, so it can be read in full right after.
  ASSERT_EQ(runCommand("log-set-file",
                       {{"file", textArg("<default>", voCOK_Path)}}, {}),
            0);
  EXPECT_TRUE(usesStandardLoggingClient());
  EXPECT_EQ(readFile(b), ":info:: two\n:info:: three\n");
  EXPECT_EQ(stderrOf([] {
              vorn_logSetColour(0);
              vorn_logInfo(nullptr, "err");
            }),
            ":info:: err\n");

  EXPECT_EQ(runCommand("log-set-file", {}, {}), -1);
}

TEST_F(LoggingTest, MessageCommands) {
  vorn_logSetFunc(captureLine);
  struct Case {
    const char *Command;
    const char *Line;
  };
  // The words are joined with a space after each one, hence the space before the newline. Without
  // words no line is written, and the command still succeeds.
  const Case cases[] = {
      {"log-debug", ":debug:: a b \n"}, {"log-trace", ":trace:: a b \n"},
      {"log-info", ":info:: a b \n"},   {"log-warn", ":warning:: a b \n"},
      {"log-error", ":error:: a b \n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    EXPECT_EQ(runCommand(c.Command, {}, {textArg("a"), textArg("b")}), 0);
    EXPECT_EQ(takeLines(), std::vector<std::string>{c.Line});
    EXPECT_EQ(runCommand(c.Command, {}, {}), 0);
    EXPECT_TRUE(takeLines().empty());
  }
  // The commands go through the usual filter: info (3) is above warning (2), so nothing arrives.
  vorn_logSetLevel(voLL_Warning);
  runCommand("log-info", {}, {textArg("a")});
  EXPECT_TRUE(takeLines().empty());
}

TEST(LoggingDeathTest, LogFatalCommandEndsTheProcess) {
  EXPECT_DEATH(
      {
        vorn_logSetDefaultFile(stderr);
        vorn_logSetColour(0);
        vorn_CmdArg word = textArg("bye");
        cl::Command::findCommand("log-fatal")->invoke(nullptr, {}, {word});
      },
      ":fatal:: bye ");
}

//===----------------------------------------------------------------------===//
// Threads
//===----------------------------------------------------------------------===//

TEST_F(LoggingTest, ReplacingTheClientWhileLoggingLosesNoMessage) {
  // Both callbacks raise this one counter, so the total does not depend on which of them was
  // installed when a message came.
  static std::atomic<int> Delivered;
  Delivered = 0;
  auto countLine = [](const char *) { ++Delivered; };
  auto countMessage = [](void *, vorn_Object *, unsigned, vorn_LogLevel,
                         const char *) { ++Delivered; };
  vorn_logSetFunc(countLine);
  constexpr int Messages = 20000;
  std::atomic<bool> done{false};
  // The number makes each text different. cpu0 is a time source, so equal texts would be held as
  // repeats after the first hundred and the count would fall short for that reason.
  std::thread logger([&] {
    for (int i = 0; i < Messages; ++i)
      vorn_logInfo(&W.Cpu, "message %d", i);
    done = true;
  });
  // Runs for as long as the other thread logs, switching between the two kinds of callback and
  // changing the colour setting, so that replacements fall in the midst of deliveries.
  for (int i = 0; !done; ++i) {
    if (i % 2)
      vorn_logSetFunc(countLine);
    else
      vorn_logSetAdvancedFunc(countMessage, nullptr);
    vorn_logSetColour(i % 2);
  }
  logger.join();
  EXPECT_EQ(Delivered, Messages);
}

TEST_F(LoggingTest, FieldSettersOnDifferentFieldsDoNotLoseUpdates) {
  constexpr int Rounds = 100000;
  // Two threads change neighbouring fields of the same 64-bit word. If a setter read, changed and
  // wrote back the word without protection, one thread could put back an old value of the other's
  // field.
  std::thread first([&] {
    for (int i = 0; i < Rounds; ++i)
      vorn_objectSetLogLevel(&W.Plain, 1, vorn_LogLevel(i % 2 ? 1 : 2));
  });
  std::thread second([&] {
    for (int i = 0; i < Rounds; ++i)
      vorn_objectSetLogLevel(&W.Plain, 2, vorn_LogLevel(i % 2 ? 3 : 4));
  });
  // The same check of the setter for the global word, on fields 4 and 5, while the other threads
  // work on the object's flags.
  for (int i = 0; i < Rounds; ++i)
    vorn_logSetSeverity(nullptr, unsigned(i % 2 ? 4 : 5), voLL_Error);
  first.join();
  second.join();
  // The last round, 99999, is odd, so field 1 ends at 1 and field 2 at 3. With field 0 untouched
  // at 5 the word ends in 315.
  EXPECT_EQ(vorn_objectGetLogLevel(&W.Plain, 1), 1u);
  EXPECT_EQ(vorn_objectGetLogLevel(&W.Plain, 2), 3u);
  EXPECT_EQ(W.Plain.LoggingFlags, 0x5555555555555315ull);
  EXPECT_EQ(Log->getLevelWord(), 0x5555555555115555ull);
}

//===----------------------------------------------------------------------===//
// The client the engine starts with
//===----------------------------------------------------------------------===//

/// Where a fresh engine sends a line: 1 standard output, 2 standard error,
/// 0 neither. Runs in a process of its own (the engine is made once).
int firstLogDestination() {
  int out[2], err[2];
  if (pipe(out) || pipe(err))
    return -1;
  // The descriptors are redirected before the first log call, so whichever standard stream the
  // engine picks leads into one of the two pipes.
  dup2(out[1], 1);
  dup2(err[1], 2);
  vorn_logInfo(nullptr, "probe line");
  outs().flush();
  errs().flush();
  fflush(nullptr);
  // Each pipe has two write ends by now, the original and its duplicate as descriptor 1 or 2. They
  // must be closed before reading, since read reports the end only when no writer is left, and
  // drain would wait forever.
  close(out[1]);
  close(err[1]);
  close(1);
  close(2);
  auto drain = [](int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
      text.append(buffer, size_t(n));
    return text;
  };
  bool onOut = drain(out[0]).find("probe line") != std::string::npos;
  bool onErr = drain(err[0]).find("probe line") != std::string::npos;
  // A line found on both streams counts as 0, like a line found on neither, so a case expecting 1
  // or 2 also proves that the other stream stayed empty.
  return onOut && !onErr ? 1 : onErr && !onOut ? 2 : 0;
}

TEST(LoggingStartDeathTest, StartingClient) {
  struct Case {
    const char *What;
    const char *Config; // null: no configuration file
    bool Env;
    bool Option;
    int Destination;
  };
  // The configuration key, the environment variable and the program option can each select
  // standard error on their own; the last row shows that the option wins over a key set to false.
  // A scalar where the key path expects a mapping counts as no setting.
  const Case cases[] = {
      {"nothing asks for stderr", nullptr, false, false, 1},
      {"configuration key", "logging:\n  stderr: true\n", false, false, 2},
      {"configuration key false", "logging:\n  stderr: false\n", false, false,
       1},
      {"scalar in the key path", "logging: true\n", false, false, 1},
      {"environment", nullptr, true, false, 2},
      {"program option", "logging:\n  stderr: false\n", false, true, 2},
  };
  // Read once before the loop, because HOME is changed in each round and the directories would
  // otherwise nest.
  const std::string base = std::getenv("HOME");
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // Every case sets all three inputs: in the child process the earlier
    // iterations run too.
    std::string home = base + "/start-" + std::to_string(index++);
    std::string dir = home + "/.config/vorn";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    // The stream is a temporary, so the file is closed and complete before the child process looks
    // for it.
    if (c.Config)
      std::ofstream(dir + "/config.yaml") << c.Config;
    setenv("HOME", home.c_str(), 1);
    if (c.Env)
      setenv("VORN_LOG_STDERR", "", 1);
    else
      unsetenv("VORN_LOG_STDERR");
    LogToStderr.Value = c.Option;
    // The destination travels back as the exit code of the child, which has the environment and
    // option value set above. A failed pipe gives -1, which matches none of the expected codes.
    EXPECT_EXIT(std::exit(firstLogDestination()),
                testing::ExitedWithCode(c.Destination), "");
  }
  // The tests that run later in this process build their paths from HOME and expect the default
  // destination, so the three inputs are put back.
  setenv("HOME", base.c_str(), 1);
  unsetenv("VORN_LOG_STDERR");
  LogToStderr.Value = false;
}

} // namespace

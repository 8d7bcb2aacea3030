//===- LineReaderTest.cpp - Buffer and interactive line readers -----------===//
//
// The interactive reader is driven twice: over a pipe, where the editor
// reads plain lines, for the joining of unfinished commands; and over a
// pseudo-terminal in a child process, where libedit does the editing, for
// keys, completion and the prompts. The terminal tests wait for what the
// child prints, with generous limits, and never sleep.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/LineReader.h"
#include "vorn/Support/CommandLine/HistoryPath.h"
#include "vorn/Support/LineEditor.h"

#include "../TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::cl;
using vorn::test::EnvScope;
using vorn::test::TempDir;

namespace line_reader_test {
namespace {

using Lines = std::vector<std::pair<uint32_t, std::string>>;

// Every line a reader gives, with the line number it stood at before.
Lines readAll(BufferLineReader &reader) {
  Lines lines;
  // The guard ends the loop after 100 lines, so a reader that never reports its end makes the
  // comparison fail instead of hanging the test.
  for (int guard = 0; reader.good() && !reader.eof() && guard < 100; ++guard) {
    // Line has to be copied before the read. Passing both to emplace_back in one call would leave
    // the order of the two evaluations open, and the number could be the one after the read.
    uint32_t line = reader.Line;
    lines.emplace_back(line, reader.readLineString());
  }
  return lines;
}

// PrintToString escapes control characters, so terminal output full of escape sequences stays
// legible in a failure message.
std::string printable(const std::string &text) {
  return testing::PrintToString(text);
}

//===----------------------------------------------------------------------===//
// BufferLineReader
//===----------------------------------------------------------------------===//

TEST(BufferLineReaderTest, LogicalLines) {
  struct Case {
    const char *name;
    std::string text;
    Lines expected;
  } cases[] = {
      {"blank and comment lines are skipped, trailing blanks kept",
       "a\n\n   # indented comment\nb # comment\n",
       {{1, "a"}, {4, "b "}}},
      {"a backslash before the line end continues the line",
       "x \\\n 5\n",
       {{1, "x \\\n 5"}}},
      {"an escaped # is text", "x \\# y # z\n", {{1, "x # y "}}},
      {"no final line feed", "one", {{1, "one"}}},
      {"leading blank lines and comments",
       "\n\n# c\n  first\n",
       {{4, "first"}}},
      {"only comments", "# only\n   \n", {}},
      {"CR LF line ends", "a\r\nb\r\n", {{1, "a"}, {2, "b"}}},
      {"a lone CR ends a line too",
       "a\rb\r\rc",
       {{1, "a"}, {2, "b"}, {4, "c"}}},
      {"a comment ends at a CR", "a # c\rb", {{1, "a "}, {2, "b"}}},
      {"CR LF after a backslash continues",
       "a \\\r\nb\r\nc",
       {{1, "a \\\nb"}, {3, "c"}}},
      {"the continued line's first character is taken as it is",
       "a\\\n#b\nc",
       {{1, "a\\\n#b"}, {3, "c"}}},
      {"a continuation into an empty line keeps its line feed",
       "a \\\n\nb\nc",
       {{1, "a \\\n\nb"}, {4, "c"}}},
      {"other backslashes are text", "a\\b \\\\ c\\", {{1, "a\\b \\\\ c\\"}}},
      {"consecutive lines", "l1\nl2\nl3\n", {{1, "l1"}, {2, "l2"}, {3, "l3"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The length comes first and the text second. The reader is given the exact size and does not
    // depend on a terminating NUL.
    BufferLineReader reader(c.text.size(), c.text.data());
    EXPECT_TRUE(reader.good());
    EXPECT_FALSE(reader.bad());
    EXPECT_EQ(readAll(reader), c.expected);
    // The end is known right after the last logical line, without a further read. That is why
    // readAll collects no empty entry at the end, even when blank lines or comments follow.
    EXPECT_TRUE(reader.eof());
    EXPECT_EQ(reader.readLineString(), "");
  }
}

TEST(BufferLineReaderTest, ReadsOnlyTheGivenCharacters) {
  std::string text = "first\nsecond\nthird";
  BufferLineReader reader(9, text.data()); // "first\nsec"
  // Nine characters are the six of "first\n" and the first three of "second". The cut-off rest
  // counts as a last line without a line feed.
  EXPECT_EQ(readAll(reader), (Lines{{1, "first"}, {2, "sec"}}));
}

TEST(BufferLineReaderTest, NoTextGivesABadReader) {
  BufferLineReader empty(0, "ignored");
  BufferLineReader null(5, nullptr);
  // A reader without text is bad but not at its end. A loop that tests eof() alone would therefore
  // run on for ever, which is why readAll tests good() as well.
  for (BufferLineReader *reader : {&empty, &null}) {
    EXPECT_FALSE(reader->good());
    EXPECT_TRUE(reader->bad());
    EXPECT_FALSE(reader->eof());
    EXPECT_EQ(reader->readLineString(), "");
  }
}

TEST(BufferLineReaderTest, Files) {
  TempDir dir;
  std::string script =
      dir.write("script.vorn", "# header\nset a 1\n\nprint $a");
  BufferLineReader reader(script);
  ASSERT_TRUE(reader.good());
  EXPECT_EQ(readAll(reader), (Lines{{2, "set a 1"}, {4, "print $a"}}));
  EXPECT_TRUE(reader.eof());

  // An empty file, a missing one and a directory all end in the same state as a buffer of length
  // zero: bad, not at the end, and giving empty strings.
  for (const std::string &path :
       {dir.write("empty.vorn", ""), dir / "missing.vorn", dir.path()}) {
    SCOPED_TRACE(path);
    BufferLineReader bad(path);
    EXPECT_FALSE(bad.good());
    EXPECT_TRUE(bad.bad());
    EXPECT_FALSE(bad.eof());
    EXPECT_EQ(bad.readLineString(), "");
  }
}

//===----------------------------------------------------------------------===//
// LineEditor and ReplxxLineReader without a terminal
//===----------------------------------------------------------------------===//

// A stream that yields \p content and then the end of input.
FILE *inputStream(const std::string &content) {
  // The file is opened for both writing and reading and vanishes when it is closed. The rewind is
  // needed before the first read: it moves back to the start and makes the change from writing to
  // reading valid.
  FILE *file = std::tmpfile();
  if (!file)
    return nullptr;
  std::fwrite(content.data(), 1, content.size(), file);
  std::rewind(file);
  return file;
}

// Owns the streams that the editors work on. Editors are locals of the test bodies and so are gone
// before TearDown closes the files beneath them.
class PipedEditorTest : public testing::Test {
protected:
  void TearDown() override {
    for (FILE *file : Files)
      std::fclose(file);
  }

  // Each call appends the input and then the output, so Files[1] is the output of the first editor
  // made in a test. That output is passed for both remaining arguments, and whatever is written
  // through either ends up in the one file.
  std::unique_ptr<LineEditor> editorOver(const std::string &content) {
    FILE *in = inputStream(content);
    FILE *out = std::tmpfile();
    EXPECT_TRUE(in && out);
    Files.push_back(in);
    Files.push_back(out);
    return std::make_unique<LineEditor>(in, out, out);
  }

  // HOME is looked up at the time of the call, so the path follows the environment the reader
  // itself is run in.
  std::string historyFile() {
    return std::string(std::getenv("HOME")) +
           "/.config/vorn/replxx-command-history";
  }

  std::vector<FILE *> Files;
};

TEST_F(PipedEditorTest, PlainLinesWithoutATerminal) {
  std::unique_ptr<LineEditor> editor = editorOver("first\n\nlast");
  EXPECT_FALSE(editor->isInteractive());
  std::vector<std::string> lines;
  // Null marks the end of input. An empty line comes back as a non-null empty string, so the loop
  // goes on past the second line and collects "".
  while (const char *line = editor->input("> "))
    lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "last"}));
  EXPECT_EQ(editor->input("> "), nullptr);
  // No prompt was shown: piped output stays clean.
  std::rewind(Files[1]);
  // An immediate end of file after the rewind shows that not a single byte was written.
  EXPECT_EQ(std::fgetc(Files[1]), EOF);
}

TEST_F(PipedEditorTest, PendingOutputGoesOutBeforeAnInputIsRead) {
  std::unique_ptr<LineEditor> editor = editorOver("next\n");
  // The text sits in the stream's buffer at this point; nothing in the test flushes it.
  std::fputs("partial line", Files[1]);
  ASSERT_STREQ(editor->input("> "), "next");
  char text[32] = {};
  // pread goes to the descriptor and bypasses the stdio buffer, so it sees just what has been
  // flushed. The 12 bytes are the length of "partial line", which also rules out a prompt after
  // it. One byte of the array is kept back for the terminating NUL.
  EXPECT_EQ(::pread(::fileno(Files[1]), text, sizeof text - 1, 0), 12);
  EXPECT_STREQ(text, "partial line");
}

TEST_F(PipedEditorTest, HistorySaveLoadAndLimit) {
  TempDir dir;
  std::unique_ptr<LineEditor> editor = editorOver("");
  editor->historyAdd("one");
  // Empty entries are dropped, so the history below has three entries and not four.
  editor->historyAdd("");
  editor->historyAdd("two words");
  editor->historyAdd("three");
  EXPECT_EQ(editor->history(),
            (std::vector<std::string>{"one", "two words", "three"}));

  std::string path = dir / "history";
  ASSERT_TRUE(editor->historySave(path));
  // Every entry under a stamp line of its own.
  std::string saved = vorn::test::readWhole(path);
  // The first stamp is checked digit by digit, with the milliseconds written as .000; for the
  // other two any text after ### will do. regex_match has to cover the whole file, so extra lines
  // would fail.
  std::regex stamped("### \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.000\n"
                     "one\n"
                     "### [^\n]*\ntwo words\n"
                     "### [^\n]*\nthree\n");
  EXPECT_TRUE(std::regex_match(saved, stamped)) << saved;
  // The history may hold private input, so the file can be read and written by its owner alone.
  EXPECT_EQ(vorn::test::permissions(path), 0600u);

  // Lowering the limit trims the list at once, from the oldest end. With the limit at 2, each
  // further entry pushes out the oldest one.
  editor->setMaxHistorySize(2);
  EXPECT_EQ(editor->history(),
            (std::vector<std::string>{"two words", "three"}));
  editor->historyAdd("four");
  EXPECT_EQ(editor->history(), (std::vector<std::string>{"three", "four"}));

  std::unique_ptr<LineEditor> other = editorOver("");
  other->setMaxHistorySize(2);
  // The file was saved before the limit was lowered and still holds three entries. Loading it with
  // a limit of 2 keeps the newest two.
  EXPECT_TRUE(other->historyLoad(path));
  EXPECT_EQ(other->history(), (std::vector<std::string>{"two words", "three"}));

  EXPECT_FALSE(other->historyLoad(dir / "missing"));
  EXPECT_FALSE(other->historyLoad(""));
  EXPECT_FALSE(other->historySave(""));
  // Saving does not create missing directories; it reports failure instead.
  EXPECT_FALSE(other->historySave(dir / "no/such/dir/history"));
}

TEST_F(PipedEditorTest, AMultiLineEntryStaysOneEntry) {
  TempDir dir;
  std::string path = dir / "history";
  std::unique_ptr<LineEditor> editor = editorOver("");
  // The entry contains an empty line on purpose. In a stamped file an entry ends at the next stamp
  // and not at a line feed, so the block comes back whole, with its empty line.
  editor->historyAdd("if 1 {\n  hex(1)\n\n}");
  editor->historyAdd("hex(2)");
  ASSERT_TRUE(editor->historySave(path));

  std::unique_ptr<LineEditor> other = editorOver("");
  EXPECT_TRUE(other->historyLoad(path));
  EXPECT_EQ(other->history(),
            (std::vector<std::string>{"if 1 {\n  hex(1)\n\n}", "hex(2)"}));
}

TEST_F(PipedEditorTest, HistoryFilesWithOrWithoutStamps) {
  TempDir dir;
  // The first text also shows that the CR of a CR LF line end is removed: "b\r\n" gives "b".
  struct Case {
    const char *Text;
    std::vector<std::string> Entries;
  } cases[] = {
      // Without stamps every non-empty line is an entry.
      {"a\n\nb\r\n", {"a", "b"}},
      // With them an entry runs to the next stamp.
      {"### 2024-01-31 12:00:00.000\na\nb\n### 2024-01-31 12:00:01.000\nc\n",
       {"a\nb", "c"}},
      // Lines before the first stamp are entries of their own.
      {"x\ny\n### 2024-01-31 12:00:00.000\nz\n", {"x", "y", "z"}},
      // A stamp with nothing under it gives no entry.
      {"### 2024-01-31 12:00:00.000\n### 2024-01-31 12:00:00.000\nq\n",
       {"q"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    std::string path = dir / "history";
    {
      // The inner scope closes the stream, and so writes out its buffer, before the editor loads
      // the file. Truncation matters because all the cases use the same path.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << c.Text;
    }
    std::unique_ptr<LineEditor> editor = editorOver("");
    EXPECT_TRUE(editor->historyLoad(path));
    EXPECT_EQ(editor->history(), c.Entries);
  }
}

TEST_F(PipedEditorTest, KeyBindingsNameKnownKeysAndActions) {
  std::unique_ptr<LineEditor> editor = editorOver("");
  // A key is a name such as Up or a single character, optionally after Ctrl+ or Meta+. An unknown
  // action, an unknown modifier, an empty name, a string of several plain characters and Ctrl with
  // a digit are refused. Binding works without a terminal too.
  struct Case {
    const char *key;
    const char *action;
    bool accepted;
  } cases[] = {
      {"Up", "history_previous", true},
      {"PageUp", "history_first", true},
      {"Ctrl+R", "history_incremental_search", true},
      {"Meta+P", "history_common_prefix_search", true},
      {"Meta+Backspace", "kill_to_whitespace_on_left", true},
      {"Ctrl+Down", "hint_next", true},
      {"a", "insert_character", true},
      {"-", "insert_character", true},
      {"Up", "history_sideways", false},
      {"Hyper+X", "yank", false},
      {"Ctrl+1", "yank", false},
      {"", "yank", false},
      {"ab", "yank", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.action);
    EXPECT_EQ(editor->bindKey(c.key, c.action), c.accepted);
  }
}

TEST_F(PipedEditorTest, ReaderPromptsAndSettings) {
  ReplxxLineReader reader("vorn", editorOver(""));
  // The name is wrapped in the escape sequences for bold green and reset, and the "> " stays
  // outside them. The continuation prompt has the same form with three dots in place of the name.
  EXPECT_EQ(reader.getPrompt(), "\033[1;32mvorn\033[0m> ");
  EXPECT_EQ(reader.getContinuationPrompt(), "\033[1;32m...\033[0m> ");
  EXPECT_EQ(reader.getCurrentPrompt(), reader.getPrompt());
  EXPECT_EQ(reader.getEditor().getMaxHintRows(), 3);
  EXPECT_TRUE(reader.good());
  EXPECT_FALSE(reader.bad());
  EXPECT_FALSE(reader.eof());
}

TEST_F(PipedEditorTest, ReaderCollectsUnfinishedCommands) {
  // Inside an open brace or quote the lines are joined with a line feed, inside an open
  // parenthesis with a blank: "x = (1 +" and "2)" become "x = (1 + 2)". This also holds for a
  // parenthesis within a block, whose other lines keep their line feeds.
  struct Case {
    const char *name;
    std::string input;
    std::vector<std::string> commands; // every result up to the end
    // A command of several lines is one entry, in its joined form. Empty commands and abandoned
    // ones leave no entry.
    std::vector<std::string> history;
  } cases[] = {
      {"blanks are trimmed", "  print 1  \n", {"print 1"}, {"print 1"}},
      {"an open brace waits for its block",
       "if $x {\nprint a\nprint b\n}\nnext\n",
       {"if $x {\nprint a\nprint b\n}", "next"},
       {"if $x {\nprint a\nprint b\n}", "next"}},
      // A line break would end the statement inside the parentheses.
      {"an open parenthesis",
       "x = (1 +\n2)\n",
       {"x = (1 + 2)"},
       {"x = (1 + 2)"}},
      {"parentheses inside a block",
       "if x {\ny = (1 +\n2)\n}\n",
       {"if x {\ny = (1 + 2)\n}"},
       {"if x {\ny = (1 + 2)\n}"}},
      {"an open quote", "echo 'a\nb'\n", {"echo 'a\nb'"}, {"echo 'a\nb'"}},
      {"a trailing backslash continues",
       "echo a \\\nb\n",
       {"echo a \\\nb"},
       {"echo a \\\nb"}},
      {"braces in quotes and comments do not count",
       "echo \"{\" # {\nnext\n",
       {"echo \"{\" # {", "next"},
       {"echo \"{\" # {", "next"}},
      {"a stray closing brace is complete", "}\n", {"}"}, {"}"}},
      {"an empty line abandons an unfinished command",
       "if $x {\nprint a\n\nafter\n",
       {"", "after"},
       {"after"}},
      {"an empty line is an empty command", "\nx\n", {"", "x"}, {"x"}},
      {"the end of input drops an unfinished command", "if $x {\n", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ReplxxLineReader reader("vorn", editorOver(c.input));
    std::vector<std::string> commands;
    // The guard keeps a reader that never reaches its end from looping for ever.
    for (int guard = 0; guard < 20; ++guard) {
      std::string command = reader.readLineString();
      // The end shows only after a read has been tried, and an empty string alone does not mean
      // the end: an empty line gives "" as well. So eof() is tested after the read and before the
      // result is stored.
      if (reader.eof()) {
        EXPECT_EQ(command, "");
        break;
      }
      commands.push_back(command);
      // The continuation prompt applies just while a command is unfinished. A complete or
      // abandoned command must bring the main prompt back.
      EXPECT_EQ(reader.getCurrentPrompt(), reader.getPrompt());
    }
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(reader.getEditor().history(), c.history);
    EXPECT_TRUE(reader.eof());
    EXPECT_FALSE(reader.good());
    EXPECT_FALSE(reader.bad());
    // This also covers the input that ends inside a block: the dropped command must not leave the
    // continuation prompt behind.
    EXPECT_EQ(reader.getCurrentPrompt(), reader.getPrompt());
  }
}

TEST_F(PipedEditorTest, ReaderCountsLines) {
  ReplxxLineReader reader("vorn", editorOver("a\nif x {\n}\n\nb\n"));
  EXPECT_EQ(reader.Line, 1u);
  EXPECT_EQ(reader.readLineString(), "a");
  EXPECT_EQ(reader.Line, 2u);
  EXPECT_EQ(reader.readLineString(), "if x {\n}");
  EXPECT_EQ(reader.Line, 4u);
  EXPECT_EQ(reader.readLineString(), "");
  EXPECT_EQ(reader.readLineString(), "b");
  EXPECT_EQ(reader.Line, 6u);
}

TEST_F(PipedEditorTest, ReaderLoadsTheHistoryFileAndNeverWritesIt) {
  // The reader makes the directories; then a replxx-style file is put there.
  { ReplxxLineReader first("vorn", editorOver("")); }
  std::string file = historyFile();
  const std::string stamp = "### 2024-01-31 12:00:00.000\n";
  std::string content = stamp + "old one\n" + stamp + "old two\n";
  // With the two old entries this makes 302. The reader keeps 256, so the oldest 46 go: both old
  // ones and entries 0 to 43, which leaves entry 44 in front.
  for (int i = 0; i < 300; ++i)
    content += stamp + "entry " + std::to_string(i) + "\n";
  {
    FILE *out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(content.c_str(), out);
    std::fclose(out);
  }

  ReplxxLineReader reader("vorn", editorOver("new command\n"));
  // Held by reference, so that the command read below shows up in the same list without asking the
  // editor again.
  const std::vector<std::string> &history = reader.getEditor().history();
  ASSERT_EQ(history.size(), 256u);
  EXPECT_EQ(history.front(), "entry 44");
  EXPECT_EQ(history.back(), "entry 299");
  EXPECT_EQ(reader.readLineString(), "new command");
  EXPECT_EQ(history.back(), "new command");
  // The bytes must be unchanged although the list in memory was cut to 256 entries and then gained
  // a command.
  EXPECT_EQ(vorn::test::readWhole(file), content);
}

//===----------------------------------------------------------------------===//
// Over a pseudo-terminal
//===----------------------------------------------------------------------===//

// Runs \p body in a child process whose standard streams are a new
// pseudo-terminal, and lets the test type into it and watch its output.
class PtySession {
public:
  explicit PtySession(const std::function<void()> &body) {
    struct winsize size {};
    // A fixed size makes line wrapping independent of the terminal the tests are started from.
    size.ws_row = 24;
    size.ws_col = 80;
    // forkpty returns twice: with 0 in the child, whose standard streams are the new terminal, and
    // with the child's process id in the parent, where Master is the other end.
    Pid = ::forkpty(&Master, nullptr, nullptr, &size);
    // The child must not return into the test program, or it would go on running tests. It leaves
    // through _exit, which skips exit handlers and does not flush stdio, hence the explicit flush
    // after the body. Status 0 means the body returned and 3 that it threw; the bodies below use 4
    // for an editor that is not interactive.
    if (Pid == 0) {
      ::setenv("TERM", "vt100", 1);
      try {
        body();
      } catch (...) {
        ::_exit(3);
      }
      std::fflush(stdout);
      ::_exit(0);
    }
    // The parent's end must not block: drain() reads until nothing is left, and a blocking read
    // would wait there past every deadline.
    if (Master >= 0)
      ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
  }

  ~PtySession() {
    // A failed ASSERT leaves the test early with the child still running, so it is killed and
    // collected here. Once wait() has reaped it, the process id may belong to another process and
    // must not be signalled.
    if (Pid > 0 && !Reaped) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, nullptr, 0);
    }
    if (Master >= 0)
      ::close(Master);
  }

  bool started() const { return Pid > 0 && Master >= 0; }

  void type(const std::string &keys) {
    size_t done = 0;
    // The terminal may accept part of the keys, so the rest is sent in further rounds. A full
    // buffer or an interrupted call is retried; on any other error the typing stops, and the test
    // notices through the output that fails to appear.
    while (done < keys.size()) {
      ssize_t n = ::write(Master, keys.data() + done, keys.size() - done);
      if (n > 0)
        done += size_t(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR)
        return;
      else
        poll(POLLOUT);
    }
  }

  /// Waits until \p needle appears at or after \p from; returns the offset
  /// just past it, or npos when it did not come in time.
  size_t waitFor(const std::string &needle, size_t from) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      // The whole of Output is searched again from the offset, not just the newest piece, so a
      // needle split over two reads is found. The search also precedes the test of Closed, so that
      // text which arrived together with the close still counts.
      size_t at = Output.find(needle, from);
      if (at != std::string::npos)
        return at + needle.size();
      if (Closed || std::chrono::steady_clock::now() > deadline)
        return std::string::npos;
      // The wait lasts at most 200 milliseconds, so the deadline is checked even when the child
      // prints nothing.
      poll(POLLIN);
      drain();
    }
  }

  /// Waits for \p prompt at or after \p from and then until the editor has
  /// the terminal in raw mode: libedit may show the prompt before it
  /// switches, and keys typed before that are cooked by the terminal
  /// (Ctrl+D would be lost). Returns the offset past the prompt or npos.
  size_t waitForPrompt(const std::string &prompt, size_t from) {
    size_t at = waitFor(prompt, from);
    if (at == std::string::npos)
      return at;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      struct termios modes;
      // Asking the master end gives the modes of the terminal the child uses. With ICANON off,
      // keys reach the editor one by one, and only then may the caller type.
      if (::tcgetattr(Master, &modes) == 0 && !(modes.c_lflag & ICANON))
        return at;
      drain();
      // The switch of modes produces no output to wake up on, so the wait is kept short.
      poll(POLLIN, 10);
    }
    return std::string::npos;
  }

  /// Waits for the child to end and returns its exit status, -1 on a
  /// timeout or a crash.
  int wait() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      // Reading must go on while waiting: a child blocked on a full terminal buffer could not end.
      drain();
      int status = 0;
      // WNOHANG keeps the call from blocking, so that the deadline holds. After a timeout Reaped
      // stays false and the destructor kills the child.
      pid_t done = ::waitpid(Pid, &status, WNOHANG);
      if (done == Pid) {
        Reaped = true;
        // Collects what the child wrote between the last read and its end, for the failure
        // message.
        drain();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      poll(POLLIN);
    }
    return -1;
  }

  const std::string &output() const { return Output; }

private:
  // The result is ignored because the callers try their read, write or search again whatever woke
  // them.
  void poll(short events, int milliseconds = 200) {
    struct pollfd fd {};
    fd.fd = Master;
    fd.events = events;
    ::poll(&fd, 1, milliseconds);
  }

  void drain() {
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(Master, buffer, sizeof buffer);
      if (n > 0) {
        Output.append(buffer, size_t(n));
        continue;
      }
      // EIO is how Linux tells the master that no process has the other end open any more, so it
      // counts as the end just like a read of 0. EAGAIN merely means that nothing is there now and
      // leaves Closed alone.
      if (n == 0 || (n < 0 && errno == EIO))
        Closed = true;
      return;
    }
  }

  pid_t Pid = -1;
  int Master = -1;
  bool Reaped = false;
  bool Closed = false;
  // Grows only, so the offsets handed out by waitFor() stay valid for the whole session.
  std::string Output;
};

// How the child reports a result: line feeds written as "\n" so that a
// result is one marker.
std::string marker(const std::string &result) {
  // The frame sets a result apart from the echo of the typed keys, which is in the same output.
  // For the line "if x {" followed by "y }" the marker is <<R:if x {\ny }>>, with a backslash and
  // an n.
  std::string text = "<<R:";
  for (char c : result)
    text += c == '\n' ? std::string("\\n") : std::string(1, c);
  return text + ">>";
}

// Runs in the child until the reader is at its end. The final line tells the parent that the loop
// ended by itself; it is flushed by PtySession after the body returns.
void reportLines(ReplxxLineReader &reader) {
  for (;;) {
    std::string line = reader.readLineString();
    if (reader.eof())
      break;
    std::printf("%s\n", marker(line).c_str());
    std::fflush(stdout);
  }
  std::printf("<<EOF>>\n");
}

// This is the visible end of the prompt, without the colour sequence in front. The reset sequence
// inside it keeps the bare word "test" from matching.
const std::string Prompt = "test\033[0m> ";
const std::string Continuation = "...\033[0m> ";

TEST(TerminalLineReaderTest, EditsCompletesAndRecalls) {
  TempDir dir;
  std::string home = dir.makeDir("home");
  {
    EnvScope env("HOME", home.c_str());
    // Creates the directories, so that a history can be put in place.
    ASSERT_NE(getReplxxHistoryFilePath(), "");
  }
  dir.write("home/.config/vorn/replxx-command-history", "loaded entry\n");

  PtySession session([&] {
    ::setenv("HOME", home.c_str(), 1);
    ReplxxLineReader reader("test");
    // Exit status 4 tells an editor that did not recognise the terminal apart from an exception in
    // the body.
    if (!reader.getEditor().isInteractive())
      ::_exit(4);
    reader.setCompletionCallback(
        [](const std::string &line, int &context) -> std::vector<std::string> {
          // context is the length of the word before the cursor. For "x var-p" it must be 5, and
          // the substring from position 2 is "var-p".
          std::string word = line.substr(line.size() - size_t(context));
          if (word == "ab")
            return {"abcdef"};
          if (word == "var-p")
            return {"var-print", "var-print-all"};
          return {};
        });
    reportLines(reader);
  });
  ASSERT_TRUE(session.started());

  // The order matters, for each step finds the history left by those before it. "Up twice" passes
  // the block and reaches "x var-print", which is then the newest entry again, so the next step's
  // Up, Up, Down lands on it too. In "editing keys" the cursor goes back to between "hel" and
  // "lo", Backspace takes the l before it and Delete the one after, leaving "heo".
  struct Step {
    const char *what;
    std::string keys;
    // An expected empty line is not an empty string here: marker("") is "<<R:>>".
    std::string result; // empty: wait for the continuation prompt instead
  } steps[] = {
      {"a single candidate replaces the word", "ab\t\r", marker("abcdef")},
      {"several candidates: common prefix", "x var-p\t\r",
       marker("x var-print")},
      {"an open brace asks for more", "if x {\r", ""},
      {"the block is closed", "y }\r", marker("if x {\\ny }")},
      {"Ctrl+C abandons the line", "junk\x03", marker("")},
      {"Up twice", "\x1b[A\x1b[A\r", marker("x var-print")},
      {"Up, Up, Down", "\x1b[A\x1b[A\x1b[B\r", marker("x var-print")},
      {"Ctrl+R searches the history", "\x12if\r", marker("if x {\\ny }")},
      {"Page Up goes to the oldest entry", "\x1b[5~\r", marker("loaded entry")},
      {"Page Up then Page Down returns to the typed line",
       "typed\x1b[5~\x1b[6~\r", marker("typed")},
      {"Meta+P finds an entry by the text before the cursor", "ab\x1bp\r",
       marker("abcdef")},
      {"editing keys", "hello\x1b[D\x1b[D\x7f\x1b[3~\r", marker("heo")},
      {"Ctrl+U and Ctrl+K", "abc def\x1b[D\x1b[D\x1b[D\x15\x0b\r", marker("")},
      {"Ctrl+D inside a line deletes", "xy\x1b[D\x04\r", marker("x")},
  };

  size_t at = session.waitForPrompt(Prompt, 0);
  ASSERT_NE(at, std::string::npos) << printable(session.output());
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    session.type(step.keys);
    if (step.result.empty()) {
      at = session.waitForPrompt(Continuation, at);
      ASSERT_NE(at, std::string::npos) << printable(session.output());
      continue;
    }
    // The terminal turns the line feed after the marker into CR LF. Searching from the last offset
    // matters because several steps give the same result, and an older one must not satisfy a
    // newer step.
    at = session.waitFor(step.result + "\r\n", at);
    ASSERT_NE(at, std::string::npos) << printable(session.output());
    at = session.waitForPrompt(Prompt, at);
    ASSERT_NE(at, std::string::npos) << printable(session.output());
  }

  // The list of candidates was shown for the ambiguous completion.
  EXPECT_NE(session.output().find("var-print-all"), std::string::npos);

  // On an empty line Ctrl+D ends the input, unlike in the last step, where it deleted a character.
  session.type("\x04");
  EXPECT_NE(session.waitFor("<<EOF>>", at), std::string::npos)
      << printable(session.output());
  EXPECT_EQ(session.wait(), 0) << printable(session.output());
}

TEST(TerminalLineEditorTest, CompletionSettingsAndPlainPrompt) {
  PtySession session([] {
    LineEditor editor;
    if (!editor.isInteractive())
      ::_exit(4);
    editor.setCompletionCallback(
        [](const std::string &line, int &context) -> std::vector<std::string> {
          // The candidates share no more than "al", which is already typed, so completion cannot
          // lengthen the word.
          if (line.substr(line.size() - size_t(context)) == "al")
            return {"alpha", "alpine", "altitude"};
          return {};
        });
    editor.setDoubleTabCompletion(true);
    // Three candidates are more than this cutoff, which is what brings up the question before the
    // list.
    editor.setCompletionCountCutoff(2);
    editor.setCompleteOnEmpty(false);
    editor.setNoColor(true);
    while (const char *line = editor.input("\033[31mplain\033[0m> ")) {
      std::printf("%s\n", marker(line).c_str());
      std::fflush(stdout);
    }
    std::printf("<<EOF>>\n");
  });
  ASSERT_TRUE(session.started());
  // What remains of the coloured prompt passed to input() once its escape sequences are removed.
  const std::string plainPrompt = "plain> ";

  size_t at = session.waitForPrompt(plainPrompt, 0);
  ASSERT_NE(at, std::string::npos) << printable(session.output());
  // The first Tab finds nothing to add and lists nothing; the second asks
  // before listing more candidates than the cutoff, and "y" is the answer,
  // not text.
  session.type("al\t\ty\r");
  at = session.waitFor(marker("al") + "\r\n", at);
  ASSERT_NE(at, std::string::npos) << printable(session.output());
  const std::string question = "Display all 3 possibilities? (y or n)";
  size_t asked = session.output().find(question);
  ASSERT_NE(asked, std::string::npos);
  // A second question would mean that the first Tab had already asked.
  EXPECT_EQ(session.output().find(question, asked + 1), std::string::npos);
  // The word is neither typed nor returned as a result, so after the question it can come only
  // from the list.
  EXPECT_NE(session.output().find("altitude", asked), std::string::npos);

  // Tab on an empty line is a tab character.
  at = session.waitForPrompt(plainPrompt, at);
  ASSERT_NE(at, std::string::npos) << printable(session.output());
  session.type("\t\r");
  at = session.waitFor(marker("\t") + "\r\n", at);
  ASSERT_NE(at, std::string::npos) << printable(session.output());

  at = session.waitForPrompt(plainPrompt, at);
  ASSERT_NE(at, std::string::npos) << printable(session.output());
  session.type("\x04");
  EXPECT_NE(session.waitFor("<<EOF>>", at), std::string::npos)
      << printable(session.output());
  EXPECT_EQ(session.wait(), 0) << printable(session.output());
  // No colour: the prompt's escape sequences were left out.
  EXPECT_EQ(session.output().find("\033[31m"), std::string::npos);
}

} // namespace
} // namespace line_reader_test

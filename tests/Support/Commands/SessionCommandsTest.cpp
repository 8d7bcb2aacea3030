//===- SessionCommandsTest.cpp - Quit, exec, echo and snapshot commands ---===//
//
// The commands are invoked as the interpreter invokes them, with typed
// named and positional arguments; exec runs real script files through the
// global interpreter. Snapshot files go into a directory of each test.
//
//===----------------------------------------------------------------------===//

#include "vorn/Objsys.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"

#include "../CommandTestSupport.h"
#include "../SnapshotTestSupport.h"
#include "../TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cmdtest;
using namespace vorn::snaptest;

namespace session_commands_test {
namespace {

// Runs session commands through the global interpreter and compares status, printed text and
// pending error with expected values, largely in tables of cases. Argument records come from
// text(), which stores a pointer into the given string and copies nothing, so that string must
// live until the command has run; a temporary is fine within the same full expression. run()
// clears the pending error before and after a command, so one case cannot pass its error on to the
// next. The snapshot tests add a fixture with devices and a directory.
vorn_CmdArg text(const std::string &value, vorn_CmdOptionKind kind = voCOK_String) {
  vorn_CmdArg arg = {};
  arg.Type = kind;
  arg.String = value.c_str();
  return arg;
}

/// What a command returned and printed, and the interpreter's pending
/// error after it.
struct Outcome : CommandOutcome {
  // Left empty when no error is pending, so a table row can state success and failure in the same
  // field.
  std::string Error;
};

// The first reset makes sure that a pending error found afterwards stems from this command. The
// message is copied into a string before the second reset discards it. The result is then built as
// an aggregate, base part first and Error after it.
Outcome run(const char *name, const Named &named,
            const Positional &positional) {
  cl::Interp->resetError();
  CommandOutcome done = runCommand(&*cl::Interp, name, named, positional);
  std::string error =
      cl::Interp->isErrorPending() ? cl::Interp->getErrorMessage() : "";
  cl::Interp->resetError();
  return {done, error};
}

class SessionCommandsTest : public SnapshotFixture {};

TEST(SessionCommandsRegistryTest, NamesAliasesAndOptions) {
  struct Case {
    const char *Name;
    std::vector<std::string> Aliases;
    const char *Description;
    std::vector<std::string> Options;
  } cases[] = {
      {"vorn-quit", {"quit", "q", "exit"}, "quit vorn", {}},
      {"vorn-exec",
       {"source", "exec"},
       "exec vorn command line interface script",
       {"file"}},
      {"snapshot-save",
       {"serialise", "serialize", "save", "checkpoint", "objsys-serialise",
        "checkpoint-save"},
       "save a snapshot to file",
       {"file"}},
      {"snapshot-restore",
       {"deserialise", "deserialize", "restore", "objsys-deserialise",
        "checkpoint-restore"},
       "reload a snapshot from file",
       {"file", "inline", "inplace"}},
      {"vorn-generate-help", {}, "generate help document", {"file"}},
      {"echo", {}, "Write string to stdout", {}},
      {"vorn-help", {"?", "h", "help"}, "show vorn help", {"command"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    cl::Command *cmd = cl::Command::findCommand(c.Name);
    // Ends the test on an unknown name, before the pointer is used below.
    ASSERT_NE(cmd, nullptr);
    // Whole vectors are compared, so a missing, additional or reordered alias fails as well.
    EXPECT_EQ(cmd->getAliases(), c.Aliases);
    EXPECT_EQ(cmd->getDescription(), c.Description);
    std::vector<std::string> options;
    for (const cl::Option &option : cmd->getOptions())
      options.push_back(option.Name);
    EXPECT_EQ(options, c.Options);
    for (const std::string &alias : c.Aliases)
      EXPECT_EQ(cl::Command::findCommand(alias), cmd) << alias;
  }
}

TEST(SessionCommandsEchoTest, WordsEachFollowedByABlank) {
  // Without words there is not even a line end in the output.
  EXPECT_EQ(run("echo", {}, {}).Out, "");
  Outcome two = run("echo", {}, {text("a"), text("b")});
  EXPECT_EQ(two.Status, 0);
  // The blank follows the last word too, hence "a b " before the line end; the scripts further
  // down expect "inner " for the same reason.
  EXPECT_EQ(two.Out, "a b \n");

  Outcome number = run("echo", {}, {text("a"), intArg(5)});
  // The valid "a" stands before the number, yet nothing is printed: one wrong argument suppresses
  // the whole line.
  EXPECT_EQ(number.Status, -1);
  EXPECT_EQ(number.Out, "");
  EXPECT_EQ(number.Error, "echo: argument is not a text");
}

TEST(SessionCommandsQuitTest, ExitsWithStatusZeroAfterClearing) {
  // The statement runs in a child process, so the test program survives the exit. If quit
  // returned, the child would end with code 3 and the check for code 0 would fail.
  EXPECT_EXIT(
      {
        run("quit", {}, {});
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SessionCommandsExecTest, PathFromOptionOrPositional) {
  test::TempDir dir;
  std::string inner = dir.write("inner.vorn", "echo inner\n");
  std::string outer =
      dir.write("outer.vorn", "echo outer\nexec \"" + inner + "\"\necho back\n");
  // The records point into their texts, which must outlive the table.
  const std::string empty;

  // An empty file option counts as not given: alone it leads to "No file given", and beside a
  // positional path that path is run. A filled option beats the positional one, so that row prints
  // "inner " although outer.vorn is passed too.
  struct Case {
    const char *What;
    Named Args;
    Positional Pos;
    int Status;
    std::string Out;
    std::string Error;
  } cases[] = {
      {"nothing", {}, {}, -1, "", "No file given"},
      {"empty file option", {{"file", text(empty, voCOK_Path)}}, {}, -1, "",
       "No file given"},
      {"empty file option and a positional path",
       {{"file", text(empty, voCOK_Path)}},
       {text(inner)},
       0,
       "inner \n",
       ""},
      {"file option wins", {{"file", text(inner, voCOK_Path)}},
       {text(outer)}, 0, "inner \n", ""},
      {"nested", {}, {text(outer)}, 0, "outer \ninner \nback \n", ""},
      {"positional number", {}, {intArg(3)}, -1, "",
       "vorn-exec: positional argument is not a text; expected a path"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    Outcome result = run("exec", c.Args, c.Pos);
    EXPECT_EQ(result.Status, c.Status);
    // In the nested row the inner script's text appears between the outer script's two lines, so a
    // nested exec writes to the same output and the outer script resumes after it.
    EXPECT_EQ(result.Out, c.Out);
    EXPECT_EQ(result.Error, c.Error);
  }

  Outcome missing = run("source", {}, {text(dir / "none.vorn")});
  EXPECT_EQ(missing.Status, -1);
  // A missing script is reported in the error output, so Err is searched here and not the pending
  // error.
  EXPECT_NE(missing.Err.find("Failed to find file"), std::string::npos);
}

TEST(SessionCommandsExecTest, AScriptMayExecItselfUntilTheNestingLimit) {
  test::TempDir dir;
  // The script contains its own path, which therefore has to be known before the file is written.
  std::string self = dir / "again.vorn";
  dir.write("again.vorn", "exec file=\"" + self + "\"\n");
  Outcome result = run("exec", {{"file", text(self, voCOK_Path)}}, {});
  // The recursion must come to an end by itself, and the failure at the innermost level must
  // travel out through the nested calls to this status.
  EXPECT_EQ(result.Status, -1);
}

TEST_F(SessionCommandsTest, SaveAndRestoreMessages) {
  // This file exists and opens but is not valid JSON, which separates the "corrupted" message from
  // the "could not open" ones.
  std::string corrupt = Dir.write("corrupt.json", "{ not json");
  std::string nowhere = Dir / "no-such-dir/snap.json";
  std::string absent = Dir / "absent.json";
  // The path leads to the same message whether given as option or as positional argument, and
  // asking for a restore in place does not change the message. An argument that is no text is
  // refused by its type, under the full command name even when an alias was typed.
  struct Case {
    const char *Command;
    Named Args;
    Positional Pos;
    std::string Error;
  } cases[] = {
      {"save", {}, {}, "No valid path provided."},
      {"restore", {}, {}, "No path specified"},
      {"save", {{"file", text(nowhere, voCOK_Path)}}, {},
       "Could not open " + nowhere + " for writing."},
      {"save", {}, {text(nowhere)}, "Could not open " + nowhere + " for writing."},
      {"restore", {}, {text(absent)},
       "Could not open " + absent + " for reading."},
      {"restore", {{"file", text(absent, voCOK_Path)}, {"inplace", intArg(1)}},
       {}, "Could not open " + absent + " for reading."},
      {"restore", {{"file", text(corrupt, voCOK_Path)}}, {},
       "Snapshot corrupted."},
      {"restore", {{"file", text(corrupt, voCOK_Path)}, {"inline", intArg(1)}},
       {}, "Snapshot corrupted."},
      {"save", {}, {intArg(1)},
       "snapshot-save: positional argument is not a text; expected a path"},
      {"restore", {}, {intArg(1)},
       "snapshot-restore: positional argument is not a text; expected a "
       "path"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Command) + " " + c.Error);
    Outcome result = run(c.Command, c.Args, c.Pos);
    EXPECT_EQ(result.Status, -1);
    EXPECT_EQ(result.Error, c.Error);
  }
}

TEST_F(SessionCommandsTest, SaveUsesTheFileOptionBeforeThePositionalPath) {
  makePair();
  std::string named = file("named.json"), positional = file("pos.json");
  EXPECT_EQ(run("save", {{"file", text(named, voCOK_Path)}}, {text(positional)})
                .Status,
            0);
  EXPECT_TRUE(std::ifstream(named).good());
  // Has to be checked before the next command, which creates this very file.
  EXPECT_FALSE(std::ifstream(positional).good());
  EXPECT_EQ(run("checkpoint", {}, {text(positional)}).Status, 0);
  EXPECT_TRUE(std::ifstream(positional).good());
}

TEST_F(SessionCommandsTest, RestoreInPlaceKeepsTheObjectsOtherwiseRecreates) {
  makePair();
  // Taken before the save, as the state that every restore below has to bring back.
  std::string before = fingerprints({"a", "b"});
  std::string path = file();
  ASSERT_EQ(run("save", {{"file", text(path, voCOK_Path)}}, {}).Status, 0);

  // "inplace" decides when it is given, whatever "inline" says: inline 1 with inplace 0 recreates
  // the objects. "inline" takes effect when "inplace" is absent, and with neither the objects are
  // recreated.
  struct Case {
    const char *What;
    Named Options;
    bool InPlace;
  } cases[] = {
      {"inplace 1", {{"inplace", intArg(1)}}, true},
      {"inline 1", {{"inline", intArg(1)}}, true},
      {"inline 1, inplace 0", {{"inline", intArg(1)}, {"inplace", intArg(0)}},
       false},
      {"inline 0, inplace 1", {{"inline", intArg(0)}, {"inplace", intArg(1)}},
       true},
      {"neither", {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // Looked up anew in each round, since a restore that recreates objects leaves the pointer of
    // the previous round dangling.
    SnapDev *a = dev("a");
    // Changes the live device after the save, so that the restore has something to undo.
    a->U32 = 77;
    // The counter runs on across rounds, so it starts from zero here; recreating "a" and "b" then
    // gives exactly 2.
    createCount() = 0;
    Named args = c.Options;
    args["file"] = text(path, voCOK_Path);
    Outcome result = run("restore", args, {});
    EXPECT_EQ(result.Status, 0) << result.Error;
    EXPECT_EQ(fingerprints({"a", "b"}), before);
    if (c.InPlace) {
      // Identity is compared in this branch alone. After a recreation the address would prove
      // nothing, because the allocator may hand out the freed block again.
      EXPECT_EQ(dev("a"), a);
      EXPECT_EQ(createCount(), 0);
    } else {
      EXPECT_EQ(createCount(), 2);
    }
  }
}

TEST(SessionCommandsHelpTest, GenerateHelpWritesTheReference) {
  test::TempDir dir;
  std::string file = dir / "help.adoc";
  Outcome result =
      run("vorn-generate-help", {{"file", text(file, voCOK_Path)}}, {});
  EXPECT_EQ(result.Status, 0);
  std::ifstream in(file);
  // The extra parentheses keep this from being parsed as the declaration of a function named all.
  std::string all((std::istreambuf_iterator<char>(in)),
                  std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("object-run"), std::string::npos);
  EXPECT_NE(all.find("snapshot-restore"), std::string::npos);
}

} // namespace
} // namespace session_commands_test

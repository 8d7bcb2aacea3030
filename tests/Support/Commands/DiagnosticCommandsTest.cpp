//===- DiagnosticCommandsTest.cpp - diag-warning and diag-error -----------===//

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::cl;

namespace {

// Runs the two diagnostic commands through Command::findCommand and invoke, and checks what
// reaches standard error, the return code and the interpreter's pending error. The expected text
// comes from tag, which asks errsShowColors whether this process writes colour sequences, so the
// same cases hold on a plain and on a coloured stream. Errors go to the interpreter passed in, or
// to the global Interp when null is passed. The capture blocks flush errs() before and after
// capturing, since text left in its buffer would land on the wrong side.
vorn_CmdArg positional(const char *text) {
  vorn_CmdArg arg{};
  arg.Type = voCOK_String;
  arg.String = text;
  return arg;
}

// Whether standard error writes colour sequences here, found by writing one.
bool errsShowColors() {
  // The lambda runs once per process and its answer is kept, so later calls neither capture nor
  // write. A bold style change yields bytes only where colours are shown; an empty capture
  // therefore means plain output.
  static const bool shown = [] {
    errs().flush();
    testing::internal::CaptureStderr();
    errs().changeStyle(OutStream::Bold);
    errs().flush();
    return !testing::internal::GetCapturedStderr().empty();
  }();
  return shown;
}

// With colours, "\33[33m" and "warning" give "\33[33mwarning\33[0m: "; without them the result is
// "warning: ". The reset comes before the colon, so the message itself is uncoloured.
std::string tag(const char *color, const char *word) {
  if (!errsShowColors())
    return std::string(word) + ": ";
  return std::string(color) + word + "\33[0m: ";
}

} // namespace

TEST(DiagnosticCommandsTest, NamesAndAliases) {
  struct Case {
    const char *name;
    const char *primary;
  } cases[] = {
      {"diag-warning", "diag-warning"}, {"diag-warn", "diag-warning"},
      {"warn", "diag-warning"},         {"diag-error", "diag-error"},
      {"diag-err", "diag-error"},       {"err", "diag-error"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Command *cmd = Command::findCommand(c.name);
    ASSERT_NE(nullptr, cmd);
    EXPECT_EQ(c.primary, cmd->getName());
  }
}

TEST(DiagnosticCommandsTest, PrintTheTaggedMessage) {
  struct Case {
    const char *command;
    // The case with "%s" shows that the message is printed as it stands and not used as a format
    // string.
    const char *message;
    std::string expected;
  } cases[] = {
      {"diag-warning", "hello", tag("\33[33m", "warning") + "hello\n"},
      {"warn", "100%s done", tag("\33[33m", "warning") + "100%s done\n"},
      {"diag-error", "broken", tag("\33[31m", "error") + "broken\n"},
      {"err", "", tag("\33[31m", "error") + "\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    Interpreter interp;
    errs().flush();
    testing::internal::CaptureStderr();
    int result = Command::findCommand(c.command)->invoke(
        &interp, {}, {positional(c.message)});
    errs().flush();
    EXPECT_EQ(c.expected, testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, result);
    // A printed diagnostic, even from diag-error, is a successful command: it returns 0 and leaves
    // no error pending.
    EXPECT_FALSE(interp.isErrorPending());
  }
}

TEST(DiagnosticCommandsTest, MissingMessage) {
  // A lone argument of integer type must fail just like a missing one.
  vorn_CmdArg number{};
  number.Type = voCOK_Int;
  number.Integer = 5;
  struct Case {
    const char *what;
    std::vector<vorn_CmdArg> args;
  } cases[] = {
      {"no argument", {}},
      {"two arguments", {positional("a"), positional("b")}},
      {"not a text", {number}},
  };
  for (const char *name : {"diag-warning", "diag-error"}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + c.what);
      Interpreter interp;
      errs().flush();
      testing::internal::CaptureStderr();
      int result = Command::findCommand(name)->invoke(&interp, {}, c.args);
      errs().flush();
      // A refused call prints nothing; its complaint is found only in the interpreter.
      EXPECT_EQ("", testing::internal::GetCapturedStderr());
      EXPECT_EQ(-1, result);
      EXPECT_TRUE(interp.isErrorPending());
      EXPECT_EQ("Missing message", interp.getErrorMessage());
    }
  }
}

TEST(DiagnosticCommandsTest,
     MissingMessageWithoutInterpreterGoesToTheGlobalOne) {
  // Interp is shared by the process, so it is cleared first to rule out an older message and again
  // at the end to leave none for later tests.
  Interp->clearError();
  EXPECT_EQ(-1, Command::findCommand("diag-error")->invoke(nullptr, {}, {}));
  EXPECT_EQ("Missing message", Interp->getErrorMessage());
  Interp->clearError();
}

//===- EscapeAndExpandTest.cpp - Escapes, variable references, indices ----===//

#include "vorn/Support/CommandLine/EscapeAndExpand.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::cl;

TEST(EscapeAndExpandTest, Cases) {
  Interp->addGlobalVar("HOME", "/root");
  Interp->addGlobalVar("a.b", "X");
  // A value is inserted as it stands and not scanned again.
  Interp->addGlobalVar("EAE_SELF", "$EAE_SELF\\#");

  struct Case {
    const char *input;
    const char *expected;
    bool result;
    const char *err;
  } cases[] = {
      {"", "", true, ""},
      {"plain text", "plain text", true, ""},
      {"\\#", "#", true, ""},
      {"\\q", "q", true, ""},
      {"\\$HOME\\{\\}", "$HOME{}", true, ""},
      {"\\\\n", "\\n", true, ""},
      {"a\\nb\\tc", "a\nb\tc", true, ""},
      {"end\\", "end\\", true, ""},
      {"cost$", "cost$", true, ""},
      {"${HOME}/bin", "/root/bin", true, ""},
      {"$HOME/bin", "/root/bin", true, ""},
      {"$HOME", "/root", true, ""},
      {"$HOME x", "/root x", true, ""},
      {"$a.b/c", "X/c", true, ""},
      {"${HOME}${HOME}", "/root/root", true, ""},
      {"$EAE_SELF", "$EAE_SELF\\#", true, ""},
      {"${HOME", "${HOME", false, "unbalanced '{' '}' near '${HOME'\n"},
      {"x/${HOME}/${NOPE", "x//root/${NOPE", false,
       "unbalanced '{' '}' near '${NOPE'\n"},
      {"x/${HOME}/$EAE_NOPE/y", "x//root/$EAE_NOPE/y", false,
       "unknown variable 'EAE_NOPE'\n"},
      {"${}", "${}", false, "unknown variable ''\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    std::string text = c.input;
    errs().flush();
    testing::internal::CaptureStderr();
    bool result = escapeAndExpand(text, nullptr);
    errs().flush();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.expected, text);
    EXPECT_EQ(c.err, err);
  }
}

TEST(EscapeAndExpandTest, ReadsTheGlobalInterpreterNotTheArgument) {
  Interp->addGlobalVar("EAE_WHERE", "global");
  Interpreter local;
  local.addGlobalVar("EAE_WHERE", "local");
  std::string text = "$EAE_WHERE";
  EXPECT_TRUE(escapeAndExpand(text, &local));
  EXPECT_EQ("global", text);
}

TEST(GetIndexTest, Cases) {
  struct Case {
    const char *text;
    long expected;
  } cases[] = {
      {"regs[12]", 12},
      {"regs", 7},
      {"regs[ 5]", 5},
      {"regs[-3]", -3},
      {"regs[4x]", 4},
      {"regs[x]", 7},
      {"regs[]", 7},
      {"regs[12", 7},
      {"regs]1[", 7},
      {"a[4]b[5]", 4},
      {"r[2147483647]", 2147483647},
      {"r[-2147483648]", -2147483648L},
      {"r[2147483648]", 7},
      {"r[99999999999999999999]", 7},
      {nullptr, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(c.expected, getIndex(c.text, 7));
  }
}

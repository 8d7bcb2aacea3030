//===- CommandHelpTest.cpp - Console help, listing and AsciiDoc reference -===//

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

using namespace vorn;
using namespace vorn::cl;

namespace {

int returnZero(Interpreter *, const std::map<std::string, vorn_CmdArg> &,
               const std::vector<vorn_CmdArg> &) {
  return 0;
}

std::string captureOuts(const std::function<void()> &action) {
  outs().flush();
  testing::internal::CaptureStdout();
  action();
  outs().flush();
  return testing::internal::GetCapturedStdout();
}

// Whether standard output writes colour sequences here, found by writing
// one: the test must pass with and without "no-color".
bool outsShowColors() {
  static const bool shown =
      !captureOuts([] { outs().changeStyle(OutStream::Bold); }).empty();
  return shown;
}

std::string seq(const char *code) { return outsShowColors() ? code : ""; }

// The commands of these tests; built once so that repeated runs do not
// clash in the registry.
struct HelpCommands {
  Command Plain{"cht-plain", {}, returnZero, "Does nothing.", {}, {}};
  Command Lines{"cht-lines", {}, returnZero, "First line.\nSecond line.",
                {}, {}};
  Command Opts{"cht-opts",
               {Option("addr", voCOK_Int, true, "Address", "", false),
                Option("obj", voCOK_Obj, false, "", "", false)},
               returnZero,
               "Takes options.",
               {},
               {}};
  Command Full{
      "cht-full?",
      {Option("file", voCOK_Path, false, "Output file", "CHT_OUT", false)},
      returnZero,
      "",
      {"cht-f", "cht-g"},
      {}};
};

HelpCommands &commands() {
  static HelpCommands all;
  return all;
}

/// The AsciiDoc entry that starts with the anchor, up to the next anchor.
std::string adocEntry(const std::string &text, const std::string &anchor) {
  size_t start = text.find("[[" + anchor + "]]\n");
  if (start == std::string::npos)
    return "";
  size_t next = text.find("\n[[", start);
  return text.substr(start, next == std::string::npos ? std::string::npos
                                                      : next + 1 - start);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

TEST(CommandHelpTest, OptionLines) {
  struct Case {
    Option option;
    const char *expected;
  } cases[] = {
      {Option("n", voCOK_Int, true, "", "", false), "\tn:int:required\n"},
      {Option("s", voCOK_String, false, "Some text", "", false),
       "\ts:string:optional: Some text\n"},
      {Option("p", voCOK_Prop, false, "", "VAR", false),
       "\tp:prop:optional: default=${VAR}\n"},
      {Option("r", voCOK_Double, true, "Rate", "RATE", false),
       "\tr:real:required: default=${RATE}: Rate\n"},
      {Option("k", voCOK_Class, false, "", "", false), "\tk:class:optional\n"},
      {Option("i", voCOK_Iface, false, "", "", false), "\ti:iface:optional\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.option.Name);
    EXPECT_EQ(c.expected, captureOuts([&] { c.option.help(); }));
  }
}

TEST(CommandHelpTest, ConsoleHelp) {
  std::string heading =
      seq("\033[1m") + "Command" + seq("\033[0m") + " '" + seq("\33[31m");
  std::string options = seq("\033[1m") + "Options:" + seq("\033[0m") + "\n";
  std::string aliases = seq("\033[1m") + "Aliases:" + seq("\033[0m") + "\n";

  EXPECT_EQ(heading + "cht-plain" + seq("\033[0m") + "'\n" +
                "\tDoes nothing.\n" + options + "\tNONE\n" +
                aliases + "\tcht-plain\n",
            captureOuts([] { commands().Plain.help(); }));

  EXPECT_EQ(heading + "cht-full?" + seq("\033[0m") + "'\n" + options +
                "\tfile:path:optional: default=${CHT_OUT}: Output file\n" +
                aliases + "\tcht-full?\n\tcht-f\n\tcht-g\n",
            captureOuts([] { commands().Full.help(); }));
}

TEST(CommandHelpTest, CommandListHoldsEveryNameInOrder) {
  commands();
  std::string text = captureOuts([] { PrintCommandList(); });
  EXPECT_EQ(0u, text.find(seq("\033[1m") + "Commands" + seq("\033[0m") +
                          "\n========\n"));
  // Each line is the name, blanks that align the second column, and the
  // command's description or, for an alias, the command it names.
  auto line = [&](const std::string &name) {
    size_t start = text.find("\n  " + name + " ");
    if (start == std::string::npos)
      start = text.find("\n  " + name + "\n");
    if (start == std::string::npos)
      return std::make_pair(std::string::npos, std::string());
    size_t end = text.find('\n', start + 1);
    std::string whole = text.substr(start + 3, end - start - 3);
    size_t column = whole.find_first_not_of(' ', name.size());
    return std::make_pair(start, column == std::string::npos
                                     ? std::string()
                                     : whole.substr(column));
  };
  auto f = line("cht-f");
  auto full = line("cht-full?");
  auto g = line("cht-g");
  auto plain = line("cht-plain");
  auto opts = line("cht-opts");
  ASSERT_NE(std::string::npos, f.first);
  ASSERT_NE(std::string::npos, full.first);
  ASSERT_NE(std::string::npos, g.first);
  ASSERT_NE(std::string::npos, plain.first);
  EXPECT_LT(f.first, full.first);
  EXPECT_LT(full.first, g.first);
  EXPECT_LT(g.first, plain.first);
  EXPECT_EQ("alias of cht-full?", f.second);
  EXPECT_EQ("alias of cht-full?", g.second);
  EXPECT_EQ("Does nothing.", plain.second);
  EXPECT_EQ("Takes options.", opts.second);
  // Only the first line of a description of several.
  EXPECT_EQ("First line.", line("cht-lines").second);
  EXPECT_EQ(std::string::npos, text.find("Second line."));
  // A command without a description has nothing after its name.
  EXPECT_NE(std::string::npos, text.find("\n  cht-full?\n"));
  // The descriptions start in one column.
  size_t plainColumn = text.find("Does nothing.") - plain.first;
  size_t optsColumn = text.find("Takes options.") - opts.first;
  EXPECT_EQ(plainColumn, optsColumn);
}

TEST(CommandHelpTest, NoColorLeavesNoEscapeInHelpOrList) {
  commands();
  bool saved = NoColor;
  static_cast<bool &>(NoColor) = true;
  std::string text = captureOuts([] {
    commands().Full.help();
    commands().Opts.help();
    PrintCommandList();
  });
  static_cast<bool &>(NoColor) = saved;
  EXPECT_EQ(std::string::npos, text.find('\033'));
  EXPECT_NE(std::string::npos, text.find("Aliases:\n\tcht-full?\n"));
  EXPECT_EQ(0u, text.find("Command 'cht-full?'\n"));
}

TEST(CommandHelpTest, AsciiDocReference) {
  commands();
  std::string path = std::string(std::getenv("HOME")) + "/reference.adoc";
  {
    std::ofstream old(path);
    old << "stale text that must go\n";
  }
  PrintCommandHelpAdoc(path.c_str());
  std::string text = readFile(path);
  EXPECT_EQ(0u, text.find("== Commands\n[["));
  EXPECT_EQ(std::string::npos, text.find("stale"));

  EXPECT_EQ("[[cht_plain]]\n=== cht-plain\n\nDoes nothing.\n\n"
            "NOTE: This command does not have any aliases.\n\n"
            "NOTE: This command takes no named arguments.\n\n",
            adocEntry(text, "cht_plain"));
  EXPECT_EQ("[[cht_opts]]\n=== cht-opts\n\nTakes options.\n\n"
            "NOTE: This command does not have any aliases.\n\n"
            "==== Arguments\n\n|===\n| Option | Type | Description\n\n"
            "| addr | integer | Address\n| obj | object | \n|===\n\n",
            adocEntry(text, "cht_opts"));
  EXPECT_EQ("[[cht_full_questionmark_]]\n=== cht-full?\n\n\n\n"
            "==== Arguments\n\n|===\n| Option | Type | Description\n\n"
            "| file | path | Output file\n|===\n\n"
            "==== Aliases\n\ncht-f, cht-g\n\n",
            adocEntry(text, "cht_full_questionmark_"));
  EXPECT_EQ("[[cht_f]]\n=== cht-f\n\nAlias for <<cht_full_questionmark_>>.\n\n",
            adocEntry(text, "cht_f"));
  EXPECT_EQ("[[cht_g]]\n=== cht-g\n\nAlias for <<cht_full_questionmark_>>.\n\n",
            adocEntry(text, "cht_g"));

  // Without a file the same reference goes to standard output.
  EXPECT_EQ(text, captureOuts([] { PrintCommandHelpAdoc(nullptr); }));
}

TEST(CommandHelpTest, AsciiDocToAnUnwritableFileWritesNothing) {
  commands();
  std::string path = std::string(std::getenv("HOME")) + "/no-such-dir/ref.adoc";
  outs().flush();
  errs().flush();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  PrintCommandHelpAdoc(path.c_str());
  outs().flush();
  errs().flush();
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_NE(0, access(path.c_str(), F_OK));
}

TEST(CommandHelpTest, Anchors) {
  struct Case {
    const char *name;
    const char *anchor;
  } cases[] = {
      {"a-b?", "a_b_questionmark_"},
      {"var-print-all", "var_print_all"},
      {"plain", "plain"},
      {"??", "_questionmark__questionmark_"},
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.anchor, asciidocifyReference(c.name));
  }
}

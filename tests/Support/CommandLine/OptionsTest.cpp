//===- OptionsTest.cpp - Program options and their parser -----------------===//
//
// The support library's own options are checked on the process's parser;
// the parser mechanics on a local parser whose options are registered into
// it, so that every case starts from a clean table.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Options.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cl;

namespace {

bool parseWith(CommandLineParser &parser, std::vector<const char *> args) {
  // The program name takes slot 0 as in a real argv. Positions are counted without it, so the
  // first element of args has position 0.
  args.insert(args.begin(), "prog");
  return parser.parseCommandLineOptions(static_cast<int>(args.size()),
                                        args.data());
}

std::vector<std::string> values(const list<std::string> &l) {
  return std::vector<std::string>(l.begin(), l.end());
}

// Resets the support library's options around each test: they are shared by
// the whole test program (the output streams read NoColor, for instance).
class SupportOptionsTest : public ::testing::Test {
protected:
  // The reset runs on both sides: before, because other tests may have changed the options, and
  // after, so that a setting such as NoColor does not leak into tests that follow.
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset() {
    // The casts reach the stored value by reference, so it can be set directly without going
    // through a parse.
    static_cast<bool &>(NoColor) = false;
    static_cast<bool &>(LogToStderr) = false;
    static_cast<bool &>(LogWithCycles) = false;
    static_cast<std::string &>(ConfigPath).clear();
    PluginPathsOpt.clear();
    ScriptPathsOpt.clear();
    InterpreterVars.clear();
    PyPaths.clear();
    getCommandLineParser().PositionalArgs.clear();
  }
};

TEST_F(SupportOptionsTest, RegisteredUnderTheirNames) {
  CommandLineParser &p = getCommandLineParser();
  // Both spellings lead to the same object, so either one sets the same flag.
  EXPECT_EQ(p.getOption("no-color"), &NoColor);
  EXPECT_EQ(p.getOption("no-colour"), &NoColor);
  EXPECT_EQ(p.getOption("lib-path"), &PluginPathsOpt);
  EXPECT_EQ(p.getOption("config-file"), &ConfigPath);
  EXPECT_EQ(p.getOption("log-stderr"), &LogToStderr);
  EXPECT_EQ(p.getOption("log-with-cycles"), &LogWithCycles);
  EXPECT_EQ(p.getOption("script-path"), &ScriptPathsOpt);
  EXPECT_EQ(p.getOption("define-var"), &InterpreterVars);
  EXPECT_EQ(p.getOption('D'), &InterpreterVars);
  EXPECT_EQ(p.getOption("python-path"), &PyPaths);
  EXPECT_EQ(p.getOption("no-such-option"), nullptr);
  EXPECT_EQ(p.getOption('Z'), nullptr);
  // The cast gives the null pointer the type of a long name. A null name finds nothing, like an
  // unknown one.
  EXPECT_EQ(p.getOption(static_cast<const char *>(nullptr)), nullptr);
}

TEST_F(SupportOptionsTest, NoArgumentsKeepDefaults) {
  const char *argv[] = {"/opt/vorn/bin/vorn-sim"};
  EXPECT_TRUE(parseCommandLineOptions(1, argv));
  // The program name is the last component of the path in argv[0].
  EXPECT_EQ(getCommandLineParser().ProgramName, "vorn-sim");
  EXPECT_FALSE(NoColor);
  EXPECT_EQ(static_cast<std::string &>(ConfigPath), "");
  EXPECT_EQ(InterpreterVars.size(), 0u);
}

TEST_F(SupportOptionsTest, NoColorValues) {
  // Before is chosen to show a change or its absence. The value "maybe" is tried from both false
  // and true, since a refused value must leave the flag as it was. In the last case "no" is an
  // argument of its own: a flag does not take the next argument, so it turns true and "no" becomes
  // positional.
  struct Case {
    std::vector<const char *> Args;
    bool Before;
    bool Ok;
    bool After;
    const char *Positional; // the last positional argument, if any
  } cases[] = {
      {{"--no-color"}, false, true, true, nullptr},
      {{"--no-colour"}, false, true, true, nullptr},
      {{"--no-color=no"}, true, true, false, nullptr},
      {{"--no-color=0"}, true, true, false, nullptr},
      {{"--no-color=false"}, true, true, false, nullptr},
      {{"--no-color=yes"}, false, true, true, nullptr},
      {{"--no-color=maybe"}, false, false, false, nullptr},
      {{"--no-color=maybe"}, true, false, true, nullptr},
      {{"--no-color="}, true, false, true, nullptr},
      {{"--no-color", "no"}, false, true, true, "no"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Args.back());
    // SetUp runs once for the whole test, so each case has to clear the shared options and
    // positional arguments itself.
    reset();
    static_cast<bool &>(NoColor) = c.Before;
    EXPECT_EQ(parseWith(getCommandLineParser(), c.Args), c.Ok);
    EXPECT_EQ(static_cast<bool &>(NoColor), c.After);
    const std::vector<std::string> &positional =
        getCommandLineParser().PositionalArgs;
    if (c.Positional) {
      ASSERT_FALSE(positional.empty());
      EXPECT_EQ(positional.back(), c.Positional);
    } else {
      EXPECT_TRUE(positional.empty());
    }
  }
}

TEST_F(SupportOptionsTest, DefineVarAndLibPath) {
  EXPECT_TRUE(
      parseWith(getCommandLineParser(), {"-D", "a=1", "--lib-path", "x,\"y,z\""}));
  EXPECT_EQ(values(InterpreterVars), (std::vector<std::string>{"a=1"}));
  // An element's position is that of the option, not of its value: -D is argument 0 and --lib-path
  // argument 2. Both paths came from one value, so they share position 2; the quotes kept the
  // comma in "y,z" from splitting it.
  EXPECT_EQ(InterpreterVars.position(0), 0u);
  EXPECT_EQ(values(PluginPathsOpt), (std::vector<std::string>{"x", "y,z"}));
  EXPECT_EQ(PluginPathsOpt.position(0), 2u);
  EXPECT_EQ(PluginPathsOpt.position(1), 2u);
}

TEST_F(SupportOptionsTest, ShortOptionForms) {
  // In "-D=a=1" the first = ends the option and the rest, "a=1", is the value. In "-Dx" the letter
  // after D is not the value, which comes from the next argument. "-D=" gives one empty element.
  struct Case {
    std::vector<const char *> Args;
    bool Ok;
    std::vector<std::string> Vars;
  } cases[] = {
      {{"-D=a=1"}, true, {"a=1"}},
      {{"-Dx", "a=1"}, true, {"a=1"}},
      {{"-D="}, true, {""}},
      {{"-D"}, false, {}},
      {{"-Dx=1"}, false, {}},
      {{"-=D"}, false, {}},
      {{"-"}, false, {}},
      {{"-Q", "x"}, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Args.front());
    reset();
    EXPECT_EQ(parseWith(getCommandLineParser(), c.Args), c.Ok);
    EXPECT_EQ(values(InterpreterVars), c.Vars);
  }
}

TEST_F(SupportOptionsTest, ConfigFileNeedsAValue) {
  EXPECT_TRUE(parseWith(getCommandLineParser(), {"--config-file", "my.yaml"}));
  EXPECT_EQ(static_cast<std::string &>(ConfigPath), "my.yaml");
  // The option stands at 0; its value, at 1, is not what is recorded.
  EXPECT_EQ(ConfigPath.Position, 0u);

  reset();
  EXPECT_FALSE(parseWith(getCommandLineParser(), {"--config-file"}));
  EXPECT_EQ(static_cast<std::string &>(ConfigPath), "");

  // The next argument is the value even when it looks like an option.
  reset();
  EXPECT_TRUE(parseWith(getCommandLineParser(), {"--config-file", "--no-color"}));
  EXPECT_EQ(static_cast<std::string &>(ConfigPath), "--no-color");
  // The flag stays off because its name was used up as the value of --config-file.
  EXPECT_FALSE(NoColor);
}

TEST_F(SupportOptionsTest, PlainEntryPointStatus) {
  const char *good[] = {"vorn", "--log-stderr", "--log-with-cycles"};
  // This entry point returns a status, 0 for success and 1 for failure, the reverse of the bool
  // from parseCommandLineOptions. It sets the same shared options.
  EXPECT_EQ(vorn_parseCommandLineOptions(3, good), 0);
  EXPECT_TRUE(LogToStderr);
  EXPECT_TRUE(LogWithCycles);
  const char *bad[] = {"vorn", "--log-stderr=perhaps"};
  EXPECT_EQ(vorn_parseCommandLineOptions(2, bad), 1);
}

TEST_F(SupportOptionsTest, HelpOfTheSupportLibrary) {
  const char *argv[] = {"./bin/vorn"};
  // Parsing comes first because it stores the program name, which the usage line prints.
  ASSERT_TRUE(parseCommandLineOptions(1, argv));
  ::testing::internal::CaptureStderr();
  printHelp();
  std::string help = ::testing::internal::GetCapturedStderr();

  // With a start position of 0, rfind tries no place but the beginning, so this checks a prefix.
  EXPECT_EQ(help.rfind("USAGE: vorn [options]", 0), 0u) << help;
  // Categories come in alphabetical order, and so do the options inside each one. An alternative
  // long name gets a line of its own without the description.
  const char *inOrder[] = {
      "\nConfiguration:\n\n",
      "  --config-file=<path>: Override default configuration path\n",
      "\nGeneral:\n\n",
      "  --lib-path=<path>: Paths to add to plugin loading dirs\n",
      "  --no-color: Disable colored output\n  --no-colour\n",
      "\nLogging:\n\n",
      "  --log-stderr: Change default log output to stderr\n",
      "  --log-with-cycles: Change logging timestamps to cycles\n",
      "\nScripting:\n\n",
      "  -D | --define-var=<variable>: Define variable for interpreter.\n",
      "  --python-path=<path>: Paths to add to PYTHONPATH variable\n",
      "  --script-path=<path>: Paths resolved using exec command.\n",
  };
  size_t from = 0;
  for (const char *fragment : inOrder) {
    SCOPED_TRACE(fragment);
    size_t at = help.find(fragment, from);
    ASSERT_NE(at, std::string::npos) << help;
    // Each search starts after the beginning of the last match, so the fragments must appear in
    // this order, while other lines may stand between them.
    from = at + 1;
  }
}

//===----------------------------------------------------------------------===//
// Mechanics on a local parser.
//===----------------------------------------------------------------------===//

TEST(OptionParsing, ListSplitting) {
  // Outside quotes a backslash makes the next character plain text, so "a\,b" is one element
  // without the backslash. Inside quotes the backslash stays. Quotes may open or close in the
  // middle of an element: 'x,y'z gives x,yz. An unclosed quote runs to the end of the text, a
  // final backslash is kept, and empty text gives one empty element, not none.
  struct Case {
    const char *Text;
    std::vector<std::string> Values;
  } cases[] = {
      {"a,b,\"c,d\"", {"a", "b", "c,d"}},
      {"a\\,b", {"a,b"}},
      {"", {""}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"'x,y'z", {"x,yz"}},
      {"\"it's\"", {"it's"}},
      {"\"a\\,b\"", {"a\\,b"}},
      {"\"open,ended", {"open,ended"}},
      {"tail\\", {"tail\\"}},
      {"\\\\,\\\"", {"\\", "\""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    CommandLineParser p;
    list<std::string> l(p, long_name("items"));
    EXPECT_TRUE(l.parse(c.Text));
    EXPECT_TRUE(l.Valid);
    EXPECT_EQ(values(l), c.Values);
  }
}

TEST(OptionParsing, IntListSkipsBadElements) {
  CommandLineParser p;
  list<int> l(p, long_name("nums"));
  EXPECT_FALSE(parseWith(p, {"--nums", "1,x,3"}));
  EXPECT_EQ(std::vector<int>(l.begin(), l.end()), (std::vector<int>{1, 3}));
  // The positions run parallel to the stored elements. The refused "x" adds neither, so there are
  // two and not three.
  EXPECT_EQ(l.Positions, (std::vector<uint64_t>{0, 0}));
  EXPECT_FALSE(l.Valid);

  // A further parse appends to the list. Prefixes choose the base: 0x10 is 16 and 010 is octal 8.
  // Valid tells about the latest parse only, so it turns true again although "x" failed before.
  EXPECT_TRUE(l.parse("0x10,010,-2"));
  EXPECT_EQ(std::vector<int>(l.cbegin(), l.cend()),
            (std::vector<int>{1, 3, 16, 8, -2}));
  EXPECT_TRUE(l.Valid);
  l.clear();
  EXPECT_EQ(l.size(), 0u);
  EXPECT_TRUE(l.Positions.empty());
}

TEST(OptionParsing, ValueConversion) {
  CommandLineParser p;
  opt<int> i(p, long_name("int"));
  opt<unsigned> u(p, long_name("uns"));
  opt<char> ch(p, long_name("chr"));
  opt<double> d(p, long_name("dbl"));
  opt<std::string> s(p, long_name("str"));

  // All the cases run on the same options, so each value stays until the next case for that
  // option, and the checks after the loop see the last one.
  struct Case {
    const char *Arg;
    bool Ok;
  } cases[] = {
      {"--int=12", true},  {"--int=0x1f", true},   {"--int=010", true},
      {"--int=-7", true},  {"--int=12abc", false}, {"--int=x", false},
      {"--uns=4294967297", true}, {"--int=99999999999999999999", false},
      {"--chr=a", true},   {"--chr=ab", false},    {"--dbl=1.5", true},
      {"--dbl=2.5x", false}, {"--str=any text", true},
  };
  std::vector<std::string> seen;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Arg);
    EXPECT_EQ(parseWith(p, {c.Arg}), c.Ok);
    // compare() returns 0 on a match, hence the negation. The value is recorded after failures as
    // well, which is how "12abc" adds 12 and "x" adds 0. The -1 for the overlong number equals the
    // low 32 bits of the largest signed 64-bit number.
    if (!std::string(c.Arg).compare(0, 5, "--int"))
      seen.push_back(std::to_string(static_cast<int &>(i)));
  }
  // Partial numbers are still stored; only the status tells.
  EXPECT_EQ(seen, (std::vector<std::string>{"12", "31", "8", "-7", "12", "0",
                                            "-1"}));
  // 4294967297 is 2 to the 32nd plus 1, and just the 1 is left. Such an overflow does not count as
  // a failure here.
  EXPECT_EQ(static_cast<unsigned &>(u), 1u); // truncated to 32 bits
  EXPECT_EQ(static_cast<char &>(ch), '\0');  // a failed char is NUL
  EXPECT_DOUBLE_EQ(static_cast<double &>(d), 2.5);
  EXPECT_EQ(static_cast<std::string &>(s), "any text");
  EXPECT_FALSE(d.Valid);
  EXPECT_TRUE(s.Valid);
}

TEST(OptionParsing, BoolValues) {
  // Only the exact lower-case words and the digits 0 and 1 are known; "YES" and "2" fail and leave
  // the start value. Empty text means true when parse() is called directly, whereas the parser
  // refuses "--no-color=" before it comes to that.
  struct Case {
    const char *Text;
    bool Start;
    bool Ok;
    bool Value;
  } cases[] = {
      {"yes", false, true, true},  {"true", false, true, true},
      {"1", false, true, true},    {"no", true, true, false},
      {"false", true, true, false}, {"0", true, true, false},
      {"", false, true, true},     {"YES", false, false, false},
      {"2", true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    CommandLineParser p;
    opt<bool> b(p, long_name("flag"));
    // This is what keeps the parser from taking the argument after a flag as its value.
    EXPECT_FALSE(b.TakesValue);
    static_cast<bool &>(b) = c.Start;
    EXPECT_EQ(b.parse(c.Text), c.Ok);
    EXPECT_EQ(b.Valid, c.Ok);
    EXPECT_EQ(static_cast<bool &>(b), c.Value);
  }
}

TEST(OptionParsing, MalformedArgumentsFail) {
  const char *cases[][2] = {
      {"--unknown", nullptr}, {"--name", nullptr},  {"--name=", nullptr},
      {"--ab=x", nullptr},    {"--=x", nullptr},    {"--", nullptr},
      {"-nx=1", nullptr},     {"-=n", nullptr},     {"-", nullptr},
      {"-q", nullptr},        {"--bogus=1", nullptr}, {"-n", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c[0]);
    CommandLineParser p;
    opt<std::string> n(p, long_name("name"), short_name('n'));
    opt<bool> ab(p, long_name("ab"));
    EXPECT_FALSE(parseWith(p, {c[0]}));
    // None of the failures may leave anything in the option, even where its own name was
    // recognised, as in "--name=" or "-nx=1".
    EXPECT_EQ(static_cast<std::string &>(n), "");
  }
}

TEST(OptionParsing, FailureStopsAndKeepsEarlierValues) {
  CommandLineParser p;
  opt<std::string> a(p, long_name("alpha"));
  opt<std::string> b(p, long_name("beta"));
  // Parsing ends at the first bad argument: alpha was already set and keeps its value, beta is not
  // reached.
  EXPECT_FALSE(parseWith(p, {"--alpha=1", "--nope", "--beta=2"}));
  EXPECT_EQ(static_cast<std::string &>(a), "1");
  EXPECT_EQ(static_cast<std::string &>(b), "");
}

TEST(OptionParsing, RepeatedOptions) {
  CommandLineParser p;
  opt<std::string> single(p, long_name("single"), short_name('s'));
  list<std::string> many(p, long_name("many"), short_name('m'));
  EXPECT_TRUE(parseWith(
      p, {"--single", "one", "-m", "a,b", "-s=two", "x", "--many=c"}));
  EXPECT_EQ(static_cast<std::string &>(single), "two");
  // The arguments are numbered from 0 with the values included: --single 0, "one" 1, -m 2, "a,b"
  // 3, -s=two 4, "x" 5, --many=c 6. A repeated opt keeps its last value and that position, while a
  // list collects them all.
  EXPECT_EQ(single.Position, 4u);
  EXPECT_EQ(values(many), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(many.position(0), 2u);
  EXPECT_EQ(many.position(1), 2u);
  EXPECT_EQ(many.position(2), 6u);
  EXPECT_EQ(p.PositionalArgs, (std::vector<std::string>{"x"}));
}

TEST(OptionParsing, PositionalOption) {
  CommandLineParser p;
  list<std::string> files(p, pos(), desc("Input files"), name("file"));
  opt<bool> verbose(p, long_name("verbose"), short_name('v'));
  EXPECT_EQ(p.Positional, &files);
  // The positional option is held in its own pointer and is not part of the table of named
  // options.
  EXPECT_EQ(p.Options.count(&files), 0u);
  EXPECT_TRUE(parseWith(p, {"a.vs", "-v", "b.vs,c.vs"}));
  EXPECT_EQ(values(files), (std::vector<std::string>{"a.vs", "b.vs", "c.vs"}));
  EXPECT_EQ(files.position(0), 0u);
  EXPECT_EQ(files.position(1), 2u);
  // PositionalArgs keeps the arguments as they were typed, while the option splits the second one
  // at its comma.
  EXPECT_EQ(p.PositionalArgs, (std::vector<std::string>{"a.vs", "b.vs,c.vs"}));
  EXPECT_TRUE(verbose);

  CommandLineParser q;
  list<int> numbers(q, pos());
  EXPECT_FALSE(parseWith(q, {"1", "two"}));
  // The argument that fails to convert is still recorded, so both are there.
  EXPECT_EQ(q.PositionalArgs.size(), 2u);
}

TEST(OptionParsing, LaterRegistrationReplacesName) {
  CommandLineParser p;
  opt<bool> first(p, long_name("same"), short_name('s'));
  opt<bool> second(p, long_name("same"), short_name('s'));
  EXPECT_EQ(p.getOption("same"), &second);
  EXPECT_EQ(p.getOption('s'), &second);
  // The names now lead to the second option, but the first one stays in the table.
  EXPECT_EQ(p.Options.size(), 2u);
}

TEST(OptionParsingDeathTest, SecondPositionalOption) {
  // The parser is built inside the macro's statement, so the process that dies is the one the
  // death test starts, and this program goes on.
  EXPECT_DEATH(
      {
        CommandLineParser p;
        list<std::string> a(p, pos());
        list<std::string> b(p, pos());
      },
      "multiple positional opts not supported.*invalid options");
}

TEST(OptionHelp, ExactLayout) {
  CommandLineParser p;
  list<std::string> files(p, pos(), desc("Files to run"), name("file"));
  opt<bool> quiet(p, category("Output"), long_name("quiet"),
                  alt_long_name("silent"), alt_long_name("hush"),
                  desc("Say less"));
  opt<std::string> out(p, category("Output"), short_name('o'),
                       long_name("output"), desc("Where to write"),
                       name("path"));
  opt<bool> x(p, category("Output"), short_name('x'), desc("Only a letter"));
  opt<int> level(p, long_name("level"), desc("How much"));
  const char *argv[] = {"/usr/local/bin/tool"};
  // Sets the program name to "tool" for the usage line, as no other argument is given.
  ASSERT_TRUE(p.parseCommandLineOptions(1, argv));

  ::testing::internal::CaptureStderr();
  p.printHelp();
  std::string help = ::testing::internal::GetCapturedStderr();
  // General comes before Output although its option was registered last. An option without a
  // name() shows <value>, and a flag shows no value at all.
  EXPECT_EQ(help, "USAGE: tool [options] <file>...\n"
                  "OPTIONS:\n"
                  "\nPositional:\n"
                  "  <file>: Files to run\n"
                  "\nGeneral:\n\n"
                  "  --level=<value>: How much\n"
                  "\nOutput:\n\n"
                  "  -o | --output=<path>: Where to write\n"
                  "  --quiet: Say less\n"
                  "  --silent\n"
                  "--hush\n"
                  "  -x: Only a letter\n");
}

TEST(OptionHelp, NoPositional) {
  CommandLineParser p;
  opt<bool> flag(p, long_name("flag"), desc("A flag"));
  ::testing::internal::CaptureStderr();
  p.printHelp();
  std::string help = ::testing::internal::GetCapturedStderr();
  // Nothing was parsed, so the program name is empty and two blanks follow "USAGE:". Without a
  // positional option its section is left out as well.
  EXPECT_EQ(help, "USAGE:  [options]\nOPTIONS:\n\nGeneral:\n\n"
                  "  --flag: A flag\n");
}

TEST(OptionParsing, FailureNamesTheArgument) {
  // An unknown option is named without its value, and an unknown short one by its first letter:
  // "-qx" is reported as '-q'. When the text after = is missing, the whole argument is quoted.
  // With "--abc=x" in front, the message must name the option that failed and not the one before
  // it.
  struct Case {
    std::vector<const char *> Args;
    const char *Failure;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-q"}, "unknown option '-q'"},
      {{"-qx"}, "unknown option '-q'"},
      {{"-"}, "unknown option '-'"},
      {{"--abc=x", "--name"}, "option '--name' needs a value"},
      {{"-n"}, "option '-n' needs a value"},
      {{"--name="}, "no value after '=' in '--name='"},
      {{"--flag=maybe"}, "invalid value 'maybe' for option '--flag'"},
      {{"--count", "ten"}, "invalid value 'ten' for option '--count'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Failure);
    CommandLineParser p;
    opt<std::string> n(p, long_name("name"), short_name('n'));
    opt<std::string> abc(p, long_name("abc"));
    opt<bool> flag(p, long_name("flag"));
    opt<int> count(p, long_name("count"));
    EXPECT_FALSE(parseWith(p, c.Args));
    EXPECT_EQ(p.Failure, c.Failure);
  }
  // A later successful parse forgets the failure.
  CommandLineParser p;
  opt<bool> flag(p, long_name("flag"));
  EXPECT_FALSE(parseWith(p, {"--nope"}));
  EXPECT_TRUE(parseWith(p, {"--flag"}));
  EXPECT_EQ(p.Failure, "");
}

TEST(OptionParsing, WholeValuesAreNotSplit) {
  CommandLineParser p;
  list<std::string> commands(p, long_name("cmd"), whole_values());
  list<std::string> split(p, long_name("items"));
  EXPECT_TRUE(parseWith(p, {"--cmd", "f(a, b)", "--cmd=x args=\"k:1,m:2\"",
                            "--items", "a,b"}));
  // Commas and quotes stay as typed under whole_values(), and the value starts after the first =,
  // so the later one in args= belongs to it. The second list shows that splitting remains the
  // default for others on the same parser.
  EXPECT_EQ(values(commands),
            (std::vector<std::string>{"f(a, b)", "x args=\"k:1,m:2\""}));
  EXPECT_EQ(values(split), (std::vector<std::string>{"a", "b"}));
}

TEST(OptionHelp, ToAChosenStream) {
  CommandLineParser p;
  opt<bool> flag(p, long_name("flag"), desc("A flag"));
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  p.printHelp(outs());
  // Text may still wait in the stream's buffer; without the flush the capture could end before it
  // arrives.
  outs().flush();
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "USAGE:  [options]\nOPTIONS:\n\nGeneral:\n\n"
                 "  --flag: A flag\n");
  // With a stream given, nothing may go to stderr, which is where printHelp() writes without one.
  EXPECT_EQ(err, "");
}

} // namespace

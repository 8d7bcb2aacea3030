//===- CommandTest.cpp - Commands, the registry and the error channel -----===//

#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/CmdError.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::cl;

namespace command_test {
namespace {

using NamedArgs = std::map<std::string, vorn_CmdArg>;
using PositionalArgs = std::vector<vorn_CmdArg>;

std::string captureErrs(const std::function<void()> &action) {
  errs().flush();
  testing::internal::CaptureStderr();
  action();
  errs().flush();
  return testing::internal::GetCapturedStderr();
}

int returnZero(Interpreter *, const NamedArgs &, const PositionalArgs &) {
  return 0;
}

vorn_CmdArg stringArg(const char *name, const char *text) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_String;
  arg.String = text;
  return arg;
}

vorn_CmdArg intArg(const char *name, int64_t value) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_Int;
  arg.Integer = value;
  return arg;
}

// Commands must outlive every use of the registry: the tests keep theirs
// until the process ends.
template <class T> T *keep(T *cmd) {
  static std::vector<std::unique_ptr<Command>> kept;
  kept.emplace_back(cmd);
  return cmd;
}

Command *makeCommand(const std::string &name,
                     std::initializer_list<std::string> aliases = {}) {
  return keep(new Command(name, {}, returnZero, "", aliases, {}));
}

TEST(CommandRegistryTest, NameClashIsReportedAndAliasesStillRegister) {
  Command *first = makeCommand("ct-clash", {"ct-clash-a"});
  Command *second = nullptr;
  std::string err =
      captureErrs([&] { second = makeCommand("ct-clash", {"ct-clash-b"}); });
  EXPECT_EQ("error: command 'ct-clash' already registered\n", err);
  EXPECT_EQ(first, Command::findCommand("ct-clash"));
  EXPECT_EQ(first, Command::findCommand("ct-clash-a"));
  EXPECT_EQ(second, Command::findCommand("ct-clash-b"));
}

TEST(CommandRegistryTest, ClashingAliasIsSkipped) {
  Command *first = makeCommand("ct-alias-one");
  Command *second = nullptr;
  std::string err = captureErrs([&] {
    second = makeCommand("ct-alias-two",
                         {"ct-alias-one", "ct-alias-two-x", "ct-alias-two"});
  });
  EXPECT_EQ("error: command 'ct-alias-one' already registered\n"
            "error: command 'ct-alias-two' already registered\n",
            err);
  EXPECT_EQ(first, Command::findCommand("ct-alias-one"));
  EXPECT_EQ(second, Command::findCommand("ct-alias-two"));
  EXPECT_EQ(second, Command::findCommand("ct-alias-two-x"));
}

TEST(CommandRegistryTest, FindByNameAliasAndUnknown) {
  Command *cmd = makeCommand("ct-find", {"ct-find-alias"});
  EXPECT_EQ(cmd, Command::findCommand("ct-find"));
  EXPECT_EQ(cmd, Command::findCommand("ct-find-alias"));
  EXPECT_EQ(nullptr, Command::findCommand("ct-find-nosuch"));

  CommandRegistry *registry = CommandRegistry::getGlobalCmdRegistry();
  EXPECT_EQ(registry, &*CmdReg);
  EXPECT_EQ(cmd, registry->getCommand("ct-find-alias"));
  EXPECT_EQ(nullptr, registry->getCommand(nullptr));
  EXPECT_TRUE(registry->find("ct-find-nosuch") == registry->end());
  auto entry = registry->find("ct-find");
  ASSERT_TRUE(entry != registry->end());
  EXPECT_EQ(cmd, entry->second);
}

TEST(CommandRegistryTest, RegisterCommandAddsNamesOnce) {
  Command *cmd = makeCommand("ct-register");
  CommandRegistry *registry = CommandRegistry::getGlobalCmdRegistry();
  EXPECT_TRUE(registry->registerCommand("ct-register-extra", cmd));
  EXPECT_EQ(cmd, Command::findCommand("ct-register-extra"));
  bool again = true;
  std::string err = captureErrs(
      [&] { again = registry->registerCommand("ct-register-extra", cmd); });
  EXPECT_FALSE(again);
  EXPECT_EQ("error: command 'ct-register-extra' already registered\n", err);
  EXPECT_FALSE(registry->registerCommand(nullptr, cmd));
  EXPECT_FALSE(registry->registerCommand("ct-register-null", nullptr));
  EXPECT_EQ(nullptr, Command::findCommand("ct-register-null"));
}

TEST(CommandTest, ConstructionKeepsDeclarationOrder) {
  Command *cmd =
      keep(new Command("ct-members",
                       {Option("b", voCOK_Int, false, "", "", false),
                        Option("a", voCOK_String, false, "", "", true),
                        Option("c", voCOK_String, false, "", "", true)},
                       returnZero, "Members.", {"ct-members-2", "ct-members-1"},
                       {voCOK_Path, voCOK_Int}));
  EXPECT_EQ("ct-members", cmd->getName());
  EXPECT_EQ("Members.", cmd->getDescription());
  ASSERT_EQ(3u, cmd->getOptions().size());
  EXPECT_EQ("b", cmd->getOptions()[0].Name);
  EXPECT_EQ("a", cmd->getOptions()[1].Name);
  EXPECT_EQ((std::vector<std::string>{"ct-members-2", "ct-members-1"}),
            cmd->getAliases());
  EXPECT_EQ((std::vector<vorn_CmdOptionKind>{voCOK_Path, voCOK_Int}),
            cmd->getPosOptTypes());
  EXPECT_EQ("a", cmd->getFlaggedOption());
  cmd->addPosOptType(voCOK_Obj);
  EXPECT_EQ(3u, cmd->getPosOptTypes().size());
}

class InvokeTest : public testing::Test {
protected:
  static Command *Cmd;
  static int Runs;

  static void SetUpTestSuite() {
    if (Cmd)
      return;
    Cmd = keep(new Command(
        "ct-invoke",
        {Option("count", voCOK_Int, true, "", "", false),
         Option("label", voCOK_String, false, "", "", false)},
        [](Interpreter *, const NamedArgs &, const PositionalArgs &) {
          ++Runs;
          return 7;
        },
        "", {}, {}));
  }
};
Command *InvokeTest::Cmd = nullptr;
int InvokeTest::Runs = 0;

TEST_F(InvokeTest, ChecksKeysThenKindsThenRequiredOptions) {
  struct Case {
    const char *what;
    NamedArgs named;
    int result;
    std::string err;
  } cases[] = {
      // "bogus" sorts before "count": keys are checked in map order, and
      // an unknown key wins over the missing required option.
      {"unknown key",
       {{"bogus", stringArg("bogus", "1")}},
       -1,
       "could not find option bogus\n"},
      {"unknown key before wrong kind",
       {{"bogus", intArg("bogus", 1)}, {"count", stringArg("count", "1")}},
       -1,
       "could not find option bogus\n"},
      {"wrong kind",
       {{"count", stringArg("count", "3")}},
       -1,
       "option type for 'count' not correct\n\texpected 3 got 0\n"},
      {"key is case-sensitive",
       {{"Count", intArg("Count", 3)}},
       -1,
       "could not find option Count\n"},
      {"required option missing",
       {{"label", stringArg("label", "x")}},
       -1,
       "required option count not set\n"},
      {"nothing given", {}, -1, "required option count not set\n"},
      {"all good", {{"count", intArg("count", 3)}}, 7, ""},
      {"all good with optional",
       {{"count", intArg("count", 3)}, {"label", stringArg("label", "x")}},
       7,
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int before = Runs;
    int result = 0;
    std::string err =
        captureErrs([&] { result = Cmd->invoke(nullptr, c.named, {}); });
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.err, err);
    EXPECT_EQ(c.result == 7 ? before + 1 : before, Runs);
  }
}

TEST(CommandTest, PositionalArgumentsPassUnchecked) {
  static PositionalArgs seen;
  Command *cmd = keep(new Command(
      "ct-positional", {},
      [](Interpreter *, const NamedArgs &, const PositionalArgs &pos) {
        seen = pos;
        return 0;
      },
      "", {}, {}));
  PositionalArgs positional = {stringArg(nullptr, "a"), intArg(nullptr, 5),
                               stringArg(nullptr, "c")};
  EXPECT_EQ(0, cmd->invoke(nullptr, {}, positional));
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(voCOK_Int, seen[1].Type);
  EXPECT_EQ(5, seen[1].Integer);
}

TEST(CommandTest, DuplicateOptionNameKeepsTheFirstForArguments) {
  Command *cmd =
      keep(new Command("ct-duplicate",
                       {Option("x", voCOK_Int, false, "", "", false),
                        Option("x", voCOK_String, true, "", "", false)},
                       returnZero, "", {}, {}));
  EXPECT_EQ(2u, cmd->getOptions().size());
  EXPECT_EQ(0, cmd->invoke(nullptr, {{"x", intArg("x", 1)}}, {}));
  std::string err = captureErrs([&] {
    EXPECT_EQ(-1, cmd->invoke(nullptr, {{"x", stringArg("x", "1")}}, {}));
  });
  EXPECT_EQ("option type for 'x' not correct\n\texpected 3 got 0\n", err);
}

class CountingCommand : public Command {
public:
  int Runs = 0;
  CountingCommand()
      : Command("ct-subclass", {Option("n", voCOK_Int, false, "", "", false)},
                "A subclass.", {}, {}) {}
  int run(Interpreter *, const NamedArgs &, const PositionalArgs &) override {
    ++Runs;
    return 42;
  }
};

TEST(CommandTest, BodylessConstructorAndOverriddenRun) {
  Command *plain = keep(new Command("ct-bodyless", {}, "", {}, {}));
  EXPECT_EQ(1, plain->invoke(nullptr, {}, {}));

  CountingCommand *sub = keep(new CountingCommand());
  EXPECT_EQ(sub, Command::findCommand("ct-subclass"));
  EXPECT_EQ(42, sub->invoke(nullptr, {}, {}));
  EXPECT_EQ(1, sub->Runs);
  // The checks come before the virtual run.
  captureErrs([&] {
    EXPECT_EQ(-1, sub->invoke(nullptr, {{"m", intArg("m", 1)}}, {}));
  });
  EXPECT_EQ(1, sub->Runs);
}

TEST(CommandTest, EmptyBodyThrows) {
  Command *cmd =
      keep(new Command("ct-empty-body", {}, CommandBody(), "", {}, {}));
  EXPECT_THROW(cmd->invoke(nullptr, {}, {}), std::bad_function_call);
}

//===----------------------------------------------------------------------===//
// parseOptions
//===----------------------------------------------------------------------===//

std::vector<std::string> textsOf(const PositionalArgs &positional) {
  std::vector<std::string> texts;
  for (const vorn_CmdArg &arg : positional) {
    EXPECT_EQ(nullptr, arg.Name);
    EXPECT_EQ(voCOK_String, arg.Type);
    texts.push_back(arg.String);
  }
  return texts;
}

TEST(ParseOptionsTest, Words) {
  static Command *cmd = keep(
      new Command("ct-parse", {Option("addr", voCOK_Int, false, "", "", false)},
                  returnZero, "", {}, {}));
  Interp->addGlobalVar("CT_PARSE_VAR", "value");

  struct Case {
    const char *what;
    std::vector<std::string> words;
    int result;
    std::vector<std::string> positional;
    std::vector<std::string> named;
    std::string err;
  } cases[] = {
      {"comment stops before a", {"cmd", "#x", "a"}, 0, {}, {}, ""},
      {"escaped hash", {"cmd", "a\\#b"}, 0, {"a#b"}, {}, ""},
      {"hash inside ends the line", {"cmd", "ab#cd", "e"}, 0, {"ab"}, {}, ""},
      {"empty words are skipped",
       {"cmd", "one", "", "two"},
       0,
       {"one", "two"},
       {},
       ""},
      {"words are expanded",
       {"cmd", "$CT_PARSE_VAR/x"},
       0,
       {"value/x"},
       {},
       ""},
      {"failed expansion keeps the word",
       {"cmd", "$CT_PARSE_NOPE"},
       0,
       {"$CT_PARSE_NOPE"},
       {},
       "unknown variable 'CT_PARSE_NOPE'\n"},
      {"key=value", {"cmd", "addr=4", "p"}, 0, {"p"}, {"addr"}, ""},
      {"empty value", {"cmd", "addr="}, 0, {}, {"addr"}, ""},
      {"unknown key with empty value",
       {"cmd", "a="},
       -1,
       {},
       {},
       "cannot find option with key 'a'\n"},
      {"hyphen ends the key run", {"cmd", "my-key=1"}, 0, {"my-key=1"}, {}, ""},
      {"key not starting with a letter stops",
       {"cmd", "a", "1x=2", "b"},
       0,
       {"a"},
       {},
       ""},
      {"unknown key",
       {"cmd", "a", "nokey=1"},
       -1,
       {},
       {},
       "cannot find option with key 'nokey'\n"},
      {"failed value expansion",
       {"cmd", "addr=${CT_PARSE_NOPE}"},
       -1,
       {},
       {},
       "unknown variable 'CT_PARSE_NOPE'\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cmd->clearOptions();
    NamedArgs named;
    PositionalArgs positional;
    int result = 0;
    std::string err = captureErrs([&] {
      result = cmd->parseOptions(c.words, nullptr, named, positional);
    });
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.err, err);
    EXPECT_EQ(c.positional, textsOf(positional));
    std::vector<std::string> keys;
    for (const auto &entry : named)
      keys.push_back(entry.first);
    EXPECT_EQ(c.named, keys);
  }
}

TEST(ParseOptionsTest, KeyValueSetsTheOptionAndSatisfiesRequired) {
  Command *cmd =
      keep(new Command("ct-parse-required",
                       {Option("need", voCOK_String, true, "", "", false),
                        Option("x2", voCOK_String, false, "", "", false)},
                       returnZero, "", {}, {}));
  Interp->addGlobalVar("CT_PARSE_DIR", "/opt");

  NamedArgs named;
  PositionalArgs positional;
  std::string err = captureErrs([&] {
    EXPECT_EQ(-1,
              cmd->parseOptions({"cmd", "x2=y"}, nullptr, named, positional));
  });
  EXPECT_EQ("required option 'need' is not valid\n", err);

  named.clear();
  positional.clear();
  EXPECT_EQ(0, cmd->parseOptions({"cmd", "need=${CT_PARSE_DIR}/lib"}, nullptr,
                                 named, positional));
  ASSERT_EQ(1u, named.count("need"));
  EXPECT_STREQ("need", named["need"].Name);
  EXPECT_EQ(voCOK_String, named["need"].Type);
  EXPECT_STREQ("/opt/lib", named["need"].String);
  EXPECT_TRUE(cmd->getOptions()[0].Given);
  EXPECT_EQ("/opt/lib", cmd->getOptions()[0].Value);
}

TEST(ParseOptionsTest, KeptTextsPersistUntilClearOptions) {
  Command *cmd = keep(new Command("ct-parse-keep", {}, returnZero, "", {}, {}));
  NamedArgs named;
  PositionalArgs first, second;
  EXPECT_EQ(0, cmd->parseOptions({"cmd", "a"}, nullptr, named, first));
  EXPECT_EQ(0, cmd->parseOptions({"cmd", "b"}, nullptr, named, second));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), textsOf(second));

  cmd->clearOptions();
  PositionalArgs third;
  EXPECT_EQ(0, cmd->parseOptions({"cmd", "c"}, nullptr, named, third));
  EXPECT_EQ((std::vector<std::string>{"c"}), textsOf(third));
}

TEST(ParseOptionsTest, ClearOptionsResetsGiven) {
  Command *cmd = keep(new Command(
      "ct-parse-clear", {Option("need", voCOK_String, true, "", "", false)},
      returnZero, "", {}, {}));
  NamedArgs named;
  PositionalArgs positional;
  EXPECT_EQ(0,
            cmd->parseOptions({"cmd", "need=1"}, nullptr, named, positional));
  // Given flags belong to the command and carry over to the next call.
  EXPECT_EQ(0, cmd->parseOptions({"cmd"}, nullptr, named, positional));
  cmd->clearOptions();
  EXPECT_FALSE(cmd->getOptions()[0].Given);
  captureErrs([&] {
    EXPECT_EQ(-1, cmd->parseOptions({"cmd"}, nullptr, named, positional));
  });
}

//===----------------------------------------------------------------------===//
// Option
//===----------------------------------------------------------------------===//

TEST(OptionTest, PropertyAndInterfaceNames) {
  struct Case {
    vorn_CmdOptionKind kind;
    const char *value;
    const char *expected;
  } cases[] = {
      {voCOK_Prop, "cpu0.regs.pc", "regs.pc"},
      {voCOK_Prop, "freq", "freq"},
      {voCOK_Prop, "cpu0.", ""},
      {voCOK_Iface, "uart0:UartIface", "UartIface"},
      {voCOK_Iface, "a:b:c", "b:c"},
      {voCOK_Iface, "SerialIface", "SerialIface"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    Option option("o", c.kind, false, "", "", false);
    option.Value = c.value;
    EXPECT_EQ(c.expected, c.kind == voCOK_Prop ? option.getPropName()
                                               : option.getIfaceName());
  }
}

TEST(OptionDeathTest, AccessorOfTheWrongKindAborts) {
  Option text("o", voCOK_String, false, "", "", false);
  EXPECT_DEATH(text.getPropName(), "Kind == voCOK_Prop");
  Option prop("o", voCOK_Prop, false, "", "", false);
  EXPECT_DEATH(prop.getIfaceName(), "Kind == voCOK_Iface");
}

TEST(OptionTest, DefaultVariableComesFromTheGlobalInterpreter) {
  Interp->addGlobalVar("CT_DEFAULT", "12");
  Option withDefault("o", voCOK_Int, false, "", "CT_DEFAULT", false);
  ASSERT_NE(nullptr, withDefault.getDefaultVar());
  EXPECT_EQ("12", *withDefault.getDefaultVar());
  Option unknown("o", voCOK_Int, false, "", "CT_DEFAULT_NOPE", false);
  EXPECT_EQ(nullptr, unknown.getDefaultVar());
  Option none("o", voCOK_Int, false, "", "", false);
  EXPECT_EQ(nullptr, none.getDefaultVar());
}

TEST(CommandTest, ARequiredObjectLeftOutTakesItsDefaultVariable) {
  static std::map<std::string, vorn_Object *> seen;
  Command *cmd = keep(new Command(
      "ct-default-object",
      {Option("obj", voCOK_Obj, true, "", "CT_DEFAULT_OBJ", false),
       Option("spare", voCOK_Obj, false, "", "CT_DEFAULT_OBJ", false)},
      [](Interpreter *, const NamedArgs &named, const PositionalArgs &) {
        seen.clear();
        for (const auto &entry : named)
          seen[entry.first] = entry.second.Obj;
        return 0;
      },
      "", {}, {}));
  if (!vorn_classForName("CtPlainObject")) {
    ASSERT_NE(nullptr,
              vorn_registerClass(
                  "CtPlainObject",
                  [](const char *, int32_t, const vorn_CreateArg *) {
                    return static_cast<vorn_Object *>(
                        std::calloc(1, sizeof(vorn_Object)));
                  },
                  [](void *obj) { std::free(obj); }));
  }
  vorn_Object *clk = vorn_createObject("CtPlainObject", "ctDefaultClk", nullptr);
  vorn_Object *other = vorn_createObject("CtPlainObject", "ctOtherClk", nullptr);
  ASSERT_TRUE(clk && other);
  vorn_CmdArg given{};
  given.Name = "obj";
  given.Type = voCOK_Obj;
  given.Obj = other;
  struct Case {
    const char *What;
    const char *Variable; // null: unset
    NamedArgs Named;
    int Result;
    std::map<std::string, vorn_Object *> Seen;
    std::string Err;
  } cases[] = {
      {"unset", nullptr, {}, -1, {}, "required option obj not set\n"},
      {"set", "ctDefaultClk", {}, 0, {{"obj", clk}}, ""},
      {"given wins", "ctDefaultClk", {{"obj", given}}, 0, {{"obj", other}}, ""},
      {"names no object", "ctNoSuchObject", {}, -1, {},
       "required option obj not set, and ${CT_DEFAULT_OBJ} names no object "
       "'ctNoSuchObject'\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    Interp->removeGlobalVar("CT_DEFAULT_OBJ");
    if (c.Variable)
      Interp->addGlobalVar("CT_DEFAULT_OBJ", c.Variable);
    seen.clear();
    int result = 0;
    std::string err =
        captureErrs([&] { result = cmd->invoke(nullptr, c.Named, {}); });
    EXPECT_EQ(c.Result, result);
    EXPECT_EQ(c.Err, err);
    EXPECT_EQ(c.Seen, seen) << "an optional option is never filled";
  }
  Interp->removeGlobalVar("CT_DEFAULT_OBJ");
  vorn_disposeObject(clk);
  vorn_disposeObject(other);
}

//===----------------------------------------------------------------------===//
// The command-error channel
//===----------------------------------------------------------------------===//

TEST(CmdErrorTest, ReplacesThePendingMessage) {
  Interpreter interp;
  EXPECT_FALSE(interp.isErrorPending());
  EXPECT_EQ(-1, vorn_raiseCmdError(&interp, "first %d", 1));
  EXPECT_TRUE(interp.isErrorPending());
  EXPECT_EQ("first 1", interp.getErrorMessage());
  EXPECT_EQ(-1, vorn_raiseCmdError(&interp, "second %s", "x"));
  EXPECT_EQ("second x", interp.getErrorMessage());
}

TEST(CmdErrorTest, CutsAt2055Characters) {
  struct Case {
    size_t length;
    size_t kept;
  } cases[] = {{2054, 2054}, {2055, 2055}, {2056, 2055}, {5000, 2055}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    Interpreter interp;
    std::string text(c.length, 'x');
    text[0] = 'a';
    EXPECT_EQ(-1, vorn_raiseCmdError(&interp, "%s", text.c_str()));
    EXPECT_EQ(text.substr(0, c.kept), interp.getErrorMessage());
  }
}

TEST(CmdErrorTest, NullInterpreterUsesTheGlobalOne) {
  Interp->clearError();
  EXPECT_EQ(-1, vorn_raiseCmdError(nullptr, "global %s", "failure"));
  EXPECT_TRUE(Interp->isErrorPending());
  EXPECT_EQ("global failure", Interp->getErrorMessage());
  Interp->clearError();
}

} // namespace
} // namespace command_test

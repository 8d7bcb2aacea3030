//===- CompletionTest.cpp - Completion of the word before the cursor ------===//
//
// hook_completion is driven as the line editor drives it: with the text
// before the cursor and the length of the editor's word, which ends at the
// editor's word-break characters (".", "=", "$", "/", ":" among them). The
// result must be what replaces that word.
//
//===----------------------------------------------------------------------===//

#include "InterpTestSupport.h"

#include "../TempDir.h"

#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Registers.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/Repl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using namespace interp_test;

namespace {

using Words = std::vector<std::string>;

/// The length of the editor's word at the end of \p line, found with the
/// interactive reader's word-break characters.
int editorWord(const std::string &line) {
  static const char *const Breaks =
      " \t\v\f\a\b\r\n~!#$%^&*()=+[{]}|;:',<.>/?@`\\\"";
  size_t start = line.find_last_of(Breaks);
  return int(start == std::string::npos ? line.size()
                                        : line.size() - start - 1);
}

Words complete(const std::string &line) {
  int context = editorWord(line);
  return cl::hook_completion(line, context);
}

struct LcCpu {
  vorn_Object Super;
  uint32_t R0;
  uint32_t R1;
  uint32_t Rate;
};

vorn_Object *createCpu(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(LcCpu)));
}

void disposeCpu(void *obj) { std::free(obj); }

class CompletionTest : public InterpTest {
protected:
  void SetUp() override {
    InterpTest::SetUp();
    ASSERT_NE(vorn_createObject("TObj", "t0", nullptr), nullptr);
    ASSERT_NE(vorn_createObject("TObj", "t1", nullptr), nullptr);

    vorn_Class *cpu = vorn_registerClass("LcCpu", createCpu, disposeCpu);
    ASSERT_NE(cpu, nullptr);
    vorn_RegisterBank *bank = vorn_addRegisterBank(cpu, "core");
    vorn_addRegister(bank, "r0", offsetof(LcCpu, R0), voTY_U32, 1, nullptr,
                     nullptr, "r0", 0, 0);
    vorn_addRegister(bank, "r1", offsetof(LcCpu, R1), voTY_U32, 1, nullptr,
                     nullptr, "r1", 0, 0);
    vorn_addScalarProperty(cpu, "rate", offsetof(LcCpu, Rate), voTY_U32,
                           "not a register");
    ASSERT_NE(vorn_createObject("LcCpu", "cpu0", nullptr), nullptr);

    dir.write("sub/file1", "");
    dir.write("sub/fi2/inner", "");
    cl::Interp->addGlobalVar("HOME", dir.path().c_str());
    cl::Interp->addGlobalVar("HOST", "h");
  }

  test::TempDir dir;
};

TEST_F(CompletionTest, TheHookCompletesCommandsKeysAndValues) {
  std::string sub = dir.path() + "/sub/";
  struct Case {
    std::string Line;
    Words Expected;
  } cases[] = {
      // Command names, global commands and aliases alike.
      {"", {}},
      {"var-p", {"var-print", "var-print-all"}},
      {"var-print-a", {"var-print-all"}},
      {"  var-p", {"var-print", "var-print-all"}},
      {"lc-no-such-command", {}},
      // Commands of objects: the editor's word is the part after the ".".
      {"t0.po", {"poke"}},
      {"nosuch.po", {}},
      // ... and its properties, which a line may read or assign.
      {"t0.fr", {"freq"}},
      {"cpu0.r", {"r0", "r1", "rate"}},
      // Objects and classes start lines too, each with its ".".
      {"t1", {"t1."}},
      {"TOb", {"TObj."}},
      {"LcC", {"LcCpu."}},
      // Variable references outside key=value, and the variable commands'
      // option "var".
      {"$HO", {"HOME", "HOST"}},
      {"echo $HO", {"HOME", "HOST"}},
      {"echo ${HO", {"HOME}", "HOST}"}},
      {"var-print var=HO", {"HOME", "HOST"}},
      {"var-set var=HOS", {"HOST"}},
      {"var-set val=HO", {}},
      // Option names, after a blank or from their first letters.
      {"var-set ", {"val=", "var="}},
      {"var-set v", {"val=", "var="}},
      {"var-set var", {"var="}},
      {"var-set var=x ", {"val=", "var="}},
      {"t0.poke ", {"addr=", "file="}},
      {"t0.poke f", {"file="}},
      {"lc-no-such-command ", {}},
      {"var-set \"open", {}},
      // Values by the option's kind.
      {"var-set val=a", {}},
      {"it-echo target=t", {"t0", "t1"}},
      {"it-echo prop=t0.fr", {"freq"}},
      {"it-echo prop=t", {"t0.", "t1."}},
      {"it-echo port=t0:T", {"TIface"}},
      {"it-echo port=t0", {"t0:"}},
      {"it-echo cls=TO", {"TObj"}},
      {"it-echo file=" + sub + "fi", {"fi2/", "file1"}},
      {"t0.poke file=" + sub + "file", {"file1"}},
      // Variables in values.
      {"it-echo file=$HO", {"HOME", "HOST"}},
      {"it-echo file=${HO", {"HOME}", "HOST}"}},
      {"it-echo file=$HOME/sub/fi", {"fi2/", "file1"}},
      {"it-echo file=$NOPE/sub/fi", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("line '" + c.Line + "'");
    EXPECT_EQ(complete(c.Line), c.Expected);
  }
}

TEST_F(CompletionTest, TheHookAppendsRemaindersToTheEditorsWord) {
  // Whatever length the editor hands in, each completion is the last that
  // many characters of the line followed by the remainder.
  int whole = 5;
  EXPECT_EQ(cl::hook_completion("var-p", whole),
            (Words{"var-print", "var-print-all"}));
  int after = 0;
  EXPECT_EQ(cl::hook_completion("var-set ", after), (Words{"val=", "var="}));
  int tooLong = 50;
  EXPECT_EQ(cl::hook_completion("var-p", tooLong), Words{});
}

TEST_F(CompletionTest, ScriptDefinedCommandsCompleteLikeGlobalOnes) {
  std::string file = dir.write(
      "def.vorn", "defcmd lcgreet(who: obj, dest: path) {\n  hex(1)\n}\n");
  ASSERT_EQ(capture([&] { return cl::Interp->readEvalFile(file); }).Status, 0);

  EXPECT_EQ(cl::completeCommand("lcgr"), Words{"eet"});
  EXPECT_EQ(complete("lcgreet "), (Words{"dest=", "who="}));
  EXPECT_EQ(complete("lcgreet who=t"), (Words{"t0", "t1"}));
  EXPECT_EQ(complete("lcgreet dest=$HOME/sub/file"), Words{"file1"});
  EXPECT_EQ(complete("lcgreet nosuch=t"), Words{});
}

TEST_F(CompletionTest, CompletersReturnRemainders) {
  EXPECT_EQ(cl::completeCommand(""), Words{});
  EXPECT_EQ(cl::completeCommand("var-print"), (Words{"", "-all"}));
  EXPECT_EQ(cl::completeKey("var-set", "v"), (Words{"al=", "ar="}));
  EXPECT_EQ(cl::completeKey("var-set", ""), (Words{"val=", "var="}));
  EXPECT_EQ(cl::completeObject("t"), (Words{"0", "1"}));
  EXPECT_EQ(cl::completeProp("t0"), Words{"."});
  EXPECT_EQ(cl::completeVariable("HO", true), (Words{"ME}", "ST}"}));
  EXPECT_EQ(cl::completePath((dir.path() + "/sub/fi").c_str()),
            (Words{"2/", "le1"}));
  EXPECT_EQ(cl::completePath((dir.path() + "/no-such-dir/x").c_str()), Words{});
}

TEST_F(CompletionTest, RegistersAreThePropertiesOfRegisterBanks) {
  EXPECT_EQ(cl::completeReg("cpu0.r"), (Words{"0", "1"}));
  EXPECT_EQ(cl::completeProp("cpu0.r"), (Words{"0", "1", "ate"}));
  EXPECT_EQ(cl::completeReg("cpu"), Words{"0."});
  EXPECT_EQ(cl::completeReg("nosuch.r"), Words{});
}

} // namespace

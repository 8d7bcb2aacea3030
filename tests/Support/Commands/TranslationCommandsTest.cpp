//===- TranslationCommandsTest.cpp - Switching binary translation ---------===//
//
// Two processor classes, one with a translation control record in its
// class virtual table and one without, and a plain object that is no
// processor but offers the same record by name.
//
//===----------------------------------------------------------------------===//

#include "../CommandTestSupport.h"

#include "vorn/BinaryTranslationIface.h"
#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cmdtest;

namespace translation_commands_test {
namespace {

// Records which objects the translation commands reach and in what order. The two functions in the
// control record append "enable" or "disable" with the object's name to one list shared by the
// whole program, so it has to be emptied before a command whose calls are to be compared. One
// processor class carries the record in its virtual table, another has null there, and a plain
// class offers it by name.
std::vector<std::string> &calls() {
  static std::vector<std::string> list;
  return list;
}

void enable(void *obj) {
  calls().push_back(std::string("enable ") +
                    vorn_nameForObject(static_cast<vorn_Object *>(obj)));
}
void disable(void *obj) {
  calls().push_back(std::string("disable ") +
                    vorn_nameForObject(static_cast<vorn_Object *>(obj)));
}

// Starting from a value-initialised record leaves the members not assigned here null or zero.
vorn_BinaryTranslationControlIface TranslationTable = [] {
  vorn_BinaryTranslationControlIface t{};
  t.enableBinaryTranslator = enable;
  t.disableBinaryTranslator = disable;
  return t;
}();
vorn_CpuIface NoCpuOperations{};
vorn_CpuVTable Translating = {&NoCpuOperations, nullptr, nullptr, nullptr,
                              &TranslationTable};
// Differs from the table above in the last slot alone, so a difference in behaviour can come from
// the missing record and nothing else.
vorn_CpuVTable Interpreting = {&NoCpuOperations, nullptr, nullptr, nullptr,
                               nullptr};

// Every object is as large as a processor record: the processor classes'
// objects are processors to the object system.
vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // Zeroed memory from calloc, which dispose has to release with free.
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Cpu)));
}
void dispose(void *obj) { std::free(obj); }

class TranslationCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClearObjects();
    // Classes survive the clearing of objects, so they are registered by the first test and found
    // again by later ones.
    if (!vorn_classForName("TranslatingCpu")) {
      vorn_Class *fast = vorn_registerClass("TranslatingCpu", create, dispose);
      vorn_Class *slow = vorn_registerClass("InterpretingCpu", create, dispose);
      vorn_Class *plain = vorn_registerClass("NotACpu", create, dispose);
      ASSERT_TRUE(fast && slow && plain);
      vorn_qualifyAsCpu(fast);
      vorn_setVTable(fast, &Translating);
      vorn_qualifyAsCpu(slow);
      vorn_setVTable(slow, &Interpreting);
      // The same record as the translating processors have, but on a class not qualified as a
      // processor; plain0 must stay out of the recorded calls.
      vorn_addInterface(plain, "BinaryTranslationIface",
                        "vorn::BinaryTranslationControlIface",
                        &TranslationTable, 0, "");
    }
    // fast1 is created last, behind the two objects to be skipped, so the walk must go on past
    // them. The first pair spells out the type for the rest.
    for (auto [cls, name] :
         {std::pair{"TranslatingCpu", "fast0"}, {"InterpretingCpu", "slow0"},
          {"NotACpu", "plain0"}, {"TranslatingCpu", "fast1"}})
      ASSERT_NE(vorn_createObject(cls, name, nullptr), nullptr) << name;
    calls().clear();
  }
  void TearDown() override { vorn_objsysClearObjects(); }

  cl::Interpreter Interp;
};

TEST_F(TranslationCommandsTest, EveryTranslatingProcessorIsSwitchedInOrder) {
  CommandOutcome on = runCommand(&Interp, "enable-binary-translation", {});
  EXPECT_EQ(on.Status, 0);
  EXPECT_EQ(on.Out + on.Err, "");
  EXPECT_EQ(calls(), (std::vector<std::string>{"enable fast0", "enable fast1"}));

  // Without this the enable entries would still stand in front of the disable ones.
  calls().clear();
  CommandOutcome off = runCommand(&Interp, "disable-binary-translation", {});
  EXPECT_EQ(off.Status, 0);
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"disable fast0", "disable fast1"}));
}

TEST_F(TranslationCommandsTest, WithoutATranslatorNothingIsCalled) {
  // Removes the objects made by SetUp but keeps the classes, leaving slow0 as the lone processor;
  // the commands must succeed though its record is null.
  vorn_objsysClearObjects();
  ASSERT_NE(vorn_createObject("InterpretingCpu", "slow0", nullptr), nullptr);
  EXPECT_EQ(runCommand(&Interp, "enable-binary-translation", {}).Status, 0);
  EXPECT_EQ(runCommand(&Interp, "disable-binary-translation", {}).Status, 0);
  EXPECT_TRUE(calls().empty());
}

} // namespace
} // namespace translation_commands_test

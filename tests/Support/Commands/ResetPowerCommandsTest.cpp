//===- ResetPowerCommandsTest.cpp - power-on/-off/-state, object-reset ----===//
//
// The commands against a recording model with both interfaces, a model
// whose records leave every operation null, and a plain object with none.
//
//===----------------------------------------------------------------------===//

#include "../CommandTestSupport.h"

#include "vorn/DeviceIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/PowerIface.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cmdtest;

namespace reset_power_commands_test {
namespace {

struct PoweredModel {
  vorn_Object Super;
  int State; // what getPowerState answers
  std::vector<std::string> Calls;
};

PoweredModel *model(void *obj) { return static_cast<PoweredModel *>(obj); }

void powerOn(void *obj) {
  model(obj)->Calls.push_back("powerOn");
  model(obj)->State = voPS_On;
}
void powerOff(void *obj) {
  model(obj)->Calls.push_back("powerOff");
  model(obj)->State = voPS_Off;
}
vorn_PowerState getPowerState(void *obj) {
  model(obj)->Calls.push_back("getPowerState");
  return static_cast<vorn_PowerState>(model(obj)->State);
}
void reset(void *obj, int kind) {
  model(obj)->Calls.push_back("reset " + std::to_string(kind));
}

vorn_PowerIface PowerTable = {powerOn, powerOff, getPowerState};
vorn_ResetIface ResetTable = {reset};
vorn_PowerIface EmptyPowerTable = {nullptr, nullptr, nullptr};
vorn_ResetIface EmptyResetTable = {nullptr};

vorn_Object *createModel(const char *, int32_t, const vorn_CreateArg *) {
  return &(new PoweredModel())->Super;
}
void disposeModel(void *obj) { delete model(obj); }

vorn_Object *createPlain(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
}
void disposePlain(void *obj) { std::free(obj); }

class ResetPowerCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClearObjects();
    if (!vorn_classForName("PoweredModel")) {
      vorn_Class *cls =
          vorn_registerClass("PoweredModel", createModel, disposeModel);
      ASSERT_NE(cls, nullptr);
      vorn_addInterface(cls, "PowerIface", "PowerIface", &PowerTable, 0, "");
      vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetTable, 0, "");
      vorn_Class *hollow =
          vorn_registerClass("HollowPowerModel", createModel, disposeModel);
      ASSERT_NE(hollow, nullptr);
      vorn_addInterface(hollow, "PowerIface", "PowerIface", &EmptyPowerTable,
                        0, "");
      vorn_addInterface(hollow, "ResetIface", "ResetIface", &EmptyResetTable,
                        0, "");
      ASSERT_NE(vorn_registerClass("UnpoweredThing", createPlain, disposePlain),
                nullptr);
    }
    Dev = model(vorn_createObject("PoweredModel", "dev0", nullptr));
    Hollow = model(vorn_createObject("HollowPowerModel", "hollow0", nullptr));
    Plain = vorn_createObject("UnpoweredThing", "plain0", nullptr);
    ASSERT_TRUE(Dev && Hollow && Plain);
  }
  void TearDown() override { vorn_objsysClearObjects(); }

  CommandOutcome run(const char *command, std::vector<vorn_CmdArg> args) {
    return runCommand(&Interp, command, argsOf(args));
  }

  cl::Interpreter Interp;
  PoweredModel *Dev = nullptr;
  PoweredModel *Hollow = nullptr;
  vorn_Object *Plain = nullptr;
};

TEST_F(ResetPowerCommandsTest, PowerOffThenOnIsShownByPowerState) {
  Dev->State = voPS_On;
  CommandOutcome off = run("power-off", {objectArg("obj", &Dev->Super)});
  EXPECT_EQ(off.Status, 0);
  EXPECT_EQ(off.Out + off.Err, "");
  CommandOutcome state = run("power-state", {objectArg("obj", &Dev->Super)});
  EXPECT_EQ(state.Status, 0);
  EXPECT_EQ(state.Out, "dev0: powered off\n");

  EXPECT_EQ(run("power-on", {objectArg("obj", &Dev->Super)}).Status, 0);
  state = run("power-state", {objectArg("obj", &Dev->Super)});
  EXPECT_EQ(state.Out, "dev0: powered on\n");
  EXPECT_EQ(Dev->Calls, (std::vector<std::string>{"powerOff", "getPowerState",
                                                  "powerOn", "getPowerState"}));
}

TEST_F(ResetPowerCommandsTest, AStateOtherThanOnIsShownAsOff) {
  for (int state : {0, 2, 7, -1}) {
    SCOPED_TRACE(state);
    Dev->State = state;
    CommandOutcome r = run("power-state", {objectArg("obj", &Dev->Super)});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "dev0: powered off\n");
  }
}

TEST_F(ResetPowerCommandsTest, ResetPassesTheKindUnchanged) {
  struct Case {
    std::vector<vorn_CmdArg> Extra;
    const char *Expected;
  } cases[] = {
      {{}, "reset 0"},
      {{intArg("warm", 1)}, "reset 1"},
      {{intArg("warm", 2)}, "reset 2"},
      {{intArg("warm", -3)}, "reset -3"},
      // Only the low 32 bits reach the model.
      {{intArg("warm", (int64_t(1) << 32) + 1)}, "reset 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Expected);
    Dev->Calls.clear();
    std::vector<vorn_CmdArg> args = {objectArg("obj", &Dev->Super)};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    CommandOutcome r = run("object-reset", args);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_EQ(Dev->Calls, std::vector<std::string>{c.Expected});
  }
}

TEST_F(ResetPowerCommandsTest, ObjectsWithoutTheInterfaceAreRefused) {
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Args;
    const char *Err;
  } cases[] = {
      {"power-on", {objectArg("obj", Plain)},
       "object does not conform to PowerIface: 'plain0'\n"},
      {"power-off", {objectArg("obj", Plain)},
       "object does not conform to PowerIface: 'plain0'\n"},
      {"power-state", {objectArg("obj", Plain)},
       "object does not conform to PowerIface: 'plain0'\n"},
      {"object-reset", {objectArg("obj", Plain), intArg("warm", 1)},
       "object does not conform to ResetIface: 'plain0'\n"},
      {"power-on", {objectArg("obj", nullptr)},
       "object does not conform to PowerIface: ''\n"},
      {"object-reset", {objectArg("obj", nullptr)},
       "object does not conform to ResetIface: ''\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    CommandOutcome r = run(c.Command, c.Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.Err);
  }
}

TEST_F(ResetPowerCommandsTest, NullOperationsAreReportedNotCalled) {
  struct Case {
    const char *Command;
    const char *Err;
  } cases[] = {
      {"power-on", "'hollow0' has no powerOn in its PowerIface\n"},
      {"power-off", "'hollow0' has no powerOff in its PowerIface\n"},
      {"power-state", "'hollow0' has no getPowerState in its PowerIface\n"},
      {"object-reset", "'hollow0' has no reset in its ResetIface\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    CommandOutcome r = run(c.Command, {objectArg("obj", &Hollow->Super)});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.Err);
  }
  EXPECT_TRUE(Hollow->Calls.empty());
}

TEST_F(ResetPowerCommandsTest, AMissingObjectIsRefusedBeforeTheBody) {
  for (const char *name :
       {"power-on", "power-off", "object-reset", "power-state"})
    EXPECT_NE(cl::Command::findCommand(name), nullptr) << name;
  CommandOutcome r = run("power-on", {});
  EXPECT_NE(r.Status, 0);
  EXPECT_NE(r.Err.find("required option obj not set"), std::string::npos)
      << r.Err;
}

} // namespace
} // namespace reset_power_commands_test

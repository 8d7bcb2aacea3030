//===- InterruptCommandsTest.cpp - interrupt-raise and interrupt-lower ----===//
//
// A recording interrupt controller with an "IrqCtrlIface", a second
// interface of another type on the same object, and one controller whose
// record leaves lowerInterrupt null.
//
//===----------------------------------------------------------------------===//

#include "../CommandTestSupport.h"

#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Objsys.h"
#include "vorn/SerialIface.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cmdtest;

namespace interrupt_commands_test {
namespace {

// Checks how interrupt-raise and interrupt-lower choose and call an operation of an interrupt
// controller. The test object carries three interfaces, and their functions append a line such as
// "raise 6" to its Calls, so a test sees which function ran and with which number. The fixture
// makes a new controller for each test, and run passes it to a command together with an interface
// name and a number. Refusals are checked by status, by message and by Calls staying empty.
struct Controller {
  // Must stay the first member: the registry holds a pointer to Super, and ctrl turns that same
  // address back into a Controller.
  vorn_Object Super;
  std::vector<std::string> Calls;
};

Controller *ctrl(void *obj) { return static_cast<Controller *>(obj); }

void raise(void *obj, uint8_t irq) {
  ctrl(obj)->Calls.push_back("raise " + std::to_string(irq));
}
void lower(void *obj, uint8_t irq) {
  ctrl(obj)->Calls.push_back("lower " + std::to_string(irq));
}
// Takes the same parameters as raise and lower, so a mistaken call would go through and leave a
// "serial" entry instead of crashing.
void serialWrite(void *obj, uint8_t byte) {
  ctrl(obj)->Calls.push_back("serial " + std::to_string(byte));
}

vorn_IrqCtrlIface IrqTable = {raise, lower};
// The null entry lets a test ask for an operation that the interface type has but this table does
// not fill.
vorn_IrqCtrlIface RaiseOnlyTable = {raise, nullptr};
vorn_SerialIface SerialTable = {serialWrite, nullptr};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // The object is allocated as a whole Controller although its Super is returned; the registry
  // reaches dispose to free it.
  return &(new Controller())->Super;
}
// Deletes through the Controller type so that the Calls vector is destroyed too.
void dispose(void *obj) { delete ctrl(obj); }

// Builds an interface argument from the object and the table found under the given name, the pair
// that the command receives.
vorn_CmdArg ifaceArg(vorn_Object *obj, const char *iface) {
  vorn_CmdArg arg{};
  arg.Name = "iface";
  arg.Type = voCOK_Iface;
  arg.Iface.Obj = obj;
  arg.Iface.Iface = vorn_getInterface(obj, iface, 0);
  return arg;
}

class InterruptCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Removes objects left from earlier tests, so the name irq0 is free again.
    vorn_objsysClearObjects();
    // The class outlives a test, as clearing covers the objects, so it is registered and given its
    // interfaces just once.
    if (!vorn_classForName("RecordingIrqCtrl")) {
      vorn_Class *cls = vorn_registerClass("RecordingIrqCtrl", create, dispose);
      ASSERT_NE(cls, nullptr);
      vorn_addInterface(cls, "IrqIface", "IrqCtrlIface", &IrqTable, 0, "");
      vorn_addInterface(cls, "ExternalIrqIface", "IrqCtrlIface",
                        &RaiseOnlyTable, 0, "");
      vorn_addInterface(cls, "SerialIface", "SerialIface", &SerialTable, 0, "");
    }
    Ctrl = ctrl(vorn_createObject("RecordingIrqCtrl", "irq0", nullptr));
    ASSERT_NE(Ctrl, nullptr);
    Interp.clearError();
  }
  void TearDown() override { vorn_objsysClearObjects(); }

  // The number is 64 bits wide here so that tests can pass values that the interface's uint8_t
  // cannot hold.
  CommandOutcome run(const char *command, const char *iface, int64_t irq) {
    return runCommand(&Interp, command,
                      args({ifaceArg(&Ctrl->Super, iface), intArg("irq", irq)}));
  }

  cl::Interpreter Interp;
  Controller *Ctrl = nullptr;
};

TEST_F(InterruptCommandsTest, NumbersTheInterfaceCarriesReachTheController) {
  // Both ends of the range, 0 and 255, are included with a value between them.
  struct Case {
    const char *Command;
    int64_t Irq;
    const char *Call;
  } cases[] = {
      {"interrupt-raise", 6, "raise 6"},
      {"interrupt-raise", 0, "raise 0"},
      {"interrupt-raise", 255, "raise 255"},
      {"interrupt-lower", 6, "lower 6"},
      {"interrupt-lower", 255, "lower 255"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Call);
    Ctrl->Calls.clear();
    CommandOutcome r = run(c.Command, "IrqIface", c.Irq);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_EQ(Ctrl->Calls, std::vector<std::string>{c.Call});
  }
}

TEST_F(InterruptCommandsTest, NumbersOutsideEightBitsAreRefused) {
  // Cut to eight bits, -1 would become 255, 256 would become 0 and 258 would become 2, each a
  // valid number. The check must therefore come before the conversion.
  struct Case {
    const char *Command;
    int64_t Irq;
    const char *Message;
  } cases[] = {
      {"interrupt-raise", -1, "invalid interrupt number -1, valid is [0, 255]"},
      {"interrupt-raise", 256, "invalid interrupt number 256, valid is [0, 255]"},
      {"interrupt-lower", 258, "invalid interrupt number 258, valid is [0, 255]"},
      {"interrupt-lower", INT64_MIN,
       "invalid interrupt number -9223372036854775808, valid is [0, 255]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Irq);
    Ctrl->Calls.clear();
    Interp.clearError();
    CommandOutcome r = run(c.Command, "IrqIface", c.Irq);
    EXPECT_EQ(r.Status, -1);
    EXPECT_EQ(Interp.getErrorMessage(), c.Message);
    EXPECT_TRUE(Ctrl->Calls.empty());
  }
}

// The command keeps no record of line state: a second raise of 3 is delivered again, and 4 can be
// lowered without having been raised.
TEST_F(InterruptCommandsTest, RepeatedRaisesArePassedOnUnchanged) {
  EXPECT_EQ(run("interrupt-raise", "IrqIface", 3).Status, 0);
  EXPECT_EQ(run("interrupt-raise", "IrqIface", 3).Status, 0);
  EXPECT_EQ(run("interrupt-lower", "IrqIface", 4).Status, 0);
  EXPECT_EQ(Ctrl->Calls,
            (std::vector<std::string>{"raise 3", "raise 3", "lower 4"}));
}

// The interface is accepted for its type, IrqCtrlIface, whatever name it was registered under.
TEST_F(InterruptCommandsTest, AnyInterfaceOfTheControllerTypeIsUsed) {
  EXPECT_EQ(run("interrupt-raise", "ExternalIrqIface", 9).Status, 0);
  EXPECT_EQ(Ctrl->Calls, std::vector<std::string>{"raise 9"});
}

TEST_F(InterruptCommandsTest, AnInterfaceOfAnotherTypeIsNeverCalled) {
  for (const char *command : {"interrupt-raise", "interrupt-lower"}) {
    SCOPED_TRACE(command);
    Interp.clearError();
    // 65 fits the byte parameter, so the refusal must come from the interface type and not from
    // the number.
    CommandOutcome r = run(command, "SerialIface", 65);
    EXPECT_EQ(r.Status, -1);
    EXPECT_EQ(Interp.getErrorMessage(),
              "'irq0:SerialIface' is not an IrqCtrlIface");
  }
  EXPECT_TRUE(Ctrl->Calls.empty());
}

TEST_F(InterruptCommandsTest, ANullOperationIsReportedNotCalled) {
  // The interface has the right type and the number is valid, so the null entry is the one thing
  // left to refuse.
  CommandOutcome r = run("interrupt-lower", "ExternalIrqIface", 1);
  EXPECT_EQ(r.Status, -1);
  EXPECT_EQ(Interp.getErrorMessage(),
            "'irq0:ExternalIrqIface' has no lowerInterrupt");
  EXPECT_TRUE(Ctrl->Calls.empty());
}

TEST_F(InterruptCommandsTest, BothOptionsAreRequired) {
  CommandOutcome r = runCommand(&Interp, "interrupt-raise",
                                args({ifaceArg(&Ctrl->Super, "IrqIface")}));
  EXPECT_EQ(r.Status, -1);
  // A missing option is looked for in the captured error text, whereas the refusals above are read
  // from the interpreter's message.
  EXPECT_NE(r.Err.find("required option irq not set"), std::string::npos)
      << r.Err;
  EXPECT_TRUE(Ctrl->Calls.empty());
}

} // namespace
} // namespace interrupt_commands_test

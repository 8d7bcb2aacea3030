//===- RegisterCommandsTest.cpp - pbanks, pregs, reg-write, reg-enable ----===//

#include "../CommandTestSupport.h"
#include "../RegisterTestDevice.h"

#include "vorn/Commands.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cmdtest;

namespace register_commands_test {
namespace {

using namespace regtest;

class RegisterCommandsTest : public RegisterFixture {
protected:
  void SetUp() override {
    RegisterFixture::SetUp();
    ASSERT_NE(registerDeviceClass(), nullptr);
    Dev = vorn_createObject("RegTestDevice", "dev0", nullptr);
    ASSERT_NE(Dev, nullptr);
    ASSERT_NE(registerClass("RegPlain", createPlain, disposeDevice), nullptr);
    Plain = vorn_createObject("RegPlain", "plain0", nullptr);
    ASSERT_NE(Plain, nullptr);
    TestDevice *dev = device(Dev);
    dev->Ctrl = 0x1f;
    dev->Status.Value = 0xcafe;
    float real = 1.5f;
    std::memcpy(&dev->FloatBits, &real, sizeof(real));
  }

  /// Runs the command; its standard output goes to \p out.
  int run(const char *command, const Named &named, std::string &out) {
    CommandOutcome outcome = runCommand(&Interp, command, named);
    out = outcome.Out;
    return outcome.Status;
  }

  cl::Interpreter Interp;
  vorn_Object *Dev = nullptr;
  vorn_Object *Plain = nullptr;
};

TEST_F(RegisterCommandsTest, CommandsAndTheirOptions) {
  struct Case {
    const char *Name;
    const char *Description;
    std::vector<std::string> Options;
    std::vector<vorn_CmdOptionKind> Kinds;
    std::vector<bool> Required;
  } cases[] = {
      {"pbanks", "Print info about all register banks.", {"obj"}, {voCOK_Obj},
       {true}},
      {"pregs",
       "Print register contents.",
       {"obj", "bank", "reg"},
       {voCOK_Obj, voCOK_String, voCOK_String},
       {true, false, false}},
      {"reg-write",
       "Write register value.",
       {"obj", "bank", "reg", "value"},
       {voCOK_Obj, voCOK_String, voCOK_String, voCOK_Int},
       {true, false, true, true}},
      {"reg-enable",
       "Enable register notification.",
       {"obj", "bank", "reg", "notification"},
       {voCOK_Obj, voCOK_String, voCOK_String, voCOK_String},
       {true, false, true, true}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    cl::Command *cmd = cl::Command::findCommand(c.Name);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->getDescription(), c.Description);
    EXPECT_TRUE(cmd->getPosOptTypes().empty());
    ASSERT_EQ(cmd->getOptions().size(), c.Options.size());
    for (size_t i = 0; i < c.Options.size(); ++i) {
      EXPECT_EQ(cmd->getOptions()[i].Name, c.Options[i]);
      EXPECT_EQ(cmd->getOptions()[i].Kind, c.Kinds[i]);
      EXPECT_EQ(cmd->getOptions()[i].Required, c.Required[i]);
    }
  }
  EXPECT_EQ(cl::Command::findCommand("wreg"),
            cl::Command::findCommand("reg-write"));
  EXPECT_EQ(cl::Command::findCommand("reg-enable")->getOptions()[3].Description,
            "Notification name (pre-read, post-read, pre-write, post-write, "
            "pre-reset or post-reset).");
}

TEST_F(RegisterCommandsTest, PbanksListsEveryBank) {
  std::string out;
  EXPECT_EQ(run("pbanks", args({objectArg("obj", Dev)}), out), 0);
  EXPECT_EQ(out, "Register Bank: default\n"
                 "\tDescription: Device registers\n"
                 "\tType: memory mapped\n"
                 "\tRegisters:\n"
                 "\t\tCTRL: Control register\n"
                 "\t\tSTATUS: Status register\n"
                 "\t\tFREG: Real register\n"
                 "\t\tID: Identification\n"
                 "Register Bank: other\n"
                 "\tDescription: Processor registers\n"
                 "\tType: processor\n"
                 "\tRegisters:\n"
                 "\t\tID: Second identification\n");
}

TEST_F(RegisterCommandsTest, PregsPrintsValues) {
  struct Case {
    const char *What;
    Named Args;
    const char *Expected;
  } cases[] = {
      {"every bank", args({objectArg("obj", Dev)}),
       "CTRL: 0x0000001f\n"
       "STATUS: 0x0000cafe\n"
       "FREG: 0x3fc00000 (1.50)\n"
       "ID: 0x00000100\n"
       "ID: 0x00000200\n"},
      {"one bank", args({objectArg("obj", Dev), textArg("bank", "other")}),
       "ID: 0x00000200\n"},
      {"one register with its fields",
       args({objectArg("obj", Dev), textArg("reg", "CTRL")}),
       "CTRL: 0x0000001f\n\tEN: 1\n\tMODE: 15\n"},
      {"an alias, read by transaction",
       args({objectArg("obj", Dev), textArg("reg", "SR")}),
       "STATUS: 0x0000cafe\n"},
      {"a real-valued register",
       args({objectArg("obj", Dev), textArg("reg", "FREG")}),
       "FREG: 0x3fc00000 (1.50)\n"},
      {"a shared name: the later bank",
       args({objectArg("obj", Dev), textArg("reg", "ID")}),
       "ID: 0x00000200\n"},
      {"a shared name in a given bank",
       args({objectArg("obj", Dev), textArg("bank", "default"),
             textArg("reg", "ID")}),
       "ID: 0x00000100\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    std::string out;
    EXPECT_EQ(run("pregs", c.Args, out), 0);
    EXPECT_EQ(out, c.Expected);
    EXPECT_FALSE(Interp.isErrorPending()) << Interp.getErrorMessage();
  }
}

TEST_F(RegisterCommandsTest, RegWriteWritesThroughTheDescriptor) {
  std::string out;
  EXPECT_EQ(run("reg-write",
                args({objectArg("obj", Dev), textArg("reg", "CTRL"),
                      intArg("value", 5)}),
                out),
            0);
  uint64_t value = 0;
  ASSERT_EQ(vorn_registerRead(Dev, nullptr, "CTRL", &value, nullptr), 1);
  EXPECT_EQ(value, 5u);

  EXPECT_EQ(run("wreg",
                args({objectArg("obj", Dev), textArg("bank", "default"),
                      textArg("reg", "STAT"), intArg("value", 0x77)}),
                out),
            0);
  EXPECT_EQ(device(Dev)->Status.Value, 0x77u);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(Interp.isErrorPending());
}

TEST_F(RegisterCommandsTest, RegEnableStoresTheNotificationId) {
  std::string out;
  EXPECT_EQ(run("reg-enable",
                args({objectArg("obj", Dev), textArg("reg", "SR"),
                      textArg("notification", "pre-read")}),
                out),
            0);
  int64_t id = device(Dev)->Status.PreRead;
  EXPECT_GE(id, 1);
  EXPECT_EQ(vorn_publishNotification("vorn.register.SR.preRead", Dev), id);
  EXPECT_FALSE(Interp.isErrorPending());
}

TEST_F(RegisterCommandsTest, FailuresRaiseTheirErrors) {
  struct Case {
    const char *Command;
    Named Args;
    bool Refuse;
    std::string Error;
  } cases[] = {
      {"pbanks", args({objectArg("obj", Plain)}), false,
       "Could not find RegisterIface for plain0"},
      {"pregs", args({objectArg("obj", Plain)}), false,
       "Could not find RegisterIface for plain0"},
      {"pregs", args({objectArg("obj", Dev), textArg("reg", "NOPE")}), false,
       "No register with name 'NOPE' found"},
      {"pregs", args({objectArg("obj", Dev), textArg("bank", "nobank")}),
       false, "No register bank with name 'nobank' found"},
      // A refused read is not shown as a value.
      {"pregs", args({objectArg("obj", Dev), textArg("reg", "STATUS")}), true,
       "Failed to read register STATUS"},
      {"reg-write",
       args({objectArg("obj", Dev), textArg("reg", "NOPE"),
             intArg("value", 1)}),
       false, "Failed to write register NOPE"},
      {"reg-write",
       args({objectArg("obj", Dev), textArg("bank", "other"),
             textArg("reg", "CTRL"), intArg("value", 1)}),
       false, "Failed to write register CTRL"},
      {"reg-write",
       args({objectArg("obj", Dev), textArg("reg", "STATUS"),
             intArg("value", 1)}),
       true, "Failed to write register STATUS"},
      {"reg-write",
       args({objectArg("obj", Plain), textArg("reg", "CTRL"),
             intArg("value", 1)}),
       false, "Failed to write register CTRL"},
      {"reg-enable",
       args({objectArg("obj", Dev), textArg("reg", "STATUS"),
             textArg("notification", "on-read")}),
       false,
       "Unknown notification 'on-read': expected pre-read, post-read, "
       "pre-write, post-write, pre-reset or post-reset"},
      {"reg-enable",
       args({objectArg("obj", Dev), textArg("reg", "NOPE"),
             textArg("notification", "post-write")}),
       false, "No register with name 'NOPE' found"},
      {"reg-enable",
       args({objectArg("obj", Dev), textArg("reg", "CTRL"),
             textArg("notification", "post-write")}),
       false, "Register CTRL has no storage record for notifications"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Error);
    Interp.clearError();
    device(Dev)->Refuse = c.Refuse;
    std::string out;
    EXPECT_EQ(run(c.Command, c.Args, out), -1);
    EXPECT_TRUE(Interp.isErrorPending());
    EXPECT_EQ(Interp.getErrorMessage(), c.Error);
  }
  EXPECT_EQ(device(Dev)->Status.PostWrite, 0);
  EXPECT_EQ(device(Dev)->Status.PreRead, 0);
  EXPECT_EQ(device(Dev)->Status.Value, 0xcafeu);
}

TEST_F(RegisterCommandsTest, MissingRequiredOptionsAreRejectedFirst) {
  CommandOutcome outcome =
      runCommand(&Interp, "reg-write",
                 args({objectArg("obj", Dev), textArg("reg", "CTRL")}));
  EXPECT_EQ(outcome.Status, -1);
  EXPECT_NE(outcome.Err.find("required option value not set"),
            std::string::npos);
  EXPECT_EQ(device(Dev)->Ctrl, 0x1fu);
}

// The same commands typed as script text: the interpreter converts the
// key=value words by option kind before the bodies run.
TEST_F(RegisterCommandsTest, ScriptTextRunsThroughTheInterpreter) {
  std::string out;
  outs().flush();
  testing::internal::CaptureStdout();
  int printed = vorn_execCommand("pregs obj=dev0 reg=CTRL");
  outs().flush();
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, 0);
  EXPECT_EQ(out, "CTRL: 0x0000001f\n\tEN: 1\n\tMODE: 15\n");

  EXPECT_EQ(vorn_execCommand("reg-write obj=dev0 reg=CTRL value=5"), 0);
  uint64_t value = 0;
  EXPECT_TRUE(vorn_registerRead(Dev, nullptr, "CTRL", &value, nullptr));
  EXPECT_EQ(value, 5u);
}

} // namespace
} // namespace register_commands_test

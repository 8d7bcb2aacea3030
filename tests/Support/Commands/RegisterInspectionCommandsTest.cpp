//===- RegisterInspectionCommandsTest.cpp - The experimental bank commands ===//

#include "../CommandTestSupport.h"
#include "../RegisterTestDevice.h"

#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Registers.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <map>
#include <string>

using namespace vorn;
using namespace vorn::cmdtest;

namespace register_inspection_commands_test {
namespace {

struct FieldDevice {
  vorn_Object Header;
  uint32_t Ctrl;
  uint64_t Full;
  uint32_t Arr[4];
  int Writes;
};

FieldDevice *fieldDevice(void *obj) { return static_cast<FieldDevice *>(obj); }

vorn_Object *createFieldDevice(const char *, int32_t, const vorn_CreateArg *) {
  auto *dev = static_cast<FieldDevice *>(std::calloc(1, sizeof(FieldDevice)));
  return dev ? &dev->Header : nullptr;
}

void disposeFieldDevice(void *obj) { std::free(obj); }

// The model's write behaviour: counts, and sets bit 31 as a side effect.
void ctrlWriter(void *obj, vorn_Propval value, int) {
  ++fieldDevice(obj)->Writes;
  fieldDevice(obj)->Ctrl =
      static_cast<uint32_t>(vorn_asUnsigned(value)) | 0x80000000u;
}

class RegisterInspectionCommandsTest : public regtest::RegisterFixture {
protected:
  void SetUp() override {
    RegisterFixture::SetUp();
    Cls = registerClass("FieldDevice", createFieldDevice, disposeFieldDevice);
    ASSERT_NE(Cls, nullptr);
    vorn_RegisterBank *bank = vorn_addRegisterBank(Cls, "main");
    vorn_Register *ctrl =
        vorn_addRegister(bank, "ctrl", offsetof(FieldDevice, Ctrl), voTY_U32, 1,
                         ctrlWriter, nullptr, "Control", 0, 0);
    ASSERT_NE(ctrl, nullptr);
    vorn_addField(ctrl, "en", 0x1, 0, 1, "Enable");
    vorn_addField(ctrl, "mode", 0x6, 0, 1, "Mode");
    vorn_addField(ctrl, "div", 0x1f0, 0, 1, "Divider");
    ASSERT_NE(vorn_addRegister(bank, "full", offsetof(FieldDevice, Full),
                               voTY_U64, 1, nullptr, nullptr, "Wide", 0, 0),
              nullptr);
    vorn_RegisterBank *extra = vorn_addRegisterBank(Cls, "aux");
    vorn_Register *arr =
        vorn_addRegister(extra, "arr", offsetof(FieldDevice, Arr), voTY_U32, 4,
                         nullptr, nullptr, "Array", 0, 0);
    ASSERT_NE(arr, nullptr);
    vorn_addField(arr, "lo", 0x1, 0, 1, "Low bit");
    Dev = vorn_createObject("FieldDevice", "fdev0", nullptr);
    ASSERT_NE(Dev, nullptr);
  }

  int run(const char *command, const Named &named, std::string &out) {
    CommandOutcome outcome = runCommand(&Interp, command, named);
    out = outcome.Out;
    return outcome.Status;
  }

  static vorn_CmdArg regArg(vorn_Object *obj, const char *name) {
    vorn_CmdArg arg{};
    arg.Name = "reg";
    arg.Type = voCOK_Reg;
    arg.Prop.Obj = obj;
    arg.Prop.Name = name;
    return arg;
  }

  cl::Interpreter Interp;
  vorn_Class *Cls = nullptr;
  vorn_Object *Dev = nullptr;
};

TEST_F(RegisterInspectionCommandsTest, PrintRegistersShowsValuesAndFields) {
  FieldDevice *dev = fieldDevice(Dev);
  dev->Ctrl = 0x1a3; // en 1, mode 1, div 0x1a
  dev->Full = 0x123456789abcdef0ull;
  dev->Arr[2] = 1;
  std::string out;
  EXPECT_EQ(run("exp-pregs", args({objectArg("obj", Dev)}), out), 0);
  EXPECT_EQ(out, "Bank: aux\n"
                 "\tarr = 0x00000000\n\t\tlo = 0b0\n"
                 "\tarr = 0x00000000\n\t\tlo = 0b0\n"
                 "\tarr = 0x00000001\n\t\tlo = 0b1\n"
                 "\tarr = 0x00000000\n\t\tlo = 0b0\n"
                 "Bank: main\n"
                 "\tctrl = 0x000001a3\n"
                 "\t\ten = 0b1\n\t\tmode = 0b01\n\t\tdiv = 0b11010\n"
                 "\tfull = 0x123456789abcdef0\n");
  EXPECT_EQ(dev->Writes, 0);
}

TEST_F(RegisterInspectionCommandsTest, ObjectsAndClassesWithoutBanks) {
  ASSERT_NE(
      registerClass("NoBanks", regtest::createPlain, regtest::disposeDevice),
      nullptr);
  vorn_Object *plain = vorn_createObject("NoBanks", "plain0", nullptr);
  ASSERT_NE(plain, nullptr);
  std::string out;
  EXPECT_EQ(
      run("experimental-print-registers", args({objectArg("obj", plain)}), out),
      0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(run("exp-pcr",
                args({classArg("class", vorn_classForName("NoBanks"))}), out),
            0);
  EXPECT_EQ(out, "");
}

TEST_F(RegisterInspectionCommandsTest, PrintClassRegistersShowsTheDocs) {
  std::string out;
  EXPECT_EQ(run("exp-pcregs", args({classArg("class", Cls)}), out), 0);
  EXPECT_EQ(out, "Bank: aux\n"
                 "\tarr[4] : Array\n"
                 "\t\tlo : Low bit\n"
                 "Bank: main\n"
                 "\tctrl[1] : Control\n"
                 "\t\ten : Enable\n\t\tmode : Mode\n\t\tdiv : Divider\n"
                 "\tfull[1] : Wide\n");
}

TEST_F(RegisterInspectionCommandsTest, SetFieldIsQuietWriteFieldRunsTheWriter) {
  FieldDevice *dev = fieldDevice(Dev);
  std::string out;
  EXPECT_EQ(run("exp-set-field",
                {{"reg", regArg(Dev, "ctrl")},
                 {"field", textArg("field", "mode")},
                 {"value", intArg("value", 3)}},
                out),
            0);
  EXPECT_EQ(dev->Ctrl, 0x6u);
  EXPECT_EQ(dev->Writes, 0);

  EXPECT_EQ(run("exp-write-field",
                {{"reg", regArg(Dev, "ctrl")},
                 {"field", textArg("field", "en")},
                 {"value", intArg("value", 1)}},
                out),
            0);
  EXPECT_EQ(dev->Writes, 1);
  EXPECT_EQ(dev->Ctrl, 0x80000007u);

  // An instance other than the first, quietly.
  EXPECT_EQ(run("experimental-register-set-field",
                {{"reg", regArg(Dev, "arr")},
                 {"regid", intArg("regid", 3)},
                 {"field", textArg("field", "lo")},
                 {"value", intArg("value", 1)}},
                out),
            0);
  EXPECT_EQ(dev->Arr[3], 1u);
  EXPECT_EQ(dev->Arr[0], 0u);
}

TEST_F(RegisterInspectionCommandsTest, UnknownRegisterFailsWithoutChange) {
  FieldDevice *dev = fieldDevice(Dev);
  std::string out;
  for (const char *command : {"exp-set-field", "exp-write-field"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(run(command,
                  {{"reg", regArg(Dev, "nosuch")},
                   {"field", textArg("field", "en")},
                   {"value", intArg("value", 1)}},
                  out),
              1);
    EXPECT_EQ(out, "");
  }
  EXPECT_EQ(dev->Ctrl, 0u);
  EXPECT_EQ(dev->Writes, 0);
  // write-field has no instance option.
  EXPECT_EQ(run("exp-write-field",
                {{"reg", regArg(Dev, "ctrl")},
                 {"regid", intArg("regid", 0)},
                 {"field", textArg("field", "en")},
                 {"value", intArg("value", 1)}},
                out),
            -1);
  EXPECT_EQ(dev->Writes, 0);
}

TEST_F(RegisterInspectionCommandsTest, ScriptPassesTheRegisterByName) {
  std::string text = "exp-set-field reg=fdev0.ctrl field=div value=5\n"
                     "exp-write-field reg=fdev0.ctrl field=en value=1\n";
  cl::Interpreter interp(text.size(), text.c_str());
  EXPECT_EQ(interp.readEvalCommands(), 0) << interp.getErrorMessage();
  EXPECT_EQ(fieldDevice(Dev)->Ctrl, 0x80000051u);
  EXPECT_EQ(fieldDevice(Dev)->Writes, 1);
}

} // namespace
} // namespace register_inspection_commands_test

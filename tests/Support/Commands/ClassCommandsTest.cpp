//===- ClassCommandsTest.cpp - Class commands, "new" and "delete" ---------===//

#include "../ObjsysTestSupport.h"

#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

using namespace vorn;

namespace class_commands_test {
namespace {

using namespace objsys_test;

vorn_CmdArg named(const char *name, vorn_CmdOptionKind kind) {
  vorn_CmdArg arg = {};
  arg.Name = name;
  arg.Type = kind;
  return arg;
}

vorn_CmdArg text(const char *name, const char *value) {
  vorn_CmdArg arg = named(name, voCOK_String);
  arg.String = value;
  return arg;
}

class ClassCommandsTest : public RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    Uart = deviceClass("Uart");
    ASSERT_NE(Uart, nullptr);
    vorn_addArrayProperty(Uart, "regs", offsetof(Device, Regs), voTY_U32, 4,
                          "");
    ASSERT_NE(vorn_registerClass("Broken", createFailing, disposeDevice),
              nullptr);
  }

  /// Runs command \p name of \p obj's class as the interpreter would.
  int run(vorn_Object *obj, const char *name,
          const std::vector<vorn_CmdArg> &args) {
    Interp.clearError();
    NativeClass *cls = NativeClass::of(obj);
    auto cmd = cls->cmd_find(name);
    EXPECT_NE(cmd, cls->Cmds.end()) << name;
    if (cmd == cls->Cmds.end())
      return -2;
    return cmd->second.invokeCommand(obj, &Interp, args);
  }

  vorn_Class *Uart = nullptr;
  cl::Interpreter Interp;
};

TEST_F(ClassCommandsTest, NewCreatesTheNamedObject) {
  int rc = run(&Uart->Super, "new", {text("name", "uart0")});
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(Interp.isErrorPending());
  vorn_Object *uart0 = vorn_objectForName("uart0");
  ASSERT_NE(uart0, nullptr);
  EXPECT_EQ(uart0->Class, Uart);
  // "name" names the object and is not handed to the create function.
  EXPECT_EQ(lastCreate().Argc, 0);
}

TEST_F(ClassCommandsTest, NewHandsTheOtherArgumentsOnByKind) {
  vorn_Object *peer = vorn_createObject("Uart", "peer", nullptr);
  std::vector<vorn_CmdArg> args;
  args.push_back(named("freq", voCOK_Int));
  args.back().Integer = -40;
  args.push_back(text("name", "uart1"));
  args.push_back(named("ratio", voCOK_Double));
  args.back().Real = 0.5;
  args.push_back(named("link", voCOK_Obj));
  args.back().Obj = peer;
  args.push_back(named("kind", voCOK_Class));
  args.back().Class = Uart;
  args.push_back(named("file", voCOK_Path));
  args.back().String = "/tmp/x";
  args.push_back(named("reg", voCOK_Prop)); // not passed on
  args.push_back(named("irq", voCOK_Iface)); // not passed on

  ASSERT_EQ(classNewCommand(&Uart->Super, &Interp,
                            static_cast<int>(args.size()), args.data()),
            0);
  ASSERT_NE(vorn_objectForName("uart1"), nullptr);
  const std::vector<vorn_CreateArg> &got = lastCreate().Copies;
  ASSERT_EQ(lastCreate().Keys, (std::vector<std::string>{
                                   "freq", "ratio", "link", "kind", "file"}));
  EXPECT_EQ(got[0].Val.Typ, voTY_I64);
  EXPECT_EQ(got[0].Val.i64, -40);
  EXPECT_EQ(got[1].Val.Typ, voTY_Double);
  EXPECT_EQ(got[1].Val.d, 0.5);
  EXPECT_EQ(got[2].Val.Typ, voTY_Obj);
  EXPECT_EQ(got[2].Val.Obj, peer);
  EXPECT_EQ(got[3].Val.Typ, voTY_String);
  EXPECT_STREQ(got[3].Val.String, "Uart");
  EXPECT_EQ(got[4].Val.Typ, voTY_String);
  EXPECT_STREQ(got[4].Val.String, "/tmp/x");
}

TEST_F(ClassCommandsTest, NewReportsWhyItFailed) {
  ASSERT_NE(vorn_createObject("Uart", "uart0", nullptr), nullptr);
  struct Case {
    vorn_Class *Cls;
    const char *Name;
    std::string Message;
  };
  const Case cases[] = {
      {Uart, "uart0",
       "Could not create object 'uart0' of class 'Uart', object 'uart0' "
       "already exist."},
      {Uart, "Broken",
       "Could not create object 'Broken' of class 'Uart', object 'Broken' "
       "already exist."},
      {Uart, "@Uart",
       "Could not create object '@Uart' of class 'Uart', object '@Uart' "
       "already exist."},
      {vorn_classForName("Broken"), "b0",
       "Could not create object 'b0' of class 'Broken', object constructor "
       "failed."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(run(&c.Cls->Super, "new", {text("name", c.Name)}), -1);
    EXPECT_TRUE(Interp.isErrorPending());
    EXPECT_EQ(Interp.getErrorMessage(), c.Message);
  }
  EXPECT_EQ(vorn_objectForName("b0"), nullptr);
}

TEST_F(ClassCommandsTest, DeleteRemovesTheObjectButNotAClass) {
  vorn_Object *uart0 = vorn_createObject("Uart", "uart0", nullptr);
  ASSERT_NE(uart0, nullptr);
  EXPECT_EQ(run(uart0, "delete", {}), 0);
  EXPECT_EQ(vorn_objectForName("uart0"), nullptr);
  EXPECT_EQ(disposedNames(), (std::vector<std::string>{"uart0"}));

  errs().flush();
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(&Uart->Super, "delete", {}), -1);
  errs().flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cannot delete class object, it is owned by the plugin\n");
  EXPECT_EQ(vorn_objectForName("Uart"), &Uart->Super);
  EXPECT_EQ(vorn_classForName("Uart"), Uart);
}

TEST_F(ClassCommandsTest, DeleteRefusesAComponentMember) {
  vorn_Class *comp = deviceClass("Comp");
  vorn_qualifyAs(comp, QualComponent);
  vorn_Object *owner = vorn_createObject("Comp", "comp0", nullptr);
  vorn_Object *member = vorn_createObject("Uart", "comp0-uart", nullptr);
  member->Component = reinterpret_cast<vorn_Component *>(owner);
  EXPECT_EQ(run(member, "delete", {}), -1);
  EXPECT_EQ(Interp.getErrorMessage(),
            "cannot delete object 'comp0-uart', it is owned by component "
            "'comp0'");
  EXPECT_EQ(vorn_objectForName("comp0-uart"), member);
  // Once its component is gone (without taking it along) it may go.
  vorn_disposeObject(owner);
  EXPECT_EQ(run(member, "delete", {}), 0);
  EXPECT_EQ(vorn_objectForName("comp0-uart"), nullptr);
}

// A handler that records what it was called with.
struct HandlerCall {
  int Calls = 0;
  vorn_Object *Obj = nullptr;
  void *Interp = nullptr;
  std::vector<std::string> Names;
};
HandlerCall &handlerCall() {
  static HandlerCall call;
  return call;
}
int handler(vorn_Object *obj, void *interp, int argc, const vorn_CmdArg *argv) {
  HandlerCall &c = handlerCall();
  ++c.Calls;
  c.Obj = obj;
  c.Interp = interp;
  for (int i = 0; i < argc; ++i)
    c.Names.push_back(argv[i].Name ? argv[i].Name : "<positional>");
  return 7;
}

TEST_F(ClassCommandsTest, ArgumentsAreCheckedBeforeTheHandlerRuns) {
  NativeClass *cls = NativeClass::of(Uart);
  CommandMethod *cmd = cls->addCommand("configure", "Set it up", handler);
  ASSERT_NE(cmd, nullptr);
  EXPECT_TRUE(cmd->addArg("speed", voCOK_Int, true, "Baud rate"));
  EXPECT_TRUE(cmd->addArg("mode", voCOK_String, false, "Mode"));
  EXPECT_FALSE(cmd->addArg("speed", voCOK_String, false, "again"));
  EXPECT_EQ(cmd->Args.at("speed").Kind, voCOK_Int);
  vorn_Object *uart0 = vorn_createObject("Uart", "uart0", nullptr);

  struct Case {
    std::vector<vorn_CmdArg> Args;
    std::string Message;
  };
  const Case failing[] = {
      {{named("speed", voCOK_Int), named("parity", voCOK_Int)},
       "Could not find object command argument parity"},
      {{named("speed", voCOK_String)},
       "Argument speed is not of the expected type."},
      {{named("mode", voCOK_String)}, "Required option speed is not set."},
      {{}, "Required option speed is not set."},
  };
  handlerCall() = HandlerCall();
  for (const Case &c : failing) {
    SCOPED_TRACE(c.Message);
    EXPECT_EQ(run(uart0, "configure", c.Args), -1);
    EXPECT_EQ(Interp.getErrorMessage(), c.Message);
  }
  EXPECT_EQ(handlerCall().Calls, 0);

  vorn_CmdArg positional = {};
  positional.Type = voCOK_Double;
  EXPECT_EQ(run(uart0, "configure",
                {named("mode", voCOK_String), positional,
                 named("speed", voCOK_Int)}),
            7);
  EXPECT_EQ(handlerCall().Calls, 1);
  EXPECT_EQ(handlerCall().Obj, uart0);
  EXPECT_EQ(handlerCall().Interp, &Interp);
  EXPECT_EQ(handlerCall().Names,
            (std::vector<std::string>{"mode", "<positional>", "speed"}));
  EXPECT_EQ(vorn_objectHasCmd(uart0, "configure"), 1);
}

TEST_F(ClassCommandsTest, AddCommandKeepsNamesApart) {
  NativeClass *cls = NativeClass::of(Uart);
  errs().flush();
  testing::internal::CaptureStderr();
  EXPECT_EQ(cls->addCommand("regs", "clash", handler), nullptr);
  errs().flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "registering command 'regs' but class 'Uart' already has a "
            "property with that name\n");
  EXPECT_FALSE(cls->hasCommand("regs"));

  CommandMethod *first = cls->addCommand("reset", "Reset it", handler);
  CommandMethod *again = cls->addCommand("reset", "Other", nullptr);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->Doc, "Reset it");
  EXPECT_EQ(first->Handler, &handler);
}

TEST_F(ClassCommandsTest, OptionsNameObjectsOfTheRegistry) {
  vorn_Object *uart0 = vorn_createObject("Uart", "uart0", nullptr);
  cl::Option prop("reg", voCOK_Prop, true, "", "", false);
  prop.Value = "uart0.regs";
  EXPECT_EQ(prop.getPropObject(), uart0);
  EXPECT_EQ(prop.getPropName(), "regs");
  EXPECT_EQ(prop.getArrayLength(), 4);
  prop.Value = "uart0.nope";
  EXPECT_EQ(prop.getArrayLength(), -1);
  prop.Value = "nobody.regs";
  EXPECT_EQ(prop.getPropObject(), nullptr);
  EXPECT_EQ(prop.getArrayLength(), -1);
  prop.Value = "uart0";
  EXPECT_EQ(prop.getPropObject(), uart0);

  cl::Option iface("irq", voCOK_Iface, true, "", "", false);
  iface.Value = "uart0:IrqIface";
  EXPECT_EQ(iface.getIfaceObject(), uart0);
  iface.Value = "uart1:IrqIface";
  EXPECT_EQ(iface.getIfaceObject(), nullptr);

  EXPECT_DEATH(iface.getPropObject(), "Kind == voCOK_Prop");
  EXPECT_DEATH(prop.getIfaceObject(), "Kind == voCOK_Iface");
}

} // namespace
} // namespace class_commands_test

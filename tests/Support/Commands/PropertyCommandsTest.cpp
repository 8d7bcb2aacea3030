//===- PropertyCommandsTest.cpp - object-prop-write and object-prop-read --===//

#include "ObjectCommandsTestSupport.h"

#include "vorn/Interfaces.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace property_commands_test {
namespace {

using namespace objcmd_test;

class PropertyCommandsTest : public ObjectCommandsTest {
protected:
  void SetUp() override {
    ObjectCommandsTest::SetUp();
    Dev = create("OcDev", "dev0");
    Peer = create("OcPeer", "peer0");
  }

  CommandOutcome write(const char *prop,
                       std::initializer_list<vorn_CmdArg> extra) {
    Named named = args(extra);
    named["prop"] = propArg("prop", Dev, prop);
    return run("object-prop-write", named);
  }

  vorn_Object *Dev = nullptr;
  vorn_Object *Peer = nullptr;
};

TEST_F(PropertyCommandsTest, WriteChoosesTheValueByOptionAndType) {
  struct Case {
    const char *Prop;
    std::vector<vorn_CmdArg> Options;
    int Status;
    const char *Err;
    std::function<bool(const Device &)> Stored;
  } cases[] = {
      {"u8", {intArg("val", 300)}, 0, "",
       [](const Device &d) { return d.U8 == 44; }},
      {"d", {realArg("fval", 2.5)}, 0, "",
       [](const Device &d) { return d.D == 2.5; }},
      {"f", {realArg("fval", 2.5)}, 0, "",
       [](const Device &d) { return d.F == 2.5f; }},
      {"u16", {intArg("val", 1), textArg("value", "7")}, 0, "",
       [](const Device &d) { return d.U16 == 7; }},
      {"u16", {intArg("val", 1), textArg("value", "abc")}, -1,
       "value 'abc' is not an integer\n",
       [](const Device &d) { return d.U16 == 0; }},
      {"u16", {textArg("value", "0x1F")}, 0, "",
       [](const Device &d) { return d.U16 == 31; }},
      {"u16", {textArg("value", "017")}, 0, "",
       [](const Device &d) { return d.U16 == 15; }},
      {"u16", {textArg("value", "12abc")}, 0, "",
       [](const Device &d) { return d.U16 == 12; }},
      {"i8", {textArg("value", "-2")}, 0, "",
       [](const Device &d) { return d.I8 == -2; }},
      {"u64", {textArg("value", "0xffffffffffffffff")}, 0, "",
       [](const Device &d) { return d.U64 == ~0ull; }},
      {"u16", {realArg("fval", 1.0)}, -1,
       "fval set but property not a valid float\n",
       [](const Device &d) { return d.U16 == 0; }},
      {"d", {intArg("val", 1)}, -1, "val set but property is not an integer\n",
       [](const Device &d) { return d.D == 0; }},
      {"d", {textArg("value", "1.5e1")}, 0, "",
       [](const Device &d) { return d.D == 15.0; }},
      {"d", {textArg("value", "zz")}, -1, "value 'zz' is not real\n",
       [](const Device &d) { return d.D == 0; }},
      {"u8", {}, -1,
       "missing 'val', 'fval', or 'value' argument to object-prop-write\n",
       [](const Device &d) { return d.U8 == 0; }},
      {"text", {textArg("value", "hello")}, 0, "",
       [](const Device &d) {
         return d.Text && std::strcmp(d.Text, "hello") == 0;
       }},
      {"text", {textArg("value", nullptr)}, -1,
       "value is not a valid string\n",
       [](const Device &d) { return d.Text == nullptr; }},
      {"ref", {textArg("value", "peer0")}, -1, "cannot write to interfaces\n",
       [](const Device &d) { return d.Ref.Obj == nullptr; }},
      {"nosuch", {textArg("value", "1")}, -1, "cannot write to interfaces\n",
       [](const Device &) { return true; }},
      {"nosuch", {intArg("val", 1)}, -1,
       "val set but property is not an integer\n",
       [](const Device &) { return true; }},
      // The element in brackets is written unless "index" names another.
      {"regs[2]", {intArg("val", 5), intArg("index", -1)}, 0, "",
       [](const Device &d) { return d.Regs[2] == 5 && d.Regs[0] == 0; }},
      {"regs[2]", {intArg("val", 6), intArg("index", 3)}, 0, "",
       [](const Device &d) { return d.Regs[3] == 6 && d.Regs[2] == 0; }},
      {"regs[ 1]", {textArg("value", "9")}, 0, "",
       [](const Device &d) { return d.Regs[1] == 9; }},
      {"regs[x]", {intArg("val", 7)}, -1, "invalid index",
       [](const Device &d) { return d.Regs[0] == 0 && d.Regs[1] == 0; }},
      {"regs[99999999999]", {intArg("val", 7)}, -1, "invalid index",
       [](const Device &) { return true; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Prop);
    Device &d = *device(Dev);
    d.U8 = 0, d.U16 = 0, d.D = 0, d.F = 0, d.I8 = 0, d.U64 = 0;
    std::memset(d.Regs, 0, sizeof d.Regs);
    std::free(d.Text);
    d.Text = nullptr;
    Named named;
    for (const vorn_CmdArg &arg : c.Options)
      named[arg.Name] = arg;
    named["prop"] = propArg("prop", Dev, c.Prop);
    CommandOutcome result = run("object-prop-write", named);
    EXPECT_EQ(result.Status, c.Status);
    EXPECT_EQ(result.Err, c.Err);
    EXPECT_EQ(result.Out, "");
    EXPECT_TRUE(c.Stored(d));
    EXPECT_FALSE(Interp.isErrorPending());
  }
}

TEST_F(PropertyCommandsTest, WriteObjectByName) {
  device(Dev)->Peer = Dev;
  EXPECT_EQ(write("peer", {textArg("value", "peer0")}).Status, 0);
  EXPECT_EQ(device(Dev)->Peer, Peer);
  EXPECT_EQ(write("peer", {textArg("value", "nobody")}).Status, 0);
  EXPECT_EQ(device(Dev)->Peer, nullptr);
}

TEST_F(PropertyCommandsTest, ReadPrintsByType) {
  void *ping = vorn_getInterface(Peer, "PingIface", 0);
  ASSERT_NE(ping, nullptr);
  Device &d = *device(Dev);
  d.I32 = -5;
  d.U64 = ~0ull;
  d.D = 2.5;
  d.F = 0.5f;
  d.Regs[2] = 77;
  d.Text = strdup("hello");
  struct Case {
    const char *Prop;
    int Index; // -2: no index option
    std::function<void()> Prepare;
    const char *Out;
  } cases[] = {
      {"i32", -2, [] {}, "-5\n"},
      {"u64", -2, [] {}, "18446744073709551615\n"},
      {"d", -2, [] {}, "2.50\n"},
      {"f", -2, [] {}, "0.50\n"},
      {"text", -2, [] {}, "hello\n"},
      {"peer", -2, [&] { d.Peer = Peer; }, "peer0\n"},
      {"peer", -2, [&] { d.Peer = nullptr; }, "\n"},
      {"ref", -2, [] {}, ":\n"},
      {"ref", -2, [&] { d.Ref = {Peer, ping}; }, "peer0:PingIface\n"},
      {"allRefs", -2, [] {}, "[]\n"},
      {"allRefs", -2,
       [&] {
         vorn_ifaceRefArrayPush(&d.Refs, Peer, ping);
         vorn_ifaceRefArrayPush(&d.Refs, Peer, ping);
       },
       "[peer0:PingIface, peer0:PingIface]\n"},
      {"refs", 1, [] {}, "peer0:PingIface\n"},
      {"dict", -2, [] {}, ""},
      {"nosuch", -2, [] {}, ""},
      {"regs", 2, [] {}, "77\n"},
      {"regs[2]", -2, [] {}, "77\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Prop);
    c.Prepare();
    Named named = args({propArg("prop", Dev, c.Prop)});
    if (c.Index != -2)
      named["index"] = intArg("index", c.Index);
    CommandOutcome result = run("object-prop-read", named);
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out, c.Out);
    EXPECT_EQ(result.Err, "");
  }
}

TEST_F(PropertyCommandsTest, CommandsAndAliases) {
  EXPECT_EQ(vorn::cl::Command::findCommand("write-prop"),
            vorn::cl::Command::findCommand("object-prop-write"));
  EXPECT_EQ(vorn::cl::Command::findCommand("read-prop"),
            vorn::cl::Command::findCommand("object-prop-read"));
  const auto &options =
      vorn::cl::Command::findCommand("object-prop-write")->getOptions();
  ASSERT_EQ(options.size(), 5u);
  EXPECT_EQ(options[0].Name, "prop");
  EXPECT_EQ(options[0].Kind, voCOK_Prop);
  EXPECT_TRUE(options[0].Required);
  EXPECT_EQ(options[3].Name, "fval");
  EXPECT_EQ(options[3].Kind, voCOK_Double);
}

} // namespace
} // namespace property_commands_test

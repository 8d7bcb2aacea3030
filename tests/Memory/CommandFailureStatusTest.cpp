//===- CommandFailureStatusTest.cpp - Refusals that fail their command ----===//
//
// Commands that refuse what they were asked print why and fail: a mapping
// that overlaps another or reaches past its device, an object whose
// creation arguments do not convert, an alias whose name is taken. What
// they were asked for is not done.
//
//===----------------------------------------------------------------------===//

#include "GlobalCommandTestSupport.h"
#include "MemoryTestSupport.h"

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::memtest;

namespace {

class CommandFailureStatusTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Ms = space();
    Ram = memory("Ram", "ram0", 0x2000);
    Dev = &testDevice("dev0")->Super;
    ASSERT_EQ(map(Ms, 0x40000000, 0x2000, Ram), 0);
  }

  vorn_CmdArg classArg(const char *name) {
    vorn_CmdArg arg = {};
    arg.Name = "class";
    arg.Type = voCOK_Class;
    arg.Class = vorn_classForName(name);
    return arg;
  }

  cl::Interpreter Interp;
  vorn_MemSpace *Ms = nullptr;
  vorn_Object *Ram = nullptr;
  vorn_Object *Dev = nullptr;
};

TEST_F(CommandFailureStatusTest, MemoryMapRefusesOverlapsAndOversizedRanges) {
  struct Case {
    const char *Name;
    uint64_t Addr, Length;
    bool Device; // the test device (no size) rather than the RAM
    bool Fails;
    const char *Err;
  } cases[] = {
      {"overlapping the start", 0x3ffff000, 0x2000, true, true,
       "cannot map 0x3ffff000 - 0x40000fff: it overlaps 'ram0' at 0x40000000 "
       "- 0x40001fff"},
      {"inside", 0x40001000, 0x10, true, true, "it overlaps 'ram0'"},
      {"overlapping the last byte", 0x40001fff, 0x100, true, true,
       "it overlaps 'ram0'"},
      {"larger than the RAM", 0x50000000, 0x3000, false, true,
       "cannot map 0x3000 bytes of 'ram0': it has only 0x2000 bytes"},
      {"just after", 0x40002000, 0x100, true, false, ""},
      {"just before", 0x3fffff00, 0x100, true, false, ""},
      {"the RAM again elsewhere", 0x60000000, 0x2000, false, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    size_t before = Ms->MapEntries.size();
    Interp.clearError();
    CommandResult r = runGlobalCommand(
        &Interp, "memory-map",
        {objArg("memspace", &Ms->Super), objArg("object", c.Device ? Dev : Ram),
         intArg("addr", int64_t(c.Addr)), intArg("length", int64_t(c.Length))});
    EXPECT_EQ(r.Status != 0, c.Fails) << r.Err;
    if (c.Fails) {
      EXPECT_NE(Interp.getErrorMessage().find(c.Err), std::string::npos)
          << Interp.getErrorMessage();
      EXPECT_EQ(Ms->MapEntries.size(), before);
    } else {
      EXPECT_EQ(Ms->MapEntries.size(), before + 1);
    }
  }
}

TEST_F(CommandFailureStatusTest, ObjectCreateFailsOnArgumentsThatDoNotConvert) {
  CommandResult bad = runGlobalCommand(
      &Interp, "object-create",
      {classArg("Ram"), textArg("name", "ram1"), textArg("args", "size:big")});
  EXPECT_NE(bad.Status, 0);
  EXPECT_NE(bad.Err.find("could not create object of class 'Ram'"),
            std::string::npos)
      << bad.Err;
  EXPECT_TRUE(logged("creating RAM with bad size arg"));
  EXPECT_EQ(vorn_objectForName("ram1"), nullptr);

  CommandResult good = runGlobalCommand(
      &Interp, "object-create",
      {classArg("Ram"), textArg("name", "ram1"), textArg("args", "size:4096")});
  EXPECT_EQ(good.Status, 0) << good.Err;
  EXPECT_EQ(vorn_getValueUnsigned(vorn_objectForName("ram1"), "size", 0),
            4096u);
}

TEST_F(CommandFailureStatusTest, AliasOfATakenNameFails) {
  cl::Command *before = cl::Command::findCommand("memory-map");
  CommandResult r =
      runGlobalCommand(&Interp, "alias",
                       {textArg("command", "echo"), textArg("name", "map")});
  EXPECT_NE(r.Status, 0);
  EXPECT_NE(r.Err.find("command 'map' already registered"), std::string::npos)
      << r.Err;
  EXPECT_EQ(cl::Command::findCommand("map"), before);
}

} // namespace

//===- ObjectCommandsTest.cpp - object-create, object-info and the rest ---===//

#include "ObjectCommandsTestSupport.h"

#include "vorn/Notifications.h"
#include "vorn/Objsys.h"

#include <cstring>

namespace object_commands_test {
namespace {

using namespace objcmd_test;

/// What the create function of "OcArgs" received, copied while valid.
struct SeenArg {
  std::string Key;
  // Tells which of the values below was filled in; the others keep zero or an empty string, so a
  // test can compare every field.
  vorn_Type Typ;
  int64_t Integer;
  double Real;
  std::string Text;
};
// Shared by the create function and the tests, because a create function has no parameter through
// which a test could pass a list.
std::vector<SeenArg> &seenArgs() {
  static std::vector<SeenArg> seen;
  return seen;
}

// Stands in front of the ordinary device creation: it stores the arguments and then lets
// createDevice build the object.
vorn_Object *createRecording(const char *name, int32_t argc,
                             const vorn_CreateArg *args) {
  // Clearing first means the list describes the latest creation alone, and a creation without
  // arguments leaves it empty.
  seenArgs().clear();
  for (int32_t i = 0; i < argc; ++i) {
    SeenArg seen{args[i].Key, args[i].Val.Typ, 0, 0, ""};
    if (seen.Typ == voTY_I64)
      seen.Integer = args[i].Val.i64;
    else if (seen.Typ == voTY_Double)
      seen.Real = args[i].Val.d;
    else if (seen.Typ == voTY_String)
      seen.Text = args[i].Val.String;
    seenArgs().push_back(seen);
  }
  return objsys_test::createDevice(name, argc, args);
}

class ObjectCmdTest : public ObjectCommandsTest {
protected:
  void SetUp() override {
    // The base fixture sets up first, and the recording class is then added for the tests in this
    // file.
    ObjectCommandsTest::SetUp();
    ArgsClass = vorn_registerClass("OcArgs", createRecording,
                                   objsys_test::disposeDevice);
  }
  vorn_Class *ArgsClass = nullptr;
};

// Commas separate the entries and the last colon of an entry parts key from value, so "k:1:2"
// gives key "k:1" and value 2. An entry without a colon is dropped, as "b" is in "a:1,b". A
// backslash keeps a comma or colon from splitting and stays in the text. Empty keys and values are
// allowed, and an empty text gives no arguments.
TEST_F(ObjectCmdTest, CreateSplitsTheArgumentText) {
  struct Case {
    const char *Text;
    // The type follows from the value's spelling. "0x10" is read as 16 and "010" as octal 8, both
    // integers; "1e3" becomes the double 1000; what is not a number, including an empty value,
    // stays a string.
    std::vector<SeenArg> Expected;
  } cases[] = {
      {"freq:50000000,sync:1.5,mode:fast",
       {{"freq", voTY_I64, 50000000, 0, ""},
        {"sync", voTY_Double, 0, 1.5, ""},
        {"mode", voTY_String, 0, 0, "fast"}}},
      {"a:1,b", {{"a", voTY_I64, 1, 0, ""}}},
      {"path:/tmp/x\\,y", {{"path", voTY_String, 0, 0, "/tmp/x\\,y"}}},
      {"k\\:x:3", {{"k\\:x", voTY_I64, 3, 0, ""}}},
      {"k:1:2", {{"k:1", voTY_I64, 2, 0, ""}}},
      {"v:0x10", {{"v", voTY_I64, 16, 0, ""}}},
      {"v:010", {{"v", voTY_I64, 8, 0, ""}}},
      {"v:1e3", {{"v", voTY_Double, 0, 1000, ""}}},
      {"v:", {{"v", voTY_String, 0, 0, ""}}},
      {":x", {{"", voTY_String, 0, 0, "x"}}},
      {"t:end\\", {{"t", voTY_String, 0, 0, "end\\"}}},
      {"", {}},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    // Each case needs a name of its own, o0, o1 and so on, since a name already taken makes
    // creation fail.
    std::string name = "o" + std::to_string(n++);
    CommandOutcome result =
        run("object-create",
            args({classArg("class", ArgsClass), textArg("name", name.c_str()),
                  textArg("args", c.Text)}));
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(vorn_objectForName(name.c_str()), nullptr);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(seenArgs().size(), c.Expected.size());
    for (size_t i = 0; i < c.Expected.size(); ++i) {
      const SeenArg &seen = seenArgs()[i], &want = c.Expected[i];
      EXPECT_EQ(seen.Key, want.Key);
      EXPECT_EQ(seen.Typ, want.Typ);
      EXPECT_EQ(seen.Integer, want.Integer);
      // Exact comparison works here because 1.5 and 1000 have exact binary forms.
      EXPECT_EQ(seen.Real, want.Real);
      EXPECT_EQ(seen.Text, want.Text);
    }
  }
}

TEST_F(ObjectCmdTest, CreateWithoutArgsAndItsFailure) {
  CommandOutcome made =
      run("object-create",
          args({classArg("class", ArgsClass), textArg("name", "one")}));
  EXPECT_EQ(made.Status, 0);
  EXPECT_TRUE(seenArgs().empty());
  // The same name a second time makes creation fail; the command then returns 1 and names the
  // class on the error output.
  CommandOutcome again =
      run("object-create",
          args({classArg("class", ArgsClass), textArg("name", "one")}));
  EXPECT_EQ(again.Status, 1);
  EXPECT_EQ(again.Err, "could not create object of class 'OcArgs'\n");
}

TEST_F(ObjectCmdTest, InfoPrintsTheTableInTheChosenBase) {
  vorn_Object *dev = create("OcDev", "dev0");
  // Writes the model's fields directly, so the table must read them from the object at print time.
  Device &d = *device(dev);
  d.U8 = 10;
  d.I32 = -3;
  d.Regs[1] = 5;
  d.D = 1.5;
  // The whole table is compared, layout included. Names are right-aligned and types left-aligned
  // to their longest entry, 12 and 19 characters here. Rows follow byte order: capitals come
  // before small letters, and "i32" comes before "i8". Arrays of plain numbers show their
  // elements, while interface arrays print as unknown.
  CommandOutcome dec =
      run("object-info", args({objectArg("obj", dev), textArg("base", "dec")}));
  ASSERT_EQ(dec.Status, 0) << dec.Err;
  EXPECT_EQ(dec.Out, "dev0 : OcDev <ObjectIface>\n"
                     "\n"
                     "    Property   Type                  Value\n"
                     "------------   -------------------   -----\n"
                     "       Class : <<object>>          : OcDev\n"
                     "   Component : <<object>>          : <null>\n"
                     "LoggingFlags : uint64_t            : 6148914691236517205\n"
                     "        Name : const char*         : \"dev0\"\n"
                     "  TimeSource : <<object>>          : <null>\n"
                     "     allRefs : <<interface-array>> : <<unknown>>\n"
                     "           d : double              : 1.5\n"
                     "        dict : <<dictionary>>      : <<dictionary>>\n"
                     "           f : float               : 0\n"
                     "         i32 : int32_t             : -3\n"
                     "          i8 : int8_t              : 0\n"
                     "        peer : <<object>>          : <null>\n"
                     "         ref : <<interface-ref>>   : <null>:<null>\n"
                     "        refs : <<interface-array>> : <<unknown>>\n"
                     "        regs : [uint32_t, 4]       : [0, 5, 0, 0]\n"
                     "        text : const char*         : <null>\n"
                     "         u16 : uint16_t            : 0\n"
                     "         u64 : uint64_t            : 0\n"
                     "          u8 : uint8_t             : 10\n");

  // The value 10 in U8 looks different in each base: 0xa, 0o12, 0b001010 and 10. A base can be
  // given as a word or as a number.
  struct Case {
    const char *Base;
    const char *U8Cell;
  } bases[] = {{"hex", "0xa"}, {"16", "0xa"}, {"oct", "0o12"},
               {"8", "0o12"},  {"bin", "0b001010"}, {"2", "0b001010"},
               {"10", "10"}};
  for (const Case &c : bases) {
    SCOPED_TRACE(c.Base);
    CommandOutcome result = run(
        "object-info", args({objectArg("obj", dev), textArg("base", c.Base)}));
    EXPECT_EQ(result.Status, 0);
    // The separator before and the newline after pin down the complete cell; a bare "10" could
    // also match inside "0b001010".
    EXPECT_NE(result.Out.find(std::string(" : ") + c.U8Cell + "\n"),
              std::string::npos)
        << result.Out;
  }
  // Leaving out the base must give the same output as asking for hex.
  CommandOutcome plain = run("object-info", args({objectArg("obj", dev)}));
  EXPECT_EQ(plain.Out, run("object-info", args({objectArg("obj", dev),
                                                textArg("base", "hex")}))
                           .Out);

  // Base words are case-sensitive. The check comes before printing, so a refused base leaves
  // standard output empty.
  CommandOutcome refused =
      run("object-info", args({objectArg("obj", dev), textArg("base", "HEX")}));
  EXPECT_EQ(refused.Status, 1);
  EXPECT_EQ(refused.Out, "");
  EXPECT_EQ(refused.Err, "invalid base 'HEX'\n");
  EXPECT_EQ(run("object-info", args({objectArg("obj", nullptr)})).Status, 1);
}

TEST_F(ObjectCmdTest, SetTimeSourceAcceptsClocksOnly) {
  vorn_Object *dev = create("OcDev", "dev0");
  vorn_Class *clock = vorn_registerClass("OcClock", objsys_test::createDevice,
                                         objsys_test::disposeDevice);
  // Clock and memory classes share the same create and dispose functions, so the qualification is
  // what sets their objects apart.
  vorn_qualifyAs(clock, 6);
  vorn_Class *memory = vorn_registerClass(
      "OcMemory", objsys_test::createDevice, objsys_test::disposeDevice);
  vorn_qualifyAsMemory(memory);
  vorn_Object *clk = create("OcClock", "clk0");
  vorn_Object *mem = create("OcMemory", "mem0");

  CommandOutcome ok = run("object-set-timesource",
                          args({objectArg("obj", dev), objectArg("ts", clk)}));
  EXPECT_EQ(ok.Status, 0);
  // The device stores the address of the clock object itself, seen as a time source; hence the
  // cast in the comparison.
  EXPECT_EQ(dev->TimeSource, reinterpret_cast<vorn_TimeSource *>(clk));
  // The model is told about its new time source, and exactly once.
  EXPECT_EQ(objectIfaceCalls(),
            std::vector<std::string>{"timeSourceSet dev0"});

  CommandOutcome refused =
      run("object-set-timesource",
          args({objectArg("obj", dev), objectArg("ts", mem)}));
  EXPECT_EQ(refused.Status, -1);
  EXPECT_EQ(Interp.getErrorMessage(), "'mem0' is not a valid time source");
  // A refused source must leave the earlier one in place rather than reset it to null.
  EXPECT_EQ(dev->TimeSource, reinterpret_cast<vorn_TimeSource *>(clk));
}

TEST_F(ObjectCmdTest, PrintCallsTheModel) {
  vorn_Object *dev = create("OcDev", "dev0");
  vorn_Object *peer = create("OcPeer", "peer0");
  EXPECT_EQ(run("object-print", args({objectArg("obj", dev)})).Status, 0);
  EXPECT_EQ(objectIfaceCalls(), std::vector<std::string>{"printObject dev0"});
  // OcPeer carries PingIface alone, as the object list test shows, so there is no print function
  // to call and the command returns 1, as it does for a null object.
  EXPECT_EQ(run("object-print", args({objectArg("obj", peer)})).Status, 1);
  EXPECT_EQ(run("object-print", args({objectArg("obj", nullptr)})).Status, 1);
}

TEST_F(ObjectCmdTest, ListShowsEveryObjectWithItsClassLine) {
  create("OcPeer", "peer0");
  CommandOutcome result = run("object-list", {});
  EXPECT_EQ(result.Status, 0);
  // rfind from position 0 anchors the match, so the bold heading has to be the very start of the
  // output.
  EXPECT_EQ(result.Out.rfind("\33[1mObjects\33[0m\n=======\n", 0), 0u);
  // Classes are listed as objects too, with an @ before their name and the metaclass as their
  // class.
  EXPECT_NE(result.Out.find("  @OcPeer : @MetaClass <>\n"), std::string::npos)
      << result.Out;
  EXPECT_NE(result.Out.find("  peer0 : OcPeer <PingIface>\n"),
            std::string::npos);
}

// The callback is a plain function, so it counts in a variable that outlives the test and has to
// be reset before use.
int delivered = 0;
void onAssembled(void *, vorn_Object *, void *) { ++delivered; }

TEST_F(ObjectCmdTest, AssemblyCompleteDeliversWithoutStarted) {
  delivered = 0;
  EXPECT_EQ(run("object-assembly-started", {}).Status, 0);
  // Subscribes after the started command has run, with null as emitter and as user argument.
  ASSERT_EQ(vorn_subscribeNotification("vorn.object-assembly-complete",
                                       nullptr, nullptr, onAssembled),
            0);
  // Subscribing by itself delivers nothing, so the single delivery counted below comes from the
  // complete command.
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(run("object-assembly-complete", {}).Status, 0);
  EXPECT_EQ(delivered, 1);
  // Takes the callback out again so that a later completed assembly in this process does not run
  // it.
  vorn_unsubscribeNotificationArg("vorn.object-assembly-complete", nullptr,
                                  onAssembled, nullptr);
}

TEST_F(ObjectCmdTest, CommandsAndAliases) {
  struct Case {
    const char *Alias;
    const char *Name;
  } cases[] = {{"info", "object-info"},
               {"i", "object-info"},
               {"set-timesource", "object-set-timesource"},
               {"set-ts", "object-set-timesource"},
               {"connect-timesource", "object-set-timesource"},
               {"graph", "object-generate-graph"},
               {"print", "object-print"},
               {"pp", "object-print"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Alias);
    vorn::cl::Command *cmd = vorn::cl::Command::findCommand(c.Alias);
    ASSERT_NE(cmd, nullptr);
    // Looking up an alias returns the command itself, so getName gives the full name and not the
    // alias that was asked for.
    EXPECT_EQ(cmd->getName(), c.Name);
  }
  // The base option is reached by position, second after the object; an option inserted before it
  // would make this check read another description.
  EXPECT_EQ(vorn::cl::Command::findCommand("object-info")
                ->getOptions()[1]
                .Description,
            "hex(default), bin, dec or oct");
}

} // namespace
} // namespace object_commands_test

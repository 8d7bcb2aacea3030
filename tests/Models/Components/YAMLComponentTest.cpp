//===- YAMLComponentTest.cpp - Components built from YAML files -----------===//
//
// The real plug-ins are loaded from the build tree: YAMLComponent, and
// Memory for memory spaces and RAM. A device class of the test has one
// property of every settable kind, an interface and a reference to it.
// Each case writes a small component file and creates a Component from it.
//
//===----------------------------------------------------------------------===//

#include "../../Support/EventTestSupport.h"
#include "../../Support/TempDir.h"

#include "vorn/Component.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// Checks what the YAML Component class makes of a file by looking at results from outside: the
// objects it creates, the error log and the text on standard error. The fixture loads the plug-ins
// once per process, then before each test clears the object system and registers class YDev. A
// test passes text through build, or a path through buildFrom, which creates the component under
// the name "board" and refills Err. Members are then found as "board-" plus their key. Loads
// within one test share log and objects, so loops over cases clear both first.
struct Dev {
  // Must stay the first member: createDev and dev() convert between vorn_Object and Dev pointers
  // without adjusting the address.
  vorn_Object Super;
  int8_t I8;
  int16_t I16;
  int32_t I32;
  int64_t I64;
  uint8_t U8;
  uint16_t U16;
  uint32_t U32;
  uint64_t U64;
  float F;
  double D;
  char *Text;
  vorn_IfaceRef Peer;
};

struct DevIface {
  // Stays null because the tests compare only the address of TheDevIface and never call through
  // it.
  void (*poke)(void *);
} TheDevIface = {nullptr};

// The zeroed block matters: a property that no file sets reads 0, which the test on key endings
// relies on, and Text starts null, so disposeDev can pass it to free.
vorn_Object *createDev(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(calloc(1, sizeof(Dev)));
}
void disposeDev(void *obj) {
  free(static_cast<Dev *>(obj)->Text);
  free(obj);
}

// Returns void because ASSERT_EQ can only be used in a function without a result. It takes the
// fixture's log to count the warning that loading causes.
void setUpOnce(eventtest::LogCapture &log) {
  static bool done = false;
  if (done)
    return;
  // Set before the loads, so a failed load is reported by the first test and not tried again by
  // the ones after it.
  done = true;
  vorn_pluginPathAppend(VORN_PLUGIN_DIR);
  ASSERT_EQ(0, vorn_loadPlugin("Memory"));
  ASSERT_EQ(0, vorn_loadPlugin("YAMLComponent"));
  EXPECT_EQ(1u, log.count(voLL_Warning,
                          "The VORN YAML component system is currently "
                          "experimental. Use at your own risk."));
}

// SetUp calls this before each test. When registration gives no class, the function adds no
// properties or interfaces on that call. A new property needs both a field in Dev and a row in the
// table.
void registerDev() {
  vorn_Class *cls = vorn_registerClass("YDev", createDev, disposeDev);
  if (!cls)
    return;
  struct Prop {
    const char *Name;
    size_t Offset;
    vorn_Type Kind;
  } props[] = {
      {"i8", offsetof(Dev, I8), voTY_I8},
      {"i16", offsetof(Dev, I16), voTY_I16},
      {"i32", offsetof(Dev, I32), voTY_I32},
      {"i64", offsetof(Dev, I64), voTY_I64},
      {"u8", offsetof(Dev, U8), voTY_U8},
      {"u16", offsetof(Dev, U16), voTY_U16},
      {"u32", offsetof(Dev, U32), voTY_U32},
      {"u64", offsetof(Dev, U64), voTY_U64},
      {"f", offsetof(Dev, F), voTY_Float},
      {"d", offsetof(Dev, D), voTY_Double},
      {"text", offsetof(Dev, Text), voTY_String},
  };
  for (const Prop &p : props)
    vorn_addProperty(cls, p.Name, int(p.Offset), p.Kind, 1, nullptr, nullptr,
                     "");
  vorn_addInterface(cls, "DevIface", "DevIface", &TheDevIface, 0, "");
  // The interface type here has to match the one added just above, so that "to: b:DevIface" can
  // fill the Peer field of another device.
  vorn_addInterfaceReference(cls, "peer", VORN_OFFSETOF(Dev, Peer), "DevIface",
                             1, 0, nullptr, nullptr, "");
}

class YAMLComponentTest : public ::testing::Test {
protected:
  void SetUp() override {
    setUpOnce(Log);
    vorn_objsysClearObjects();
    registerDev();
    Log.clear(); // the plug-in's load warning, in the first test only
  }
  void TearDown() override { vorn_objsysClearObjects(); }

  /// Writes the file and creates component "board" from it; standard
  /// error of the load lands in Err.
  vorn_Object *build(const std::string &text,
                     const std::string &file = "board.yaml") {
    // The default name is the same for each call, so a second build in one test overwrites the
    // first file, and failed() can be asked about "board.yaml" throughout.
    std::string path = Dir.write(file, text);
    return buildFrom(path);
  }
  vorn_Object *buildFrom(const std::string &path) {
    // The entry with a null name ends the argument list. The string is borrowed from the caller's
    // path, which outlives the creation call.
    vorn_CreateArg args[] = {{"file", {}}, {nullptr, {}}};
    args[0].Val.Typ = voTY_String;
    args[0].Val.String = path.c_str();
    // Captures only around the creation, so Err holds the messages of this one load and nothing
    // from earlier ones.
    testing::internal::CaptureStderr();
    vorn_Object *comp = vorn_createObject("Component", "board", args);
    Err = testing::internal::GetCapturedStderr();
    return comp;
  }
  Dev *dev(const char *key) {
    // The prefix is the name given to vorn_createObject, not the "name:" entry of the file: key
    // "a" in a file named x is still "board-a". The result is null when there is no such object.
    return reinterpret_cast<Dev *>(
        vorn_objectForName(("board-" + std::string(key)).c_str()));
  }
  /// The objects of \p comp; none for a component that was not made.
  size_t members(vorn_Object *comp) {
    return comp ? reinterpret_cast<vorn_Component *>(comp)->Objects.Size : 0;
  }
  bool failed(const std::string &path) {
    // Exactly one message is required, so the log must be cleared between loads of the same path;
    // two messages would make this false as well.
    return Log.count(voLL_Error, "Could not load '" + path + "'") == 1;
  }

  eventtest::LogCapture Log;
  test::TempDir Dir;
  std::string Err;
};

// The numbers are chosen to need their full type: i64 and u64 exceed 32 bits, and u32 exceeds the
// signed 32-bit range. The length "ram.size" is read from another object's property, here the
// 0x2000 set under configuration. The empty entry for a names a device that is not a memory space.
const char *Board = R"(
name: board
plugins: [Memory]
objects:
  - a: YDev
  - b: YDev
  - ram: Ram
  - space: MemorySpace
configuration:
  - a: {i8: -5, i16: -300, i32: -70000, i64: -5000000000,
        u8: 0x7f, u16: 0177, u32: 4000000000, u64: 18446744073709551615,
        f: 1.5, d: 3, text: ignored}
  - ram: {size: 0x2000}
connect:
  - {from: a.peer, to: b:DevIface}
maps:
  space:
    - {addr: 0x1000, length: ram.size, iface: ram:MemAccessIface}
  a: []
)";

TEST_F(YAMLComponentTest, EverySectionOfAComponentFile) {
  vorn_Object *comp = build(Board);
  ASSERT_NE(nullptr, comp);
  EXPECT_EQ("", Err);
  // Counted directly instead of through failed(), which would also be false if the message came
  // twice.
  EXPECT_EQ(
      0u, Log.count(voLL_Error, "Could not load '" + Dir / "board.yaml" + "'"));
  EXPECT_EQ(4u, members(comp));
  Dev *a = dev("a");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(-5, a->I8);
  EXPECT_EQ(-300, a->I16);
  EXPECT_EQ(-70000, a->I32);
  EXPECT_EQ(-5000000000, a->I64);
  EXPECT_EQ(0x7f, a->U8);
  // Octal in the file and here: 0177 is 127, so reading the text as decimal 177 would fail.
  EXPECT_EQ(0177, a->U16);
  EXPECT_EQ(4000000000u, a->U32);
  EXPECT_EQ(UINT64_MAX, a->U64);
  EXPECT_EQ(1.5f, a->F);
  EXPECT_EQ(3.0, a->D);
  EXPECT_EQ(nullptr, a->Text); // strings are not set from files
  // A connection fills both halves of the reference: the target object and the interface it
  // offers.
  EXPECT_EQ(&dev("b")->Super, a->Peer.Obj);
  EXPECT_EQ(&TheDevIface, a->Peer.Iface);
  // RAM mapped at 0x1000 for its whole size, through the memory space.
  vorn_Object *space = vorn_objectForName("board-space");
  ASSERT_NE(nullptr, space);
  // The last word of the mapping: 0x1000 + 0x2000 - 4 is 0x2ffc. The read at 0x3000 further down
  // must fail, which together shows that the length really came from ram.size.
  EXPECT_EQ(0, vorn_memoryWritePhys32(space, 0x1000 + 0x2000 - 4, 0xC0FFEE));
  uint32_t value = 0;
  EXPECT_EQ(0, vorn_memoryReadPhys32(space, 0x1000 + 0x2000 - 4, &value));
  EXPECT_EQ(0xC0FFEEu, value);
  EXPECT_NE(0, vorn_memoryReadPhys32(space, 0x1000 + 0x2000, &value));
}

// Separates two outcomes. An unknown plug-in, class or property is reported and the rest of the
// file still loads, while a missing object, a value of the wrong type or a section of the wrong
// shape mostly ends the load. The exceptions are in the table, such as objects given as a map,
// which loads with no members.
TEST_F(YAMLComponentTest, SmallFilesAndWhatTheyLeave) {
  struct Case {
    const char *What;
    const char *Text;
    // False also demands one "Could not load" error in the log, not just a null component.
    bool Loads;
    size_t Members;
    // The whole of standard error, compared exactly, so an empty string means that the load must
    // print nothing there.
    const char *Err;
  } cases[] = {
      {"no name", "objects: [{a: YDev}]\n", false, 0, ""},
      {"not a map", "- a\n- b\n", false, 0, ""},
      {"not YAML", "name: [unclosed\n", false, 0, ""},
      {"unknown plug-in, then the next",
       "name: x\nplugins: [NoSuchPlugin, "
       "Memory]\nobjects: [{r: Ram}]\n",
       true, 1, "plugin NoSuchPlugin could not be loaded for component x\n"},
      {"unknown class", "name: x\nobjects: [{a: NoClass}, {b: YDev}]\n", true,
       1, "object a of class NoClass could not be created for component x\n"},
      {"unknown property",
       "name: x\nobjects: [{a: YDev}]\n"
       "configuration: [{a: {nope: 1, u8: 2}}]\n",
       true, 1, "a has no property nope\n"},
      {"configuration of a missing object",
       "name: x\nobjects: [{a: YDev}]\n"
       "configuration: [{z: {u8: 1}}]\n",
       false, 0, "z does not exist\n"},
      {"a value of the wrong type",
       "name: x\nobjects: [{a: YDev}]\n"
       "configuration: [{a: {u8: -1}}]\n",
       false, 0, ""},
      {"a text where a number belongs",
       "name: x\nobjects: [{a: YDev}]\n"
       "configuration: [{a: {i32: twelve}}]\n",
       false, 0, ""},
      {"connect to a missing target stops the rest",
       "name: x\nobjects: [{a: YDev}, {b: YDev}]\n"
       "connect: [{from: a.peer, to: b:DevIface}, {from: b.peer, to: "
       "q:DevIface}, {from: b.peer, to: a:DevIface}]\n",
       false, 0, "q does not exist\n"},
      {"connect from a missing source",
       "name: x\nconnect: [{from: s.peer, "
       "to: s:DevIface}]\n",
       false, 0, "s does not exist\n"},
      {"maps as a list", "name: x\nmaps: [a]\n", false, 0, ""},
      {"maps into a missing space", "name: x\nmaps: {s: []}\n", false, 0,
       "s does not exist\n"},
      {"maps into a device is skipped",
       "name: x\nobjects: [{a: YDev}]\n"
       "maps: {a: [{addr: 0, length: 4, iface: a:DevIface}]}\n",
       true, 1, ""},
      {"a length naming a missing object",
       "name: x\nplugins: [Memory]\nobjects: [{s: MemorySpace}, {r: Ram}]\n"
       "maps: {s: [{addr: 0, length: q.size, iface: r:MemAccessIface}]}\n",
       false, 0, "q does not exist\n"},
      {"objects as a map creates nothing", "name: x\nobjects: {a: YDev}\n",
       true, 0, ""},
      {"an element of objects that is not a map",
       "name: x\nobjects: [{a: YDev}, b, {c: YDev}]\n", false, 0, ""},
      {"an element of configuration that is a list",
       "name: x\nobjects: [{a: YDev}]\nconfiguration: [[a]]\n", false, 0, ""},
      {"a key with a hyphen is made but not found later",
       "name: x\nobjects: [{cpu-0: YDev}]\nconfiguration: [{cpu-0: {u8: 1}}]\n",
       false, 0, "cpu-0 does not exist\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // Each case reuses the name "board", so the previous component has to be gone first.
    vorn_objsysClearObjects();
    Log.clear();
    vorn_Object *comp = build(c.Text);
    // A file that does not load leaves no component and none of the
    // objects made before the failure.
    EXPECT_EQ(c.Loads, comp != nullptr);
    EXPECT_EQ(!c.Loads, failed(Dir / "board.yaml"));
    EXPECT_EQ(c.Members, members(comp));
    if (!c.Loads) {
      // Looks the names up in the object system, since a null component alone would not show that
      // its parts were removed too.
      EXPECT_EQ(nullptr, vorn_objectForName("board"));
      EXPECT_EQ(nullptr, dev("a"));
      EXPECT_EQ(nullptr, dev("b"));
    }
    EXPECT_EQ(c.Err, Err);
  }
}

// A component file names plug-ins by load name, or by a path inside the
// plug-in path: a file elsewhere (beside an untrusted component file) is
// not opened.
TEST_F(YAMLComponentTest, PluginPathsOutsideThePluginPathAreNotLoaded) {
  std::string stray = Dir.write("libVORNStray.so", "not a library");
  // An absolute path, but inside the directory that setUpOnce appended to the plug-in path. Only
  // the stray file may be complained about, so the exact text in Err shows that this one was
  // accepted.
  std::string installed = std::string(VORN_PLUGIN_DIR) + "/libVORNMemory.so";
  vorn_Object *comp = build("name: x\nplugins: [" + stray + ", " + installed +
                            "]\nobjects: [{r: Ram}]\n");
  ASSERT_NE(nullptr, comp);
  EXPECT_FALSE(failed(Dir / "board.yaml"));
  EXPECT_EQ(1u, members(comp));
  EXPECT_EQ("plugin " + stray + " of component x is not in the plugin path; not loaded\n",
            Err);
}

// A load that fails takes what it made with it, so that the name is free
// for a file that loads.
TEST_F(YAMLComponentTest, AFailedLoadLeavesNothingBehind) {
  // The first connection succeeds and the second names the missing q, so the load fails when a
  // already refers to b. Both objects must still be removed.
  EXPECT_EQ(nullptr,
            build("name: x\nobjects: [{a: YDev}, {b: YDev}]\n"
                  "connect: [{from: a.peer, to: b:DevIface}, {from: b.peer, "
                  "to: q:DevIface}]\n"));
  EXPECT_EQ(nullptr, dev("a"));
  EXPECT_EQ(nullptr, dev("b"));
  // Takes the names "board" and "board-a" again, which works only if the failed load released
  // them.
  vorn_Object *comp = build("name: x\nobjects: [{a: YDev}]\n");
  ASSERT_NE(nullptr, comp);
  EXPECT_EQ(1u, members(comp));
}

// The key 0 fits the ending of both left-0 and right-0. Only the first in file order gets the
// value 9; the other keeps the zero from createDev.
TEST_F(YAMLComponentTest, KeysResolveToTheFirstWithThatEnding) {
  build("name: x\nobjects: [{left-0: YDev}, {right-0: YDev}]\n"
        "configuration: [{0: {u8: 9}}]\n");
  EXPECT_EQ(9, dev("left-0")->U8);
  EXPECT_EQ(0, dev("right-0")->U8);
}

TEST_F(YAMLComponentTest, WithoutArgumentsAnEmptyComponentAndNoMessage) {
  vorn_Object *comp = vorn_createObject("Component", "empty", nullptr);
  ASSERT_NE(nullptr, comp);
  EXPECT_EQ(0u, members(comp));
  // SetUp cleared the log, so anything found here would come from creating the component without a
  // file. Naming an absent file, by contrast, is an error.
  EXPECT_TRUE(Log.empty());
  vorn_Object *missing = buildFrom(Dir / "absent.yaml");
  EXPECT_TRUE(failed(Dir / "absent.yaml"));
  EXPECT_EQ(0u, members(missing));
}

// Follows the members down the chain: a makes x, y and z; b removes y and adds w; c removes x,
// which leaves z and w. The bases also configure x and y, and since configuring a missing object
// fails a load, success here shows that entries for removed objects do no harm.
TEST_F(YAMLComponentTest, ChainsOfBasesFoundBesideTheFileThatNamesThem) {
  Dir.makeDir("boards");
  Dir.write("boards/a.yaml", "name: a\nobjects: [{x: YDev}, {y: YDev}, "
                             "{z: YDev}]\nconfiguration: [{x: {u8: 1}}, "
                             "{y: {u8: 2}}]\n");
  Dir.write("boards/b.yaml", "name: b\nextends: a.yaml\nwithout: [y]\n"
                             "objects: [{w: YDev}]\n"
                             "configuration: [{x: {u16: 3}}]\n");
  std::string c =
      Dir.write("boards/c.yaml", "name: c\nextends: b.yaml\nwithout: [x]\n"
                                 "configuration: [{z: {u8: 5}}]\n");
  vorn_Object *comp = buildFrom(c);
  EXPECT_FALSE(failed(c));
  EXPECT_EQ(2u, members(comp)); // z from a, w from b
  EXPECT_EQ(nullptr, dev("x"));
  EXPECT_EQ(nullptr, dev("y"));
  EXPECT_EQ(5, dev("z")->U8);
  EXPECT_NE(nullptr, dev("w"));
}

// A missing base is tolerated and leaves the file's own single object, but a base that exists and
// cannot be used fails the whole load. Null in Base means that no file is written.
TEST_F(YAMLComponentTest, BasesThatCannotBeUsed) {
  struct Case {
    const char *What;
    const char *Base;
    bool Loads;
    size_t Members;
  } cases[] = {
      {"a base that is not there: the file's own entries", nullptr, true, 1},
      {"a base that is not a component file", "objects: []\n", false, 0},
      {"a base that is not YAML", "name: [\n", false, 0},
      {"a base that extends the derived file",
       "name: base\nextends: derived.yaml\n", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    vorn_objsysClearObjects();
    Log.clear();
    std::string base = Dir / "base.yaml";
    // The directory is shared by the cases, so a base left by the previous one would hide the case
    // without a base. The result is ignored because there may be nothing to remove.
    std::remove(base.c_str());
    if (c.Base)
      Dir.write("base.yaml", c.Base);
    vorn_Object *comp = build("name: d\nextends: base.yaml\n"
                              "objects: [{own: YDev}]\n",
                              "derived.yaml");
    // The error names the derived file that was asked for, not the base that caused it.
    EXPECT_EQ(!c.Loads, failed(Dir / "derived.yaml"));
    EXPECT_EQ(c.Members, members(comp));
  }
  // A file that extends itself.
  vorn_objsysClearObjects();
  Log.clear();
  std::string self = Dir.write("self.yaml", "name: s\nextends: self.yaml\n");
  buildFrom(self);
  EXPECT_TRUE(failed(self));
  EXPECT_EQ(1u, Log.count(voLL_Error,
                          "component file: '" + self + "' extends itself"));
}

TEST_F(YAMLComponentTest, BareNamesAreFoundInTheInstalledComponents) {
  std::string prefix = Dir.makeDir("prefix");
  Dir.write("prefix/share/vorn/components/installed.yaml",
            "name: installed\nobjects: [{i: YDev}]\n");
  // A reference to the program's own path list, so the change below is seen by the lookup and has
  // to be undone before the test ends.
  std::vector<std::string> &paths = os::path::getPaths();
  paths.insert(paths.begin(), prefix);
  vorn_Object *comp = buildFrom("installed.yaml");
  paths.erase(paths.begin());
  // The message would carry the bare name as it was passed in, not the path where the file was
  // found.
  EXPECT_FALSE(failed("installed.yaml"));
  EXPECT_EQ(1u, members(comp));
  EXPECT_NE(nullptr, dev("i"));
}

} // namespace

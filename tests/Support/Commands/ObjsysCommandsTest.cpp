//===- ObjsysCommandsTest.cpp - Class commands, sanity check, object graph ===//

#include "ObjectCommandsTestSupport.h"
#include "../TempDir.h"

#include "vorn/Registers.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/RegisterBank.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace objsys_commands_test {
namespace {

using namespace objcmd_test;

/// "OcWired": a three-element reference array, a single reference and two
/// registers, one with a field and one without.
struct Wired {
  // Has to stay the first member: createWired hands the block out as a vorn_Object, and the tests
  // cast that pointer back to Wired.
  vorn_Object Super;
  // Registered below as one property with three elements, so a graph edge from it carries an index
  // such as "ports[1]".
  vorn_IfaceRef Ports[3];
  // Registered against "NoSuchIface", which no class in these tests publishes, so the listings
  // have to show its interface as <unknown>.
  vorn_IfaceRef One;
  uint16_t Ctrl;
  uint16_t Plain;
};

// The zeroed block leaves every reference null and both registers 0, so a new object counts as
// unconnected until a test fills in the struct. The classes "OcQual..." and "OcChecked" reuse this
// function, which works because it ignores its name and arguments.
vorn_Object *createWired(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(Wired)));
}
// Pairs with the calloc in createWired; a class registered with one needs the other.
void disposeWired(void *obj) { std::free(obj); }

// The 5 differs from the 1 that an unconnected "one" would add, so the sum tells which check ran.
int ownSanity(void *, int) { return 5; }

// A file that can't be opened gives an empty string, not an error. A test that expects some text
// to be absent therefore also needs a check that other text is present in the same file.
std::string readFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ObjsysCommandsTest : public ObjectCommandsTest {
protected:
  // The base SetUp runs first because it empties the registry; "OcWired" registered before it
  // would be lost. It also registers "OcPeer", whose "PingIface" the "ports" property refers to.
  void SetUp() override {
    ObjectCommandsTest::SetUp();
    Cls = vorn_registerClass("OcWired", createWired, disposeWired);
    vorn_addInterfaceReference(Cls, "ports", VORN_OFFSETOF(Wired, Ports),
                               "PingIface", 3, 0, nullptr, nullptr, "");
    vorn_addInterfaceReference(Cls, "one", VORN_OFFSETOF(Wired, One),
                               "NoSuchIface", 1, 0, nullptr, nullptr,
                               "unbound");
    vorn_RegisterBank *bank = vorn_addRegisterBank(Cls, "bank");
    vorn_Register *ctrl =
        vorn_addRegister(bank, "ctrl", offsetof(Wired, Ctrl), voTY_U16, 1,
                         nullptr, nullptr, "control", 0, 0);
    // The field covers bits 8 to 15 and resets to 5, so the whole register resets to 5 << 8 =
    // 0x500, the value the class reference is expected to print.
    vorn_addField(ctrl, "mode", 0xff00, 0x5, 3, "the mode");
    vorn_addRegister(bank, "plain", offsetof(Wired, Plain), voTY_U16, 1,
                     nullptr, nullptr, "no fields", 0, 0);
  }

  // Needs a finished SetUp: the lookup goes through the class implementation behind Cls, and its
  // result is dereferenced directly.
  const vorn::Register &ctrlRegister() {
    return *vorn::registers::findRegister(
        static_cast<vorn::NativeClass *>(Cls->Impl), "ctrl");
  }

  // Set again by each SetUp, since the registry is emptied around every test and a class pointer
  // must not be carried from one to the next.
  vorn_Class *Cls = nullptr;
};

TEST_F(ObjsysCommandsTest, ClassListShowsClassesAndMetaClasses) {
  CommandOutcome result = run("class-list", {});
  EXPECT_EQ(result.Status, 0);
  // Searching backwards from position 0 can match at index 0 alone, so this is a "starts with"
  // check. The same idiom is used throughout these tests.
  EXPECT_EQ(result.Out.rfind("\33[1mClasses\33[0m\n=======\n", 0), 0u);
  // Both lines are searched for as one string, which also shows that nothing is listed between the
  // two meta classes.
  EXPECT_NE(result.Out.find("  @OcPeer <>\n  @OcWired <>\n"), std::string::npos)
      << result.Out;
  EXPECT_NE(result.Out.find("  OcPeer <PingIface>\n"), std::string::npos);

  // Clearing the objects has to leave the classes registered, while the delete command further
  // down removes the classes too.
  vorn_objsysClearObjects();
  EXPECT_NE(run("class-list", {}).Out.find("  OcPeer <PingIface>\n"),
            std::string::npos);
  EXPECT_EQ(run("objsys-delete-all-objects-and-classes", {}).Status, 0);
  // Only the root of the class tree stays.
  EXPECT_EQ(run("class-list", {}).Out,
            "\33[1mClasses\33[0m\n=======\n  @MetaClass <>\n");
}

TEST_F(ObjsysCommandsTest, ClassInfoDescribesTheClass) {
  // Adds the "class is CPU" line that the expected heading contains. "OcWired" publishes no
  // interface, so "Properties:" follows "Interfaces:" directly.
  vorn_qualifyAsCpu(Cls);
  CommandOutcome result = run("class-info", args({classArg("class", Cls)}));
  EXPECT_EQ(result.Status, 0);
  const std::string &out = result.Out;
  EXPECT_EQ(out.rfind("Class 'OcWired'\n\tclass is CPU\nInterfaces:\n"
                      "Properties:\n",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("\tone : <<interface-ref>>/<unknown> : unbound\n"),
            std::string::npos)
      << out;
  // "ports" was registered with an empty description, so the line ends in the separator and its
  // trailing space.
  EXPECT_NE(out.find("\tports : <<interface-ref>>/PingIface : \n"),
            std::string::npos);
  EXPECT_NE(out.find("\tctrl : uint16_t : control\n"), std::string::npos);
  EXPECT_NE(out.find("Register Banks:\n\tBank: bank\n"
                     "\t\tctrl : uint16_t : control\n"
                     "\t\tplain : uint16_t : no fields\n"),
            std::string::npos);

  vorn_Class *peer = vorn_classForName("OcPeer");
  CommandOutcome peerInfo = run("class-info", args({classArg("class", peer)}));
  EXPECT_NE(peerInfo.Out.find("Interfaces:\n\tPingIface : PingIface : ping "
                              "me\nProperties:\n"),
            std::string::npos)
      << peerInfo.Out;
  // No register banks; the class's commands close the listing, "delete"
  // of the class and "new" of its class object among them.
  size_t banks = peerInfo.Out.find("Register Banks:\nCommands:\n");
  // An assertion, because the position is the starting point of the two searches below. The two
  // headings in a row also show that the bank list is empty.
  ASSERT_NE(banks, std::string::npos) << peerInfo.Out;
  EXPECT_NE(peerInfo.Out.find("\tdelete : ", banks), std::string::npos)
      << peerInfo.Out;
  EXPECT_NE(peerInfo.Out.find("\tnew : ", banks), std::string::npos)
      << peerInfo.Out;
}

// The qualifier is matched as a whole value, not bit by bit: 5 contains the bit of 1 and 6 the bit
// of 2, yet neither may print a line.
TEST_F(ObjsysCommandsTest, ClassInfoNamesOnlyProcessorsAndMachines) {
  struct Case {
    int32_t Qualifier;
    const char *Line;
  } cases[] = {{1, "\tclass is CPU\n"},
               {2, "\tclass is machine\n"},
               {4, ""},
               {5, ""},
               {6, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Qualifier);
    // Every case needs a class name of its own, since the registry is not emptied between the
    // rounds of this loop.
    std::string name = "OcQual" + std::to_string(c.Qualifier);
    vorn_Class *cls = vorn_registerClass(name.c_str(), createWired,
                                         disposeWired);
    vorn_qualifyAs(cls, c.Qualifier);
    CommandOutcome result = run("class-info", args({classArg("class", cls)}));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out.rfind("Class '" + name + "'\n" + c.Line +
                                   "Interfaces:\nProperties:\n",
                               0),
              0u)
        << result.Out;
  }
}

TEST_F(ObjsysCommandsTest, GenerationNeedsAClassImplementation) {
  vorn::test::TempDir dir;
  // Value-initialised, so its Impl pointer is null: a class handle with nothing behind it.
  vorn_Class bare{};
  std::string file = dir / "bare.adoc";
  EXPECT_EQ(run("class-generate-doc",
                args({classArg("class", &bare), pathArg("file", file.c_str())}))
                .Status,
            1);
  EXPECT_EQ(run("class-generate-reg-images",
                args({classArg("class", &bare),
                      pathArg("dir", dir.path().c_str())}))
                .Status,
            1);
  // Both commands must refuse before they create any output, so not even an empty file may be left
  // behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // Any embed value but 0 embeds the pictures.
  EXPECT_EQ(run("class-generate-doc",
                args({classArg("class", Cls), pathArg("file", file.c_str()),
                      intArg("embed", 2)}))
                .Status,
            0);
  EXPECT_NE(readFile(file).find("[bytefield]\n"), std::string::npos);
}

TEST_F(ObjsysCommandsTest, RegisterPictureDrawsGapsAroundTheField) {
  vorn::test::TempDir dir;
  std::string path = dir / "pic.edn";
  {
    // The inner scope ends the stream's life before the file is read back, so no text is still
    // waiting in a buffer.
    vorn::FStream out(path);
    vorn::emitRegisterBytediag(out, ctrlRegister());
  }
  std::string labels;
  // Labels are separated by a comma and a space, but by a bare comma in front of each multiple of
  // 8, so the text runs "6", "7","8", "9". The comparison below is exact, so this spacing matters.
  for (int i = 0; i < 32; ++i)
    labels += (i == 0 ? "" : (i % 8 == 0 ? "," : ", ")) +
              ("\"" + std::to_string(i) + "\"");
  // The mask 0xff00 splits the 32 boxes into 16 unused bits above the field, 8 for the field and 8
  // unused below it. The percent sign marks where each row's text goes.
  std::string row = "(draw-box \"-\" {:span 16})\n"
                    "(draw-box \"%\" {:span 8})\n"
                    "(draw-box \"-\" {:span 8})\n";
  // Works on a copy, so the template keeps its percent sign for the next call.
  auto rowWith = [&](const std::string &text) {
    std::string r = row;
    return r.replace(r.find('%'), 1, text);
  };
  // The picture repeats the same layout three times: the field's name, its access and its reset
  // value.
  EXPECT_EQ(readFile(path),
            "(def row-header-fn nil)\n(def boxes-per-row 32)\n"
            "(def column-labels [" + labels + "])\n"
            "(draw-column-headers {:labels (reverse column-labels)})\n" +
                rowWith("mode") + rowWith("rw") + rowWith("5"));
}

TEST_F(ObjsysCommandsTest, ClassReferenceEmbedsOrLinksPictures) {
  vorn::test::TempDir dir;
  std::string embedded = dir / "embedded.adoc", linked = dir / "linked.adoc";
  EXPECT_EQ(run("class-generate-doc", args({classArg("class", Cls),
                                            pathArg("file", embedded.c_str())}))
                .Status,
            0);
  // The first run leaves "embed" out and must embed the pictures; an explicit 0 switches to links.
  EXPECT_EQ(run("class-generate-doc",
                args({classArg("class", Cls), pathArg("file", linked.c_str()),
                      intArg("embed", 0)}))
                .Status,
            0);
  std::string withPictures = readFile(embedded), withLinks = readFile(linked);
  EXPECT_EQ(withPictures.rfind("== OcWired Reference\n\n=== Properties\n", 0),
            0u);
  EXPECT_NE(withPictures.find("| one | vorn_IfaceRef/ <unknown> | unbound\n"),
            std::string::npos)
      << withPictures;
  // The reset value is put together from the fields, 5 placed at bit 8 giving 0x500, and the warm
  // reset mask equals the mask of the single field.
  EXPECT_NE(withPictures.find("===== Register ctrl\n\n"
                              "Description :: control\n\n"
                              "Reset value :: 0x00000500\n\n"
                              "Warm reset mask :: 0x0000ff00\n\n"
                              "[bytefield]\n----\n(def row-header-fn nil)\n"),
            std::string::npos)
      << withPictures;
  EXPECT_NE(withPictures.find("| mode| `0x0000ff00` | `0x5` | the mode\n"
                              "|===\n\n\n"),
            std::string::npos);
  EXPECT_NE(withPictures.find("===== Register plain\n"), std::string::npos);
  // A register without fields still gets its table, with one row of dashes.
  EXPECT_NE(withPictures.find("| - | - | - | -\n|===\n\n\n"),
            std::string::npos);
  EXPECT_EQ(withPictures.find("image::"), std::string::npos);
  EXPECT_NE(withLinks.find("image::auto-OcWired-bank-ctrl.svg[]\n\n"),
            std::string::npos);
  EXPECT_EQ(withLinks.find("[bytefield]"), std::string::npos);
  // No picture is drawn for a register without fields, so no link to one may appear either.
  EXPECT_EQ(withLinks.find("image::auto-OcWired-bank-plain"),
            std::string::npos);
}

TEST_F(ObjsysCommandsTest, RegisterImagesOnlyForRegistersWithFields) {
  vorn::test::TempDir dir;
  // bytefield-svg need not be installed: the description files are ours.
  CommandOutcome result =
      run("class-generate-reg-images",
          args({classArg("class", Cls), pathArg("dir", dir.path().c_str())}));
  EXPECT_EQ(result.Status, 0);
  EXPECT_NE(readFile(dir / "auto-OcWired-bank-ctrl.edn")
                .find("(draw-box \"mode\" {:span 8})"),
            std::string::npos);
  // The stream is good only if the file could be opened, so this checks that no description was
  // written for "plain".
  EXPECT_FALSE(std::ifstream(dir / "auto-OcWired-bank-plain.edn").good());
}

TEST_F(ObjsysCommandsTest, SanityCountsUnconnectedSingleReferences) {
  vorn_Object *wired = create("OcWired", "w0");
  // "ports" has three elements and is not examined; "one" is.
  EXPECT_EQ(vorn_checkSanity(0), 1);
  Wired *record = reinterpret_cast<Wired *>(wired);
  vorn_Object *peer = create("OcPeer", "p0");
  // Written straight into the struct, so the interface name the property was declared with plays
  // no part; a filled reference is enough to count as connected.
  record->One = {peer, vorn_getInterface(peer, "PingIface", 0)};
  EXPECT_EQ(vorn_checkSanity(0), 0);

  // A model with its own check is asked instead.
  static vorn_ObjectIface own = {nullptr, nullptr, ownSanity, nullptr,
                                 nullptr};
  vorn_Class *checked = vorn_registerClass("OcChecked", createWired,
                                           disposeWired);
  vorn_addInterfaceReference(checked, "one", VORN_OFFSETOF(Wired, One),
                             "PingIface", 1, 0, nullptr, nullptr, "");
  vorn_addInterface(checked, "ObjectIface", "ObjectIface", &own, 0, "");
  create("OcChecked", "c0");
  // "w0" is connected by now and adds 0, and "c0" adds the 5 of its own check. Its unconnected
  // "one" is not counted on top, which would make 6.
  EXPECT_EQ(vorn_checkSanity(0), 5);
  // The command reports success even though the check finds 5 problems.
  EXPECT_EQ(run("objsys-check-sanity", {}).Status, 0);
}

TEST_F(ObjsysCommandsTest, GraphNodesAndEdges) {
  // The names contain "-" and "@", which the graph must replace by "_" in node identifiers ("a-b"
  // becomes a_b) while the label keeps the real name.
  vorn_Object *a = create("OcWired", "a-b");
  vorn_Object *peer = create("OcPeer", "p@1");
  void *ping = vorn_getInterface(peer, "PingIface", 0);
  Wired *wired = reinterpret_cast<Wired *>(a);
  // Elements 0 and 2 stay empty and must not give an edge.
  wired->Ports[1] = {peer, ping};
  wired->One = {peer, ping};
  CommandOutcome result = run("object-generate-graph", {});
  EXPECT_EQ(result.Status, 0);
  EXPECT_EQ(result.Out, "digraph Objsys {\n"
                        "\ta_b[label=\"a-b:OcWired\"];\n"
                        "\ta_b -> p_1 [label=\"one\"];\n"
                        "\ta_b -> p_1 [label=\"ports[1]\"];\n"
                        "\tp_1[label=\"p@1:OcPeer\"];\n"
                        "}\n");

  vorn::test::TempDir dir;
  std::string file = dir / "g.dot";
  // With a file given, the same text goes there and standard output stays empty.
  CommandOutcome toFile = run("graph", args({pathArg("file", file.c_str())}));
  EXPECT_EQ(toFile.Status, 0);
  EXPECT_EQ(toFile.Out, "");
  EXPECT_EQ(readFile(file), result.Out);
}

TEST_F(ObjsysCommandsTest, GraphDisplayWithoutFileLeavesATemporaryFile) {
  vorn::test::TempDir dir;
  std::string oldCwd = std::filesystem::current_path().string();
  // Copied into a string at once, because the setenv below may invalidate the pointer that getenv
  // returned.
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::filesystem::current_path(dir.path());
  // No dot and no viewer on this path: both are reported, nothing blocks.
  setenv("PATH", (dir / "nothing").c_str(), 1);
  create("OcPeer", "p0");
  CommandOutcome result =
      run("object-generate-graph", args({intArg("display", 1)}));
  // The path and the working directory are put back before any check, so an assertion that leaves
  // the test early can't pass the changed settings on to later tests.
  setenv("PATH", oldPath.c_str(), 1);
  std::filesystem::current_path(oldCwd);
  EXPECT_EQ(result.Status, 0);
  EXPECT_EQ(result.Out, "");
  EXPECT_NE(result.Err.find("could not run 'dot'"), std::string::npos);
  EXPECT_NE(result.Err.find("could not run 'eog'"), std::string::npos);
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // The graph text must be the single file left; the assertion also guards the index 0 used below.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("objsysOutDot", 0), 0u);
  // The name is the 12-letter prefix and a suffix of 6 characters, 18 in all.
  EXPECT_EQ(names[0].size(), std::string("objsysOutDot").size() + 6);
  EXPECT_EQ(readFile(dir / names[0]),
            "digraph Objsys {\n\tp0[label=\"p0:OcPeer\"];\n}\n");
}

} // namespace
} // namespace objsys_commands_test

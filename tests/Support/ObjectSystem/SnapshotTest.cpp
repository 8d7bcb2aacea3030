//===- SnapshotTest.cpp - Saving and restoring the whole object system ----===//
//
// Round trips of every saved kind, in every place an element can stand; the
// exact form of the file; what a restore does with plug-ins, components,
// class objects and entries it cannot create; and that a restore that
// cannot use its file changes nothing. The trace switch stays on once set,
// so its tests run in child processes.
//
//===----------------------------------------------------------------------===//

#include "../SnapshotTestSupport.h"
#include "../TestPluginPaths.h"

#include "vorn/Component.h"
#include "vorn/Plugin.h"
#include "vorn/Support/PluginManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vorn;
using namespace vorn::snaptest;
using nlohmann::json;
using vorn::test::EnvScope;
using vorn::test::readWhole;

namespace snapshot_test {
namespace {

// The reference points into doc, so doc has to live as long as the result is used. Tests that pass
// a temporary from parseFile() read the result within the same statement, before the temporary
// goes. at() throws on an absent key, so a file without the object or its properties ends the test
// with an exception and adds nothing to the document.
const json &props(const json &doc, const char *object) {
  return doc.at("objects").at(object).at("properties");
}

// The shell's "command -v" exits with 0 when it finds the program, and system() returns 0 only for
// that status, so a shell that cannot run also counts as no Python.
bool hasPython() {
  return std::system("command -v python3 >/dev/null 2>&1") == 0;
}

//===----------------------------------------------------------------------===//
// Every kind, saved and restored
//===----------------------------------------------------------------------===//

class SnapshotTest : public SnapshotFixture {};

// The state is compared as text taken before the save and after the restore. The null check in
// between shows that the second text comes from newly made objects, and the count is set to zero
// after the clearing so that it covers the restore alone: two objects saved, two creations.
TEST_F(SnapshotTest, EveryKindComesBackAfterAllObjectsAreDisposed) {
  makePair();
  std::string before = fingerprints({"a", "b"});
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);

  vorn_objsysClearObjects();
  ASSERT_EQ(dev("a"), nullptr);
  createCount() = 0;
  ASSERT_EQ(vorn_deserialiseJSON(file().c_str()), 0);

  EXPECT_EQ(createCount(), 2);
  EXPECT_EQ(fingerprints({"a", "b"}), before);
}

// Fields of several kinds are disturbed after the save, and the restore has to bring the earlier
// text back through the same object. The unchanged pointer and the creation count of 0 tell this
// path apart from the full restore, which makes the objects again.
TEST_F(SnapshotTest, InPlaceRestoreWritesValuesIntoTheObjectsThatExist) {
  makePair();
  std::string before = fingerprints({"a", "b"});
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);

  SnapDev *a = dev("a");
  a->U32 = 1;
  a->F = 0;
  a->Words[1] = 0;
  vorn_Propval text = value(voTY_String);
  text.String = "changed";
  vorn_setValue(&a->Super, "text", text, 0);
  a->Out = vorn_IfaceRef{nullptr, nullptr};
  // Adds a third entry to an array that makePair() leaves with two, so going back to the saved
  // state means dropping an entry as well as overwriting the others.
  vorn_connect(&a->Super, "clients", &dev("a")->Super, "sink");
  a->Counters[0] = 99;
  a->Peer = &a->Super;
  a->Super.LoggingFlags = 0;
  createCount() = 0;

  ASSERT_EQ(vorn_inlineDeserialiseJSON(file().c_str()), 0);
  EXPECT_EQ(dev("a"), a);
  EXPECT_EQ(createCount(), 0);
  EXPECT_EQ(fingerprints({"a", "b"}), before);
}

//===----------------------------------------------------------------------===//
// The file
//===----------------------------------------------------------------------===//

TEST_F(SnapshotTest, FileIsTheCanonicalDumpWithOneTrailingNewline) {
  makePair();
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  std::string text = readWhole(file());
  // Fatal on purpose: the check of the last byte but one indexes text[size - 2], which lies
  // outside a text shorter than two bytes.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.back(), '\n');
  // Together with the check above it this says exactly one newline: the last byte is one, the byte
  // before it is not.
  EXPECT_NE(text[text.size() - 2], '\n');
  // Two-blank indentation, members in byte order of their keys, no escapes
  // for non-ASCII text: exactly what the library dumps for the same value.
  EXPECT_EQ(text, json::parse(text).dump(2) + "\n");
  // Shows that the file really holds a non-ASCII text, as its two raw UTF-8 bytes. Without such a
  // text the comparison with the library's dump would say nothing about escapes.
  EXPECT_NE(text.find("caf\xc3\xa9"), std::string::npos);
  EXPECT_LT(text.find("\"objects\""), text.find("\"plugins\""));
  // The searches that follow start at this position, so they find the members of a's entry and not
  // those of an object written before it. The pattern includes the dump's spacing after the key.
  size_t entry = text.find("\"a\": {");
  ASSERT_NE(entry, std::string::npos);
  EXPECT_LT(text.find("\"className\"", entry), text.find("\"extra\"", entry));
  EXPECT_LT(text.find("\"extra\"", entry), text.find("\"properties\"", entry));
  size_t bytes = text.find("\"bytes\"", entry);
  EXPECT_LT(text.find("\"data\"", bytes), text.find("\"elemtype\"", bytes));
  EXPECT_LT(text.find("\"elemtype\"", bytes), text.find("\"type\"", bytes));
  // Byte order is not dictionary order: 'L' is 76 and 'b' is 98, so a capitalised key stands
  // before the lower-case ones.
  EXPECT_LT(text.find("\"LoggingFlags\"", entry), text.find("\"bus\"", entry));

  json doc = json::parse(text);
  // With no plug-in loaded the key is still written, with an empty array. A restore refuses a file
  // without it, as the "no plugins" case further down shows.
  EXPECT_EQ(doc.at("plugins"), json::array());
  EXPECT_EQ(doc.at("objects").at("a").at("className"), "SnapDev");
  // The class and meta class objects have entries of their own.
  EXPECT_EQ(doc.at("objects").at("SnapDev").at("className"), "@SnapDev");
  EXPECT_TRUE(doc.at("objects").contains("@SnapDev"));
  EXPECT_TRUE(doc.at("objects").at("SnapDev").at("extra").is_null());

  // Skipping returns from the test at once, so the check that needs Python has to stay last; the
  // ones above it have already run.
  if (!hasPython())
    GTEST_SKIP() << "python3 is not installed";
  std::string command = "python3 -m json.tool '" + file() + "' >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// The bytes ff and fe occur in no valid UTF-8 text. The JSON library reports such a string as its
// error 316 when it dumps the document, and the save answers with 1, where a target it cannot
// write gives -1. The old content has to survive, so the document must be turned into text before
// the target is replaced.
TEST_F(SnapshotTest, TextThatIsNotUtf8FailsTheSaveAndKeepsTheOldFile) {
  makePair();
  test::TempDir &dir = Dir;
  std::string target = dir.write("snap.json", "old content\n");
  vorn_Propval bad = value(voTY_String);
  bad.String = "ok \xff\xfe";
  vorn_setValue(&dev("a")->Super, "text", bad, 0);

  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_serialiseJSON(target.c_str()), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("invalid UTF-8 byte"), std::string::npos) << err;
  EXPECT_NE(err.find(" id = 316"), std::string::npos) << err;
  EXPECT_EQ(readWhole(target), "old content\n");
  // No temporary file is left behind.
  size_t files = 0;
  // The directory belongs to this test, and snap.json is the one file it put there. A count of 2
  // would mean that the save left a file of its own beside the target.
  for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

// Three targets that cannot be written: a path whose directories do not exist, a path that is
// itself a directory, and a null path. Each gives -1. The file inside the directory is there to
// show that the save neither emptied nor replaced it.
TEST_F(SnapshotTest, SaveThatCannotWriteReturnsMinusOneAndLeavesTheTarget) {
  makePair();
  std::string missingDir = Dir / "no/such/dir/snap.json";
  EXPECT_EQ(vorn_serialiseJSON(missingDir.c_str()), -1);
  std::string isDir = Dir.makeDir("taken");
  Dir.write("taken/keep", "x");
  EXPECT_EQ(vorn_serialiseJSON(isDir.c_str()), -1);
  EXPECT_EQ(readWhole(isDir + "/keep"), "x");
  EXPECT_EQ(vorn_serialiseJSON(nullptr), -1);
}

// The save goes through the link to the file behind it: the link stays a link and the real file
// gets the new content. Replacing the name that was passed in would instead turn the link into a
// plain file and leave real.json with its old text.
TEST_F(SnapshotTest, SaveReplacesAnExistingFileAndFollowsALink) {
  makePair();
  std::string real = Dir.write("real.json", "old\n", 0640);
  std::string link = Dir / "link.json";
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  ASSERT_EQ(vorn_serialiseJSON(link.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The mode 0640 belongs to the old file, so a save that puts a new file in its place has to
  // carry the mode over.
  EXPECT_EQ(test::permissions(real), 0640u);
  json parsed;
  // The old content "old\n" is not JSON and would make the parser throw, so a parse that succeeds
  // also proves that the real file was rewritten.
  EXPECT_NO_THROW(parsed = json::parse(readWhole(real)));
}

//===----------------------------------------------------------------------===//
// Element forms
//===----------------------------------------------------------------------===//

struct FormCase {
  vorn_Type Kind;
  // The value of an integer kind as 64 bits, sign-extended for the signed kinds: -2 is stored as
  // 2^64 - 2 and read back through int64_t. The two real kinds leave it at 0.
  uint64_t Bits;
  // Read for voTY_Float and voTY_Double alone; the integer rows leave it at 0.
  double Real;
  // This and the next three members hold JSON text that is parsed before it is compared, so the
  // spacing in the table does not matter.
  const char *Property; // "data" of the property node
  const char *Single;   // "data" of the dictionary member
  const char *Vector;   // "data" of a vector holding the value
  const char *List;     // "data" of a list holding the value
};

// The 64-bit kinds are written as a pair, high 32 bits first. 0x123456789 is 1 * 2^32 + 591751049,
// hence [1,591751049], and 4294967298 is 2^32 + 2, hence [1,2]. The places differ in how they
// write a negative value. For the intptr_t -1 the high half is 2^64 - 1 in a property, -1 in a
// dictionary and 2^32 - 1 in a list. In a vector the narrow signed kinds appear widened to 64
// unsigned bits, so the int32_t minimum becomes 2^64 - 2^31 = 18446744071562067968.
const FormCase FormCases[] = {
    {voTY_Intptr, uint64_t(-1), 0, "[18446744073709551615,4294967295]",
     "[-1,4294967295]", "[18446744073709551615,4294967295]",
     "[4294967295,4294967295]"},
    {voTY_Intptr, uint64_t(-4294967296ll), 0, "[18446744073709551615,0]",
     "[-1,0]", "[18446744073709551615,0]", "[4294967295,0]"},
    {voTY_Intptr, 0x123456789ull, 0, "[1,591751049]", "[1,591751049]",
     "[1,591751049]", "[1,591751049]"},
    {voTY_I64, uint64_t(-1), 0, "[4294967295,4294967295]", "[-1,4294967295]",
     "[18446744073709551615,4294967295]", "[4294967295,4294967295]"},
    {voTY_U64, 4294967298ull, 0, "[1,2]", "[1,2]", "[1,2]", "[1,2]"},
    {voTY_Uintptr, ~0ull, 0, "[4294967295,4294967295]",
     "[4294967295,4294967295]", "[4294967295,4294967295]",
     "[4294967295,4294967295]"},
    {voTY_I8, uint64_t(-1), 0, "[-1]", "-1", "[18446744073709551615]", "[-1]"},
    {voTY_I16, uint64_t(-2), 0, "[-2]", "-2", "[18446744073709551614]", "[-2]"},
    {voTY_I32, uint64_t(-2147483647ll - 1), 0, "[-2147483648]", "-2147483648",
     "[18446744071562067968]", "[-2147483648]"},
    {voTY_U8, 255, 0, "[255]", "255", "[255]", "[255]"},
    {voTY_U16, 65535, 0, "[65535]", "65535", "[65535]", "[65535]"},
    {voTY_U32, 4294967295ull, 0, "[4294967295]", "4294967295", "[4294967295]",
     "[4294967295]"},
    {voTY_Float, 0, 1.5, "[1.5]", "1.5", "[1.5]", "[1.5]"},
    {voTY_Double, 0, -0.1, "[-0.1]", "-0.1", "[-0.1]", "[-0.1]"},
};
// Sizes the arrays in Cell and bounds the loops over the table, so a new row in FormCases gets its
// slot, vector, list, properties and checks without another change.
constexpr size_t FormCount = sizeof(FormCases) / sizeof(FormCases[0]);

// A model with one number, one vector and one list for each row of FormCases, and one dictionary
// shared by the rows. Row i uses index i in each array, and the test registers the properties by
// the offsets of these fields.
struct Cell {
  // Has to be the first member, because the object system hands out vorn_Object pointers that the
  // test and disposeCell cast to Cell and back.
  vorn_Object Super;
  // Each number gets eight bytes whatever its kind, so the property of row i lies at i * 8 from
  // the start of the array and is aligned for the widest kind. A narrower kind uses part of its
  // slot.
  uint64_t Slot[FormCount];
  vorn_Vector Vec[FormCount];
  vorn_List List[FormCount];
  vorn_Dict *Dict;
};

// The zeroed memory matters: disposeCell takes a null VecData or Dict to mean that nothing was
// made there, and a cell can be disposed before its fields are filled.
vorn_Object *createCell(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(Cell)));
}
// The parts go first and the cell last, since the vectors, the lists and the dictionary pointer
// are stored inside the block that the final free releases. Vectors that were never made have no
// data and are passed over.
void disposeCell(void *obj) {
  auto *cell = static_cast<Cell *>(obj);
  for (size_t i = 0; i < FormCount; ++i) {
    vorn_Vector &vec = cell->Vec[i];
    // A vector's texts are the pushes' duplicates; the vector leaves them.
    if (vec.Typ == voTY_String && vec.VecData)
      for (uint32_t k = 0; k < vec.Size; ++k)
        std::free(
            const_cast<char *>(static_cast<const char **>(vec.VecData)[k]));
    if (vec.VecData)
      vorn_vecDispose(&vec);
    vorn_listDispose(&cell->List[i]);
  }
  if (cell->Dict)
    vorn_dictDispose(cell->Dict);
  std::free(obj);
}

// formValue and expectSameValue both choose by this, so a value is built and compared with the
// same signedness. Reading the uintptr_t row ~0 as signed would turn its 2^64 - 1 into -1.
bool isSignedKind(vorn_Type k) {
  return k == voTY_Intptr || k == voTY_I64 || k == voTY_I8 || k == voTY_I16 ||
         k == voTY_I32;
}

// Turns a table row into the value that goes into each of the four places. For the int16_t row,
// Bits is 2^64 - 2, and the cast to int64_t gives back -2 before the value is built.
vorn_Propval formValue(const FormCase &c) {
  if (c.Kind == voTY_Float || c.Kind == voTY_Double)
    return vorn_floatingPointPropval(c.Kind, c.Real);
  if (isSignedKind(c.Kind))
    return vorn_signedPropval(c.Kind, int64_t(c.Bits));
  return vorn_unsignedPropval(c.Kind, c.Bits);
}

// Compares in the widest type of the value's family, so one helper serves each width. A real is
// compared with what formValue makes of the row, which gives both sides the same rounding to the
// kind. The fatal check on top leaves this function only; the calling test carries on with its
// next check.
void expectSameValue(const FormCase &c, const vorn_Propval &got) {
  ASSERT_TRUE(vorn_isNumber(got)) << "kind " << got.Typ;
  if (c.Kind == voTY_Float || c.Kind == voTY_Double)
    EXPECT_EQ(vorn_asDouble(got), vorn_asDouble(formValue(c)));
  else if (isSignedKind(c.Kind))
    EXPECT_EQ(vorn_asInteger(got), int64_t(c.Bits));
  else
    EXPECT_EQ(vorn_asUnsigned(got), c.Bits);
}

// Puts each table value into four places of one object, checks the JSON of each place against its
// column in the table, then clears the objects, restores the file and reads the four places back.
// The names carry the row number: p0, v0, l0 and m0 all belong to row 0.
TEST_F(SnapshotTest, NumberFormsInEveryPlaceAndBack) {
  vorn_Class *cls = vorn_registerClass("Cell", createCell, disposeCell);
  for (size_t i = 0; i < FormCount; ++i) {
    std::string n = std::to_string(i);
    vorn_addProperty(cls, ("p" + n).c_str(),
                     int(offsetof(Cell, Slot) + i * sizeof(uint64_t)),
                     FormCases[i].Kind, 1, nullptr, nullptr, "");
    vorn_addProperty(cls, ("v" + n).c_str(),
                     int(offsetof(Cell, Vec) + i * sizeof(vorn_Vector)),
                     voTY_Vector, 1, nullptr, nullptr, "");
    vorn_addProperty(cls, ("l" + n).c_str(),
                     int(offsetof(Cell, List) + i * sizeof(vorn_List)),
                     voTY_List, 1, nullptr, nullptr, "");
  }
  vorn_addProperty(cls, "dict", offsetof(Cell, Dict), voTY_Dict, 1, nullptr,
                   nullptr, "");
  auto *cell =
      reinterpret_cast<Cell *>(vorn_createObject("Cell", "cell", nullptr));
  // The new cell's dictionary pointer is null, so the dictionary has to exist before the loop
  // inserts members. The vectors and lists are made inside the loop, one for each row's kind.
  cell->Dict = vorn_dictCreate();
  for (size_t i = 0; i < FormCount; ++i) {
    std::string n = std::to_string(i);
    vorn_Propval v = formValue(FormCases[i]);
    vorn_setValue(&cell->Super, ("p" + n).c_str(), v, 0);
    cell->Vec[i] = vorn_vecCreate(FormCases[i].Kind);
    vorn_vecPush(&cell->Vec[i], v);
    cell->List[i] = vorn_listCreate(FormCases[i].Kind);
    vorn_listAppend(&cell->List[i], v);
    vorn_dictInsertValue(cell->Dict, ("m" + n).c_str(), v);
  }
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);

  json doc = parseFile(file());
  const json &p = props(doc, "cell");
  for (size_t i = 0; i < FormCount; ++i) {
    const FormCase &c = FormCases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ", kind " +
                 std::to_string(c.Kind));
    std::string n = std::to_string(i);
    EXPECT_EQ(p.at("p" + n).at("data"), json::parse(c.Property));
    EXPECT_EQ(p.at("dict").at("data").at(0).at("m" + n).at("data"),
              json::parse(c.Single));
    // The two levels of "data" are different things. The outer one is the property's array of
    // elements, one here because the property was registered with a count of 1; the inner one
    // belongs to the vector itself and holds its elements.
    const json &vec = p.at("v" + n).at("data").at(0);
    EXPECT_EQ(vec.at("data"), json::parse(c.Vector));
    EXPECT_EQ(vec.at("type"), "vector");
    const json &list = p.at("l" + n).at("data").at(0);
    EXPECT_EQ(list.at("data"), json::parse(c.List));
    // The list's element type is compared with the vector's, since both were made with the kind of
    // the same row.
    EXPECT_EQ(list.at("elemtype"), vec.at("elemtype"));
  }

  vorn_objsysClearObjects();
  ASSERT_EQ(vorn_deserialiseJSON(file().c_str()), 0);
  // Clearing disposed the cell that the pointer led to, so it has to be looked up again by name
  // before it is used.
  cell = reinterpret_cast<Cell *>(vorn_objectForName("cell"));
  ASSERT_NE(cell, nullptr);
  for (size_t i = 0; i < FormCount; ++i) {
    const FormCase &c = FormCases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ", kind " +
                 std::to_string(c.Kind));
    std::string n = std::to_string(i);
    expectSameValue(c, vorn_getValue(&cell->Super, ("p" + n).c_str(), 0));
    // Kind and size are fatal checks because the copy below reads the first element at the width
    // of this kind. An empty vector or one of a narrower kind would be read past its end.
    ASSERT_EQ(cell->Vec[i].Typ, c.Kind);
    ASSERT_EQ(cell->Vec[i].Size, 1u);
    vorn_Propval el = value(c.Kind);
    // Vector elements lie at their own width, so only that many bytes are copied into the value.
    // Reading eight bytes for a one-byte kind would run past the single element.
    std::memcpy(&el.u64, cell->Vec[i].VecData, elementSizes[c.Kind]);
    expectSameValue(c, el);
    ASSERT_NE(vorn_listGetHead(&cell->List[i]), nullptr);
    expectSameValue(c, vorn_listNodeGetVal(vorn_listGetHead(&cell->List[i])));
    vorn_Propval member = vorn_dictGetValue(cell->Dict, ("m" + n).c_str());
    // expectSameValue looks at the number alone, so a uint8_t 255 that came back as a uint64_t
    // would pass it. A dictionary member carries its own kind, and that has to come back too.
    EXPECT_EQ(member.Typ, c.Kind);
    expectSameValue(c, member);
  }
}

// Covers the values that hold nothing: null objects, texts, references and dictionaries, empty
// buffers and vectors, and a vector that was never made. The file must keep apart the ones that
// differ after a restore. The same file is then restored twice, in place and in full, because a
// null text acts differently in the two.
TEST_F(SnapshotTest, NullAndEmptyValuesHaveTheirOwnForms) {
  registerSnapDev();
  SnapDev *d =
      reinterpret_cast<SnapDev *>(vorn_createObject("SnapDev", "d", nullptr));
  // Prepares two different kinds of emptiness: bufs has one element, which is an empty buffer,
  // while floats has an element kind but no element. The vector in bytes is left as the object was
  // created.
  d->Bufs = vorn_vecCreate(voTY_Buffer);
  vorn_Propval empty = value(voTY_Buffer);
  empty.Buffer = makeBuffer({});
  vorn_vecPush(&d->Bufs, empty);
  d->Floats = vorn_vecCreate(voTY_Float);
  // A pointer that is no object (an internal pointer of the model).
  static int notAnObject;
  d->Partner = reinterpret_cast<vorn_Object *>(&notAnObject);
  vorn_Propval text = value(voTY_String);
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);

  json doc = parseFile(file());
  const json &p = props(doc, "d");
  // The absent values do not share one form. A null object and a null text have marker strings of
  // their own inside the array, the empty buffer and the null dictionary are a null inside the
  // array, and a reference that is not connected has null in place of the array.
  EXPECT_EQ(p.at("peer").at("data"), json::parse(R"(["<null>"])"));
  EXPECT_EQ(p.at("noText").at("data"),
            json::parse(R"(["<<vorn-string-nullptr>>"])"));
  EXPECT_EQ(p.at("empty").at("data"), json::parse("[null]"));
  EXPECT_EQ(p.at("dict").at("data"), json::parse("[null]"));
  EXPECT_TRUE(p.at("out").at("data").is_null());
  EXPECT_TRUE(p.at("clients").at("data").is_null());
  // An empty buffer is an empty array, whereas the vector without elements just below has null as
  // its data.
  EXPECT_EQ(p.at("bufs").at("data").at(0).at("data"),
            json::parse(R"([{"data": [], "type": "buffer"}])"));
  EXPECT_TRUE(p.at("floats").at("data").at(0).at("data").is_null());
  // A vector the model never made has no element kind.
  EXPECT_TRUE(p.at("bytes").at("data").at(0).at("elemtype").is_null());
  EXPECT_TRUE(doc.at("objects")
                  .at("d")
                  .at("extra")
                  .at("partner")
                  .at("data")
                  .at(0)
                  .is_null());

  // Restoring in place: the null text and the pointer that is no object
  // leave what the fields hold.
  text.String = "current";
  vorn_setValue(&d->Super, "noText", text, 0);
  ASSERT_EQ(vorn_inlineDeserialiseJSON(file().c_str()), 0);
  EXPECT_STREQ(d->NoText, "current");

  // The same file once more, now with the objects made anew. The null text again writes nothing,
  // but the new object's field starts out null, so null is the result here where the in-place
  // restore kept "current".
  vorn_objsysClearObjects();
  ASSERT_EQ(vorn_deserialiseJSON(file().c_str()), 0);
  d = dev("d");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Peer, nullptr);
  EXPECT_EQ(d->NoText, nullptr);
  // The null that was saved for an empty buffer comes back as a buffer of length 0, not as no
  // buffer. The check is fatal because the length is read from it next. The dictionary behaves in
  // the same way: it comes back as a dictionary in which asking for the first key gives null.
  ASSERT_NE(d->Empty.data0, 0u);
  EXPECT_EQ(vorn_buffLen(&d->Empty), 0u);
  ASSERT_NE(d->Dict, nullptr);
  EXPECT_EQ(vorn_dictGetNextKey(d->Dict, nullptr), nullptr);
  EXPECT_EQ(d->Bytes.VecData, nullptr);
  EXPECT_EQ(d->Bytes.Typ, voTY_Invalid);
  EXPECT_EQ(vecText(d->Bufs), "vec<18>[18:buf(),]");
  EXPECT_EQ(vecText(d->Floats), "vec<3>[]");
  EXPECT_EQ(d->Out.Obj, nullptr);
}

// JSON has no number for an infinity or a NaN, so these values are written as texts such as "nan"
// inside the usual array, and the restore has to accept a text there for a real kind.
TEST_F(SnapshotTest, RealsWithoutJsonNumbersSurvive) {
  registerSnapDev();
  SnapDev *d =
      reinterpret_cast<SnapDev *>(vorn_createObject("SnapDev", "d", nullptr));
  d->F = -HUGE_VALF;
  d->D = std::nan("");
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  EXPECT_EQ(props(parseFile(file()), "d").at("d").at("data"),
            json::parse(R"(["nan"])"));
  vorn_objsysClearObjects();
  ASSERT_EQ(vorn_deserialiseJSON(file().c_str()), 0);
  // The sign is checked apart because isinf() accepts both infinities. The NaN below needs
  // isnan(), since a NaN compares unequal even to itself.
  EXPECT_TRUE(std::isinf(dev("d")->F) && dev("d")->F < 0);
  EXPECT_TRUE(std::isnan(dev("d")->D));
}

TEST_F(SnapshotTest, ReferenceArraysKeepTheirEntries) {
  makePair();
  SnapDev *a = dev("a");
  // bus holds [b:lines[1], unconnected, b:sink]; clients gets an entry
  // without object between two connected ones.
  vorn_ifaceRefArrayPush(&a->Clients, nullptr, nullptr);
  vorn_connect(&a->Super, "clients", &dev("b")->Super, "lines[1]");
  // Two entries from makePair(), one without an object and one new connection make four.
  ASSERT_EQ(a->Clients.Size, 4u);
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);

  json doc = parseFile(file());
  const json &p = props(doc, "a");
  EXPECT_EQ(p.at("bus").at("data"),
            json::parse(R"([{"iface": "lines", "idx": 1, "obj": "b"}, null,
                             {"iface": "sink", "idx": 0, "obj": "b"}])"));
  // The growing array drops the entry without an object, so 4 entries become 3 and the last
  // connection moves from index 3 to index 2. The fixed array bus keeps its unconnected entry as
  // null, because there the index says which port is meant.
  EXPECT_EQ(p.at("clients").at("data").size(), 3u);

  vorn_objsysClearObjects();
  ASSERT_EQ(vorn_deserialiseJSON(file().c_str()), 0);
  a = dev("a");
  EXPECT_EQ(refText(a->Bus[0]), "b:lines[1]");
  EXPECT_EQ(refText(a->Bus[1]), "-");
  EXPECT_EQ(refText(a->Bus[2]), "b:sink[0]");
  ASSERT_EQ(a->Clients.Size, 3u);
  EXPECT_EQ(refText(a->Clients.Ifaces[2]), "b:lines[1]");
}

// The member's data is null, so its kind can come only from the "type" written beside it. The
// restored value still has to be a reference, with neither object nor interface.
TEST_F(SnapshotTest, DictionaryWithAnUnconnectedReferenceRestores) {
  makePair();
  vorn_Propval none = value(voTY_IfaceRef);
  vorn_dictInsertValue(dev("a")->Dict, "none", none);
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  EXPECT_TRUE(props(parseFile(file()), "a")
                  .at("dict")
                  .at("data")
                  .at(0)
                  .at("none")
                  .at("data")
                  .is_null());
  vorn_objsysClearObjects();
  ASSERT_EQ(vorn_deserialiseJSON(file().c_str()), 0);
  vorn_Propval got = vorn_dictGetValue(dev("a")->Dict, "none");
  EXPECT_EQ(got.Typ, voTY_IfaceRef);
  EXPECT_EQ(got.IfaceRef.Obj, nullptr);
  EXPECT_EQ(got.IfaceRef.Iface, nullptr);
}

// An array of references can be saved as a property, as clients is, but has no form inside a
// dictionary. The save then returns 1, names the object and the property in its message and leaves
// the old file as it was.
TEST_F(SnapshotTest, AValueWithoutFormFailsTheSaveWithItsPlace) {
  makePair();
  std::string target = Dir.write("snap.json", "old\n");
  vorn_Propval arr = value(voTY_IfaceRefArray);
  vorn_dictInsertValue(dev("b")->Dict, "odd", arr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_serialiseJSON(target.c_str()), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("snapshot serialize: b.dict: a value of kind 16 "
                     "(ifaceDynArr) cannot be saved in a dictionary"),
            std::string::npos)
      << err;
  EXPECT_EQ(readWhole(target), "old\n");
}

// Uses the functions for a single property directly, without a file and without the checks that a
// restore makes first. Saving a property that does not exist adds no member to the document, which
// the comparison with "words" alone shows.
TEST_F(SnapshotTest, OnePropertyIsSavedAndRestoredThroughThePlainFunctions) {
  makePair();
  json properties;
  vorn_serialiseProp2(&properties, &dev("a")->Super, "words");
  vorn_serialiseProp2(&properties, &dev("a")->Super, "noSuchProperty");
  EXPECT_EQ(properties, json::parse(R"({"words": {"data": [1, 65535, 3],
                                      "type": "uint16_t"}})"));
  // Two elements for a property of three. The plain function writes the ones it is given and
  // leaves the third at 3, while a restore from a file refuses a "words" without elements before
  // it writes.
  properties["words"]["data"] = {7, 8};
  vorn_deserialiseProp(&properties, &dev("b")->Super, "words");
  EXPECT_EQ(dev("b")->Words[0], 7);
  EXPECT_EQ(dev("b")->Words[1], 8);
  EXPECT_EQ(dev("b")->Words[2], 3);

  // Outside a restore a failure is printed, and nothing is written.
  properties["words"]["data"] = {"x"};
  testing::internal::CaptureStderr();
  vorn_deserialiseProp(&properties, &dev("b")->Super, "words");
  vorn_deserialiseProp(&properties, &dev("b")->Super, "missing");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("type must be number, but is string"), std::string::npos)
      << err;
  EXPECT_NE(err.find("key 'missing' not found"), std::string::npos) << err;
  EXPECT_EQ(dev("b")->Words[0], 7);
}

//===----------------------------------------------------------------------===//
// What a restore creates
//===----------------------------------------------------------------------===//

TEST_F(SnapshotTest, AFileNamingAnUnknownClassChangesNothing) {
  makePair();
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  json doc = parseFile(file());
  // The ghost is a full copy of a's entry, so its contents are well formed and the name of its
  // class is what a full restore stumbles over.
  doc["objects"]["ghost"] = doc["objects"]["a"];
  doc["objects"]["ghost"]["className"] = "NoSuchClass";
  // The copied Class property still says SnapDev and would contradict the new className. Without
  // it the unknown class is the one thing left to report.
  doc["objects"]["ghost"]["properties"].erase("Class");
  Dir.write("edited.json", doc.dump(2));
  // Changed after the save, so the live state differs from the file. A restore that wrote a's
  // entry before it noticed the ghost would put the old value back. The same step serves this
  // purpose in the next test.
  dev("a")->U8 = 9;
  std::string before = fingerprints({"a", "b"});

  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "full");
    createCount() = 0;
    testing::internal::CaptureStderr();
    std::string path = file("edited.json");
    EXPECT_EQ(inPlace ? vorn_inlineDeserialiseJSON(path.c_str())
                      : vorn_deserialiseJSON(path.c_str()),
              1);
    std::string err = testing::internal::GetCapturedStderr();
    // The two ways of restoring ask different questions: in place the object must already exist,
    // in full its class must. The same entry therefore gives two messages.
    EXPECT_NE(err.find(inPlace ? "there is no object 'ghost' to restore"
                               : "ghost: there is no class 'NoSuchClass'"),
              std::string::npos)
        << err;
    EXPECT_EQ(createCount(), 0);
    EXPECT_EQ(vorn_objectForName("ghost"), nullptr);
    EXPECT_EQ(fingerprints({"a", "b"}), before);
  }
}

// In place an entry is matched to the living object by name, and then its className must be the
// object's class. A mismatch refuses the whole file, so the changed U8 of 9 has to stay.
TEST_F(SnapshotTest, AnEntryOfAnotherClassTakesNothingInPlace) {
  makePair();
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  json doc = parseFile(file());
  doc["objects"]["a"]["className"] = "Cell";
  Dir.write("edited.json", doc.dump(2));
  dev("a")->U8 = 9;
  std::string before = fingerprints({"a", "b"});

  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_inlineDeserialiseJSON(file("edited.json").c_str()), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("a: the object is of class 'SnapDev', the snapshot has "
                     "'Cell'"),
            std::string::npos)
      << err;
  EXPECT_EQ(fingerprints({"a", "b"}), before);
}

// An entry of class Simulator is skipped without a message, even with null for its extra and
// properties, and the restore still returns 0. An entry of an unknown class, by contrast, refuses
// the file.
TEST_F(SnapshotTest, SimulatorEntriesArePassedOver) {
  makePair();
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  json doc = parseFile(file());
  doc["objects"]["sim"] = {
      {"className", "Simulator"}, {"extra", nullptr}, {"properties", nullptr}};
  Dir.write("edited.json", doc.dump(2));

  vorn_objsysClearObjects();
  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_deserialiseJSON(file("edited.json").c_str()), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("sim"), std::string::npos) << err;
  EXPECT_EQ(vorn_objectForName("sim"), nullptr);
  // The others are restored, model data included.
  EXPECT_EQ(dev("a")->Counters[1], 4294967296ull);
  EXPECT_EQ(refText(dev("a")->Out), "b:sink[0]");
}

// One object is gone and the other differs from the file. That b keeps its 1 and 5 shows that the
// restore looks for every object first and writes afterwards; writing as it went could have
// changed b before or after the failure on a.
TEST_F(SnapshotTest, InPlaceRestoreWithoutAnObjectChangesNothing) {
  makePair();
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  vorn_disposeObject(&dev("a")->Super);
  dev("b")->U8 = 1;
  dev("b")->Counters[2] = 5;

  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_inlineDeserialiseJSON(file().c_str()), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("there is no object 'a'"), std::string::npos) << err;
  EXPECT_EQ(vorn_objectForName("a"), nullptr);
  EXPECT_EQ(dev("b")->U8, 1);
  EXPECT_EQ(dev("b")->Counters[2], 5u);
  // b's references to a went with a.
  EXPECT_EQ(dev("b")->Peer, nullptr);
}

/// A component whose one member is "<prefix>-member".
vorn_Object *createComponentWithMember(const char *prefix) {
  vorn_Component *comp = vorn_componentCreate(prefix);
  if (!comp)
    return nullptr;
  // When the member cannot be made, the component is disposed before null is returned, so a failed
  // creation leaves no component without its member behind.
  if (!vorn_createComponentObject(comp, "SnapDev", nullptr, "%s", "member")) {
    vorn_componentDispose(comp);
    return nullptr;
  }
  return &comp->Super;
}

vorn_Object *createTop(const char *, int32_t, const vorn_CreateArg *) {
  // The members are named after "a", so that they sort before "top".
  return createComponentWithMember("a");
}

// A second component whose member gets another prefix. Both components can then exist at once,
// since "a-member" and "b-member" do not collide.
vorn_Object *createOther(const char *, int32_t, const vorn_CreateArg *) {
  return createComponentWithMember("b");
}

// Creating top also creates a-member, but the file lists a-member first. A restore that followed
// the file's order would make the member as an object on its own, and top's creation would then
// meet a name already taken. The value 77 shows that the member still gets its own saved
// properties, and the Component pointer that it belongs to the new top.
TEST_F(SnapshotTest, ComponentsAreCreatedBeforeTheirMembers) {
  registerSnapDev();
  ASSERT_NE(vorn_registerComponent("Top", createTop, nullptr), nullptr);
  vorn_Object *top = vorn_createObject("Top", "top", nullptr);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(vorn_objectForName("a-member"), nullptr);
  dev("a-member")->U32 = 77;
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);

  vorn_objsysClearObjects();
  ASSERT_EQ(vorn_objectForName("a-member"), nullptr);
  ASSERT_EQ(vorn_deserialiseJSON(file().c_str()), 0);
  top = vorn_objectForName("top");
  ASSERT_NE(top, nullptr);
  ASSERT_NE(dev("a-member"), nullptr);
  EXPECT_EQ(reinterpret_cast<vorn_Object *>(dev("a-member")->Super.Component),
            top);
  EXPECT_EQ(dev("a-member")->U32, 77u);
}

/// A component "top" with the member "a-member", saved: the members'
/// names in the file.
class ComponentSnapshotTest : public SnapshotTest {
protected:
  // SnapDev has to be registered before top is created, because createTop makes a SnapDev as its
  // member. The last check pins the shape of the document that members() relies on.
  void SetUp() override {
    SnapshotTest::SetUp();
    registerSnapDev();
    ASSERT_NE(vorn_registerComponent("Top", createTop, nullptr), nullptr);
    ASSERT_NE(vorn_createObject("Top", "top", nullptr), nullptr);
    ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
    Doc = parseFile(file());
    ASSERT_EQ(members(), json::array({"a-member"}));
  }

  // The outer data[0] is the one list that the property holds, and the inner data is the array of
  // member names. The result refers into Doc, so tests edit the document through it. The operator
  // [] adds keys that are absent, so a wrong path would yield null without an error; SetUp checks
  // the path once.
  json &members() {
    return Doc["objects"]["top"]["properties"]["objects"]["data"][0]["data"];
  }

  /// After the edited file: clearing takes the member, and the save makes
  /// it again.
  void expectTheSaveRestores() {
    // Uses file(), which still holds the unedited save, because the tests write their edits to
    // edited.json. If a-member outlived the clearing, the null check would catch it before the
    // restore tries to make it again.
    vorn_objsysClearObjects();
    EXPECT_EQ(vorn_objectForName("a-member"), nullptr);
    ASSERT_EQ(vorn_deserialiseJSON(file().c_str()), 0);
    EXPECT_NE(dev("a-member"), nullptr);
  }

  // The saved document in memory. Editing it has no effect on a restore until a test writes it to
  // a file.
  json Doc;
};

// A member list naming no object was once taken in place, the name read
// back as a null element: the member left its component's list, outlived
// the clearing of all objects and kept the system's own save from
// restoring.
TEST_F(ComponentSnapshotTest, AMemberListNamingNoObjectIsRefused) {
  members()[0] = "a-ghost";
  Dir.write("edited.json", Doc.dump(2));

  for (bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "full");
    // Taken in each round, before the restore. The same pointer afterwards means that the refusal
    // came before the objects were disposed, also in the full restore, which would have made a new
    // member.
    SnapDev *member = dev("a-member");
    testing::internal::CaptureStderr();
    EXPECT_EQ(inPlace ? vorn_inlineDeserialiseJSON(file("edited.json").c_str())
                      : vorn_deserialiseJSON(file("edited.json").c_str()),
              1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("top.objects: there is no object 'a-ghost'"),
              std::string::npos)
        << err;
    EXPECT_EQ(dev("a-member"), member);
  }
  expectTheSaveRestores();
}

// A member list that leaves a member out is taken: the member's owner is
// cleared when its component goes, and clearing all objects must take it
// all the same, or the save cannot make it again.
TEST_F(ComponentSnapshotTest, AMemberNoLongerListedGoesWithTheOthers) {
  // Null is how a list without elements is written, so this is a valid empty member list and the
  // restore returns 0. The object a-member still exists afterwards, but top no longer lists it.
  members() = nullptr;
  Dir.write("edited.json", Doc.dump(2));
  ASSERT_EQ(vorn_inlineDeserialiseJSON(file("edited.json").c_str()), 0);
  expectTheSaveRestores();
}

/// The saved document of the objects that a test of members edits: "top"
/// with "a-member", "other" with "b-member", the plain object "plain".
class ComponentMembersTest : public ComponentSnapshotTest {
protected:
  // The base class has already saved top alone. The file is written and read again once the other
  // objects exist, so that both file() and Doc describe all of them.
  void SetUp() override {
    ComponentSnapshotTest::SetUp();
    ASSERT_NE(vorn_registerComponent("Other", createOther, nullptr), nullptr);
    ASSERT_NE(vorn_createObject("Other", "other", nullptr), nullptr);
    ASSERT_NE(vorn_createObject("SnapDev", "plain", nullptr), nullptr);
    ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
    Doc = parseFile(file());
  }
  // Takes the document as a parameter, unlike members(), so the edits in the table of cases can
  // work on whichever document they are handed and need no access to the fixture.
  static json &listOf(json &doc, const char *component) {
    return doc["objects"][component]["properties"]["objects"]["data"][0]
              ["data"];
  }
  // The owner is saved as a name, in the first and only element of the object's Component
  // property.
  static json &ownerOf(json &doc, const char *object) {
    return doc["objects"][object]["properties"]["Component"]["data"][0];
  }
  // The cast holds for components only, and the name must exist: a plain object has no member list
  // at that place, and a null pointer would be read through.
  static uint32_t memberCount(const char *component) {
    return reinterpret_cast<vorn_Component *>(vorn_objectForName(component))
        ->Objects.Size;
  }
};

// A member list names only the component's own objects, once each, and an
// owner is a component; in place no object changes its owner. Anything
// else was once taken, the foreign object listed as a member (run, printed
// and disposed with the component) or a plain object made an owner.
TEST_F(ComponentMembersTest, AForeignMemberOrOwnerIsRefused) {
  struct Case {
    const char *What;
    std::function<void(json &)> Edit;
    const char *Error;
    // False where the refusal is expected in place only; the full restore of that row is then
    // skipped and nothing is claimed about it.
    bool FullToo;
  };
  // Each edit breaks one rule and the message names both sides. For "another's member listed",
  // top's list becomes a-member and b-member; b-member exists, but its owner is other, so the file
  // is refused although every name in it can be found.
  const Case cases[] = {
      {"a plain object listed",
       [](json &d) { listOf(d, "top").push_back("plain"); },
       "top.objects: 'plain' belongs to no component", true},
      {"another's member listed",
       [](json &d) { listOf(d, "top").push_back("b-member"); },
       "top.objects: 'b-member' belongs to 'other'", true},
      {"a member listed twice",
       [](json &d) { listOf(d, "top").push_back("a-member"); },
       "top.objects: 'a-member' is listed twice", true},
      {"a plain owner",
       [](json &d) { ownerOf(d, "a-member") = "plain"; },
       "a-member.Component: 'plain' is not a component", true},
      {"an owner changed",
       [](json &d) { ownerOf(d, "plain") = "top"; },
       "plain.Component: the object belongs to no component, the snapshot "
       "has 'top'",
       false},
  };
  const json saved = Doc;
  for (const Case &c : cases)
    for (bool inPlace : {true, false}) {
      if (!inPlace && !c.FullToo)
        continue;
      SCOPED_TRACE(std::string(c.What) + (inPlace ? ", in place" : ", full"));
      // Starts each round from the saved document again, so that the edits do not add up and a
      // message can come only from the current row.
      Doc = saved;
      c.Edit(Doc);
      Dir.write("edited.json", Doc.dump(2));
      SnapDev *member = dev("a-member");
      testing::internal::CaptureStderr();
      EXPECT_EQ(inPlace
                    ? vorn_inlineDeserialiseJSON(file("edited.json").c_str())
                    : vorn_deserialiseJSON(file("edited.json").c_str()),
                1);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(c.Error), std::string::npos) << err;
      EXPECT_EQ(dev("a-member"), member);
      EXPECT_EQ(memberCount("top"), 1u);
      EXPECT_EQ(vorn_objectForName("plain")->Component, nullptr);
      // Saves the live state and compares it with the first save as a whole, which covers more
      // than the three checks above: the refused file must have changed nothing that a save
      // records. It goes to now.json so that the first save stays untouched.
      ASSERT_EQ(vorn_serialiseJSON(file("now.json").c_str()), 0);
      EXPECT_EQ(parseFile(file("now.json")), saved);
    }
}

// The saved file itself restores both ways into exactly the saved state.
TEST_F(ComponentMembersTest, TheSavedMembersComeBackExactly) {
  // Both rounds are compared with this one copy. The in-place round runs first, so the full one
  // starts from a state already shown to equal it.
  const json saved = Doc;
  for (bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "full");
    ASSERT_EQ(inPlace ? vorn_inlineDeserialiseJSON(file().c_str())
                      : vorn_deserialiseJSON(file().c_str()),
              0);
    ASSERT_EQ(vorn_serialiseJSON(file("now.json").c_str()), 0);
    EXPECT_EQ(parseFile(file("now.json")), saved);
    EXPECT_EQ(memberCount("top"), 1u);
    EXPECT_EQ(memberCount("other"), 1u);
  }
}

//===----------------------------------------------------------------------===//
// Plug-ins
//===----------------------------------------------------------------------===//

TEST_F(SnapshotTest, PluginsAreRecordedAbsoluteAndLoadedAgain) {
  // Works on a copy of the library inside the temporary directory, so that it can be loaded by a
  // relative path and still be told apart by the place it was loaded from.
  std::string copy = Dir / "libVORNSnapPlugin.so";
  std::filesystem::copy_file(vorn::test::testDevLib(), copy);
  char here[PATH_MAX];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(Dir.path().c_str()), 0);
  int loaded = vorn_loadPlugin("./libVORNSnapPlugin.so");
  // The working directory is put back before the result of the load is checked. A failed check
  // returns at once and would otherwise leave the later tests running inside the temporary
  // directory.
  ASSERT_EQ(::chdir(here), 0);
  ASSERT_EQ(loaded, 0);
  ASSERT_NE(vorn_createObject("TestDev", "td", nullptr), nullptr);
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  json plugins = parseFile(file()).at("plugins");
  ASSERT_EQ(plugins.size(), 1u);
  std::string entry = plugins.at(0);
  EXPECT_EQ(entry.front(), '/');
  // Both paths are resolved before they are compared, since the temporary directory may itself be
  // reached through a link and the same file may then have two spellings.
  EXPECT_EQ(std::filesystem::canonical(entry),
            std::filesystem::canonical(copy));

  // Restoring with the plug-in loaded does not load it again.
  int inits = vorn::test::testDevInits();
  ASSERT_EQ(vorn_deserialiseJSON(file().c_str()), 0);
  EXPECT_EQ(vorn::test::testDevInits(), inits);

  // After a clear the classes are gone and the plug-in is forgotten: a
  // snapshot never opens a library by path, so the restore is refused
  // until the user loads it again.
  vorn_objsysClear();
  ASSERT_EQ(vorn_classForName("TestDev"), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_deserialiseJSON(file().c_str()), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the plug-in '" + entry + "' is named by a path"),
            std::string::npos)
      << err;
  EXPECT_EQ(vorn::test::testDevInits(), inits);
  EXPECT_EQ(vorn_objectForName("td"), nullptr);

  // Loading the recorded path by hand is what makes the file usable again. The initialiser has
  // then run once more, by this load; the restore after it adds no second run, hence inits + 1.
  ASSERT_EQ(vorn_loadPlugin(entry.c_str()), 0);
  ASSERT_EQ(vorn_deserialiseJSON(file().c_str()), 0);
  EXPECT_EQ(vorn::test::testDevInits(), inits + 1);
  EXPECT_NE(vorn_objectForName("td"), nullptr);
}

// A plug-in given by a bare name that cannot be loaded is logged, and the restore still returns 0,
// whereas an entry that is a path to a library not loaded refuses the file. Nothing in this
// snapshot needs the plug-in, so the objects come back as they were.
TEST_F(SnapshotTest, APluginThatCannotBeLoadedIsLoggedAndTheRestoreGoesOn) {
  makePair();
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  json doc = parseFile(file());
  doc["plugins"] = json::array({"NoSuchSnapshotPlugin"});
  Dir.write("edited.json", doc.dump());
  std::string before = fingerprints({"a", "b"});
  ASSERT_EQ(vorn_deserialiseJSON(file("edited.json").c_str()), 0);
  bool found = false;
  // Looks through every logged message, since others may stand before or after the expected one.
  for (const std::string &m : logged())
    found |= m == "could not load plugin 'NoSuchSnapshotPlugin'";
  EXPECT_TRUE(found);
  EXPECT_EQ(fingerprints({"a", "b"}), before);
}

//===----------------------------------------------------------------------===//
// Files a restore cannot use
//===----------------------------------------------------------------------===//

struct BadCase {
  const char *Name;
  // Receives a freshly parsed copy of a good snapshot to change. The rows whose text is not a
  // snapshot at all ignore it and return their own text.
  std::function<std::string(json &)> Make; // the file's text
  // A part of the expected error text. The return value is 1 for each kind of refusal, so the
  // message is what shows that the file failed for the reason the row is about.
  const char *Message;
};

// Applies the change and returns the text of the whole document, so that a row of a table can be
// written as one expression.
std::string edit(json &doc, const std::function<void(json &)> &change) {
  change(doc);
  return doc.dump(2);
}

// Gives a's property for editing. The operator [] creates a key that is absent, so a misspelt name
// would add a new property rather than change one.
json &prop(json &doc, const char *name) {
  return doc["objects"]["a"]["properties"][name];
}

// Wraps a vector of bytes in depth further vectors, each holding the one before as its only
// element: nested(0) is the plain vector, nested(2) a vector of vectors of vectors. json::array()
// is spelled out because braces around a single value can be taken as a copy of it.
std::string nested(int depth) {
  json node = {{"data", nullptr}, {"elemtype", "uint8_t"}, {"type", "vector"}};
  for (int i = 0; i < depth; ++i)
    node = {{"data", json::array({node})},
            {"elemtype", "vector"},
            {"type", "vector"}};
  return node.dump();
}

// Each row spoils one detail of a good file: its syntax, a required key, a type, a count, or a
// name that contradicts the living system. All have to be refused before the restore touches an
// object, which the same pointer, the creation count of 0 and the unchanged fingerprints show
// together.
TEST_F(SnapshotTest, AFileThatIsNotAUsableSnapshotChangesNothing) {
  makePair();
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  const std::string good = readWhole(file());
  const std::string before = fingerprints({"a", "b"});
  SnapDev *a = dev("a");

  const BadCase cases[] = {
      {"garbage", [](json &) { return std::string("this is not json"); },
       "parse_error.101"},
      {"truncated", [&](json &) { return good.substr(0, good.size() / 2); },
       "parse_error.101"},
      {"comment", [&](json &) { return "// note\n" + good; },
       "parse_error.101"},
      {"array", [](json &) { return std::string("[]"); },
       "cannot use at() with array"},
      {"no plugins",
       [](json &d) { return edit(d, [](json &j) { j.erase("plugins"); }); },
       "key 'plugins' not found id = 403"},
      {"no objects",
       [](json &d) { return edit(d, [](json &j) { j.erase("objects"); }); },
       "key 'objects' not found"},
      {"no className",
       [](json &d) {
         return edit(d, [](json &j) { j["objects"]["b"].erase("className"); });
       },
       "key 'className' not found"},
      {"no properties",
       [](json &d) {
         return edit(d, [](json &j) { j["objects"]["b"].erase("properties"); });
       },
       "key 'properties' not found"},
      {"no extra",
       [](json &d) {
         return edit(d, [](json &j) { j["objects"]["b"].erase("extra"); });
       },
       "key 'extra' not found"},
      {"no type",
       [](json &d) {
         return edit(d, [](json &j) { prop(j, "u32").erase("type"); });
       },
       "key 'type' not found"},
      {"no data",
       [](json &d) {
         return edit(d, [](json &j) { prop(j, "u32").erase("data"); });
       },
       "key 'data' not found"},
      {"no elemtype",
       [](json &d) {
         return edit(
             d, [](json &j) { prop(j, "bytes")["data"][0].erase("elemtype"); });
       },
       "key 'elemtype' not found"},
      {"no obj",
       [](json &d) {
         return edit(d,
                     [](json &j) { prop(j, "out")["data"][0].erase("obj"); });
       },
       "key 'obj' not found"},
      {"no iface",
       [](json &d) {
         return edit(
             d, [](json &j) { prop(j, "clients")["data"][1].erase("iface"); });
       },
       "key 'iface' not found"},
      {"no idx",
       [](json &d) {
         return edit(d, [](json &j) {
           prop(j, "dict")["data"][0]["ref"]["data"].erase("idx");
         });
       },
       "key 'idx' not found"},
      {"unknown type",
       [](json &d) {
         return edit(d, [](json &j) { prop(j, "u32")["type"] = "uint128_t"; });
       },
       "unknown type 'uint128_t'"},
      {"text for a number",
       [](json &d) {
         return edit(d, [](json &j) { prop(j, "u32")["data"] = {"x"}; });
       },
       "type must be number, but is string"},
      {"object for data",
       [](json &d) {
         // Braces around a pair that starts with a text make an object, {"k": 1}, while the braces
         // in the row before make an array with one text. The two rows therefore fail at different
         // levels, the container and the element.
         return edit(d, [](json &j) { prop(j, "u32")["data"] = {{"k", 1}}; });
       },
       "type must be array, but is object"},
      {"buffer byte",
       [](json &d) {
         return edit(d, [](json &j) {
           prop(j, "buf")["data"] = json::array({json::array({1, "x"})});
         });
       },
       "type must be number, but is string"},
      {"no elements",
       [](json &d) {
         // Null data is a valid form for some properties, such as a reference that is not
         // connected or an array without entries. A number property has a fixed count, here 1, and
         // null counts as 0 elements.
         return edit(d, [](json &j) { prop(j, "u32")["data"] = nullptr; });
       },
       "a.u32: the property has 1 elements, the snapshot has 0"},
      {"words left out",
       [](json &d) {
         return edit(d, [](json &j) { prop(j, "words")["data"] = nullptr; });
       },
       "a.words: the property has 3 elements, the snapshot has 0"},
      {"half a pair",
       [](json &d) {
         // In a property a 64-bit number is the pair of its high and low halves. With [1] the high
         // half is there and reading the low one at index 1 fails.
         return edit(d, [](json &j) { prop(j, "u64")["data"] = {1}; });
       },
       "array index 1 is out of range"},
      {"other kind",
       [](json &d) {
         // The number itself is left alone; a type of another width is enough for a refusal, as
         // the type in the file must be the registered one.
         return edit(d, [](json &j) { prop(j, "u32")["type"] = "uint16_t"; });
       },
       "a.u32: the property is of type 'uint32_t', the snapshot has "
       "'uint16_t'"},
      {"other class",
       [](json &d) {
         // The class is recorded twice, as className and as the Class property. The restore
         // compares the second with the object as well, so the two cannot drift apart in an edited
         // file.
         return edit(d, [](json &j) { prop(j, "Class")["data"] = {"Other"}; });
       },
       "is of class 'SnapDev', the snapshot has 'Other'"},
      {"other name",
       [](json &d) {
         return edit(d, [](json &j) { prop(j, "Name")["data"] = {"zz"}; });
       },
       "names the object 'zz'"},
      {"class object of another class",
       [](json &d) {
         // Class objects have entries too, and these are held to the same rule: the object SnapDev
         // is of class '@SnapDev' and nothing else.
         return edit(d, [](json &j) {
           j["objects"]["SnapDev"]["properties"]["Class"]["data"] = {"a"};
         });
       },
       "is of class '@SnapDev', the snapshot has 'a'"},
      {"dictionary node of another type",
       [](json &d) {
         // The inner dictionary is relabelled as a list. Its node has no element type, which a
         // list needs, so the check follows the type that the file states.
         return edit(d, [](json &j) {
           prop(j, "dict")["data"][0]["inner"]["type"] = "list";
         });
       },
       "key 'elemtype' not found"},
      {"vector of lists",
       [](json &d) {
         return edit(d, [](json &j) {
           prop(j, "bytes")["data"][0]["elemtype"] = "list";
         });
       },
       "a vector of 'list' elements cannot be restored"},
      {"nested too deeply",
       [](json &d) {
         return edit(d, [](json &j) {
           // 200 wrappings make 201 vectors inside each other, far beyond the limit of 64 named in
           // the message.
           prop(j, "bytes")["data"] = json::array({json::parse(nested(200))});
         });
       },
       "nested more than 64 levels deep"},
  };
  for (const BadCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // Parsed again for each row, so that the change of one row does not reach the next.
    json doc = json::parse(good);
    Dir.write("bad.json", c.Make(doc));
    createCount() = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(vorn_deserialiseJSON(file("bad.json").c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.Message), std::string::npos) << err;
    EXPECT_EQ(dev("a"), a);
    EXPECT_EQ(createCount(), 0);
    EXPECT_EQ(fingerprints({"a", "b"}), before);
  }
}

// Each kind with an element its readers cannot take, placed in each place
// an element can stand: a property node, a dictionary member, a vector and
// a list. The check before the restore refuses every one alike.
TEST_F(SnapshotTest, EveryKindIsCheckedInEveryPlace) {
  makePair();
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  const std::string good = readWhole(file());
  const std::string before = fingerprints({"a", "b"});

  const char *const notANumber = "type must be number, but is string";
  const char *const notAText = "type must be string, but is number";
  // A reference whose object name is a number. The other two keys are well formed, so the name is
  // what gets reported.
  const json badRef = {{"obj", 5}, {"iface", "x"}, {"idx", 0}};
  const json badBytes = json::array({"x"});
  const json badMembers = {{"k", {{"type", "uint8_t"}, {"data", "x"}}}};
  const json badVector = {
      {"type", "vector"}, {"elemtype", "uint8_t"}, {"data", {"x"}}};
  const json badList = {
      {"type", "list"}, {"elemtype", "uint8_t"}, {"data", {"x"}}};
  struct KindCase {
    const char *Type;
    json Bad; // the element, bare as a property holds it
    const char *Message;
    // Where the kind has no form, the refusal instead of Message.
    const char *InMember = nullptr;
    const char *InVector = nullptr;
    const char *InList = nullptr;
  };
  // Most rows expect one message in all four places. An array of references has a form as a
  // property only, and a list is refused inside a vector but accepted in the other places.
  const KindCase kinds[] = {
      {"intptr_t", "x", notANumber},
      {"uintptr_t", "x", notANumber},
      {"float", "x", notANumber},
      {"double", "x", notANumber},
      {"uint8_t", "x", notANumber},
      {"uint16_t", "x", notANumber},
      {"uint32_t", "x", notANumber},
      {"uint64_t", "x", notANumber},
      {"int8_t", "x", notANumber},
      {"int16_t", "x", notANumber},
      {"int32_t", "x", notANumber},
      {"int64_t", "x", notANumber},
      {"object", 5, notAText},
      {"iface", badRef, notAText},
      {"ifaceDynArr", badRef, notAText,
       "a dictionary member of type 'ifaceDynArr' cannot be restored",
       "a vector of 'ifaceDynArr' elements cannot be restored",
       "a list of 'ifaceDynArr' elements cannot be restored"},
      {"string", 5, notAText},
      {"buffer", badBytes, notANumber},
      {"dict", badMembers, notANumber},
      {"vector", badVector, notANumber},
      {"list", badList, notANumber, nullptr,
       "a vector of 'list' elements cannot be restored"},
  };

  for (const KindCase &k : kinds) {
    const std::string type = k.Type;
    // These kinds are written as a pair of halves, so elements() gives them the bad value as the
    // high half and 0 as the low one.
    const bool split = type == "intptr_t" || type == "uintptr_t" ||
                       type == "int64_t" || type == "uint64_t";
    // Outside a property a buffer or a dictionary is its own typed node.
    const json typed = type == "buffer" || type == "dict"
                           ? json{{"type", type}, {"data", k.Bad}}
                           : k.Bad;
    auto elements = [&](const json &element) {
      return split ? json::array({element, 0}) : json::array({element});
    };
    auto container = [&](const char *what) {
      return json{{"type", what}, {"elemtype", type}, {"data", elements(typed)}};
    };
    json member = {{"type", type}, {"data", split ? elements(typed) : typed}};
    // These four kinds are already nodes with a type of their own, so the member is that node
    // itself; wrapping it again would put a node inside a node.
    if (type == "buffer" || type == "dict" || type == "vector" ||
        type == "list")
      member = typed;

    const BadCase places[] = {
        {"property",
         [&](json &d) {
           return edit(d, [&](json &j) {
             // Replaces u32 by a node of another type. The expected message is still the one about
             // the element, so the element is checked as the type the node states before that type
             // is compared with the property's.
             prop(j, "u32") = {{"type", type}, {"data", elements(k.Bad)}};
           });
         },
         k.Message},
        {"dictionary member",
         [&](json &d) {
           return edit(d, [&](json &j) {
             prop(j, "dict")["data"] = json::array({{{"m", member}}});
           });
         },
         k.InMember ? k.InMember : k.Message},
        {"vector element",
         [&](json &d) {
           return edit(d, [&](json &j) {
             prop(j, "bytes")["data"] = json::array({container("vector")});
           });
         },
         k.InVector ? k.InVector : k.Message},
        {"list element",
         [&](json &d) {
           return edit(d, [&](json &j) {
             prop(j, "list")["data"] = json::array({container("list")});
           });
         },
         k.InList ? k.InList : k.Message},
    };
    for (const BadCase &c : places) {
      SCOPED_TRACE(type + " as " + c.Name);
      json doc = json::parse(good);
      Dir.write("bad.json", c.Make(doc));
      createCount() = 0;
      testing::internal::CaptureStderr();
      EXPECT_EQ(vorn_deserialiseJSON(file("bad.json").c_str()), 1);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(c.Message), std::string::npos) << err;
      EXPECT_EQ(createCount(), 0);
      EXPECT_EQ(fingerprints({"a", "b"}), before);
    }
  }
}

// A name of no object, or an interface its object lacks, inside a
// dictionary, a vector or a list, in properties and in model data, refuses
// the file in full and in place.
TEST_F(SnapshotTest, AReferenceInsideAValueToNothingChangesNothing) {
  makePair();
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  const std::string good = readWhole(file());
  const std::string before = fingerprints({"a", "b"});

  // Well formed in itself, so looking up the object is the step that fails.
  const json ghostRef = {{"obj", "ghost"}, {"iface", "sink"}, {"idx", 0}};
  auto sequence = [](const char *type, const char *elemType, json elements) {
    return json{{"type", type}, {"elemtype", elemType}, {"data", elements}};
  };
  auto member = [](const char *type, json data) {
    return json{{"m", {{"type", type}, {"data", data}}}};
  };
  const char *const noGhost = "there is no object 'ghost'";
  const BadCase cases[] = {
      {"object in a dictionary",
       [&](json &d) {
         return edit(d, [&](json &j) {
           prop(j, "dict")["data"] = json::array({member("object", "ghost")});
         });
       },
       noGhost},
      {"reference in a dictionary",
       [&](json &d) {
         return edit(d, [&](json &j) {
           prop(j, "dict")["data"] = json::array({member("iface", ghostRef)});
         });
       },
       noGhost},
      {"object in a vector",
       [&](json &d) {
         return edit(d, [&](json &j) {
           // The first name exists and the second does not, so checking the first element alone
           // would let the file through.
           prop(j, "bytes")["data"] = json::array(
               {sequence("vector", "object", {"b", "ghost"})});
         });
       },
       noGhost},
      {"object in a list",
       [&](json &d) {
         return edit(d, [&](json &j) {
           prop(j, "list")["data"] =
               json::array({sequence("list", "object", {"ghost"})});
         });
       },
       noGhost},
      {"interface its object lacks, in a vector",
       [&](json &d) {
         return edit(d, [&](json &j) {
           json ref = {{"obj", "b"}, {"iface", "nope"}, {"idx", 0}};
           prop(j, "bytes")["data"] =
               json::array({sequence("vector", "iface", {ref})});
         });
       },
       "a.bytes: 'b' has no interface 'nope'"},
      {"object in a dictionary in a vector",
       [&](json &d) {
         return edit(d, [&](json &j) {
           // As an element, a dictionary holds its members directly in data; as a property, it
           // stands inside an array.
           json dict = {{"type", "dict"}, {"data", member("object", "ghost")}};
           prop(j, "bytes")["data"] =
               json::array({sequence("vector", "dict", {dict})});
         });
       },
       noGhost},
      {"object in a vector in a dictionary",
       [&](json &d) {
         return edit(d, [&](json &j) {
           json inner = {{"m", sequence("vector", "object", {"ghost"})}};
           prop(j, "dict")["data"] = json::array({inner});
         });
       },
       noGhost},
      {"object in a vector of model data",
       [&](json &d) {
         return edit(d, [&](json &j) {
           // Model data lies under "extra" in the file, but the message names the place as
           // a.samples, in the same form as a property.
           j["objects"]["a"]["extra"]["samples"]["data"] =
               json::array({sequence("vector", "object", {"ghost"})});
         });
       },
       "a.samples: there is no object 'ghost'"},
  };
  for (const BadCase &c : cases)
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (inPlace ? ", in place" : ", full"));
      json doc = json::parse(good);
      Dir.write("bad.json", c.Make(doc));
      createCount() = 0;
      testing::internal::CaptureStderr();
      EXPECT_EQ(inPlace ? vorn_inlineDeserialiseJSON(file("bad.json").c_str())
                        : vorn_deserialiseJSON(file("bad.json").c_str()),
                1);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(c.Message), std::string::npos) << err;
      EXPECT_EQ(createCount(), 0);
      EXPECT_EQ(fingerprints({"a", "b"}), before);
    }
}

// A file that cannot be read gives -1, for an absent path, a directory and a null path alike; a
// file that is read but refused gives 1.
TEST_F(SnapshotTest, AMissingFileChangesNothing) {
  makePair();
  std::string before = fingerprints({"a", "b"});
  std::string missing = Dir / "missing.json";
  EXPECT_EQ(vorn_deserialiseJSON(missing.c_str()), -1);
  EXPECT_EQ(vorn_inlineDeserialiseJSON(missing.c_str()), -1);
  EXPECT_EQ(vorn_deserialiseJSON(Dir.path().c_str()), -1);
  EXPECT_EQ(vorn_deserialiseJSON(nullptr), -1);
  EXPECT_EQ(fingerprints({"a", "b"}), before);
}

struct ThrowerModel {
  vorn_Object Super;
};
void throwingDeserialise(void *, const char *, void *) {
  throw std::runtime_error("model failure");
}
// Only the restoring function is set. The save below still has to return 0 with the other entries
// null.
vorn_ObjectIface ThrowingObjectIface = {nullptr, throwingDeserialise, nullptr,
                                        nullptr, nullptr};

// The exception must not leave the restore call: it ends as the return value 1 and a message
// naming the file. The model's function runs during the restore itself, so nothing is claimed here
// about the state of the objects afterwards.
TEST_F(SnapshotTest, AFailureInsideAModelEndsTheRestoreWithOne) {
  vorn_Class *cls = vorn_registerClass(
      "Thrower",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return static_cast<vorn_Object *>(std::calloc(1, sizeof(ThrowerModel)));
      },
      [](void *obj) { std::free(obj); });
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ThrowingObjectIface, 0,
                    "");
  vorn_createObject("Thrower", "t", nullptr);
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_deserialiseJSON(file().c_str()), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("could not load the file '" + file() + "'"),
            std::string::npos)
      << err;
}

//===----------------------------------------------------------------------===//
// The trace switch, in child processes
//===----------------------------------------------------------------------===//

/// Runs \p body with standard error captured; 0 when every text of
/// \p wanted was printed. The child exits with it once its scopes are left
/// and its objects disposed, so that it leaves no files and no leaks.
int traceStatus(const std::function<void()> &body,
                const std::vector<std::string> &wanted) {
  // The capture ends before the texts are looked for, so the report of an absent one reaches the
  // real standard error. The texts are searched one by one, so their order in the output is not
  // checked.
  testing::internal::CaptureStderr();
  body();
  std::string err = testing::internal::GetCapturedStderr();
  for (const std::string &w : wanted)
    if (err.find(w) == std::string::npos) {
      std::fprintf(stderr, "missing '%s' in:\n%s", w.c_str(), err.c_str());
      return 1;
    }
  return 0;
}

/// Ends a child with \p status after disposing every object.
[[noreturn]] void exitChild(int status) {
  // std::exit does not run the destructors of local objects in its callers, which is why the tests
  // close the scope of their temporary directory first and keep the status outside it.
  vorn_objsysClearObjects();
  std::exit(status);
}

TEST(SnapshotTraceDeathTest, TheVariableTracesASave) {
  EXPECT_EXIT(
      {
        int status;
        {
          EnvScope debug("VORN_DEBUG_SNAPSHOTS", "");
          test::TempDir dir;
          vorn_objsysClear();
          registerSnapDev();
          vorn_createObject("SnapDev", "a", nullptr);
          std::string bad = dir / "no/such/dir/snap.json";
          status = traceStatus(
              [&] {
                vorn_serialiseJSON((dir / "snap.json").c_str());
                // The directory does not exist, so this save fails, and the trace has to report
                // that as well.
                vorn_serialiseJSON(bad.c_str());
              },
              {"serializing property a.u8\n\tclass name: SnapDev\n",
               "snapshot serialize: cannot open '" + bad + "' for writing\n"});
        }
        exitChild(status);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SnapshotTraceDeathTest, TheConfigurationKeyTracesRestoresAndLaterSaves) {
  EXPECT_EXIT(
      {
        int status;
        {
          // Only the child sees the setting: the parent's store may be
          // loaded already, and its switch must stay off.
          std::string home = std::getenv("HOME");
          std::filesystem::create_directories(home + "/.config/vorn");
          {
            std::ofstream config(home + "/.config/vorn/config.yaml");
            config << "snapshots:\n  json:\n    debug: true\n";
          }
          test::TempDir dir;
          std::string path = dir / "snap.json";
          vorn_objsysClear();
          registerSnapDev();
          vorn_createObject("SnapDev", "a", nullptr);
          // Saving first: the key does not turn the switch on for a save.
          testing::internal::CaptureStderr();
          vorn_serialiseJSON(path.c_str());
          if (!testing::internal::GetCapturedStderr().empty())
            exitChild(2);
          vorn_objsysClearObjects();
          status = traceStatus(
              [&] {
                // The order matters: the first restore is what turns the switch on from the
                // configuration, and the last save is traced only because the switch then stays
                // on. The save made before it printed nothing.
                vorn_deserialiseJSON(path.c_str());
                vorn_deserialiseJSON((dir / "missing").c_str());
                vorn_serialiseJSON(path.c_str());
              },
              {"snapshot deserialize: creating object a for class SnapDev\n",
               "snapshot deserialize: SnapDev exists and is ignored\n",
               "snapshot deserialize: restoring properties for a\n",
               "snapshot deserialize: a.u32\n",
               "snapshot deserialize: custom logic for a\n",
               "snapshot deserialize: cannot open '" + (dir / "missing") + "'",
               "serializing property a.u8\n"});
        }
        exitChild(status);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace snapshot_test

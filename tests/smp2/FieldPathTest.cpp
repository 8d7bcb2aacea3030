//===- FieldPathTest.cpp - Field paths, field values and field links ------===//

#include "Smp2Runtime/FieldPath.h"
#include "Smp2Runtime/PublishedModel.h"
#include "Smp2Runtime/TypeRegistry.h"

#include "Smp2TestSupport.h"

#include "Smp/Publication/ITypeRegistry.h"
#include "Smp/Publication/Uuids.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace Smp::Publication;
using namespace vorn::smp2::helper;

// Checks how a path text such as pos.v[1].x is parsed into a tree and followed through published
// fields to a type, a byte offset, an address or a value. The fixture registers types, publishes
// its own members under them, and the tests compare what a path yields with those same members. A
// path goes through parseFieldPath first, and the tree is then handed on together with its text.
// Console messages count as results too, so the tests capture them and compare the wording.
char *text(const char *s) { return const_cast<char *>(s); }

// The record a model would publish as "pos": y at 8, v an array of two
// points of x and y at 16.
struct Point {
  Smp::Int32 x;
  Smp::Int32 y;
};
struct Position {
  Smp::Float64 x;
  Smp::Int32 y;
  // Fills bytes 12 to 15, so that v starts at the 16 given to AddField. It is not registered as a
  // field.
  Smp::Int32 pad;
  Point v[2];
};

// Keys for the types registered in SetUp. They must differ from one another, because array types,
// structure fields and publications refer to a type by its key alone.
const Smp::Uuid PointUuid{0x100, 0, 0, {}};
const Smp::Uuid PointsUuid{0x101, 0, 0, {}};
const Smp::Uuid PositionUuid{0x102, 0, 0, {}};
const Smp::Uuid BufUuid{0x103, 0, 0, {}};
const Smp::Uuid NameUuid{0x104, 0, 0, {}};
const Smp::Uuid ModeUuid{0x105, 0, 0, {}};
const Smp::Uuid GridRowUuid{0x106, 0, 0, {}};
const Smp::Uuid GridUuid{0x107, 0, 0, {}};

class Smp2FieldPathTest : public ::testing::Test {
protected:
  // Types come first and publications last, since PublishField throws NotRegistered for a key the
  // registry does not hold. Within the types, an element type is registered before the array or
  // structure that refers to it.
  void SetUp() override {
    IStructureType *point =
        registry.AddStructureType(text("Point"), text(""), PointUuid);
    point->AddField(text("x"), text(""), Uuid_Int32, 0);
    point->AddField(text("y"), text(""), Uuid_Int32, 4);
    // The last two numbers are the element size and the count: 2 points of 8 bytes make the 16
    // bytes of Position::v.
    registry.AddArrayType(text("Points"), text(""), PointsUuid, PointUuid, 8,
                          2);
    IStructureType *position =
        registry.AddStructureType(text("Position"), text(""), PositionUuid);
    // The offsets repeat the C++ layout of Position by hand. A change to the struct must be made
    // here too, or paths lead to the wrong bytes.
    position->AddField(text("x"), text(""), Uuid_Float64, 0);
    position->AddField(text("y"), text(""), Uuid_Int32, 8);
    position->AddField(text("v"), text(""), PointsUuid, 16);
    registry.AddArrayType(text("Buf"), text(""), BufUuid, Uuid_UInt16, 2, 4);
    registry.AddArrayType(text("Name"), text(""), NameUuid, Uuid_Char8, 1, 6);
    IEnumerationType *modeType =
        registry.AddEnumerationType(text("Mode"), text(""), ModeUuid, 4);
    modeType->AddLiteral(text("Off"), text(""), 0);
    registry.AddArrayType(text("Row"), text(""), GridRowUuid, Uuid_Int8, 1, 3);
    // A two-dimensional array is an array of rows: 2 elements of type Row, each 3 bytes long.
    registry.AddArrayType(text("Grid"), text(""), GridUuid, GridRowUuid, 3, 2);

    Smp::IPublication &r = receiver;
    r.PublishField(text("pos"), text(""), &pos, PositionUuid);
    r.PublishField(text("buf"), text(""), buf, BufUuid);
    r.PublishField(text("name"), text(""), name, NameUuid);
    r.PublishField(text("mode"), text(""), &mode, ModeUuid);
    r.PublishField(text("grid"), text(""), grid, GridUuid);
    // Without a key, the field's type follows from the C++ type of the pointer.
    r.PublishField(text("count"), text(""), &count);
    r.PublishField(text("level"), text(""), &level);
    r.PublishField(text("flag"), text(""), &flag);
  }

  // What a path leads to. A null type means that it did not resolve, and the other members then
  // tell nothing.
  struct Resolved {
    const vorn::Type *type = nullptr;
    std::string field, member;
    size_t offset = 0;
  };
  // Skips the lookup when the text does not parse, so a bad path also comes back with a null type.
  Resolved resolve(const std::string &path) {
    Resolved result;
    FieldPathTree tree = parseFieldPath(path);
    if (tree)
      result.type =
          findFieldParameters(&receiver, tree.get(), path.c_str(), result.field,
                              result.member, result.offset);
    return result;
  }
  bool set(const std::string &path, const std::string &value) {
    FieldPathTree tree = parseFieldPath(path);
    return setFieldValue(&receiver, &model, tree.get(), value, path);
  }

  // Declared before receiver, which takes its address on construction and is destroyed before it.
  vorn::smp2::TypeRegistry registry;
  vorn::smp2::PublishedModel receiver{&registry};
  smp2test::TestModel model{"m"};
  Position pos{1.5, 2, 0, {{3, 4}, {5, 6}}};
  Smp::UInt16 buf[4] = {10, 11, 12, 13};
  char name[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  Smp::UInt32 mode = 0;
  Smp::Int8 grid[2][3] = {{1, 2, 3}, {4, 5, 6}};
  Smp::Int32 count = 7;
  Smp::Float32 level = 0.5f;
  Smp::Bool flag = false;
};

// Offsets count from the start of the published field. For pos.v[1].y that is 16 for v, 8 for one
// point and 4 for y, so 28; for grid[1, 2] it is one row of 3 plus 2, so 5. The member is the last
// name in the path, and stays buf when an index follows it.
TEST_F(Smp2FieldPathTest, PathsResolveToTypeOffsetAndMember) {
  struct Case {
    const char *path;
    uint64_t size; // 0: does not resolve
    size_t offset;
    const char *member;
    const char *message;
  } cases[] = {
      {"count", 4, 0, "count", ""},
      {"buf[3]", 2, 6, "buf", ""},
      {"buf[0x2]", 2, 4, "buf", ""},
      {"buf[4]", 0, 0, "", "Index is out of bounds \n"},
      {"pos.y", 4, 8, "y", ""},
      {"pos.z", 0, 0, "", "ERROR: field z can't be found \n"},
      {"pos.v[1].x", 4, 24, "x", ""},
      {"pos.v[1].y", 4, 28, "y", ""},
      {"pos.v[2].x", 0, 0, "", "Index is out of bounds \n"},
      {"pos.y[0]", 0, 0, "", "ERROR: field y can't be found \n"},
      {"pos.y.x", 0, 0, "", "ERROR: field x can't be found \n"},
      {"grid[1, 2]", 1, 5, "grid", ""},
      {"grid[1, 3]", 0, 0, "", "Index is out of bounds \n"},
      {"grid[2, 0]", 0, 0, "", "Index is out of bounds \n"},
      {"buf[count]", 0, 0, "", "Index is out of bounds \n"},
      {"count[0]", 0, 0, "", ""},
      {"missing", 0, 0, "", ""},
      {"missing.x", 0, 0, "", "Can't find field missing\n"},
      {"count.x", 0, 0, "", "ERROR: field x can't be found \n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    Resolved r;
    std::string printed =
        smp2test::captureConsole([&] { r = resolve(c.path); });
    EXPECT_EQ(c.message, printed);
    // For a path that fails, the message and the null type are the whole result; offset and member
    // are not compared.
    if (!c.size) {
      EXPECT_EQ(nullptr, r.type);
      continue;
    }
    // Stops the test here, as the next line goes through the pointer.
    ASSERT_NE(nullptr, r.type);
    EXPECT_EQ(c.size, r.type->getSize());
    EXPECT_EQ(c.offset, r.offset);
    EXPECT_EQ(c.member, r.member);
  }
}

// The address comes from what was published, not from the model passed along: the result points
// into the fixture's own pos, while model is a separate object.
TEST_F(Smp2FieldPathTest, AddressesStayInsideTheField) {
  size_t size = 0;
  FieldPathTree tree = parseFieldPath("pos.v[1].x");
  EXPECT_EQ(reinterpret_cast<char *>(&pos.v[1].x),
            getFieldPtr(&receiver, &model, tree.get(), "pos.v[1].x", size));
  EXPECT_EQ(4u, size);
  tree = parseFieldPath("buf[4]");
  // Captured just to keep the out-of-bounds message off the console; its wording is checked in the
  // path table.
  smp2test::captureConsole([&] {
    EXPECT_EQ(nullptr,
              getFieldPtr(&receiver, &model, tree.get(), "buf[4]", size));
  });
  // A good path still gives null when either the receiver or the model is null.
  tree = parseFieldPath("count");
  EXPECT_EQ(nullptr, getFieldPtr(nullptr, &model, tree.get(), "count", size));
  EXPECT_EQ(nullptr,
            getFieldPtr(&receiver, nullptr, tree.get(), "count", size));
}

TEST_F(Smp2FieldPathTest, ATreeOutlivesTheTextItWasParsedFrom) {
  size_t size = 0;
  auto text = std::make_unique<std::string>("pos.v[1].x");
  FieldPathTree tree = parseFieldPath(*text);
  // Overwritten before it is freed, so a tree that still pointed into the text would meet #
  // characters instead of names.
  text->assign(text->size(), '#');
  text.reset();
  EXPECT_EQ(reinterpret_cast<char *>(&pos.v[1].x),
            getFieldPtr(&receiver, &model, tree.get(), "pos.v[1].x", size));
  // Moving the tree must not disturb the links inside it, so the same path is followed again from
  // the new owner.
  FieldPathTree moved = std::move(tree);
  EXPECT_EQ(reinterpret_cast<char *>(&pos.v[1].x),
            getFieldPtr(&receiver, &model, moved.get(), "pos.v[1].x", size));
}

// The rows run in order on the same fields, and the checks after the loop see the sum of them. A
// refused row must therefore leave the earlier value: count is still 16 after abc, and flag still
// true after yes.
TEST_F(Smp2FieldPathTest, SettingValuesByPath) {
  struct Case {
    const char *path;
    const char *value;
    bool written;
    const char *message;
  } cases[] = {
      {"count", "0x10", true, ""},
      {"pos.v[1].y", "-3", true, ""},
      {"mode", "0x10", true, ""},
      {"level", "2.25", true, ""},
      {"flag", "TRUE", true, ""},
      {"flag", "yes", false, "New value has wrong format \n"},
      {"name", "xyz", true, ""},
      {"count", "abc", false, "New value has wrong format \n"},
      {"pos", "1", false,
       "Can set only simple type values, resType -> Position\n"},
      {"buf", "1", false,
       "Can set only simple type values, resType -> [UInt16; 4] \n"},
      {"buf[4]", "1", false, "Index is out of bounds \n"},
      {"nothing", "1", false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    bool written = false;
    std::string printed =
        smp2test::captureConsole([&] { written = set(c.path, c.value); });
    EXPECT_EQ(c.written, written);
    EXPECT_EQ(c.message, printed);
  }
  EXPECT_EQ(16, count);
  EXPECT_EQ(-3, pos.v[1].y);
  // The neighbour of the element written above, which must keep its first value.
  EXPECT_EQ(5, pos.v[1].x);
  // Off, with the value 0, is the one literal of Mode, yet 16 is stored: a number without a
  // literal is accepted.
  EXPECT_EQ(16u, mode);
  EXPECT_EQ(2.25f, level);
  EXPECT_TRUE(flag);
  // Three characters, no terminating zero; the rest stays.
  EXPECT_EQ(0, std::memcmp(name, "xyzdef", 6));
  // The last element, next to the refused index 4.
  EXPECT_EQ(13, buf[3]);
}

// Ten characters go into six elements: the first six are stored, the other four are dropped, and
// the call still reports success.
TEST_F(Smp2FieldPathTest, ACharArrayTakesNoMoreThanItsElements) {
  EXPECT_TRUE(set("name", "0123456789"));
  EXPECT_EQ(0, std::memcmp(name, "012345", 6));
  EXPECT_EQ(10, buf[0]);
}

TEST_F(Smp2FieldPathTest, ReadingValuesByPath) {
  FieldPathTree tree = parseFieldPath("pos.v[0].y");
  Smp::AnySimple value =
      getFieldValue(&receiver, &model, tree.get(), "pos.v[0].y");
  EXPECT_EQ(Smp::ST_Int32, value.type);
  EXPECT_EQ(4, value.value.int32Value);
  tree = parseFieldPath("pos.v");
  // An array has no simple value, so the read gives ST_None and prints why.
  std::string printed = smp2test::captureConsole([&] {
    EXPECT_EQ(Smp::ST_None,
              getFieldValue(&receiver, &model, tree.get(), "pos.v").type);
  });
  EXPECT_EQ("Can use only simple type values \n", printed);
}

TEST_F(Smp2FieldPathTest, PathOfAComponent) {
  smp2test::TestModel root("A", {"Models"});
  auto *child = new smp2test::TestModel("B");
  root.hold(0, child);
  // The container name Models does not appear in the path; the parts are the component names.
  EXPECT_EQ("/A/B", getPath(child));
  EXPECT_EQ("/A", getPath(&root));
}

} // namespace

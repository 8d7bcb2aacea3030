//===- ObjectHeaderTest.cpp - Object header, class record, accessors ------===//

#include "vorn/Object.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// These checks pin the record layout at compile time, so moving or resizing a field breaks the
// build and not just a test. UserData ends at 56 + 8 = 64, which leaves the last 8 of the 72 bytes
// for the flags.
static_assert(offsetof(vorn_Object, Class) == 0, "");
static_assert(offsetof(vorn_Object, Name) == 8, "");
static_assert(offsetof(vorn_Object, TimeSource) == 16, "");
static_assert(offsetof(vorn_Object, Component) == 24, "");
static_assert(offsetof(vorn_Object, LoggingFlags) == 32, "");
static_assert(offsetof(vorn_Object, WillDisposeNotification) == 40, "");
static_assert(offsetof(vorn_Object, DisposedNotification) == 48, "");
static_assert(offsetof(vorn_Object, UserData) == 56, "");
static_assert(sizeof(vorn_Object) == 72, "");
static_assert(offsetof(vorn_Class, Super) == 0, "");
// Impl starts at 72, exactly the size of the embedded object header, so a class record can be used
// wherever an object is expected.
static_assert(offsetof(vorn_Class, Impl) == 72, "");
static_assert(offsetof(vorn_Class, VTable) == 80, "");
static_assert(offsetof(vorn_Class, Create) == 88, "");
static_assert(offsetof(vorn_Class, Dispose) == 96, "");
static_assert(offsetof(vorn_Class, LoggingCategories) == 104, "");
static_assert(sizeof(vorn_Class) == 360, "");
static_assert(sizeof(vorn_CreateArg) == 40, "");
static_assert(offsetof(vorn_CreateArg, Val) == 8, "");

namespace {

// Bit-fields have no address, so the word is copied out of the record's bytes at offset 64. memcpy
// also avoids reading the record through a pointer of an unrelated type.
uint64_t flagWord(const vorn_Object &Obj) {
  uint64_t Word;
  std::memcpy(&Word, reinterpret_cast<const unsigned char *>(&Obj) + 64,
              sizeof(Word));
  return Word;
}

TEST(ObjectHeaderTest, FlagsAreBitsOfTheLastWordLowestFirst) {
  struct Case {
    const char *Name;
    void (*Set)(vorn_Object &);
    unsigned Bit;
  };
  const Case Cases[] = {
      {"IsClassObject", [](vorn_Object &O) { O.IsClassObject = 1; }, 0},
      {"IsCheckpointable", [](vorn_Object &O) { O.IsCheckpointable = 1; }, 1},
      {"IsTimeSource", [](vorn_Object &O) { O.IsTimeSource = 1; }, 2},
      {"TraceMemoryReads", [](vorn_Object &O) { O.TraceMemoryReads = 1; }, 3},
      {"TraceMemoryWrites", [](vorn_Object &O) { O.TraceMemoryWrites = 1; }, 4},
      {"BreakOnMemoryRead", [](vorn_Object &O) { O.BreakOnMemoryRead = 1; }, 5},
      {"BreakOnMemoryWrite", [](vorn_Object &O) { O.BreakOnMemoryWrite = 1; },
       6},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    vorn_Object Obj;
    // Starting from zero, the whole word must equal a single bit afterwards: setting IsTimeSource,
    // bit 2, gives exactly 4. A flag that shared or shifted its neighbour's place would show up.
    std::memset(&Obj, 0, sizeof(Obj));
    C.Set(Obj);
    EXPECT_EQ(flagWord(Obj), UINT64_C(1) << C.Bit);
  }

  // The unnamed bits belong to the word too: setting every named flag of an
  // all-ones header leaves them alone.
  vorn_Object Obj;
  std::memset(&Obj, 0xFF, sizeof(Obj));
  Obj.IsClassObject = 0;
  EXPECT_EQ(flagWord(Obj), ~UINT64_C(1));
}

/// A class record made by hand, as the registry would fill it in.
struct FakeClass {
  // Both records hold pointers into this very structure, to Meta and to the name arrays. A copy
  // would still point into the one it was made from, so use it in place. The arrays include the
  // terminator: 7 letters of Counter plus one make 8.
  vorn_Class Meta;
  vorn_Class Cls;
  char MetaName[11] = "@MetaClass";
  char ClassName[8] = "Counter";

  FakeClass() {
    std::memset(&Meta, 0, sizeof(Meta));
    std::memset(&Cls, 0, sizeof(Cls));
    // The meta class is its own class, which ends the chain.
    Meta.Super.Class = &Meta;
    Meta.Super.Name = MetaName;
    Meta.Super.IsClassObject = 1;
    Cls.Super.Class = &Meta;
    Cls.Super.Name = ClassName;
    Cls.Super.IsClassObject = 1;
  }
};

TEST(ObjectHeaderTest, NamesAndClasses) {
  FakeClass FC;
  char ObjName[] = "counter0";
  vorn_Object Obj;
  std::memset(&Obj, 0, sizeof(Obj));
  Obj.Class = &FC.Cls;
  Obj.Name = ObjName;

  // Asking a null object for its name is allowed and gives null, unlike asking for its class,
  // which ends the process.
  EXPECT_EQ(vorn_nameForObject(nullptr), nullptr);
  EXPECT_STREQ(vorn_nameForObject(&Obj), "counter0");
  EXPECT_EQ(vorn_classForObject(&Obj), &FC.Cls);
  EXPECT_STREQ(vorn_nameForClass(vorn_classForObject(&Obj)), "Counter");
  // The class object is an object whose name is the class name.
  EXPECT_STREQ(vorn_nameForObject(&FC.Cls.Super), "Counter");
  EXPECT_EQ(vorn_classForObject(&FC.Cls.Super), &FC.Meta);
  EXPECT_STREQ(vorn_nameForClass(&FC.Meta), "@MetaClass");
}

TEST(ObjectHeaderTest, NestedHeaderIsAnObject) {
  // A record that starts with a time-source-like header, which itself starts
  // with the object header.
  struct TimeSourceLike {
    vorn_Object Super;
    void *Parent;
    uint64_t Frequency;
  };
  struct Model {
    TimeSourceLike Ts;
    uint32_t Counter;
  };
  FakeClass FC;
  char Name[] = "clock0";
  Model M;
  std::memset(&M, 0, sizeof(M));
  M.Ts.Super.Class = &FC.Cls;
  M.Ts.Super.Name = Name;

  // A pointer to a structure also points to its first member. Here that holds twice, from Model to
  // its time source part and from there to the object header.
  vorn_Object *Obj = reinterpret_cast<vorn_Object *>(&M);
  EXPECT_STREQ(vorn_nameForObject(Obj), "clock0");
  EXPECT_EQ(vorn_classForObject(Obj), &FC.Cls);
}

// Each statement runs in a child process that has to die with the given text on stderr, so the
// test program itself carries on.
TEST(ObjectHeaderDeathTest, NullRecordsAreMisuse) {
  EXPECT_DEATH(vorn_classForObject(nullptr), "null object");
  EXPECT_DEATH(vorn_nameForClass(nullptr), "null class");
}

} // namespace

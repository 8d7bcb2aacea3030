//===- InterfacesTest.cpp - Publishing, lookups, ports and arrays ---------===//

#include "InterfaceTestSupport.h"

#include "vorn/Support/Interface.h"
#include "vorn/Support/InterfaceRegistry.h"
#include "vorn/Support/NewObjectSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::test;

namespace {

// Checks how a class publishes interface records and how they are found by name and traced back
// from their address, and also covers ports, growable reference arrays and operation-described
// types. The fixture registers "TestDev" in a freshly emptied object system and creates "dev0"
// from it. Tests then publish more on Cls and look the results up through Dev, so additions made
// after the object exists must be visible to it. Records are compared by address. The plain TEST
// cases run without the fixture, so nothing clears the object system or collects the log around
// them.
class InterfacesTest : public ObjsysTest {
protected:
  void SetUp() override {
    // The base clears the object system, so it has to run before the registration below, which it
    // would otherwise wipe out. It also starts the log collection, so a message caused by
    // registering "TestDev" would count in the tests that expect an empty log.
    ObjsysTest::SetUp();
    Cls = registerTestDev();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use Cls and Dev
    // without checking them for null.
    ASSERT_NE(Cls, nullptr);
    Dev = vorn_createObject("TestDev", "dev0", nullptr);
    ASSERT_NE(Dev, nullptr);
  }

  // The tests don't release either pointer; the base TearDown clears the object system after each
  // of them.
  vorn_Class *Cls = nullptr;
  vorn_Object *Dev = nullptr;
};

//===----------------------------------------------------------------------===//
// Lookups by name
//===----------------------------------------------------------------------===//

TEST_F(InterfacesTest, IndexedNamesSelectTheElement) {
  struct Case {
    const char *Name;
    // The index argument passed beside the name, which may carry an index of its own in brackets.
    int Index;
    // Null means that both lookup functions have to fail.
    void *Expected;
  };
  // "lines" was published with two records, so 0 and 1 are its valid indices, while the single
  // record "irqIn" has just index 0. The index 99999999999 does not fit in 32 bits and has to fail
  // like any other index out of range.
  const Case cases[] = {
      {"irqIn", 0, &IrqIn},
      {"irqIn[0]", 0, &IrqIn},
      {"irqIn", 1, nullptr},
      {"lines", 0, &Lines[0]},
      {"lines", 1, &Lines[1]},
      {"lines[1]", 0, &Lines[1]},
      // The bracket index beats the argument.
      {"lines[0]", 1, &Lines[0]},
      {"lines[1]", 5, &Lines[1]},
      // A negative argument counts as 0.
      {"lines", -3, &Lines[0]},
      {"lines", 2, nullptr},
      {"lines[2]", 0, nullptr},
      {"lines[-1]", 0, nullptr},
      {"lines[x]", 0, nullptr},
      {"lines[99999999999]", 0, nullptr},
      {"line", 0, nullptr},
      {"", 0, nullptr},
      {nullptr, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.Name ? c.Name : "(null)") << " index " << c.Index);
    EXPECT_EQ(vorn_getInterface(Dev, c.Name, c.Index), c.Expected);
    vorn_IfaceRef ref = vorn_getInterfaceRef(Dev, c.Name, c.Index);
    EXPECT_EQ(ref.Iface, c.Expected);
    // A failed lookup clears the object as well, so a caller never gets an object paired with a
    // null interface.
    EXPECT_EQ(ref.Obj, c.Expected ? Dev : nullptr);
  }
  // Malformed names are failures, not reports.
  EXPECT_TRUE(takeMessages().empty());
}

TEST_F(InterfacesTest, NullObjectFindsNothing) {
  EXPECT_EQ(vorn_getInterface(nullptr, "irqIn", 0), nullptr);
  vorn_IfaceRef ref = vorn_getInterfaceRef(nullptr, "irqIn", 0);
  EXPECT_EQ(ref.Obj, nullptr);
  EXPECT_EQ(ref.Iface, nullptr);
}

TEST_F(InterfacesTest, ClassObjectsHaveTheirMetaClassInterfaces) {
  // The class object's class is its meta class, which publishes nothing.
  EXPECT_EQ(vorn_getInterface(&Cls->Super, "irqIn", 0), nullptr);
}

//===----------------------------------------------------------------------===//
// Publishing and the way back from a record
//===----------------------------------------------------------------------===//

TEST_F(InterfacesTest, RecordsLeadBackToNameIndexAndType) {
  // One record address with the name, index and type name that must come back for it. An unknown
  // or null record gives null names and the index -1.
  struct Case {
    const void *Record;
    const char *Name;
    int Index;
    const char *TypeName;
  };
  // A real record that no class publishes, so its address is valid but must not be found.
  static IrqOps Stranger;
  const Case cases[] = {
      {&IrqIn, "irqIn", 0, "IrqIface"},    {&Lines[0], "lines", 0, "IrqIface"},
      {&Lines[1], "lines", 1, "IrqIface"}, {&BusIn, "busIn", 0, "BusIface"},
      {&Stranger, nullptr, -1, nullptr},   {nullptr, nullptr, -1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name ? c.Name : "(none)");
    const char *name = vorn_getInterfaceName(Dev, c.Record);
    // Two functions answer the same question, and both are held to the same expected name.
    const char *sameName = vorn_nameForInterface(Dev, c.Record);
    const char *typeName = vorn_typenameForInterface(Dev, c.Record);
    // Null is turned into the text "(null)" first, because a std::string must not be built from a
    // null pointer and a mismatch then prints readably.
    EXPECT_EQ(name ? std::string(name) : "(null)",
              c.Name ? std::string(c.Name) : "(null)");
    EXPECT_EQ(sameName ? std::string(sameName) : "(null)",
              c.Name ? std::string(c.Name) : "(null)");
    EXPECT_EQ(typeName ? std::string(typeName) : "(null)",
              c.TypeName ? std::string(c.TypeName) : "(null)");
    EXPECT_EQ(vorn_indexForInterface(Dev, c.Record), c.Index);
  }
  EXPECT_EQ(vorn_nameForInterface(nullptr, &IrqIn), nullptr);
  EXPECT_EQ(vorn_getInterfaceName(nullptr, &IrqIn), nullptr);
}

TEST_F(InterfacesTest, FirstPublicationOfANameOrRecordStays) {
  // Static because the class hands out the record's own address, so the record has to outlive the
  // test body until TearDown has cleared the object system.
  static IrqOps Other;
  // Same name again: the first record stays.
  vorn_addInterface(Cls, "irqIn", "IrqIface", &Other, 0, "");
  EXPECT_EQ(vorn_getInterface(Dev, "irqIn", 0), &IrqIn);
  // The refused record leaves no trace in the way back either.
  EXPECT_EQ(vorn_nameForInterface(Dev, &Other), nullptr);
  // Same record under a second name: both names find it, the way back
  // names the first.
  vorn_addInterface(Cls, "zAlias", "IrqIface", &IrqIn, 0, "");
  EXPECT_EQ(vorn_getInterface(Dev, "zAlias", 0), &IrqIn);
  EXPECT_STREQ(vorn_nameForInterface(Dev, &IrqIn), "irqIn");
  vorn_addInterface(Cls, "aAlias", "IrqIface", &IrqIn, 0, "");
  // "zAlias" sorts after "irqIn" and "aAlias" before it. Testing both shows that the answer
  // depends on which name came first in time, not on name order.
  EXPECT_STREQ(vorn_nameForInterface(Dev, &IrqIn), "irqIn");
}

TEST_F(InterfacesTest, ArrayOfZeroRecordsIsRefused) {
  // C++ has no arrays of length zero, so there is one element here and the count passed below is
  // 0.
  static IrqOps None[1];
  vorn_addInterfaceArray(Cls, "empty", "IrqIface", &None[0], 0, sizeof(IrqOps),
                         "");
  EXPECT_EQ(vorn_getInterface(Dev, "empty", 0), nullptr);
  EXPECT_FALSE(vorn_objectHasIface(Dev, "empty"));
  // The refusal is reported once, unlike a failed lookup, which stays silent.
  EXPECT_EQ(takeMessages().size(), 1u);
}

TEST_F(InterfacesTest, ForeachVisitsInNameOrder) {
  std::vector<std::string> names;
  // The callback is a plain function pointer, so the lambda cannot capture anything and gets the
  // vector through the user argument.
  vorn_foreachInterface(
      Cls,
      [](vorn_Class *, const char *name, void *arg) {
        static_cast<std::vector<std::string> *>(arg)->push_back(name);
      },
      &names);
  // registerTestDev publishes "irqIn", "lines" and "busIn" in that order, so the sorted result
  // differs from the order of publication. The array "lines" is visited once, not once per record.
  EXPECT_EQ(names, (std::vector<std::string>{"busIn", "irqIn", "lines"}));
}

TEST_F(InterfacesTest, PublicationsShareOneTypePerTypeName) {
  // Gives access to the class's internal tables, which the C functions don't expose.
  NativeClass *cls = NativeClass::of(Cls);
  const Interface *irq = cls->findInterface("irqIn");
  const Interface *lines = cls->findInterface("lines");
  ASSERT_TRUE(irq && lines);
  // Compares pointers: two publications under "IrqIface" must share one type object, not hold two
  // equal ones.
  EXPECT_EQ(irq->Type, lines->Type);
  EXPECT_EQ(irq->Type, getTypeSys().getIfaceType("IrqIface"));
  EXPECT_NE(irq->Type, cls->findInterface("busIn")->Type);
}

TEST_F(InterfacesTest, ReferencesBindOnlyTypesPublishedBefore) {
  NativeClass *cls = NativeClass::of(Cls);
  // Declared after "irqIn" made the type.
  EXPECT_EQ(cls->findProperty("irq")->IfaceType,
            getTypeSys().getIfaceType("IrqIface"));
  EXPECT_TRUE(cls->findProperty("irq")->isIfaceRef());
  // "clients" stores references too, but as a growable array, which does not count as a reference
  // property.
  EXPECT_FALSE(cls->findProperty("clients")->isIfaceRef());

  // No record of "LaterIface" has been published yet, so the property starts unbound. Sharing the
  // offset of "out" does no harm because no value is stored through "early".
  vorn_addInterfaceReference(Cls, "early", offsetof(TestDev, Out), "LaterIface",
                             1, 0, nullptr, nullptr, "");
  EXPECT_EQ(cls->findProperty("early")->IfaceType, nullptr);
  static IrqOps Later;
  vorn_addInterface(Cls, "laterIn", "LaterIface", &Later, 0, "");
  // With the type now published, this call binds the property that was declared too early.
  vorn_requireInterface(Cls, "early", "LaterIface");
  EXPECT_EQ(cls->findProperty("early")->IfaceType,
            getTypeSys().getIfaceType("LaterIface"));
  // Nothing to bind to: no change, no report.
  vorn_requireInterface(Cls, "absent", "LaterIface");
  // Here the property exists but the type name is unknown, the reverse of the call above.
  vorn_requireInterface(Cls, "counter", "NobodysIface");
  EXPECT_EQ(cls->findProperty("counter")->IfaceType, nullptr);
  EXPECT_TRUE(takeMessages().empty());
}

TEST_F(InterfacesTest, PseudoReferencesHaveNoStorage) {
  vorn_addPseudoInterfaceReference(Cls, "virt", "IrqIface", 2, 0, writeWatched,
                                   readWatched, nullptr, nullptr, "");
  // The declaration passes no offset; the writer and reader functions stand in for storage. Type,
  // length and interface binding are still reported as for a stored reference.
  EXPECT_TRUE(vorn_isPseudoProperty(Dev, "virt"));
  EXPECT_EQ(vorn_getPropType(Dev, "virt"), voTY_IfaceRef);
  EXPECT_EQ(vorn_getPropLength(Dev, "virt"), 2);
  EXPECT_EQ(NativeClass::of(Cls)->findProperty("virt")->IfaceType,
            getTypeSys().getIfaceType("IrqIface"));
}

TEST_F(InterfacesTest, ClassCountsItsInterfaces) {
  EXPECT_TRUE(vorn_objectHasIface(Dev, "irqIn"));
  EXPECT_TRUE(vorn_objectHasIface(Dev, "lines"));
  // This check takes the bare name, although vorn_getInterface accepts "lines[0]".
  EXPECT_FALSE(vorn_objectHasIface(Dev, "lines[0]"));
  // "irq" is a reference property of the class, not an interface it publishes.
  EXPECT_FALSE(vorn_objectHasIface(Dev, "irq"));
}

//===----------------------------------------------------------------------===//
// The object system's own lookups
//===----------------------------------------------------------------------===//

struct Heard {
  void *Obj = nullptr;
  int Calls = 0;
};
Heard TimeSourceHeard;

TEST_F(InterfacesTest, SettingTheTimeSourceTellsTheModel) {
  static vorn_ObjectIface Ops = {};
  Ops.timeSourceSet = [](void *obj) {
    TimeSourceHeard.Obj = obj;
    ++TimeSourceHeard.Calls;
  };
  // Starts the count at zero even if the test runs more than once in the same process.
  TimeSourceHeard = Heard();
  vorn_addInterface(Cls, "ObjectIface", "ObjectIface", &Ops, 0, "");
  // The test needs just a distinct non-null address to compare, so the record itself serves as the
  // time source.
  vorn_TimeSource *source = reinterpret_cast<vorn_TimeSource *>(&Ops);
  vorn_setTimeSource(Dev, source);
  EXPECT_EQ(Dev->TimeSource, source);
  EXPECT_EQ(TimeSourceHeard.Calls, 1);
  EXPECT_EQ(TimeSourceHeard.Obj, Dev);

  // A null slot is not called.
  Ops.timeSourceSet = nullptr;
  vorn_setTimeSource(Dev, nullptr);
  // The new source is stored even when the model has no function to be told with.
  EXPECT_EQ(Dev->TimeSource, nullptr);
  EXPECT_EQ(TimeSourceHeard.Calls, 1);
}

TEST_F(InterfacesTest, RegisterAndDebuggerInterfacesListTheObjects) {
  // Plain integers serve as records, since the listing depends on the published names and not on
  // what a record contains.
  static int Regs, Debug;
  vorn_Class *withRegs =
      vorn_registerClass("IfTestRegs", createTestDev, disposeTestDev);
  vorn_addInterface(withRegs, "RegisterIface", "RegisterIface", &Regs, 0, "");
  vorn_addInterface(withRegs, "DebuggerAttachIface", "DebuggerAttachIface",
                    &Debug, 0, "");
  vorn_Object *plain = Dev;
  vorn_Object *regs = vorn_createObject("IfTestRegs", "regs0", nullptr);
  ASSERT_NE(regs, nullptr);
  // "dev0" exists as well but its class publishes neither interface, so it must not appear.
  EXPECT_EQ(getAllObjectsWithRegisters(), std::vector<vorn_Object *>{regs});
  EXPECT_EQ(getAllObjectsWithDebuggerAttachIface(),
            std::vector<vorn_Object *>{regs});
  // Disposing takes the object out of both lists and leaves "dev0" registered.
  vorn_disposeObject(regs);
  EXPECT_TRUE(getAllObjectsWithRegisters().empty());
  EXPECT_TRUE(getAllObjectsWithDebuggerAttachIface().empty());
  EXPECT_EQ(vorn_objectForName("dev0"), plain);
}

TEST(InterfacesDeathTest, ObjectWithoutClassRecordStops) {
  // Zero-filled, so its class pointer is null. The death test runs the call in a child process,
  // and the stop does not end this one.
  vorn_Object orphan = {};
  EXPECT_DEATH(vorn_getInterfaceName(&orphan, &IrqIn),
               "class object not set for object");
}

//===----------------------------------------------------------------------===//
// Ports
//===----------------------------------------------------------------------===//

TEST_F(InterfacesTest, PortsPairReferencePropertiesWithInterfaces) {
  struct Case {
    const char *What;
    vorn_Class *Cls;
    const char *Prop;
    const char *Iface;
    // The return value of vorn_addPort: 1 when the port was made, 0 when it was refused.
    int Made;
  };
  // The order matters: "out" has to claim "busIn" before "bus" does for the checks after the loop.
  // "out" is declared for "IrqIface" and "busIn" is a "BusIface", so the interface types need not
  // match. "refs" is refused because its property type is a vector, even though its elements are
  // references.
  const Case cases[] = {
      {"reference and interface", Cls, "out", "busIn", 1},
      {"reference array", Cls, "clients", "lines", 1},
      {"fixed reference array", Cls, "bus", "busIn", 1},
      {"property missing", Cls, "nothing", "irqIn", 0},
      {"interface missing", Cls, "out", "nothing", 0},
      {"property not a reference", Cls, "counter", "irqIn", 0},
      {"vector of references", Cls, "refs", "irqIn", 0},
      {"null names", Cls, nullptr, nullptr, 0},
      {"null class", nullptr, "out", "irqIn", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(vorn_addPort(c.Cls, c.Prop, c.Iface, "doc"), c.Made);
  }

  NativeClass *cls = NativeClass::of(Cls);
  Property *irq = cls->findProperty("irq");
  Interface *irqIn = cls->findInterface("irqIn");
  // registerTestDev already made this port, and it must be reachable from either side.
  EXPECT_EQ(cls->getPortIface(irq), irqIn);
  EXPECT_EQ(cls->getPortProp(irqIn), irq);
  EXPECT_EQ(cls->getPortIface(cls->findProperty("counter")), nullptr);
  // "bus" came second for "busIn": the interface keeps pairing with "out",
  // while "bus" still finds its interface.
  EXPECT_EQ(cls->getPortProp(cls->findInterface("busIn")),
            cls->findProperty("out"));
  EXPECT_EQ(cls->getPortIface(cls->findProperty("bus")),
            cls->findInterface("busIn"));
  // The documentation text is kept under the property, not under the interface.
  EXPECT_EQ(cls->PortDocs.at(irq), "interrupt port");
}

//===----------------------------------------------------------------------===//
// Growable reference arrays
//===----------------------------------------------------------------------===//

TEST(IfaceRefArrayTest, AllocGivesAtLeastFourPlaces) {
  const uint32_t asked[] = {0, 1, 3, 4, 5, 100};
  // The room expected for the request at the same position. Four is a minimum and not a step:
  // asking for 3 gives 4, but asking for 5 gives exactly 5.
  const uint32_t room[] = {4, 4, 4, 4, 5, 100};
  for (size_t i = 0; i < sizeof(asked) / sizeof(asked[0]); ++i) {
    SCOPED_TRACE(asked[i]);
    vorn_IfaceRefArray arr = vorn_ifaceRefArrayAlloc(asked[i]);
    EXPECT_EQ(arr.Size, 0u);
    EXPECT_EQ(arr.Reserved, room[i]);
    EXPECT_NE(arr.Ifaces, nullptr);
    vorn_ifaceRefArrayDispose(&arr);
    // Dispose resets all three members, which leaves the same state as a zero-filled array.
    EXPECT_EQ(arr.Size, 0u);
    EXPECT_EQ(arr.Reserved, 0u);
    EXPECT_EQ(arr.Ifaces, nullptr);
  }
}

TEST(IfaceRefArrayTest, GrowsByDoublingAndKeepsOrder) {
  vorn_Object objs[9] = {};
  // Left uninitialized on purpose, as their addresses are stored but their values are not read.
  int records[9];
  vorn_IfaceRefArray arr = vorn_ifaceRefArrayAlloc(0);
  std::vector<uint32_t> rooms;
  for (int i = 0; i < 9; ++i) {
    // Alternates the two push functions to show that they can be mixed on one array with the same
    // effect.
    if (i % 2)
      vorn_ifaceRefArrayPush(&arr, &objs[i], &records[i]);
    else
      vorn_ifaceRefArrayPush2(&arr, &objs[i], &records[i]);
    rooms.push_back(arr.Reserved);
  }
  // The room after each push. The first four fit in 4 places, the fifth finds them full and
  // doubles to 8, and the ninth doubles to 16.
  EXPECT_EQ(rooms, (std::vector<uint32_t>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
  ASSERT_EQ(vorn_ifaceRefArraySize(&arr), 9u);
  for (uint32_t i = 0; i < 9; ++i) {
    vorn_IfaceRef ref = vorn_ifaceRefArrayGet(&arr, i);
    EXPECT_EQ(ref.Obj, &objs[i]) << i;
    EXPECT_EQ(ref.Iface, &records[i]) << i;
  }
  vorn_ifaceRefArrayDispose(&arr);
}

TEST(IfaceRefArrayTest, ArraysWithoutRoomGrowToFour) {
  vorn_Object a = {}, b = {};
  // The array's state before one push, then the room and size expected after it.
  struct Case {
    const char *What;
    uint32_t Size;
    uint32_t Reserved;
    bool WithStorage;
    uint32_t RoomAfter;
    uint32_t SizeAfter;
  };
  // Doubling a room of 1 would give 2, so the minimum of 4 applies. A size of 3 with room for 1 is
  // cut to the one element that can exist, and the push makes it 2. Without storage the old size
  // of 2 counts for nothing, so the push yields size 1.
  const Case cases[] = {
      {"disposed or zero-filled", 0, 0, false, 4, 1},
      {"room of one, full", 1, 1, true, 4, 2},
      {"size past its room", 3, 1, true, 4, 2},
      {"lost storage", 2, 8, false, 4, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    vorn_IfaceRefArray arr = {c.Size, c.Reserved, nullptr};
    if (c.WithStorage) {
      // Taken from the heap because the push has to grow the block and the dispose has to release
      // it, which a local array would not allow.
      arr.Ifaces = static_cast<vorn_IfaceRef *>(
          std::malloc(c.Reserved * sizeof(vorn_IfaceRef)));
      arr.Ifaces[0].Obj = &a;
      arr.Ifaces[0].Iface = nullptr;
    }
    vorn_ifaceRefArrayPush(&arr, &b, &b);
    EXPECT_EQ(arr.Reserved, c.RoomAfter);
    EXPECT_EQ(arr.Size, c.SizeAfter);
    if (c.WithStorage) {
      // The element stored before the growth must have moved along.
      EXPECT_EQ(vorn_ifaceRefArrayGet(&arr, 0).Obj, &a);
    }
    EXPECT_EQ(vorn_ifaceRefArrayGet(&arr, arr.Size - 1).Obj, &b);
    vorn_ifaceRefArrayDispose(&arr);
  }
}

TEST(IfaceRefArrayDeathTest, ReadingPastTheSizeStops) {
  vorn_IfaceRefArray arr = vorn_ifaceRefArrayAlloc(4);
  vorn_Object obj = {};
  vorn_ifaceRefArrayPush(&arr, &obj, nullptr);
  // Index 1 lies within the reserved room of 4 but past the size of 1, so the bound is the size.
  EXPECT_DEATH(vorn_ifaceRefArrayGet(&arr, 1), "index out of bounds");
  // The stop happened in a child process, so the array here is untouched and still has to be
  // disposed.
  EXPECT_EQ(vorn_ifaceRefArrayGet(&arr, 0).Obj, &obj);
  vorn_ifaceRefArrayDispose(&arr);
}

//===----------------------------------------------------------------------===//
// Interface types described by operation
//===----------------------------------------------------------------------===//

TEST(InterfaceTypesTest, NameIsRegisteredOnce) {
  void *first = vorn_registerInterfaceType("IfTest.Once");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(vorn_getInterfaceType("IfTest.Once"), first);
  // A second registration hands out the kept type, never a lost one.
  void *second = vorn_registerInterfaceType("IfTest.Once");
  EXPECT_EQ(second, first);
  // The registry behind the C functions must hold the very same type object.
  EXPECT_EQ(getIfTypes().findType("IfTest.Once"), first);
  EXPECT_EQ(vorn_getInterfaceType("IfTest.Missing"), nullptr);
  EXPECT_EQ(vorn_getInterfaceType(nullptr), nullptr);
  EXPECT_EQ(vorn_registerInterfaceType(nullptr), nullptr);
}

TEST(InterfaceTypesTest, OperationsTakeTheObjectFirst) {
  StructType *type =
      static_cast<StructType *>(vorn_registerInterfaceType("IfTest.Ops"));
  ASSERT_NE(type, nullptr);
  const void *u32 = vorn_typesysGetBuiltIn(16);
  const void *u64 = vorn_typesysGetBuiltIn(18);
  const void *voidTy = vorn_typesysGetBuiltIn(0);
  // The return type follows the name, then the argument types up to a closing null. "reset" takes
  // no arguments and still needs that null.
  vorn_ifaceTypeAddFunc(type, "read", u32, u64, nullptr);
  vorn_ifaceTypeAddFunc(type, "reset", voidTy, nullptr);
  ASSERT_EQ(type->m_Fields.size(), 2u);

  struct Case {
    const char *Name;
    const void *Ret;
    // Includes the leading object pointer, which is added without being named in the calls above.
    std::vector<const void *> Args;
  };
  const Case cases[] = {
      {"read", u32, {&PointerType::s_VoidPtrTy, u64}},
      {"reset", voidTy, {&PointerType::s_VoidPtrTy}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const Field *field = type->getField(c.Name);
    ASSERT_NE(field, nullptr);
    // Checked first because the static_cast below does not verify the kind itself.
    ASSERT_EQ(field->m_Ty->getKind(), Type::TypeKind::Function);
    const FunctionType *fn = static_cast<const FunctionType *>(field->m_Ty);
    EXPECT_EQ(fn->getReturnType(), c.Ret);
    // Copied into untyped pointers so that the types are compared by identity.
    std::vector<const void *> args(fn->getArgTypes().begin(),
                                   fn->getArgTypes().end());
    EXPECT_EQ(args, c.Args);
  }
  // The operations survive the clearing of the object system with the type.
  vorn_objsysClear();
  // Because types outlive the clearing, these tests use names starting with "IfTest." that stay
  // apart from those of other tests.
  EXPECT_EQ(vorn_getInterfaceType("IfTest.Ops"), type);
  EXPECT_EQ(type->getField("read")->m_Ty->getKind(), Type::TypeKind::Function);
}

} // namespace

//===- ObjsysTest.cpp - Class and object registry -------------------------===//

#include "../ObjsysTestSupport.h"

#include "vorn/Interfaces.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;

namespace object_system_test {
namespace {

using namespace objsys_test;

using ObjsysTest = RegistryTest;

TEST_F(ObjsysTest, ProcessorsAreIndexedInCreationOrderAndAreTimeSources) {
  vorn_Class *cls = vorn_registerClass("TestCpu", createCpu, disposeCpu);
  ASSERT_NE(cls, nullptr);
  // The qualifier is set on the class before any instance exists, so that both objects below are
  // entered in the processor list and numbered when they are created.
  vorn_qualifyAsCpu(cls);

  vorn_Object *cpu0 = vorn_createObject("TestCpu", "cpu0", nullptr);
  vorn_Object *cpu1 = vorn_createObject("TestCpu", "cpu1", nullptr);
  ASSERT_NE(cpu0, nullptr);
  ASSERT_NE(cpu1, nullptr);
  EXPECT_EQ(cpuIndexOf(cpu0), 0);
  EXPECT_EQ(cpuIndexOf(cpu1), 1);
  EXPECT_EQ(cpu0->IsTimeSource, 1u);
  EXPECT_EQ(cpu1->IsTimeSource, 1u);
  EXPECT_EQ(vorn_isCpu(cpu0), 1);
  ASSERT_EQ(vorn_getProcessorCount(), 2u);
  EXPECT_EQ(vorn_getProcessors()[0], cpu0);
  EXPECT_EQ(vorn_getProcessors()[1], cpu1);

  // Indices are not reused or renumbered: the next one is the list length.
  vorn_disposeObject(cpu0);
  vorn_Object *cpu2 = vorn_createObject("TestCpu", "cpu2", nullptr);
  ASSERT_NE(cpu2, nullptr);
  EXPECT_EQ(cpuIndexOf(cpu1), 1);
  // With cpu0 gone the list has one entry, so cpu2 gets index 1, the number cpu1 already holds.
  // After a disposal an index is therefore neither unique nor a position in the list: cpu1 keeps
  // index 1 but sits at position 0.
  EXPECT_EQ(cpuIndexOf(cpu2), 1);
  ASSERT_EQ(vorn_getProcessorCount(), 2u);
  EXPECT_EQ(vorn_getProcessors()[0], cpu1);
}

TEST_F(ObjsysTest, QualifierDecidesTimeSourceFlagAndLists) {
  struct Case {
    // Of these codes, 2 makes a machine, 4 a memory and 5 a component, while 0 and 6 belong to
    // none of the tested kinds. Only 2 and 6 leave the time source flag set.
    int32_t Code;
    unsigned TimeSource;
    int Cpu, Machine, Memory, Component;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0}, {2, 1, 0, 1, 0, 0}, {4, 0, 0, 0, 1, 0},
      {5, 0, 0, 0, 0, 1}, {6, 1, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Code);
    // The registry is not cleared between cases, so the code is built into both names to keep them
    // from clashing.
    std::string clsName = "Q" + std::to_string(c.Code);
    vorn_Class *cls = deviceClass(clsName.c_str());
    ASSERT_NE(cls, nullptr);
    vorn_qualifyAs(cls, c.Code);
    std::string objName = "q" + std::to_string(c.Code);
    // The device model sets IsTimeSource itself; the registry overrides it.
    vorn_Object *obj = vorn_createObject(clsName.c_str(), objName.c_str(),
                                         nullptr);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->IsTimeSource, c.TimeSource);
    EXPECT_EQ(vorn_isCpu(obj), c.Cpu);
    EXPECT_EQ(vorn_isMachine(obj), c.Machine);
    EXPECT_EQ(vorn_isMemory(obj), c.Memory);
    EXPECT_EQ(vorn_isComponent(obj), c.Component);
    EXPECT_EQ(vorn_isQualifiedAs(obj, c.Code), 1);
    // A class object's class is its meta class, which has no qualifier.
    EXPECT_EQ(vorn_isQualifiedAs(&cls->Super, c.Code), c.Code == 0 ? 1 : 0);
  }
  // Counts over all five cases: the single object of code 5 is listed as a component, and no case
  // made a processor.
  EXPECT_EQ(vorn_getComponentCount(), 1u);
  EXPECT_EQ(vorn_getProcessorCount(), 0u);
  // The type queries accept a null object and answer 0.
  EXPECT_EQ(vorn_isCpu(nullptr), 0);
  EXPECT_EQ(vorn_isComponent(nullptr), 0);
}

TEST_F(ObjsysTest, ForeachObjectWalksNamesInByteOrder) {
  ASSERT_NE(deviceClass("Foo"), nullptr);
  ASSERT_NE(deviceClass("Bar"), nullptr);
  ASSERT_NE(vorn_createObject("Foo", "uart0", nullptr), nullptr);
  ASSERT_NE(vorn_createObject("Bar", "Uart1", nullptr), nullptr);
  ASSERT_NE(vorn_createObject("Bar", "_x", nullptr), nullptr);

  // Names are ordered by byte value: '@' is 0x40, capitals start at 0x41, '_' is 0x5f and small
  // letters start at 0x61. That puts Uart1 before _x and _x before uart0. The root class
  // @MetaClass is not part of the walk.
  std::vector<std::string> expected = {"@Bar", "@Foo",  "Bar",
                                       "Foo",  "Uart1", "_x", "uart0"};
  EXPECT_EQ(objectNames(), expected);
}

TEST_F(ObjsysTest, ForeachClassWalksRegistrationOrderMetaFirst) {
  ASSERT_NE(deviceClass("Foo"), nullptr);
  ASSERT_NE(deviceClass("Bar"), nullptr);
  std::vector<std::string> names;
  // Unlike the object walk, this one ignores names: Foo was registered first and so comes before
  // Bar, each preceded by its own meta class.
  vorn_foreachClass(
      [](vorn_Object *obj, void *arg) {
        static_cast<std::vector<std::string> *>(arg)->push_back(obj->Name);
      },
      &names);
  EXPECT_EQ(names, (std::vector<std::string>{"@Foo", "Foo", "@Bar", "Bar"}));
}

TEST_F(ObjsysTest, ClassAndMetaClassRecordsAreFilled) {
  vorn_Class *cls = deviceClass("Foo");
  ASSERT_NE(cls, nullptr);
  vorn_Class *meta = vorn_classForName("@Foo");
  vorn_Class *root = vorn_classForName("@MetaClass");
  ASSERT_NE(meta, nullptr);
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(vorn_classForName("Foo"), cls);
  EXPECT_EQ(vorn_objectForName("Foo"), &cls->Super);
  EXPECT_EQ(vorn_objectForName("@Foo"), &meta->Super);
  EXPECT_STREQ(vorn_nameForClass(cls), "Foo");
  // The class chain has three steps: Foo is an instance of @Foo, @Foo of @MetaClass, and
  // @MetaClass of itself. Code that follows Class upwards must stop at the record that names
  // itself.
  EXPECT_EQ(cls->Super.Class, meta);
  EXPECT_EQ(meta->Super.Class, root);
  EXPECT_EQ(root->Super.Class, root);
  EXPECT_EQ(cls->Create, &createDevice);
  EXPECT_EQ(cls->Dispose, &disposeDevice);
  // Creating an instance of a meta class goes through the registry's own function, not through the
  // one passed in for Foo.
  EXPECT_EQ(meta->Create, &vorn::createMetaClass);

  for (vorn_Class *record : {cls, meta, root}) {
    SCOPED_TRACE(record->Super.Name);
    EXPECT_EQ(record->Super.IsClassObject, 1u);
    EXPECT_EQ(record->Super.IsTimeSource, 0u);
    EXPECT_EQ(record->Super.IsCheckpointable, 0u);
    EXPECT_EQ(record->Super.LoggingFlags, 0x5555555555555555ULL);
    // Class objects start with notification ids of 0, while ordinary objects start with -1. Both
    // lie below 1, so neither is ever sent until a real id is stored.
    EXPECT_EQ(record->Super.WillDisposeNotification, 0);
    EXPECT_EQ(record->Super.DisposedNotification, 0);
    EXPECT_EQ(record->VTable, nullptr);
    EXPECT_STREQ(record->LoggingCategories[0], "");
    EXPECT_STREQ(record->LoggingCategories[1], "sim");
    EXPECT_STREQ(record->LoggingCategories[2], "target");
    EXPECT_STREQ(record->LoggingCategories[3], "config");
    // The list of logging categories ends at the first null entry, here after the four standard
    // ones.
    EXPECT_EQ(record->LoggingCategories[4], nullptr);
  }
  // A null name finds nothing and is not an error.
  EXPECT_EQ(vorn_classForName(nullptr), nullptr);
  EXPECT_EQ(vorn_objectForName(nullptr), nullptr);
}

TEST_F(ObjsysTest, ObjectHeaderIsFilledAfterCreate) {
  ASSERT_NE(deviceClass(), nullptr);
  vorn_Object *obj = vorn_createObject("Device", "dev0", nullptr);
  ASSERT_NE(obj, nullptr);
  EXPECT_STREQ(obj->Name, "dev0");
  EXPECT_EQ(obj->Class, vorn_classForName("Device"));
  EXPECT_EQ(obj->TimeSource, nullptr);
  EXPECT_EQ(obj->Component, nullptr);
  EXPECT_EQ(obj->LoggingFlags, 0x5555555555555555ULL);
  // -1 marks a notification that nobody has published yet. A test or model that wants to hear of
  // the disposal has to store a published id here.
  EXPECT_EQ(obj->WillDisposeNotification, -1);
  EXPECT_EQ(obj->DisposedNotification, -1);
  EXPECT_EQ(obj->IsClassObject, 0u);
  EXPECT_EQ(obj->IsCheckpointable, 1u);
  EXPECT_EQ(getObjSys().getTypeForObject(obj),
            getTypeSys().getClassTypeForName("Device"));
  EXPECT_STREQ(getObjSys().getNameForObject(obj), "dev0");
  // A class object has no class type of its own in this lookup, so the result is null and not the
  // type of its instances.
  EXPECT_EQ(getObjSys().getTypeForObject(&vorn_classForName("Device")->Super),
            nullptr);
}

TEST_F(ObjsysTest, CreateArgumentsAreCopiedUpToTheEndMarker) {
  ASSERT_NE(deviceClass(), nullptr);

  ASSERT_NE(vorn_createObject("Device", "a", nullptr), nullptr);
  EXPECT_EQ(lastCreate().Argc, 0);
  EXPECT_EQ(lastCreate().Args, nullptr);
  EXPECT_EQ(lastCreate().Name, "a");

  // A single zeroed element is only the end marker. The create function must then see the same as
  // for a null list: count 0 and no array.
  vorn_CreateArg onlyEnd[1] = {};
  ASSERT_NE(vorn_createObject("Device", "b", onlyEnd), nullptr);
  EXPECT_EQ(lastCreate().Argc, 0);
  EXPECT_EQ(lastCreate().Args, nullptr);

  // Three elements for two arguments: the last one stays zero, and its null key ends the list, so
  // the create function is told 2.
  vorn_CreateArg args[3] = {};
  args[0].Key = "freq";
  args[0].Val.Typ = voTY_I64;
  args[1].Key = "mode";
  args[1].Val.Typ = voTY_String;
  ASSERT_NE(vorn_createObject("Device", "c", args), nullptr);
  EXPECT_EQ(lastCreate().Argc, 2);
  EXPECT_EQ(lastCreate().Keys, (std::vector<std::string>{"freq", "mode"}));
}

TEST_F(ObjsysTest, CreateFailuresLeaveTheRegistryUnchanged) {
  ASSERT_NE(deviceClass("Foo"), nullptr);
  // Registering this class succeeds, as its create function is not run yet. The failure shows only
  // when an object is made, in the last case below.
  ASSERT_NE(vorn_registerClass("Broken", createFailing, disposeDevice),
            nullptr);
  vorn_Object *dev = vorn_createObject("Foo", "dev0", nullptr);
  ASSERT_NE(dev, nullptr);
  // A snapshot of all names, classes included. Each failed attempt is compared with it, so a
  // half-finished entry left behind by any of them would be caught.
  std::vector<std::string> before = objectNames();

  struct Case {
    const char *Class;
    const char *Name;
  };
  const Case cases[] = {
      {"Foo", "dev0"},      // an object's name
      {"Foo", "Foo"},       // a class's name
      {"Foo", "@Foo"},      // a meta class's name
      {"Nope", "fresh"},    // no such class
      {nullptr, "fresh"},   // no class name
      {"Foo", nullptr},     // no object name
      {"Broken", "fresh"},  // the create function fails
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Class ? c.Class : "<null>") + " " +
                 (c.Name ? c.Name : "<null>"));
    EXPECT_EQ(vorn_createObject(c.Class, c.Name, nullptr), nullptr);
    EXPECT_EQ(objectNames(), before);
  }
  // The failed attempt to reuse the name must not have replaced the object that holds it.
  EXPECT_EQ(vorn_objectForName("dev0"), dev);
  EXPECT_EQ(vorn_objectForName("fresh"), nullptr);
}

TEST_F(ObjsysTest, ClassNamesAndObjectNamesShareOneNamespace) {
  vorn_Class *foo = deviceClass("Foo");
  ASSERT_NE(foo, nullptr);
  vorn_Object *dev = vorn_createObject("Foo", "dev0", nullptr);
  ASSERT_NE(dev, nullptr);
  // Object names are not checked against the naming rule.
  ASSERT_NE(vorn_createObject("Foo", "@Bar", nullptr), nullptr);

  // Registering a class claims two names, its own and the one with '@' in front, and fails if
  // either is in use. Bar is free, but @Bar was just given to an object, so Bar is refused as
  // well.
  EXPECT_EQ(deviceClass("Foo"), nullptr);      // taken by a class
  EXPECT_EQ(deviceClass("@Foo"), nullptr);     // taken by a meta class
  EXPECT_EQ(deviceClass("dev0"), nullptr);     // taken by an object
  EXPECT_EQ(deviceClass("Bar"), nullptr);      // its meta name is an object
  EXPECT_EQ(deviceClass(nullptr), nullptr);

  // The first class and its objects are untouched.
  EXPECT_EQ(vorn_classForName("Foo"), foo);
  EXPECT_EQ(vorn_objectForName("dev0"), dev);
  EXPECT_EQ(dev->Class, foo);
  // A class lookup does not return an object that merely has that name, even though both kinds
  // share one set of names.
  EXPECT_EQ(vorn_classForName("dev0"), nullptr);
  EXPECT_EQ(vorn_classForName("Bar"), nullptr);
}

TEST_F(ObjsysTest, ClearLeavesOnlyTheRootClass) {
  vorn_Class *cpuCls = vorn_registerClass("TestCpu", createCpu, disposeCpu);
  vorn_qualifyAsCpu(cpuCls);
  ASSERT_NE(deviceClass("Foo"), nullptr);
  ASSERT_NE(vorn_createObject("TestCpu", "cpu0", nullptr), nullptr);
  ASSERT_NE(vorn_createObject("Foo", "dev0", nullptr), nullptr);
  vorn_Class *rootBefore = vorn_classForName("@MetaClass");

  vorn_objsysClear();

  EXPECT_TRUE(objectNames().empty());
  EXPECT_EQ(vorn_classForName("Foo"), nullptr);
  EXPECT_EQ(vorn_classForName("@Foo"), nullptr);
  EXPECT_EQ(vorn_classForName("TestCpu"), nullptr);
  // The root class survives at the same address, so pointers to it stay valid across a clear.
  // Those to other classes and to objects do not.
  EXPECT_EQ(vorn_classForName("@MetaClass"), rootBefore);
  // The root stays in the class map although the object walk above finds nothing, since that walk
  // leaves it out.
  ASSERT_EQ(getTypeSys().getClassMap().size(), 1u);
  EXPECT_EQ(getTypeSys().getClassMap().begin()->first, "@MetaClass");
  EXPECT_EQ(vorn_getProcessorCount(), 0u);
  // With no processor left the list is reported as a null pointer, so callers have to look at the
  // count before they index it.
  EXPECT_EQ(vorn_getProcessors(), nullptr);
  EXPECT_TRUE(getAllClassObjects().empty());
  // Only the two instances pass through the models' dispose functions. The classes disappear as
  // well but leave no entry here.
  EXPECT_EQ(disposedNames(), (std::vector<std::string>{"cpu0", "dev0"}));

  // The names are free again.
  EXPECT_NE(deviceClass("Foo"), nullptr);
}

TEST_F(ObjsysTest, ClearObjectsKeepsClasses) {
  vorn_Class *foo = deviceClass("Foo");
  ASSERT_NE(vorn_createObject("Foo", "dev0", nullptr), nullptr);
  // Objects go, but class records keep their address and remain usable: the same object name can
  // be taken again at once without registering Foo anew.
  vorn_objsysClearObjects();
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"@Foo", "Foo"}));
  EXPECT_EQ(vorn_classForName("Foo"), foo);
  EXPECT_NE(vorn_createObject("Foo", "dev0", nullptr), nullptr);
}

//===----------------------------------------------------------------------===//
// Disposal
//===----------------------------------------------------------------------===//

struct Heard {
  // Names and Infos grow together, one entry each per message, so equal positions belong to the
  // same notification.
  std::vector<std::string> Names;
  std::vector<const void *> Infos;
};

// A source without a name, or no source at all, is recorded as <gone> so that a late message does
// not crash the listener.
void hear(void *arg, vorn_Object *source, void *info) {
  Heard *heard = static_cast<Heard *>(arg);
  heard->Names.push_back(source && source->Name ? source->Name : "<gone>");
  heard->Infos.push_back(info);
}

TEST_F(ObjsysTest, DisposeSendsBothNotificationsAroundTheDisposeFunction) {
  ASSERT_NE(deviceClass(), nullptr);
  vorn_Object *dev = vorn_createObject("Device", "dev0", nullptr);
  ASSERT_NE(dev, nullptr);
  // A new object carries -1 in both fields, so without these published ids the disposal would be
  // silent. The two names differ to keep the messages before and after apart.
  dev->WillDisposeNotification = vorn_publishNotification("test.will", dev);
  dev->DisposedNotification = vorn_publishNotification("test.gone", dev);

  struct Order {
    std::vector<std::string> Steps;
    const void *WillInfo = nullptr;
    const void *GoneInfo = nullptr;
  } order;
  vorn_NotificationFunc onWill = [](void *arg, vorn_Object *src, void *info) {
    Order *o = static_cast<Order *>(arg);
    // The object is still whole when it is about to go.
    o->Steps.push_back(std::string("will ") + src->Name);
    o->WillInfo = info;
  };
  // The number of disposed names at this moment proves the order: 1 means the model's dispose
  // function has already run. The source parameter is left unnamed and unused, because the record
  // may no longer be read.
  vorn_NotificationFunc onGone = [](void *arg, vorn_Object *, void *info) {
    Order *o = static_cast<Order *>(arg);
    o->Steps.push_back("gone " + std::to_string(disposedNames().size()));
    o->GoneInfo = info;
  };
  ASSERT_EQ(vorn_subscribeNotification("test.will", dev, &order, onWill), 0);
  ASSERT_EQ(vorn_subscribeNotification("test.gone", dev, &order, onGone), 0);

  vorn_disposeObject(dev);
  // The tables outlive the test; the address may come back.
  vorn_unsubscribeNotification("test.will", dev, onWill);
  vorn_unsubscribeNotification("test.gone", dev, onGone);
  EXPECT_EQ(order.Steps,
            (std::vector<std::string>{"will dev0", "gone 1"}));
  // Both messages pass the object's address as info. After the disposal it is good only for
  // comparing, as here, and not for access.
  EXPECT_EQ(order.WillInfo, dev);
  EXPECT_EQ(order.GoneInfo, dev);
  EXPECT_EQ(disposedNames(), (std::vector<std::string>{"dev0"}));
  EXPECT_EQ(vorn_objectForName("dev0"), nullptr);
}

TEST_F(ObjsysTest, NotificationIdsBelowOneAreNeverSent) {
  ASSERT_NE(deviceClass(), nullptr);
  vorn_Object *dev = vorn_createObject("Device", "dev0", nullptr);
  // A published notification whose subscribers would be hit by a
  // mis-indexed -1 or 0.
  vorn_Object other = {};
  // The id has to be a real one, 1 or higher, so that there is a live entry near the values 0 and
  // -1 that the disposals below carry.
  int64_t id = vorn_publishNotification("test.neighbour", &other);
  ASSERT_GE(id, 1);
  Heard heard;
  // One subscription listens to all sources and the next only to the neighbour itself, so a
  // wrongly sent message would be heard whichever way it was addressed.
  ASSERT_EQ(vorn_subscribeNotification("test.neighbour", nullptr, &heard, hear),
            0);
  ASSERT_EQ(vorn_subscribeNotification("test.neighbour", &other, &heard, hear),
            0);

  vorn_disposeObject(dev); // ids -1
  vorn_objsysClear();      // class objects: ids 0
  EXPECT_TRUE(heard.Names.empty());
  vorn_unsubscribeNotification("test.neighbour", nullptr, hear);
  vorn_unsubscribeNotification("test.neighbour", &other, hear);
}

// A component model: its dispose function takes its members with it.
struct Comp {
  // First member, because the registry hands out the object header and the functions below cast it
  // back to Comp.
  vorn_Object Super;
  // Held by pointer since the record comes from calloc and no constructor runs for it. createComp
  // makes the vector and disposeComp deletes it.
  std::vector<vorn_Object *> *Members;
};

vorn_Object *createComp(const char *, int32_t, const vorn_CreateArg *) {
  Comp *comp = static_cast<Comp *>(std::calloc(1, sizeof(Comp)));
  comp->Members = new std::vector<vorn_Object *>();
  return &comp->Super;
}

// The component notes its own name before it turns to its members, which is why comp0 stands ahead
// of comp0-m in the expected lists. The list and the record are released last, as the loop still
// needs them.
void disposeComp(void *obj) {
  Comp *comp = static_cast<Comp *>(obj);
  disposedNames().push_back(comp->Super.Name);
  for (vorn_Object *member : *comp->Members)
    if (member->Class)
      vorn_disposeObject(member);
  delete comp->Members;
  std::free(comp);
}

// Sets up both directions of the link: Component tells the registry that the object is owned, and
// Members lets disposeComp find it. With only the first, nothing would dispose the object along
// with its component. Returns null if the object could not be created.
vorn_Object *addMember(vorn_Object *comp, const char *cls, const char *name) {
  vorn_Object *obj = vorn_createObject(cls, name, nullptr);
  if (obj) {
    obj->Component = reinterpret_cast<vorn_Component *>(comp);
    reinterpret_cast<Comp *>(comp)->Members->push_back(obj);
  }
  return obj;
}

// Prepares two free objects, a component with two members and three classes, and records the order
// in which they are disposed. Each test then starts one kind of disposal and compares Going with
// disposedNames.
class DisposeAllTest : public RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ASSERT_NE(deviceClass("Dev"), nullptr);
    ASSERT_NE(deviceClass("Bar"), nullptr);
    vorn_Class *comp = vorn_registerClass("Comp", createComp, disposeComp);
    ASSERT_NE(comp, nullptr);
    // This qualifier is what enters comp0 in the list of components. It has to be set before the
    // object is created.
    vorn_qualifyAs(comp, QualComponent);
    // The names are picked against the creation order: b-dev is made before a-dev, so a disposal
    // by name can be told from one by age.
    ASSERT_NE(vorn_createObject("Dev", "b-dev", nullptr), nullptr);
    ASSERT_NE(vorn_createObject("Bar", "a-dev", nullptr), nullptr);
    vorn_Object *comp0 = vorn_createObject("Comp", "comp0", nullptr);
    ASSERT_NE(comp0, nullptr);
    ASSERT_NE(addMember(comp0, "Dev", "comp0-m"), nullptr);
    // By name this member would come before b-dev. Finding it after comp0 shows that the component
    // disposed it and not the walk over all objects.
    ASSERT_NE(addMember(comp0, "Dev", "a-member"), nullptr);

    // Every object and class object reports its going to one listener.
    vorn_foreachObject(
        [](vorn_Object *obj, void *) {
          obj->WillDisposeNotification =
              vorn_publishNotification("test.going", obj);
        },
        nullptr);
    // A null source subscribes to the notification from any object, so one subscription covers all
    // the ids published above.
    ASSERT_EQ(vorn_subscribeNotification("test.going", nullptr, &Going, hear),
              0);
  }
  void TearDown() override {
    // The notification tables outlive the fixture, while Going is a member of it. The subscription
    // must go, or a later test could write into a destroyed list.
    vorn_unsubscribeNotificationArg("test.going", nullptr, hear, &Going);
    RegistryTest::TearDown();
  }

  Heard Going;
};

TEST_F(DisposeAllTest, ClearDisposesObjectsThenClassesThenMetaClasses) {
  // Three rounds, each in name order: free objects and components, then classes, then meta
  // classes. A class must not go before its instances, whose disposal needs its dispose function,
  // nor a meta class before its class.
  vorn_objsysClear();
  // Members go with their component, not in name order.
  std::vector<std::string> expected = {
      "a-dev", "b-dev", "comp0", "comp0-m", "a-member", // objects
      "Bar",   "Comp",  "Dev",                          // classes
      "@Bar",  "@Comp", "@Dev",                         // meta classes
  };
  EXPECT_EQ(Going.Names, expected);
  // The class objects sent their notifications, but no model function ran for them, so this list
  // ends with the five instances.
  EXPECT_EQ(disposedNames(),
            (std::vector<std::string>{"a-dev", "b-dev", "comp0", "comp0-m",
                                      "a-member"}));
}

TEST_F(DisposeAllTest, ClearObjectsLeavesClassesAndMembersToComponents) {
  vorn_objsysClearObjects();
  EXPECT_EQ(Going.Names,
            (std::vector<std::string>{"a-dev", "b-dev", "comp0", "comp0-m",
                                      "a-member"}));
  // All six class and meta class records are still registered. Only the instances are gone, and
  // the component list is empty with them.
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"@Bar", "@Comp", "@Dev",
                                                     "Bar", "Comp", "Dev"}));
  EXPECT_EQ(vorn_getComponentCount(), 0u);
}

TEST_F(DisposeAllTest, AComponentMemberIsNotDisposedDirectly) {
  vorn_Object *member = vorn_objectForName("comp0-m");
  ASSERT_NE(member, nullptr);
  // As long as its component lives, the member ignores this call completely: it stays registered,
  // no dispose function runs and not even the first notification is sent. The same call works from
  // within disposeComp, when the component itself is going.
  vorn_disposeObject(member);
  EXPECT_EQ(vorn_objectForName("comp0-m"), member);
  EXPECT_TRUE(disposedNames().empty());
  EXPECT_TRUE(Going.Names.empty());

  // Its component still disposes it, once.
  vorn_disposeObject(vorn_objectForName("comp0"));
  EXPECT_EQ(disposedNames(),
            (std::vector<std::string>{"comp0", "comp0-m", "a-member"}));
  EXPECT_EQ(vorn_objectForName("comp0-m"), nullptr);
}

TEST_F(ObjsysTest, DisposingAnUnknownRecordOnlyAnnouncesIt) {
  vorn_Class *cls = deviceClass();
  ASSERT_NE(cls, nullptr);
  // A record on the stack that looks like an object but was never registered. If its class's
  // dispose function were run for it, memory that was never allocated would be released.
  Device ghost = {};
  ghost.Super.Class = cls;
  ghost.Super.Name = const_cast<char *>("ghost");
  ghost.Super.WillDisposeNotification =
      vorn_publishNotification("test.ghost", &ghost.Super);
  // Both fields share one id, so each message would add an entry to the same list. A single entry
  // afterwards shows that just one of the two was sent.
  ghost.Super.DisposedNotification = ghost.Super.WillDisposeNotification;
  Heard heard;
  ASSERT_EQ(vorn_subscribeNotification("test.ghost", &ghost.Super, &heard,
                                       hear),
            0);

  vorn_disposeObject(&ghost.Super);
  vorn_unsubscribeNotification("test.ghost", &ghost.Super, hear);
  EXPECT_EQ(heard.Names, (std::vector<std::string>{"ghost"}));
  EXPECT_TRUE(disposedNames().empty());
  // The class named by the record is not affected by the attempt.
  EXPECT_EQ(vorn_objectForName("Device"), &cls->Super);
}

//===----------------------------------------------------------------------===//
// The rest of the interface
//===----------------------------------------------------------------------===//

TEST_F(ObjsysTest, VTableIsTheClassRecordsSlot) {
  vorn_Class *cls = deviceClass();
  vorn_Object *obj = vorn_createObject("Device", "dev0", nullptr);
  // Any address will do, since the table is stored and returned as a bare pointer and its contents
  // are not looked at.
  int table = 0;
  EXPECT_EQ(vorn_setVTable(cls, &table), 0);
  // An object has no table of its own. The call takes the one of its class, so a table set after
  // the object was created still counts.
  EXPECT_EQ(vorn_getVTable(obj), &table);
  EXPECT_EQ(vorn_getVTableForClass(cls), &table);
  // A null class has no table, and asking for it is allowed.
  EXPECT_EQ(vorn_getVTableForClass(nullptr), nullptr);
}

// Creation is a command of the meta class, disposal one of the class: @Device offers new, and
// Device offers delete. Meta classes have delete as well, because they are classes themselves.
TEST_F(ObjsysTest, EveryClassHasDeleteAndMetaClassesHaveNew) {
  vorn_Class *cls = deviceClass();
  vorn_Class *meta = vorn_classForName("@Device");
  vorn_Class *root = vorn_classForName("@MetaClass");
  EXPECT_EQ(vorn_classHasCommand(cls, "delete"), 1);
  EXPECT_EQ(vorn_classHasCommand(cls, "new"), 0);
  EXPECT_EQ(vorn_classHasCommand(meta, "new"), 1);
  EXPECT_EQ(vorn_classHasCommand(meta, "delete"), 1);
  EXPECT_EQ(vorn_classHasCommand(root, "new"), 1);
  EXPECT_EQ(vorn_classHasCommand(cls, "nope"), 0);
  EXPECT_EQ(vorn_classHasCommand(nullptr, "delete"), 0);

  const NativeClass *metaCls = NativeClass::of(meta);
  auto newCmd = metaCls->cmd_find("new");
  // The iterator is used right below, so a missing command has to stop the test here. The count
  // check on the argument does the same for at(), which would throw.
  ASSERT_NE(newCmd, metaCls->Cmds.end());
  EXPECT_EQ(newCmd->second.Doc, "Create new instance of Device");
  ASSERT_EQ(newCmd->second.Args.count("name"), 1u);
  EXPECT_TRUE(newCmd->second.Args.at("name").Required);
  EXPECT_EQ(newCmd->second.Args.at("name").Kind, voCOK_String);
  EXPECT_EQ(NativeClass::of(cls)->cmd_find("delete")->second.Doc,
            "Dispose instance of Device");
}

// The slots of the "ObjectIface" record, in order.
struct ObjectIfaceRecord {
  // The record is reached as a plain pointer by interface name, so the position of each slot
  // counts. timeSourceSet must stay the fourth, after three data pointers.
  void *serialise, *deserialise, *checkSanity;
  void (*timeSourceSet)(void *obj);
  void *printObject;
};
// The callback has no argument for a test's own data, so its calls are gathered in a static list.
// The test clears it before use.
std::vector<void *> &timeSourceSets() {
  static std::vector<void *> calls;
  return calls;
}

TEST_F(ObjsysTest, SettingATimeSourceTellsTheModel) {
  // Static, so that the addresses given to the classes remain valid after the test body has ended
  // and while the fixture tears down.
  static ObjectIfaceRecord told = {
      nullptr, nullptr, nullptr,
      [](void *obj) { timeSourceSets().push_back(obj); }, nullptr};
  static ObjectIfaceRecord silent = {};
  vorn_Class *loud = deviceClass("Loud");
  vorn_addInterface(loud, "ObjectIface", "ObjectIface", &told, 0, "");
  vorn_Class *quiet = deviceClass("Quiet");
  vorn_addInterface(quiet, "ObjectIface", "ObjectIface", &silent, 0, "");
  ASSERT_NE(deviceClass("Plain"), nullptr);
  timeSourceSets().clear();

  vorn_TimeSource ts = {};
  // Three situations in turn: an interface with the callback, an interface whose callback slot is
  // null, and no interface at all. The time source has to be stored in each of them, and only the
  // first may call the model.
  for (const char *cls : {"Loud", "Quiet", "Plain"}) {
    SCOPED_TRACE(cls);
    // The temporary string lives until the end of this full statement, so the pointer from c_str
    // is valid during the call but not beyond it.
    vorn_Object *obj = vorn_createObject(cls, (std::string(cls) + "0").c_str(),
                                         nullptr);
    vorn_setTimeSource(obj, &ts);
    EXPECT_EQ(obj->TimeSource, &ts);
  }
  EXPECT_EQ(timeSourceSets(),
            (std::vector<void *>{vorn_objectForName("Loud0")}));
  // A null object is ignored.
  vorn_setTimeSource(nullptr, &ts);
}

TEST_F(ObjsysTest, ObjectsWithRegisterOrDebuggerInterfacesAreListed) {
  // Placeholders for real interface records. The lists depend on the interface names, and these
  // variables only supply an address that isn't null.
  static int regs, dbg;
  vorn_Class *both = deviceClass("Both");
  // Interfaces are added before the objects below are created, so each object can be entered in
  // the right lists as it is made.
  vorn_addInterface(both, "RegisterIface", "RegisterIface", &regs, 0, "");
  vorn_addInterface(both, "DebuggerAttachIface", "DebuggerAttachIface", &dbg,
                    0, "");
  vorn_Class *onlyRegs = deviceClass("OnlyRegs");
  vorn_addInterface(onlyRegs, "RegisterIface", "RegisterIface", &regs, 0, "");
  ASSERT_NE(deviceClass("Neither"), nullptr);

  vorn_Object *a = vorn_createObject("Both", "a", nullptr);
  vorn_Object *b = vorn_createObject("OnlyRegs", "b", nullptr);
  vorn_createObject("Neither", "c", nullptr);
  EXPECT_EQ(getAllObjectsWithRegisters(), (std::vector<vorn_Object *>{a, b}));
  EXPECT_EQ(getAllObjectsWithDebuggerAttachIface(),
            (std::vector<vorn_Object *>{a}));
  // Disposal has to take the object out of both lists, or later walks would follow a pointer to a
  // record that is gone.
  vorn_disposeObject(a);
  EXPECT_EQ(getAllObjectsWithRegisters(), (std::vector<vorn_Object *>{b}));
  EXPECT_TRUE(getAllObjectsWithDebuggerAttachIface().empty());

  // Text still waiting in the stream's buffer is written out before the capture starts, so it
  // can't end up in the result. The flush after printing is needed for the opposite reason:
  // without it the line could still be in the buffer when the capture is read.
  outs().flush();
  testing::internal::CaptureStdout();
  NativeClass::of(both)->printTypeName();
  outs().flush();
  // The interfaces are printed by name and not in the order they were added, where RegisterIface
  // came first.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Both <DebuggerAttachIface, RegisterIface>\n");
}

TEST_F(ObjsysTest, ForeignObjectsAreReplacedByAddress) {
  int thing = 0;
  vorn::Object *first = getObjSys().registerObject("first", &thing);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name, "first");
  first->addField("x", &thing, &IntegerType::s_I32Ty);
  // Adding a field under an existing name leaves the first entry in place, so the null address
  // given here must not replace &thing.
  first->addField("x", nullptr, nullptr);
  EXPECT_EQ(first->getField("x"), &thing);
  // The address is the key for foreign objects, not the name. Registering the same address again
  // yields an entry with no fields, and the pointer in first is not used from here on.
  vorn::Object *second = getObjSys().registerObject("second", &thing);
  EXPECT_EQ(second->Name, "second");
  EXPECT_EQ(second->Address, &thing);
  EXPECT_EQ(second->getField("x"), nullptr);
}

TEST_F(ObjsysTest, TypeNameLineListsInterfaces) {
  ASSERT_NE(deviceClass(), nullptr);
  outs().flush();
  testing::internal::CaptureStdout();
  getTypeSys().getClassTypeForName("Device")->printTypeName();
  outs().flush();
  // A class without interfaces still prints the brackets, with nothing between them.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Device <>\n");
}

// Names start with a letter or an underscore. Object names may contain single hyphens, each
// followed by a letter, so uart-a passes while uart--a, uart-0 and uart- fail. Property names take
// dots in place of hyphens, so config.freq is valid only there, and two dots in a row are refused.
// Spaces, the empty name and bytes outside ASCII fail in both.
TEST(NamingRuleTest, NamesFollowTheRule) {
  struct Case {
    const char *Name;
    int Object;   // also class and interface names
    int Property;
  };
  const Case cases[] = {
      {"cpu0", 1, 1},        {"_x", 1, 1},         {"uart-a", 1, 0},
      {"config.freq", 0, 1}, {"config-freq", 1, 0}, {"0cpu", 0, 0},
      {"uart--a", 0, 0},     {"uart-0", 0, 0},      {"uart-", 0, 0},
      {"a..b", 0, 0},        {"a._b", 0, 1},        {"", 0, 0},
      {"-a", 0, 0},          {"a b", 0, 0},         {"caf\xc3\xa9", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(vorn_isValidObjectName(c.Name), c.Object);
    // Class and interface names obey the same rule as object names, so a single expected column
    // serves all three checks.
    EXPECT_EQ(vorn_isValidClassName(c.Name), c.Object);
    EXPECT_EQ(vorn_isValidInterfaceName(c.Name), c.Object);
    EXPECT_EQ(vorn_isValidPropertyName(c.Name), c.Property);
  }
  // Null counts as an invalid name and is not a misuse that ends the process.
  EXPECT_EQ(vorn_isValidObjectName(nullptr), 0);
  EXPECT_EQ(vorn_isValidPropertyName(nullptr), 0);
}

} // namespace
} // namespace object_system_test

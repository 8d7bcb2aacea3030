//===- ReferenceReleaseTest.cpp - References to a disposed object ---------===//
//
// Disposing an object clears every stored reference the others hold to it:
// object pointers, interface references and the entries of reference
// arrays, which keep their other entries in order. References to other
// objects stay.
//
//===----------------------------------------------------------------------===//

#include "../SnapshotTestSupport.h"

#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

using namespace vorn;
using namespace vorn::snaptest;

namespace {

class ReferenceReleaseTest : public SnapshotFixture {};

TEST_F(ReferenceReleaseTest, DisposingAnObjectClearsWhatNamesIt) {
  makePair();
  registerSnapDev();
  ASSERT_NE(vorn_createObject("SnapDev", "c", nullptr), nullptr);
  SnapDev *a = dev("a");
  ASSERT_EQ(vorn_connect(&a->Super, "clients", &dev("c")->Super, "sink"), 0);
  ASSERT_EQ(a->Clients.Size, 3u);
  ASSERT_EQ(a->Peer, &dev("b")->Super);
  ASSERT_EQ(a->Out.Obj, &dev("b")->Super);

  vorn_disposeObject(&dev("b")->Super);
  EXPECT_EQ(a->Peer, nullptr);
  EXPECT_EQ(a->Out.Obj, nullptr);
  EXPECT_EQ(a->Out.Iface, nullptr);
  for (const vorn_IfaceRef &bus : a->Bus)
    EXPECT_EQ(bus.Obj, nullptr);
  ASSERT_EQ(a->Clients.Size, 1u);
  EXPECT_EQ(a->Clients.Ifaces[0].Obj, &dev("c")->Super);
  // What is left saves and restores.
  ASSERT_EQ(vorn_serialiseJSON(file().c_str()), 0);
  EXPECT_EQ(vorn_deserialiseJSON(file().c_str()), 0);
}

struct Holder {
  vorn_Object Super;
  vorn_Object *First;
  vorn_Object *Second;
};

vorn_Object *createHolder(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(Holder)));
}

Holder *holder(const char *name) {
  return reinterpret_cast<Holder *>(vorn_objectForName(name));
}

// The references of a class are found once; a property the class gains
// while it has no objects is searched as well.
TEST_F(ReferenceReleaseTest, APropertyAddedLaterIsClearedToo) {
  vorn_Class *cls = vorn_registerClass("Holder", createHolder, std::free);
  vorn_addProperty(cls, "first", VORN_OFFSETOF(Holder, First), voTY_Obj, 1,
                   nullptr, nullptr, "");
  ASSERT_NE(vorn_createObject("Holder", "h1", nullptr), nullptr);
  ASSERT_NE(vorn_createObject("Holder", "t1", nullptr), nullptr);
  holder("h1")->First = &holder("t1")->Super;
  vorn_disposeObject(&holder("t1")->Super);
  EXPECT_EQ(holder("h1")->First, nullptr);
  vorn_disposeObject(&holder("h1")->Super);

  vorn_addProperty(cls, "second", VORN_OFFSETOF(Holder, Second), voTY_Obj, 1,
                   nullptr, nullptr, "");
  ASSERT_NE(vorn_createObject("Holder", "h2", nullptr), nullptr);
  ASSERT_NE(vorn_createObject("Holder", "t2", nullptr), nullptr);
  holder("h2")->First = &holder("t2")->Super;
  holder("h2")->Second = &holder("t2")->Super;
  vorn_disposeObject(&holder("t2")->Super);
  EXPECT_EQ(holder("h2")->First, nullptr);
  EXPECT_EQ(holder("h2")->Second, nullptr);
}

} // namespace

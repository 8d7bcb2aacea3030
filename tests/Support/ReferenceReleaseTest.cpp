//===- ReferenceReleaseTest.cpp - References to a disposed object ---------===//
//
// Disposing an object clears every stored reference the others hold to it:
// object pointers, interface references and the entries of reference
// arrays, which keep their other entries in order. References to other
// objects stay.
//
//===----------------------------------------------------------------------===//

#include "SnapshotTestSupport.h"

#include <gtest/gtest.h>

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

} // namespace

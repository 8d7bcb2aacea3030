//===- ResolverTest.cpp - Objects of the simulation tree by path ----------===//

#include "Resolver.h"
#include "Simulator.h"
#include "SmpTestSupport.h"

#include "Support/EventTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn::smp;
using namespace vorn::smptest;

// Slashes cut the path, and the last piece is cut once more at its first dot: a.b/c.d.e gives a.b,
// c and d.e. A slash at the very start of a segment belongs to that segment, hence /odd after a
// double slash. A final ".." is cut at its first dot too, into an empty name and ".", and so no
// longer means the parent.
TEST(SmpResolverPaths, CuttingIntoSegments) {
  using Segments = std::vector<std::string>;
  struct Case {
    const char *path;
    size_t start;
    Segments segments;
  } cases[] = {
      {"/models/gps.speed", 1, {"models", "gps", "speed"}},
      {"/models//odd", 1, {"models", "/odd"}},
      {"//models", 1, {"/models"}},
      {"/models/gps/", 1, {"models", "gps", ""}},
      {"a.b/c.d.e", 0, {"a.b", "c", "d.e"}},
      {"../peer", 0, {"..", "peer"}},
      {"sub/..", 0, {"sub", "", "."}},
      {"", 0, {""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.segments, Resolver::cutPath(c.path, c.start));
  }
}

/// A simulator whose containers are the test's.
class TreeSimulator : public Simulator {
public:
  using Simulator::Simulator;
  // The resolver starts absolute paths from here; an unknown name gives nullptr.
  Smp::IContainer *GetContainer(Smp::String8 name) const override {
    return containers.at(name);
  }
  Collection<Smp::IContainer> containers;
};

class SmpResolverTest : public testing::Test {
protected:
  // The tree needs links both ways: the parent passed to each constructor serves the steps upward,
  // and the additions below serve the steps downward.
  SmpResolverTest()
      : simulator(clock.get()), models("models", &simulator),
        slashed("/odd", &simulator), gps("gps", &models), peer("peer", &models),
        inner("inner", &gps), deep("deep", &inner), odd("x", &slashed) {
    simulator.containers.push_back(&models);
    simulator.containers.push_back(&slashed);
    models.AddComponent(&gps);
    models.AddComponent(&peer);
    gps.containers.push_back(&inner);
    inner.AddComponent(&deep);
    speed = gps.addField("speed");
    // This field shares its name with the container added to gps above, which lets the path tests
    // show which of the two is found.
    inner_ = gps.addField("inner");
    peerMode = peer.addField("mode");
    // An empty path is cut into one empty segment, so a field with an empty name is what it can
    // find.
    blank = deep.addField("");
  }

  // Members are built in the order of declaration. The clock comes first because the simulator
  // takes it when constructed, and it is also destroyed after the simulator.
  vorn::eventtest::TimeSource clock;
  TreeSimulator simulator;
  Container models, slashed;
  Model gps, peer;
  Container inner;
  Model deep, odd;
  Field *speed, *inner_, *peerMode, *blank;
};

TEST_F(SmpResolverTest, AbsolutePaths) {
  Smp::Services::IResolver *resolver = simulator.GetResolver();
  struct Case {
    const char *path;
    Smp::IObject *expected;
  } cases[] = {
      {"/models", &models},
      {"/models/gps", &gps},
      {"/models/gps.speed", speed},
      {"/models/gps/speed", speed},
      // After a model a segment names a field, even when a container has
      // that name.
      {"/models/gps/inner", inner_},
      {"/models/gps/inner/deep", nullptr},
      {"/models/gps/..", nullptr},
      {"/models/./gps", &gps},
      {"/models/gps/../peer.mode", peerMode},
      {"/models/peer.mode", peerMode},
      {"/models/peer/", nullptr},
      {"/models//gps", nullptr},
      {"/nothing/gps", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // For example, /models/gps/../peer.mode goes down to gps, back up to models, on to peer and
    // then to its field mode. A trailing slash adds an empty last segment, and peer has no field
    // of that name.
    EXPECT_EQ(c.expected, resolver->ResolveAbsolute(c.path));
  }
}

TEST_F(SmpResolverTest, RelativePaths) {
  Resolver own(&simulator, simulator.GetLogger());
  struct Case {
    const char *path;
    Smp::IComponent *sender;
    Smp::IObject *expected;
  } cases[] = {
      {"speed", &gps, speed},
      // A last "." is cut into two empty names.
      {".", &gps, nullptr},
      {"./speed", &gps, speed},
      {"..", &gps, nullptr},
      {"../peer.mode", &gps, peerMode},
      {"../peer/mode", &gps, peerMode},
      {"../../models", &gps, &models},
      {"../..//odd/x", &gps, nullptr},
      {"", &deep, blank},
      {"nothing", &gps, nullptr},
      {"speed", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // Steps start at the sender: from gps, ../../models climbs to models, then to the simulator,
    // and comes down to models again. Without a sender there is no starting point and the answer
    // is nullptr.
    EXPECT_EQ(c.expected, own.ResolveRelative(c.path, c.sender));
  }
}

TEST_F(SmpResolverTest, PathsOfTheWrongFormAreLoggedAsErrors) {
  vorn::eventtest::LogCapture log;
  Resolver own(&simulator, simulator.GetLogger());
  EXPECT_EQ(nullptr, own.ResolveAbsolute("models/gps"));
  EXPECT_EQ(nullptr, own.ResolveRelative("/models/gps", &gps));
  EXPECT_EQ(1u, log.count(voLL_Error,
                          "Resolver: relative path passed to ResolveAbsolute"));
  EXPECT_EQ(1u, log.count(voLL_Error,
                          "Resolver: absolute path passed to ResolveRelative"));
  // A well-formed path that leads nowhere is an ordinary answer and logs nothing, so the two
  // errors above have to be cleared first.
  log.clear();
  EXPECT_EQ(nullptr, own.ResolveAbsolute("/models/none"));
  EXPECT_TRUE(log.empty());
}

} // namespace

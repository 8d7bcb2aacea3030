//===- EthDelayCommandTest.cpp - add-eth-delay ----------------------------===//
//
// A recording link class with "LinkDelayIface", a device class without
// it, and a stand-in "EthDelayObject" class, each from a fresh registry;
// the first test runs before the delay class exists, as it does until the
// bus and network models are loaded.
//
//===----------------------------------------------------------------------===//

#include "../CommandTestSupport.h"
#include "../ObjsysTestSupport.h"

#include "vorn/EthDelayIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cmdtest;

namespace {

// Checks that add-eth-delay creates a delay object named after link and device, then hands link,
// device, delay object and seconds to the link's LinkDelayIface. The interface function addDelay
// records its arguments in delayCalls, which the tests compare with the objects they passed. SetUp
// builds the link and device classes and one object of each, while the delay class is loaded
// separately by the tests that need it. Refused runs must set an error message and leave the
// recorded list empty.
struct DelayCall {
  vorn_Object *Link, *Device, *Delay;
  double Seconds;
};

std::vector<DelayCall> &delayCalls() {
  // The interface function receives no user pointer, so its records go to this one list, which
  // outlives a single test.
  static std::vector<DelayCall> calls;
  return calls;
}

void addDelay(vorn_Object *link, vorn_Object *device, vorn_Object *delay,
              double seconds) {
  delayCalls().push_back({link, device, delay, seconds});
}

vorn_EthDelayIface LinkDelayTable = {addDelay};

class EthDelayCommandTest : public objsys_test::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // Without this, calls recorded by an earlier test would spoil the size checks.
    delayCalls().clear();
    vorn_Class *link = deviceClass("TestEthLink");
    ASSERT_NE(link, nullptr);
    vorn_addInterface(link, "LinkDelayIface", "vorn::EthDelayIface",
                      &LinkDelayTable, 0, "");
    // This class gets no LinkDelayIface, so its objects serve as the device and, with the roles
    // swapped, as an unsuitable link.
    ASSERT_NE(deviceClass("TestMac"), nullptr);
    Link = vorn_createObject("TestEthLink", "eth0", nullptr);
    Mac = vorn_createObject("TestMac", "mac1", nullptr);
    ASSERT_TRUE(Link && Mac);
  }

  CommandOutcome run(vorn_Object *link, vorn_Object *device, double seconds) {
    // The refusal loop reuses one interpreter, so a message from the previous run must not pass
    // for this one's.
    Interp.clearError();
    return runCommand(&Interp, "add-eth-delay",
                      args({objectArg("link", link), objectArg("device", device),
                            realArg("seconds", seconds)}));
  }
  // Kept out of SetUp so that a test can run the command while EthDelayObject is still unknown.
  void loadDelayClass() { ASSERT_NE(deviceClass("EthDelayObject"), nullptr); }

  cl::Interpreter Interp;
  vorn_Object *Link = nullptr;
  vorn_Object *Mac = nullptr;
};

TEST_F(EthDelayCommandTest, WithoutTheNetworkModelsItNamesWhatIsMissing) {
  CommandOutcome r = run(Link, Mac, 0.001);
  EXPECT_EQ(r.Status, -1);
  EXPECT_EQ(Interp.getErrorMessage(),
            "Cannot create object eth0-mac1-delay: no class EthDelayObject "
            "(the bus and network models are not loaded)");
  EXPECT_TRUE(delayCalls().empty());
}

TEST_F(EthDelayCommandTest, TheLinkRoutesTheDeviceThroughANewDelayObject) {
  loadDelayClass();
  CommandOutcome r = run(Link, Mac, 0.001);
  ASSERT_EQ(r.Status, 0) << Interp.getErrorMessage();
  // The name is link, device and "delay" joined by dashes: eth0 and mac1 give eth0-mac1-delay.
  vorn_Object *delay = vorn_objectForName("eth0-mac1-delay");
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(vorn_classForObject(delay), vorn_classForName("EthDelayObject"));
  ASSERT_EQ(delayCalls().size(), 1u);
  EXPECT_EQ(delayCalls()[0].Link, Link);
  EXPECT_EQ(delayCalls()[0].Device, Mac);
  EXPECT_EQ(delayCalls()[0].Delay, delay);
  EXPECT_DOUBLE_EQ(delayCalls()[0].Seconds, 0.001);
}

TEST_F(EthDelayCommandTest, RefusalsLeaveNoDelayObjectBehind) {
  loadDelayClass();
  // Takes the name that eth0 and mac2 would produce, so that creating the delay object fails in
  // the last case.
  ASSERT_NE(vorn_createObject("TestMac", "eth0-mac2-delay", nullptr), nullptr);
  vorn_Object *mac2 = vorn_createObject("TestMac", "mac2", nullptr);
  ASSERT_NE(mac2, nullptr);
  struct Case {
    vorn_Object *Link, *Device;
    const char *Error;
  } cases[] = {
      {nullptr, Mac, "Link and device should be valid objects"},
      {Link, nullptr, "Link and device should be valid objects"},
      {Mac, Link, "'mac1' has no LinkDelayIface"},
      {Link, mac2, "Cannot create object eth0-mac2-delay"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Error);
    EXPECT_EQ(run(c.Link, c.Device, 1.0).Status, -1);
    EXPECT_EQ(Interp.getErrorMessage(), c.Error);
  }
  // The swapped case would have used this name; its absence shows that the missing interface
  // leaves no half-finished object behind.
  EXPECT_EQ(vorn_objectForName("mac1-eth0-delay"), nullptr);
  EXPECT_TRUE(delayCalls().empty());
}

} // namespace

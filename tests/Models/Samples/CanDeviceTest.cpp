//===- CanDeviceTest.cpp - The class "CanDevice" and the frames it logs ---===//

#include "SampleLog.h"

#include "vorn/CanIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using test::LogLine;
using test::sampleLog;

class CanDeviceTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::loadSamplePlugin("CanDevice"); }
  void SetUp() override {
    test::startSampleLog();
    Dev = vorn_createObject("CanDevice", "candev", nullptr);
    ASSERT_NE(Dev, nullptr);
    Iface = static_cast<vorn_CanDevIface *>(
        vorn_getInterface(Dev, "CanDevIface", 0));
    ASSERT_NE(Iface, nullptr);
  }
  void TearDown() override { vorn_disposeObject(Dev); }
  vorn_IfaceRef bus() { return vorn_readValue(Dev, "bus", 0).IfaceRef; }

  vorn_Object *Dev = nullptr;
  vorn_CanDevIface *Iface = nullptr;
};

TEST_F(CanDeviceTest, KeepsTheBusUntilDisconnected) {
  vorn_CanBusIface Table = {};
  Iface->connected(Dev, vorn_CanBusIfaceRef{Dev, &Table});
  EXPECT_EQ(bus().Obj, Dev);
  EXPECT_EQ(bus().Iface, &Table);
  Iface->disconnected(Dev);
  EXPECT_EQ(bus().Obj, nullptr);
  EXPECT_EQ(bus().Iface, nullptr);
}

struct FrameCase {
  const char *Name;
  uint32_t Flags;
  uint8_t Length;
  std::vector<std::string> Lines;
};

TEST_F(CanDeviceTest, FrameTable) {
  const FrameCase Cases[] = {
      {"empty data frame", 0x123u << 18, 0,
       {"Received CAN frame, RTR = 0, DLC = 0"}},
      {"three bytes", 0x123u << 18, 3,
       {"Received CAN frame, RTR = 0, DLC = 3", "\tFrame data 161",
        "\tFrame data 162", "\tFrame data 163"}},
      {"remote frame logs no data", VORN_CAN_REMOTE | 0x7FFu << 18, 3,
       {"Received CAN frame, RTR = 1, DLC = 3"}},
      {"extended identifier", VORN_CAN_EXTENDED | 0x1ABCDEFu, 1,
       {"Received CAN frame, RTR = 0, DLC = 1", "\tFrame data 161"}},
      {"length above eight gives eight bytes", 0, 15,
       {"Received CAN frame, RTR = 0, DLC = 15", "\tFrame data 161",
        "\tFrame data 162", "\tFrame data 163", "\tFrame data 164",
        "\tFrame data 165", "\tFrame data 166", "\tFrame data 167",
        "\tFrame data 168"}},
  };
  for (const FrameCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    sampleLog().clear();
    vorn_CanFrame Frame = {{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8},
                           C.Flags,
                           C.Length};
    Iface->receive(Dev, &Frame);
    std::vector<LogLine> Expected;
    for (const std::string &Line : C.Lines)
      Expected.push_back({voLL_Info, Line});
    EXPECT_EQ(sampleLog(), Expected);
    // The receiver mark is added; the identifier and format stay.
    EXPECT_EQ(Frame.Flags, C.Flags | VORN_CAN_RECEIVER_MARK);
    EXPECT_EQ(Frame.Length, C.Length);
  }
}

} // namespace
} // namespace vorn

//===- GrSpwRouterConfigTest.cpp - Router creation, reset, properties -----===//

#include "GrSpwRouterTestSupport.h"

namespace vorn {
namespace routertest {
namespace {

using ConfigTest = RouterTest;

// With the default four SpaceWire and four AMBA ports, bits 31:30 of each status register give the
// port type. Ports 1 to 4 read 0x00008000, ports 5 to 8 read 0x40008000, and the unused numbers up
// to 31 read 0x80008000. Port 0 has no type and reads 0.
TEST_F(ConfigTest, NewRouterHasFourAndFourPortsTypedInTheirStatus) {
  EXPECT_EQ(0u, status(0));
  for (unsigned p = 1; p < 32; ++p) {
    uint32_t type = p <= 4 ? 0 : p <= 8 ? 1 : 2;
    EXPECT_EQ(0x00008000u | type << 30, status(p)) << p;
  }
  // The SpaceWire count sits from bit 27 and the AMBA count from bit 22, so four of each give
  // 0x21000000.
  EXPECT_EQ(4u << 27 | 4u << 22, prop("regs.routerCfgSt"));
  EXPECT_EQ(1u, prop("regs.cfgWriteEnable"));
  EXPECT_EQ(0u, ctrl(0));
  for (unsigned p = 1; p < 32; ++p)
    EXPECT_EQ(0x2Cu, ctrl(p)) << p;
}

// AMBA ports are numbered straight after the SpaceWire ports. With 2 and 3 ports, AMBA takes
// router ports 3 to 5, and 6 upwards becomes type 2.
TEST_F(ConfigTest, PortCountsRenumberTheAmbaPorts) {
  setProp("config.spwPortsNum", 2);
  setProp("config.ambaPortsNum", 3);
  for (unsigned p = 1; p < 32; ++p) {
    uint32_t type = p <= 2 ? 0 : p <= 5 ? 1 : 2;
    EXPECT_EQ(type, status(p) >> 30) << p;
  }
  EXPECT_EQ(2u << 27 | 3u << 22, prop("regs.routerCfgSt"));
  EXPECT_EQ(1, logged("Configured with 2 SpaceWire ports"));
  EXPECT_EQ(1, logged("Configured with 3 AMBA ports"));
}

// The sa bit (0x10) serves as a marker here: it is set through the window first, and its loss
// shows that writing the count reset the router, even though 4 was already the value.
TEST_F(ConfigTest, PortCountWriteResetsEvenWhenUnchanged) {
  wr(0xA00, 0x10); // sa
  ASSERT_EQ(0x10u, prop("regs.routerCfgSt") & 0x10u);
  setProp("config.spwPortsNum", 4);
  EXPECT_EQ(0u, prop("regs.routerCfgSt") & 0x10u);
}

TEST_F(ConfigTest, PortCountsBeyondTheLimitsChangeNothing) {
  struct Case {
    const char *Prop;
    unsigned Value;
    const char *Error;
  } cases[] = {
      {"config.spwPortsNum", 32,
       "Failed to configure with 32 SpaceWire ports. Maximum 31 ports."},
      {"config.ambaPortsNum", 17,
       "Failed to configure with 17 AMBA ports. Maximum 16 ports."},
      // 28 + 4 would leave an AMBA port without a router port number.
      {"config.spwPortsNum", 28,
       "Failed to configure with 28 SpaceWire and 4 AMBA ports. Maximum 31 "
       "ports in all."},
  };
  // Every case starts on a new router with sa set. A refused count must leave both counts at 4 and
  // the marker in place, which shows that no reset ran either.
  for (const Case &c : cases) {
    rebuild();
    wr(0xA00, 0x10);
    setProp(c.Prop, c.Value);
    EXPECT_EQ(1, loggedAt(voLL_Error, c.Error)) << c.Prop << c.Value;
    EXPECT_EQ(4u, prop("config.spwPortsNum"));
    EXPECT_EQ(4u, prop("config.ambaPortsNum"));
    EXPECT_EQ(4u << 27 | 4u << 22 | 0x10u, prop("regs.routerCfgSt"))
        << "no reset";
  }
  // The limit applies to the sum: 27 + 4 = 31 is accepted, then 27 + 5 = 32 is refused and the
  // AMBA count stays 4.
  rebuild();
  setProp("config.spwPortsNum", 27);
  setProp("config.ambaPortsNum", 5);
  EXPECT_EQ(4u, prop("config.ambaPortsNum"));
  // The AMBA count has to drop to 0 first, because 31 SpaceWire ports fit only beside no AMBA
  // port.
  setProp("config.ambaPortsNum", 0);
  setProp("config.spwPortsNum", 31);
  EXPECT_EQ(31u, prop("config.spwPortsNum"));
  EXPECT_EQ(0u, status(31) >> 30);
}

TEST_F(ConfigTest, VersionBytesFillTheVersionRegisterNowAndAfterReset) {
  setProp("config.majorVersion", 1);
  setProp("config.minorVersion", 2);
  setProp("config.patch", 3);
  setProp("config.instanceId", 4);
  EXPECT_EQ(0x01020304u, prop("regs.versionInstanceId"));
  EXPECT_EQ(1u, prop("config.majorVersion"));
  // Only the low byte, the instance id, takes a write through the window. The property keeps the
  // configured 4, and the reset below brings the register back from 0xFF to that value.
  wr(0xA08, 0xFFFFFFFF);
  EXPECT_EQ(0x010203FFu, rd(0xA08));
  EXPECT_EQ(4u, prop("config.instanceId"));
  wr(0xA00, 0x80);
  EXPECT_EQ(0x01020304u, rd(0xA08));
}

// Entry 5 belongs to a physical port, so its own bit 1 << 5 = 0x20 reads as set even after 0 is
// written. Entry 40 belongs to a logical address and reads back just what was written. Both
// survive a reset.
TEST_F(ConfigTest, PortSetupPropertyIncludesThePhysicalPort) {
  setProp("regs.portSetup", 0, 5);
  setProp("regs.portSetup", 0, 40);
  EXPECT_EQ(0x20u, prop("regs.portSetup", 5));
  EXPECT_EQ(0u, prop("regs.portSetup", 40));
  setProp("regs.portSetup", 0x11, 40);
  wr(0xA00, 0x80);
  EXPECT_EQ(0x20u, prop("regs.portSetup", 5));
  EXPECT_EQ(0x11u, prop("regs.portSetup", 40));
}

// A write of all ones leaves 7, and the window shows the same entry at 0x480 plus four bytes per
// index. Index 8 serves logical address 40.
TEST_F(ConfigTest, RoutingTableEntriesKeepOnlyTheirLowBits) {
  setProp("regs.routingTable", 0xFFFFFFFF, 8);
  EXPECT_EQ(7u, prop("regs.routingTable", 8));
  EXPECT_EQ(7u, rd(0x480 + 4 * 8));
}

TEST_F(ConfigTest, StaticRoutingIsMirroredInBit15AcrossReset) {
  setProp("config.staticRoutingEnabled", 1);
  EXPECT_EQ(0x8000u, prop("regs.routerCfgSt") & 0x8000u);
  wr(0xA00, 0x80);
  EXPECT_EQ(0x8000u, prop("regs.routerCfgSt") & 0x8000u);
  setProp("config.staticRoutingEnabled", 0);
  EXPECT_EQ(0u, prop("regs.routerCfgSt") & 0x8000u);
  // The misspelled name is still accepted: it sets the same value as the correct property and logs
  // a deprecation notice.
  setProp("config.staticRountingEnabled", 1);
  EXPECT_EQ(1u, prop("config.staticRoutingEnabled"));
  EXPECT_EQ(1, logged("Deprecated spelling used, property will be removed in "
                      "favour of config.staticRoutingEnabled in VORN 5"));
}

// The base address may be set while the window is disabled. It is stored, but the plug and play
// record stays zero until the window is enabled.
TEST_F(ConfigTest, EnablingTheWindowFillsItsPlugAndPlayRecord) {
  Router = create("GrSpwRouter", "fresh"); // window never enabled
  setProp("config.ahbCfgBaseAddr", 0x80000000u);
  EXPECT_EQ(0u, prop("internal.ahbConfigPort.pnp.bar", 0)) << "disabled";
  EXPECT_EQ(0u, prop("internal.ahbConfigPort.pnp.ident"));
  EXPECT_EQ(0x80000000u, prop("config.ahbCfgBaseAddr"));
  Log.clear();
  setProp("config.ahbCfgEnabled", 1);
  EXPECT_EQ(0x0108B000u, prop("internal.ahbConfigPort.pnp.ident"));
  EXPECT_EQ(0x8000FFF3u, prop("internal.ahbConfigPort.pnp.bar", 0));
  EXPECT_EQ(1, logged("AHB configuration port enabled at 0x80000000"));
  // Enabling an enabled window is not reported again: the count since the log was cleared stays at
  // one.
  setProp("config.ahbCfgEnabled", 1);
  EXPECT_EQ(1, logged("AHB configuration port enabled at 0x80000000"));
  // The bar takes only address bits 31:20, so 0xFFF12345 becomes 0xFFF00000 with 0xFFF3 in the low
  // half. Disabling the window afterwards leaves the record as it is.
  setProp("config.ahbCfgBaseAddr", 0xFFF12345u);
  EXPECT_EQ(0xFFF0FFF3u, prop("internal.ahbConfigPort.pnp.bar", 0));
  setProp("config.ahbCfgEnabled", 0);
  EXPECT_EQ(0xFFF0FFF3u, prop("internal.ahbConfigPort.pnp.bar", 0));
  auto *pnp = static_cast<vorn_AhbIface *>(
      vorn_getInterface(Router, "ahbConfigPortAhbIface", 0));
  ASSERT_NE(nullptr, pnp);
  EXPECT_EQ(0x0108B000u, pnp->getAhbPnp(Router)->Ident);
}

// After all ones are written to port 3, reset restores the default 0x2C but keeps bits 23:21,
// which gives 0x00E0002C. Bit 21 is the one the routing tests set to turn on static routing for a
// port. Port 0 goes back to 0.
TEST_F(ConfigTest, ResetKeepsStaticBitsOfPortControlOnly) {
  setProp("regs.portCtrl", 0xFFFFFFFF, 3);
  setProp("regs.portCtrl", 0xFFFFFFFF, 0);
  wr(0xA00, 0x80);
  EXPECT_EQ(0x00E0002Cu, ctrl(3));
  EXPECT_EQ(0u, ctrl(0));
}

// Port 8 is the last of the 4 + 4 ports and keeps ten bits of the value. Port 9 is refused on
// writing and on reading alike, and the read returns 0 and logs the error a second time.
TEST_F(ConfigTest, TimerReloadOfAPortBeyondTheCountIsRefused) {
  setProp("regs.timerReload", 0xFFFFFFFF, 8);
  EXPECT_EQ(0x3FFu, prop("regs.timerReload", 8));
  setProp("regs.timerReload", 0xFFFFFFFF, 9);
  EXPECT_EQ(1, loggedAt(voLL_Error, "Access to an invalid port 9"));
  EXPECT_EQ(0u, prop("regs.timerReload", 9));
  EXPECT_EQ(2, loggedAt(voLL_Error, "Access to an invalid port 9"));
}

TEST_F(ConfigTest, ResetThroughTheResetInterface) {
  wr(0xA00, 0x10);
  auto *reset = static_cast<vorn_ResetIface *>(
      vorn_getInterface(Router, "ResetIface", 0));
  ASSERT_NE(nullptr, reset);
  // The interface call has the same effect as writing 0x80 to 0xA00: sa is gone and the port
  // counts remain.
  reset->reset(Router, 1);
  EXPECT_EQ(4u << 27 | 4u << 22, prop("regs.routerCfgSt"));
}

} // namespace
} // namespace routertest
} // namespace vorn

//===- GenericPHYTest.cpp - Registers and relaying of the generic PHY -----===//
//
// A GenericPHY between a TestMAC and a real EthernetLink, with its
// registers reached through its own MDIOIface (the PHY address is not
// looked at) and through its properties.
//
//===----------------------------------------------------------------------===//

#include "EthernetTestSupport.h"

#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::ethtest;
using Trace = std::vector<std::string>;

namespace {

constexpr uint64_t MacOfController = 0x020000000042ull;

class GenericPHYTest : public EthernetTest {
protected:
  void SetUp() override {
    EthernetTest::SetUp();
    Phy = make("GenericPHY", "phy");
    Mac = make("TestMAC", "mac");
    static_cast<TestMac *>(static_cast<void *>(Mac))->Mac = MacOfController;
    ASSERT_EQ(0, vorn_connect(Phy, "macDevice", Mac, "MACIface"));
    Link = make("EthernetLink", "eth0");
    trace().clear();
  }
  MDIOIface *mdio(vorn_Object *Obj) {
    return static_cast<MDIOIface *>(vorn_getInterface(Obj, "MDIOIface", 0));
  }
  int read(unsigned Reg) { return mdio(Phy)->readMIIReg(Phy, 7, uint16_t(Reg)); }
  int write(unsigned Reg, uint16_t Value) {
    return mdio(Phy)->writeMIIReg(Phy, 7, uint16_t(Reg), Value);
  }
  vorn_PHYIfaceRef phy() {
    return {Phy, static_cast<PHYIface *>(vorn_getInterface(Phy, "PHYIface", 0))};
  }
  static vorn_Propval u16(uint16_t Value) {
    vorn_Propval v = {};
    v.Typ = voTY_U16;
    v.u16 = Value;
    return v;
  }

  vorn_Object *Phy = nullptr, *Mac = nullptr, *Link = nullptr;
};

TEST_F(GenericPHYTest, CreationKeysSetTheAbilities) {
  struct Case {
    std::vector<const char *> Keys;
    uint16_t Status, Extended;
  };
  const Case cases[] = {
      {{}, 0xFF08, 0xF000},
      {{"base10"}, 0x1808, 0},
      {{"base100"}, 0xE608, 0},
      {{"base10", "base100"}, 0xFE08, 0},
      {{"base1000"}, 0x0108, 0xF000},
      {{"base10", "base1000"}, 0x1908, 0xF000},
      {{"fast"}, 0xFF08, 0xF000}, // unknown keys are not speed keys
  };
  int n = 0;
  for (const Case &c : cases) {
    std::vector<vorn_CreateArg> args;
    for (const char *key : c.Keys) {
      vorn_CreateArg arg = {};
      arg.Key = key;
      arg.Val.Typ = voTY_I64;
      arg.Val.i64 = 0; // values are not read
      args.push_back(arg);
    }
    args.push_back({nullptr, {}});
    std::string name = "p" + std::to_string(n++);
    SCOPED_TRACE(name);
    vorn_Object *p = make("GenericPHY", name.c_str(), args.data());
    auto *io = mdio(p);
    EXPECT_EQ(c.Status, io->readMIIReg(p, 0, 1));
    EXPECT_EQ(c.Extended, io->readMIIReg(p, 0, 15));
    EXPECT_EQ(0x2001, io->readMIIReg(p, 0, 7));
    for (uint16_t reg : {0, 2, 3, 4, 5, 6, 8, 9, 10, 14})
      EXPECT_EQ(0, io->readMIIReg(p, 0, reg)) << "register " << reg;
  }
}

TEST_F(GenericPHYTest, ControlWriteMasksAndRestartsAutoNegotiation) {
  vorn_Object *other = makePhy("other", {0x0A0000000001ull});
  testPhy(other)->Supported = 0;
  linkIface(Link)->connect(Link, phy());
  connect(Link, other);
  trace().clear();
  ASSERT_EQ(0, write(0, 0xFFFF));
  EXPECT_EQ(0x7F80, read(0));
  EXPECT_EQ(1u, Log.count(voLL_Error, "bit 0.14 loopback mode is not supported"));
  // Offered 0, answered 0; the link told both PHYs it was done, which set
  // this one's complete and page-received bits again.
  EXPECT_EQ(0, read(5));
  EXPECT_EQ(0xFF08 | 0x0004 | 0x0020, read(1));
  EXPECT_EQ(0x0002, read(6));
  EXPECT_NE(trace().end(), std::find(trace().begin(), trace().end(),
                                     "other.autoNegotiateDone(0)"));
}

TEST_F(GenericPHYTest, EnableWithoutRestartLeavesStatusAndPartnerAlone) {
  linkIface(Link)->connect(Link, phy());
  int status = read(1);
  trace().clear();
  ASSERT_EQ(0, write(0, 0x1000));
  EXPECT_EQ(0x1000, read(0));
  EXPECT_EQ(status, read(1));
  EXPECT_EQ(0, read(5));
  EXPECT_TRUE(trace().empty());
  // Restart alone does not restart either; the bit stays set.
  ASSERT_EQ(0, write(0, 0x0200));
  EXPECT_EQ(0x0200, read(0));
  EXPECT_EQ(status, read(1));
}

TEST_F(GenericPHYTest, RestartWithoutALinkClearsCompleteOnly) {
  auto *iface = phy().Iface;
  iface->autoNegotiateDone(Phy, 0);
  ASSERT_EQ(0x20, read(1) & 0x20);
  ASSERT_EQ(0, write(0, 0x1200));
  EXPECT_EQ(0, read(1) & 0x20);
  EXPECT_EQ(0, read(5));
}

TEST_F(GenericPHYTest, RegistersBeyondFifteenDoNotExist) {
  for (unsigned reg : {16u, 31u, 0xFFFFu}) {
    SCOPED_TRACE(reg);
    Log.clear();
    EXPECT_EQ(-1, read(reg));
    char message[80];
    std::snprintf(message, sizeof(message),
                  "target software read non-existing MII register addr=%x",
                  reg);
    EXPECT_EQ(1u, Log.count(voLL_Error, message));
    EXPECT_EQ(-1, write(reg, 0x1234));
    std::snprintf(message, sizeof(message),
                  "target software write non-existing MII register addr=%x",
                  reg);
    EXPECT_EQ(1u, Log.count(voLL_Error, message));
  }
  for (unsigned reg = 0; reg < 16; ++reg)
    EXPECT_NE(0x1234, read(reg));
}

TEST_F(GenericPHYTest, IdentifierIsWritableAndStatusIsNot) {
  ASSERT_EQ(0, write(2, 0x0141));
  ASSERT_EQ(0, write(3, 0x0CC2));
  EXPECT_EQ(0x0141, read(2));
  EXPECT_EQ(0x0CC2, read(3));
  vorn_writeValue(Phy, "phyID", u16(0xBEEF), 1);
  EXPECT_EQ(0xBEEF, read(3));
  EXPECT_EQ(0x0141, vorn_getValue(Phy, "phyID", 0).u16);

  for (unsigned reg : {1u, 4u, 5u, 6u, 7u, 9u, 15u}) {
    int before = read(reg);
    EXPECT_EQ(0, write(reg, 0x5A5A)) << reg;
    EXPECT_EQ(before, read(reg)) << reg;
  }
  for (const char *prop : {"basicModeStatus", "autoNegAdvertisment",
                           "linkPartnerAbility", "autoNegotiationExpansion"}) {
    uint16_t before = vorn_getValue(Phy, prop, 0).u16;
    vorn_writeValue(Phy, prop, u16(0x5A5A), 0);
    EXPECT_EQ(before, vorn_getValue(Phy, prop, 0).u16) << prop;
  }
  // The control property is a management write.
  vorn_writeValue(Phy, "basicModeConfig", u16(0xFFFF), 0);
  EXPECT_EQ(0x7F80, read(0));
  EXPECT_EQ(0x7F80, vorn_getValue(Phy, "basicModeConfig", 0).u16);
}

TEST_F(GenericPHYTest, UpAndDownSetTheLinkBitAndTellTheController) {
  phy().Iface->up(Phy);
  EXPECT_EQ(0x0004, read(1) & 0x0004);
  phy().Iface->down(Phy);
  EXPECT_EQ(0, read(1) & 0x0004);
  EXPECT_EQ((Trace{"mac.up", "mac.down"}), trace());
}

TEST_F(GenericPHYTest, ConnectsTheControllersAddressAndRelaysFrames) {
  linkIface(Link)->connect(Link, phy());
  EXPECT_EQ((Trace{"mac.connected", "mac.getMAC", "mac.up"}), trace());
  EXPECT_EQ(Link, vorn_getValue(Phy, "ethernetLink", 0).IfaceRef.Obj);
  EXPECT_EQ(0x0004, read(1) & 0x0004);

  vorn_Object *peer = makePhy("peer", {0x0A0000000001ull});
  connect(Link, peer);
  trace().clear();
  EXPECT_EQ(1, send(Link, frameBytes(MacOfController, 0x0A0000000001ull)));
  EXPECT_EQ((Trace{"mac.receive(64)"}), trace());

  // Out through the PHY: the peer has it.
  Frame out(frameBytes(0x0A0000000001ull, MacOfController));
  EXPECT_EQ(0, phy().Iface->send(Phy, out.get()));
  EXPECT_EQ(1u, testPhy(peer)->Received.size());

  trace().clear();
  linkIface(Link)->disconnect(Link, phy());
  EXPECT_EQ((Trace{"mac.down", "mac.disconnected", "mac.getMAC"}), trace());
  EXPECT_EQ(nullptr, vorn_getValue(Phy, "ethernetLink", 0).IfaceRef.Obj);
  EXPECT_EQ(0, send(Link, frameBytes(MacOfController, 0x0A0000000001ull)));
}

TEST_F(GenericPHYTest, UnwiredPhyIgnoresWhatNeedsItsController) {
  vorn_Object *lone = make("GenericPHY", "lone");
  vorn_PHYIfaceRef ref = {
      lone, static_cast<PHYIface *>(vorn_getInterface(lone, "PHYIface", 0))};
  linkIface(Link)->connect(Link, ref);
  Frame frame(frameBytes(MacOfController, 1));
  EXPECT_EQ(0, ref.Iface->receive(lone, frame.get()));
  EXPECT_EQ(0, ref.Iface->send(lone, frame.get()));
  linkIface(Link)->disconnect(Link, ref);
  // Without a link, send has nowhere to go.
  EXPECT_EQ(0, ref.Iface->send(lone, frame.get()));
  EXPECT_TRUE(trace().empty());
}

TEST_F(GenericPHYTest, CapabilityWordAndAgreedGigabitModes) {
  // Default: register 1 bits 15..8 = 0xFF, register 15 bits 15..8 = 0xF0.
  EXPECT_EQ(0xF0FFu, phy().Iface->autoNegotiate(Phy, 0xFFFFFFFFu));
  EXPECT_EQ(0x3001u, phy().Iface->autoNegotiate(Phy, 0x3001u));
  struct Case {
    uint32_t Caps;
    int Gigabit;
  };
  const Case cases[] = {{0, 0}, {1u << 12, 0x100}, {1u << 13, 0x200},
                        {3u << 12, 0x300}};
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "g" + std::to_string(n++);
    vorn_Object *p = make("GenericPHY", name.c_str());
    auto *iface = static_cast<PHYIface *>(vorn_getInterface(p, "PHYIface", 0));
    iface->autoNegotiateDone(p, c.Caps);
    EXPECT_EQ(c.Gigabit, mdio(p)->readMIIReg(p, 0, 9)) << name;
    EXPECT_EQ(0x20, mdio(p)->readMIIReg(p, 0, 1) & 0x20) << name;
    EXPECT_EQ(0x02, mdio(p)->readMIIReg(p, 0, 6)) << name;
  }
}

class MDIOBusTest : public GenericPHYTest {};

TEST_F(MDIOBusTest, ForwardsByAddressAndAnswersMinusOneElsewhere) {
  vorn_Object *bus = make("MDIOBus", "mdio");
  ASSERT_EQ(0, vorn_connect(bus, "phyDevices[3]", Phy, "MDIOIface"));
  // The controller's reference lies beside the 32 PHYs: never one of them.
  ASSERT_EQ(0, vorn_connect(bus, "macDevice", Mac, "MACIface"));
  ASSERT_EQ(0, write(2, 0x1234));
  MDIOIface *io = mdio(bus);
  EXPECT_EQ(0x1234, io->readMIIReg(bus, 3, 2));
  EXPECT_EQ(-1, io->readMIIReg(bus, 3, 16));
  EXPECT_EQ(-1, io->readMIIReg(bus, 4, 2));
  EXPECT_EQ(-1, io->readMIIReg(bus, 32, 2));
  EXPECT_EQ(-1, io->readMIIReg(bus, 0xFFFFFFFFu, 2));
  EXPECT_EQ(0, io->writeMIIReg(bus, 3, 3, 0x5678));
  EXPECT_EQ(0x5678, read(3));
  // The PHY refuses register 16; the bus still answers 0.
  EXPECT_EQ(0, io->writeMIIReg(bus, 3, 16, 1));
  EXPECT_EQ(-1, io->writeMIIReg(bus, 5, 0, 1));
  EXPECT_EQ(-1, io->writeMIIReg(bus, 33, 0, 1));
  // Only the PHY's own two refusals were logged as errors.
  size_t errors = 0;
  for (const eventtest::LogEntry &e : Log.entries())
    errors += e.Level == voLL_Error;
  EXPECT_EQ(2u, errors);
}

} // namespace

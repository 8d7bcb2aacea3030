//===- EthLinkCommandsTest.cpp - The link's class and global commands -----===//
//
// inject, add-delay, plink, connect and its relatives, and the three
// global commands with their aliases. Frames are watched by a promiscuous
// TestPHY; check sequences are compared with values from Python's
// zlib.crc32.
//
//===----------------------------------------------------------------------===//

#include "EthernetTestSupport.h"

#include "vorn/EthDelayIface.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::ethtest;
using Trace = std::vector<std::string>;

namespace eth_link_commands_test {
namespace {

constexpr uint64_t MacB = 0x0B0000000001ull;

Bytes hexBytes(const std::string &Hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < Hex.size(); i += 2)
    b.push_back(uint8_t(std::stoul(Hex.substr(i, 2), nullptr, 16)));
  return b;
}

class EthLinkCommandsTest : public EthernetTest {
protected:
  void SetUp() override {
    EthernetTest::SetUp();
    Link = make("EthernetLink", "eth0");
    B = makePhy("b", {MacB});
    Watcher = makePhy("watcher", {});
    connect(Link, B);
    connect(Link, Watcher);
    linkIface(Link)->setPromiscuous(Link, phyRef(Watcher), 1);
    trace().clear();
  }
  int inject(const char *Source, const char *Destination, const char *Data) {
    return command(Link, "inject",
                   {text("source", Source), text("destination", Destination),
                    text("data", Data)});
  }
  const Bytes &lastSeen() { return testPhy(Watcher)->Received.back(); }

  vorn_Object *Link = nullptr, *B = nullptr, *Watcher = nullptr;
};

TEST_F(EthLinkCommandsTest, InjectBuildsAPaddedFrameWithItsCheckSequence) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(0, inject("00:11:22:33:44:55", "0b0000000001", "abcd"));
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("Injecting data 0b0000000001 001122334455\n", out);
  EXPECT_NE(std::string::npos,
            err.find("Payload size 2 < 46 bytes, will pad to minimum frame "
                     "length."));
  Bytes expected = hexBytes("0b0000000001001122334455002eabcd");
  expected.resize(60, 0);
  Bytes fcs = hexBytes("e2f11bd0");
  expected.insert(expected.end(), fcs.begin(), fcs.end());
  EXPECT_EQ(expected, lastSeen());
  // The owner of the destination got it too.
  EXPECT_EQ(expected, testPhy(B)->Received.back());
}

TEST_F(EthLinkCommandsTest, InjectDataThatIsNotWholeHexPairsIsAllZero) {
  Bytes expected = hexBytes("0b0000000001001122334455002e");
  expected.resize(60, 0);
  Bytes fcs = hexBytes("539c731e");
  expected.insert(expected.end(), fcs.begin(), fcs.end());
  for (const char *data : {"abc", "", "abzz", "0x12", "-1ab", "abc "}) {
    SCOPED_TRACE(data);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, inject("001122334455", "0b-00-00-00-00-01", data));
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("Payload size 0 < 46 bytes"));
    EXPECT_EQ(expected, lastSeen());
  }
}

TEST_F(EthLinkCommandsTest, InjectWithoutPaddingKeepsThePayloadLength) {
  std::string data(2 * 100, '7');
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(0, inject("001122334455", "ffffffffffff", data.c_str()));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  // A broadcast does not reach a promiscuous PHY: b has it.
  const Bytes &got = testPhy(B)->Received.back();
  ASSERT_EQ(118u, got.size());
  EXPECT_EQ(0x00, got[12]);
  EXPECT_EQ(100, got[13]);
  EXPECT_EQ(0x77, got[113]);
}

TEST_F(EthLinkCommandsTest, InjectRefusesBadAddresses) {
  struct Case {
    const char *Source, *Destination, *Message;
  };
  const Case cases[] = {
      {"0011223344", "ffffffffffff", "Source MAC is not valid"},
      {"00:11:22:33:44:55:66", "ffffffffffff", "Source MAC is not valid"},
      {"001122334455", "ff:ff:ff:ff:ff", "Destination MAC is not valid"},
      {"00112233445g", "ffffffffffff",
       "Source MAC contains non-hex characters"},
      {"00:11:22:33:4x:55", "ffffffffffff",
       "Source MAC contains non-hex characters"},
      {"001122334455", "ff:ff:ff:ff:ff:-f",
       "Destination MAC contains non-hex characters"},
      // The length is checked for both before either is parsed.
      {"00112233445g", "ff", "Destination MAC is not valid"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Source) + " " + c.Destination);
    EXPECT_EQ(-1, inject(c.Source, c.Destination, "00"));
    EXPECT_EQ(c.Message, Interp.getErrorMessage());
  }
  EXPECT_TRUE(testPhy(Watcher)->Received.empty());
  EXPECT_EQ(0u, vorn_getValue(Link, "framesSent", 0).u64);
}

TEST_F(EthLinkCommandsTest, PlinkListsPromiscuousDevicesAndRoutes) {
  linkIface(Link)->setPromiscuous(Link, phyRef(B), 1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(0, command(Link, "plink", {}));
  EXPECT_EQ("Promiscuous Devices:\n"
            "\twatcher\n"
            "\tb\n"
            "Routing Info:\n"
            "\t0b:00:00:00:00:01 (0b0000000001) -> b\n",
            testing::internal::GetCapturedStdout());
}

TEST_F(EthLinkCommandsTest, AddDelayRefusesWhatItCannotDelay) {
  vorn_Object *delay = make("EthDelayObject", "d");
  vorn_Object *notDelay = make("TestPHY", "x");
  struct Case {
    vorn_Object *Delay;
    const char *Mac;
    const char *Message;
  };
  const Case cases[] = {
      {delay, "0b00000001", "MAC is not valid"},
      {delay, "", "MAC is not valid"},
      {delay, "0b:00:00:00:00:0z", "MAC contains non-hex characters"},
      {delay, "0b0000000002", "Given MAC is not found in the routing table"},
      {notDelay, "0b0000000001", "'x' is not an EthDelayObject"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Mac);
    EXPECT_EQ(-1, command(Link, "add-delay",
                          {object("delay-object", c.Delay),
                           text("mac", c.Mac), real("seconds", 1e-3)}));
    EXPECT_EQ(c.Message, Interp.getErrorMessage());
  }
  // Nothing changed: b still gets its frames at once.
  send(Link, frameBytes(MacB, 1));
  EXPECT_EQ(1u, testPhy(B)->Received.size());
}

TEST_F(EthLinkCommandsTest, AddDelayPutsTheDelayObjectInFrontOfThePhy) {
  vorn_Object *delay = make("EthDelayObject", "d");
  ASSERT_EQ(0, command(Link, "add-delay",
                       {object("delay-object", delay),
                        text("mac", "0B:00:00:00:00:01"),
                        real("seconds", 0.25)}));
  EXPECT_DOUBLE_EQ(0.25, vorn_getValue(delay, "delay", 0).d);
  vorn_Propval linked = vorn_getValue(delay, "Link", 0);
  EXPECT_EQ(B, linked.IfaceRef.Obj);
  testing::internal::CaptureStdout();
  command(Link, "plink", {});
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                   "(0b0000000001) -> d\n"));
}

TEST_F(EthLinkCommandsTest, LinkDelayIfaceFindsTheDeviceOrLogsAnError) {
  auto *iface = static_cast<vorn_EthDelayIface *>(
      vorn_getInterface(Link, "LinkDelayIface", 0));
  ASSERT_NE(nullptr, iface);
  vorn_Object *delay = make("EthDelayObject", "d");
  vorn_Object *stranger = make("TestPHY", "stranger");
  iface->addDelay(Link, stranger, delay, 1.0);
  EXPECT_EQ(1u,
            Log.count(voLL_Error, "Device was not found in the routing table"));
  iface->addDelay(Link, B, delay, 2.0);
  EXPECT_EQ(B, vorn_getValue(delay, "Link", 0).IfaceRef.Obj);
  EXPECT_DOUBLE_EQ(2.0, vorn_getValue(delay, "delay", 0).d);
}

TEST_F(EthLinkCommandsTest, DeviceArgumentsMustBePHYIfaces) {
  vorn_Object *mac = make("TestMAC", "m");
  for (const char *name : {"connect", "disconnect", "up", "down"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(-1, command(Link, name, {iface("device", mac, "MACIface")}));
    EXPECT_EQ("'m' is not a PHYIface", Interp.getErrorMessage());
  }
  EXPECT_TRUE(trace().empty());
}

TEST_F(EthLinkCommandsTest, UpAndDownClassCommandsOnlyCallThePhy) {
  ASSERT_EQ(0, command(Link, "down", {iface("device", B, "PHYIface")}));
  ASSERT_EQ(0, command(Link, "up", {iface("device", B, "PHYIface")}));
  EXPECT_EQ((Trace{"b.down", "b.up"}), trace());
}

class EthGlobalCommandsTest : public EthLinkCommandsTest {
protected:
  int run(const char *Name, std::map<std::string, vorn_CmdArg> Args) {
    cl::Command *cmd = cl::Command::findCommand(Name);
    EXPECT_NE(nullptr, cmd) << Name;
    if (!cmd)
      return -2;
    Interp.clearError();
    return cmd->invoke(&Interp, Args, {});
  }
};

TEST_F(EthGlobalCommandsTest, CommandsAreFoundByNameAndAlias) {
  const std::pair<const char *, const char *> names[] = {
      {"ethernet-connect", "eth-connect"},
      {"ethernet-disconnect", "eth-disconnect"},
      {"ethernet-enable-capture", "eth-enable-capture"}};
  for (const auto &n : names) {
    SCOPED_TRACE(n.first);
    cl::Command *cmd = cl::Command::findCommand(n.first);
    ASSERT_NE(nullptr, cmd);
    EXPECT_EQ(cmd, cl::Command::findCommand(n.second));
  }
}

TEST_F(EthGlobalCommandsTest, ConnectAndDisconnectGoThroughTheLink) {
  vorn_Object *d = makePhy("d", {0x0D0000000001ull});
  trace().clear();
  ASSERT_EQ(0, run("eth-connect", {{"link", object("link", Link)},
                                   {"device", iface("device", d, "PHYIface")}}));
  EXPECT_EQ(1, send(Link, frameBytes(0x0D0000000001ull, MacB)));
  ASSERT_EQ(0, run("ethernet-disconnect",
                   {{"link", object("link", Link)},
                    {"device", iface("device", d, "PHYIface")}}));
  EXPECT_EQ((Trace{"d.connected", "d.up", "watcher.receive(64)",
                   "d.receive(64)", "d.down", "d.disconnected"}),
            trace());
}

TEST_F(EthGlobalCommandsTest, RefusesALinkOfAnotherClassAndOtherInterfaces) {
  EXPECT_EQ(-1, run("eth-connect", {{"link", object("link", B)},
                                    {"device", iface("device", B, "PHYIface")}}));
  EXPECT_EQ("'b' is not an EthernetLink", Interp.getErrorMessage());
  vorn_Object *mac = make("TestMAC", "m");
  EXPECT_EQ(-1, run("eth-connect", {{"link", object("link", Link)},
                                    {"device", iface("device", mac, "MACIface")}}));
  EXPECT_EQ("'m' is not a PHYIface", Interp.getErrorMessage());
  EXPECT_TRUE(trace().empty());
}

} // namespace
} // namespace eth_link_commands_test

//===- SpwPacketInjectorTest.cpp - Hand-written packets and their log -----===//

#include "SpwTestSupport.h"

#include "Spw/SpwPacketInjector.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::spwtest;

namespace {

// Drives the packet injector from both ends: its inject command turns hex text into a packet for
// the connected peer, and its port logs what it receives and answers link-state reports. SetUp
// leaves the injector without an uplink, so a test that expects something to reach Peer connects
// it first. Peer is passive and records without answering, which lets each handshake step be
// checked alone; the last test uses an active node to run the whole exchange.
class SpwInjectorTest : public SpwTest {
protected:
  void SetUp() override {
    SpwTest::SetUp();
    Inj = make("SpwInjector", "inj");
    Peer = makeNode("peer");
    Iface = port(Inj, "SpwPortIface");
  }
  vorn_Object *Inj = nullptr;
  TestNode *Peer = nullptr;
  vorn_SpwPortIface *Iface = nullptr;
};

struct InjectCase {
  const char *Text;
  bool Sent;
  Bytes Data;
};

// Two characters make one byte, in either letter case, and a character that is no hex digit counts
// as zero: "zz7g" gives 0x00, then 0x70. Empty text has an even length and sends an empty packet,
// while the three characters of "abc" are refused.
TEST_F(SpwInjectorTest, InjectSendsTheBytesOfItsHexText) {
  const InjectCase cases[] = {
      {"0aFF", true, {0x0A, 0xFF}},
      {"0AfF10", true, {0x0A, 0xFF, 0x10}},
      {"", true, {}},
      {"zz7g", true, {0x00, 0x70}},
      {"abc", false, {}},
      {"0", false, {}},
  };
  Iface->connect(Inj, ref(Peer));
  for (const InjectCase &c : cases) {
    SCOPED_TRACE(c.Text);
    Peer->Packets.clear();
    int status = command(Inj, "inject", {text("data", c.Text)});
    if (!c.Sent) {
      EXPECT_NE(0, status);
      EXPECT_EQ("Data string must be an even number of characters.",
                Interp.getErrorMessage());
      EXPECT_TRUE(Peer->Packets.empty());
      continue;
    }
    EXPECT_EQ(0, status);
    ASSERT_EQ(1u, Peer->Packets.size());
    EXPECT_EQ(c.Data, Peer->Packets[0].Data);
    EXPECT_EQ(uint32_t(voSPT_Data), Peer->Packets[0].Type);
    EXPECT_EQ(0, Peer->Packets[0].Flags);
    EXPECT_EQ(static_cast<void *>(Inj), Peer->Packets[0].Sender);
  }
}

TEST_F(SpwInjectorTest, InjectWithoutUplinkIsACommandError) {
  // The text itself is valid, so the failure comes from the missing connect.
  EXPECT_NE(0, command(Inj, "inject", {text("data", "00")}));
  EXPECT_FALSE(Interp.getErrorMessage().empty());
}

TEST_F(SpwInjectorTest, ReceivedPacketsAreLoggedAsHex) {
  Packet bytes({0x00, 0x7F, 0xAB}, voSPT_TimeCode);
  Iface->receive(Inj, Peer, bytes.get());
  EXPECT_EQ(1u, Log.count(voLL_Info, "Received: 007fab"));
  Packet empty({});
  Iface->receive(Inj, Peer, empty.get());
  // The first line is still in the log, so a count of one also requires that its shared prefix
  // does not match.
  EXPECT_EQ(1u, Log.count(voLL_Info, "Received: "));
}

struct HandshakeCase {
  int Own, Peer, Next;
};

TEST_F(SpwInjectorTest, ReducedHandshake) {
  const HandshakeCase cases[] = {
      {voSLS_Run, voSLS_Ready, voSLS_Connecting},
      {voSLS_Connecting, voSLS_Connecting, voSLS_Run},
      {voSLS_Ready, voSLS_Connecting, voSLS_Run},
      {voSLS_Connecting, voSLS_Run, voSLS_Run},
      {voSLS_Run, voSLS_ErrorReset, voSLS_Run},
      {voSLS_Connecting, voSLS_Ready, voSLS_Connecting},
      {voSLS_ErrorReset, voSLS_Run, voSLS_ErrorReset},
      {voSLS_Started, voSLS_Connecting, voSLS_Started},
  };
  Iface->connect(Inj, ref(Peer));
  EXPECT_EQ(voSLS_Connecting, Iface->getOtherSideLinkState(Inj));
  EXPECT_EQ(std::vector<int>{voSLS_Connecting}, Peer->Told);
  auto *inj = reinterpret_cast<bus::spw::SpwInjector *>(Inj);
  for (const HandshakeCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.Own) + " told " + std::to_string(c.Peer));
    // Set directly, so no report goes out and a row does not depend on the one before.
    inj->LinkState = vorn_SpwLinkState(c.Own);
    Peer->Told.clear();
    Iface->signalLinkStateChange(Inj, vorn_SpwLinkState(c.Peer));
    EXPECT_EQ(c.Next, int(inj->LinkState));
    if (c.Next == c.Own)
      EXPECT_TRUE(Peer->Told.empty());
    else
      EXPECT_EQ(std::vector<int>{c.Next}, Peer->Told);
  }
  Peer->Told.clear();
  Iface->disconnect(Inj);
  EXPECT_EQ(voSLS_ErrorReset, inj->LinkState);
  EXPECT_EQ(std::vector<int>{voSLS_ErrorReset}, Peer->Told);
  EXPECT_EQ(&Peer->Super, inj->uplink.Obj);
  // The size comes back unchanged; the peer's own answer would be 1230.
  EXPECT_EQ(123u, Iface->timeToSendPacketNs(Inj, 123));
}

TEST_F(SpwInjectorTest, AStandardPeerBringsTheLinkToRun) {
  TestNode *dev = makeNode("dev", true);
  ASSERT_EQ(0, vorn_execCommand("spw-connect port1=inj:SpwPortIface "
                                "port2=dev:SpwPortIface"));
  EXPECT_EQ(voSLS_Run, Iface->getOtherSideLinkState(Inj));
  EXPECT_EQ(voSLS_Run, dev->State);
}

} // namespace

//===- SpwDeviceTest.cpp - The class "SpwDevice" against a recording peer -===//
//
// The peer records every link state the device signals to it. Each case
// connects a fresh device to the peer, then signals a sequence of states
// and compares the device's tracked state and what it answered.
//
//===----------------------------------------------------------------------===//

#include "SampleLog.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/SpwPortIface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vorn {
namespace {

using test::LogLine;
using test::sampleLog;

std::vector<int> Signalled;

void peerSignal(void *, vorn_SpwLinkState State) { Signalled.push_back(State); }

vorn_SpwPortIface PeerIface = {nullptr, peerSignal, nullptr,
                               nullptr, nullptr,    nullptr};

struct Peer {
  vorn_Object Super;
};

vorn_Object *createPeer(const char *, int32_t, const vorn_CreateArg *) {
  return &static_cast<Peer *>(std::calloc(1, sizeof(Peer)))->Super;
}
void disposePeer(void *Obj) { std::free(Obj); }

class SpwDeviceTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test::loadSamplePlugin("SpwDevice");
    vorn_Class *Cls = vorn_registerClass("RecordingSpwPeer", createPeer,
                                         disposePeer);
    ASSERT_NE(Cls, nullptr);
    vorn_addInterface(Cls, "SpwPortIface", "SpwPortIface", &PeerIface, 0, "");
  }
  void SetUp() override {
    test::startSampleLog();
    Signalled.clear();
    PeerObj = vorn_createObject("RecordingSpwPeer", "peer", nullptr);
    Dev = vorn_createObject("SpwDevice", "node", nullptr);
    ASSERT_NE(PeerObj, nullptr);
    ASSERT_NE(Dev, nullptr);
    Port = static_cast<vorn_SpwPortIface *>(
        vorn_getInterface(Dev, "SpwPortIface", 0));
    ASSERT_NE(Port, nullptr);
  }
  void TearDown() override {
    vorn_disposeObject(Dev);
    vorn_disposeObject(PeerObj);
  }
  void connectPeer() {
    Port->connect(Dev, vorn_SpwPortIfaceRef{PeerObj, &PeerIface});
  }
  int tracked() { return Port->getOtherSideLinkState(Dev); }
  vorn_IfaceRef uplink() { return vorn_readValue(Dev, "Uplink", 0).IfaceRef; }

  vorn_Object *PeerObj = nullptr;
  vorn_Object *Dev = nullptr;
  vorn_SpwPortIface *Port = nullptr;
};

TEST_F(SpwDeviceTest, ConnectStoresThePeerAndSignalsConnecting) {
  connectPeer();
  EXPECT_EQ(tracked(), voSLS_Connecting);
  EXPECT_EQ(Signalled, std::vector<int>{voSLS_Connecting});
  EXPECT_EQ(uplink().Obj, PeerObj);
  EXPECT_EQ(uplink().Iface, &PeerIface);
}

struct HandshakeCase {
  const char *Name;
  std::vector<int> FromPeer;   // states the peer signals after connecting
  int Tracked;                 // the device's state afterwards
  std::vector<int> Answered;   // what it signalled after its Connecting
};

const HandshakeCase HandshakeCases[] = {
    {"ConnectingGoesRun", {voSLS_Connecting}, voSLS_Run, {voSLS_Run}},
    {"RunWhileConnectingGoesRun", {voSLS_Run}, voSLS_Run, {voSLS_Run}},
    {"ReadyFromRunFallsBackToConnecting",
     {voSLS_Connecting, voSLS_Ready},
     voSLS_Connecting,
     {voSLS_Run, voSLS_Connecting}},
    {"ConnectingAgainAfterFallbackGoesRun",
     {voSLS_Connecting, voSLS_Ready, voSLS_Connecting},
     voSLS_Run,
     {voSLS_Run, voSLS_Connecting, voSLS_Run}},
    {"ReadyWhileConnectingIsIgnored", {voSLS_Ready}, voSLS_Connecting, {}},
    {"RunWhileRunIsIgnored", {voSLS_Connecting, voSLS_Run}, voSLS_Run,
     {voSLS_Run}},
    {"ConnectingWhileRunIsIgnored", {voSLS_Connecting, voSLS_Connecting},
     voSLS_Run, {voSLS_Run}},
    {"ErrorStatesAreIgnored",
     {voSLS_ErrorReset, voSLS_ErrorWait, voSLS_Started},
     voSLS_Connecting,
     {}},
};

TEST_F(SpwDeviceTest, HandshakeTable) {
  for (const HandshakeCase &C : HandshakeCases) {
    SCOPED_TRACE(C.Name);
    connectPeer();
    Signalled.clear();
    for (int S : C.FromPeer)
      Port->signalLinkStateChange(Dev, static_cast<vorn_SpwLinkState>(S));
    EXPECT_EQ(tracked(), C.Tracked);
    EXPECT_EQ(Signalled, C.Answered);
    Port->disconnect(Dev);
  }
}

TEST_F(SpwDeviceTest, EverySignalIsLoggedEvenWhenIgnored) {
  connectPeer();
  Port->signalLinkStateChange(Dev, voSLS_Ready);
  Port->signalLinkStateChange(Dev, voSLS_Connecting);
  const LogLine Changed = {voLL_Info, "Other side link state changed"};
  EXPECT_EQ(sampleLog(), (std::vector<LogLine>{Changed, Changed}));
}

TEST_F(SpwDeviceTest, WithoutUplinkTheStateStillChanges) {
  // A reference with only one member set counts as unconnected.
  Port->connect(Dev, vorn_SpwPortIfaceRef{PeerObj, nullptr});
  EXPECT_EQ(tracked(), voSLS_Connecting);
  Port->signalLinkStateChange(Dev, voSLS_Connecting);
  EXPECT_EQ(tracked(), voSLS_Run);
  EXPECT_TRUE(Signalled.empty());
}

TEST_F(SpwDeviceTest, DisconnectForgetsPeerAndState) {
  connectPeer();
  Port->signalLinkStateChange(Dev, voSLS_Connecting);
  Signalled.clear();
  Port->disconnect(Dev);
  EXPECT_EQ(tracked(), voSLS_ErrorReset);
  EXPECT_EQ(uplink().Obj, nullptr);
  EXPECT_EQ(uplink().Iface, nullptr);
  // Nothing reaches the former peer any more.
  Port->signalLinkStateChange(Dev, voSLS_Connecting);
  EXPECT_TRUE(Signalled.empty());
}

TEST_F(SpwDeviceTest, ReceiveLogsThePacket) {
  vorn_SpwPacket Pkt = {};
  Pkt.PacketType = voSPT_Data;
  Port->receive(Dev, PeerObj, &Pkt);
  EXPECT_EQ(sampleLog(),
            (std::vector<LogLine>{{voLL_Info, "Received SpaceWire packet"}}));
}

TEST_F(SpwDeviceTest, TransmissionTimeDividesByTheLinkRate) {
  struct {
    int32_t Rate;
    uint64_t Bytes, Ns;
  } Cases[] = {{0, 0, 0},      {0, 1024, 1024}, // 0: the default, 1
               {4, 100, 25},   {4, 3, 0},
               {3, 1ull << 40, (1ull << 40) / 3}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Rate);
    if (C.Rate) {
      vorn_Propval V = {};
      V.Typ = voTY_I32;
      V.i32 = C.Rate;
      vorn_writeValue(Dev, "config.linkRate", V, 0);
    }
    EXPECT_EQ(Port->timeToSendPacketNs(Dev, C.Bytes), C.Ns);
  }
}

TEST_F(SpwDeviceTest, LinkRateBelowOneIsRefused) {
  for (int32_t Bad : {0, -8}) {
    SCOPED_TRACE(Bad);
    sampleLog().clear();
    vorn_Propval V = {};
    V.Typ = voTY_I32;
    V.i32 = Bad;
    vorn_writeValue(Dev, "config.linkRate", V, 0);
    EXPECT_EQ(vorn_readValue(Dev, "config.linkRate", 0).i32, 1);
    ASSERT_EQ(sampleLog().size(), 1u);
    EXPECT_EQ(sampleLog()[0].Level, voLL_Error);
    EXPECT_EQ(Port->timeToSendPacketNs(Dev, 64), 64u);
  }
}

} // namespace
} // namespace vorn

//===- GrSpwRouterTestSupport.h - Fixture of the router tests ---*- C++ -*-===//
//
// The router plug-in is loaded from the build tree. Beside it the tests
// register "RouterTestClock", a time source whose queue the tests run by
// hand, and "RouterTestPeer", a scripted SpaceWire node: it keeps every
// packet it receives, runs its own link-state machine and answers each
// notification of the router by telling the router its new state at once.
// It also records every state the router reported, with the router's
// status bits 14:12 at that moment.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_GRLIB_GRSPWROUTER_GRSPWROUTERTESTSUPPORT_H
#define VORN_TESTS_MODELS_GRLIB_GRSPWROUTER_GRSPWROUTERTESTSUPPORT_H

#include "vorn/Buffer.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/AmbaPnp.h"
#include "vorn/MemTransaction.h"
#include "vorn/Memory/DeviceIface.h"
#include "vorn/Memory/MemAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SpwLinkStateMachine.h"
#include "vorn/SpwPortIface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace routertest {

struct Clock {
  vorn_TimeSource Super;
};

struct Received {
  uint32_t Type;
  std::vector<uint8_t> Bytes;
};

struct Peer {
  vorn_Object Super;
  vorn_SpwPortIfaceRef Router = {nullptr, nullptr};
  vorn_SpwLinkState State = voSLS_ErrorReset;
  uint8_t LinkStart = 1;
  std::vector<Received> Packets;
  std::vector<int> Seen;       ///< states the router reported
  std::vector<int> StatusSeen; ///< router status bits 14:12 at that time
  uint32_t *RouterStatus = nullptr;

  void update(vorn_SpwLinkState Other) {
    if (vorn_spwLsmUpdate(&State, 1, LinkStart, 0, Router.Obj != nullptr,
                          Other) &&
        vorn_spwIsConnected(Router))
      Router.Iface->signalLinkStateChange(Router.Obj, State);
  }
};

inline void peerReceive(void *Obj, void *, vorn_SpwPacket *Pkt) {
  Peer *p = static_cast<Peer *>(Obj);
  const uint8_t *b = vorn_buffReadableData(&Pkt->Data);
  p->Packets.push_back(
      {Pkt->PacketType,
       std::vector<uint8_t>(b, b + vorn_buffLen(&Pkt->Data))});
}
inline void peerSignal(void *Obj, vorn_SpwLinkState State) {
  Peer *p = static_cast<Peer *>(Obj);
  p->Seen.push_back(State);
  if (p->RouterStatus)
    p->StatusSeen.push_back(int((*p->RouterStatus >> 12) & 7u));
  p->update(State);
}
inline vorn_SpwLinkState peerState(void *Obj) {
  return static_cast<Peer *>(Obj)->State;
}
inline void peerConnect(void *Obj, vorn_SpwPortIfaceRef Ref) {
  static_cast<Peer *>(Obj)->Router = Ref;
}
inline void peerDisconnect(void *Obj) {
  Peer *p = static_cast<Peer *>(Obj);
  p->Router = {nullptr, nullptr};
  p->State = voSLS_ErrorReset;
}

inline vorn_SpwPortIface &peerIface() {
  static vorn_SpwPortIface i = {peerReceive, peerSignal, peerState,
                                peerConnect, peerDisconnect, nullptr};
  return i;
}

inline void setUpOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  ASSERT_EQ(0, vorn_loadPlugin(VORN_SPWROUTER_PLUGIN));
  vorn_Class *clock = vorn_registerClass(
      "RouterTestClock",
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        Clock *c = new Clock();
        vorn_initTimeSource(&c->Super, 100000000, voSE_Cpu);
        return &c->Super.Super;
      },
      [](void *Obj) {
        Clock *c = static_cast<Clock *>(Obj);
        vorn_deinitTimeSource(&c->Super);
        delete c;
      });
  ASSERT_NE(nullptr, clock);
  vorn_Class *peer = vorn_registerClass(
      "RouterTestPeer",
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        return &(new Peer())->Super;
      },
      [](void *Obj) { delete static_cast<Peer *>(Obj); });
  ASSERT_NE(nullptr, peer);
  vorn_addInterface(peer, "SpwPortIface", "SpwPortIface", &peerIface(), 0, "");
}

struct LogLine {
  vorn_LogLevel Level;
  std::string Text;
};

class RouterTest : public ::testing::Test {
public:
  void SetUp() override {
    setUpOnce();
    vorn_logSetLevel(15);
    vorn_logSetAdvancedFunc(collect, &Log);
    build();
  }
  void TearDown() override {
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }
  /// A fresh router and clock, for the next case of a table.
  void rebuild() {
    vorn_objsysClearObjects();
    Log.clear();
    Peers.clear();
    build();
  }
  void build() {
    Clk = reinterpret_cast<Clock *>(create("RouterTestClock", "clock"));
    Router = create("GrSpwRouter", "router");
    vorn_setTimeSource(Router, &Clk->Super);
    setProp("config.ahbCfgEnabled", 1);
    Log.clear();
  }

  static void collect(void *Data, vorn_Object *, unsigned, vorn_LogLevel Level,
                      const char *Message) {
    static_cast<std::vector<LogLine> *>(Data)->push_back(
        {Level, Message ? Message : ""});
  }
  int logged(const std::string &Text) const {
    int n = 0;
    for (const LogLine &l : Log)
      n += l.Text == Text;
    return n;
  }
  int loggedAt(vorn_LogLevel Level, const std::string &Text) const {
    int n = 0;
    for (const LogLine &l : Log)
      n += l.Level == Level && l.Text == Text;
    return n;
  }
  int errorCount() const {
    int n = 0;
    for (const LogLine &l : Log)
      n += l.Level == voLL_Error;
    return n;
  }

  vorn_Object *create(const char *Cls, const char *Name) {
    vorn_Object *obj = vorn_createObject(Cls, Name, nullptr);
    EXPECT_NE(nullptr, obj) << Cls;
    if (obj)
      obj->LoggingFlags = ~uint64_t(0);
    return obj;
  }

  uint64_t prop(const char *Name, int Idx = 0) {
    return vorn_readValueUnsigned(Router, Name, Idx);
  }
  void setProp(const char *Name, uint64_t V, int Idx = 0) {
    vorn_writeValueUnsigned(Router, Name, V, Idx);
  }
  uint32_t status(unsigned Port) {
    return uint32_t(prop("regs.portStatus", int(Port)));
  }
  uint32_t ctrl(unsigned Port) { return uint32_t(prop("regs.portCtrl", int(Port))); }

  vorn_MemAccessIface *window() {
    return static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Router, "ahbConfigPortMemAccessIf", 0));
  }
  uint64_t rd(uint64_t Offset, uint64_t Size = 2, uint64_t Initial = 0xDEAD) {
    vorn_MemTransaction mt = {};
    mt.Offset = Offset;
    mt.Size = Size;
    mt.Value = Initial;
    window()->read(Router, &mt);
    return mt.Value;
  }
  void wr(uint64_t Offset, uint64_t Value, uint64_t Size = 2) {
    vorn_MemTransaction mt = {};
    mt.Offset = Offset;
    mt.Size = Size;
    mt.Value = Value;
    window()->write(Router, &mt);
  }

  vorn_SpwPortIface *port(unsigned K) {
    return static_cast<vorn_SpwPortIface *>(
        vorn_getInterface(Router, "SpwPortIface", int(K)));
  }
  /// A peer on SpaceWire port K, connected on both sides.
  Peer *attach(unsigned K, uint8_t LinkStart = 1) {
    std::string name = "peer" + std::to_string(K);
    Peer *p = reinterpret_cast<Peer *>(create("RouterTestPeer", name.c_str()));
    p->LinkStart = LinkStart;
    p->RouterStatus = reinterpret_cast<uint32_t *>(
        vorn_getPropref(Router, "regs.portStatus").Ptr) + K + 1;
    p->Router = {Router, port(K)};
    p->State = voSLS_Ready; // its own link is up once connected
    port(K)->connect(Router, {&p->Super, &peerIface()});
    Peers.push_back(p);
    return p;
  }
  /// Runs every waiting stack event; the count run.
  int settle() {
    vorn_TimeSource *ts = &Clk->Super;
    int n = 0;
    while (vorn_eventGetFirstTime(ts) <= ts->Steps && n < 1000) {
      vorn_eventTrigger(ts, ts->Steps);
      ++n;
    }
    return n;
  }
  /// Peers on SpaceWire ports 0 to 3 (router ports 1 to 4), all in Run.
  std::vector<Peer *> allRunning() {
    std::vector<Peer *> peers;
    for (unsigned k = 0; k < 4; ++k)
      peers.push_back(attach(k));
    settle();
    for (unsigned k = 0; k < 4; ++k)
      EXPECT_EQ(voSLS_Run, prop("internal.spwSpwLinkState", int(k))) << k;
    Log.clear();
    return peers;
  }
  /// Delivers a packet on SpaceWire port K.
  void send(unsigned K, std::vector<uint8_t> Bytes,
            uint32_t Type = voSPT_Data) {
    vorn_SpwPacket pkt = {};
    pkt.PacketType = Type;
    pkt.Data = vorn_buffCreate(uint32_t(Bytes.size()));
    if (!Bytes.empty())
      std::copy(Bytes.begin(), Bytes.end(), vorn_buffWritableData(&pkt.Data));
    port(K)->receive(Router, nullptr, &pkt);
    vorn_buffDispose(&pkt.Data);
  }

  Clock *Clk = nullptr;
  vorn_Object *Router = nullptr;
  std::vector<Peer *> Peers;
  std::vector<LogLine> Log;
};

} // namespace routertest
} // namespace vorn

#endif

//===- SpwTestSupport.h - A SpaceWire test node and the fixture -*- C++ -*-===//
//
// The tests run the SpaceWire classes compiled into the test executable,
// registered afresh for each test, beside "TestSpwNode": one SpaceWire
// port that records every packet it receives (bytes, type, flags, sender)
// and every link state it is told. An active node follows the support
// library's link-state machine as far as its inputs allow and tells its
// peer of each step within the call; a passive one only records.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_BUS_SPW_SPWTESTSUPPORT_H
#define VORN_TESTS_MODELS_BUS_SPW_SPWTESTSUPPORT_H

#include "BusRegistration.h"

#include "../../../Support/EventTestSupport.h"

#include "vorn/Buffer.h"
#include "vorn/Clock.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/SpwLinkStateMachine.h"
#include "vorn/SpwPortIface.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace spwtest {

using Bytes = std::vector<uint8_t>;

struct Received {
  Bytes Data;
  uint32_t Type;
  uint8_t Flags;
  void *Sender;
  const void *Frame; ///< the receive call's frame, to tell nesting depth
};

struct TestNode {
  vorn_Object Super;
  bool Active = false;
  vorn_SpwLinkState State = voSLS_ErrorReset;
  vorn_SpwPortIfaceRef Peer = {nullptr, nullptr};
  std::vector<Received> Packets;
  std::vector<int> Told; ///< the states peers reported, in order
};

inline TestNode *node(void *Obj) { return static_cast<TestNode *>(Obj); }

/// Advances an active node as far as its inputs allow, one step at a time,
/// telling the peer of each step and reading its state again after it.
inline void nodeUpdate(TestNode *N, vorn_SpwLinkState PeerState) {
  if (!N->Active)
    return;
  for (int steps = 0; steps < 16; ++steps) {
    if (!vorn_spwLsmUpdate(&N->State, 1, 1, 0, N->Peer.Obj != nullptr,
                           PeerState))
      return;
    if (!vorn_spwIsConnected(N->Peer))
      return;
    N->Peer.Iface->signalLinkStateChange(N->Peer.Obj, N->State);
    PeerState = N->Peer.Iface->getOtherSideLinkState(N->Peer.Obj);
  }
}

inline vorn_SpwPortIface &testNodeTable() {
  static vorn_SpwPortIface table = {
      [](void *Obj, void *Sender, vorn_SpwPacket *Pkt) {
        const uint8_t *p = vorn_buffReadableData(&Pkt->Data);
        node(Obj)->Packets.push_back(
            {Bytes(p, p + vorn_buffLen(&Pkt->Data)), Pkt->PacketType,
             Pkt->Flags, Sender, __builtin_frame_address(0)});
      },
      [](void *Obj, vorn_SpwLinkState State) {
        node(Obj)->Told.push_back(int(State));
        nodeUpdate(node(Obj), State);
      },
      [](void *Obj) { return node(Obj)->State; },
      [](void *Obj, vorn_SpwPortIfaceRef Peer) {
        TestNode *n = node(Obj);
        n->Peer = Peer;
        nodeUpdate(n, Peer.Iface ? Peer.Iface->getOtherSideLinkState(Peer.Obj)
                                 : voSLS_ErrorReset);
      },
      [](void *Obj) {
        TestNode *n = node(Obj);
        n->Peer = {nullptr, nullptr};
        nodeUpdate(n, voSLS_ErrorReset);
      },
      [](void *, uint64_t Bytes) { return Bytes * 10; },
  };
  return table;
}

inline void registerTestNode() {
  vorn_Class *cls = vorn_registerClass(
      "TestSpwNode",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return &(new TestNode())->Super;
      },
      [](void *Obj) { delete node(Obj); });
  vorn_addInterface(cls, "SpwPortIface", "SpwPortIface", &testNodeTable(), 0,
                    "");
}

/// A packet record owning a buffer with \p Data; disposed with it.
class Packet {
public:
  explicit Packet(const Bytes &Data, uint32_t Type = voSPT_Data,
                  uint8_t Flags = 0) {
    std::memset(&Record, 0, sizeof(Record));
    Record.PacketType = Type;
    Record.Flags = Flags;
    Record.Data = vorn_buffCreate(uint32_t(Data.size()));
    if (!Data.empty())
      std::memcpy(vorn_buffWritableData(&Record.Data), Data.data(),
                  Data.size());
  }
  ~Packet() { vorn_buffDispose(&Record.Data); }
  Packet(const Packet &) = delete;
  Packet &operator=(const Packet &) = delete;
  vorn_SpwPacket *get() { return &Record; }
  Bytes bytes() const {
    const uint8_t *p = vorn_buffReadableData(&Record.Data);
    return Bytes(p, p + vorn_buffLen(&Record.Data));
  }

private:
  vorn_SpwPacket Record;
};

class SpwTest : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    static bool commandsMade = false;
    if (!commandsMade) {
      bus::spw::createCommands();
      commandsMade = true;
    }
    clockmodel::registerClock();
    bus::spw::registerClasses();
    bus::spw::initSpwInjector();
    bus::spw::initSpwPcap();
    registerTestNode();
  }
  void TearDown() override { vorn_objsysClear(); }

  vorn_Object *make(const char *Class, const char *Name,
                    const vorn_CreateArg *Args = nullptr) {
    vorn_Object *obj = vorn_createObject(Class, Name, Args);
    EXPECT_NE(nullptr, obj) << Class << " " << Name;
    if (obj)
      obj->LoggingFlags = eventtest::AllDebug;
    return obj;
  }
  TestNode *makeNode(const char *Name, bool Active = false) {
    TestNode *n = node(make("TestSpwNode", Name));
    n->Active = Active;
    return n;
  }
  static vorn_SpwPortIface *port(vorn_Object *Obj, const char *Name,
                                 int Index = 0) {
    return static_cast<vorn_SpwPortIface *>(
        vorn_getInterface(Obj, Name, Index));
  }
  static vorn_SpwPortIfaceRef ref(vorn_Object *Obj, const char *Name,
                                  int Index = 0) {
    return {Obj, port(Obj, Name, Index)};
  }
  static vorn_SpwPortIfaceRef ref(TestNode *N) {
    return {&N->Super, &testNodeTable()};
  }

  /// Runs class command \p Name; the error message, if any, is in Interp.
  int command(vorn_Object *Obj, const char *Name,
              std::vector<vorn_CmdArg> Args) {
    Interp.clearError();
    return vorn_objectInvokeCmd(Obj, &Interp, Name, int(Args.size()),
                                Args.data());
  }
  static vorn_CmdArg text(const char *Name, const char *Value) {
    vorn_CmdArg arg = {};
    arg.Name = Name;
    arg.Type = voCOK_String;
    arg.String = Value;
    return arg;
  }
  static vorn_CmdArg iface(const char *Name, vorn_SpwPortIfaceRef Ref) {
    vorn_CmdArg arg = {};
    arg.Name = Name;
    arg.Type = voCOK_Iface;
    arg.Iface = {Ref.Obj, Ref.Iface};
    return arg;
  }

  cl::Interpreter Interp;
  eventtest::LogCapture Log;
};

} // namespace spwtest
} // namespace vorn

#endif

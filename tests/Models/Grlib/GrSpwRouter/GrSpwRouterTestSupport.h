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
#include "vorn/IrqIface.h"
#include "vorn/Time.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/AmbaPnp.h"
#include "vorn/MemTransaction.h"
#include "vorn/DeviceIface.h"
#include "vorn/MemAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SpwLinkStateMachine.h"
#include "vorn/SpwPortIface.h"
#include "vorn/SpwRmap.h"

#include "../ScriptedModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace vorn {
namespace routertest {

using Clock = test::RecordingClock;

/// Big-endian memory; every access at or above 0xF0000000 fails.
struct Ram {
  // The header must stay the first member, since the callbacks below receive the address of the
  // object and cast it straight to Ram.
  vorn_Object Super;
  std::map<uint64_t, uint8_t> Bytes;
  unsigned Accesses = 0;

  // Stores the most significant byte first: 0x12345678 at 0x100 puts 0x12 at 0x100 and 0x78 at
  // 0x103.
  void putWord(uint64_t At, uint32_t W) {
    for (unsigned i = 0; i < 4; ++i)
      Bytes[At + i] = uint8_t(W >> (24 - 8 * i));
  }
  // Bytes that were not written read as zero. The lookup also creates them in the map, so a later
  // get() returns 0 for them and not its 0xEE filler.
  uint32_t word(uint64_t At) {
    uint32_t w = 0;
    for (unsigned i = 0; i < 4; ++i)
      w = w << 8 | Bytes[At + i];
    return w;
  }
  void put(uint64_t At, std::vector<uint8_t> B) {
    for (size_t i = 0; i < B.size(); ++i)
      Bytes[At + i] = B[i];
  }
  // Checks with count() before the lookup, so reading adds nothing to the map and untouched bytes
  // show up as 0xEE.
  std::vector<uint8_t> get(uint64_t At, size_t N) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < N; ++i)
      out.push_back(Bytes.count(At + i) ? Bytes[At + i] : 0xEE);
    return out;
  }
};

// Serves reads and writes of whole blocks. The low two bits of Size give the unit width as a power
// of two and the remaining bits the number of units, so Size 18 (4 << 2 | 2) means four words.
// Word units pass through putWord() and word(), which turn host-order values in the buffer into
// big-endian bytes in the map and back.
inline void ramAccess(void *Obj, vorn_MemTransaction *Mt, bool Write) {
  Ram *r = static_cast<Ram *>(Obj);
  ++r->Accesses;
  EXPECT_EQ(voIT_Device, Mt->InitiatorType);
  // A failed access has already been counted in Accesses. It returns before any copying, so
  // neither the buffer nor the memory changes.
  if (Mt->Pa >= 0xF0000000u) {
    Mt->Flags |= voMT_Failed;
    return;
  }
  unsigned width = 1u << (Mt->Size & 3);
  uint64_t units = Mt->Size >> 2;
  EXPECT_GE(units, 1u) << "one large transaction per block";
  // For a block, Value carries the host address of the caller's buffer and not the data itself.
  auto *buffer = reinterpret_cast<uint8_t *>(Mt->Value);
  for (uint64_t k = 0; k < units; ++k) {
    uint64_t at = Mt->Pa + width * k;
    if (width == 4) {
      uint32_t *w = reinterpret_cast<uint32_t *>(buffer) + k;
      if (Write)
        r->putWord(at, *w);
      else
        *w = r->word(at);
    } else if (Write) {
      r->Bytes[at] = buffer[k];
    } else {
      buffer[k] = r->Bytes[at];
    }
  }
}
inline void ramRead(void *Obj, vorn_MemTransaction *Mt) {
  ramAccess(Obj, Mt, false);
}
inline void ramWrite(void *Obj, vorn_MemTransaction *Mt) {
  ramAccess(Obj, Mt, true);
}
inline vorn_MemAccessIface &ramIface() {
  static vorn_MemAccessIface i = {nullptr, ramRead, ramWrite, nullptr,
                                  nullptr, nullptr, nullptr};
  return i;
}

struct Received {
  uint32_t Type;
  std::vector<uint8_t> Bytes;
  unsigned Order; ///< among all packets received by any peer
};

// One counter serves all peers, so packets that arrive on different ports can be put in order.
// Nothing here sets it back between tests, so compare Order values with each other and not with
// fixed numbers.
inline unsigned &receivedCount() {
  static unsigned n = 0;
  return n;
}

struct Peer {
  vorn_Object Super;
  // A null Obj means that the peer is not connected; update() passes that on to the link-state
  // machine.
  vorn_SpwPortIfaceRef Router = {nullptr, nullptr};
  vorn_SpwLinkState State = voSLS_ErrorReset;
  uint8_t LinkStart = 1;
  std::vector<Received> Packets;
  std::vector<int> Seen;       ///< states the router reported
  std::vector<int> StatusSeen; ///< router status bits 14:12 at that time
  // Points into the router's own register array once attach() has set it. While it is null,
  // peerSignal() adds nothing to StatusSeen.
  uint32_t *RouterStatus = nullptr;
  std::function<void(Peer &)> OnReceive; ///< runs inside the receive call

  // Feeds the other end's state to the link-state machine and tells the router the new state only
  // when the machine returns nonzero and a router is connected. The router is called from inside
  // its own notification, so it may signal this peer again before the call returns; the exchange
  // ends when a step returns zero.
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
  // The bytes are copied out because the packet belongs to the sender; send() disposes of its
  // buffer as soon as the call returns.
  p->Packets.push_back(
      {Pkt->PacketType,
       std::vector<uint8_t>(b, b + vorn_buffLen(&Pkt->Data)),
       receivedCount()++});
  // Runs after the packet is stored, so the hook finds it as the last entry of Packets.
  if (p->OnReceive)
    p->OnReceive(*p);
}
inline void peerSignal(void *Obj, vorn_SpwLinkState State) {
  Peer *p = static_cast<Peer *>(Obj);
  // Both records are made before update(), which can lead to a nested call of this function. The
  // entries therefore stay in the order in which the router reported the states.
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
  // Clears the reference and returns to ErrorReset without telling the router.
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
  // Set before the assertions, so a plug-in that fails to load is not loaded again by every later
  // test.
  done = true;
  ASSERT_EQ(0, vorn_loadPlugin(VORN_SPWROUTER_PLUGIN));
  ASSERT_NE(nullptr,
            test::registerRecordingClock<1000000000>("RouterTestClock"));
  vorn_Class *ram = test::registerPlainClass<Ram>("RouterTestRam");
  ASSERT_NE(nullptr, ram);
  vorn_addInterface(ram, "MemAccessIface", "MemAccessIface", &ramIface(), 0,
                    "");
  vorn_Class *peer = test::registerPlainClass<Peer>("RouterTestPeer");
  ASSERT_NE(nullptr, peer);
  vorn_addInterface(peer, "SpwPortIface", "SpwPortIface", &peerIface(), 0, "");
}

using LogLine = test::LevelledLine;

// Each test gets a new router and clock, while the plug-in and the helper classes are registered
// once per process. Tests reach the router by property name (prop, setProp), through the AHB
// window (rd, wr) or as a SpaceWire neighbour (attach, send). Time stands still until settle() or
// run() is called.
class RouterTest : public test::LoggedModelTest {
public:
  void SetUp() override {
    setUpOnce();
    collectLog();
    build();
  }
  void TearDown() override {
    vorn_objsysClearObjects();
    // The fixture is about to go away, so the log callback is taken out and later messages cannot
    // reach it.
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }
  /// A fresh router and clock, for the next case of a table.
  void rebuild() {
    vorn_objsysClearObjects();
    Log.clear();
    // The objects behind these pointers have just been deleted. Clk and Router are stale as well
    // until build() sets them again.
    Peers.clear();
    build();
  }
  void build() {
    Clk = reinterpret_cast<Clock *>(create("RouterTestClock", "clock"));
    Router = create("GrSpwRouter", "router");
    vorn_setTimeSource(Router, &Clk->Super);
    setProp("config.ahbCfgEnabled", 1);
    // Drops whatever creation and configuration logged, so that a test counts its own messages
    // from zero.
    Log.clear();
  }

  // Counts messages whose level and whole text both match; a message with the right text at
  // another level does not count.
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
  // Size is a power of two, so 2 asks for a four-byte word. Initial is placed in the transaction
  // beforehand: a read that the router leaves unanswered returns it unchanged, and the 0xDEAD
  // default keeps that apart from a register that reads zero.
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

  // SpaceWire ports count from 0 here, but register arrays count router ports, where 0 is the
  // configuration port. Port K therefore has its registers at index K + 1.
  vorn_SpwPortIface *port(unsigned K) {
    return static_cast<vorn_SpwPortIface *>(
        vorn_getInterface(Router, "SpwPortIface", int(K)));
  }
  /// A peer on SpaceWire port K, connected on both sides.
  Peer *attach(unsigned K, uint8_t LinkStart = 1) {
    std::string name = "peer" + std::to_string(K);
    Peer *p = reinterpret_cast<Peer *>(create("RouterTestPeer", name.c_str()));
    p->LinkStart = LinkStart;
    // Set before connect(), so that states reported during the connection are recorded with their
    // status bits too.
    p->RouterStatus = reinterpret_cast<uint32_t *>(
        vorn_getPropref(Router, "regs.portStatus").Ptr) + K + 1;
    p->Router = {Router, port(K)};
    p->State = voSLS_Ready; // its own link is up once connected
    // The peer already knows the router at this point and can answer a notification that arrives
    // from within this call.
    port(K)->connect(Router, {&p->Super, &peerIface()});
    Peers.push_back(p);
    return p;
  }
  /// Runs every waiting stack event; the count run.
  int settle() {
    vorn_TimeSource *ts = &Clk->Super;
    int n = 0;
    // Runs events that are due now and leaves the time as it is. The limit of 1000 ends the loop
    // if events keep posting new ones for the same moment.
    while (vorn_eventGetFirstTime(ts) <= ts->Steps && n < 1000) {
      vorn_eventTrigger(ts, ts->Steps);
      ++n;
    }
    return n;
  }
  /// Runs the clock Nanos ahead, dispatching due events.
  void run(uint64_t Nanos) {
    vorn_TimeSource *ts = &Clk->Super;
    int64_t target = ts->Steps + int64_t(Nanos); // 1 ns per step
    for (int n = 0; n < 100000; ++n) {
      int64_t next = vorn_eventGetFirstTime(ts);
      if (next > target)
        break;
      // An event may already be due at an earlier step. Time moves forward only, so such an event
      // runs at the present step.
      if (next > ts->Steps)
        ts->Steps = next;
      vorn_eventTrigger(ts, ts->Steps);
    }
    // Reached even if no event was waiting, so the clock ends exactly Nanos later.
    ts->Steps = target;
  }
  uint64_t now() { return vorn_getNanos(&Clk->Super); }

  /// Peers on SpaceWire ports 0 to 3 (router ports 1 to 4), all in Run.
  std::vector<Peer *> allRunning() {
    std::vector<Peer *> peers;
    for (unsigned k = 0; k < 4; ++k)
      peers.push_back(attach(k));
    settle();
    for (unsigned k = 0; k < 4; ++k)
      EXPECT_EQ(voSLS_Run, prop("internal.spwSpwLinkState", int(k))) << k;
    // Removes the messages of the link start-up, so the caller's checks begin with an empty log.
    Log.clear();
    return peers;
  }
  /// Delivers a packet on SpaceWire port K.
  void send(unsigned K, std::vector<uint8_t> Bytes,
            uint32_t Type = voSPT_Data) {
    vorn_SpwPacket pkt = {};
    pkt.PacketType = Type;
    pkt.Data = vorn_buffCreate(uint32_t(Bytes.size()));
    // An empty packet has no bytes to write, so its data pointer is not asked for.
    if (!Bytes.empty())
      std::copy(Bytes.begin(), Bytes.end(), vorn_buffWritableData(&pkt.Data));
    port(K)->receive(Router, nullptr, &pkt);
    vorn_buffDispose(&pkt.Data);
  }

  Clock *Clk = nullptr;
  vorn_Object *Router = nullptr;
  // The object system owns the peers; this list only refers to them and is emptied by rebuild().
  std::vector<Peer *> Peers;
};

} // namespace routertest
} // namespace vorn

#endif

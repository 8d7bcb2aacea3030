//===- Gr1553BTestSupport.h - Fixture of the GR1553B tests ------*- C++ -*-===//
//
// A GR1553B "gr0" on the stub processor (50 MHz: 1 us is 50 cycles), its
// interrupt line on the processor and its DMA into a memory space with RAM
// at 0x40000000 (1 MiB) and a window at 0x20000000 whose accesses fail
// (as accesses where nothing is mapped do), the real 1553 bus
// "milbus" from the bus plug-in. Around them "Gr1553bPeer", a device that
// records every message it gets with its time ("20 rt5 <- cmd 0x2822") in
// one shared trace and may answer inside the call as a terminal does, and
// "Gr1553bWire", a bus that only records what is sent on it, for driving a
// terminal without the bus's protocol checks.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_GRLIB_GR1553BTESTSUPPORT_H
#define VORN_TESTS_MODELS_GRLIB_GR1553BTESTSUPPORT_H

#include "GrlibTestSupport.h"

#include "../../Support/MemoryPluginOnce.h"

#include "vorn/Memory/MemorySpace.h"
#include "vorn/Mil1553Iface.h"
#include "vorn/Time.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace grlibtest {

/// What the peers and the wire saw, as "<us> <who> <- <kind> <words>".
inline std::vector<std::string> &trace() {
  static std::vector<std::string> t;
  return t;
}

inline std::string describe(const vorn_Mil1553Msg &Msg) {
  static const char *Kinds[] = {"cmd", "data", "stat"};
  std::string text = Msg.MsgType < 3 ? Kinds[Msg.MsgType] : "?";
  unsigned n = Msg.WordCount ? Msg.WordCount : 32;
  char word[8];
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(word, sizeof word, " 0x%04x", unsigned(Msg.Data[i]));
    text += word;
  }
  return text;
}

inline vorn_TimeSource *&traceClock() {
  static vorn_TimeSource *clock = nullptr;
  return clock;
}

inline void record(const std::string &Who, const vorn_Mil1553Msg &Msg) {
  uint64_t us = traceClock() ? vorn_timeGetCurrentSrtNanos(traceClock()) / 1000
                             : 0;
  trace().push_back(std::to_string(us) + " " + Who + " <- " + describe(Msg));
}

struct Peer {
  vorn_Object Super;
  vorn_Mil1553BusIfaceRef Bus = {nullptr, nullptr};
  int Rt = -2;
  /// Runs inside receive, after the message is traced.
  std::function<void(Peer &, const vorn_Mil1553Msg &)> OnReceive;
  /// As terminal: the status word it answers with (0: its address alone).
  uint16_t Status = 0;
  bool AwaitingData = false;
  /// Sends the status after received data, 20 us later: the bus takes
  /// terminal-to-terminal data as delivered only once the call returns.
  int64_t StatusEvent = 0;

  std::string name() const { return Super.Name ? Super.Name : "?"; }
  void send(uint32_t Type, std::vector<uint16_t> Words) {
    vorn_Mil1553Msg msg = {};
    msg.WordCount = uint8_t(Words.size());
    msg.MsgType = Type;
    msg.Data = Words.data();
    Bus.Iface->send(Bus.Obj, this, &msg);
  }
  uint16_t status() const { return Status ? Status : uint16_t(Rt << 11); }
};

inline Peer *peerOf(void *Obj) { return static_cast<Peer *>(Obj); }

/// A terminal that answers a transmit command at once with its status and
/// its data (word i of terminal t is t << 8 | i; one word for a mode code
/// of 16 and above), and a receive command's data 20 us later with its
/// status; broadcasts and other terminals' commands get nothing.
inline void answerAsTerminal(Peer &P, const vorn_Mil1553Msg &M) {
  if (M.MsgType == voMT_Data && P.AwaitingData) {
    P.AwaitingData = false;
    vorn_eventPostNanos(traceClock(), P.StatusEvent, 20000, voSE_Cpu);
    return;
  }
  if (M.MsgType != voMT_Cmd)
    return;
  uint16_t w = M.Data[0];
  P.AwaitingData = false;
  if (int(w >> 11) != P.Rt)
    return;
  unsigned sa = (w >> 5) & 0x1F, count = w & 0x1F;
  bool mode = sa == 0 || sa == 31;
  if (!(w & 0x400)) {
    P.AwaitingData = true;
    return;
  }
  P.send(voMT_Stat, {P.status()});
  if (mode && count < 16)
    return;
  unsigned n = mode ? 1 : (count ? count : 32);
  std::vector<uint16_t> data;
  for (unsigned i = 0; i < n; ++i)
    data.push_back(uint16_t(P.Rt << 8 | i));
  P.send(voMT_Data, data);
}

inline void peerConnect(void *Obj, vorn_Mil1553BusIfaceRef Bus, int Rt) {
  peerOf(Obj)->Bus = Bus;
  peerOf(Obj)->Rt = Rt;
}
inline void peerDisconnect(void *Obj, vorn_Mil1553BusIfaceRef, int) {
  peerOf(Obj)->Bus = {nullptr, nullptr};
}
inline void peerReceive(void *Obj, vorn_Mil1553Msg *Msg) {
  Peer &p = *peerOf(Obj);
  record(p.name(), *Msg);
  if (p.OnReceive)
    p.OnReceive(p, *Msg);
}
inline vorn_Mil1553DevIface &peerIface() {
  static vorn_Mil1553DevIface iface = {peerConnect, peerDisconnect,
                                       peerReceive, nullptr};
  return iface;
}
inline void sendPeerStatus(vorn_Event *Ev) {
  Peer &p = *peerOf(Ev->Obj);
  p.send(voMT_Stat, {p.status()});
}
inline vorn_Object *createPeer(const char *, int32_t, const vorn_CreateArg *) {
  Peer *p = new Peer();
  p->StatusEvent = vorn_eventPublish("peerStatus", p, sendPeerStatus);
  return &p->Super;
}
inline void disposePeer(void *Obj) {
  vorn_eventDeschedule(peerOf(Obj)->StatusEvent);
  delete peerOf(Obj);
}

/// A mapping whose every access fails, as a bus error does.
inline void wallAccess(void *, vorn_MemTransaction *Mt) {
  Mt->Flags |= voMT_Failed;
}
inline vorn_MemAccessIface &wallIface() {
  static vorn_MemAccessIface iface = {wallAccess, wallAccess, wallAccess,
                                      nullptr,    nullptr,    nullptr,
                                      nullptr};
  return iface;
}
struct Wall {
  vorn_Object Super;
};
inline vorn_Object *createWall(const char *, int32_t, const vorn_CreateArg *) {
  return &(new Wall())->Super;
}
inline void disposeWall(void *Obj) { delete static_cast<Wall *>(Obj); }

struct Wire {
  vorn_Object Super;
};
inline void wireSend(void *Obj, void *, vorn_Mil1553Msg *Msg) {
  record(static_cast<Wire *>(Obj)->Super.Name, *Msg);
}
inline vorn_Mil1553BusIface &wireIface() {
  static vorn_Mil1553BusIface iface = {nullptr, nullptr, nullptr, wireSend,
                                       nullptr, nullptr, nullptr};
  return iface;
}
inline vorn_Object *createWire(const char *, int32_t, const vorn_CreateArg *) {
  return &(new Wire())->Super;
}
inline void disposeWire(void *Obj) { delete static_cast<Wire *>(Obj); }

enum : uint64_t {
  RegIrq = 0x00,
  RegIrqEnable = 0x04,
  RegBcStatCfg = 0x40,
  RegBcAction = 0x44,
  RegBcNext = 0x48,
  RegBcAsyncNext = 0x4C,
  RegBcTrigIrqRingPos = 0x58,
  RegRtStatus = 0x80,
  RegRtCfg = 0x84,
  RegRtBusStatBits = 0x88,
  RegRtStatWord = 0x8C,
  RegRtSync = 0x90,
  RegRtTable = 0x94,
  RegRtModeCodeCtrl = 0x98,
  RegRtTimeTag = 0xA4,
  RegRtLogMask = 0xAC,
  RegRtLogPos = 0xB0,
  RegRtLogIrqPos = 0xB4,
};

constexpr uint64_t Us = 50; ///< cycles per microsecond
constexpr uint32_t BcStart = 0x15520001, BcAsyncStart = 0x15520100;

/// Loads the plug-ins and registers the test classes, once per process.
inline void loadGr1553bOnce() {
  static bool loaded = false;
  if (loaded)
    return;
  loaded = true;
  ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_MEMORY_PLUGIN_DIR));
  ASSERT_EQ(vorn_loadPlugin("Gr1553B"), 0);
  ASSERT_EQ(vorn_loadPlugin(VORN_BUS_PLUGIN), 0);
  vorn_Class *peer = vorn_registerClass("Gr1553bPeer", createPeer, disposePeer);
  ASSERT_NE(peer, nullptr);
  vorn_addInterface(peer, "Mil1553DevIface", "Mil1553DevIface", &peerIface(),
                    0, "");
  vorn_Class *wire = vorn_registerClass("Gr1553bWire", createWire, disposeWire);
  ASSERT_NE(wire, nullptr);
  vorn_addInterface(wire, "Mil1553BusIface", "Mil1553BusIface", &wireIface(),
                    0, "");
  vorn_Class *wall = vorn_registerClass("Gr1553bWall", createWall, disposeWall);
  ASSERT_NE(wall, nullptr);
  vorn_addInterface(wall, "MemAccessIface", "MemAccessIface", &wallIface(), 0,
                    "");
}

class Gr1553BTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(loadGr1553bOnce());
    trace().clear();
    Cpu = cpu("cpu0");
    traceClock() = &Cpu->Head.Super;
    Ms = create("MemorySpace", "mem0");
    vorn_CreateArg args[2] = {};
    args[0].Key = "size";
    args[0].Val = vorn_unsignedPropval(voTY_U64, 0x100000);
    vorn_Object *ram = vorn_createObject("Ram", "ram0", args);
    ASSERT_NE(ram, nullptr);
    auto *space = static_cast<const MemorySpaceIface *>(
        vorn_getInterface(Ms, "MemorySpaceIface", 0));
    ASSERT_NE(space, nullptr);
    ASSERT_EQ(space->mapMemorySpaceFlags(Ms, 0x40000000, 0x100000, ram, 0), 0);
    vorn_Object *wall = create("Gr1553bWall", "wall0");
    ASSERT_EQ(space->mapMemorySpaceFlags(Ms, 0x20000000, 0x100000, wall, 0), 0);
    Bus = create("MilStd1553Bus", "milbus");
    ASSERT_NE(Bus, nullptr);
    Dev = device("gr0");
  }
  void TearDown() override {
    traceClock() = nullptr;
    GrlibTest::TearDown();
  }

  vorn_Object *device(const char *Name) {
    vorn_Object *d = create("Gr1553B", Name);
    vorn_setTimeSource(d, &Cpu->Head.Super);
    EXPECT_EQ(vorn_connect(d, "irqCtrl", &Cpu->Head.Super.Super, "IrqIface"),
              0);
    EXPECT_EQ(vorn_connect(d, "memAccess", Ms, "MemAccessIface"), 0);
    return d;
  }
  Peer *peer(const char *Name) {
    return peerOf(create("Gr1553bPeer", Name));
  }
  /// A peer answering as terminal Rt on the bus.
  Peer *terminal(const char *Name, int Rt) {
    Peer *p = peer(Name);
    p->OnReceive = answerAsTerminal;
    bus()->connect(Bus, Rt, {&p->Super, &peerIface()});
    return p;
  }
  static vorn_Mil1553DevIface *devIface(vorn_Object *D) {
    return static_cast<vorn_Mil1553DevIface *>(
        vorn_getInterface(D, "Mil1553DevIface", 0));
  }
  vorn_Mil1553BusIface *bus() {
    return static_cast<vorn_Mil1553BusIface *>(
        vorn_getInterface(Bus, "Mil1553BusIface", 0));
  }
  void setBc(vorn_Object *D) { bus()->setBusController(Bus, {D, devIface(D)}); }
  void setBc(Peer *P) {
    bus()->setBusController(Bus, {&P->Super, &peerIface()});
  }
  void connectRt(vorn_Object *D, int Rt) {
    bus()->connect(Bus, Rt, {D, devIface(D)});
  }

  // Target memory, as a processor sees it (big-endian).
  void poke(uint64_t Address, uint32_t Value) {
    vorn_MemTransaction mt = transaction(Address, 2, Value);
    access(Ms)->write(Ms, &mt);
    ASSERT_FALSE(mt.Flags & voMT_Failed) << std::hex << Address;
  }
  void poke16(uint64_t Address, uint16_t Value) {
    vorn_MemTransaction mt = transaction(Address, 1, Value);
    access(Ms)->write(Ms, &mt);
  }
  uint32_t peek(uint64_t Address) {
    vorn_MemTransaction mt = transaction(Address, 2, 0);
    access(Ms)->read(Ms, &mt);
    return uint32_t(mt.Value);
  }
  uint16_t peek16(uint64_t Address) {
    vorn_MemTransaction mt = transaction(Address, 1, 0);
    access(Ms)->read(Ms, &mt);
    return uint16_t(mt.Value);
  }
  void element(uint64_t Address, uint32_t W0, uint32_t W1, uint32_t W2 = 0,
               uint32_t W3 = 0xDEADBEEF) {
    poke(Address, W0);
    poke(Address + 4, W1);
    poke(Address + 8, W2);
    poke(Address + 12, W3);
  }

  /// The error lines logged so far.
  std::vector<std::string> errors() const {
    std::vector<std::string> lines;
    for (const LogLine &l : Log)
      if (l.Level == voLL_Error)
        lines.push_back(l.Text);
    return lines;
  }

  void run(uint64_t Micros) { advance(Cpu, int64_t(Micros * Us)); }
  uint64_t nowUs() const {
    return vorn_timeGetCurrentSrtNanos(&Cpu->Head.Super) / 1000;
  }

  StubCpu *Cpu = nullptr;
  vorn_Object *Ms = nullptr;
  vorn_Object *Bus = nullptr;
  vorn_Object *Dev = nullptr;
};

using Trace = std::vector<std::string>;

} // namespace grlibtest
} // namespace vorn

#endif

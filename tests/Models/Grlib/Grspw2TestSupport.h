//===- Grspw2TestSupport.h - Fixture of the GRSPW2 tests ---------*- C++ -*-===//
//
// One GRSPW2 ("spw0") on a stub processor that is its clock and interrupt
// controller, DMA through a memory space with RAM at 0x40000000 (64 KiB)
// and at 0xA0000000 (4 KiB, where the RMAP standard's test patterns
// point). Port 0 may be connected to a scripted SpaceWire peer that keeps
// every packet and link state it is given and answers a state it is told
// with the state its script names.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_GRLIB_GRSPW2TESTSUPPORT_H
#define VORN_TESTS_MODELS_GRLIB_GRSPW2TESTSUPPORT_H

#include "GrlibTestSupport.h"

#include "../../Support/MemoryPluginOnce.h"

#include "vorn/Buffer.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/SpwPortIface.h"

#include <climits>
#include <cstring>
#include <map>
#include <vector>

namespace vorn {
namespace grlibtest::grspw2 {
namespace {

using Bytes = std::vector<uint8_t>;

enum : uint64_t {
  Ctrl = 0x00,
  Status = 0x04,
  NodeAddr = 0x08,
  ClkDiv = 0x0C,
  DestKey = 0x10,
  Time = 0x14
};
constexpr uint64_t dmaCtrl(unsigned N) { return 0x20 + 0x20 * N; }
constexpr uint64_t rxMaxLen(unsigned N) { return 0x24 + 0x20 * N; }
constexpr uint64_t txTable(unsigned N) { return 0x28 + 0x20 * N; }
constexpr uint64_t rxTable(unsigned N) { return 0x2C + 0x20 * N; }
constexpr uint64_t dmaAddr(unsigned N) { return 0x30 + 0x20 * N; }

constexpr uint32_t RamBase = 0x40000000;
constexpr uint32_t PatternBase = 0xA0000000;

/// A bitwise RMAP CRC-8 (x^8 + x^2 + x + 1, reflected), independent of
/// the support library's.
inline uint8_t referenceCrc(const uint8_t *P, size_t N) {
  uint8_t c = 0;
  for (size_t i = 0; i < N; ++i) {
    c ^= P[i];
    for (int k = 0; k < 8; ++k)
      c = uint8_t((c & 1) ? (c >> 1) ^ 0xE0 : c >> 1);
  }
  return c;
}
inline uint8_t referenceCrc(const Bytes &B) {
  return referenceCrc(B.data(), B.size());
}

struct SentPacket {
  uint32_t Type;
  Bytes Data;
  uint8_t Flags;
};

struct StubSpwPeer {
  vorn_Object Super;
  vorn_SpwPortIfaceRef Peer = {nullptr, nullptr};
  vorn_SpwLinkState State = voSLS_ErrorReset;
  std::map<int, int> Script; ///< told state -> state to answer
  std::vector<int> Told;
  std::vector<SentPacket> Received;
  /// With Hold, the peer also keeps a reference to every payload, as a
  /// receiver that queues packets does.
  bool Hold = false;
  std::vector<vorn_Buff> Held;
  ~StubSpwPeer() {
    for (vorn_Buff &b : Held)
      vorn_buffDispose(&b);
  }
};

inline StubSpwPeer *peerOf(void *Obj) { return static_cast<StubSpwPeer *>(Obj); }

inline void peerReceive(void *Obj, void *, vorn_SpwPacket *P) {
  const uint8_t *d = vorn_buffReadableData(&P->Data);
  peerOf(Obj)->Received.push_back(
      {P->PacketType, Bytes(d, d + vorn_buffLen(&P->Data)), P->Flags});
  if (peerOf(Obj)->Hold)
    peerOf(Obj)->Held.push_back(vorn_buffCopy(&P->Data));
}
inline void peerSignal(void *Obj, vorn_SpwLinkState S) {
  StubSpwPeer *p = peerOf(Obj);
  p->Told.push_back(int(S));
  auto it = p->Script.find(int(S));
  if (it == p->Script.end() || !p->Peer.Iface)
    return;
  p->State = vorn_SpwLinkState(it->second);
  p->Peer.Iface->signalLinkStateChange(p->Peer.Obj, p->State);
}
inline vorn_SpwLinkState peerState(void *Obj) { return peerOf(Obj)->State; }
inline void peerConnect(void *Obj, vorn_SpwPortIfaceRef Ref) {
  peerOf(Obj)->Peer = Ref;
}
inline void peerDisconnect(void *Obj) { peerOf(Obj)->Peer = {nullptr, nullptr}; }
inline vorn_SpwPortIface &peerIface() {
  static vorn_SpwPortIface iface = {peerReceive, peerSignal, peerState,
                                    peerConnect, peerDisconnect, nullptr};
  return iface;
}

class Grspw2Fixture : public MemorySpaceTest {
public:
  void SetUp() override {
    MemorySpaceTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_MEMORY_PLUGIN_DIR));
    // Each test file's fixture comes here; the second finds all loaded.
    if (!vorn_classForName("Grspw2StubPeer")) {
      int result = vorn_loadPlugin("Grspw2");
      ASSERT_TRUE(result == 0 || result == 1) << result;
      vorn_Class *peer = vorn_registerClass(
          "Grspw2StubPeer",
          [](const char *, int32_t, const vorn_CreateArg *) {
            return &(new StubSpwPeer())->Super;
          },
          [](void *Obj) { delete peerOf(Obj); });
      ASSERT_NE(peer, nullptr);
      vorn_addInterface(peer, "SpwPortIface", "SpwPortIface", &peerIface(), 0,
                        "");
    }
    build();
  }
  void build() override {
    Cpu = cpu("cpu0");
    Ms = create("MemorySpace", "mem0");
    mapRam("ram0", RamBase, 0x10000);
    mapRam("ram1", PatternBase, 0x1000);
    Peer = reinterpret_cast<StubSpwPeer *>(create("Grspw2StubPeer", "peer0"));
    Spw = create("Grspw2", "spw0");
    vorn_setTimeSource(Spw, &Cpu->Head.Super);
    EXPECT_EQ(vorn_connect(Spw, "irqCtrl", &Cpu->Head.Super.Super, "IrqIface"),
              0);
    EXPECT_EQ(vorn_connect(Spw, "memAccess", Ms, "MemAccessIface"), 0);
  }
  void mapRam(const char *Name, uint32_t Base, uint64_t Size) {
    vorn_CreateArg args[2] = {};
    args[0].Key = "size";
    args[0].Val = vorn_unsignedPropval(voTY_U64, Size);
    vorn_Object *ram = vorn_createObject("Ram", Name, args);
    ASSERT_NE(ram, nullptr);
    auto *space = static_cast<const MemorySpaceIface *>(
        vorn_getInterface(Ms, "MemorySpaceIface", 0));
    ASSERT_EQ(space->mapMemorySpaceFlags(reinterpret_cast<vorn_MemSpace *>(Ms),
                                         Base, Size, ram, 0),
              0);
  }

  static vorn_SpwPortIface *port(vorn_Object *Obj, int N = 0) {
    return static_cast<vorn_SpwPortIface *>(
        vorn_getInterface(Obj, "SpwPortIface", N));
  }
  /// Both ends of a link between port 0 and the peer.
  void connectPeer() {
    port(Spw)->connect(Spw, {&Peer->Super, &peerIface()});
    peerConnect(Peer, {Spw, port(Spw)});
  }
  /// Connects the peer and starts the link up to Run.
  void runLink() {
    connectPeer();
    Peer->Script = {{4, 5}};
    write(Spw, Ctrl, read(Spw, Ctrl) | 0x2);
    ASSERT_EQ(prop(Spw, "internal.linkState"), 5u);
    Peer->State = voSLS_Run;
    Peer->Told.clear();
  }
  void deliver(const Bytes &Data, uint32_t Type = voSPT_Data,
               uint8_t Flags = 0, int Port = 0) {
    vorn_SpwPacket p;
    std::memset(&p, 0, sizeof p);
    p.PacketType = Type;
    p.Flags = Flags;
    p.Data = vorn_buffCreate(uint32_t(Data.size()));
    if (!Data.empty())
      std::memcpy(vorn_buffWritableData(&p.Data), Data.data(), Data.size());
    port(Spw, Port)->receive(Spw, &Peer->Super, &p);
    vorn_buffDispose(&p.Data);
  }

  // --- Time ---------------------------------------------------------------
  vorn_TimeSource *clock() { return &Cpu->Head.Super; }
  /// Cycles from now to the first posted event; -1 when none is posted.
  int64_t nextEventIn() {
    vorn_TimeSource *ts = clock();
    ts->TargetSteps = INT64_MAX / 2;
    int64_t t = vorn_eventGetFirstTime(ts);
    return t >= INT64_MAX / 2 ? -1 : t - ts->Steps;
  }
  /// Runs the posted events in time order, moving the clock to each.
  int runAll(int Limit = 1000) {
    int n = 0;
    for (; n < Limit; ++n) {
      int64_t in = nextEventIn();
      if (in < 0)
        break;
      clock()->Steps += in;
      vorn_eventTriggerFirst(clock());
    }
    return n;
  }

  int raised() const {
    int n = 0;
    for (const std::string &c : Cpu->IrqCalls)
      n += c == "raise(6)";
    return n;
  }

  StubCpu *Cpu = nullptr;
  StubSpwPeer *Peer = nullptr;
  vorn_Object *Spw = nullptr;
};

} // namespace
} // namespace grlibtest::grspw2
} // namespace vorn

#endif

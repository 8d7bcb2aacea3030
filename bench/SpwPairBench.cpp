//===- SpwPairBench.cpp - SpaceWire packets through router, capture, UDP --===//
//
// Two halves, with the bus plug-in from the build tree:
//  - Router: node a sends 1 KiB packets (path address 2) through a SpwPCAP
//    to port 1 of a SpwRouter, which hands them to node b on port 2; every
//    packet is written to the capture file and flushed. The figure is one
//    packet, host time.
//  - Adapter: a host UDP socket on 127.0.0.1 sends a 64-byte datagram to a
//    SpwCcsdsAdapter; the packet reaches an echo node, which sends it back,
//    and the adapter's datagram returns to the socket. The figure is one
//    round trip, including the I/O thread's hand-over to the time source,
//    which the benchmark dispatches while it waits.
//
//===----------------------------------------------------------------------===//

#include "vorn/Buffer.h"
#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SpwPortIface.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Node {
  vorn_Object Super;
  vorn_SpwPortIfaceRef Peer;
  vorn_SpwLinkState State;
  bool Echo;
  uint64_t Received;
};

Node *node(void *Obj) { return static_cast<Node *>(Obj); }

// A node that answers every state with Run, so any peer comes up.
vorn_SpwPortIface NodeIface = {
    [](void *Obj, void *, vorn_SpwPacket *Pkt) {
      Node *n = node(Obj);
      ++n->Received;
      if (n->Echo && vorn_spwIsConnected(n->Peer))
        n->Peer.Iface->receive(n->Peer.Obj, n, Pkt);
    },
    [](void *Obj, vorn_SpwLinkState State) {
      Node *n = node(Obj);
      if (State != voSLS_Run && vorn_spwIsConnected(n->Peer))
        n->Peer.Iface->signalLinkStateChange(n->Peer.Obj, voSLS_Run);
    },
    [](void *Obj) { return node(Obj)->State; },
    [](void *Obj, vorn_SpwPortIfaceRef Peer) {
      node(Obj)->Peer = Peer;
      node(Obj)->State = voSLS_Run;
    },
    [](void *Obj) { node(Obj)->Peer = {nullptr, nullptr}; },
    nullptr,
};

struct Setup {
  vorn_TimeSource Clock{};
  std::string Dir;

  Setup() {
    vorn_logSetLevel(1);
    if (vorn_loadPlugin(VORN_BUS_PLUGIN) != 0)
      std::abort();
    vorn_Class *cls = vorn_registerClass(
        "BenchSpwNode",
        [](const char *, int32_t, const vorn_CreateArg *) {
          Node *n = new Node();
          std::memset(static_cast<void *>(n), 0, sizeof(*n));
          return &n->Super;
        },
        [](void *Obj) { delete node(Obj); });
    vorn_addInterface(cls, "SpwPortIface", "SpwPortIface", &NodeIface, 0, "");
    char pattern[] = "/tmp/spw-bench-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0)
      std::abort();
    Dir = pattern;
    vorn_initTimeSource(&Clock, 1000000000, voSE_Cpu);
  }
  ~Setup() {
    vorn_objsysClear();
    vorn_deinitTimeSource(&Clock);
    std::string cmd = "rm -rf " + Dir;
    if (std::system(cmd.c_str()) != 0)
      std::abort();
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

void BM_RouterAndCapture(benchmark::State &State) {
  setup();
  vorn_Object *a = vorn_createObject("BenchSpwNode", "a", nullptr);
  vorn_Object *b = vorn_createObject("BenchSpwNode", "b", nullptr);
  vorn_Object *r = vorn_createObject("SpwRouter", "r", nullptr);
  vorn_CreateArg args[2] = {}; // ended by a null key
  args[0].Key = "file";
  args[0].Val.Typ = voTY_String;
  args[0].Val.String = "spw.pcapng";
  vorn_Object *cap = vorn_createObject("SpwPCAP", "cap", args);
  vorn_setTimeSource(cap, &setup().Clock);
  if (vorn_execCommand("cap.connect outbound=r:SpwPortIface[1] "
                       "inbound=a:SpwPortIface") != 0 ||
      vorn_execCommand("spw-connect port1=r:SpwPortIface[2] "
                       "port2=b:SpwPortIface") != 0)
    std::abort();
  vorn_Propval two = {};
  two.Typ = voTY_U8;
  two.u8 = 2;
  vorn_setValue(r, "routingTable", two, 2);
  vorn_SpwPortIfaceRef up = node(a)->Peer;
  for (auto _ : State) {
    vorn_SpwPacket pkt;
    std::memset(&pkt, 0, sizeof(pkt));
    pkt.PacketType = voSPT_Data;
    pkt.Data = vorn_buffCreate(1024);
    uint8_t *bytes = vorn_buffWritableData(&pkt.Data);
    bytes[0] = 2;
    up.Iface->receive(up.Obj, a, &pkt);
    vorn_buffDispose(&pkt.Data);
  }
  if (node(b)->Received != uint64_t(State.iterations()))
    State.SkipWithError("packets lost");
  State.SetItemsProcessed(State.iterations());
  State.SetBytesProcessed(State.iterations() * 1024);
  vorn_disposeObject(cap);
  vorn_disposeObject(r);
  vorn_disposeObject(a);
  vorn_disposeObject(b);
}
BENCHMARK(BM_RouterAndCapture);

void BM_AdapterRoundTrip(benchmark::State &State) {
  Setup &s = setup();
  int host = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(host, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      ::getsockname(host, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
    std::abort();
  int spare = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in rx = {};
  rx.sin_family = AF_INET;
  rx.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  len = sizeof rx;
  if (::bind(spare, reinterpret_cast<sockaddr *>(&rx), sizeof rx) != 0 ||
      ::getsockname(spare, reinterpret_cast<sockaddr *>(&rx), &len) != 0)
    std::abort();
  ::close(spare);

  vorn_Object *ad = vorn_createObject("SpwCcsdsAdapter", "ad", nullptr);
  vorn_Object *echo = vorn_createObject("BenchSpwNode", "echo", nullptr);
  node(echo)->Echo = true;
  vorn_setTimeSource(ad, &s.Clock);
  auto write = [ad](const char *Name, uint64_t Value) {
    vorn_Propval v = {};
    v.Typ = voTY_U64;
    v.u64 = Value;
    vorn_writeValue(ad, Name, v, 0);
  };
  write("rxUdpPort", ntohs(rx.sin_port));
  write("txUdpPort", ntohs(addr.sin_port));
  write("enabled", 1);
  if (vorn_execCommand("spw-connect port1=ad:SpwPortIface "
                       "port2=echo:SpwPortIface") != 0)
    std::abort();
  for (int i = 0; i < 16; ++i)
    vorn_eventTrigger(&s.Clock, ++s.Clock.Steps);

  uint8_t out[64] = {};
  uint8_t in[2048];
  uint64_t lost = 0;
  for (auto _ : State) {
    ::sendto(host, out, sizeof out, 0, reinterpret_cast<sockaddr *>(&rx),
             sizeof rx);
    uint64_t spins = 0;
    while (::recv(host, in, sizeof in, 0) < 0) {
      vorn_eventTrigger(&s.Clock, ++s.Clock.Steps);
      if (++spins > 100000000u) {
        ++lost;
        break;
      }
    }
  }
  if (lost)
    State.SkipWithError("datagrams lost");
  State.SetItemsProcessed(State.iterations());
  vorn_disposeObject(ad);
  vorn_disposeObject(echo);
  ::close(host);
}
BENCHMARK(BM_AdapterRoundTrip)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

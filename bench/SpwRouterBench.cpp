//===- SpwRouterBench.cpp - Packets through the GRLIB SpaceWire router ----===//
//
// AMBA port 0 of a GrSpwRouter sends 1 KiB packets by DMA, alternately to
// AMBA port 1 (path address 6), which stores them by DMA, and to SpaceWire
// port 1 (path address 2), where a sink counts them, for one simulated
// second at 10 ns per byte. The memory re-arms every descriptor the router
// writes back, as a driver would. Reported: packets per host second and
// host nanoseconds per routed packet, DMA included.
//
//===----------------------------------------------------------------------===//

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SpwPortIface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// All regions fit in the 1 MiB of Ram without overlapping: 64 TX descriptors of 16 bytes take
// 0x400 bytes, 64 RX descriptors of 8 bytes take 0x200, and the two outgoing packets take 0x800
// from TxData on.
constexpr uint32_t TxTable = 0x10000, RxTable = 0x20000;
constexpr uint32_t TxData = 0x30000, RxData = 0x40000;
constexpr uint32_t PacketBytes = 1024;
// Keep this even: odd and even descriptors go to different destinations, and the alternation must
// still hold when the table wraps from 63 to 0.
constexpr unsigned Descriptors = 64;

struct Clock {
  vorn_TimeSource Super;
};

/// Big-endian memory of 1 MiB.
struct Ram {
  // Must stay the first member, because the object pointer handed out by the create function is
  // cast straight back to Ram.
  vorn_Object Super;
  std::vector<uint8_t> Bytes = std::vector<uint8_t>(1u << 20);
  uint64_t Stored = 0; ///< RX descriptors written back

  // Does no bounds check, so At + 3 must lie inside Bytes. The bytes 02 00 04 00 give 0x02000400
  // on any host.
  uint32_t word(uint32_t At) const {
    return uint32_t(Bytes[At]) << 24 | uint32_t(Bytes[At + 1]) << 16 |
           uint32_t(Bytes[At + 2]) << 8 | Bytes[At + 3];
  }
  void putWord(uint32_t At, uint32_t W) {
    for (unsigned i = 0; i < 4; ++i)
      Bytes[At + i] = uint8_t(W >> (24 - 8 * i));
  }
};

// Serves the router's DMA in both directions. The low two bits of Size are the log2 of the unit
// width and the rest is the unit count, so 4096 means 1024 single bytes and 18 means four 4-byte
// words. Value holds the address of a host buffer here, not the data itself.
void ramAccess(void *Obj, vorn_MemTransaction *Mt, bool Write) {
  Ram *r = static_cast<Ram *>(Obj);
  unsigned width = 1u << (Mt->Size & 3);
  uint64_t units = Mt->Size >> 2;
  uint64_t at = Mt->Pa;
  if (at + units * width > r->Bytes.size()) {
    Mt->Flags |= voMT_Failed;
    return;
  }
  auto *buffer = reinterpret_cast<uint8_t *>(Mt->Value);
  // Bytes are copied as they are. Returning here also keeps packet data away from the descriptor
  // handling below.
  if (width == 1) {
    if (Write)
      std::memcpy(&r->Bytes[at], buffer, units);
    else
      std::memcpy(buffer, &r->Bytes[at], units);
    return;
  }
  auto *words = reinterpret_cast<uint32_t *>(buffer);
  // The buffer holds words in host order while the memory is big-endian, so each word is converted
  // on its way.
  for (uint64_t k = 0; k < units; ++k) {
    uint32_t a = uint32_t(at + 4 * k);
    if (Write)
      r->putWord(a, words[k]);
    else
      words[k] = r->word(a);
  }
  // Re-arming looks only at the word at the start of the write, so it relies on a write-back
  // beginning at a descriptor's first word. For TX, bit 12 is set again and the other bits stay:
  // 0x2000 becomes 0x3000.
  if (!Write)
    return;
  // The driver's part: hand every written-back descriptor over again.
  if (at >= TxTable && at < TxTable + 16 * Descriptors)
    r->putWord(uint32_t(at), r->word(uint32_t(at)) | 1u << 12);
  else if (at >= RxTable && at < RxTable + 8 * Descriptors) {
    ++r->Stored;
    // Only the bit that marks the last descriptor survives; the rest of the status is dropped. For
    // example 0x04000400 becomes 0x06000000, and any other descriptor becomes 0x02000000.
    r->putWord(uint32_t(at),
               0x02000000u | (r->word(uint32_t(at)) & 0x04000000u));
  }
}
void ramRead(void *Obj, vorn_MemTransaction *Mt) { ramAccess(Obj, Mt, false); }
void ramWrite(void *Obj, vorn_MemTransaction *Mt) { ramAccess(Obj, Mt, true); }
vorn_MemAccessIface RamIface = {nullptr, ramRead, ramWrite, nullptr,
                                nullptr, nullptr, nullptr};

struct Sink {
  vorn_Object Super;
  uint64_t Packets = 0;
  vorn_SpwLinkState State = voSLS_Ready;
  // Has to be filled in before the link is connected, since sinkSignal calls through it without a
  // check.
  vorn_SpwPortIfaceRef Router = {nullptr, nullptr};
};
void sinkReceive(void *Obj, void *, vorn_SpwPacket *) {
  ++static_cast<Sink *>(Obj)->Packets;
}
// Moves the link up by at most one state per signal: Ready goes to Started whatever the other end
// reports, and the later steps wait until the other end has reached the sink's own state. The
// comparisons depend on the order of the enumerators.
void sinkSignal(void *Obj, vorn_SpwLinkState Other) {
  Sink *s = static_cast<Sink *>(Obj);
  vorn_SpwLinkState next = s->State;
  if (s->State == voSLS_Ready)
    next = voSLS_Started;
  else if (s->State == voSLS_Started && Other >= voSLS_Started)
    next = voSLS_Connecting;
  else if (s->State == voSLS_Connecting && Other >= voSLS_Connecting)
    next = voSLS_Run;
  // Signalling only on a change lets the exchange come to an end. The state is stored first, so
  // that a reply arriving within the call already sees the new one.
  if (next != s->State) {
    s->State = next;
    s->Router.Iface->signalLinkStateChange(s->Router.Obj, next);
  }
}
vorn_SpwLinkState sinkState(void *Obj) { return static_cast<Sink *>(Obj)->State; }
// Nothing to do here, as the benchmark sets Sink::Router itself.
void sinkConnect(void *, vorn_SpwPortIfaceRef) {}
void sinkDisconnect(void *) {}
vorn_SpwPortIface SinkIface = {sinkReceive, sinkSignal, sinkState,
                               sinkConnect, sinkDisconnect, nullptr};

void registerClasses() {
  vorn_Class *clock = vorn_registerClass(
      "BenchClock",
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        Clock *c = new Clock();
        // At 1 GHz one step is one nanosecond, which is why the main loop can compare steps with
        // 1000000000 for one second.
        vorn_initTimeSource(&c->Super, 1000000000, voSE_Cpu);
        return &c->Super.Super;
      },
      [](void *Obj) {
        vorn_deinitTimeSource(&static_cast<Clock *>(Obj)->Super);
        delete static_cast<Clock *>(Obj);
      });
  (void)clock;
  vorn_Class *ram = vorn_registerClass(
      "BenchRam",
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        return &(new Ram())->Super;
      },
      [](void *Obj) { delete static_cast<Ram *>(Obj); });
  vorn_addInterface(ram, "MemAccessIface", "MemAccessIface", &RamIface, 0, "");
  // No interface is registered for the sink; the benchmark hands SinkIface to the router's port
  // directly.
  vorn_Class *sink = vorn_registerClass(
      "BenchSink",
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        return &(new Sink())->Super;
      },
      [](void *Obj) { delete static_cast<Sink *>(Obj); });
  (void)sink;
}

// Writes one 32-bit register of an AMBA port. Size 2 is the log2 of four bytes, and Value carries
// the register value itself, unlike in ramAccess.
void apbWrite(vorn_Object *Router, unsigned Port, uint64_t Offset,
              uint32_t Value) {
  auto *apb = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(Router, "ambaPortMemAccessIface", int(Port)));
  vorn_MemTransaction mt = {};
  mt.Offset = Offset;
  mt.Size = 2;
  mt.Value = Value;
  apb->write(Router, &mt);
}

void BM_RoutedPacketsForOneSimulatedSecond(benchmark::State &State) {
  // The plugin and the classes are registered once per process, even if the benchmark function is
  // entered again.
  static bool loaded = false;
  if (!loaded) {
    vorn_logSetLevel(1);
    if (vorn_loadPlugin(VORN_SPWROUTER_PLUGIN) != 0)
      std::abort();
    registerClasses();
    loaded = true;
  }
  uint64_t routed = 0;
  double hostSeconds = 0;
  for (auto _ : State) {
    State.PauseTiming();
    vorn_objsysClearObjects();
    auto *clk = reinterpret_cast<Clock *>(
        vorn_createObject("BenchClock", "clock", nullptr));
    auto *ram =
        reinterpret_cast<Ram *>(vorn_createObject("BenchRam", "ram", nullptr));
    auto *sink =
        reinterpret_cast<Sink *>(vorn_createObject("BenchSink", "sink", nullptr));
    vorn_Object *router = vorn_createObject("GrSpwRouter", "router", nullptr);
    vorn_setTimeSource(router, &clk->Super);
    for (const char *p : {"ambaPort0.memAccess", "ambaPort1.memAccess"})
      vorn_connect(router, p, &ram->Super, "MemAccessIface");
    auto *port = static_cast<vorn_SpwPortIface *>(
        vorn_getInterface(router, "SpwPortIface", 1));
    // Set before connect, because the router may signal the sink as soon as the two are joined.
    sink->Router = {router, port};
    port->connect(router, {&sink->Super, &SinkIface});
    vorn_TimeSource *ts = &clk->Super;
    // Runs the events already due without advancing time, so that they are not charged to the
    // measured traffic.
    while (vorn_eventGetFirstTime(ts) <= ts->Steps)
      vorn_eventTrigger(ts, ts->Steps);
    // putWord bypasses ramAccess, so filling the tables neither re-arms anything nor counts as a
    // stored packet. Descriptor 3, for example, points at 0x30400, the packet for SpaceWire port
    // 1.
    for (unsigned d = 0; d < Descriptors; ++d) {
      uint32_t data = TxData + (d % 2) * PacketBytes;
      uint32_t at = TxTable + 16 * d;
      ram->putWord(at, 1u << 12 | (d + 1 == Descriptors ? 1u << 13 : 0));
      ram->putWord(at + 4, 0);
      ram->putWord(at + 8, PacketBytes);
      ram->putWord(at + 12, data);
      uint32_t rx = RxTable + 8 * d;
      ram->putWord(rx, 0x02000000u | (d + 1 == Descriptors ? 0x04000000u : 0));
      // Every RX descriptor shares one buffer; packets overwrite each other, and nothing reads
      // them back.
      ram->putWord(rx + 4, RxData);
    }
    ram->Bytes[TxData] = 6;               // to AMBA port 1
    ram->Bytes[TxData + PacketBytes] = 2; // to SpaceWire port 1
    // The receiving port is set up in full before port 0 starts, so that the first packet finds
    // its descriptors armed.
    apbWrite(router, 1, 0x2C, RxTable);
    apbWrite(router, 1, 0x24, 2 * PacketBytes);
    apbWrite(router, 1, 0x08, 0xFF00); // every address
    apbWrite(router, 1, 0x20, 0x802);
    apbWrite(router, 0, 0x28, TxTable);
    auto start = std::chrono::steady_clock::now();
    State.ResumeTiming();
    // This write starts the sending, so it belongs to the timed part.
    apbWrite(router, 0, 0x20, 0x1);
    // Jumps from event to event instead of stepping through idle time. Steps never moves
    // backwards, and an event at exactly 1000000000 still runs.
    for (;;) {
      int64_t next = vorn_eventGetFirstTime(ts);
      if (next > 1000000000)
        break;
      if (next > ts->Steps)
        ts->Steps = next;
      vorn_eventTrigger(ts, ts->Steps);
    }
    State.PauseTiming();
    hostSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    if (ram->Stored == 0 || sink->Packets == 0)
      State.SkipWithError("a destination received nothing");
    routed += sink->Packets + ram->Stored;
    State.ResumeTiming();
  }
  State.counters["packets_per_host_second"] = double(routed) / hostSeconds;
  State.counters["host_ns_per_packet"] = hostSeconds * 1e9 / double(routed);
  // Each iteration simulates one second, so the packets per iteration are the packets per
  // simulated second.
  State.counters["packets_per_simulated_second"] =
      double(routed) / double(State.iterations());
}
BENCHMARK(BM_RoutedPacketsForOneSimulatedSecond)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();

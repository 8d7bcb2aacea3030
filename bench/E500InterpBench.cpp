//===- E500InterpBench.cpp - Speed of the e500v2 interpreter --------------===//
//
// An e500v2 over RAM in the memory plug-in, measured three ways:
//   - MIPS of an integer loop whose loads and stores hit the ATC, and of
//     an SPE vector loop and a single-precision embedded float loop;
//   - the host time of a data access that misses the ATC and hits TLB0;
//   - the host time of one event boundary (events every 10 steps against
//     none);
//   - host time of one simulated second of an idle loop with a 1 kHz tick.
// Pin it to one core: taskset -c N build/bench/E500InterpBench
//
//===----------------------------------------------------------------------===//

#include "MemoryPluginLoader.h"

#include "Target/PowerPC/Assembler/Ppc32Isa.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/Common/PowerPCCpu.h"
#include "Target/PowerPC/e500/E500.h"

#include "vorn/CpuIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t Size = 0x100000;
constexpr uint64_t Frequency = 500000000;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

vorn_CpuIface &iface() { return vorn::powerpc::cpuIface(); }

struct Machine {
  vorn_Object *Ms, *Ram;
  cpu_t *Cpu;

  Machine() {
    Ms = vorn_createObject("MemorySpace", "ms0", nullptr);
    vorn_CreateArg ram[] = {{"size", vorn_unsignedPropval(voTY_U64, Size)},
                            {nullptr, {}}};
    Ram = vorn_createObject("Ram", "ram0", ram);
    vorn_memoryMap(Ms, 0, Size, Ram, 0);
    vorn_CreateArg none[] = {{nullptr, {}}};
    vorn_Object *o = vorn_createObject("e500v2", "cpu0", none);
    Cpu = vorn::powerpc::ppcCpu(o);
    vorn_connect(o, "memAccessL2", Ms, "MemAccessIface");
    vorn_connect(o, "memory", Ms, "MemoryIface");
    vorn_connect(o, "pdcManager", Ms, "PDCIface");
    vorn_connect(Ms, "cpus", o, "CpuIface");
    vorn_Propval space = {};
    space.Typ = voTY_Obj;
    space.Obj = Ms;
    vorn_setValue(o, "memSpace", space, 0);
    // 256 MiB at 0 with every permission.
    Cpu->mmu.tlb1[1] = {0xC0000900, 0, 0x3F, 0};
    iface().invalidateAtc(Cpu, 0, 0, 0);
  }
  ~Machine() { vorn_objsysClearObjects(); }

  void load(uint32_t addr, const std::vector<std::string> &lines) {
    for (const std::string &l : lines) {
      vorn_memoryWritePhys32(Ms, addr, vorn::powerpc::ppc32::assemble(l));
      addr += 4;
    }
  }
  void start(uint32_t pc) {
    iface().setPc(Cpu, pc);
    Cpu->msr = MsrME;
  }
  int64_t steps() const { return Cpu->Super.Super.Steps; }
};

// The loop: a load, an add, a store, a counter, a compare and the branch
// back.
const std::vector<std::string> IntegerLoop = {
    "addis r3,r0,1", // r3 = 0x10000
    "addi r5,r0,0",
    "lwz r4,0(r3)",  "addi r4,r4,1", "stw r4,0(r3)",
    "addi r5,r5,1",  "cmpi 0,0,r5,0", "bc 4,2,-5",
    "xor r6,r4,r5"};

double integerLoop() {
  Machine m;
  m.load(0x1000, IntegerLoop);
  m.start(0x1000);
  iface().step(m.Cpu, 1000); // warm: decode, fill the ATC
  const uint64_t n = 200000000;
  int64_t before = m.steps();
  auto t0 = Clock::now();
  vorn_CpuExitReason r = iface().step(m.Cpu, n);
  auto t1 = Clock::now();
  double s = seconds(t0, t1);
  uint32_t word = 0;
  vorn_memoryReadPhys32(m.Ms, 0x10000, &word);
  double mips = double(m.steps() - before) / s / 1e6;
  std::printf("integer loop (lwz, addi, stw, addi, cmpi, bc): %.0f MIPS "
              "(%lld steps in %.3f s, exit %d, counter %u)\n",
              mips, static_cast<long long>(m.steps() - before), s, int(r),
              word);
  return mips;
}

// SPE: a doubleword load, vector add, multiply-accumulate and store.
const std::vector<std::string> SpeLoop = {
    "addis r3,r0,1",
    "addi r5,r0,0",
    "evsplati r6,3",
    "evldd r4,0(r3)",  "evaddw r4,r4,r6", "evmhesmiaaw r7,r4,r6",
    "evstdd r4,0(r3)", "addi r5,r5,1",    "cmpi 0,0,r5,0",
    "bc 4,2,-6",
    "xor r8,r4,r5"};

// Embedded float: a multiply-add chain and a compare on single precision.
const std::vector<std::string> EfsLoop = {
    "addis r4,r0,0x3F80", // 1.0
    "addis r6,r0,0x3F00", // 0.5
    "addi r5,r0,0",
    "efsmul r7,r4,r6", "efsadd r4,r7,r6", "efscmpgt 1,r4,r6",
    "addi r5,r5,1",    "cmpi 0,0,r5,0",   "bc 4,2,-5",
    "xor r8,r4,r5"};

/// MIPS of a loop that starts at 0x1000 with MSR[SPE] set.
double loopMips(const char *label, const std::vector<std::string> &lines) {
  Machine m;
  m.load(0x1000, lines);
  m.start(0x1000);
  m.Cpu->msr |= 0x02000000; // MSR[SPE]
  iface().step(m.Cpu, 1000);
  const uint64_t n = 100000000;
  int64_t before = m.steps();
  auto t0 = Clock::now();
  vorn_CpuExitReason r = iface().step(m.Cpu, n);
  double s = seconds(t0, Clock::now());
  double mips = double(m.steps() - before) / s / 1e6;
  std::printf("%s: %.0f MIPS (%lld steps in %.3f s, exit %d, pc 0x%x)\n",
              label, mips, static_cast<long long>(m.steps() - before), s,
              int(r), unsigned(iface().getPc(m.Cpu)));
  return mips;
}

int64_t TickId, TickSteps;
uint64_t Ticks;
// Four loads a round, then the counter; with four pages that share ATC
// slot 0 and TLB0 set 0 (2 MiB apart, ways 0 to 3) every load misses the
// ATC, with one page four times every load hits it.
const std::vector<std::string> FourLoads = {
    "addi r5,r0,0",   "lwz r4,0(r10)", "lwz r4,0(r11)", "lwz r4,0(r12)",
    "lwz r4,0(r13)",  "addi r5,r5,1",  "cmpi 0,0,r5,0", "bc 4,2,-6",
    "xor r8,r4,r5"};

/// Host seconds of n steps of FourLoads over the pages base + page[i].
double fourLoads(const uint32_t (&page)[4], uint64_t n) {
  Machine m;
  constexpr uint32_t Base = 0x40000000;
  for (uint32_t way = 0; way < 4; ++way)
    m.Cpu->mmu.tlb0[0][way] = {0x80000100, Base + way * 0x200000,
                               (0x20000 + way * 0x1000) | 0x3F, 0};
  iface().invalidateAtc(m.Cpu, 0, 0, 0);
  m.load(0x1000, FourLoads);
  m.start(0x1000);
  for (unsigned r = 0; r < 4; ++r)
    m.Cpu->gpr[10 + r] = Base + page[r] * 0x200000;
  iface().step(m.Cpu, 1000);
  auto t0 = Clock::now();
  iface().step(m.Cpu, n);
  return seconds(t0, Clock::now());
}

void atcMissTlb0Hit() {
  const uint64_t n = 40000000;
  const uint32_t hit[4] = {0, 0, 0, 0}, miss[4] = {0, 1, 2, 3};
  double h = fourLoads(hit, n), s = fourLoads(miss, n);
  double loads = double(n) * 4 / 7; // four of the loop's seven steps
  std::printf("ATC miss that hits TLB0: %.1f ns each over an ATC hit "
              "(%.1f ns a step with hits, %.1f ns with misses)\n",
              (s - h) / loads * 1e9, h / double(n) * 1e9,
              s / double(n) * 1e9);
}

void tick(vorn_Event *ev) {
  ++Ticks;
  cpu_t *cpu = vorn::powerpc::ppcCpu(ev->Obj);
  vorn_eventPostSteps(&cpu->Super.Super, TickId, TickSteps, voSE_Cpu);
}

double timedRun(Machine &m, uint64_t n, int64_t every) {
  Ticks = 0;
  TickSteps = every;
  if (every)
    vorn_eventPostSteps(&m.Cpu->Super.Super, TickId, every, voSE_Cpu);
  auto t0 = Clock::now();
  iface().step(m.Cpu, n);
  auto t1 = Clock::now();
  if (every)
    vorn_eventDeschedule(TickId);
  return seconds(t0, t1);
}

void eventBoundary() {
  Machine m;
  TickId = vorn_eventPublish("bench.tick", &m.Cpu->Super.Super.Super, tick);
  std::vector<std::string> nops(1000, "ori r0,r0,0");
  nops.push_back("b -1000");
  m.load(0x1000, nops);
  m.start(0x1000);
  iface().step(m.Cpu, 10000);
  const uint64_t n = 50000000;
  const int64_t every = 10;
  double plain = 1e9, withEvents = 1e9;
  for (int i = 0; i < 3; ++i) {
    plain = std::min(plain, timedRun(m, n, 0));
    withEvents = std::min(withEvents, timedRun(m, n, every));
  }
  std::printf("event boundary: %.0f ns each, the event's own handler "
              "included (an event every %lld steps: %.3f s against %.3f s "
              "for %llu steps)\n",
              (withEvents - plain) / double(Ticks) * 1e9,
              static_cast<long long>(every), withEvents, plain,
              static_cast<unsigned long long>(n));
}

void idleSecond() {
  Machine m;
  TickId = vorn_eventPublish("bench.tick", &m.Cpu->Super.Super.Super, tick);
  m.load(0x1000, {"b 0"});
  m.start(0x1000);
  int64_t idle = m.Cpu->Super.IdleSteps;
  double s = timedRun(m, Frequency, int64_t(Frequency / 1000));
  std::printf("idle: one simulated second with a 1 kHz tick in %.3f ms "
              "(%llu ticks, %lld idle steps)\n",
              s * 1e3, static_cast<unsigned long long>(Ticks),
              static_cast<long long>(m.Cpu->Super.IdleSteps - idle));
}

} // namespace

int main() {
  loadMemoryPlugin();
  vorn::powerpc::e500::registerClass();
  integerLoop();
  loopMips("SPE loop (evldd, evaddw, evmhesmiaaw, evstdd, addi, cmpi, bc)",
           SpeLoop);
  loopMips("efs loop (efsmul, efsadd, efscmpgt, addi, cmpi, bc)", EfsLoop);
  atcMissTlb0Hit();
  eventBoundary();
  idleSecond();
  return 0;
}

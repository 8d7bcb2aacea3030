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

#include "BenchBoard.h"
#include "MemoryPluginLoader.h"

#include "Target/PowerPC/Assembler/Ppc32Isa.h"
#include "Target/PowerPC/Common/E500Cpu.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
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

using benchboard::Clock;
using benchboard::seconds;
constexpr uint32_t Size = 0x100000;
constexpr uint64_t Frequency = 500000000;

vorn_CpuIface &iface() { return vorn::powerpc::cpuIface(); }

struct Machine {
  vorn_Object *Ms, *Ram;
  cpu_t *Cpu;

  Machine() {
    vorn_Object *o = benchboard::createBoard("e500v2", 0, Size, Ms, Ram);
    Cpu = vorn::powerpc::ppcCpu(o);
    // 256 MiB at 0 with every permission.
    vorn::powerpc::e500Cpu(Cpu)->mmu.tlb1[1] = {0xC0000900, 0, 0x3F, 0};
    iface().invalidateAtc(Cpu, 0, 0, 0);
  }
  ~Machine() { vorn_objsysClearObjects(); }

  void load(uint32_t addr, const std::vector<std::string> &lines) {
    benchboard::loadLines(Ms, addr, lines, vorn::powerpc::ppc32::assemble);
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

using benchboard::tick;
using benchboard::TickId;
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
    vorn::powerpc::e500Cpu(m.Cpu)->mmu.tlb0[0][way] = {
        0x80000100, Base + way * 0x200000, (0x20000 + way * 0x1000) | 0x3F, 0};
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


double timedRun(Machine &m, uint64_t n, int64_t every) {
  return benchboard::timedRun(&m.Cpu->Super, n, every,
                              [&](uint64_t k) { iface().step(m.Cpu, k); });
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
  benchboard::reportEventBoundary(n, every, [&](uint64_t k, int64_t e) {
    return timedRun(m, k, e);
  });
}

void idleSecond() {
  Machine m;
  TickId = vorn_eventPublish("bench.tick", &m.Cpu->Super.Super.Super, tick);
  m.load(0x1000, {"b 0"});
  m.start(0x1000);
  benchboard::reportIdleSecond(&m.Cpu->Super, Frequency,
                               [&](uint64_t k, int64_t e) {
                                 return timedRun(m, k, e);
                               });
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

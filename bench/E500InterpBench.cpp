//===- E500InterpBench.cpp - Speed of the e500v2 interpreter --------------===//
//
// An e500v2 over RAM in the memory plug-in, measured three ways:
//   - MIPS of an integer loop whose loads and stores hit the ATC;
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

int64_t TickId, TickSteps;
uint64_t Ticks;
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
  eventBoundary();
  idleSecond();
  return 0;
}

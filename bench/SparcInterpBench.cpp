//===- SparcInterpBench.cpp - Speed of the SPARC interpreter --------------===//
//
// A LEON5 (a LEON3 in Leon3InterpBench) over RAM in the memory plug-in,
// measured four ways:
//   - MIPS of an integer loop whose loads and stores hit the ATC, plain and
//     in profiling mode (each taken branch counted in the branch-arc cache);
//   - block pre-decode, words per second, of a page of straight-line code;
//   - the host time of one event boundary (events every 100 steps against
//     none);
//   - host time of one simulated second of an idle loop with a 1 kHz tick.
// Pin it to one core: taskset -c N build/bench/SparcInterpBench
//
//===----------------------------------------------------------------------===//

#include "BenchBoard.h"
#include "MemoryPluginLoader.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Interpreter/BlockDecoder.h"
#include "Target/Sparc/Interpreter/IrFetch.h"
#ifdef VORN_INTERP_BENCH_LEON3
#include "Target/Sparc/Leon3/Leon3Cpu.h"
namespace variant = vorn::sparc::leon3;
#define VORN_INTERP_BENCH_CLASS "Leon3"
#elif defined(VORN_INTERP_BENCH_LEON4)
#include "Target/Sparc/Leon4/Leon4Cpu.h"
namespace variant = vorn::sparc::leon4;
#define VORN_INTERP_BENCH_CLASS "Leon4"
#else
#include "Target/Sparc/Leon5/Leon5Cpu.h"
namespace variant = vorn::sparc::leon5;
#define VORN_INTERP_BENCH_CLASS "Leon5"
#endif
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using benchboard::Clock;
using benchboard::seconds;
constexpr uint32_t Base = 0x40000000, Size = 0x100000;
constexpr uint64_t Frequency = 50000000;

struct Machine {
  vorn_Object *Ms, *Ram;
  cpu_t *Cpu;

  Machine() {
    vorn_Object *o =
        benchboard::createBoard(VORN_INTERP_BENCH_CLASS, Base, Size, Ms, Ram);
    Cpu = vorn::sparc::sparcCpu(o);
    vorn::cpu::setFreqD(Cpu, double(Frequency));
  }
  ~Machine() { vorn_objsysClearObjects(); }

  void load(uint32_t addr, const std::vector<std::string> &lines) {
    benchboard::loadLines(Ms, addr, lines, vorn::sparc::sparc32Isa::assemble);
  }
  void start(uint32_t pc) {
    vorn::sparc::setPc(Cpu, pc);
    vorn::sparc::setSpr(Cpu, 1, PsrS | PsrEf);
  }
  int64_t steps() const { return Cpu->Super.Super.Steps; }
};

// The loop: a load, an add, a store, a counter and the branch back.
const std::vector<std::string> IntegerLoop = {
    "sethi 0x100040, %o0", // %o0 = 0x40010000
    "or %g0, 0, %o2",
    "ld [ %o0 + 0 ], %o1", "add %o1, 1, %o1", "st %o1, [ %o0 + 0 ]",
    "add %o2, 1, %o2",     "subcc %o2, %g0, %g0", "bne -5",
    "xor %o1, %o2, %o3"};

/// The loop's MIPS; in profiling mode its blocks are decoded with the
/// counting handlers.
double integerLoop(bool profiling) {
  Machine m;
  if (profiling)
    vorn::cpu::enableProfiling(m.Cpu);
  m.load(Base, IntegerLoop);
  m.start(Base);
  vorn::cpu::step(m.Cpu, 1000); // warm: decode, fill the ATC
  const uint64_t n = 200000000;
  int64_t before = m.steps();
  auto t0 = Clock::now();
  vorn_CpuExitReason r = vorn::cpu::step(m.Cpu, n);
  auto t1 = Clock::now();
  double s = seconds(t0, t1);
  uint32_t word = 0;
  vorn_memoryReadPhys32(m.Ms, 0x40010000, &word);
  double mips = double(m.steps() - before) / s / 1e6;
  std::printf("integer loop (ld, add, st, add, subcc, bne, xor)%s: %.0f MIPS "
              "(%lld steps in %.3f s, exit %d, counter %u)\n",
              profiling ? ", profiling mode" : "", mips,
              static_cast<long long>(m.steps() - before), s, int(r), word);
  return mips;
}

void blockPredecode() {
  Machine m;
  std::vector<std::string> page(1024, "add %g1, %g2, %g3");
  m.load(Base + 0x2000, page);
  m.start(Base + 0x2000);
  vorn_ATC *atc = emu__currentAtc(m.Cpu);
  uint64_t pa = 0;
  ext_ir_t *slots = emu__memoryProbeIRAndPA(m.Cpu, atc, Base + 0x2000, &pa);
  if (!slots) {
    std::printf("block pre-decode: no slots\n");
    return;
  }
  const int rounds = 20000;
  uint32_t unknown = uint32_t(m.Cpu->PseudoUnknown);
  auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    for (unsigned k = 0; k < 1024; ++k)
      slots[k].inst.target = unknown;
    kvorn__decode_sparc32Isa(m.Cpu, atc, Base + 0x2000);
  }
  auto t1 = Clock::now();
  double words = double(rounds) * 1024;
  std::printf("block pre-decode: %.1f million words/s\n",
              words / seconds(t0, t1) / 1e6);
}

using benchboard::tick;
using benchboard::TickId;

double timedRun(Machine &m, uint64_t n, int64_t every) {
  return benchboard::timedRun(&m.Cpu->Super, n, every,
                              [&](uint64_t k) { vorn::cpu::step(m.Cpu, k); });
}

void eventBoundary() {
  Machine m;
  TickId = vorn_eventPublish("bench.tick", &m.Cpu->Super.Super.Super, tick);
  std::vector<std::string> nops(1000, "tn %g0 + 0");
  nops.push_back("ba -1000");
  nops.push_back("tn %g0 + 0");
  m.load(Base, nops);
  m.start(Base);
  vorn::cpu::step(m.Cpu, 10000);
  // The best of three runs each, against the noise of a shared host.
  const uint64_t n = 50000000;
  const int64_t every = 10;
  benchboard::reportEventBoundary(n, every, [&](uint64_t k, int64_t e) {
    return timedRun(m, k, e);
  });
}

void idleSecond() {
  Machine m;
  TickId = vorn_eventPublish("bench.tick", &m.Cpu->Super.Super.Super, tick);
  m.load(Base, {"ba,a 0"});
  m.start(Base);
  benchboard::reportIdleSecond(&m.Cpu->Super, Frequency,
                               [&](uint64_t k, int64_t e) {
                                 return timedRun(m, k, e);
                               });
}

} // namespace

int main() {
  loadMemoryPlugin();
  variant::registerClass();
  double plain = integerLoop(false);
  double profiled = integerLoop(true);
  std::printf("profiling mode costs %.2fx the plain run\n", plain / profiled);
  blockPredecode();
  eventBoundary();
  idleSecond();
  return 0;
}

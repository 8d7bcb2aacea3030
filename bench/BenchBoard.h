//===- BenchBoard.h - A processor over RAM for benchmarks -------*- C++ -*-===//
//
// RAM "ram0" in the memory space "ms0" from the memory plug-in and a
// processor "cpu0" wired to every interface of the space; programs are
// written a word a line; a periodic tick event for timing event boundaries.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_BENCH_BENCHBOARD_H
#define VORN_BENCH_BENCHBOARD_H

#include "vorn/Cpu.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace benchboard {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

/// Creates the memory space, \p size bytes of RAM at \p base and a
/// processor of class \p cls, and connects them; gives the processor.
inline vorn_Object *createBoard(const char *cls, uint32_t base, uint32_t size,
                                vorn_Object *&ms, vorn_Object *&ram) {
  ms = vorn_createObject("MemorySpace", "ms0", nullptr);
  vorn_CreateArg ramArgs[] = {{"size", vorn_unsignedPropval(voTY_U64, size)},
                              {nullptr, {}}};
  ram = vorn_createObject("Ram", "ram0", ramArgs);
  vorn_memoryMap(ms, base, size, ram, 0);
  vorn_CreateArg none[] = {{nullptr, {}}};
  vorn_Object *o = vorn_createObject(cls, "cpu0", none);
  vorn_connect(o, "memAccessL2", ms, "MemAccessIface");
  vorn_connect(o, "memory", ms, "MemoryIface");
  vorn_connect(o, "pdcManager", ms, "PDCIface");
  vorn_connect(ms, "cpus", o, "CpuIface");
  vorn_Propval space = {};
  space.Typ = voTY_Obj;
  space.Obj = ms;
  vorn_setValue(o, "memSpace", space, 0);
  return o;
}

/// Writes the lines, each assembled by \p assemble, from addr on.
template <class Assemble>
void loadLines(vorn_Object *ms, uint32_t addr,
               const std::vector<std::string> &lines, Assemble assemble) {
  for (const std::string &l : lines) {
    vorn_memoryWritePhys32(ms, addr, assemble(l));
    addr += 4;
  }
}

// The tick event: published by the benchmark as TickId, it posts itself
// again every TickSteps and counts in Ticks.
inline int64_t TickId, TickSteps;
inline uint64_t Ticks;

inline void tick(vorn_Event *ev) {
  // The processor's record begins with vorn_Cpu, which begins with its object.
  vorn_Cpu *cpu = static_cast<vorn_Cpu *>(static_cast<void *>(ev->Obj));
  ++Ticks;
  vorn_eventPostSteps(&cpu->Super, TickId, TickSteps, voSE_Cpu);
}

/// The host time of \p step over n steps, with a tick every \p every steps
/// (none for 0).
template <class Step>
double timedRun(vorn_Cpu *cpu, uint64_t n, int64_t every, Step step) {
  Ticks = 0;
  TickSteps = every;
  if (every)
    vorn_eventPostSteps(&cpu->Super, TickId, every, voSE_Cpu);
  auto t0 = Clock::now();
  step(n);
  auto t1 = Clock::now();
  if (every)
    vorn_eventDeschedule(TickId);
  return seconds(t0, t1);
}

/// Prints the host time of one event boundary, its handler included: the
/// best of three runs of \p n steps with a tick every \p every steps against
/// the best of three without; timed(steps, every) gives a run's seconds.
template <class Timed>
void reportEventBoundary(uint64_t n, int64_t every, Timed timed) {
  double plain = 1e9, withEvents = 1e9;
  for (int i = 0; i < 3; ++i) {
    plain = std::min(plain, timed(n, int64_t(0)));
    withEvents = std::min(withEvents, timed(n, every));
  }
  std::printf("event boundary: %.0f ns each, the event's own handler "
              "included (an event every %lld steps: %.3f s against %.3f s "
              "for %llu steps)\n",
              (withEvents - plain) / double(Ticks) * 1e9,
              static_cast<long long>(every), withEvents, plain,
              static_cast<unsigned long long>(n));
}

/// Prints the host time of one simulated second of an idle loop with a
/// 1 kHz tick at \p frequency steps a second.
template <class Timed>
void reportIdleSecond(vorn_Cpu *cpu, uint64_t frequency, Timed timed) {
  int64_t idle = cpu->IdleSteps;
  double s = timed(frequency, int64_t(frequency / 1000));
  std::printf("idle: one simulated second with a 1 kHz tick in %.3f ms "
              "(%llu ticks, %lld idle steps)\n",
              s * 1e3, static_cast<unsigned long long>(Ticks),
              static_cast<long long>(cpu->IdleSteps - idle));
}

} // namespace benchboard

#endif

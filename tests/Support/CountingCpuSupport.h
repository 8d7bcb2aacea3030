//===- CountingCpuSupport.h - A processor whose counters tests set -*- C++ -*-===//
//
// "CountingCpu" is a processor and a time source at 1 MHz with the
// processor header's statistics. run() advances steps (and its idle steps
// and cycles as told), dispatching due events as a processor does; the
// exits forced on it are counted.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_COUNTINGCPUSUPPORT_H
#define VORN_TESTS_SUPPORT_COUNTINGCPUSUPPORT_H

#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/TimeSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorn {
namespace cputest {

constexpr int64_t CountingCpuFreq = 1000000;

struct CountingCpu {
  vorn_Cpu Hdr;
  int64_t IdleCycles;
  std::vector<vorn_CpuExitReason> Exits;

  vorn_Object *obj() { return &Hdr.Super.Super; }
  vorn_TimeSource *ts() { return &Hdr.Super; }

  /// Runs \p steps steps, \p idle of them idle, dispatching due events.
  void run(int64_t steps, int64_t idle = 0) {
    Hdr.IdleSteps += idle;
    IdleCycles += idle;
    vorn_TimeSource *t = ts();
    int64_t end = t->Steps + steps;
    while (t->Steps < end) {
      int64_t next = t->NextEvent > t->Steps && t->NextEvent < end
                         ? t->NextEvent
                         : end;
      t->Steps = next;
      if (t->Steps >= t->NextEvent)
        t->NextEvent = vorn_eventTrigger(t, t->Steps);
    }
  }
  /// Runs the events posted for after the current instruction.
  void finishInstruction() {
    ts()->NextEvent = vorn_eventTrigger(ts(), ts()->Steps);
  }
};

inline CountingCpu *counting(void *obj) {
  return reinterpret_cast<CountingCpu *>(obj);
}

inline vorn_CpuIface &countingCpuIface() {
  static vorn_CpuIface iface = [] {
    vorn_CpuIface i{};
    i.getFreq = [](void *) { return uint64_t(CountingCpuFreq); };
    i.getSteps = [](void *o) { return counting(o)->ts()->Steps; };
    i.getIdleSteps = [](void *o) { return counting(o)->Hdr.IdleSteps; };
    i.getIdleCycles = [](void *o) { return counting(o)->IdleCycles; };
    i.forceSpecificExit = [](void *o, vorn_CpuExitReason r) {
      counting(o)->Exits.push_back(r);
    };
    return i;
  }();
  return iface;
}

inline vorn_Object *createCountingCpu(const char *, int32_t,
                                      const vorn_CreateArg *) {
  auto *cpu = new CountingCpu();
  std::memset(&cpu->Hdr, 0, sizeof(cpu->Hdr));
  vorn_initTimeSource(cpu->ts(), CountingCpuFreq, voSE_Cpu);
  return cpu->obj();
}

inline void disposeCountingCpu(void *obj) {
  vorn_deinitTimeSource(counting(obj)->ts());
  delete counting(obj);
}

/// Registers "CountingCpu" (once per registry).
inline void registerCountingCpu() {
  static vorn_CpuVTable vtable{&countingCpuIface(), nullptr, nullptr, nullptr,
                               nullptr};
  if (vorn_classForName("CountingCpu"))
    return;
  vorn_Class *cls =
      vorn_registerClass("CountingCpu", createCountingCpu, disposeCountingCpu);
  ASSERT_NE(nullptr, cls);
  vorn_qualifyAsCpu(cls);
  vorn_publishTimeSource(cls);
  vorn_setVTable(cls, &vtable);
  vorn_addInterface(cls, "CpuIface", "CpuIface", &countingCpuIface(), 0, "");
}

} // namespace cputest
} // namespace vorn

#endif

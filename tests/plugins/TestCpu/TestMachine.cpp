//===- TestMachine.cpp - A machine over test processors -------------------===//
//
// "TestMachine" drives the processors in its "cpus" array through their
// CpuIface: a run gives every processor the cycles of the duration at its
// own frequency, one call each, and checks the stop flag between them.
// Every call is written to its "calls" text.
//
//===----------------------------------------------------------------------===//

#include "TestPlugin.h"

#include "vorn/Commands.h"
#include "vorn/CpuAccess.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

using namespace vorn;
using namespace vorn::testcpu;

namespace {

// Runs processors one after another in array order, turning a duration into a cycle count for
// each. Simulated time moves only when a run gets through the whole array; a stop request or an
// exit other than normal leaves it where it was. The stop flag is the one field meant to be set
// from outside the running call, and run consumes it between processors. Stepping addresses a
// single processor and leaves the time alone.
constexpr uint64_t NanosPerSecond = 1000000000;

// TS comes first because self() casts the object pointer directly. Memory is from calloc, so the
// atomic and the string are separate allocations that get properly constructed.
struct TestMachine {
  vorn_TimeSource TS;
  uint64_t QuantaStart;
  uint64_t TimeNs;
  vorn_IfaceRefArray Cpus;
  // Index of the processor last given a run or step; it stays there when a run ends early, which
  // shows who caused the exit.
  int32_t CurrentCpu;
  uint8_t Log;
  std::atomic<int> *StopRequested;
  std::string *Calls;
};

TestMachine *self(void *obj) { return static_cast<TestMachine *>(obj); }

void record(TestMachine *m, const std::string &line) {
  recordCall(*m->Calls, m->Log, "TestMachine", &m->TS.Super, line);
}

// An index past the end gives a null pair, so callers test Iface before using it.
vorn_CpuRef cpuAt(TestMachine *m, unsigned idx) {
  if (idx >= m->Cpus.Size)
    return {nullptr, nullptr};
  vorn_IfaceRef ref = m->Cpus.Ifaces[idx];
  return {ref.Obj, static_cast<vorn_CpuIface *>(ref.Iface)};
}

// Reads and clears in one atomic operation, so a request arriving at the same moment is not lost
// between the two.
bool takeStop(TestMachine *m) { return m->StopRequested->exchange(0) != 0; }

void reset(void *o, int kind) {
  TestMachine *m = self(o);
  record(m, "reset " + std::to_string(kind));
  for (unsigned i = 0; i < m->Cpus.Size; ++i) {
    vorn_CpuRef cpu = cpuAt(m, i);
    if (cpu.Iface && cpu.Iface->reset)
      cpu.Iface->reset(cpu.Obj, kind);
  }
}

// The product needs 128 bits: at 50 MHz it passes 64 bits after about 369 seconds. Fractions are
// dropped, so 30 ns at that rate is 1 cycle, not 1.5.
uint64_t cyclesFor(uint64_t ns, uint64_t freq) {
  return uint64_t((unsigned __int128)ns * freq / NanosPerSecond);
}

vorn_CpuExitReason run(void *o, uint64_t ns) {
  TestMachine *m = self(o);
  record(m, "run " + std::to_string(ns));
  for (unsigned i = 0; i < m->Cpus.Size; ++i) {
    // A request made before the run starts counts too and ends it before the first processor. The
    // result is still voCER_Normal.
    if (takeStop(m))
      return voCER_Normal;
    vorn_CpuRef cpu = cpuAt(m, i);
    if (!cpu.Iface || !cpu.Iface->run || !cpu.Iface->getFreq)
      continue;
    m->CurrentCpu = int32_t(i);
    uint64_t cycles = cyclesFor(ns, cpu.Iface->getFreq(cpu.Obj));
    vorn_CpuExitReason why = cpu.Iface->run(cpu.Obj, cycles);
    if (why != voCER_Normal)
      return why;
  }
  // Drops a request that came in during the last processor's turn, which would otherwise cut the
  // next run short.
  takeStop(m);
  m->TimeNs += ns;
  m->QuantaStart = m->TimeNs;
  return voCER_Normal;
}

vorn_CpuExitReason step(void *o, int idx, uint64_t steps) {
  TestMachine *m = self(o);
  record(m, "step " + std::to_string(idx) + " " + std::to_string(steps));
  // A negative index gets an empty reference, and a processor that cannot step is answered with
  // voCER_Normal.
  vorn_CpuRef cpu = idx < 0 ? vorn_CpuRef{} : cpuAt(m, unsigned(idx));
  if (!cpu.Iface || !cpu.Iface->step)
    return voCER_Normal;
  m->CurrentCpu = idx;
  return cpu.Iface->step(cpu.Obj, steps);
}

vorn_CpuRef getCurrentCpu(void *o) {
  TestMachine *m = self(o);
  return cpuAt(m, unsigned(m->CurrentCpu));
}
vorn_CpuRef getCpu(void *o, unsigned idx) { return cpuAt(self(o), idx); }
uint64_t getTime(void *o) { return self(o)->TimeNs; }
int getCurrentCpuId(void *o) { return self(o)->CurrentCpu; }
// Only sets the flag; the processor call in progress finishes before run looks at it.
void asyncStop(void *o) { self(o)->StopRequested->store(1); }

vorn_MachineIface MachineIface = {reset,  run,         step,
                                  getCurrentCpu, getCpu, getTime,
                                  getCurrentCpuId, asyncStop};
vorn_MachineVTable VTable = {&MachineIface};

void disposeMachine(void *o) {
  TestMachine *m = self(o);
  vorn_deinitTimeSource(&m->TS);
  vorn_ifaceRefArrayDispose(&m->Cpus);
  delete m->Calls;
  delete m->StopRequested;
  std::free(m);
}

vorn_Object *createMachine(const char *, int32_t argc,
                           const vorn_CreateArg *args) {
  auto *m = static_cast<TestMachine *>(std::calloc(1, sizeof(TestMachine)));
  if (!m)
    return nullptr;
  m->Calls = new (std::nothrow) std::string();
  m->StopRequested = new (std::nothrow) std::atomic<int>(0);
  // Either allocation may have failed alone; deleting a null pointer does nothing, so one path
  // handles both.
  if (!m->Calls || !m->StopRequested) {
    delete m->Calls;
    delete m->StopRequested;
    std::free(m);
    return nullptr;
  }
  for (int32_t i = 0; i < argc; ++i) {
    uint64_t v = 0;
    // Arguments other than "log" are passed over without an error, unlike in TestCpu.
    if (args[i].Key && std::string(args[i].Key) == "log" &&
        argAsU64(args[i].Val, v))
      m->Log = uint8_t(v);
  }
  m->Cpus = vorn_ifaceRefArrayAlloc(4);
  // At this frequency one tick of the time source is one nanosecond.
  vorn_initTimeSource(&m->TS, NanosPerSecond, voSE_Machine);
  return &m->TS.Super;
}

} // namespace

void vorn::testcpu::registerTestMachine() {
  vorn_Class *cls =
      vorn_registerClass("TestMachine", createMachine, disposeMachine);
  if (!cls)
    return;
  vorn_qualifyAsMachine(cls);
  vorn_publishTimeSource(cls);
  vorn_setVTable(cls, &VTable);
  vorn_addInterface(cls, "MachineIface", "MachineIface", &MachineIface, 0,
                    "machine");
  vorn_addProperty(cls, "cpus", VORN_OFFSETOF(TestMachine, Cpus),
                   voTY_IfaceRefArray, 1, nullptr, nullptr,
                   "the processors' CpuIface");
  // cpuAt casts each entry to vorn_CpuIface, so the array must hold references to that interface.
  vorn_requireInterface(cls, "cpus", "CpuIface");
  vorn_addProperty(cls, "quantaStart", VORN_OFFSETOF(TestMachine, QuantaStart),
                   voTY_U64, 1, nullptr, nullptr,
                   "simulated nanoseconds at the end of the last run");
  vorn_addProperty(cls, "log", VORN_OFFSETOF(TestMachine, Log), voTY_U8, 1,
                   nullptr, nullptr, "1: print each call");
  addCallsProperty<TestMachine>(cls);
  vorn_classCmdAddParam(newCommand(cls), "log", voCOK_Int, 0,
                        "1: print each call");
}

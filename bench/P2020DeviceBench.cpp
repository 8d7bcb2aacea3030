//===- P2020DeviceBench.cpp - Cost of the P2020 registers guests poll -----===//
//
// What guests of the P2020 board do most with its devices: busy-poll the
// DUART's line status, read a running PIC global timer's current count,
// and take an internal interrupt through the PIC (raise, acknowledge by a
// read of the core's IACK, end of interrupt, lower). The devices are the
// real plug-in; the core is a minimal time source that takes the PIC's
// interrupt output.
//
//===----------------------------------------------------------------------===//

#include "vorn/CpuIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

struct BenchCore {
  vorn_TimeSource Ts;
  uint32_t Pending;
};

void coreRaise(void *Obj, uint8_t Level) {
  static_cast<BenchCore *>(Obj)->Pending |= 1u << Level;
}
void coreLower(void *Obj, uint8_t Level) {
  static_cast<BenchCore *>(Obj)->Pending &= ~(1u << Level);
}
vorn_IrqCtrlIface CoreIrq = {coreRaise, coreLower};
/// Only named by the PIC, which tells the cores' accesses apart by it.
vorn_CpuIface CoreCpu = {};

vorn_Object *createCore(const char *, int32_t, const vorn_CreateArg *) {
  auto *core = static_cast<BenchCore *>(std::calloc(1, sizeof(BenchCore)));
  vorn_initTimeSource(&core->Ts, 1000000000, voSE_Cpu);
  return &core->Ts.Super;
}
void disposeCore(void *Obj) {
  vorn_deinitTimeSource(&static_cast<BenchCore *>(Obj)->Ts);
  std::free(Obj);
}

struct Setup {
  vorn_Object *Pic = nullptr;
  vorn_Object *Uart = nullptr;
  BenchCore *Cores[2] = {};

  Setup() {
    vorn_logSetLevel(1);
    vorn_pluginPathAppend(VORN_P2020_PLUGIN_DIR);
    if (vorn_loadPlugin("P2020Devices") != 0)
      std::abort();
    vorn_Class *cls =
        vorn_registerClass("P2020BenchCore", createCore, disposeCore);
    vorn_addInterface(cls, "IrqIface", "IrqCtrlIface", &CoreIrq, 0, "");
    vorn_addInterface(cls, "CpuIface", "vorn::CpuIface", &CoreCpu, 0, "");
    Cores[0] = reinterpret_cast<BenchCore *>(
        vorn_createObject("P2020BenchCore", "cpu0", nullptr));
    Cores[1] = reinterpret_cast<BenchCore *>(
        vorn_createObject("P2020BenchCore", "cpu1", nullptr));
    Pic = vorn_createObject("PIC", "pic", nullptr);
    Uart = vorn_createObject("DUART", "duart0", nullptr);
    if (!Pic || !Uart)
      std::abort();
    vorn_writeValueUnsigned(Pic, "config.logInterrupts", 0, 0);
    vorn_setTimeSource(Pic, &Cores[0]->Ts);
    vorn_setTimeSource(Uart, &Cores[0]->Ts);
    vorn_connect(Pic, "irqCtrl[0]", &Cores[0]->Ts.Super, "IrqIface");
    vorn_connect(Pic, "irqCtrl[1]", &Cores[1]->Ts.Super, "IrqIface");
    vorn_connect(Pic, "cpu[0]", &Cores[0]->Ts.Super, "CpuIface");
    vorn_connect(Pic, "cpu[1]", &Cores[1]->Ts.Super, "CpuIface");
    // Both cores take every priority.
    write(Pic, 0x20080, 0);
    write(Pic, 0x21080, 0);
  }

  static void access(vorn_Object *Dev, bool Write, uint64_t Offset,
                     uint64_t Value, uint8_t Size, vorn_MemTransaction &Mt,
                     vorn_Object *Core = nullptr) {
    auto *iface = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Dev, "MemAccessIface", 0));
    Mt = vorn_MemTransaction();
    Mt.Va = Mt.Pa = Mt.Offset = Offset;
    Mt.Size = Size;
    Mt.Value = Value;
    Mt.InitiatorType = Core ? voIT_Cpu : voIT_Unknown;
    Mt.Initiator = Core;
    (Write ? iface->write : iface->read)(Dev, &Mt);
  }
  static void write(vorn_Object *Dev, uint64_t Offset, uint32_t Value) {
    vorn_MemTransaction mt;
    access(Dev, true, Offset, Value, 2, mt);
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

/// A guest's busy loop on one register.
void poll(benchmark::State &State, vorn_Object *Dev, uint64_t Offset,
          uint8_t Size) {
  auto *iface = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(Dev, "MemAccessIface", 0));
  vorn_MemTransaction mt = {};
  mt.Va = mt.Pa = mt.Offset = Offset;
  mt.Size = Size;
  for (auto _ : State) {
    iface->read(Dev, &mt);
    benchmark::DoNotOptimize(mt.Value);
  }
}

// The transmit-empty wait of every console write: a byte read of ULSR.
void BM_DuartLineStatusPoll(benchmark::State &State) {
  poll(State, setup().Uart, 5, 0);
}
BENCHMARK(BM_DuartLineStatusPoll);

// Global timer A0 counting down from a large base count: its current count
// is worked out from the time of its event.
void BM_PicTimerCurrentCountPoll(benchmark::State &State) {
  Setup &s = setup();
  Setup::write(s.Pic, 0x1120, 0x00050040); // priority 5, vector 0x40
  Setup::write(s.Pic, 0x1130, 1);          // to core 0
  Setup::write(s.Pic, 0x1110, 0x7FFFFFFF); // base count, counting
  poll(State, s.Pic, 0x1100, 2);
}
BENCHMARK(BM_PicTimerCurrentCountPoll);

// Internal source 2 (the DDR controller's) at priority 2 to core 0: the
// device raises it, the core reads its IACK (the vector), the device lowers
// it and the core writes EOI.
void BM_PicInternalRaiseAckEoi(benchmark::State &State) {
  Setup &s = setup();
  Setup::write(s.Pic, 0x10200 + 0x20 * 2, 0x00020042);
  Setup::write(s.Pic, 0x10210 + 0x20 * 2, 1);
  auto *irq = static_cast<vorn_IrqCtrlIface *>(
      vorn_getInterface(s.Pic, "InternalIrqIface", 0));
  vorn_MemTransaction mt;
  vorn_Object *core = &s.Cores[0]->Ts.Super;
  uint64_t wrong = 0;
  for (auto _ : State) {
    irq->raiseInterrupt(s.Pic, 2);
    Setup::access(s.Pic, false, 0xA0, 0, 2, mt, core);
    wrong += mt.Value != 0x42;
    irq->lowerInterrupt(s.Pic, 2);
    Setup::access(s.Pic, true, 0xB0, 0, 2, mt, core);
  }
  if (wrong)
    State.SkipWithError("an acknowledge did not give vector 0x42");
}
BENCHMARK(BM_PicInternalRaiseAckEoi);

} // namespace

BENCHMARK_MAIN();

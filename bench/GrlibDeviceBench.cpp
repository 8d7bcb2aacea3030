//===- GrlibDeviceBench.cpp - Cost of interrupts and busy-polled registers ===//
//
// What guests do most with the GRLIB devices and the LEON2 register block:
// raise an interrupt through the IRQMP, the IRQ(A)MP (with a timestamp set
// watching the line) or the LEON2 controller and acknowledge it, and
// busy-poll the UART status and a running timer's counter. The devices are
// the real plug-ins; the processors are minimal time sources that take their
// interrupt levels.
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

#include <cstddef>
#include <cstdlib>
#include <string>

namespace {

struct BenchCpu {
  vorn_TimeSource Ts;
  vorn_IrqClientIfaceRef IrqClient;
  uint32_t Pending;
};

void cpuRaise(void *Obj, uint8_t Level) {
  __atomic_fetch_or(&static_cast<BenchCpu *>(Obj)->Pending, 1u << Level,
                    __ATOMIC_SEQ_CST);
}
void cpuLower(void *Obj, uint8_t Level) {
  __atomic_fetch_and(&static_cast<BenchCpu *>(Obj)->Pending, ~(1u << Level),
                     __ATOMIC_SEQ_CST);
}
vorn_IrqCtrlIface CpuIrq = {cpuRaise, cpuLower};

vorn_Object *createCpu(const char *, int32_t, const vorn_CreateArg *) {
  BenchCpu *cpu = static_cast<BenchCpu *>(std::calloc(1, sizeof(BenchCpu)));
  vorn_initTimeSource(&cpu->Ts, 50000000, voSE_Cpu);
  return &cpu->Ts.Super;
}
void disposeCpu(void *Obj) {
  vorn_deinitTimeSource(&static_cast<BenchCpu *>(Obj)->Ts);
  std::free(Obj);
}

struct Setup {
  vorn_Object *IrqMp = nullptr;
  vorn_Object *IrqAmp = nullptr;
  vorn_Object *Uart = nullptr;
  vorn_Object *Timer = nullptr;
  vorn_Object *Leon2 = nullptr;
  BenchCpu *Cpus[4] = {};

  Setup() {
    vorn_logSetLevel(1);
    vorn_pluginPathAppend(VORN_GRLIB_PLUGIN_DIR);
    for (const char *name :
         {"IrqMp", "IrqAmp", "GpTimer", "ApbUart", "Leon2SoC"})
      if (vorn_loadPlugin(name) != 0)
        std::abort();
    vorn_Class *cls = vorn_registerClass("BenchCpu", createCpu, disposeCpu);
    vorn_addInterface(cls, "IrqIface", "IrqCtrlIface", &CpuIrq, 0, "");
    vorn_addInterfaceReference(cls, "irqClient",
                               VORN_OFFSETOF(BenchCpu, IrqClient),
                               "IrqClientIface", 1, 0, nullptr, nullptr, "");
    vorn_addPort(cls, "irqClient", "IrqIface", "");

    IrqMp = vorn_createObject("IrqMp", "irqmp0", nullptr);
    vorn_writeValueUnsigned(IrqMp, "config.nCpu", 4, 0);
    for (int n = 0; n < 4; ++n) {
      std::string name = "cpu" + std::to_string(n);
      Cpus[n] = reinterpret_cast<BenchCpu *>(
          vorn_createObject("BenchCpu", name.c_str(), nullptr));
      std::string ref = "irqCtrl[" + std::to_string(n) + "]";
      vorn_connect(IrqMp, ref.c_str(), &Cpus[n]->Ts.Super, "IrqIface");
    }
    IrqAmp = vorn_createObject("IRQAMP", "irqamp0", nullptr);
    vorn_writeValueUnsigned(IrqAmp, "config.nCpu", 4, 0);
    vorn_writeValueUnsigned(IrqAmp, "config.numberOfTimeStamps", 1, 0);
    vorn_setTimeSource(IrqAmp, &Cpus[0]->Ts);
    for (int n = 0; n < 4; ++n) {
      std::string ref = "irqCtrl[" + std::to_string(n) + "]";
      vorn_connect(IrqAmp, ref.c_str(), &Cpus[n]->Ts.Super, "IrqIface");
    }
    Uart = vorn_createObject("ApbUart", "uart0", nullptr);
    Timer = vorn_createObject("GpTimer", "timer0", nullptr);
    vorn_setTimeSource(Uart, &Cpus[0]->Ts);
    vorn_setTimeSource(Timer, &Cpus[0]->Ts);
    Leon2 = vorn_createObject("Leon2SoC", "leon2", nullptr);
    vorn_setTimeSource(Leon2, &Cpus[1]->Ts);
    vorn_connect(Leon2, "irqControl", &Cpus[1]->Ts.Super, "IrqIface");
  }

  static void access(vorn_Object *Dev, bool Write, uint64_t Offset,
                     uint64_t Value, vorn_MemTransaction &Mt) {
    auto *iface = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Dev, "MemAccessIface", 0));
    Mt = vorn_MemTransaction();
    Mt.Va = Mt.Pa = Mt.Offset = Offset;
    Mt.Size = 2;
    Mt.Value = Value;
    Mt.InitiatorType = voIT_Unknown;
    (Write ? iface->write : iface->read)(Dev, &Mt);
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

// A device raises line 5 and every processor has it unmasked: all four are
// signalled, then processor 0 acknowledges it (lowered on all four).
void BM_IrqMpRaiseAndAckFourCpus(benchmark::State &State) {
  Setup &s = setup();
  vorn_MemTransaction mt;
  for (unsigned n = 0; n < 4; ++n)
    Setup::access(s.IrqMp, true, 0x40 + 4 * n, 0xFFFE, mt);
  auto *irq = static_cast<vorn_IrqCtrlIface *>(
      vorn_getInterface(s.IrqMp, "IrqIface", 0));
  vorn_IrqClientIfaceRef client = s.Cpus[0]->IrqClient;
  for (auto _ : State) {
    irq->raiseInterrupt(s.IrqMp, 5);
    client.Iface->ackInterrupt(client.Obj, 5);
  }
  benchmark::DoNotOptimize(s.Cpus[3]->Pending);
}
BENCHMARK(BM_IrqMpRaiseAndAckFourCpus);

// The same through the IRQ(A)MP, each processor on its own controller and
// timestamp set 0 stamping both the raise and the acknowledge.
void BM_IrqAmpRaiseAndAckFourCpus(benchmark::State &State) {
  Setup &s = setup();
  vorn_MemTransaction mt;
  Setup::access(s.IrqAmp, true, 0x024, 0x01230000, mt);
  for (unsigned n = 0; n < 4; ++n)
    Setup::access(s.IrqAmp, true, 0x1000 * n + 0x40 + 4 * n, 0xFFFE, mt);
  Setup::access(s.IrqAmp, true, 0x104, 5, mt);
  auto *irq = static_cast<vorn_IrqCtrlIface *>(
      vorn_getInterface(s.IrqAmp, "IrqIface", 0));
  vorn_IrqClientIfaceRef client = s.Cpus[0]->IrqClient;
  for (auto _ : State) {
    irq->raiseInterrupt(s.IrqAmp, 5);
    client.Iface->ackInterrupt(client.Obj, 5);
  }
  benchmark::DoNotOptimize(s.Cpus[3]->Pending);
}
BENCHMARK(BM_IrqAmpRaiseAndAckFourCpus);

// The raise alone on a line that is already pending and presented.
void BM_IrqMpRaisePendingLine(benchmark::State &State) {
  Setup &s = setup();
  auto *irq = static_cast<vorn_IrqCtrlIface *>(
      vorn_getInterface(s.IrqMp, "IrqIface", 0));
  for (auto _ : State)
    irq->raiseInterrupt(s.IrqMp, 7);
}
BENCHMARK(BM_IrqMpRaisePendingLine);

/// A guest's busy loop on one register.
void poll(benchmark::State &State, vorn_Object *Dev, uint64_t Offset) {
  auto *iface = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(Dev, "MemAccessIface", 0));
  vorn_MemTransaction mt = {};
  mt.Va = mt.Pa = mt.Offset = Offset;
  mt.Size = 2;
  for (auto _ : State) {
    iface->read(Dev, &mt);
    benchmark::DoNotOptimize(mt.Value);
  }
}

void BM_ApbUartStatusPoll(benchmark::State &State) {
  poll(State, setup().Uart, 0x4);
}
BENCHMARK(BM_ApbUartStatusPoll);

// The counter of a running timer is worked out from its event's time.
void BM_GpTimerCounterPoll(benchmark::State &State) {
  Setup &s = setup();
  vorn_MemTransaction mt;
  Setup::access(s.Timer, true, 0x04, 9, mt);
  Setup::access(s.Timer, true, 0x14, 999999, mt);
  Setup::access(s.Timer, true, 0x18, 0xF, mt);
  poll(State, s.Timer, 0x10);
}
BENCHMARK(BM_GpTimerCounterPoll);

// The LEON2 block: a timer interrupt presented and acknowledged.
void BM_Leon2RaiseAndAck(benchmark::State &State) {
  Setup &s = setup();
  vorn_MemTransaction mt;
  Setup::access(s.Leon2, true, 0x90, 0xFFFE, mt);
  auto *irq = static_cast<vorn_IrqCtrlIface *>(
      vorn_getInterface(s.Leon2, "InternalIrqIface", 0));
  vorn_IrqClientIfaceRef client = s.Cpus[1]->IrqClient;
  for (auto _ : State) {
    irq->raiseInterrupt(s.Leon2, 8);
    client.Iface->ackInterrupt(client.Obj, 8);
  }
  benchmark::DoNotOptimize(s.Cpus[1]->Pending);
}
BENCHMARK(BM_Leon2RaiseAndAck);

void BM_Leon2UartStatusPoll(benchmark::State &State) {
  poll(State, setup().Leon2, 0x74);
}
BENCHMARK(BM_Leon2UartStatusPoll);

void BM_Leon2TimerCounterPoll(benchmark::State &State) {
  Setup &s = setup();
  vorn_MemTransaction mt;
  Setup::access(s.Leon2, true, 0x64, 9, mt);
  Setup::access(s.Leon2, true, 0x44, 999999, mt);
  Setup::access(s.Leon2, true, 0x48, 0x7, mt);
  poll(State, s.Leon2, 0x40);
}
BENCHMARK(BM_Leon2TimerCounterPoll);

} // namespace

BENCHMARK_MAIN();

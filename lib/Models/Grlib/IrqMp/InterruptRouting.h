//===- InterruptRouting.h - Routing of both controllers ---*- C++ -*-===//
//
// Both multiprocessor interrupt controllers keep one InterruptState inside
// their record (member Irq) and route through these templates: the set of
// levels presented to each processor, the raising of bus lines with the
// interrupt map, broadcast and extended interrupts, the acknowledge, the
// multiprocessor status register and the registers whose behaviour is the
// same in both.
//
// A model record M supplies the points where the variants differ:
//   static bool mayLog(const M &, unsigned Irq);   // per-number log filter
//   static void signalled(M &, unsigned Cpu);      // a raise on its input
//   static void asserted(M &, unsigned Line, bool WasPending);
//   static void acknowledged(M &, unsigned Cpu, bool Forced, unsigned Line);
//   static constexpr bool RemapAtTrace;            // level of the remap line
//
// Lines stay pending until a processor acknowledges them or software writes
// the pending, clear or force registers; lowering a line changes nothing.
// After every change of levels or pending bits every processor is
// re-evaluated (after a mask or force change, the processor it belongs to),
// so no processor keeps presenting a level that another processor's
// acknowledge has taken away. Everything runs inside the
// call that caused it, under the memory space's device lock.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_IRQMP_INTERRUPTROUTING_H
#define VORN_MODELS_GRLIB_IRQMP_INTERRUPTROUTING_H

#include "vorn/Commands.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/Object.h"
#include "vorn/Objsys.h"
#include "vorn/Propval.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace vorn {
namespace grlib {

constexpr unsigned MaxIrqCpus = 16;

struct CpuIfaceRef {
  vorn_Object *Obj;
  vorn_CpuIface *Iface;
};

/// The interrupt state both controllers keep; its members are published as
/// the properties and registers of the same names.
struct InterruptState {
  uint8_t NCpu;
  uint8_t EnExtIrq;
  uint8_t LogInterrupts;
  uint8_t IrqMapping;
  uint32_t Level;
  uint32_t Pending;
  uint32_t Clear;
  uint32_t Broadcast;
  uint16_t SignalStatus[MaxIrqCpus];
  uint32_t Mask[MaxIrqCpus];
  uint32_t Force[MaxIrqCpus];
  uint32_t ExtIntAck[MaxIrqCpus];
  uint32_t InterruptMap[8];
  vorn_IrqCtrlIfaceRef IrqCtrl[MaxIrqCpus];
  CpuIfaceRef Cpu[MaxIrqCpus];
};

/// The number of processors driven, whatever was stored in config.nCpu.
inline unsigned cpuCount(const InterruptState &S) {
  if (S.NCpu < 1)
    return 1;
  return S.NCpu > MaxIrqCpus ? MaxIrqCpus : S.NCpu;
}

/// The line that stands for the extended interrupts; 0 when there are none.
inline unsigned extLine(const InterruptState &S) {
  return S.EnExtIrq <= 15 ? S.EnExtIrq : 0;
}

/// The internal number of bus line L: L itself below 16, else the extended
/// line; 0 when it is not a line the controller presents.
inline unsigned internalNumber(const InterruptState &S, unsigned L) {
  if (L < 16)
    return L;
  return L <= 31 ? extLine(S) : 0;
}

/// The levels processor N is to see: every active high-level interrupt and
/// the low-level ones numbered below the lowest of them.
inline uint16_t presentedSet(const InterruptState &S, unsigned N) {
  uint32_t active = (S.Pending | S.Force[N]) & S.Mask[N] & 0xFFFE;
  unsigned ext = extLine(S);
  if (ext && (S.Pending & S.Mask[N] & 0xFFFF0000u))
    active |= 1u << ext;
  uint32_t high = active & S.Level & 0xFFFF;
  uint32_t low = active & ~S.Level & 0xFFFF;
  if (!high)
    return uint16_t(low);
  uint32_t lowest = high & (0u - high);
  return uint16_t(high | (low & (lowest - 1)));
}

/// The interrupt map entry of bus line L.
inline unsigned mappedLine(const InterruptState &S, unsigned L) {
  return (S.InterruptMap[L / 4] >> (24 - 8 * (L % 4))) & 0xFF;
}

inline void identityMap(InterruptState &S) {
  for (unsigned k = 0; k < 8; ++k) {
    uint32_t b = 4 * k;
    S.InterruptMap[k] = (b << 24) | ((b + 1) << 16) | ((b + 2) << 8) | (b + 3);
  }
}

template <typename M> M *model(void *Obj) { return static_cast<M *>(Obj); }

/// Signals the levels of processor N that changed. A processor without an
/// interrupt input keeps its old presented set, so that connecting it later
/// presents everything that is due.
template <typename M> void evaluate(M &Dev, unsigned N) {
  InterruptState &s = Dev.Irq;
  if (N >= MaxIrqCpus)
    return;
  const vorn_IrqCtrlIfaceRef &target = s.IrqCtrl[N];
  if (!target.Obj || !target.Iface)
    return;
  uint16_t presented = presentedSet(s, N);
  uint16_t changed = presented ^ s.SignalStatus[N];
  s.SignalStatus[N] = presented;
  // Highest level first; level 0 is no interrupt.
  for (uint32_t left = changed & 0xFFFEu; left;
       left &= ~(1u << (31 - __builtin_clz(left)))) {
    int level = 31 - __builtin_clz(left);
    bool raise = presented & (1u << level);
    if (s.LogInterrupts && M::mayLog(Dev, unsigned(level)))
      vorn_logInfo(&Dev,
                   raise ? "raising irq %d for %s" : "lowering irq %d for %s",
                   level, vorn_nameForObject(target.Obj));
    auto op =
        raise ? target.Iface->raiseInterrupt : target.Iface->lowerInterrupt;
    if (raise)
      M::signalled(Dev, N);
    if (op)
      op(target.Obj, uint8_t(level));
  }
}

template <typename M> void evaluateAll(M &Dev) {
  for (unsigned n = 0, count = cpuCount(Dev.Irq); n < count; ++n)
    evaluate(Dev, n);
}

template <typename M> void raiseLine(M &Dev, unsigned L) {
  InterruptState &s = Dev.Irq;
  if (s.IrqMapping && L < 32) {
    unsigned mapped = mappedLine(s, L);
    if (s.LogInterrupts && M::mayLog(Dev, L)) {
      if (M::RemapAtTrace)
        vorn_logTrace(&Dev, "Remapped %u to %d", L, int(mapped));
      else
        vorn_logInfo(&Dev, "Remapped %u to %d", L, int(mapped));
    }
    L = mapped;
  }
  unsigned internal = internalNumber(s, L);
  if (internal < 1 || internal > 15)
    return;
  if (s.LogInterrupts && M::mayLog(Dev, L))
    vorn_logInfo(&Dev, "ext interrupt raised %d (internal = %d)", int(L),
                 int(internal));
  unsigned count = cpuCount(s);
  bool wasPending = s.Pending & (1u << L);
  if (count >= 2 && (s.Broadcast & (1u << internal))) {
    for (unsigned n = 0; n < count; ++n)
      s.Force[n] |= 1u << internal;
  } else {
    s.Pending |= 1u << L;
  }
  M::asserted(Dev, L, wasPending);
  bool warned = false;
  unsigned ext = extLine(s);
  for (unsigned n = 0; n < count; ++n) {
    if (!warned && ext && L == ext && (s.Mask[n] & 0xFFFF0000u)) {
      vorn_logSimWarning(&Dev,
                         "eirq (%u) raised as normal interrupt, but extint "
                         "bits are unmasked, normal irq may be lost",
                         ext);
      warned = true;
    }
    evaluate(Dev, n);
  }
}

template <typename M> void externalRaiseInterrupt(void *Obj, uint8_t Line) {
  if (Line < 1 || Line > 31) {
    vorn_logError(Obj, "interrupt line %u ignored: lines are 1 to 31",
                  unsigned(Line));
    return;
  }
  raiseLine(*model<M>(Obj), Line);
}

/// Acknowledge of level V by processor N, as it takes the interrupt trap.
template <typename M> void ackInterrupt(M &Dev, unsigned N, unsigned V) {
  InterruptState &s = Dev.Irq;
  if (s.LogInterrupts && M::mayLog(Dev, V))
    vorn_logInfo(&Dev, "ack irq %d, cpu %d", int(V), int(N));
  if (V > 31)
    return;
  unsigned ext = extLine(s);
  uint32_t bit = 1u << V;
  bool forced = s.Force[N] & bit;
  unsigned stamped = V;
  if (forced) {
    s.Force[N] &= ~bit;
    if (V != ext) {
      M::acknowledged(Dev, N, true, V);
      evaluate(Dev, N);
      return;
    }
  } else {
    s.Pending &= ~bit;
  }
  if (ext && V == ext) {
    uint32_t extended = s.Pending & s.Mask[N] & 0xFFFF0000u;
    if (extended) {
      unsigned highest = 31 - unsigned(__builtin_clz(extended));
      s.Pending &= ~(1u << highest);
      s.ExtIntAck[N] = highest;
      stamped = highest;
    } else {
      s.ExtIntAck[N] = 0;
    }
  }
  M::acknowledged(Dev, N, forced, stamped);
  evaluateAll(Dev);
}

template <typename M, unsigned N>
void ackInterruptOf(void *Obj, uint8_t Level) {
  ackInterrupt(*model<M>(Obj), N, Level);
}
template <typename M, unsigned N> void updateInterruptOf(void *Obj) {
  evaluate(*model<M>(Obj), N);
}
template <typename M, size_t... N>
std::array<vorn_IrqClientIface, MaxIrqCpus>
clientIfacesOf(std::index_sequence<N...>) {
  return {{{ackInterruptOf<M, N>, updateInterruptOf<M, N>}...}};
}
/// The "IrqClientIface" array: element n acknowledges for processor n.
template <typename M>
std::array<vorn_IrqClientIface, MaxIrqCpus> &clientIfaces() {
  static std::array<vorn_IrqClientIface, MaxIrqCpus> ifaces =
      clientIfacesOf<M>(std::make_index_sequence<MaxIrqCpus>());
  return ifaces;
}

// --- Registers both controllers decode alike ------------------------------

template <typename M> void writeLevel(void *Obj, unsigned, uint32_t V) {
  model<M>(Obj)->Irq.Level = V;
  evaluateAll(*model<M>(Obj));
}
template <typename M> void writePending(void *Obj, unsigned, uint32_t V) {
  model<M>(Obj)->Irq.Pending = V;
  evaluateAll(*model<M>(Obj));
}
/// Writing ones to the clear register clears those pending bits; the
/// register reads back the last value written.
template <typename M> void writeClear(void *Obj, unsigned, uint32_t V) {
  InterruptState &s = model<M>(Obj)->Irq;
  s.Clear = V;
  s.Pending &= ~V;
  evaluateAll(*model<M>(Obj));
}
template <typename M> void writeBroadcast(void *Obj, unsigned, uint32_t V) {
  model<M>(Obj)->Irq.Broadcast = V & 0xFFFE;
}
template <typename M> void writeMask(void *Obj, unsigned N, uint32_t V) {
  model<M>(Obj)->Irq.Mask[N] = V & ~1u;
  evaluate(*model<M>(Obj), N);
}
template <typename M> void writeExtIntAck(void *Obj, unsigned N, uint32_t V) {
  model<M>(Obj)->Irq.ExtIntAck[N] = V;
  evaluate(*model<M>(Obj), N);
}

/// The multiprocessor status word: processor count, broadcast available,
/// extended line and, with two or more processors, one bit per processor
/// that is powered off.
inline uint32_t mpStatusWord(const InterruptState &S) {
  unsigned count = cpuCount(S);
  uint32_t value = (uint32_t(count - 1) << 28) | (uint32_t(extLine(S)) << 16);
  if (count < 2)
    return value;
  value |= 1u << 27;
  for (unsigned n = 0; n < count; ++n) {
    const CpuIfaceRef &cpu = S.Cpu[n];
    if (cpu.Obj && cpu.Iface && cpu.Iface->getPowerState &&
        cpu.Iface->getPowerState(cpu.Obj) == voPS_Off)
      value |= 1u << n;
  }
  return value;
}

/// Switches on the processors whose bits are set; never switches one off.
inline void startProcessors(vorn_Object *Dev, const InterruptState &S,
                            uint32_t V) {
  for (unsigned n = 0, count = cpuCount(S); n < count; ++n) {
    if (!(V & (1u << n)))
      continue;
    vorn_logInfo(Dev, "enabling cpu %d", int(n));
    const CpuIfaceRef &cpu = S.Cpu[n];
    if (cpu.Obj && cpu.Iface && cpu.Iface->setPowerState)
      cpu.Iface->setPowerState(cpu.Obj, voPS_On);
  }
}

/// The messages of the boot address registers while config.bootReg is 0.
inline void refuseBootAddressRead(vorn_Object *Dev) {
  vorn_logTargetError(Dev,
                      "read boot address register but config.bootReg == 0");
}
inline void refuseBootAddressWrite(vorn_Object *Dev, unsigned N, uint32_t V) {
  vorn_logTargetError(Dev,
                      "wrote 0x%.8x to boot address register %d but "
                      "config.bootReg == 0",
                      V, int(N));
}

template <typename M> void lowerInterruptLogged(void *Obj, uint8_t Line) {
  M &dev = *model<M>(Obj);
  unsigned internal = internalNumber(dev.Irq, Line);
  if (dev.Irq.LogInterrupts && M::mayLog(dev, Line) && internal >= 1 &&
      internal <= 15)
    vorn_logInfo(&dev, "ext interrupt lowered %d (internal = %d)", int(Line),
                 int(internal));
}

/// config.nCpu: 1 to 16 processors; other values are clamped with a warning.
template <typename M> void writeNCpu(void *Obj, vorn_Propval Val, int) {
  M &dev = *model<M>(Obj);
  uint64_t n = vorn_asUnsigned(Val);
  if (n < 1 || n > MaxIrqCpus) {
    uint64_t clamped = n < 1 ? 1 : MaxIrqCpus;
    vorn_logConfigWarning(&dev, "config.nCpu %llu outside [1, 16], using %llu",
                          (unsigned long long)n, (unsigned long long)clamped);
    n = clamped;
  }
  dev.Irq.NCpu = uint8_t(n);
}

/// The class command "raiseExternalIrq".
template <typename M>
int raiseExternalIrqCmd(vorn_Object *Obj, void *Interp, int Argc,
                        const vorn_CmdArg *Argv) {
  const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, "irq");
  int64_t irq = arg ? arg->Integer : -1;
  if (irq < 1 || irq > 31)
    return vorn_raiseCmdError(
        Interp, "invalid interrupt number %d, valid is [1, 31]", int(irq));
  raiseLine(*model<M>(Obj), unsigned(irq));
  return 0;
}

/// The interfaces both controllers offer and refer to, in this order: the
/// devices' "IrqIface" (\p IrqIface), the processors' "IrqClientIface"
/// array, and the references "irqCtrl" (documented \p IrqCtrlDoc) and "cpu".
template <typename M>
void addRoutingInterfaces(vorn_Class *Cls, vorn_IrqCtrlIface *IrqIface,
                          const char *IrqCtrlDoc) {
  constexpr int state = VORN_OFFSETOF(M, Irq);
  vorn_addInterface(Cls, "IrqIface", "IrqCtrlIface", IrqIface, 0, "");
  vorn_addInterfaceArray(Cls, "IrqClientIface", "IrqClientIface",
                         clientIfaces<M>().data(), MaxIrqCpus,
                         sizeof(vorn_IrqClientIface),
                         "uptree interrupt handlers (e.g. CPUs)");
  vorn_addInterfaceReference(
      Cls, "irqCtrl", state + VORN_OFFSETOF(InterruptState, IrqCtrl),
      "IrqCtrlIface", MaxIrqCpus, 0, nullptr, nullptr, IrqCtrlDoc);
  vorn_addInterfaceReference(
      Cls, "cpu", state + VORN_OFFSETOF(InterruptState, Cpu), "CpuIface",
      MaxIrqCpus, 0, nullptr, nullptr, "Processors");
}

/// Adds the class command "raiseExternalIrq" and its parameter.
template <typename M> void addRaiseExternalIrqCmd(vorn_Class *Cls) {
  void *cmd = vorn_createClassCmd(Cls, "raiseExternalIrq", "Raise interrupt",
                                  raiseExternalIrqCmd<M>);
  vorn_classCmdAddParam(cmd, "irq", voCOK_Int, 1, "Interrupt number");
}

} // namespace grlib
} // namespace vorn

#endif

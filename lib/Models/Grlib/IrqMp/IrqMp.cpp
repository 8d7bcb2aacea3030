//===- IrqMp.cpp - The IRQMP multiprocessor interrupt controller ----------===//
//
// Devices raise bus lines 1 to 31 through "IrqIface" (another number is
// logged as an error and ignored); lines stay pending until a processor
// acknowledges them or software writes the pending, clear or force
// registers (lowering a line changes nothing). After every change
// the affected processors are re-evaluated: of their unmasked pending and
// forced interrupts all high-level ones and the low-level ones numbered
// below the lowest high-level one are presented, and exactly the levels that
// changed are raised or lowered on the processor's IrqCtrlIface. Lines 16 to
// 31 are the extended interrupts, presented as line config.enExtIrq.
//
// Everything runs inside the call that caused it, under the memory space's
// device lock: the controller has no events and no lock of its own.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/Commands.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>
#include <array>
#include <utility>

namespace {

using vorn::grlib::RegisterSpec;

constexpr unsigned MaxCpus = 16;

struct CpuIfaceRef {
  vorn_Object *Obj;
  vorn_CpuIface *Iface;
};

struct IrqMp {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  uint8_t NCpu;
  uint8_t EnExtIrq;
  uint32_t Level;
  uint32_t Pending;
  uint32_t Force0Slot;
  uint32_t Clear;
  uint32_t MpStatusSlot;
  uint32_t Broadcast;
  uint16_t SignalStatus[MaxCpus];
  uint32_t Mask[MaxCpus];
  uint32_t Force[MaxCpus];
  uint32_t ExtIntAck[MaxCpus];
  uint32_t BootAddress[MaxCpus];
  uint32_t InterruptMap[8];
  vorn_IrqCtrlIfaceRef IrqCtrl[MaxCpus];
  CpuIfaceRef Cpu[MaxCpus];
  uint8_t TraceReads;
  uint8_t TraceWrites;
  uint8_t LogInterrupts;
  uint8_t BootReg;
  uint8_t IrqMapping;
};

IrqMp *self(void *Obj) { return static_cast<IrqMp *>(Obj); }

/// The number of processors driven, whatever was stored in config.nCpu.
unsigned cpuCount(const IrqMp *Ctrl) {
  if (Ctrl->NCpu < 1)
    return 1;
  return Ctrl->NCpu > MaxCpus ? MaxCpus : Ctrl->NCpu;
}

/// The line that stands for the extended interrupts; 0 when there are none.
unsigned extLine(const IrqMp *Ctrl) {
  return Ctrl->EnExtIrq <= 15 ? Ctrl->EnExtIrq : 0;
}

uint16_t presentedSet(const IrqMp *Ctrl, unsigned N) {
  uint32_t active = (Ctrl->Pending | Ctrl->Force[N]) & Ctrl->Mask[N] & 0xFFFE;
  unsigned ext = extLine(Ctrl);
  if (ext && (Ctrl->Pending & Ctrl->Mask[N] & 0xFFFF0000u))
    active |= 1u << ext;
  uint32_t high = active & Ctrl->Level & 0xFFFF;
  uint32_t low = active & ~Ctrl->Level & 0xFFFF;
  if (!high)
    return uint16_t(low);
  uint32_t lowest = high & (0u - high);
  return uint16_t(high | (low & (lowest - 1)));
}

/// Signals the levels of processor N that changed. A processor without an
/// interrupt input keeps its old presented set, so that connecting it later
/// presents everything that is due.
void evaluate(IrqMp *Ctrl, unsigned N) {
  if (N >= MaxCpus)
    return;
  const vorn_IrqCtrlIfaceRef &target = Ctrl->IrqCtrl[N];
  if (!target.Obj || !target.Iface)
    return;
  uint16_t presented = presentedSet(Ctrl, N);
  uint16_t changed = presented ^ Ctrl->SignalStatus[N];
  Ctrl->SignalStatus[N] = presented;
  for (int level = 15; level >= 1; --level) {
    if (!(changed & (1u << level)))
      continue;
    bool raise = presented & (1u << level);
    if (Ctrl->LogInterrupts)
      vorn_logInfo(Ctrl, raise ? "raising irq %d for %s" : "lowering irq %d for %s",
                   level, vorn_nameForObject(target.Obj));
    auto op = raise ? target.Iface->raiseInterrupt : target.Iface->lowerInterrupt;
    if (op)
      op(target.Obj, uint8_t(level));
  }
}

void evaluateAll(IrqMp *Ctrl) {
  for (unsigned n = 0, count = cpuCount(Ctrl); n < count; ++n)
    evaluate(Ctrl, n);
}

/// The internal number of bus line L: L itself below 16, else the extended
/// line; 0 when it is not a line the controller presents.
unsigned internalNumber(const IrqMp *Ctrl, unsigned L) {
  if (L < 16)
    return L;
  return L <= 31 ? extLine(Ctrl) : 0;
}

void raiseLine(IrqMp *Ctrl, unsigned L) {
  if (Ctrl->IrqMapping && L < 32) {
    unsigned mapped = (Ctrl->InterruptMap[L / 4] >> (24 - 8 * (L % 4))) & 0xFF;
    if (Ctrl->LogInterrupts)
      vorn_logInfo(Ctrl, "Remapped %u to %d", L, int(mapped));
    L = mapped;
  }
  unsigned internal = internalNumber(Ctrl, L);
  if (internal < 1 || internal > 15)
    return;
  if (Ctrl->LogInterrupts)
    vorn_logInfo(Ctrl, "ext interrupt raised %d (internal = %d)", int(L),
                 int(internal));
  unsigned count = cpuCount(Ctrl);
  if (count >= 2 && (Ctrl->Broadcast & (1u << internal))) {
    for (unsigned n = 0; n < count; ++n)
      Ctrl->Force[n] |= 1u << internal;
  } else {
    Ctrl->Pending |= 1u << L;
  }
  bool warned = false;
  unsigned ext = extLine(Ctrl);
  for (unsigned n = 0; n < count; ++n) {
    if (!warned && ext && L == ext && (Ctrl->Mask[n] & 0xFFFF0000u)) {
      vorn_logSimWarning(Ctrl,
                         "eirq (%u) raised as normal interrupt, but extint "
                         "bits are unmasked, normal irq may be lost",
                         ext);
      warned = true;
    }
    evaluate(Ctrl, n);
  }
}

void externalRaiseInterrupt(void *Obj, uint8_t Line) {
  if (Line < 1 || Line > 31) {
    vorn_logError(Obj, "interrupt line %u ignored: lines are 1 to 31",
                  unsigned(Line));
    return;
  }
  raiseLine(self(Obj), Line);
}

void externalLowerInterrupt(void *Obj, uint8_t Line) {
  IrqMp *ctrl = self(Obj);
  unsigned internal = internalNumber(ctrl, Line);
  if (ctrl->LogInterrupts && internal >= 1 && internal <= 15)
    vorn_logInfo(ctrl, "ext interrupt lowered %d (internal = %d)", int(Line),
                 int(internal));
}

void ackInterrupt(IrqMp *Ctrl, unsigned N, unsigned V) {
  if (Ctrl->LogInterrupts)
    vorn_logInfo(Ctrl, "ack irq %d, cpu %d", int(V), int(N));
  if (V > 31)
    return;
  unsigned ext = extLine(Ctrl);
  uint32_t bit = 1u << V;
  if (Ctrl->Force[N] & bit) {
    Ctrl->Force[N] &= ~bit;
    if (V != ext) {
      evaluate(Ctrl, N);
      return;
    }
  } else {
    Ctrl->Pending &= ~bit;
  }
  if (ext && V == ext) {
    uint32_t extended = Ctrl->Pending & Ctrl->Mask[N] & 0xFFFF0000u;
    if (extended) {
      unsigned highest = 31 - unsigned(__builtin_clz(extended));
      Ctrl->Pending &= ~(1u << highest);
      Ctrl->ExtIntAck[N] = highest;
    } else {
      Ctrl->ExtIntAck[N] = 0;
    }
  }
  evaluateAll(Ctrl);
}

template <unsigned N> void ackInterruptOf(void *Obj, uint8_t Level) {
  ackInterrupt(self(Obj), N, Level);
}
template <unsigned N> void updateInterruptOf(void *Obj) {
  evaluate(self(Obj), N);
}

template <size_t... N>
constexpr std::array<vorn_IrqClientIface, MaxCpus>
clientIfaces(std::index_sequence<N...>) {
  return {{{ackInterruptOf<N>, updateInterruptOf<N>}...}};
}
std::array<vorn_IrqClientIface, MaxCpus> ClientIfaces =
    clientIfaces(std::make_index_sequence<MaxCpus>());

// --- Registers -------------------------------------------------------------

void writeLevel(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Level = V;
  evaluateAll(self(Obj));
}
void writePending(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Pending = V;
  evaluateAll(self(Obj));
}
uint32_t readForce0(void *Obj, unsigned) { return self(Obj)->Force[0]; }
void writeForce0(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Force[0] = V & 0xFFFE;
  evaluate(self(Obj), 0);
}
// Writing ones to the clear register clears those pending bits; the
// register reads back the last value written.
void writeClear(void *Obj, unsigned, uint32_t V) {
  IrqMp *ctrl = self(Obj);
  ctrl->Clear = V;
  ctrl->Pending &= ~V;
  evaluateAll(ctrl);
}
uint32_t readMpStatus(void *Obj, unsigned) {
  IrqMp *ctrl = self(Obj);
  unsigned count = cpuCount(ctrl);
  uint32_t value = (uint32_t(count - 1) << 28) | (uint32_t(extLine(ctrl)) << 16);
  if (count < 2)
    return value;
  value |= 1u << 27;
  for (unsigned n = 0; n < count; ++n) {
    const CpuIfaceRef &cpu = ctrl->Cpu[n];
    if (cpu.Obj && cpu.Iface && cpu.Iface->getPowerState &&
        cpu.Iface->getPowerState(cpu.Obj) == voPS_Off)
      value |= 1u << n;
  }
  return value;
}
void writeMpStatus(void *Obj, unsigned, uint32_t V) {
  IrqMp *ctrl = self(Obj);
  for (unsigned n = 0, count = cpuCount(ctrl); n < count; ++n) {
    if (!(V & (1u << n)))
      continue;
    vorn_logInfo(ctrl, "enabling cpu %d", int(n));
    const CpuIfaceRef &cpu = ctrl->Cpu[n];
    if (cpu.Obj && cpu.Iface && cpu.Iface->setPowerState)
      cpu.Iface->setPowerState(cpu.Obj, voPS_On);
  }
}
void writeBroadcast(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Broadcast = V & 0xFFFE;
}
void writeMask(void *Obj, unsigned N, uint32_t V) {
  self(Obj)->Mask[N] = V & ~1u;
  evaluate(self(Obj), N);
}
void writeForce(void *Obj, unsigned N, uint32_t V) {
  self(Obj)->Force[N] = V & 0xFFFE;
  evaluate(self(Obj), N);
}
void writeExtIntAck(void *Obj, unsigned N, uint32_t V) {
  self(Obj)->ExtIntAck[N] = V;
  evaluate(self(Obj), N);
}
uint32_t readBootAddress(void *Obj, unsigned N) {
  IrqMp *ctrl = self(Obj);
  if (!ctrl->BootReg) {
    vorn_logTargetError(ctrl, "read boot address register but config.bootReg == 0");
    return 0;
  }
  return ctrl->BootAddress[N];
}
void writeBootAddress(void *Obj, unsigned N, uint32_t V) {
  IrqMp *ctrl = self(Obj);
  if (!ctrl->BootReg) {
    vorn_logTargetError(ctrl,
                  "wrote 0x%.8x to boot address register %d but "
                  "config.bootReg == 0",
                  V, int(N));
    return;
  }
  ctrl->BootAddress[N] = V;
}

#define FIELD(Name) int(offsetof(IrqMp, Name))

// The bit fields of the registers, as the register pictures and the class
// reference show them; each table runs from the most significant field down.
constexpr vorn_FieldInfo LevelFields[] = {
    {"IL", "Interrupt level of lines 15 to 1 (1: level 1, 0: level 0)",
     0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
constexpr vorn_FieldInfo PendingFields[] = {
    {"EIP", "Extended interrupts 31 to 16 pending", 0xFFFF0000, 0, 1},
    {"IP", "Interrupts 15 to 1 pending", 0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
constexpr vorn_FieldInfo ForceFields[] = {
    {"IF", "Force interrupts 15 to 1", 0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
constexpr vorn_FieldInfo ClearFields[] = {
    {"EIC", "Clear pending extended interrupts 31 to 16", 0xFFFF0000, 0, 1},
    {"IC", "Clear pending interrupts 15 to 1", 0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
constexpr vorn_FieldInfo MpStatusFields[] = {
    {"NCPU", "Number of processors minus one", 0xF0000000, 0, 0},
    {"BA", "Broadcast available", 0x08000000, 0, 0},
    {"EIRQ", "Interrupt line of the extended interrupts", 0x000F0000, 0, 0},
    {"STATUS", "Power-down status of processor n (1: powered down); "
               "writing 1 starts processor n",
     0x0000FFFF, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
constexpr vorn_FieldInfo BroadcastFields[] = {
    {"BM", "Broadcast interrupts 15 to 1 to every processor", 0x0000FFFE, 0,
     1},
    {nullptr, nullptr, 0, 0, 0},
};
constexpr vorn_FieldInfo MaskFields[] = {
    {"EIM", "Extended interrupts 31 to 16 enabled for the processor",
     0xFFFF0000, 0, 1},
    {"IM", "Interrupts 15 to 1 enabled for the processor", 0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
constexpr vorn_FieldInfo ProcessorForceFields[] = {
    {"IFC", "Clear the forced interrupts 15 to 1", 0xFFFE0000, 0, 1},
    {"IF", "Force interrupts 15 to 1 on the processor", 0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
constexpr vorn_FieldInfo ExtIntAckFields[] = {
    {"EID", "Extended interrupt last acknowledged by the processor",
     0x0000001F, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};
constexpr vorn_FieldInfo BootAddressFields[] = {
    {"ADDR", "Address the processor starts at", 0xFFFFFFFF, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
constexpr vorn_FieldInfo InterruptMapFields[] = {
    {"MAP0", "Line of the first interrupt of the group", 0xFF000000, 0, 1},
    {"MAP1", "Line of the second interrupt of the group", 0x00FF0000, 0, 1},
    {"MAP2", "Line of the third interrupt of the group", 0x0000FF00, 0, 1},
    {"MAP3", "Line of the fourth interrupt of the group", 0x000000FF, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};

constexpr RegisterSpec Registers[] = {
    {"irqLevel", "Interrupt level", 0x000, 1, 4, FIELD(Level), nullptr,
     writeLevel, true, 0, LevelFields},
    {"irqPending", "Interrupt pending", 0x004, 1, 4, FIELD(Pending), nullptr,
     writePending, false, 0, PendingFields},
    {"irqForce0", "Interrupt force of processor 0", 0x008, 1, 4,
     FIELD(Force0Slot), readForce0, writeForce0, false, 0, ForceFields},
    {"irqClear", "Interrupt clear", 0x00C, 1, 4, FIELD(Clear), nullptr,
     writeClear, false, 0, ClearFields},
    {"mpStatus", "Multiprocessor status", 0x010, 1, 4, FIELD(MpStatusSlot),
     readMpStatus, writeMpStatus, false, 0, MpStatusFields},
    {"broadcast", "Broadcast", 0x014, 1, 4, FIELD(Broadcast), nullptr,
     writeBroadcast, false, 0, BroadcastFields},
    {"mask", "Processor interrupt mask", 0x040, MaxCpus, 4, FIELD(Mask),
     nullptr, writeMask, false, 0, MaskFields},
    {"force", "Processor interrupt force", 0x080, MaxCpus, 4, FIELD(Force),
     nullptr, writeForce, false, 0, ProcessorForceFields},
    {"extIntAck", "Extended interrupt acknowledge", 0x0C0, MaxCpus, 4,
     FIELD(ExtIntAck), nullptr, writeExtIntAck, false, 0, ExtIntAckFields},
    {"bootAddress", "Processor boot address", 0x200, MaxCpus, 4,
     FIELD(BootAddress), readBootAddress, writeBootAddress, false, 0,
     BootAddressFields},
    {"interruptMap", "Interrupt map", 0x300, 8, 4, FIELD(InterruptMap),
     nullptr, nullptr, false, 0, InterruptMapFields},
};

using Table = vorn::grlib::RegisterTable<Registers>;

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  IrqMp *ctrl = self(Obj);
  Mt->Cycles = 0;
  uint32_t value = 0;
  if (const vorn::grlib::RegisterSlot *slot = Table::map().find(Mt->Offset))
    value = vorn::grlib::RegisterMap::read(ctrl, *slot);
  else
    vorn_logTargetError(ctrl, "read unknown register @ 0x%.8x", uint32_t(Mt->Pa));
  Mt->Value = value;
  if (ctrl->TraceReads)
    vorn_logInfo(ctrl, "read 0x%.8x 0x%.8x", uint32_t(Mt->Pa), value);
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  IrqMp *ctrl = self(Obj);
  Mt->Cycles = 0;
  uint32_t value = uint32_t(Mt->Value);
  if (ctrl->TraceWrites)
    vorn_logInfo(ctrl, "write 0x%.8x 0x%.8x", uint32_t(Mt->Offset), value);
  if (const vorn::grlib::RegisterSlot *slot = Table::map().find(Mt->Offset))
    vorn::grlib::RegisterMap::write(ctrl, *slot, value);
}

void identityMap(IrqMp *Ctrl) {
  for (unsigned k = 0; k < 8; ++k) {
    uint32_t b = 4 * k;
    Ctrl->InterruptMap[k] = (b << 24) | ((b + 1) << 16) | ((b + 2) << 8) | (b + 3);
  }
}

void reset(void *Obj, int) { identityMap(self(Obj)); }

void writeNCpu(void *Obj, vorn_Propval Val, int) {
  IrqMp *ctrl = self(Obj);
  uint64_t n = vorn_asUnsigned(Val);
  if (n < 1 || n > MaxCpus) {
    uint64_t clamped = n < 1 ? 1 : MaxCpus;
    vorn_logConfigWarning(ctrl, "config.nCpu %llu outside [1, 16], using %llu",
                          (unsigned long long)n, (unsigned long long)clamped);
    n = clamped;
  }
  ctrl->NCpu = uint8_t(n);
}

int raiseExternalIrqCmd(vorn_Object *Obj, void *Interp, int Argc,
                        const vorn_CmdArg *Argv) {
  const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, "irq");
  int64_t irq = arg ? arg->Integer : -1;
  if (irq < 1 || irq > 31)
    return vorn_raiseCmdError(Interp,
                              "invalid interrupt number %d, valid is [1, 31]",
                              int(irq));
  raiseLine(self(Obj), unsigned(irq));
  return 0;
}

vorn_IrqCtrlIface IrqIface = {externalRaiseInterrupt, externalLowerInterrupt};
vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<IrqMp>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<IrqMp>};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  IrqMp *ctrl = static_cast<IrqMp *>(std::calloc(1, sizeof(IrqMp)));
  if (!ctrl)
    return nullptr;
  ctrl->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x00D, 3, 0);
  ctrl->Pnp.Bar = 0x0000FFF1;
  ctrl->NCpu = 1;
  identityMap(ctrl);
  return &ctrl->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("IrqMp", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "pnp.", false);
  vorn_addProperty(cls, "config.nCpu", FIELD(NCpu), voTY_U8, 1, writeNCpu,
                   nullptr, "");
  vorn_addProperty(cls, "config.enExtIrq", FIELD(EnExtIrq), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "irqSignalStatus", FIELD(SignalStatus), voTY_U16,
                   MaxCpus, nullptr, nullptr, "");
  vorn_addProperty(cls, "config.logInterrupts", FIELD(LogInterrupts), voTY_U8,
                   1, nullptr, nullptr, "");
  vorn_addProperty(cls, "config.traceReads", FIELD(TraceReads), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "config.traceWrites", FIELD(TraceWrites), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "config.bootReg", FIELD(BootReg), voTY_U8, 1, nullptr,
                   nullptr, "Enable boot address registers");
  vorn_addProperty(cls, "config.irqMapping", FIELD(IrqMapping), voTY_U8, 1,
                   nullptr, nullptr, "Enable interrupt mapping");
  Table::publish(cls);

  vorn_addInterface(cls, "IrqIface", "IrqCtrlIface", &IrqIface, 0, "");
  vorn_addInterfaceArray(cls, "IrqClientIface", "IrqClientIface",
                         ClientIfaces.data(), MaxCpus,
                         sizeof(vorn_IrqClientIface),
                         "uptree interrupt handlers (e.g. CPUs)");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface",
                             MaxCpus, 0, nullptr, nullptr,
                             "Upstream interrupt controllers (e.g. processor)");
  vorn_addInterfaceReference(cls, "cpu", FIELD(Cpu), "CpuIface", MaxCpus, 0,
                             nullptr, nullptr, "Processors");
  vorn_addPort(cls, "irqCtrl", "IrqClientIface", "irq port");
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);

  void *cmd = vorn_createClassCmd(cls, "raiseExternalIrq", "Raise interrupt",
                                  raiseExternalIrqCmd);
  vorn_classCmdAddParam(cmd, "irq", voCOK_Int, 1, "Interrupt number");
}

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
// 31 are the extended interrupts, presented as line config.enExtIrq. The
// routing itself is InterruptRouting.h, shared with the IRQ(A)MP.
//
// Everything runs inside the call that caused it, under the memory space's
// device lock: the controller has no events and no lock of its own.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "InterruptRegisterFields.h"
#include "InterruptRouting.h"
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

namespace {

using namespace vorn::grlib;

// Connects the bus, the property system and the shared interrupt routing to one controller object.
// An access enters memRead or memWrite, the table finds the register by offset, and its handler or
// stored field is used; handlers that change interrupt state work on Irq and have the affected
// processor evaluated again. The static members are the hooks the routing templates find on their
// device type. The register table and the properties reach fields by byte offset, so the object
// must stay a plain zero-filled block with Super first.
struct IrqMp {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  InterruptState Irq;
  uint32_t Force0Slot;
  uint32_t MpStatusSlot;
  uint32_t BootAddress[MaxIrqCpus];
  uint8_t TraceReads;
  uint8_t TraceWrites;
  uint8_t BootReg;

  // IrqAmp's versions of asserted and acknowledged record timestamps. This controller keeps none,
  // so its hooks have empty bodies, and mayLog refuses no processor.
  static bool mayLog(const IrqMp &, unsigned) { return true; }
  static void signalled(IrqMp &, unsigned) {}
  static void asserted(IrqMp &, unsigned, bool) {}
  static void acknowledged(IrqMp &, unsigned, bool, unsigned) {}
  static constexpr bool RemapAtTrace = false;
};

// The cast relies on Super being the first member: create hands out &ctrl->Super, and that same
// address comes back here as Obj.
IrqMp *self(void *Obj) { return static_cast<IrqMp *>(Obj); }

// --- Registers -------------------------------------------------------------

uint32_t readForce0(void *Obj, unsigned) { return self(Obj)->Irq.Force[0]; }
// Processor 0's force word can be reached at 0x008 and as element 0 of the array at 0x080. Both
// work on Irq.Force[0], so they cannot disagree; Force0Slot only gives the table entry a field.
// The mask keeps levels 1 to 15: 0x0001000F is stored as 0x000E.
void writeForce0(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Irq.Force[0] = V & 0xFFFE;
  evaluate(*self(Obj), 0);
}
// The word is built from Irq on every read, so it follows the current processor state;
// MpStatusSlot is not consulted.
uint32_t readMpStatus(void *Obj, unsigned) {
  return mpStatusWord(self(Obj)->Irq);
}
// A write acts as a request: V goes to startProcessors and is not stored here.
void writeMpStatus(void *Obj, unsigned, uint32_t V) {
  startProcessors(&self(Obj)->Super, self(Obj)->Irq, V);
}
// A force word concerns one processor, so only processor N is evaluated again. N is the register's
// index within its array.
void writeForce(void *Obj, unsigned N, uint32_t V) {
  self(Obj)->Irq.Force[N] = V & 0xFFFE;
  evaluate(*self(Obj), N);
}
// While config.bootReg is 0 the read is reported and gives 0, whatever BootAddress[N] holds.
uint32_t readBootAddress(void *Obj, unsigned N) {
  IrqMp *ctrl = self(Obj);
  if (!ctrl->BootReg) {
    refuseBootAddressRead(&ctrl->Super);
    return 0;
  }
  return ctrl->BootAddress[N];
}
// A refused write leaves the stored address as it was. An accepted one only stores it; no
// processor is started from here.
void writeBootAddress(void *Obj, unsigned N, uint32_t V) {
  IrqMp *ctrl = self(Obj);
  if (!ctrl->BootReg) {
    refuseBootAddressWrite(&ctrl->Super, N, V);
    return;
  }
  ctrl->BootAddress[N] = V;
}

// Byte offset of a member, nested ones such as Irq.Mask included; used by both the register table
// and the properties.
#define FIELD(Name) VORN_OFFSETOF(IrqMp, Name)

// The numbers after the description are the offset of the first element, the element count and the
// element size, so processor 2's mask is at 0x040 + 2 * 4 = 0x048. A null read handler means the
// stored field is returned. Count and field must agree, as elements are reached by offset from the
// field.
constexpr vorn::device::RegisterSpec Registers[] = {
    {"irqLevel", "Interrupt level", 0x000, 1, 4, FIELD(Irq.Level), nullptr,
     writeLevel<IrqMp>, true, 0, LevelFields},
    {"irqPending", "Interrupt pending", 0x004, 1, 4, FIELD(Irq.Pending),
     nullptr, writePending<IrqMp>, false, 0, PendingFields},
    {"irqForce0", "Interrupt force of processor 0", 0x008, 1, 4,
     FIELD(Force0Slot), readForce0, writeForce0, false, 0, ForceFields},
    {"irqClear", "Interrupt clear", 0x00C, 1, 4, FIELD(Irq.Clear), nullptr,
     writeClear<IrqMp>, false, 0, ClearFields},
    {"mpStatus", "Multiprocessor status", 0x010, 1, 4, FIELD(MpStatusSlot),
     readMpStatus, writeMpStatus, false, 0, MpStatusFields},
    {"broadcast", "Broadcast", 0x014, 1, 4, FIELD(Irq.Broadcast), nullptr,
     writeBroadcast<IrqMp>, false, 0, BroadcastFields},
    {"mask", "Processor interrupt mask", 0x040, MaxIrqCpus, 4, FIELD(Irq.Mask),
     nullptr, writeMask<IrqMp>, false, 0, MaskFields},
    {"force", "Processor interrupt force", 0x080, MaxIrqCpus, 4,
     FIELD(Irq.Force), nullptr, writeForce, false, 0, ProcessorForceFields},
    {"extIntAck", "Extended interrupt acknowledge", 0x0C0, MaxIrqCpus, 4,
     FIELD(Irq.ExtIntAck), nullptr, writeExtIntAck<IrqMp>, false, 0,
     ExtIntAckFields},
    {"bootAddress", "Processor boot address", 0x200, MaxIrqCpus, 4,
     FIELD(BootAddress), readBootAddress, writeBootAddress, false, 0,
     BootAddressFields},
    {"interruptMap", "Interrupt map", 0x300, 8, 4, FIELD(Irq.InterruptMap),
     nullptr, nullptr, false, 0, InterruptMapFields},
};

using Table = vorn::device::RegisterTable<Registers>;

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  IrqMp *ctrl = self(Obj);
  Mt->Cycles = 0;
  uint32_t value = 0;
  if (const vorn::device::RegisterSlot *slot = Table::map().find(Mt->Offset))
    value = vorn::device::RegisterMap::read(ctrl, *slot);
  else
    vorn_logTargetError(ctrl, "read unknown register @ 0x%.8x",
                        uint32_t(Mt->Pa));
  // An unknown offset leaves value at 0, so the transaction returns 0 and not what it held before.
  Mt->Value = value;
  if (ctrl->TraceReads)
    vorn_logInfo(ctrl, "read 0x%.8x 0x%.8x", uint32_t(Mt->Pa), value);
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  IrqMp *ctrl = self(Obj);
  Mt->Cycles = 0;
  uint32_t value = uint32_t(Mt->Value);
  // Traced before the write is carried out, so this line precedes whatever the handler logs.
  if (ctrl->TraceWrites)
    vorn_logInfo(ctrl, "write 0x%.8x 0x%.8x", uint32_t(Mt->Offset), value);
  if (const vorn::device::RegisterSlot *slot = Table::map().find(Mt->Offset))
    vorn::device::RegisterMap::write(ctrl, *slot, value);
}

// The kind is ignored: cold and warm resets both just call identityMap on the routing state. Boot
// addresses and the trace and bootReg settings lie outside Irq and survive.
void reset(void *Obj, int) { identityMap(self(Obj)->Irq); }

vorn_IrqCtrlIface IrqIface = {externalRaiseInterrupt<IrqMp>,
                              lowerInterruptLogged<IrqMp>};
vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<IrqMp>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<IrqMp>};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // Zero-filled memory is the power-up state: tracing is off and the boot address registers are
  // disabled until a property turns them on.
  IrqMp *ctrl = static_cast<IrqMp *>(std::calloc(1, sizeof(IrqMp)));
  if (!ctrl)
    return nullptr;
  ctrl->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x00D, 3, 0);
  ctrl->Pnp.Bar = 0x0000FFF1;
  ctrl->Irq.NCpu = 1;
  // Zeroed memory is no identity map, so it is set up here for interrupts that arrive before the
  // first reset.
  identityMap(ctrl->Irq);
  return &ctrl->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

// If the class cannot be registered nothing else is attempted, since all later calls need cls.
void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("IrqMp", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "pnp.", false);
  // The processor count goes through a write handler, unlike the settings below, which are stored
  // straight into their fields.
  vorn_addProperty(cls, "config.nCpu", FIELD(Irq.NCpu), voTY_U8, 1,
                   writeNCpu<IrqMp>, nullptr, "");
  vorn_addProperty(cls, "config.enExtIrq", FIELD(Irq.EnExtIrq), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "irqSignalStatus", FIELD(Irq.SignalStatus), voTY_U16,
                   MaxIrqCpus, nullptr, nullptr, "");
  vorn_addProperty(cls, "config.logInterrupts", FIELD(Irq.LogInterrupts),
                   voTY_U8, 1, nullptr, nullptr, "");
  // The property type has to match the field's width: TraceReads is one byte with TraceWrites
  // right behind it, so a wider type would spill into its neighbour.
  vorn_addProperty(cls, "config.traceReads", FIELD(TraceReads), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "config.traceWrites", FIELD(TraceWrites), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "config.bootReg", FIELD(BootReg), voTY_U8, 1, nullptr,
                   nullptr, "Enable boot address registers");
  vorn_addProperty(cls, "config.irqMapping", FIELD(Irq.IrqMapping), voTY_U8, 1,
                   nullptr, nullptr, "Enable interrupt mapping");
  Table::publish(cls);

  addRoutingInterfaces<IrqMp>(
      cls, &IrqIface, "Upstream interrupt controllers (e.g. processor)");
  vorn_addPort(cls, "irqCtrl", "IrqClientIface", "irq port");
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);

  addRaiseExternalIrqCmd<IrqMp>(cls);
}

//===- Gr1553B.cpp - GR1553B register window, class and bus attachment ----===//
//
// The 33 registers are one RegisterSpec table; the handlers in it carry the
// rules of the registers that are not plain storage. Their properties are
// plain: reading or writing one by name touches the storage only. Offsets
// without a register read 0 and ignore writes.
//
// The time tag runs lazily: its value is computed from the last write of
// rt.timeTagCtrl and the time since, and stored back only when refreshed
// (reads of the register and the synchronize mode codes). A resolution of
// 0 leaves it at the value written.
//
//===----------------------------------------------------------------------===//

#include "Gr1553B.h"

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/DeviceDma.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Time.h"

#include <cstddef>
#include <cstdlib>
#include <iterator>

namespace vorn {
namespace gr1553b {

// Without a time source time stands still at 0, so refreshTimeTag finds no time elapsed and the
// tag stays at its base value.
uint64_t now(const Gr1553B &D) {
  return D.Super.TimeSource ? vorn_timeGetCurrentSrtNanos(D.Super.TimeSource)
                            : 0;
}

// Nanos also picks the queue: 0 still goes through vorn_eventPostNanos, while OnStack (-1) takes
// the stack queue. Without a time source nothing is posted, so a transfer waiting for this event
// is not continued by it.
void post(Gr1553B &D, int64_t Event, int64_t Nanos) {
  vorn_TimeSource *ts = D.Super.TimeSource;
  if (!ts) {
    vorn_logError(&D, "no time source: an event of the controller is lost");
    return;
  }
  if (Nanos < 0)
    vorn_eventPostStack(ts, Event, voSE_Cpu);
  else
    vorn_eventPostNanos(ts, Event, Nanos, voSE_Cpu);
}

namespace {

// The record D.Dma lives as long as the device and is used again by the next transfer, so IR and
// Meta are cleared first; otherwise values left by the previous access would go into this one. The
// initiator fields are set once in create and must survive here.
bool dma(Gr1553B &D, bool Write, uint32_t Address, void *Buffer,
         unsigned Units, unsigned Log2) {
  D.Dma.IR = nullptr;
  D.Dma.Meta = nullptr;
  return vorn_dmaBlock(&D.MemAccess, &D.Dma, Write, Address, Buffer, Units,
                       Log2);
}

} // namespace

bool dmaRead(Gr1553B &D, uint32_t Address, void *Buffer, unsigned Units,
             unsigned Log2) {
  return dma(D, false, Address, Buffer, Units, Log2);
}
bool dmaWrite(Gr1553B &D, uint32_t Address, const void *Buffer,
              unsigned Units, unsigned Log2) {
  // The cast only fits the signature shared by both directions; with Write set, Buffer is the
  // source of the data.
  return dma(D, true, Address, const_cast<void *>(Buffer), Units, Log2);
}

// Neither regs.irq nor regs.irqEnable is looked at or changed here. A caller that has to record
// the cause or honour the enable mask must do so before calling.
void raiseInterrupt(Gr1553B &D) {
  if (D.IrqCtrl.Obj && D.IrqCtrl.Iface && D.IrqCtrl.Iface->raiseInterrupt)
    D.IrqCtrl.Iface->raiseInterrupt(D.IrqCtrl.Obj, D.Config.Interrupt);
}

// The message record is on this stack frame and Data points at the caller's words, not at a copy,
// so Words must stay valid until send returns. The bus may answer inside the call and re-enter the
// device through receive, so state the answer depends on has to be set beforehand. Count is
// narrowed to 8 bits.
void sendOnBus(Gr1553B &D, uint32_t Type, uint16_t *Words, unsigned Count) {
  if (!D.Bus.Obj || !D.Bus.Iface || !D.Bus.Iface->send)
    return;
  vorn_Mil1553Msg msg = {};
  msg.WordCount = uint8_t(Count);
  msg.MsgType = Type;
  msg.Data = Words;
  D.Bus.Iface->send(D.Bus.Obj, &D, &msg);
}

uint16_t refreshTimeTag(Gr1553B &D) {
  uint64_t t = now(D);
  // Bits 31:16 hold the length of a tick in microseconds, hence the factor 1000 against nanosecond
  // times. Example: 0x000A0005 written at 1,000,000 ns and read at 1,055,000 ns gives 55,000 /
  // 10,000 = 5 whole ticks, so the tag is 5 + 5 = 10 and the register reads 0x000A000A.
  uint64_t resolution = D.Regs.Rt.TimeTagCtrl >> 16;
  uint64_t value = D.RtTimeTagSetValue;
  // The comparison keeps the unsigned subtraction from wrapping, and the test of resolution keeps
  // the division from dividing by zero.
  if (resolution && t > D.RtTimeTagSetTime)
    value += (t - D.RtTimeTagSetTime) / (resolution * 1000);
  vorn_logDebugFunc(&D, "TimeTag update (set @ %lu with value %u, current time %lu)",
                    static_cast<unsigned long>(D.RtTimeTagSetTime),
                    unsigned(D.RtTimeTagSetValue),
                    static_cast<unsigned long>(t));
  // The resolution half is kept and the tag wraps at 16 bits: a base of 65535 plus 3 ticks gives
  // 2. The base time and value are left alone, so frequent refreshes do not lose the fraction of a
  // tick that the division drops.
  D.Regs.Rt.TimeTagCtrl = (D.Regs.Rt.TimeTagCtrl & 0xFFFF0000u) |
                          uint32_t(value & 0xFFFFu);
  return uint16_t(value);
}

namespace {

using device::RegisterMap;
using device::RegisterSlot;
using device::RegisterSpec;

// Expands to the unqualified type name, so it works only where Gr1553B is visible; vorn_pluginInit
// relies on its using directive for that.
#define FIELD(Name) VORN_OFFSETOF(Gr1553B, Name)

// --- Register handlers -----------------------------------------------------

void writeBcStatCfg(void *Obj, unsigned, uint32_t V) {
  Gr1553B &d = *self(Obj);
  d.Regs.Bc.StatCfg = (d.Regs.Bc.StatCfg & ~0x10000u) | (V & 0x10000u);
}

// The value is a command for the bus controller; this handler does not store it in regs.bc.action.
void writeBcAction(void *Obj, unsigned, uint32_t V) {
  bcWriteAction(*self(Obj), V);
}

void writeBcTimerWakeup(void *Obj, unsigned, uint32_t V) {
  Gr1553B &d = *self(Obj);
  // Bit 31 and bits 23:0 come from the write, and bits 30:24 keep their stored value. Writing
  // 0xFFFFFFFF over 0 gives 0x80FFFFFF.
  d.Regs.Bc.TimerWakeup =
      (d.Regs.Bc.TimerWakeup & 0x7F000000u) | (V & 0x80FFFFFFu);
}

void writeRtStatus(void *Obj, unsigned, uint32_t) {
  vorn_logWarning(Obj, "RT Status register is read only.");
}

// The upper half, where a write carries the key, reads as 0.
uint32_t readRtCfg(void *Obj, unsigned) {
  return self(Obj)->Regs.Rt.Cfg & 0xFFFFu;
}

void writeRtCfg(void *Obj, unsigned, uint32_t V) {
  Gr1553B &d = *self(Obj);
  // Bits 15:13 and the enable bit 0 are writable without a key. The address in bits 5:1 joins the
  // mask only when the upper half equals RtKey, so a plain enable write with those bits zero keeps
  // the address. Example: 0x1553000B over 0xE000 gives 0x000B, which is address 5, enabled, with
  // bits 15:13 cleared. With a wrong key the other bits are still written.
  uint32_t mask = 0xE001;
  if (V & 0x3Eu) {
    if ((V >> 16) == RtKey)
      mask = 0xE03F;
    else
      vorn_logWarning(&d,
                      "Attempt to change RT field without the RTKEY set to "
                      "0x1553. Key is %d",
                      int(V >> 16));
  }
  uint32_t old = d.Regs.Rt.Cfg;
  d.Regs.Rt.Cfg = (old & ~mask) | (V & mask);
  if ((V & 1u) && d.bcActive())
    vorn_logWarning(&d, "BC and RT cannot be both active at the same time. "
                        "Only BC will work.");
  if ((d.Regs.Rt.Cfg & 1u) && ((old ^ d.Regs.Rt.Cfg) & 0x3Eu))
    vorn_logWarning(&d, "After write to RT Config Register RtAddr was changed");
  // This must follow the store to Cfg, since rtEnabled reads the new value. Status bit 0 is set
  // when the terminal is enabled and no BC list is running at this moment.
  bool active = !d.bcActive() && d.rtEnabled();
  d.Regs.Rt.Status = (d.Regs.Rt.Status & ~1u) | (active ? 1u : 0u);
}

// The table is aligned to 512 bytes, so the low nine bits are dropped: 0x400013FF becomes
// 0x40001200.
void writeSubAddrTableBase(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Regs.Rt.SubAddrTableBaseAddr = V & ~0x1FFu;
}

uint32_t readTimeTag(void *Obj, unsigned) {
  Gr1553B &d = *self(Obj);
  // The refresh has to come before the read, because the stored low half is only as recent as the
  // last refresh.
  refreshTimeTag(d);
  return d.Regs.Rt.TimeTagCtrl;
}

// The word, the time and the value form one base for refreshTimeTag and must change together. Even
// a write meant to change only the resolution restarts the count from the low half written with
// it.
void writeTimeTag(void *Obj, unsigned, uint32_t V) {
  Gr1553B &d = *self(Obj);
  d.Regs.Rt.TimeTagCtrl = V;
  d.RtTimeTagSetTime = now(d);
  d.RtTimeTagSetValue = uint16_t(V);
}

void writeEventLogSizeMask(void *Obj, unsigned, uint32_t V) {
  // Only bits 16:2 follow the write; bits 31:17 are forced to one and bits 1:0 to zero. Writing
  // 0x00000FFC gives 0xFFFE0FFC.
  self(Obj)->Regs.Rt.EventLogSizeMask = (V & 0x0001FFFCu) | 0xFFFE0000u;
}

void writeEventLogIrqPos(void *Obj, unsigned, uint32_t) {
  vorn_logWarning(Obj, "Event Log IRQ Position register is read only.");
}

// A row without handlers is plain storage. A row that needs only a write rule passes nullptr for
// Read.
constexpr RegisterSpec reg(const char *Name, uint32_t Offset, int Storage,
                           uint32_t Reset,
                           uint32_t (*Read)(void *, unsigned) = nullptr,
                           void (*Write)(void *, unsigned,
                                         uint32_t) = nullptr) {
  return {Name, "", Offset, 1, 4, Storage, Read, Write, true, Reset, nullptr};
}

// Each row ties a bus offset to a field of Registers, and its name is also published as a
// property, so renaming a row changes what users of the class see. Gaps are deliberate cases of
// the lookup: 0x60 lies between 0x5C and 0x68 and has no row, so it reads 0.
constexpr RegisterSpec Window[] = {
    reg("regs.irq", 0x00, FIELD(Regs.Irq), 0),
    reg("regs.irqEnable", 0x04, FIELD(Regs.IrqEnable), 0),
    reg("regs.hwConfig", 0x10, FIELD(Regs.HwConfig), 0),
    reg("regs.bc.statCfg", 0x40, FIELD(Regs.Bc.StatCfg), 0xF0000000u, nullptr,
        writeBcStatCfg),
    reg("regs.bc.action", 0x44, FIELD(Regs.Bc.Action), 0, nullptr,
        writeBcAction),
    reg("regs.bc.transferListNextPtr", 0x48,
        FIELD(Regs.Bc.TransferListNextPtr), 0),
    reg("regs.bc.asyncListNextPtr", 0x4C, FIELD(Regs.Bc.AsyncListNextPtr), 0),
    reg("regs.bc.timer", 0x50, FIELD(Regs.Bc.Timer), 0, nullptr,
        device::ignoresWrite),
    reg("regs.bc.timerWakeup", 0x54, FIELD(Regs.Bc.TimerWakeup), 0, nullptr,
        writeBcTimerWakeup),
    reg("regs.bc.trigIrqRingPos", 0x58, FIELD(Regs.Bc.TrigIrqRingPos), 0),
    reg("regs.bc.perRtBusSwap", 0x5C, FIELD(Regs.Bc.PerRtBusSwap), 0),
    reg("regs.bc.transListCurrentSlot", 0x68,
        FIELD(Regs.Bc.TransListCurrentSlot), 0, nullptr, device::ignoresWrite),
    reg("regs.bc.asyncListCurrentSlot", 0x6C,
        FIELD(Regs.Bc.AsyncListCurrentSlot), 0, nullptr, device::ignoresWrite),
    reg("regs.rt.status", 0x80, FIELD(Regs.Rt.Status), 0x80000000u, nullptr,
        writeRtStatus),
    reg("regs.rt.cfg", 0x84, FIELD(Regs.Rt.Cfg), 0xE000u, readRtCfg,
        writeRtCfg),
    reg("regs.rt.busStatBits", 0x88, FIELD(Regs.Rt.BusStatBits), 0),
    reg("regs.rt.statWord", 0x8C, FIELD(Regs.Rt.StatWord), 0),
    reg("regs.rt.sync", 0x90, FIELD(Regs.Rt.Sync), 0),
    reg("regs.rt.subAddrTableBaseAddr", 0x94,
        FIELD(Regs.Rt.SubAddrTableBaseAddr), 0, nullptr,
        writeSubAddrTableBase),
    reg("regs.rt.modeCodeCtrl", 0x98, FIELD(Regs.Rt.ModeCodeCtrl), 0x555u),
    reg("regs.rt.timeTagCtrl", 0xA4, FIELD(Regs.Rt.TimeTagCtrl), 0,
        readTimeTag, writeTimeTag),
    reg("regs.rt.eventLogSizeMask", 0xAC, FIELD(Regs.Rt.EventLogSizeMask),
        0xFFFFFFFCu, nullptr, writeEventLogSizeMask),
    reg("regs.rt.eventLogPos", 0xB0, FIELD(Regs.Rt.EventLogPos), 0),
    reg("regs.rt.eventLogIrqPos", 0xB4, FIELD(Regs.Rt.EventLogIrqPos), 0,
        nullptr, writeEventLogIrqPos),
    reg("regs.bm.stat", 0xC0, FIELD(Regs.Bm.Stat), 0x80000000u),
    reg("regs.bm.ctrl", 0xC4, FIELD(Regs.Bm.Ctrl), 0),
    reg("regs.bm.rtAddrFilt", 0xC8, FIELD(Regs.Bm.RtAddrFilt), 0xFFFFFFFFu),
    reg("regs.bm.rtSubAddrFilt", 0xCC, FIELD(Regs.Bm.RtSubAddrFilt),
        0xFFFFFFFFu),
    reg("regs.bm.rtMcFilt", 0xD0, FIELD(Regs.Bm.RtMcFilt), 0xFFFFFFFFu),
    reg("regs.bm.logBuffStart", 0xD4, FIELD(Regs.Bm.LogBuffStart), 0),
    reg("regs.bm.logBuffEnd", 0xD8, FIELD(Regs.Bm.LogBuffEnd), 7),
    reg("regs.bm.logBuffPos", 0xDC, FIELD(Regs.Bm.LogBuffPos), 0),
    reg("regs.bm.timeTagCtrl", 0xE0, FIELD(Regs.Bm.TimeTagCtrl), 0),
};

using WindowTable = device::RegisterTable<Window>;

/// A 32-bit access; any other size is reported and served as one.
void checkSize(Gr1553B &D, const vorn_MemTransaction *Mt, const char *Kind) {
  // Size is the base-2 logarithm of the byte count, so 2 means four bytes.
  if (Mt->Size != 2)
    vorn_logError(&D, "got %s transaction of size %d", Kind, int(Mt->Size));
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  Gr1553B &d = *self(Obj);
  checkSize(d, Mt, "read");
  Mt->Cycles = 0;
  const RegisterSlot *slot = WindowTable::map().find(Mt->Offset);
  Mt->Value = slot ? RegisterMap::read(Obj, *slot) : 0;
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  Gr1553B &d = *self(Obj);
  checkSize(d, Mt, "write");
  Mt->Cycles = 0;
  if (const RegisterSlot *slot = WindowTable::map().find(Mt->Offset))
    RegisterMap::write(Obj, *slot, uint32_t(Mt->Value));
}

// --- Reset, attachment, events ---------------------------------------------

void reset(void *Obj, int) {
  Gr1553B &d = *self(Obj);
  vorn_logDebugFunc(&d, "Device reset");
  // The terminal address survives a reset. It is saved before the table overwrites Cfg and can
  // simply be ORed back because the reset value 0xE000 has bits 5:1 clear: 0xE00B becomes 0xE00A,
  // address 5 kept and the terminal disabled.
  uint32_t address = d.Regs.Rt.Cfg & 0x3Eu;
  WindowTable::map().reset(&d, /*Warm=*/false);
  d.Regs.Rt.Cfg |= address;
  d.BcBusState = 0;
  d.BcTlDescAddr = 0;
  for (uint32_t &w : d.BcTlDesc)
    w = 0;
  d.BcTransferType = 10;
}

void mapDevice(void *Obj, uint64_t Address, uint64_t) {
  Gr1553B &d = *self(Obj);
  d.Pnp.Bar = grlib::apbBarAt(d.Pnp.Bar, Address);
}

vorn_ApbPnp *apbPnp(void *Obj) { return &self(Obj)->Pnp; }

// Rt is -1 for a bus controller, otherwise the terminal address, which goes into Cfg bits 5:1
// without needing the key; 5 is stored as 0x0A. The enable bit must already be set for the address
// to be taken, but the bus is attached in either case.
void connect(void *Obj, vorn_Mil1553BusIfaceRef Bus, int Rt) {
  Gr1553B &d = *self(Obj);
  if (Rt == -1) {
    vorn_logDebugFunc(&d, "Connected as BC");
  } else {
    vorn_logDebugFunc(&d, "Connected as RT: %d", Rt);
    if (d.rtEnabled())
      d.Regs.Rt.Cfg = (d.Regs.Rt.Cfg & ~0x3Eu) | ((uint32_t(Rt) & 0x1Fu) << 1);
    else
      vorn_logWarning(&d, "Trying to connect as RT, when RT flag was not set "
                          "in RT Config Register");
  }
  d.Bus = Bus;
}

void disconnect(void *Obj, vorn_Mil1553BusIfaceRef, int Rt) {
  Gr1553B &d = *self(Obj);
  if (Rt == -1) {
    vorn_logDebugFunc(&d, "Disconnected as BC");
  } else {
    vorn_logDebugFunc(&d, "Disconnected as RT: %d", Rt);
    d.Regs.Rt.Cfg &= ~0x3Eu;
  }
  // With the reference cleared, sendOnBus drops further messages instead of calling a bus that has
  // let go of the device.
  d.Bus = {nullptr, nullptr};
}

void receive(void *Obj, vorn_Mil1553Msg *Msg) {
  Gr1553B &d = *self(Obj);
  if (d.bcActive())
    bcReceive(d, *Msg);
  else if (d.rtEnabled())
    rtReceive(d, *Msg);
}

// Unlike receive, this is not gated by bcActive, so bcBusEnteredIdle is also called while no list
// runs.
void busEnteredIdle(void *Obj, vorn_Mil1553BusIdleInfo *) {
  bcBusEnteredIdle(*self(Obj));
}

// Ev->Obj is the device passed to vorn_eventPublish in create.
void onBcSend(vorn_Event *Ev) { bcSendMessageEvent(*self(Ev->Obj)); }
void onSchedule(vorn_Event *Ev) { bcScheduleEvent(*self(Ev->Obj)); }
void onRtSend(vorn_Event *Ev) { rtSendMessageEvent(*self(Ev->Obj)); }

void writeInterrupt(void *Obj, vorn_Propval Val, int) {
  Gr1553B &d = *self(Obj);
  uint64_t line = vorn_asUnsigned(Val);
  if (line >= 31) {
    vorn_logError(&d, "Interrupt %u not valid, defaulting to %u",
                  unsigned(line), 0u);
    line = 0;
  }
  // raiseInterrupt uses Config.Interrupt while the plug and play record carries the line in its
  // low five bits, so both are updated together.
  d.Config.Interrupt = uint8_t(line);
  d.Pnp.Config = (d.Pnp.Config & ~0x1Fu) | uint32_t(line);
}

// Stores nothing, so an attempt to set the property ends in the error message and the reference
// stays null.
void writeMemory(void *Obj, vorn_Propval, int) {
  vorn_logConfigError(Obj, "The 'memory' property has been removed as of "
                           "VORN 3. Use the 'memAccess' property with a "
                           "'MemAccessIface' instead.");
}

// The interface tables are shared by all instances; the handlers find their device through the Obj
// argument, so no device state may be kept in them.
vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_ApbIface ApbIface = {apbPnp};
vorn_DeviceIface DeviceIface = {reset, mapDevice};
vorn_Mil1553DevIface DevIface = {connect, disconnect, receive,
                                 busEnteredIdle};
vorn_ResetIface ResetIface = {reset};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // No constructor runs, so Gr1553B has to remain a type for which zero bytes are a valid start.
  // The zero fill also leaves the interface references null, which raiseInterrupt and sendOnBus
  // test for.
  Gr1553B *d = static_cast<Gr1553B *>(std::calloc(1, sizeof(Gr1553B)));
  if (!d)
    return nullptr;
  d->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x04D, 0, 0);
  d->Pnp.Bar = 0x0000FFF1;
  d->Dma.InitiatorType = voIT_Device;
  d->Dma.Initiator = &d->Super;
  // Needed after the zero fill because several registers, and BcTransferType, do not start at 0.
  reset(d, 0);
  d->BcSendMessageEvent =
      vorn_eventPublish("gr1553b.internal.bcSendMessageEvent", d, onBcSend);
  d->ScheduleEvent =
      vorn_eventPublish("gr1553b.internal.scheduleEvent", d, onSchedule);
  d->RtSendMessageEvent =
      vorn_eventPublish("gr1553b.internal.rtSendMessageEvent", d, onRtSend);
  // self casts the object pointer straight back to Gr1553B, which requires Super to stay the first
  // member.
  return &d->Super;
}

void dispose(void *Obj) {
  Gr1553B *d = self(Obj);
  // Pending events hold a pointer to the device, so they are taken off the queue before the memory
  // is freed.
  vorn_eventDeschedule(d->BcSendMessageEvent);
  vorn_eventDeschedule(d->ScheduleEvent);
  vorn_eventDeschedule(d->RtSendMessageEvent);
  std::free(d);
}

// Kind must match the width of the field at Offset, because the property reaches the storage
// directly.
struct Property {
  const char *Name;
  int Offset;
  vorn_Type Kind;
};

// State that is not visible in the register window. When saved state is put back, timeTagSetTime
// and timeTagSetValue belong with regs.rt.timeTagCtrl: the next refresh computes the tag from them
// and overwrites the low half of the register.
constexpr Property Internals[] = {
    {"internal.bc.tldescAddr", FIELD(BcTlDescAddr), voTY_U32},
    {"internal.bc.tldesc.w0", FIELD(BcTlDesc[0]), voTY_U32},
    {"internal.bc.tldesc.w1", FIELD(BcTlDesc[1]), voTY_U32},
    {"internal.bc.tldesc.w2", FIELD(BcTlDesc[2]), voTY_U32},
    {"internal.bc.tldesc.w3", FIELD(BcTlDesc[3]), voTY_U32},
    {"internal.bc.busState", FIELD(BcBusState), voTY_U32},
    {"internal.rt.State", FIELD(RtState), voTY_U32},
    {"internal.rt.Cmd", FIELD(RtCmd), voTY_U16},
    {"internal.rt.CmdType", FIELD(RtCmdType), voTY_U32},
    {"internal.rt.CmdMcActivation", FIELD(RtCmdMcActivation), voTY_U32},
    {"internal.rt.statusFlags", FIELD(RtStatusFlags), voTY_U16},
    {"internal.rt.subAddrTableEntry.ctrlWord",
     FIELD(RtSubAddrTableEntry.CtrlWord), voTY_U32},
    {"internal.rt.subAddrTableEntry.transmitDescPtr",
     FIELD(RtSubAddrTableEntry.TransmitDescPtr), voTY_U32},
    {"internal.rt.subAddrTableEntry.receiveDescPtr",
     FIELD(RtSubAddrTableEntry.ReceiveDescPtr), voTY_U32},
    {"internal.rt.inhibitTerminalFlag", FIELD(RtInhibitTerminalFlag),
     voTY_U8},
    {"internal.rt.previousStatusWord", FIELD(RtPreviousStatusWord), voTY_U16},
    {"internal.rt.previousCommand", FIELD(RtPreviousCommand), voTY_U16},
    {"internal.rt.timeTagSetTime", FIELD(RtTimeTagSetTime), voTY_U64},
    {"internal.rt.timeTagSetValue", FIELD(RtTimeTagSetValue), voTY_U16},
};

} // namespace
} // namespace gr1553b
} // namespace vorn

void vorn_pluginInit(void) {
  using namespace vorn::gr1553b;
  vorn_Class *cls = vorn_registerClass("Gr1553B", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "config.interrupt", FIELD(Config.Interrupt), voTY_U8,
                   1, writeInterrupt, nullptr, "The interrupt index");
  vorn_addProperty(cls, "config.infiniteSpeed", FIELD(Config.InfiniteSpeed),
                   voTY_U8, 1, nullptr, nullptr,
                   "0 = milbus speed, 1+ = infinite speed");
  for (const Property &p : Internals)
    vorn_addProperty(cls, p.Name, p.Offset, p.Kind, 1, nullptr, nullptr, "");
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "pnp.", false);
  WindowTable::publish(cls);
  vorn_addInterfaceReference(cls, "memory", FIELD(Memory), "MemoryIface", 1, 0,
                             writeMemory, nullptr, "Deprecated.");
  // This is the outgoing path for the device's own transfers; the MemAccessIface registered below
  // is the incoming one, through which the registers are accessed.
  vorn_addInterfaceReference(
      cls, "memAccess", FIELD(MemAccess), "MemAccessIface", 1, 0, nullptr,
      nullptr, "Memory access interface for accessing RAM (for DMA).");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "Interrupt controller.");
  vorn_addInterfaceReference(cls, "bus", FIELD(Bus), "Mil1553BusIface", 1, 0,
                             nullptr, nullptr, "MIL-STD-1553 bus model.");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "");
  vorn_addInterface(cls, "ApbIface", "ApbIface", &ApbIface, 0, "");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0, "");
  vorn_addInterface(cls, "Mil1553DevIface", "Mil1553DevIface", &DevIface, 0,
                    "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
}

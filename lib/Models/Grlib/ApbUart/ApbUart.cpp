//===- ApbUart.cpp - The APBUART serial port with FIFOs -------------------===//
//
// A byte written to the data register goes through the transmit FIFO into
// the shift register and reaches the "tx" reference one character time
// later, (scaler + 1) * 8 * (10, or 11 with parity) cycles times the clock
// divider, measured by one send event on the UART's own time source. Bytes a
// peer delivers through "UartIface" land in the receive FIFO. Interrupts go
// out on one line and are never lowered.
//
// Both FIFOs are rings of config.fifoSize bytes; a byte that arrives at a
// full FIFO replaces its newest byte.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SerialIface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using vorn::device::RegisterSpec;

// Bus accesses enter through memRead and memWrite, which look up the Registers table and run the
// handler found there. A data write goes to TxFifo; startTransmission moves the oldest byte to
// TxShift and posts SendEvent, and sendEvent passes that byte on and reloads TxShift while the
// FIFO has more. Reception is immediate: receive fills RxFifo and readData drains it. Both
// directions share the Status word, whose FIFO bits are derived from the ring counts and whose TS
// bit is clear while TxShift holds an unsent byte.
constexpr unsigned FifoCapacity = 32;

// The two groups reuse bit positions, so a name means something only against its own register: TF
// and TFF are both bit 9, one enabling an interrupt in Control, the other reporting a full FIFO in
// Status.
enum : uint32_t {
  // Control register.
  RE = 1u << 0,
  TE = 1u << 1,
  RI = 1u << 2,
  TI = 1u << 3,
  PE = 1u << 5,
  TF = 1u << 9,
  RF = 1u << 10,
  SI = 1u << 14,
  FA = 1u << 31,
  // Status register.
  DR = 1u << 0,
  TS = 1u << 1,
  TFE = 1u << 2,
  OV = 1u << 4,
  TH = 1u << 7,
  RH = 1u << 8,
  TFF = 1u << 9,
  RFF = 1u << 10,
  // Six bits wide, because a count runs from 0 to 32 and 32 does not fit in five.
  TCNT = 0x3Fu << 20,
  RCNT = 0x3Fu << 26
};

// A ring of Usage bytes from index Start onward, oldest first. Start, Usage and Size are
// properties without a writer of their own, so push and pop wrap with capacity() instead of
// relying on Size.
struct Fifo {
  uint8_t Start;
  uint8_t Usage;
  uint8_t Size;
  uint8_t Data[FifoCapacity];
};

// create zeroes this record with calloc and properties address it by byte offset, so it has to
// stay a plain structure without constructors.
struct ApbUart {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  uint8_t InfiniteUartSpeed;
  uint32_t ClockDivider;
  uint8_t FifoSize;
  uint8_t Interrupt;
  // readData and writeData work on the FIFOs and leave this field alone; it gives the register
  // table a storage offset.
  uint32_t DataSlot;
  uint32_t Status;
  uint32_t Control;
  uint32_t Scaler;
  uint32_t FifoDebugSlot;
  Fifo RxFifo;
  Fifo TxFifo;
  // Meaningful while TS is clear; once TS is set the byte here is stale.
  uint8_t TxShift;
  int64_t SendEvent;
  vorn_SerialIfaceRef Tx;
  vorn_IrqCtrlIfaceRef IrqCtrl;
};

ApbUart *self(void *Obj) { return static_cast<ApbUart *>(Obj); }

// The rings wrap with Size - 1 as a bit mask, which needs a power of two: 8 & 7 is 0 and passes, 6
// & 5 is 4 and fails. Zero needs its own test because it would pass that one.
bool validFifoSize(unsigned Size) {
  return Size && Size <= FifoCapacity && (Size & (Size - 1)) == 0;
}

/// The ring size in force; a size set by hand to something else counts as 1.
unsigned capacity(const Fifo &F) { return validFifoSize(F.Size) ? F.Size : 1; }

void push(Fifo &F, uint8_t Byte) {
  unsigned mask = capacity(F) - 1;
  // Start stays put when the ring is full. With capacity 4, Start 2 and Usage 4 the index is (2 +
  // 4 - 1) & 3 = 1, the slot just before Start. Clamping Usage first keeps this right if the count
  // was set above the capacity.
  if (F.Usage >= capacity(F)) {
    F.Usage = uint8_t(capacity(F));
    F.Data[(F.Start + F.Usage - 1) & mask] = Byte;
    return;
  }
  F.Data[(F.Start + F.Usage) & mask] = Byte;
  ++F.Usage;
}

// An empty ring yields 0 and stays unchanged, so a caller that must tell this from a stored 0 has
// to look at Usage.
uint8_t pop(Fifo &F) {
  if (F.Usage == 0)
    return 0;
  uint8_t byte = F.Data[F.Start & (capacity(F) - 1)];
  F.Start = uint8_t((F.Start + 1) & (capacity(F) - 1));
  --F.Usage;
  return byte;
}

// With a FIFO size of 1 the low seven bits survive, which drops TH, RH, TFF, RFF and both counts.
// With larger sizes just bits 11 to 19 are cleared.
void maskStatus(ApbUart *U) {
  if (U->FifoSize <= 1)
    U->Status &= 0x7F;
  else
    U->Status &= ~0x000FF800u;
}

// Rebuilds the transmit FIFO bits from the count: with 8 entries and 3 in use, TH is set (3 < 4)
// and TCNT is 3. TS is left alone because it describes the shift register.
void updateTxStatus(ApbUart *U) {
  const Fifo &f = U->TxFifo;
  unsigned size = capacity(f);
  U->Status &= ~(TFE | TH | TFF | TCNT);
  if (f.Usage == 0)
    U->Status |= TFE;
  if (f.Usage < size / 2)
    U->Status |= TH;
  if (f.Usage == size)
    U->Status |= TFF;
  U->Status |= uint32_t(f.Usage & 0x3F) << 20;
  maskStatus(U);
}

void updateRxStatus(ApbUart *U) {
  const Fifo &f = U->RxFifo;
  unsigned size = capacity(f);
  U->Status &= ~(DR | RH | RFF | RCNT);
  if (f.Usage != 0)
    U->Status |= DR;
  // For capacity 1 the half mark is 0, so without the second test an empty FIFO would set RH here.
  if (f.Usage >= size / 2 && f.Usage != 0)
    U->Status |= RH;
  if (f.Usage == size)
    U->Status |= RFF;
  U->Status |= uint32_t(f.Usage & 0x3F) << 26;
  maskStatus(U);
}

// With no controller connected the interrupt is dropped silently.
void raise(ApbUart *U) {
  if (U->IrqCtrl.Obj && U->IrqCtrl.Iface && U->IrqCtrl.Iface->raiseInterrupt)
    U->IrqCtrl.Iface->raiseInterrupt(U->IrqCtrl.Obj, U->Interrupt);
}

void transmit(ApbUart *U, uint8_t Byte) {
  if (U->Tx.Obj && U->Tx.Iface && U->Tx.Iface->write)
    U->Tx.Iface->write(U->Tx.Obj, Byte);
}

/// Cycles of one character; large scalers and dividers saturate instead of
/// wrapping to a short time.
int64_t characterTime(const ApbUart *U) {
  unsigned __int128 bits = (U->Control & PE) ? 11 : 10;
  unsigned __int128 divider = U->ClockDivider ? U->ClockDivider : 1;
  // Scaler 9, no parity and a divider of 2 give 10 * 8 * 10 * 2 = 1600 cycles. With the largest
  // scaler and divider the product passes 2^70, hence the 128-bit arithmetic.
  unsigned __int128 cycles =
      ((unsigned __int128)U->Scaler + 1) * 8 * bits * divider;
  return cycles > (unsigned __int128)INT64_MAX ? INT64_MAX : int64_t(cycles);
}

// Declared early because postSend and sendEvent call each other.
void sendEvent(ApbUart *U);

void postSend(ApbUart *U) {
  vorn_TimeSource *ts = U->Super.TimeSource;
  if (!ts) {
    // Without a clock the character takes no time.
    sendEvent(U);
    return;
  }
  // The time is computed at each post, so a new scaler, divider or parity setting counts from the
  // next character, not for the one under way.
  vorn_eventPostCycles(ts, U->SendEvent, characterTime(U), voSE_Cpu);
}

void startTransmission(ApbUart *U) {
  if (!(U->Control & TE))
    return;
  // A scheduled event means TxShift is occupied; the new byte then waits in the FIFO until
  // sendEvent fetches it.
  if (!vorn_eventIsScheduled(U->SendEvent) && U->TxFifo.Usage) {
    U->TxShift = pop(U->TxFifo);
    // TS has to be cleared before postSend: without a time source that call runs sendEvent at
    // once, and sendEvent refuses to work while TS is set.
    U->Status &= ~TS;
    postSend(U);
  }
  updateTxStatus(U);
  if (((U->Control & TI) && U->TxFifo.Usage == 0) ||
      ((U->Control & TF) && (U->Status & TH)))
    raise(U);
}

void sendEvent(ApbUart *U) {
  // writeControl and reset both deschedule the event when they clear TE, so this is a consistency
  // check, not a normal path.
  if (!(U->Control & TE)) {
    vorn_logError(U, "Send event triggered but transmitter is disabled\n\tThis "
                     "is a bug in the ApbUart model, please report to Ostrel!");
    return;
  }
  if (U->Status & TS) {
    vorn_logError(U, "Send event triggered but shift register is empty\n\tThis "
                     "is a bug in the ApbUart model, please report to Ostrel!");
    return;
  }
  // Copied out first, because the reload below overwrites TxShift.
  uint8_t byte = U->TxShift;
  bool tookLast = false;
  if (U->TxFifo.Usage) {
    U->TxShift = pop(U->TxFifo);
    // TI is tied to the moment the last queued byte is taken; a later event that finds the FIFO
    // already empty does not raise it again.
    tookLast = U->TxFifo.Usage == 0;
    postSend(U);
  } else {
    U->Status |= TS;
  }
  updateTxStatus(U);
  if (((U->Control & TI) && tookLast) ||
      ((U->Control & SI) && (U->Status & TS)) ||
      ((U->Control & TF) && (U->Status & TH)))
    raise(U);
  // The byte leaves after the status is settled, so a peer that answers from within its write
  // function meets up-to-date registers.
  transmit(U, byte);
}

void sendEventHandler(vorn_Event *Ev) { sendEvent(self(Ev->Obj)); }

void writeData(void *Obj, unsigned, uint32_t V) {
  ApbUart *u = self(Obj);
  uint8_t byte = uint8_t(V);
  // Bypasses the FIFO and the event: the byte leaves during the bus write, Status reports empty at
  // once, and with TI set each write raises an interrupt. With TE clear the byte is dropped.
  if (u->InfiniteUartSpeed) {
    if (u->Control & TE)
      transmit(u, byte);
    u->Status |= TS | TFE;
    u->Status &= ~(TH | TFF);
    if (u->Control & TI)
      raise(u);
    return;
  }
  push(u->TxFifo, byte);
  startTransmission(u);
}

// Reading has a side effect: it removes the byte. An empty FIFO reads as 0.
uint32_t readData(void *Obj, unsigned) {
  ApbUart *u = self(Obj);
  uint8_t byte = pop(u->RxFifo);
  updateRxStatus(u);
  return byte;
}

void receive(void *Obj, uint8_t Byte) {
  ApbUart *u = self(Obj);
  if (!(u->Control & RE)) {
    vorn_logWarning(u, "receiver not enabled");
    return;
  }
  // Both conditions are sampled before the push, which changes the count and the RFF bit.
  bool full = u->Status & RFF;
  bool wasEmpty = u->RxFifo.Usage == 0;
  if (full)
    u->Status |= OV;
  push(u->RxFifo, Byte);
  updateRxStatus(u);
  // RI reacts to a byte that finds the FIFO empty or full; bytes in between raise nothing unless
  // RF is set and the half mark is reached.
  if (((u->Control & RF) && (u->Status & RH)) ||
      ((u->Control & RI) && (wasEmpty || full)))
    raise(u);
}

void cts(void *) {}

// Bits 3 to 6 take the written value as it stands, so writing 0 clears an overrun: Status 0x16
// written with 0 becomes 0x06. The remaining bits cannot be changed from the bus.
void writeStatus(void *Obj, unsigned, uint32_t V) {
  ApbUart *u = self(Obj);
  u->Status = (u->Status & ~0x78u) | (V & 0x78u);
}

void writeControl(void *Obj, unsigned, uint32_t V) {
  ApbUart *u = self(Obj);
  bool wasEnabled = u->Control & TE;
  // The event goes, but TxShift keeps its byte and TS stays clear, which marks the character as
  // cut off.
  if (wasEnabled && !(V & TE))
    vorn_eventDeschedule(u->SendEvent);
  maskStatus(u);
  // Bits 15 to 31 keep their value, among them FA, which follows the FIFO size and not bus writes.
  u->Control = (V & 0x7FFF) | (u->Control & 0xFFFF8000u);
  // A character cut off by disabling the transmitter is sent when it is
  // enabled again, so that no byte is lost; the FIFO follows it.
  if (!wasEnabled && (u->Control & TE) && !(u->Status & TS) &&
      !vorn_eventIsScheduled(u->SendEvent))
    postSend(u);
}

uint32_t readFifoDebug(void *, unsigned) { return 0; }
void writeFifoDebug(void *Obj, unsigned, uint32_t) {
  vorn_logTargetError(Obj, "write to unsupported fifo debug register");
}

#define FIELD(Name) VORN_OFFSETOF(ApbUart, Name)

// The last column is 1 for the four bits writeStatus accepts, the one before it for the two bits
// reset sets, so a change in either function belongs here too.
constexpr vorn_FieldInfo StatusFields[] = {
    {"DR", "Data ready", DR, 0, 0},
    {"TS", "Transmitter shift register empty", TS, 1, 0},
    {"TE", "Transmitter FIFO empty", TFE, 1, 0},
    {"BR", "Break received", 1u << 3, 0, 1},
    {"OV", "Overrun", OV, 0, 1},
    {"PE", "Parity error", 1u << 5, 0, 1},
    {"FE", "Framing error", 1u << 6, 0, 1},
    {"TH", "Transmitter FIFO half-full", TH, 0, 0},
    {"RH", "Receiver FIFO half-full", RH, 0, 0},
    {"TF", "Transmitter FIFO full", TFF, 0, 0},
    {"RF", "Receiver FIFO full", RFF, 0, 0},
    {"TCNT", "Transmitter FIFO count", TCNT, 0, 0},
    {"RCNT", "Receiver FIFO count", RCNT, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};

constexpr vorn_FieldInfo ControlFields[] = {
    {"RE", "Receiver enable", RE, 0, 1},
    {"TE", "Transmitter enable", TE, 0, 1},
    {"RI", "Receiver interrupt enable", RI, 0, 1},
    {"TI", "Transmitter interrupt enable", TI, 0, 1},
    {"PE", "Parity enable", PE, 0, 1},
    {"FL", "Flow control", 1u << 6, 0, 1},
    {"LB", "Loop back", 1u << 7, 0, 1},
    {"TF", "Transmitter FIFO interrupt enable", TF, 0, 1},
    {"RF", "Receiver FIFO interrupt enable", RF, 0, 1},
    {"SI", "Transmitter shift register empty interrupt enable", SI, 0, 1},
    {"FA", "FIFOs available", FA, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};

// The scaler has no handlers, so its word is simply stored. The 0x6 of the status register is TS |
// TFE, the value reset gives it.
constexpr RegisterSpec Registers[] = {
    {"data", "UART data register", 0x00, 1, 4, FIELD(DataSlot), readData,
     writeData, false, 0, nullptr},
    {"status", "UART status register", 0x04, 1, 4, FIELD(Status), nullptr,
     writeStatus, false, 0x6, StatusFields},
    {"control", "UART control register.", 0x08, 1, 4, FIELD(Control), nullptr,
     writeControl, false, 0, ControlFields},
    {"scaler", "Scaler register.", 0x0C, 1, 4, FIELD(Scaler), nullptr, nullptr,
     false, 0, nullptr},
    {"fifo_debug", "UART fifo debug register.", 0x10, 1, 4,
     FIELD(FifoDebugSlot), readFifoDebug, writeFifoDebug, false, 0, nullptr},
};

using Table = vorn::device::RegisterTable<Registers>;

/// The register a checked word access names; null, logged, for none.
const vorn::device::RegisterSlot *decode(ApbUart *U,
                                         const vorn_MemTransaction *Mt) {
  const vorn::device::RegisterSlot *slot = Table::map().find(Mt->Offset);
  if (!slot)
    vorn_logTargetError(U, "Unknown register at offset 0x%x",
                        unsigned(Mt->Offset));
  return slot;
}

// A refused access or an unknown offset leaves Value as the caller set it; Cycles is zeroed in
// each case.
void memRead(void *Obj, vorn_MemTransaction *Mt) {
  ApbUart *u = self(Obj);
  Mt->Cycles = 0;
  if (!vorn::grlib::checkWordRead(u, Mt))
    return;
  if (const vorn::device::RegisterSlot *slot = decode(u, Mt))
    Mt->Value = vorn::device::RegisterMap::read(u, *slot);
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  ApbUart *u = self(Obj);
  Mt->Cycles = 0;
  if (!vorn::grlib::checkWordWrite(u, Mt))
    return;
  if (const vorn::device::RegisterSlot *slot = decode(u, Mt))
    vorn::device::RegisterMap::write(u, *slot, uint32_t(Mt->Value));
}

// Kind 0 rebuilds Control with nothing but FA; any other kind keeps the interrupt enables and the
// parity setting and clears RE, TE and flow control. FIFO size, clock divider and interrupt line
// survive both.
void reset(void *Obj, int Kind) {
  ApbUart *u = self(Obj);
  u->Status = TS | TFE;
  if (Kind == 0)
    u->Control = u->FifoSize >= 2 ? uint32_t(FA) : 0u;
  else
    u->Control &= 0x80007EBCu;
  u->RxFifo.Start = u->RxFifo.Usage = 0;
  u->TxFifo.Start = u->TxFifo.Usage = 0;
  u->Scaler = 0;
  vorn_eventDeschedule(u->SendEvent);
}

void writeFifoSize(void *Obj, vorn_Propval Val, int) {
  ApbUart *u = self(Obj);
  uint64_t size = vorn_asUnsigned(Val);
  // The second test catches 64-bit values whose low half looks valid, such as 0x100000004, which
  // truncates to 4.
  if (!validFifoSize(unsigned(size)) || size > FifoCapacity) {
    vorn_logError(u, "invalid fifo size %d (valid: 1, 2, 4, 8, 16, 32)",
                  int(size));
    return;
  }
  // The three sizes have to agree: maskStatus goes by FifoSize, the ring functions by the Size of
  // each ring.
  u->FifoSize = u->RxFifo.Size = u->TxFifo.Size = uint8_t(size);
  if (size >= 2)
    u->Control |= FA;
  else
    u->Control &= ~FA;
}

void writeInterrupt(void *Obj, vorn_Propval Val, int) {
  ApbUart *u = self(Obj);
  uint64_t line = vorn_asUnsigned(Val);
  if (line > 30) {
    vorn_logError(u, "Interrupt %u not valid, defaulting to 2", unsigned(line));
    line = 2;
  }
  u->Interrupt = uint8_t(line);
  // The low five bits of the plug-and-play word carry the line, so they are rewritten together
  // with Interrupt.
  u->Pnp.Config = (u->Pnp.Config & ~0x1Fu) | uint32_t(line);
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<ApbUart>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<ApbUart>};
vorn_SerialIface UartIface = {receive, cts};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  ApbUart *u = static_cast<ApbUart *>(std::calloc(1, sizeof(ApbUart)));
  if (!u)
    return nullptr;
  u->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x00C, 1, 2);
  u->Pnp.Bar = 0x0000FFF1;
  u->ClockDivider = 1;
  u->FifoSize = u->RxFifo.Size = u->TxFifo.Size = 1;
  u->Interrupt = 2;
  u->SendEvent = vorn_eventPublish("apbUart.sendEvent", u, sendEventHandler);
  // Comes last, because reset picks FA from FifoSize and deschedules SendEvent, so both must be
  // set by now.
  reset(u, 0);
  return &u->Super;
}

void dispose(void *Obj) { std::free(Obj); }

// Each offset is the ring's place in ApbUart plus the field's place in Fifo, which lets one
// function describe both rings.
void addFifoProperties(vorn_Class *Cls, int Offset, const char *Prefix,
                       const char *Side) {
  std::string prefix = Prefix;
  std::string side = Side;
  vorn_addProperty(Cls, (prefix + ".start").c_str(),
                   Offset + VORN_OFFSETOF(Fifo, Start), voTY_U8, 1, nullptr,
                   nullptr, (side + " start index").c_str());
  vorn_addProperty(Cls, (prefix + ".usage").c_str(),
                   Offset + VORN_OFFSETOF(Fifo, Usage), voTY_U8, 1, nullptr,
                   nullptr, (side + " usage").c_str());
  vorn_addProperty(Cls, (prefix + ".size").c_str(),
                   Offset + VORN_OFFSETOF(Fifo, Size), voTY_U8, 1, nullptr,
                   nullptr, (side + " size").c_str());
  vorn_addProperty(Cls, (prefix + ".data").c_str(),
                   Offset + VORN_OFFSETOF(Fifo, Data), voTY_U8, FifoCapacity,
                   nullptr, nullptr, (side + " FIFO data").c_str());
}

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("ApbUart", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "pnp.", true);
  vorn_addProperty(cls, "config.infiniteUartSpeed", FIELD(InfiniteUartSpeed),
                   voTY_U8, 1, nullptr, nullptr,
                   "Set to 1 to enable immediate UARTs");
  vorn_addProperty(cls, "config.clockDivider", FIELD(ClockDivider), voTY_U32,
                   1, nullptr, nullptr, "Clock divider");
  // Goes through writeFifoSize because a plain store would leave the ring sizes and FA behind.
  vorn_addProperty(cls, "config.fifoSize", FIELD(FifoSize), voTY_U8, 1,
                   writeFifoSize, nullptr, "UART FIFO size");
  vorn_addProperty(cls, "config.interrupt", FIELD(Interrupt), voTY_U8, 1,
                   writeInterrupt, nullptr, "Interrupt number");
  addFifoProperties(cls, FIELD(RxFifo), "rxFifo", "RX");
  addFifoProperties(cls, FIELD(TxFifo), "txFifo", "TX");
  vorn_addProperty(cls, "txShift", FIELD(TxShift), voTY_U8, 1, nullptr,
                   nullptr, "UART shift register");
  Table::publish(cls);
  vorn_addInterfaceReference(cls, "tx", FIELD(Tx), "SerialIface", 1, 0,
                             nullptr, nullptr, "Transmit target.");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "Interrupt controller.");
  vorn_addInterface(cls, "UartIface", "SerialIface", &UartIface, 0,
                    "Serial input interface.");
  vorn_addPort(cls, "tx", "UartIface", "serial port");
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, true);
}

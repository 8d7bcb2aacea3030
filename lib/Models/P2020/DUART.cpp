//===- DUART.cpp - One channel of the dual UART ---------------------------===//
//
// A 16550-style port: receive and transmit FIFOs (or single holding
// registers while the FIFOs are off), divisor latch, interrupt
// identification and the DMA request lines. A transmitted byte leaves at
// the end of its character time, config.clockDivider cycles after the shift
// register was loaded. The divisor and line settings do not affect timing.
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"

#include "vorn/Event.h"
#include "vorn/SerialIface.h"

#include <cstddef>

namespace vorn {
namespace p2020 {
namespace duart {
namespace {

// Models a serial port whose state lives in guest-visible registers, two small ring buffers and
// one transmit event. Bytes to send enter through transmit, wait in UTHR or the transmit FIFO,
// move to txShift and reach the tx target from sendEvent. Incoming bytes enter through receive and
// leave through readReceiveBuffer. After ULSR or a FIFO changes, these paths call updateDmaStatus
// and updateInterrupt, which derive UDSR and UIIR from the current state. Whether UFCR enables the
// FIFOs decides which of two sets of rules applies almost everywhere.
constexpr unsigned FifoRoom = 32;

constexpr uint8_t LsrDataReady = 0x01;
constexpr uint8_t LsrOverrun = 0x02;
// Covers bits 1 to 4, overrun among them; one set bit is enough for a line status interrupt.
constexpr uint8_t LsrErrors = 0x1E;
constexpr uint8_t LsrThrEmpty = 0x20;
constexpr uint8_t LsrTxEmpty = 0x40;
// Both UDSR bits work inverted: 1 means no request. See updateDmaStatus.
constexpr uint8_t DsrRxReady = 0x01;
constexpr uint8_t DsrTxReady = 0x02;
constexpr uint8_t FcrEnable = 0x01;
constexpr uint8_t FcrDmaMode = 0x08;
constexpr uint8_t LcrDlab = 0x80;

// A ring indexed by masking, with start as the oldest byte and usage as the fill count. The size
// can change at run time, up to the fixed room.
struct Fifo {
  uint8_t start, usage, size;
  uint8_t data[FifoRoom];

  /// The ring size in force: the fields are properties, which a snapshot
  /// restores as they come, so a size that is no power of two within the
  /// room counts as 1 and every index is taken inside the ring.
  unsigned ring() const {
    return size && size <= FifoRoom && !(size & (size - 1)) ? size : 1;
  }
  bool empty() const { return usage == 0; }
  // Compares with >=, so a restored usage larger than the ring still reads as full.
  bool full() const { return usage >= ring(); }
  // Only the positions are reset; old bytes stay in data but can no longer be reached.
  void clear() { start = usage = 0; }
  void push(uint8_t B) {
    unsigned mask = ring() - 1;
    if (usage < ring()) {
      // With size 4, start 3 and usage 2, the new byte goes to (3 + 2) & 3 = 1.
      data[(start + usage) & mask] = B;
      ++usage;
    } else {
      // When full, the newest byte is replaced and the older ones stay in order. receive flags the
      // overrun before it calls this.
      data[(start + usage - 1) & mask] = B;
    }
  }
  uint8_t pop() {
    // An empty ring gives 0, which looks like a real zero byte, so callers that care test empty
    // first.
    if (usage == 0)
      return 0;
    unsigned mask = ring() - 1;
    uint8_t b = data[start & mask];
    start = uint8_t((start + 1) & mask);
    --usage;
    return b;
  }
};

struct DUART {
  // Has to stay first: create returns its address and self casts that back to DUART.
  vorn_Object Super;
  // Identifies the single transmit event. While it is scheduled, txShift holds a byte on its way
  // out.
  int64_t SendEventID;
  vorn_SerialIfaceRef tx;
  uint8_t USCR, UDSR, UMSR, ULSR, UMCR, ULCR, UAFR, UFCR, UIIR, UDMB, UIER,
      UDLB, UTHR, URBR;
  Fifo rxFifo, txFifo;
  uint8_t txShift;
  uint8_t rxTriggerLevel;
  // Set by receive and cleared only by a bus read of the receive buffer. With the FIFOs off it
  // stands in for the fill level in the received-data interrupt.
  uint8_t dataArrivedSinceLastRead;
  vorn_IfaceRef irqCtrl;
  uint8_t infiniteUartSpeed;
  uint32_t clockDivider;
  uint8_t fifoSize;
  uint8_t interrupt;
};

DUART *self(void *Obj) { return static_cast<DUART *>(Obj); }

bool fifosOn(const DUART *U) { return U->UFCR & FcrEnable; }
// DMA mode 1 counts only while the FIFOs are on; the mode bit alone has no effect.
bool dmaMode1(const DUART *U) {
  return (U->UFCR & (FcrEnable | FcrDmaMode)) == (FcrEnable | FcrDmaMode);
}

// Brings the data-ready bit in line with the receive FIFO. With the FIFOs off, receive and
// readReceiveBuffer maintain that bit themselves.
void updateDataReady(DUART *U) {
  if (!fifosOn(U))
    return;
  if (U->rxFifo.empty())
    U->ULSR &= ~LsrDataReady;
  else
    U->ULSR |= LsrDataReady;
}

void updateDmaStatus(DUART *U) {
  bool rxRequest, txFull;
  // Mode 1 waits for the trigger level, so a burst can be moved at once; otherwise a single byte
  // is enough. With a level of 8, 7 waiting bytes give no request in mode 1 but do in mode 0.
  if (dmaMode1(U))
    rxRequest = U->rxFifo.usage >= U->rxTriggerLevel;
  else if (fifosOn(U))
    rxRequest = !U->rxFifo.empty();
  else
    rxRequest = U->ULSR & LsrDataReady;
  // The transmit side mirrors this: mode 1 reports busy only when the FIFO is full, mode 0 as soon
  // as it holds a byte.
  if (dmaMode1(U))
    txFull = U->txFifo.full();
  else if (fifosOn(U))
    txFull = !U->txFifo.empty();
  else
    txFull = !(U->ULSR & LsrThrEmpty);
  // A receive request clears its bit, while a busy transmitter sets its own. An idle port
  // therefore reads DsrRxReady set and DsrTxReady clear, the value given at reset.
  U->UDSR = uint8_t((U->UDSR & ~(DsrRxReady | DsrTxReady)) |
                    (rxRequest ? 0 : DsrRxReady) | (txFull ? DsrTxReady : 0));
}

bool receivedDataReady(const DUART *U) {
  if (fifosOn(U))
    return U->rxFifo.usage >= U->rxTriggerLevel;
  return U->dataArrivedSinceLastRead;
}

/// The interrupt id that the pending conditions give, by priority.
uint8_t interruptId(const DUART *U) {
  // Each condition needs its enable bit in UIER, and the first match wins, so a lower one shows
  // only after those above it have gone.
  if ((U->UIER & 0x04) && (U->ULSR & LsrErrors))
    return 6;
  if ((U->UIER & 0x01) && receivedDataReady(U))
    return 6;
  if ((U->UIER & 0x02) && (U->ULSR & LsrThrEmpty))
    return 2;
  if ((U->UIER & 0x08) && (U->UMSR & 0x01))
    return 0;
  // Bit 0 set means nothing is pending; the ids returned above all have it clear, and
  // updateInterrupt decides on that bit alone.
  return 1;
}

void updateInterrupt(DUART *U) {
  uint8_t id = interruptId(U);
  // The upper four bits carry the FIFO-enabled flags and are kept.
  U->UIIR = uint8_t((U->UIIR & 0xF0) | id);
  // Raised again on each call while a condition is pending, not only when the id changes.
  if (!(id & 1))
    raiseIrq(U->irqCtrl, U->interrupt);
}

// Without a time source nothing is scheduled, and the byte in txShift stays there.
void postSend(DUART *U) {
  if (U->Super.TimeSource)
    vorn_eventPostCycles(U->Super.TimeSource, U->SendEventID,
                         int64_t(U->clockDivider), voSE_Cpu);
}

void deliver(DUART *U, uint8_t Byte) {
  // With no target connected the byte is dropped, but the transmitter state moves on as if it had
  // been sent.
  if (U->tx.Obj && U->tx.Iface)
    U->tx.Iface->write(U->tx.Obj, Byte);
}

/// Loads the shift register from the FIFO or UTHR.
void loadShift(DUART *U) {
  if (fifosOn(U)) {
    U->txShift = U->txFifo.pop();
    U->ULSR &= ~LsrTxEmpty;
    if (U->txFifo.empty())
      U->ULSR |= LsrThrEmpty;
    else
      U->ULSR &= ~LsrThrEmpty;
  } else {
    U->txShift = U->UTHR;
    U->ULSR = uint8_t((U->ULSR | LsrThrEmpty) & ~LsrTxEmpty);
  }
}

void transmit(DUART *U, uint8_t V) {
  // Bypasses the shift register and the event, so both empty bits are set again before the write
  // returns.
  if (U->infiniteUartSpeed) {
    deliver(U, V);
    U->ULSR |= LsrThrEmpty | LsrTxEmpty;
    U->UDSR &= ~DsrTxReady;
    updateInterrupt(U);
    return;
  }
  if (!fifosOn(U)) {
    // A second write before the shift register takes this byte replaces it, since there is only
    // one holding register.
    U->UTHR = V;
    U->ULSR &= ~LsrThrEmpty;
    U->UDSR |= DsrTxReady;
  } else {
    U->txFifo.push(V);
    updateDmaStatus(U);
  }
  // Only an idle transmitter is started here; otherwise the byte waits for sendEvent. With the
  // FIFOs off, writing A then B loads A and schedules the event, while B stays in UTHR. The event
  // sends A, loads B and schedules itself again; the next one sends B and sets LsrTxEmpty.
  if ((U->UDSR & DsrTxReady) && !vorn_eventIsScheduled(U->SendEventID)) {
    loadShift(U);
    postSend(U);
  }
  updateDmaStatus(U);
  updateInterrupt(U);
}

void sendEvent(vorn_Event *Ev) {
  DUART *u = self(Ev->Obj);
  // Saved first, because txShift may be reloaded below before the byte is delivered.
  uint8_t out = u->txShift;
  // The event is only valid while a byte is in the shift register; otherwise it sends nothing and
  // changes no state.
  if (u->ULSR & LsrTxEmpty) {
    vorn_logError(u, "Send event triggered but shift register is empty\n\tThis "
                     "is a bug in the duart model, please report to Ostrel!");
    return;
  }
  // Either the next byte is loaded and the event posted again, or LsrTxEmpty is set and the chain
  // of events stops until transmit restarts it.
  if (fifosOn(u)) {
    if (u->txFifo.empty()) {
      u->ULSR |= LsrTxEmpty;
    } else {
      u->txShift = u->txFifo.pop();
      u->ULSR &= ~LsrTxEmpty;
      if (u->txFifo.empty())
        u->ULSR |= LsrThrEmpty;
      postSend(u);
    }
  } else if (u->ULSR & LsrThrEmpty) {
    u->ULSR |= LsrTxEmpty;
  } else {
    u->txShift = u->UTHR;
    u->ULSR = uint8_t((u->ULSR | LsrThrEmpty) & ~LsrTxEmpty);
    postSend(u);
  }
  updateDmaStatus(u);
  updateInterrupt(u);
  // Delivered last, so a target that calls back into this port finds its registers and event
  // already settled.
  deliver(u, out);
}

// Stores one incoming byte. In both modes an overrun keeps the new byte and loses the one stored
// just before it.
void receive(void *Obj, uint8_t B) {
  DUART *u = self(Obj);
  u->dataArrivedSinceLastRead = 1;
  if (B >= 0x20 && B <= 0x7E)
    vorn_logTrace(u, "receiving 0x%.2x ('%c')", B, B);
  else
    vorn_logTrace(u, "receiving 0x%.2x", B);
  if (fifosOn(u)) {
    // Tested before the push, since after it a ring that has just filled could not be told from
    // one that overflowed.
    if (u->rxFifo.full())
      u->ULSR |= LsrOverrun;
    u->rxFifo.push(B);
    u->ULSR |= LsrDataReady;
    updateDmaStatus(u);
  } else {
    u->URBR = B;
    // If the data-ready bit is still set, the previous byte was not read and has just been
    // replaced in URBR.
    if (u->ULSR & LsrDataReady)
      u->ULSR |= LsrOverrun;
    u->ULSR |= LsrDataReady;
    u->UDSR &= ~DsrRxReady;
  }
  if (!(interruptId(u) & 1))
    vorn_logTrace(u, "Raising interrupt: %u", unsigned(u->interrupt));
  updateInterrupt(u);
}

void cts(void *) {}

// Consumes a byte for bus and property reads alike. With the FIFOs on and nothing waiting, it logs
// an error and returns the value left in URBR by the last read.
uint8_t readReceiveBuffer(DUART *U, bool FromBus) {
  if (fifosOn(U)) {
    if (U->rxFifo.empty())
      vorn_logError(U, "Trying to pop from empty fifo!");
    else
      U->URBR = U->rxFifo.pop();
    updateDataReady(U);
  } else {
    U->ULSR &= ~LsrDataReady;
  }
  // A property read leaves the flag set, so with the FIFOs off the received-data condition stays
  // pending until the guest itself reads.
  if (FromBus)
    U->dataArrivedSinceLastRead = 0;
  updateDmaStatus(U);
  updateInterrupt(U);
  return U->URBR;
}

// Applies a write of the FIFO control register. 0xC7, for instance, sets the trigger level to 14,
// clears both FIFOs and turns them on; UFCR then holds just 0x01, since the clear and level bits
// are acted on and not stored.
void fifoControl(DUART *U, uint8_t V) {
  static const uint8_t levels[4] = {1, 4, 8, 14};
  U->rxTriggerLevel = levels[V >> 6];
  if (V & 0x04)
    U->txFifo.clear();
  if (V & 0x02)
    U->rxFifo.clear();
  if (V & FcrEnable) {
    U->UFCR = uint8_t(FcrEnable | (V & FcrDmaMode));
    U->UIIR |= 0xC0;
  } else {
    // Turning the FIFOs off also empties them, so old bytes do not reappear when they are turned
    // on again.
    U->txFifo.clear();
    U->rxFifo.clear();
    U->UFCR = uint8_t(V & FcrDmaMode);
    U->UIIR &= 0x3F;
  }
  updateDataReady(U);
  updateDmaStatus(U);
}

void readOnly(DUART *U, const char *Message) {
  vorn_logTargetError(U, "%s", Message);
}

void duartRead(void *Obj, vorn_MemTransaction *Mt) {
  DUART *u = self(Obj);
  // Other sizes are refused before any register is touched, so a bad access cannot consume a
  // received byte; Value keeps what it held.
  if (Mt->Size != 0) {
    vorn_logError(u, "register (offset = 0x%x) read of invalid  size (%d)",
                  unsigned(Mt->Offset), int(Mt->Size));
    return;
  }
  // While this bit is set, offsets 0 to 2 reach the divisor bytes and UAFR instead, and reading
  // offset 0 does not pop the FIFO.
  bool dlab = u->ULCR & LcrDlab;
  uint8_t v = 0;
  switch (Mt->Offset) {
  case 0:
    v = dlab ? u->UDLB : readReceiveBuffer(u, true);
    break;
  case 1:
    v = dlab ? u->UDMB : u->UIER;
    break;
  case 2:
    v = dlab ? u->UAFR : u->UIIR;
    break;
  case 3:
    v = u->ULCR;
    break;
  case 4:
    v = u->UMCR;
    break;
  case 5:
    v = u->ULSR;
    break;
  case 6:
    v = u->UMSR;
    break;
  case 7:
    v = u->USCR;
    break;
  case 0x10:
    v = u->UDSR;
    break;
  default:
    vorn_logTargetError(u, "Read of unknown DUART offset 0x%x",
                        unsigned(Mt->Offset));
    break;
  }
  Mt->Value = v;
}

void duartWrite(void *Obj, vorn_MemTransaction *Mt) {
  DUART *u = self(Obj);
  Mt->Cycles = 0;
  if (Mt->Size != 0) {
    vorn_logError(u, "register (offset = 0x%x) write of invalid size (%d)",
                  unsigned(Mt->Offset), int(Mt->Size));
    return;
  }
  // Taken from ULCR as it is before this write; a write that changes the bit affects the next
  // access.
  bool dlab = u->ULCR & LcrDlab;
  uint8_t v = uint8_t(Mt->Value);
  switch (Mt->Offset) {
  case 0:
    if (dlab)
      u->UDLB = v;
    else
      transmit(u, v);
    break;
  case 1:
    if (dlab) {
      u->UDMB = v;
    } else {
      u->UIER = v;
      // Enabling an interrupt whose condition already holds raises it at once: writing 0x02 on an
      // idle transmitter gives id 2 immediately.
      updateInterrupt(u);
    }
    break;
  case 2:
    if (!dlab) {
      fifoControl(u, v);
      break;
    }
    // The value is stored even when it asks for concurrent writes, which are only logged.
    u->UAFR = v;
    if (v & 1)
      vorn_logSimError(u, "DUART concurrent write enable is not supported.");
    break;
  case 3:
    u->ULCR = v;
    break;
  case 4:
    u->UMCR = v;
    break;
  case 5:
    readOnly(u, "Line status register (ULSR) is not writable");
    break;
  case 6:
    readOnly(u, "Modem status register (UMSR) is not writable");
    break;
  case 7:
    u->USCR = v;
    break;
  case 0x10:
    readOnly(u, "DMA status register (UDSR) is not writable");
    break;
  default:
    vorn_logTargetError(u, "Write of unknown DUART offset 0x%x",
                        unsigned(Mt->Offset));
    break;
  }
}

// Puts the registers back to an idle port. Configuration such as clock divider, interrupt number
// and FIFO size is kept, but the FIFOs are off afterwards because UFCR is cleared.
void duartReset(void *Obj, int) {
  DUART *u = self(Obj);
  u->USCR = 0;
  u->UDSR = DsrRxReady;
  u->UMSR = 0;
  u->ULSR = LsrThrEmpty | LsrTxEmpty;
  u->UMCR = u->ULCR = u->UAFR = u->UFCR = 0;
  u->UIIR = 0x01;
  u->UDMB = u->UIER = u->UDLB = u->UTHR = u->URBR = 0;
  u->rxFifo.clear();
  u->txFifo.clear();
  // A byte in the middle of being sent is lost; leaving the event scheduled would make sendEvent
  // run with an empty shift register.
  vorn_eventDeschedule(u->SendEventID);
}

void duartMapDevice(void *, uint64_t, uint64_t) {}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  DUART *u = newRecord<DUART>();
  if (!u)
    return nullptr;
  u->UDSR = DsrRxReady;
  u->ULSR = LsrThrEmpty | LsrTxEmpty;
  u->UIIR = 0x01;
  // A size of 1 matches fifoSize and makes the index mask 0, so a ring has one usable slot until a
  // larger size is set.
  u->rxFifo.size = u->txFifo.size = 1;
  u->fifoSize = 1;
  u->interrupt = 26;
  u->clockDivider = 1;
  u->SendEventID = vorn_eventPublish("duart.sendEvent", u, sendEvent);
  return &u->Super;
}

// --- Properties ------------------------------------------------------------

void fifoSizeWrite(void *Obj, vorn_Propval V, int) {
  DUART *u = self(Obj);
  uint64_t n = vorn_asUnsigned(V);
  // Only powers of two up to FifoRoom pass, because the rings index with size - 1 as a mask. 16 &
  // 15 is 0 and is accepted; 12 & 11 is 8 and is refused, keeping the old size.
  if (n == 0 || n > 32 || (n & (n - 1))) {
    vorn_logError(u, "invalid fifo size %d (valid: 1, 2, 4, 8, 16, 32)",
                  int(n));
    return;
  }
  u->fifoSize = u->rxFifo.size = u->txFifo.size = uint8_t(n);
  // Setting a size also switches the FIFOs on or off, with the matching flags in UIIR, without the
  // guest writing UFCR.
  if (n >= 2) {
    u->UFCR |= FcrEnable;
    u->UIIR |= 0xC0;
  } else {
    u->UFCR &= ~FcrEnable;
    u->UIIR &= 0x3F;
  }
}

void interruptWrite(void *Obj, vorn_Propval V, int) {
  DUART *u = self(Obj);
  uint64_t n = vorn_asUnsigned(V);
  // Accepts 0 to 30. Unlike a bad FIFO size, a bad number here replaces the old setting.
  if (n >= 31) {
    vorn_logError(u, "Interrupt %u not valid, defaulting to 2", unsigned(n));
    n = 2;
  }
  u->interrupt = uint8_t(n);
}

// Takes the two top flags from UFCR on each read, so they agree with the FIFO state whatever UIIR
// holds.
vorn_Propval uiirRead(void *Obj, int) {
  DUART *u = self(Obj);
  return vorn_unsignedPropval(
      voTY_U8, uint8_t((u->UIIR & 0x3F) | (fifosOn(u) ? 0xC0 : 0)));
}
// Reading this property takes a byte out of the FIFO, so inspecting it changes what the guest will
// receive.
vorn_Propval urbrRead(void *Obj, int) {
  return vorn_unsignedPropval(voTY_U8, readReceiveBuffer(self(Obj), false));
}
// Sends the byte like a bus write to offset 0, but without looking at the divisor latch bit.
void uthrWrite(void *Obj, vorn_Propval V, int) {
  transmit(self(Obj), uint8_t(vorn_asUnsigned(V)));
}
void ufcrWrite(void *Obj, vorn_Propval V, int) {
  fifoControl(self(Obj), uint8_t(vorn_asUnsigned(V)));
}
template <const char *Message> void readOnlyWrite(void *Obj, vorn_Propval, int) {
  vorn_logError(Obj, "%s", Message);
}
template <const char *Message> vorn_Propval writeOnlyRead(void *Obj, int) {
  vorn_logError(Obj, "%s", Message);
  return vorn_unsignedPropval(voTY_U8, 0);
}

// These are named arrays because a string literal cannot be a template argument, while an object
// with static storage can.
constexpr char DsrMessage[] = "Trying to write read only DmaStatus register";
constexpr char MsrMessage[] = "Trying to write read only ModemStatus register";
constexpr char LsrMessage[] = "Trying to write read only LineStatus register";
constexpr char IirMessage[] = "Trying to write read only InterruptId register";
constexpr char RbrMessage[] =
    "Trying to write read only ReceiverBuffer register";
constexpr char FcrMessage[] =
    "Trying to read from write only FifoControl register";
constexpr char ThrMessage[] = "read from write only TransmitterHolding register";

vorn_MemAccessIface AccessIface = {nullptr, duartRead, duartWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_SerialIface UartIface = {receive, cts};
vorn_ResetIface ResetIface = {duartReset};
vorn_DeviceIface DeviceIface = {duartReset, duartMapDevice};

#define FIELD(Name) uint32_t(offsetof(DUART, Name))

} // namespace

void init() {
  vorn_Class *cls = vorn_registerClass("DUART", create, freeRecord);
  if (!cls)
    return;
  vorn_addProperty(cls, "config.infiniteUartSpeed", int(FIELD(infiniteUartSpeed)),
                   voTY_U8, 1, nullptr, nullptr,
                   "Set to 1 to enable immediate UARTs");
  vorn_addProperty(cls, "config.clockDivider", int(FIELD(clockDivider)),
                   voTY_U32, 1, nullptr, nullptr, "Clock divider");
  vorn_addProperty(cls, "config.fifoSize", int(FIELD(fifoSize)), voTY_U8, 1,
                   fifoSizeWrite, nullptr, "UART FIFO size");
  vorn_addProperty(cls, "config.interrupt", int(FIELD(interrupt)), voTY_U8, 1,
                   interruptWrite, nullptr, "Interrupt number");

  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  struct Reg {
    const char *Name;
    uint32_t Field;
    uint32_t Offset;
    vorn_PropWriter Wr;
    vorn_PropReader Rd;
    const char *Doc;
  };
  // Registers that share an offset are listed once each with their own field, such as UDLB, UTHR
  // and URBR at 0. Their names keep them apart here, whereas on the bus the latch bit and the
  // direction of the access do.
  const Reg regs[] = {
      {"USCR", FIELD(USCR), 7, nullptr, nullptr, "DUART Scratch register"},
      {"UDSR", FIELD(UDSR), 0x10, readOnlyWrite<DsrMessage>, nullptr,
       "DUART DmaStatus register"},
      {"UMSR", FIELD(UMSR), 6, readOnlyWrite<MsrMessage>, nullptr,
       "DUART ModemStatus register."},
      {"ULSR", FIELD(ULSR), 5, readOnlyWrite<LsrMessage>, nullptr,
       "DUART LineStatus register."},
      {"UMCR", FIELD(UMCR), 4, nullptr, nullptr, "UART ModemControl register."},
      {"ULCR", FIELD(ULCR), 3, nullptr, nullptr, "UART LineControl register."},
      {"UAFR", FIELD(UAFR), 2, nullptr, nullptr,
       "UART AlternateFunction register."},
      {"UFCR", FIELD(UFCR), 2, ufcrWrite, writeOnlyRead<FcrMessage>,
       "UART FifoControl register."},
      {"UIIR", FIELD(UIIR), 2, readOnlyWrite<IirMessage>, uiirRead,
       "UART InterruptId register."},
      {"UDMB", FIELD(UDMB), 1, nullptr, nullptr,
       "UART DivisorMostSignificantByte register."},
      {"UIER", FIELD(UIER), 1, nullptr, nullptr,
       "UART InterruptEnable register."},
      {"UDLB", FIELD(UDLB), 0, nullptr, nullptr,
       "UART DivisorLeastSignificantByte register."},
      {"UTHR", FIELD(UTHR), 0, uthrWrite, writeOnlyRead<ThrMessage>,
       "UART TransmitterHolding register."},
      {"URBR", FIELD(URBR), 0, readOnlyWrite<RbrMessage>, urbrRead,
       "UART ReceiverBuffer register."},
  };
  for (const Reg &r : regs)
    vorn_addRegister(bank, r.Name, r.Field, voTY_U8, 1, r.Wr, r.Rd, r.Doc,
                     r.Offset, 0);

  vorn_addProperty(cls, "dataArrivedSinceLastRead",
                   int(FIELD(dataArrivedSinceLastRead)), voTY_U8, 1, nullptr,
                   nullptr, "A byte arrived since the last read of URBR");
  vorn_addInterfaceReference(cls, "tx", int(FIELD(tx)), "SerialIface", 1, 0,
                             nullptr, nullptr, "Transmit target");
  vorn_requireInterface(cls, "tx", "SerialIface");
  vorn_addInterfaceReference(cls, "irqCtrl", int(FIELD(irqCtrl)),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "Interrupt controller");
  vorn_requireInterface(cls, "irqCtrl", "IrqCtrlIface");
  struct FifoProp {
    const char *Name;
    uint32_t Field;
    vorn_Type Type;
    int Count;
  };
  // The ring contents and positions are plain properties with no writer to check them. A size set
  // this way bypasses fifoSizeWrite, which is the case Fifo::ring guards against.
  const FifoProp fifos[] = {
      {"rxFifo.start", FIELD(rxFifo.start), voTY_U8, 1},
      {"rxFifo.usage", FIELD(rxFifo.usage), voTY_U8, 1},
      {"rxFifo.size", FIELD(rxFifo.size), voTY_U8, 1},
      {"rxFifo.data", FIELD(rxFifo.data), voTY_U8, int(FifoRoom)},
      {"txFifo.start", FIELD(txFifo.start), voTY_U8, 1},
      {"txFifo.usage", FIELD(txFifo.usage), voTY_U8, 1},
      {"txFifo.size", FIELD(txFifo.size), voTY_U8, 1},
      {"txFifo.data", FIELD(txFifo.data), voTY_U8, int(FifoRoom)},
  };
  for (const FifoProp &f : fifos)
    vorn_addProperty(cls, f.Name, int(f.Field), f.Type, f.Count, nullptr,
                     nullptr, "");
  vorn_addProperty(cls, "txShift", int(FIELD(txShift)), voTY_U8, 1, nullptr,
                   nullptr, "Transmit shift register");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "Memory access interface");
  vorn_addInterface(cls, "UartIface", "SerialIface", &UartIface, 0,
                    "Serial port");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0,
                    "Reset interface");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0,
                    "Device interface");
  vorn_addProperty(cls, "rxTriggerLevel", int(FIELD(rxTriggerLevel)), voTY_U8,
                   1, nullptr, nullptr, "Receive FIFO trigger level");
  vorn_addPort(cls, "tx", "UartIface", "serial port");
}

} // namespace duart
} // namespace p2020
} // namespace vorn

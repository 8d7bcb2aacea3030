//===- ESPI.cpp - The SPI master controller --------------------------------===//
//
// Bytes written to the transmit FIFO go out on the SPI bus to the chip the
// command selects, with the number of bytes the command expects back; the
// slave answers into the receive FIFO and ends the command by lowering its
// alert. Transfers take no simulated time. Events follow SPIE/SPIM; the
// controller never lowers its interrupt.
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"

#include "vorn/SpiIface.h"

#include <cstddef>

namespace vorn {
namespace p2020 {
namespace espi {
namespace {

constexpr unsigned FifoRoom = 32;

// SPIE / SPIM bits.
constexpr uint32_t TxNotFull = 1u << 8;
constexpr uint32_t RxNotEmpty = 1u << 9;
constexpr uint32_t TxBelowThreshold = 1u << 11;
constexpr uint32_t RxFull = 1u << 12;
constexpr uint32_t RxAboveThreshold = 1u << 13;
constexpr uint32_t CommandDone = 1u << 14;
constexpr uint32_t TxEmpty = 1u << 15;
constexpr uint32_t TxFreeMask = 0x3Fu << 16;
constexpr uint32_t RxCountMask = 0x3Fu << 24;
constexpr uint32_t StickyEvents = 0x1Fu << 11; ///< bits 15:11

constexpr uint32_t ModeEnable = 1u << 31;
constexpr uint32_t ModeTxOnly = 1u << 27;

struct Fifo {
  uint8_t start, usage, size;
  uint8_t data[FifoRoom];

  unsigned room() const { return size <= FifoRoom ? size : FifoRoom; }
  bool empty() const { return usage == 0; }
  bool full() const { return usage >= room(); }
  void clear() { start = usage = 0; }
  void push(uint8_t B) {
    unsigned n = room();
    if (n == 0)
      return;
    if (usage < n) {
      data[(start + usage) % n] = B;
      ++usage;
    } else {
      data[(start + usage - 1) % n] = B;
    }
  }
  // The fields are properties, which a snapshot restores as they come:
  // every index is taken inside the ring.
  uint8_t pop() {
    unsigned n = room();
    if (n == 0 || usage == 0)
      return 0;
    uint8_t b = data[start % n];
    start = uint8_t((start % n + 1) % n);
    --usage;
    return b;
  }
};

struct ESPI {
  vorn_Object Super;
  vorn_IfaceRef irqCtrl;
  vorn_IfaceRef spiBus;
  uint8_t interrupt;
  uint8_t chipType;
  uint8_t commandActive;
  Fifo rxFifo, txFifo;
  uint32_t SPMODE, SPIE, SPIM, SPCOM, SPITF, SPIRF;
  uint32_t SPMODEn[4];
};

ESPI *self(void *Obj) { return static_cast<ESPI *>(Obj); }

unsigned txThreshold(const ESPI *E) { return (E->SPMODE >> 8) & 0x3F; }
unsigned rxThreshold(const ESPI *E) { return E->SPMODE & 0x3F; }
unsigned commandChip(const ESPI *E) { return E->SPCOM >> 30; }
/// The character length minus one of the command's chip select.
unsigned charLength(const ESPI *E) {
  return (E->SPMODEn[commandChip(E)] >> 16) & 0xF;
}

void raiseEvent(ESPI *E, uint32_t Bits) {
  E->SPIE |= Bits;
  if (E->SPIM & Bits)
    raiseIrq(E->irqCtrl, E->interrupt);
}

void setTxFree(ESPI *E) {
  E->SPIE = (E->SPIE & ~TxFreeMask) |
            (uint32_t(FifoRoom - E->txFifo.usage) << 16 & TxFreeMask);
}
void setRxCount(ESPI *E) {
  E->SPIE = (E->SPIE & ~RxCountMask) |
            (uint32_t(E->rxFifo.usage) << 24 & RxCountMask);
}

const SpiBusIface *bus(const ESPI *E) {
  return static_cast<const SpiBusIface *>(E->spiBus.Iface);
}

void flush(ESPI *E) {
  if (!E->commandActive)
    return;
  E->chipType = uint8_t(commandChip(E));
  if (!E->spiBus.Obj || !bus(E)) {
    vorn_logError(E, "Bus Iface is not set");
    return;
  }
  // The ring is read from its first entry: the FIFO is emptied at every
  // flush, so it never wraps between two flushes.
  uint32_t skip = (E->SPCOM >> 16) & 0xFF;
  uint32_t receive = (E->SPCOM & 0xFFFF) - skip + 1;
  bus(E)->sendToSlave(E->spiBus.Obj, E->txFifo.data + E->txFifo.start,
                      E->txFifo.usage, skip, E->chipType, receive);
  E->txFifo.clear();
  raiseEvent(E, TxEmpty);
  raiseEvent(E, TxNotFull);
  if (txThreshold(E) > 0)
    raiseEvent(E, TxBelowThreshold);
  setTxFree(E);
}

uint8_t reverse8(uint8_t B) {
  B = uint8_t((B & 0xF0) >> 4 | (B & 0x0F) << 4);
  B = uint8_t((B & 0xCC) >> 2 | (B & 0x33) << 2);
  return uint8_t((B & 0xAA) >> 1 | (B & 0x55) << 1);
}
/// Characters of L + 1 (9 to 16) bits, two per write, the upper half
/// first, each as two bytes. Most significant bit first (SPMODEn bit 29):
/// the character's high byte, then its low byte. Least significant bit
/// first: the low byte bit-reversed goes first, then the high part
/// bit-reversed (its first bit on the wire in bit 7).
void pushWide(ESPI *E, uint32_t V, unsigned L) {
  bool msbFirst = E->SPMODEn[commandChip(E)] & (1u << 29);
  uint32_t mask = (1u << (L + 1)) - 1;
  for (uint32_t c : {V >> 16 & mask, V & mask}) {
    uint8_t first = msbFirst ? uint8_t(c >> 8) : reverse8(uint8_t(c));
    uint8_t second = msbFirst ? uint8_t(c) : reverse8(uint8_t(c >> 8));
    for (uint8_t b : {first, second}) {
      if (E->txFifo.full())
        return;
      E->txFifo.push(b);
    }
  }
}

/// The receive side of pushWide: up to two characters (four bytes), the
/// first in the upper half.
uint32_t popWide(ESPI *E, unsigned L) {
  bool msbFirst = E->SPMODEn[commandChip(E)] & (1u << 29);
  uint32_t mask = (1u << (L + 1)) - 1, v = 0;
  for (unsigned n = 0; n < 2 && !E->rxFifo.empty(); ++n) {
    uint8_t first = E->rxFifo.pop();
    uint8_t second = E->rxFifo.empty() ? 0 : E->rxFifo.pop();
    uint32_t c = msbFirst ? uint32_t(first) << 8 | second
                          : uint32_t(reverse8(first)) |
                                uint32_t(reverse8(second)) << 8;
    v = v << 16 | (c & mask);
  }
  return v;
}

void writeSpitf(ESPI *E, uint32_t V) {
  E->SPITF = V;
  if (E->txFifo.full()) {
    vorn_logError(E, "Can not add to full fifo");
    return;
  }
  unsigned l = charLength(E);
  if (l <= 2) {
    vorn_logError(E, "Wrong character length = %d", int(l + 1));
    return;
  }
  if (l <= 7) {
    for (int shift = 24; shift >= 0 && !E->txFifo.full(); shift -= 8)
      E->txFifo.push(uint8_t(V >> shift));
  } else {
    pushWide(E, V, l);
  }
  E->SPIE &= ~TxEmpty;
  if (E->txFifo.usage < txThreshold(E))
    raiseEvent(E, TxBelowThreshold);
  else
    E->SPIE &= ~TxBelowThreshold;
  if (!E->txFifo.full())
    raiseEvent(E, TxNotFull);
  else
    E->SPIE &= ~TxNotFull;
  setTxFree(E);
  if (E->SPMODE & ModeEnable)
    flush(E);
}

void writeSpcom(ESPI *E, uint32_t V) {
  if (E->commandActive) {
    vorn_logDebugFunc(
        E, "Can not write a new command till the previous one is not finished");
    return;
  }
  E->SPCOM = V;
  if (!(E->SPMODE & ModeEnable)) {
    vorn_logDebugFunc(E, "eSPI is disabled");
    return;
  }
  E->chipType = uint8_t(V >> 30);
  E->commandActive = 1;
  E->SPIE &= ~CommandDone;
  if (!E->spiBus.Obj || !bus(E)) {
    vorn_logError(E, "Device interface is not set correctly");
    return;
  }
  bus(E)->raiseAlert(E->spiBus.Obj, E->chipType);
  flush(E);
}

void writeSpmode(ESPI *E, uint32_t V) {
  E->SPMODE = V;
  if (E->txFifo.usage < txThreshold(E))
    raiseEvent(E, TxBelowThreshold);
  if (E->rxFifo.usage > rxThreshold(E))
    raiseEvent(E, RxAboveThreshold);
}

uint32_t readSpirf(ESPI *E) {
  E->SPIE &= ~RxFull;
  if (E->rxFifo.empty()) {
    vorn_logError(E, "Can not read from empty fifo");
    return E->SPIRF;
  }
  unsigned l = charLength(E);
  uint32_t v = 0;
  if (l <= 2) {
    vorn_logError(E, "Wrong character length = %d", int(l + 1));
  } else if (l <= 7) {
    unsigned n = E->rxFifo.usage < 4 ? E->rxFifo.usage : 4;
    for (unsigned i = 0; i < n; ++i)
      v = v << 8 | uint32_t(uint8_t(E->rxFifo.pop() << (7 - l)));
  } else {
    v = popWide(E, l);
  }
  setRxCount(E);
  if (E->rxFifo.empty())
    E->SPIE &= ~RxNotEmpty;
  E->SPIRF = v;
  return v;
}

bool decode(ESPI *E, uint64_t Offset) {
  if (Offset % 4 == 0 && Offset <= 0x2C && (Offset < 0x18 || Offset >= 0x20))
    return true;
  vorn_logError(E, "Invalid address 0x%x, the mapping is incorrect",
                unsigned(Offset));
  return false;
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  ESPI *e = self(Obj);
  Mt->Cycles = 0;
  Mt->Value = 0;
  if (!decode(e, Mt->Offset))
    return;
  switch (Mt->Offset) {
  case 0x00: Mt->Value = e->SPMODE; break;
  case 0x04: Mt->Value = e->SPIE; break;
  case 0x08: Mt->Value = e->SPIM; break;
  case 0x0C:
  case 0x10:
    vorn_logWarning(e, "Read from write only register");
    break;
  case 0x14: Mt->Value = readSpirf(e); break;
  default: Mt->Value = e->SPMODEn[(Mt->Offset - 0x20) / 4]; break;
  }
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  ESPI *e = self(Obj);
  Mt->Cycles = 0;
  if (!decode(e, Mt->Offset))
    return;
  uint32_t v = uint32_t(Mt->Value);
  switch (Mt->Offset) {
  case 0x00: writeSpmode(e, v); break;
  case 0x04: e->SPIE &= ~(v & ~StickyEvents); break;
  case 0x08: e->SPIM = v; break;
  case 0x0C: writeSpcom(e, v); break;
  case 0x10: writeSpitf(e, v); break;
  case 0x14: vorn_logWarning(e, "Write to read only register"); break;
  default: e->SPMODEn[(Mt->Offset - 0x20) / 4] = v; break;
  }
}

void spiMasterInSlaveOut(void *Obj, const uint8_t *Data, uint32_t Length) {
  ESPI *e = self(Obj);
  if (e->SPMODE & ModeTxOnly) {
    vorn_logDebugFunc(e, "Receiving data in transmit-only mode");
    return;
  }
  if (Length == 0) {
    vorn_logDebugFunc(e, "Message is empty");
    return;
  }
  if (!e->commandActive) {
    vorn_logWarning(e, "Receiving data but CS was not raised");
    return;
  }
  if (e->rxFifo.full()) {
    vorn_logWarning(e, "Can not receive data cause Rx fifo is full");
    raiseEvent(e, RxFull);
    return;
  }
  if (Length + e->rxFifo.usage >= e->rxFifo.room())
    vorn_logWarning(e, "Some information will be lost cause received data "
                       "size is bigger then maximum fifo size");
  for (uint32_t i = 0; i < Length && !e->rxFifo.full(); ++i) {
    e->rxFifo.push(Data[i]);
    setRxCount(e);
    e->SPIE |= RxNotEmpty;
    if (e->rxFifo.usage > rxThreshold(e))
      raiseEvent(e, RxAboveThreshold);
    if (e->rxFifo.full())
      raiseEvent(e, RxFull);
  }
}

void raiseAlert(void *, uint8_t) {}

void lowerAlert(void *Obj, uint8_t Chip) {
  ESPI *e = self(Obj);
  if (Chip != e->chipType) {
    vorn_logError(e,
                  "Received lower alert signal from a wrong device with chip "
                  "%d, while current communication is with %d",
                  int(Chip), int(e->chipType));
    return;
  }
  e->commandActive = 0;
  raiseEvent(e, CommandDone);
}

void reset(void *Obj, int) {
  ESPI *e = self(Obj);
  e->SPMODE = 0x0000100F;
  e->SPIE = 0x00200000;
  e->SPIM = e->SPCOM = e->SPITF = e->SPIRF = 0;
  for (uint32_t &m : e->SPMODEn)
    m = 0x00100000;
  e->commandActive = 0;
  e->rxFifo.clear();
  e->txFifo.clear();
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  ESPI *e = newRecord<ESPI>();
  if (!e)
    return nullptr;
  e->interrupt = 43;
  e->rxFifo.size = e->txFifo.size = FifoRoom;
  reset(e, 0);
  return &e->Super;
}

const vorn_MemAccessCapabilities Capabilities = {0x0FF0, 0, voMK_MMIO,
                                                 voME_BigEndian};
const vorn_MemAccessCapabilities *capabilities(void *) {
  return &Capabilities;
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite,    nullptr,
                                   nullptr, capabilities, nullptr};
SpiMasterDeviceIface MasterIface = {spiMasterInSlaveOut, raiseAlert,
                                    lowerAlert};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

#define FIELD(Name) offsetof(ESPI, Name)

} // namespace

void init() {
  vorn_Class *cls = vorn_registerClass("eSPI", create, freeRecord);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "irqCtrl", int(FIELD(irqCtrl)),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "Interrupt controller");
  vorn_requireInterface(cls, "irqCtrl", "IrqCtrlIface");
  vorn_addInterfaceReference(cls, "spiBus", int(FIELD(spiBus)),
                             "vorn::SpiBusIface", 1, 0, nullptr, nullptr,
                             "Spi bus");
  vorn_requireInterface(cls, "spiBus", "vorn::SpiBusIface");
  vorn_addProperty(cls, "config.interrupt", int(FIELD(interrupt)), voTY_U8, 1,
                   nullptr, nullptr, "eSPI IRQ number");
  vorn_addProperty(cls, "chipType", int(FIELD(chipType)), voTY_U8, 1, nullptr,
                   nullptr, "Chip type");
  struct FifoProp {
    const char *Name;
    size_t Field;
    int Count;
  };
  const FifoProp fifos[] = {
      {"rxFifo.start", FIELD(rxFifo.start), 1},
      {"rxFifo.usage", FIELD(rxFifo.usage), 1},
      {"rxFifo.size", FIELD(rxFifo.size), 1},
      {"rxFifo.data", FIELD(rxFifo.data), int(FifoRoom)},
      {"txFifo.start", FIELD(txFifo.start), 1},
      {"txFifo.usage", FIELD(txFifo.usage), 1},
      {"txFifo.size", FIELD(txFifo.size), 1},
      {"txFifo.data", FIELD(txFifo.data), int(FifoRoom)},
  };
  for (const FifoProp &f : fifos)
    vorn_addProperty(cls, f.Name, int(f.Field), voTY_U8, f.Count, nullptr,
                     nullptr, "");

  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  struct Reg {
    const char *Name;
    size_t Field;
    uint32_t Offset;
    vorn_PropWriter Wr;
    vorn_PropReader Rd;
    const char *Doc;
  };
  const Reg regs[] = {
      {"SPMODE", FIELD(SPMODE), 0x00, busWriter<memWrite, 0x00>,
       busReader<memRead, 0x00>, "eSPI mode register"},
      {"SPIE", FIELD(SPIE), 0x04, busWriter<memWrite, 0x04>,
       busReader<memRead, 0x04>, "eSPI event register"},
      {"SPIM", FIELD(SPIM), 0x08, nullptr, nullptr, "eSPI mask register"},
      {"SPCOM", FIELD(SPCOM), 0x0C, busWriter<memWrite, 0x0C>,
       busReader<memRead, 0x0C>, "eSPI command register"},
      {"SPITF", FIELD(SPITF), 0x10, busWriter<memWrite, 0x10>,
       busReader<memRead, 0x10>, "eSPI transmit FIFO access register"},
      {"SPIRF", FIELD(SPIRF), 0x14, busWriter<memWrite, 0x14>,
       busReader<memRead, 0x14>, "eSPI receive FIFO access register"},
      {"SPMODE0", FIELD(SPMODEn[0]), 0x20, nullptr, nullptr,
       "eSPI CS0 mode register"},
      {"SPMODE1", FIELD(SPMODEn[1]), 0x24, nullptr, nullptr,
       "eSPI CS1 mode register"},
      {"SPMODE2", FIELD(SPMODEn[2]), 0x28, nullptr, nullptr,
       "eSPI CS2 mode register"},
      {"SPMODE3", FIELD(SPMODEn[3]), 0x2C, nullptr, nullptr,
       "eSPI CS3 mode register"},
  };
  for (const Reg &r : regs)
    vorn_addRegister(bank, r.Name, uint32_t(r.Field), voTY_U32, 1, r.Wr, r.Rd,
                     r.Doc, r.Offset, 0);

  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "");
  vorn_addInterface(cls, "MasterDeviceIface", "vorn::SpiMasterDeviceIface",
                    &MasterIface, 0, "Communication interface.");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0,
                    "Reset Interface");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0,
                    "Device Interface");
}

} // namespace espi
} // namespace p2020
} // namespace vorn

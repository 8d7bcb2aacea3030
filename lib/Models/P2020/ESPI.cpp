//===- ESPI.cpp - The eSPI master controller --------------------------------===//
//
// Bytes written to SPITF collect in a 32-byte transmit FIFO and go to the
// SPI bus, with the chip select and the expected answer length of SPCOM,
// whenever the FIFO is flushed during a command. The slave's answer fills
// the receive FIFO; the slave ends the command by lowering its alert.
// Transfers take no simulated time.
//
// Characters of 9 to 16 bits travel as two bytes each, two characters per
// SPITF write (upper half first): high byte first when SPMODEn bit 29
// (reverse order: most significant bit first) is set, low byte first
// otherwise. SPIRF reads assemble the characters back the same way.
//
//===----------------------------------------------------------------------===//

#include "ESPI.h"
#include "P2020Device.h"

#include "vorn/SpiIface.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace vorn {
namespace p2020 {
namespace espi {
namespace {

constexpr uint32_t FifoCapacity = 32;

struct Fifo {
  uint32_t Start, Usage, Size;
  uint8_t Data[FifoCapacity];

  uint32_t size() const { return std::min(std::max(Size, 1u), FifoCapacity); }
  bool full() const { return Usage >= size(); }
  bool empty() const { return Usage == 0; }
  /// A push onto a full ring overwrites its newest entry.
  void push(uint8_t B) {
    uint32_t n = size();
    if (Usage < n)
      Data[(Start + Usage++) % n] = B;
    else
      Data[(Start + n - 1) % n] = B;
  }
  uint8_t pop() {
    uint32_t n = size();
    uint8_t b = Data[Start % n];
    Start = (Start + 1) % n;
    --Usage;
    return b;
  }
  void clear() { Start = Usage = 0; }
};

struct ESPI {
  vorn_Object Super;
  vorn_IfaceRef irqCtrl;
  vorn_IfaceRef spiBus;
  uint8_t interrupt;
  uint8_t chipType;
  uint8_t Active;
  Fifo rxFifo, txFifo;
  uint32_t SPMODE, SPIE, SPIM, SPCOM, SPITF, SPIRF, SPMODEn[4];
};

ESPI *self(void *Obj) { return static_cast<ESPI *>(Obj); }

// SPIE and SPIM bits.
constexpr uint32_t TxNotFull = 1u << 8;
constexpr uint32_t RxNotEmpty = 1u << 9;
constexpr uint32_t TxBelowThreshold = 1u << 11;
constexpr uint32_t RxFull = 1u << 12;
constexpr uint32_t RxAboveThreshold = 1u << 13;
constexpr uint32_t CommandDone = 1u << 14;
constexpr uint32_t TxEmpty = 1u << 15;
constexpr uint32_t TxFreeMask = 0x3Fu << 16;
constexpr uint32_t RxCountMask = 0x3Fu << 24;

constexpr uint32_t ModeEnable = 1u << 31;
constexpr uint32_t ModeTransmitOnly = 1u << 27;

uint32_t txThreshold(const ESPI *S) { return (S->SPMODE >> 8) & 0x3F; }
uint32_t rxThreshold(const ESPI *S) { return S->SPMODE & 0x3F; }
unsigned currentChip(const ESPI *S) { return S->SPCOM >> 30; }
unsigned characterLength(const ESPI *S) {
  return (S->SPMODEn[currentChip(S)] >> 16) & 0xF;
}
bool msbFirst(const ESPI *S) {
  return S->SPMODEn[currentChip(S)] & (1u << 29);
}

void raise(ESPI *S, uint32_t Bit) {
  S->SPIE |= Bit;
  if (S->SPIM & Bit)
    raiseIrq(S->irqCtrl, S->interrupt);
}

void setField(uint32_t &Reg, uint32_t Mask, unsigned Shift, uint32_t V) {
  Reg = (Reg & ~Mask) | ((V << Shift) & Mask);
}

const vorn::SpiBusIface *bus(const ESPI *S) {
  return S->spiBus.Obj ? static_cast<const vorn::SpiBusIface *>(S->spiBus.Iface)
                       : nullptr;
}

void flush(ESPI *S) {
  if (!S->Active)
    return;
  uint8_t cs = uint8_t(currentChip(S));
  S->chipType = cs;
  const vorn::SpiBusIface *b = bus(S);
  if (!b || !b->sendToSlave) {
    vorn_logError(S, "Bus Iface is not set");
    return;
  }
  uint8_t bytes[FifoCapacity];
  uint32_t n = S->txFifo.Usage;
  for (uint32_t i = 0; i < n; ++i)
    bytes[i] = S->txFifo.Data[(S->txFifo.Start + i) % S->txFifo.size()];
  uint32_t skip = (S->SPCOM >> 16) & 0xFF;
  uint32_t expected = (S->SPCOM & 0xFFFF) - skip + 1;
  S->txFifo.clear();
  b->sendToSlave(S->spiBus.Obj, bytes, n, skip, cs, expected);
  raise(S, TxEmpty);
  raise(S, TxNotFull);
  if (txThreshold(S) > 0)
    raise(S, TxBelowThreshold);
  setField(S->SPIE, TxFreeMask, 16, FifoCapacity);
}

void writeSpmode(ESPI *S, uint32_t V) {
  S->SPMODE = V;
  if (S->txFifo.Usage < txThreshold(S))
    raise(S, TxBelowThreshold);
  if (S->rxFifo.Usage > rxThreshold(S))
    raise(S, RxAboveThreshold);
}

void writeSpie(ESPI *S, uint32_t V) { S->SPIE &= ~(V & ~0x0000F800u); }

void writeSpcom(ESPI *S, uint32_t V) {
  if (S->Active) {
    vorn_logDebugFunc(S, "Can not write a new command till the previous one "
                         "is not finished");
    return;
  }
  S->SPCOM = V;
  if (!(S->SPMODE & ModeEnable)) {
    vorn_logDebugFunc(S, "eSPI is disabled");
    return;
  }
  S->chipType = uint8_t(V >> 30);
  S->Active = 1;
  S->SPIE &= ~CommandDone;
  const vorn::SpiBusIface *b = bus(S);
  if (!b) {
    vorn_logError(S, "Device interface is not set correctly");
    return;
  }
  if (b->raiseAlert)
    b->raiseAlert(S->spiBus.Obj, S->chipType);
  flush(S);
}

void pushCharacter(ESPI *S, uint32_t C) {
  uint8_t hi = uint8_t(C >> 8), lo = uint8_t(C);
  bool msb = msbFirst(S);
  for (uint8_t b : {msb ? hi : lo, msb ? lo : hi})
    if (!S->txFifo.full())
      S->txFifo.push(b);
}

void writeSpitf(ESPI *S, uint32_t V) {
  S->SPITF = V;
  if (S->txFifo.full()) {
    vorn_logError(S, "Can not add to full fifo");
    return;
  }
  unsigned l = characterLength(S);
  if (l <= 2) {
    vorn_logError(S, "Wrong character length = %d", int(l + 1));
    return;
  }
  if (l <= 7) {
    for (int shift = 24; shift >= 0 && !S->txFifo.full(); shift -= 8)
      S->txFifo.push(uint8_t(V >> shift));
  } else {
    uint32_t mask = (1u << (l + 1)) - 1;
    pushCharacter(S, (V >> 16) & mask);
    pushCharacter(S, V & mask);
  }
  S->SPIE &= ~TxEmpty;
  if (S->txFifo.Usage < txThreshold(S))
    raise(S, TxBelowThreshold);
  else
    S->SPIE &= ~TxBelowThreshold;
  if (!S->txFifo.full())
    raise(S, TxNotFull);
  else
    S->SPIE &= ~TxNotFull;
  setField(S->SPIE, TxFreeMask, 16, FifoCapacity - S->txFifo.Usage);
  if (S->SPMODE & ModeEnable)
    flush(S);
}

uint32_t readSpirf(ESPI *S) {
  S->SPIE &= ~RxFull;
  if (S->rxFifo.empty()) {
    vorn_logError(S, "Can not read from empty fifo");
    return S->SPIRF;
  }
  unsigned l = characterLength(S);
  uint32_t v = 0;
  if (l <= 2) {
    vorn_logError(S, "Wrong character length = %d", int(l + 1));
  } else if (l <= 7) {
    uint32_t n = std::min<uint32_t>(S->rxFifo.Usage, 4);
    for (uint32_t i = 0; i < n; ++i)
      v = (v << 8) | (uint32_t(S->rxFifo.pop()) << (7 - l) & 0xFF);
  } else {
    uint32_t mask = (1u << (l + 1)) - 1;
    bool msb = msbFirst(S);
    for (int c = 0; c < 2 && !S->rxFifo.empty(); ++c) {
      uint32_t first = S->rxFifo.pop();
      uint32_t second = S->rxFifo.empty() ? 0 : S->rxFifo.pop();
      uint32_t ch = msb ? (first << 8 | second) : (second << 8 | first);
      v = (v << 16) | (ch & mask);
    }
  }
  setField(S->SPIE, RxCountMask, 24, S->rxFifo.Usage);
  if (S->rxFifo.empty())
    S->SPIE &= ~RxNotEmpty;
  S->SPIRF = v;
  return v;
}

// --- Master interface ---------------------------------------------------

void fromSlave(void *Obj, const uint8_t *Data, uint32_t Length) {
  ESPI *s = self(Obj);
  if (s->SPMODE & ModeTransmitOnly) {
    vorn_logDebugFunc(s, "Receiving data in transmit-only mode");
    return;
  }
  if (Length == 0 || !Data) {
    vorn_logDebugFunc(s, "Message is empty");
    return;
  }
  if (!s->Active) {
    vorn_logWarning(s, "Receiving data but CS was not raised");
    return;
  }
  if (s->rxFifo.full()) {
    vorn_logWarning(s, "Can not receive data cause Rx fifo is full");
    raise(s, RxFull);
    return;
  }
  if (Length + s->rxFifo.Usage >= s->rxFifo.size())
    vorn_logWarning(s, "Some information will be lost cause received data "
                       "size is bigger then maximum fifo size");
  for (uint32_t i = 0; i < Length && !s->rxFifo.full(); ++i) {
    s->rxFifo.push(Data[i]);
    setField(s->SPIE, RxCountMask, 24, s->rxFifo.Usage);
    s->SPIE |= RxNotEmpty;
    if (s->rxFifo.Usage > rxThreshold(s))
      raise(s, RxAboveThreshold);
    if (s->rxFifo.full())
      raise(s, RxFull);
  }
}

void alertRaised(void *, uint8_t) {}

void alertLowered(void *Obj, uint8_t Cs) {
  ESPI *s = self(Obj);
  if (Cs != s->chipType) {
    vorn_logError(s,
                  "Received lower alert signal from a wrong device with chip "
                  "%d, while current communication is with %d",
                  int(Cs), int(s->chipType));
    return;
  }
  s->Active = 0;
  raise(s, CommandDone);
}

// --- Register block -----------------------------------------------------

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  ESPI *s = self(Obj);
  uint64_t off = Mt->Offset;
  switch (off) {
  case 0x00: Mt->Value = s->SPMODE; return;
  case 0x04: Mt->Value = s->SPIE; return;
  case 0x08: Mt->Value = s->SPIM; return;
  case 0x0C:
  case 0x10:
    vorn_logWarning(s, "Read from write only register");
    Mt->Value = 0;
    return;
  case 0x14: Mt->Value = readSpirf(s); return;
  case 0x20:
  case 0x24:
  case 0x28:
  case 0x2C:
    Mt->Value = s->SPMODEn[(off - 0x20) / 4];
    return;
  default:
    vorn_logError(s, "Invalid address 0x%x, the mapping is incorrect",
                  unsigned(off));
    Mt->Value = 0;
  }
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  ESPI *s = self(Obj);
  uint32_t v = uint32_t(Mt->Value);
  uint64_t off = Mt->Offset;
  switch (off) {
  case 0x00: writeSpmode(s, v); return;
  case 0x04: writeSpie(s, v); return;
  case 0x08: s->SPIM = v; return;
  case 0x0C: writeSpcom(s, v); return;
  case 0x10: writeSpitf(s, v); return;
  case 0x14: vorn_logWarning(s, "Write to read only register"); return;
  case 0x20:
  case 0x24:
  case 0x28:
  case 0x2C:
    s->SPMODEn[(off - 0x20) / 4] = v;
    return;
  default:
    vorn_logError(s, "Invalid address 0x%x, the mapping is incorrect",
                  unsigned(off));
  }
}

const vorn_MemAccessCapabilities *capabilities(void *) {
  static const vorn_MemAccessCapabilities caps = [] {
    vorn_MemAccessCapabilities c = {};
    c.TransactionBaseSizes = 0x0FF0;
    c.Kind = voMK_MMIO;
    c.Endianness = voME_BigEndian;
    return c;
  }();
  return &caps;
}

void reset(void *Obj, int) {
  ESPI *s = self(Obj);
  s->SPMODE = 0x0000100F;
  s->SPIE = 0x00200000;
  s->SPIM = s->SPCOM = s->SPITF = s->SPIRF = 0;
  for (uint32_t &m : s->SPMODEn)
    m = 0x00100000;
  s->Active = 0;
  s->rxFifo.clear();
  s->txFifo.clear();
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  ESPI *s = newRecord<ESPI>();
  if (!s)
    return nullptr;
  s->interrupt = 43;
  s->rxFifo.Size = s->txFifo.Size = FifoCapacity;
  reset(s, 0);
  return &s->Super;
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, capabilities, nullptr};
vorn::SpiMasterDeviceIface MasterIface = {fromSlave, alertRaised,
                                          alertLowered};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

#define FIELD(Name) offsetof(ESPI, Name)

void addFifo(vorn_Class *Cls, const char *Prefix, size_t Field) {
  std::string p = Prefix;
  vorn_addProperty(Cls, (p + ".start").c_str(),
                   int(Field + offsetof(Fifo, Start)), voTY_U32, 1, nullptr,
                   nullptr, "FIFO start");
  vorn_addProperty(Cls, (p + ".usage").c_str(),
                   int(Field + offsetof(Fifo, Usage)), voTY_U32, 1, nullptr,
                   nullptr, "FIFO usage");
  vorn_addProperty(Cls, (p + ".size").c_str(),
                   int(Field + offsetof(Fifo, Size)), voTY_U32, 1, nullptr,
                   nullptr, "FIFO size");
  vorn_addProperty(Cls, (p + ".data").c_str(),
                   int(Field + offsetof(Fifo, Data)), voTY_U8,
                   int(FifoCapacity), nullptr, nullptr, "FIFO data");
}

} // namespace

void init() {
  vorn_Class *cls = vorn_registerClass("eSPI", create, freeRecord);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "irqCtrl", int(FIELD(irqCtrl)),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "Interrupt controller");
  vorn_addInterfaceReference(cls, "spiBus", int(FIELD(spiBus)),
                             "vorn::SpiBusIface", 1, 0, nullptr, nullptr,
                             "Spi bus");
  vorn_addProperty(cls, "config.interrupt", int(FIELD(interrupt)), voTY_U8, 1,
                   nullptr, nullptr, "eSPI IRQ number");
  vorn_addProperty(cls, "chipType", int(FIELD(chipType)), voTY_U8, 1, nullptr,
                   nullptr, "Chip type");
  addFifo(cls, "rxFifo", FIELD(rxFifo));
  addFifo(cls, "txFifo", FIELD(txFifo));
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  vorn_addRegister(bank, "SPMODE", uint32_t(FIELD(SPMODE)), voTY_U32, 1,
                   busWriter<memWrite, 0x00>, busReader<memRead, 0x00>,
                   "eSPI mode register", 0x00, 4);
  vorn_addRegister(bank, "SPIE", uint32_t(FIELD(SPIE)), voTY_U32, 1,
                   busWriter<memWrite, 0x04>, busReader<memRead, 0x04>,
                   "eSPI event register", 0x04, 4);
  vorn_addRegister(bank, "SPIM", uint32_t(FIELD(SPIM)), voTY_U32, 1, nullptr,
                   nullptr, "eSPI mask register", 0x08, 4);
  vorn_addRegister(bank, "SPCOM", uint32_t(FIELD(SPCOM)), voTY_U32, 1,
                   busWriter<memWrite, 0x0C>, busReader<memRead, 0x0C>,
                   "eSPI command register", 0x0C, 4);
  vorn_addRegister(bank, "SPITF", uint32_t(FIELD(SPITF)), voTY_U32, 1,
                   busWriter<memWrite, 0x10>, busReader<memRead, 0x10>,
                   "eSPI transmit FIFO access register", 0x10, 4);
  vorn_addRegister(bank, "SPIRF", uint32_t(FIELD(SPIRF)), voTY_U32, 1,
                   busWriter<memWrite, 0x14>, busReader<memRead, 0x14>,
                   "eSPI receive FIFO access register", 0x14, 4);
  const char *modeDocs[4] = {"eSPI CS0 mode register", "eSPI CS1 mode register",
                             "eSPI CS2 mode register",
                             "eSPI CS3 mode register"};
  const char *modeNames[4] = {"SPMODE0", "SPMODE1", "SPMODE2", "SPMODE3"};
  for (unsigned n = 0; n < 4; ++n)
    vorn_addRegister(bank, modeNames[n],
                     uint32_t(FIELD(SPMODEn) + 4 * n), voTY_U32, 1, nullptr,
                     nullptr, modeDocs[n], 0x20 + 4 * n, 4);
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "Memory access interface");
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

//===- CanOc.cpp - CAN_OC controller registers, modes and reset -----------===//
//
// The registers are declared once, as the accessors of the register view
// (Registers below): each register's reader and writer carries its rules
// (writable only in reset mode, reading 0xFF while in reset mode, ...).
// The bus window is decoded per mode by a 32-entry table of slots; a slot
// names the accessor of the register it reaches and the bus offset of that
// register's element 0, and only the slots whose bus behaviour differs from
// the register view (the receive and acceptance windows, the BasicCAN
// reset-mode-only writes) have handlers of their own.
//
// Registers are bytes; only one-byte bus accesses are served.
//
//===----------------------------------------------------------------------===//

#include "CanOc.h"
#include "GrlibDevice.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Registers.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace vorn {
namespace canoc {
namespace {

using ReadFn = uint8_t (*)(CanOc &, unsigned Index);
using WriteFn = void (*)(CanOc &, unsigned Index, uint8_t Value);

#define FIELD(Name) VORN_OFFSETOF(CanOc, Name)

uint8_t &byteAt(CanOc &C, int Storage, unsigned Index) {
  return reinterpret_cast<uint8_t *>(&C)[Storage + int(Index)];
}

// --- Accessors of the register view ------------------------------------

/// Entering reset mode: the FIFO emptied, the transmitter stopped and the
/// frame registers cleared; filters, bus timing and the limits are kept.
void softReset(CanOc &C) {
  C.Fifo.Start = C.Fifo.Usage = 0;
  std::memset(C.Fifo.Data, 0, sizeof C.Fifo.Data);
  C.Basiccan.Ctrl = 0x21;
  C.Status = 0x0C;
  C.Interrupt = C.pelican() ? 0x00 : 0xE0;
  C.Pelican.Mode = ModeReset;
  C.Pelican.ArbLostCapture = 0;
  C.Pelican.ErrCodeCapture = 0;
  std::memset(C.TxData, 0, sizeof C.TxData);
  std::memset(C.Basiccan.TxId, 0, sizeof C.Basiccan.TxId);
  C.Pelican.RxMsgCounter = 0;
  C.Pelican.TxFi = 0;
  std::memset(C.Pelican.TxId, 0, sizeof C.Pelican.TxId);
  cancelTransmission(C);
}

void writeControl(CanOc &C, unsigned, uint8_t V) {
  if (V & CtrlReset) {
    if (!C.inResetMode())
      softReset(C);
  } else {
    C.Pelican.Mode &= uint8_t(~ModeReset);
  }
  C.Basiccan.Ctrl = V & (CtrlReset | CtrlRxIe | CtrlTxIe | CtrlOverrunIe);
}

void writeMode(CanOc &C, unsigned, uint8_t V) {
  if ((V & ModeReset) && !C.inResetMode())
    softReset(C);
  C.Pelican.Mode = V;
}

uint8_t readZero(CanOc &, unsigned) { return 0; }
void writeCommandRegister(CanOc &C, unsigned, uint8_t V) { writeCommand(C, V); }
void ignore(CanOc &, unsigned, uint8_t) {}

uint8_t readInterrupt(CanOc &C, unsigned) {
  uint8_t value =
      C.pelican() ? C.Interrupt : uint8_t((C.Interrupt & 0x0F) | 0xE0);
  C.Interrupt &= IntRx;
  return value;
}

/// A register written only in reset mode; a write in operating mode logs
/// Warning and is dropped.
template <int Storage, const char *Warning>
void writeInResetMode(CanOc &C, unsigned Index, uint8_t V) {
  if (C.inResetMode())
    byteAt(C, Storage, Index) = V;
  else
    vorn_logWarning(&C, "%s", Warning);
}

/// A frame register: written in operating mode only.
template <int Storage>
void writeInOperatingMode(CanOc &C, unsigned Index, uint8_t V) {
  if (!C.inResetMode())
    byteAt(C, Storage, Index) = V;
}

uint8_t readBasicTxId(CanOc &C, unsigned Index) {
  return C.inResetMode() ? 0xFF : C.Basiccan.TxId[Index];
}
uint8_t readTxData(CanOc &C, unsigned Index) {
  if (C.inResetMode())
    return C.pelican() ? 0x00 : 0xFF;
  return C.TxData[Index];
}

constexpr char ClockDividerWarning[] = "wrote clock divider outside reset mode";
constexpr char BusTimingWarning[] = "wrote bus timing reg outside reset mode";
constexpr char ArbLostWarning[] =
    "wrote arbitration lost capture reg outside reset mode";
constexpr char ErrWarnLimitWarning[] =
    "wrote err warn limit reg outside reset mode";
constexpr char RxErrWarning[] = "wrote rx err counter reg outside reset mode";
constexpr char TxErrWarning[] = "wrote tx err counter reg outside reset mode";

struct ByteRegister {
  const char *Name;
  const char *Doc;
  const char *Bank;
  unsigned Count;
  unsigned Offset; ///< bus offset of element 0 in its bank's mode
  int Storage;
  ReadFn Read;   ///< null: the stored value
  WriteFn Write; ///< null: stored as written
};

enum RegisterIndex {
  RegBasicCtrl,
  RegBasicAcceptCode,
  RegBasicAcceptMask,
  RegBasicTxId,
  RegMode,
  RegInterruptEnable,
  RegArbLost,
  RegErrCode,
  RegErrWarnLimit,
  RegRxErr,
  RegTxErr,
  RegAcceptCode,
  RegAcceptMask,
  RegRxMsgCounter,
  RegTxFi,
  RegTxId,
  RegCommand,
  RegStatus,
  RegInterrupt,
  RegClockDivider,
  RegBusTiming,
  RegTxData,
};

constexpr ByteRegister Registers[] = {
    {"basiccan.ctrl", "Control register for BasicCAN mode.", "BasicCAN", 1, 0,
     FIELD(Basiccan.Ctrl), nullptr, writeControl},
    {"basiccan.acceptCode", "Accept Code register for BasicCAN mode.",
     "BasicCAN", 1, 4, FIELD(Basiccan.AcceptCode), nullptr, nullptr},
    {"basiccan.acceptMask", "Accept Mask register for BasicCAN mode.",
     "BasicCAN", 1, 5, FIELD(Basiccan.AcceptMask), nullptr, nullptr},
    {"basiccan.txID", "TxID registers for BasicCAN mode.", "BasicCAN", 2, 10,
     FIELD(Basiccan.TxId), readBasicTxId,
     writeInOperatingMode<FIELD(Basiccan.TxId)>},
    {"pelican.mode", "Mode register for PeliCAN mode.", "PeliCAN", 1, 0,
     FIELD(Pelican.Mode), nullptr, writeMode},
    {"pelican.interruptEnable", "Interrupt Enable register for PeliCAN mode.",
     "PeliCAN", 1, 4, FIELD(Pelican.InterruptEnable), nullptr, nullptr},
    {"pelican.arbLostCaputure",
     "Arbitration Lost Capture register for PeliCAN mode.", "PeliCAN", 1, 11,
     FIELD(Pelican.ArbLostCapture), nullptr,
     writeInResetMode<FIELD(Pelican.ArbLostCapture), ArbLostWarning>},
    {"pelican.errCodeCapture", "Error Code Capture register for PeliCAN mode.",
     "PeliCAN", 1, 12, FIELD(Pelican.ErrCodeCapture), nullptr, nullptr},
    {"pelican.errWarnLimit", "Error Warning Limit register for PeliCAN mode.",
     "PeliCAN", 1, 13, FIELD(Pelican.ErrWarnLimit), nullptr,
     writeInResetMode<FIELD(Pelican.ErrWarnLimit), ErrWarnLimitWarning>},
    {"pelican.rxErrCounter", "RX Error Counter register for PeliCAN mode.",
     "PeliCAN", 1, 14, FIELD(Pelican.RxErrCounter), nullptr,
     writeInResetMode<FIELD(Pelican.RxErrCounter), RxErrWarning>},
    {"pelican.txErrCounter", "TX Error Counter register for PeliCAN mode.",
     "PeliCAN", 1, 15, FIELD(Pelican.TxErrCounter), nullptr,
     writeInResetMode<FIELD(Pelican.TxErrCounter), TxErrWarning>},
    {"pelican.acceptCode", "Accept Code registers for PeliCAN mode.", "PeliCAN",
     4, 16, FIELD(Pelican.AcceptCode), nullptr, nullptr},
    {"pelican.acceptMask", "Accept Mask registers for PeliCAN mode.", "PeliCAN",
     4, 20, FIELD(Pelican.AcceptMask), nullptr, nullptr},
    {"pelican.rxMsgCounter", "RX Message Counter register for PeliCAN mode.",
     "PeliCAN", 1, 29, FIELD(Pelican.RxMsgCounter), nullptr, nullptr},
    {"pelican.txFI", "TX Frame Info register for PeliCAN mode.", "PeliCAN", 1,
     16, FIELD(Pelican.TxFi), nullptr,
     writeInOperatingMode<FIELD(Pelican.TxFi)>},
    {"pelican.txID", "TxID registers for PeliCAN mode.", "PeliCAN", 4, 17,
     FIELD(Pelican.TxId), nullptr, writeInOperatingMode<FIELD(Pelican.TxId)>},
    {"command", "Command register.", "default", 1, 1, FIELD(Command), readZero,
     writeCommandRegister},
    {"status", "Status register.", "default", 1, 2, FIELD(Status), nullptr,
     ignore},
    {"interrupt", "Interrupt register.", "default", 1, 3, FIELD(Interrupt),
     readInterrupt, ignore},
    {"clockDivider", "Clock Divider register.", "default", 1, 31,
     FIELD(ClockDivider), nullptr,
     writeInResetMode<FIELD(ClockDivider), ClockDividerWarning>},
    {"busTiming", "Bus Timing registers.", "default", 2, 6, FIELD(BusTiming),
     nullptr, writeInResetMode<FIELD(BusTiming), BusTimingWarning>},
    {"txData", "TX data buffer (excluding TX FI and TX ID registers).",
     "default", 8, 12, FIELD(TxData), readTxData,
     writeInOperatingMode<FIELD(TxData)>},
};

uint8_t readRegister(CanOc &C, const ByteRegister &R, unsigned Index) {
  return R.Read ? R.Read(C, Index) : byteAt(C, R.Storage, Index);
}
void writeRegister(CanOc &C, const ByteRegister &R, unsigned Index, uint8_t V) {
  if (R.Write)
    R.Write(C, Index, V);
  else
    byteAt(C, R.Storage, Index) = V;
}

// --- The bus window ----------------------------------------------------

/// One bus offset: the register it reaches (Register), or its own handlers
/// (null ones read 0 and ignore writes); Base is the offset of element 0.
struct BusSlot {
  int Register = -1;
  ReadFn Read = nullptr;
  WriteFn Write = nullptr;
  unsigned Base = 0;
};

constexpr BusSlot reg(RegisterIndex R, unsigned Base) {
  return {int(R), nullptr, nullptr, Base};
}
constexpr BusSlot own(ReadFn Read, WriteFn Write, unsigned Base) {
  return {-1, Read, Write, Base};
}

/// BasicCAN: the acceptance and bus timing registers take writes only in
/// reset mode, without a message.
template <int Storage>
void storeInResetModeSilently(CanOc &C, unsigned Index, uint8_t V) {
  if (C.inResetMode())
    byteAt(C, Storage, Index) = V;
}
template <int Storage> uint8_t stored(CanOc &C, unsigned Index) {
  return byteAt(C, Storage, Index);
}

uint8_t readBasicRxBuffer(CanOc &C, unsigned K) { return C.rxBuffer(K); }
void writeBasicRxBuffer(CanOc &C, unsigned K, uint8_t V) { C.rxBuffer(K) = V; }

/// PeliCAN offsets 16 to 28 (K = offset - 16): acceptance code and mask in
/// reset mode, else the receive buffer for reads and the transmit frame
/// (frame information, identifier, data, packed by format) for writes.
uint8_t readPelicanWindow(CanOc &C, unsigned K) {
  if (!C.inResetMode())
    return C.rxBuffer(K);
  if (K < 4)
    return C.Pelican.AcceptCode[K];
  if (K < 8)
    return C.Pelican.AcceptMask[K - 4];
  return 0;
}
void writePelicanWindow(CanOc &C, unsigned K, uint8_t V) {
  if (C.inResetMode()) {
    if (K < 4)
      C.Pelican.AcceptCode[K] = V;
    else if (K < 8)
      C.Pelican.AcceptMask[K - 4] = V;
    return;
  }
  if (K == 0) {
    C.Pelican.TxFi = V;
    return;
  }
  unsigned idBytes = (C.Pelican.TxFi & 0x80) ? 4 : 2;
  if (K - 1 < idBytes)
    C.Pelican.TxId[K - 1] = V;
  else if (K - 1 - idBytes < sizeof C.TxData)
    C.TxData[K - 1 - idBytes] = V;
}

struct BusMap {
  BusSlot Slots[32];
};

constexpr BusMap basicMap() {
  BusMap m{};
  m.Slots[0] = reg(RegBasicCtrl, 0);
  m.Slots[1] = reg(RegCommand, 1);
  m.Slots[2] = reg(RegStatus, 2);
  m.Slots[3] = reg(RegInterrupt, 3);
  m.Slots[4] = own(stored<FIELD(Basiccan.AcceptCode)>,
                   storeInResetModeSilently<FIELD(Basiccan.AcceptCode)>, 4);
  m.Slots[5] = own(stored<FIELD(Basiccan.AcceptMask)>,
                   storeInResetModeSilently<FIELD(Basiccan.AcceptMask)>, 5);
  for (unsigned o = 6; o <= 7; ++o)
    m.Slots[o] = own(stored<FIELD(BusTiming)>,
                     storeInResetModeSilently<FIELD(BusTiming)>, 6);
  for (unsigned o = 10; o <= 11; ++o)
    m.Slots[o] = reg(RegBasicTxId, 10);
  for (unsigned o = 12; o <= 19; ++o)
    m.Slots[o] = reg(RegTxData, 12);
  for (unsigned o = 20; o <= 29; ++o)
    m.Slots[o] = own(readBasicRxBuffer, writeBasicRxBuffer, 20);
  m.Slots[31] = reg(RegClockDivider, 31);
  return m;
}

constexpr BusMap pelicanMap() {
  BusMap m{};
  m.Slots[0] = reg(RegMode, 0);
  m.Slots[1] = reg(RegCommand, 1);
  m.Slots[2] = reg(RegStatus, 2);
  m.Slots[3] = reg(RegInterrupt, 3);
  m.Slots[4] = reg(RegInterruptEnable, 4);
  for (unsigned o = 6; o <= 7; ++o)
    m.Slots[o] = reg(RegBusTiming, 6);
  m.Slots[11] = reg(RegArbLost, 11);
  m.Slots[12] = reg(RegErrCode, 12);
  m.Slots[13] = reg(RegErrWarnLimit, 13);
  m.Slots[14] = reg(RegRxErr, 14);
  m.Slots[15] = reg(RegTxErr, 15);
  for (unsigned o = 16; o <= 28; ++o)
    m.Slots[o] = own(readPelicanWindow, writePelicanWindow, 16);
  m.Slots[29] = own(stored<FIELD(Pelican.RxMsgCounter)>, nullptr, 29);
  m.Slots[31] = reg(RegClockDivider, 31);
  return m;
}

constexpr BusMap BasicMap = basicMap();
constexpr BusMap PelicanMap = pelicanMap();

/// The slot an access reaches; null above the window.
const BusSlot *decode(const CanOc &C, uint64_t Offset) {
  if (Offset >= 32)
    return nullptr;
  return &(C.pelican() ? PelicanMap : BasicMap).Slots[Offset];
}

bool checkByteAccess(CanOc &C, vorn_MemTransaction *Mt) {
  Mt->Cycles = 0;
  if (Mt->Size == 0)
    return true;
  vorn_logError(&C, "only byte accesses are supported");
  return false;
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  CanOc &c = *self(Obj);
  if (!checkByteAccess(c, Mt))
    return;
  const BusSlot *s = decode(c, Mt->Offset);
  if (!s)
    return;
  unsigned index = unsigned(Mt->Offset) - s->Base;
  if (s->Register >= 0)
    Mt->Value = readRegister(c, Registers[s->Register], index);
  else
    Mt->Value = s->Read ? s->Read(c, index) : 0;
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  CanOc &c = *self(Obj);
  if (!checkByteAccess(c, Mt))
    return;
  const BusSlot *s = decode(c, Mt->Offset);
  if (!s)
    return;
  unsigned index = unsigned(Mt->Offset) - s->Base;
  uint8_t value = uint8_t(Mt->Value);
  if (s->Register >= 0)
    writeRegister(c, Registers[s->Register], index, value);
  else if (s->Write)
    s->Write(c, index, value);
}

// --- Reset, mapping and the bus attachment -----------------------------

void reset(void *Obj, int Kind) {
  CanOc &c = *self(Obj);
  softReset(c); // in the mode in force when the reset starts
  if (Kind == 0) {
    c.ClockDivider = 0;
    c.Pelican.ErrWarnLimit = 96;
    c.Pelican.RxErrCounter = 0;
    c.Pelican.TxErrCounter = 0;
  }
}

void mapDevice(void *Obj, uint64_t Address, uint64_t) {
  CanOc &c = *self(Obj);
  c.Pnp.Bar[0] = grlib::apbBarAt(c.Pnp.Bar[0], Address);
}

vorn_AhbPnp *ahbPnp(void *Obj) { return &self(Obj)->Pnp; }

void connected(void *Obj, vorn_CanBusIfaceRef Bus) {
  CanOc &c = *self(Obj);
  cancelTransmission(c);
  c.Bus = Bus;
}
void disconnected(void *Obj) {
  CanOc &c = *self(Obj);
  cancelTransmission(c);
  c.Bus = {};
}
void receiveFrame(void *Obj, vorn_CanFrame *Frame) {
  receive(*self(Obj), Frame);
}

void transmitEvent(vorn_Event *Ev) { doTransmission(*self(Ev->Obj)); }
void selfTestEvent(vorn_Event *Ev) { doSelfTestTransmission(*self(Ev->Obj)); }

void writeInterruptLine(void *Obj, vorn_Propval Val, int) {
  CanOc &c = *self(Obj);
  uint64_t line = vorn_asUnsigned(Val);
  if (line >= 31) {
    vorn_logError(&c, "Interrupt %u not valid, defaulting to 4",
                  unsigned(line));
    line = 4;
  }
  c.Config.Interrupt = uint8_t(line);
  c.Pnp.Ident = (c.Pnp.Ident & ~0x1Fu) | uint32_t(line);
}

// --- Class registration ------------------------------------------------

template <size_t I> vorn_Propval propRead(void *Obj, int Idx) {
  return vorn_unsignedPropval(
      voTY_U8, readRegister(*self(Obj), Registers[I], unsigned(Idx)));
}
template <size_t I> void propWrite(void *Obj, vorn_Propval Val, int Idx) {
  writeRegister(*self(Obj), Registers[I], unsigned(Idx),
                uint8_t(vorn_asUnsigned(Val)));
}

template <size_t... I>
void addRegisters(vorn_Class *Cls, std::index_sequence<I...>) {
  vorn_PropReader readers[] = {&propRead<I>...};
  vorn_PropWriter writers[] = {&propWrite<I>...};
  for (size_t i = 0; i < std::size(Registers); ++i) {
    const ByteRegister &r = Registers[i];
    vorn_RegisterBank *bank = vorn_getRegisterBank(Cls, r.Bank);
    vorn_addRegister(bank, r.Name, uint32_t(r.Storage), voTY_U8,
                     int32_t(r.Count), writers[i], readers[i], r.Doc, r.Offset,
                     1);
  }
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, mapDevice};
vorn_ResetIface ResetIface = {reset};
vorn_AhbIface AhbIface = {ahbPnp};
vorn_CanDevIface CanDevIface = {connected, disconnected, receiveFrame};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  CanOc *c = static_cast<CanOc *>(std::calloc(1, sizeof(CanOc)));
  if (!c)
    return nullptr;
  c->Pnp.Ident = VORN_AMBA_PNP_IDENT(0x01, 0x019, 0, 4);
  c->Pnp.Bar[0] = 0x0000FFF3;
  c->Config.Interrupt = 4;
  c->Config.InfiniteSpeed = 1;
  c->TransmitEvent = vorn_eventPublish("transmit", c, transmitEvent);
  c->SelfTestEvent = vorn_eventPublish("selfTestTransmit", c, selfTestEvent);
  reset(c, 0);
  return &c->Super;
}

void dispose(void *Obj) {
  CanOc *c = self(Obj);
  vorn_eventDeschedule(c->TransmitEvent);
  vorn_eventDeschedule(c->SelfTestEvent);
  std::free(c);
}

} // namespace
} // namespace canoc
} // namespace vorn

void vorn_pluginInit(void) {
  using namespace vorn::canoc;
  vorn_Class *cls = vorn_registerClass("CAN_OC", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addAhbPnpProperties(cls, FIELD(Pnp), "ahb.pnp.identReg",
                                   "ahb.pnp.userDef", "ahb.pnp.bar", true);
  vorn_addProperty(cls, "fifo.start", FIELD(Fifo.Start), voTY_U32, 1, nullptr,
                   nullptr, "RX FIFO buffer start location.");
  vorn_addProperty(cls, "fifo.usage", FIELD(Fifo.Usage), voTY_U32, 1, nullptr,
                   nullptr, "RX FIFO buffer usage.");
  vorn_addProperty(cls, "fifo.data", FIELD(Fifo.Data), voTY_U8, FifoSize,
                   nullptr, nullptr, "RX FIFO data buffer.");
  vorn_addProperty(cls, "config.interrupt", FIELD(Config.Interrupt), voTY_U8, 1,
                   writeInterruptLine, nullptr,
                   "External interrupt raised with IRQ controller.");
  vorn_addProperty(
      cls, "config.infiniteSpeed", FIELD(Config.InfiniteSpeed), voTY_U8, 1,
      nullptr, nullptr,
      "Enable infinite speed mode (no delays when sending messages).");
  for (const char *bank : {"default", "BasicCAN", "PeliCAN"})
    vorn_addRegisterBank(cls, bank);
  addRegisters(cls, std::make_index_sequence<std::size(Registers)>());
  vorn_addInterfaceReference(cls, "bus", FIELD(Bus), "CanBusIface", 1, 0,
                             nullptr, nullptr,
                             "CAN bus the device is connected to.");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "Interrupt controller.");
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIface, 0, "AHB interface");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0,
                    "Device interface.");
  vorn_addInterface(cls, "CanDevIface", "CanDevIface", &CanDevIface, 0,
                    "CAN device interface.");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "Memory access interface for memory mapped registers.");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
}

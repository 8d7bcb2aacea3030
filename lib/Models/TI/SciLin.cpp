//===- SciLin.cpp - The TI SCI/LIN serial interface, as a console port ----===//
//
// A byte written to SCITD goes out at once on tx; a byte arriving on the
// model's "SerialIface" lands in SCIRD (and sets RXRDY) while the receiver
// is enabled (SCIGCR1 bit 24). Every other register, the LIN ones included,
// is plain storage: no interrupts, no baud-rate or frame timing, no events.
// The bus selects registers by word, whatever the access size.
//
//===----------------------------------------------------------------------===//

#include "TIDevices.h"

#include "RegisterTable.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/Objsys.h"
#include "vorn/SerialIface.h"

#include <cstddef>
#include <cstdlib>

namespace vorn {
namespace ti {
namespace {

using device::RegisterMap;
using device::RegisterSlot;
using device::RegisterSpec;

// Presents a serial port as a bank of registers in which only the data registers have side
// effects. A bus access is rounded down to a word, looked up in the register table and ends in a
// stored field or a handler: writing SCITD hands a byte to the tx peer, reading SCIRD takes the
// received one. Bytes from the peer enter by the serial interface instead of the bus. The two
// directions share SCIFLR, whose ready bits software polls.
constexpr uint32_t TxReady = 1u << 8;
constexpr uint32_t RxReady = 1u << 9;
constexpr uint32_t ReceiveEnable = 1u << 24;
// Has to agree with the offset of SCITD in the register table; memWrite uses it to keep
// transmitted bytes out of the log.
constexpr uint64_t TransmitOffset = 0x38;

struct TI_SCI_LIN {
  // Has to stay first, because self() and dispose() use the object pointer as the address of the
  // structure.
  vorn_Object Super;
  uint32_t SCIGCR0, SCIGCR1, SCIGCR2;
  uint32_t SCISETINT, SCICLEARINT, SCISETINTLVL, SCICLEARINTLVL;
  // Besides the ready bits set and cleared by the model, software can store any value here, as the
  // register has no handler.
  uint32_t SCIFLR;
  uint32_t SCIINTVECT[2];
  uint32_t SCIFORMAT, BRS, SCIED;
  // Room for one byte: an arrival replaces the one before it, read or not.
  uint32_t SCIRD;
  uint32_t SCITD;
  uint32_t SCIPIO[9];
  uint32_t LINCOMPARE, LINRD0, LINRD1, LINMASK, LINID, LINTD0, LINTD1, MBRS,
      IODFTCTRL;
  vorn_SerialIfaceRef Tx;
};

TI_SCI_LIN *self(void *Obj) { return static_cast<TI_SCI_LIN *>(Obj); }

#define FIELD(Name) VORN_OFFSETOF(TI_SCI_LIN, Name)

// Taking the byte clears RXRDY. SCIRD itself is kept, so reading again returns the same byte with
// the flag down.
uint32_t readReceived(void *Obj, unsigned) {
  TI_SCI_LIN *s = self(Obj);
  s->SCIFLR &= ~RxReady;
  return s->SCIRD;
}

// Keeps the full value in SCITD but sends its low 8 bits: 0x141 goes out as 0x41. With tx
// unconnected the value is only stored.
void transmit(void *Obj, unsigned, uint32_t Value) {
  TI_SCI_LIN *s = self(Obj);
  s->SCITD = Value;
  if (s->Tx.Obj && s->Tx.Iface) {
    s->Tx.Iface->write(s->Tx.Obj, uint8_t(Value & 0xFF));
    // Transmission takes no time, so the port is ready again at once; this also restores the bit
    // if software had cleared it in SCIFLR.
    s->SCIFLR |= TxReady;
  }
}

// Called by the peer. While the receiver is disabled the byte is dropped, not held for later.
void serialWrite(void *Obj, uint8_t Byte) {
  TI_SCI_LIN *s = self(Obj);
  if (!(s->SCIGCR1 & ReceiveEnable))
    return;
  s->SCIFLR |= RxReady;
  s->SCIRD = Byte;
}

// Fills the second slot of SerialTable; the signal has no effect on this port.
void serialCts(void *) {}

const vorn_FieldInfo Gcr0Fields[] = {
    {"reset", "Reset SCI/LIN module", 0x1, 0, 3}, {nullptr, nullptr, 0, 0, 0}};
// Of these bits only rxena influences the model. The entry with a null name ends each table.
const vorn_FieldInfo Gcr1Fields[] = {
    {"txena", "Transmitt enable", 0x2000000, 0, 3},
    {"rxena", "Receive enable", 0x1000000, 0, 3},
    {"cont", "Continue on suspend (ignored)", 0x20000, 0, 3},
    {"loop_back", "Loopback", 0x10000, 0, 3},
    {"stop_ext_frame", "Stop extended frame communication", 0x2000, 0, 3},
    {"hgen_ctrl", "HGEN control", 0x1000, 0, 3},
    {"ctype", "Checksum type", 0x800, 0, 3},
    {"mbuf_mode", "Multi-buffer mode", 0x400, 0, 3},
    {"adapt", "Adapt", 0x200, 0, 3},
    {"sleep", "SCI sleep", 0x100, 0, 3},
    {"SWnRST", "Software reset (active low)", 0x80, 0, 3},
    {"lin_mode", "LIN mode", 0x40, 0, 3},
    {"clock", "Internal clock enable (SCI). Slave / master mode (LIN)", 0x20,
     0, 3},
    {"stop", "SCI number of stop bits per frame", 0x10, 0, 3},
    {"parity", "SCI parity", 0x8, 0, 3},
    {"parity_ena", "Parity enable", 0x4, 0, 3},
    {"timing_mode", "SCI timing mode.", 0x2, 0, 3},
    {"comm_mode", "Communications mode.", 0x1, 0, 3},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo Gcr2Fields[] = {
    {"cc", "Capture checksum (LIN)", 0x20000, 0, 3},
    {"sc", "Send checksum byte (LIN)", 0x10000, 0, 3},
    {"gen_wu", "Generate wakeup signal", 0x100, 0, 3},
    {"powerdown", "Powed down", 0x1, 0, 3},
    {nullptr, nullptr, 0, 0, 0}};

#define PLAIN(Name, Doc, Offset)                                               \
  {#Name, Doc, Offset, 1, 4, FIELD(Name), nullptr, nullptr, false, 0, nullptr}
// N has to be a plain digit, because it is pasted into the name as well as used in the arithmetic:
// PIO(3) is "SCIPIO3" at 0x3C + 12 = 0x48.
#define PIO(N)                                                                 \
  {"SCIPIO" #N, "SCI Pin I/O Control Register " #N, 0x3C + 4 * N, 1, 4,        \
   FIELD(SCIPIO[N]), nullptr, nullptr, false, 0, nullptr}

// SCIRD and SCITD alone have handlers. The offsets have gaps, for instance from 0x80 to 0x8F, and
// an access there counts as an unknown register.
constexpr RegisterSpec Registers[] = {
    {"SCIGCR0", "SCI Global Control Register 0", 0x00, 1, 4, FIELD(SCIGCR0),
     nullptr, nullptr, false, 0, Gcr0Fields},
    {"SCIGCR1", "SCI Global Control Register 1", 0x04, 1, 4, FIELD(SCIGCR1),
     nullptr, nullptr, false, 0, Gcr1Fields},
    {"SCIGCR2", "SCI Global Control Register 2", 0x08, 1, 4, FIELD(SCIGCR2),
     nullptr, nullptr, false, 0, Gcr2Fields},
    PLAIN(SCISETINT, "SCI Set Interrupt Register", 0x0C),
    PLAIN(SCICLEARINT, "SCI Clear Interrupt Register", 0x10),
    PLAIN(SCISETINTLVL, "SCI Set Interrupt Level Register", 0x14),
    PLAIN(SCICLEARINTLVL, "SCI Clear Interrupt Level Register", 0x18),
    PLAIN(SCIFLR, "SCI Flags Register", 0x1C),
    {"SCIINTVECT", "SCI Interrupt Vector Offset", 0x20, 2, 4,
     FIELD(SCIINTVECT), nullptr, nullptr, false, 0, nullptr},
    PLAIN(SCIFORMAT, "SCI Format Control Register", 0x28),
    PLAIN(BRS, "Baud Rate Selection Register", 0x2C),
    PLAIN(SCIED, "Receiver Emulation Data Buffer", 0x30),
    {"SCIRD", "Receiver Data Buffer", 0x34, 1, 4, FIELD(SCIRD), readReceived,
     nullptr, false, 0, nullptr},
    {"SCITD", "Transmit Data Buffer", 0x38, 1, 4, FIELD(SCITD), nullptr,
     transmit, false, 0, nullptr},
    PIO(0),
    PIO(1),
    PIO(2),
    PIO(3),
    PIO(4),
    PIO(5),
    PIO(6),
    PIO(7),
    PIO(8),
    PLAIN(LINCOMPARE, "LIN Compare Register", 0x60),
    PLAIN(LINRD0, "LIN Receive Buffer 0 Register", 0x64),
    PLAIN(LINRD1, "LIN Receive Buffer 1 Register", 0x68),
    PLAIN(LINMASK, "LIN Mask Register", 0x6C),
    PLAIN(LINID, "LIN Identification Register", 0x70),
    PLAIN(LINTD0, "LIN Transmit Buffer 0", 0x74),
    PLAIN(LINTD1, "LIN Transmit Buffer 1", 0x78),
    PLAIN(MBRS, "Maximum Baud Rate Selection Register", 0x7C),
    PLAIN(IODFTCTRL, "Input/Output Error Enable Register", 0x90),
};

using Table = device::RegisterTable<Registers>;

// Clearing the two low bits lets any byte of a word select its register: 0x35 finds SCIRD at 0x34.
// The value is not shifted to match. Offsets above 0xFF are turned away before the lookup, and a
// failed lookup is logged with the physical address.
const RegisterSlot *registerAt(TI_SCI_LIN *S, const vorn_MemTransaction *Mt) {
  const RegisterSlot *slot = Mt->Offset > 0xFF
                                 ? nullptr
                                 : Table::map().find(Mt->Offset & ~uint64_t(3));
  if (!slot)
    vorn_logError(S, "unknown register 0x%.8x", unsigned(uint32_t(Mt->Pa)));
  return slot;
}

// An unknown register reads as 0. Any access that selects SCIRD, even a single byte, also clears
// RXRDY.
void memRead(void *Obj, vorn_MemTransaction *Mt) {
  TI_SCI_LIN *s = self(Obj);
  const RegisterSlot *slot = registerAt(s, Mt);
  Mt->Value = slot ? RegisterMap::read(s, *slot) : 0;
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  TI_SCI_LIN *s = self(Obj);
  // Logged ahead of the lookup, so the value of a write to an unknown register is recorded as
  // well.
  if (Mt->Offset != TransmitOffset)
    vorn_logInfo(s, "write %d @%.8x %.8x", int(Mt->Size),
                 unsigned(uint32_t(Mt->Pa)), unsigned(uint32_t(Mt->Value)));
  if (const RegisterSlot *slot = registerAt(s, Mt))
    RegisterMap::write(s, *slot, uint32_t(Mt->Value));
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_SerialIface SerialTable = {serialWrite, serialCts};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  TI_SCI_LIN *s = static_cast<TI_SCI_LIN *>(std::calloc(1, sizeof(TI_SCI_LIN)));
  if (!s)
    return nullptr;
  // Software usually waits for TXRDY before its first byte, and only a transmission sets the bit,
  // so starting from 0 it would wait forever.
  s->SCIFLR = TxReady;
  return &s->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void registerSCILINClass() {
  vorn_Class *cls = vorn_registerClass("TI_SCI_LIN", create, dispose);
  if (!cls)
    return;
  Table::publish(cls);
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "Memory access interface");
  vorn_addInterface(cls, "SerialIface", "SerialIface", &SerialTable, 0,
                    "Serial port interface");
  // The reference that transmit() follows; until it is connected, written bytes go nowhere.
  vorn_addInterfaceReference(cls, "tx", FIELD(Tx), "SerialIface", 1, 0,
                             nullptr, nullptr, "Transmit reference.");
  vorn_addPort(cls, "tx", "SerialIface", "Serial port");
}

} // namespace ti
} // namespace vorn

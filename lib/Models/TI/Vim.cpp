//===- Vim.cpp - The TI vectored interrupt manager ------------------------===//
//
// Requests 0 to 127 arrive on "IrqIface", are mapped to channels by the
// CHANCTRL bytes (request r: byte r mod 4 of word r div 4, from bits 31:24
// down), held pending in INTREQ, enabled in REQENA and routed to IRQ or FIQ
// by FIRQPR. After every change the lowest pending channel of each kind is
// published in IRQINDEX and FIQINDEX (channel + 1, 256 for none) and the
// next level is raised: interrupt 1 for FIQ, 0 for IRQ, never lowered.
// Channels 0 and 1 are forced FIQ-routed and enabled by the first writes to
// FIRQPR[0] and REQENASET/REQENACLR. Everything is done inside the call
// that caused it: no events, no time.
//
//===----------------------------------------------------------------------===//

#include "TIDevices.h"

#include "RegisterTable.h"

#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/Objsys.h"

#include <cstddef>
#include <cstdlib>

namespace vorn {
namespace ti {
namespace {

using device::RegisterMap;
using device::RegisterSlot;
using device::RegisterSpec;

// Turns incoming requests and register writes into two outgoing interrupt lines. A request passes
// from raiseInterrupt or lowerInterrupt through channelOf to a bit in INTREQ; reevaluate then
// combines it with REQENA and FIRQPR, refreshes the two index registers and hands the winners to
// signalNextLevel. Register accesses come in through the bank handlers, which look up a slot in a
// register table; the write handlers named there for INTREQ and REQENA end in the same reevaluate.
// The state lives in one TI_VIM per instance, set up by create, and registerVIMClass ties the
// handlers to the class.
constexpr unsigned Requests = 128;
// Channels end at 127, so 255 cannot be one of them; adding 1 yields the 256 that the index
// registers show when nothing is pending.
constexpr uint32_t None = 255;
constexpr uint32_t AlwaysFiq = 0x3; ///< channels 0 and 1

// Allocated with calloc and released with free, so no constructor or destructor runs and zero
// bytes must be a usable start for the members. The register tables reach the fields by byte
// offset.
struct TI_VIM {
  // Has to stay the first member: create returns its address, and self and dispose treat that same
  // address as the whole TI_VIM.
  vorn_Object Super;
  uint32_t ECCSTAT;
  uint32_t ECCCTL;
  uint32_t UERRADDR;
  uint32_t FBVECADDR;
  uint32_t SBERRADDR;
  uint32_t IRQINDEX;
  uint32_t FIQINDEX;
  // A set bit routes the channel to FIQ, a clear one to IRQ. As in INTREQ and REQENA, channel c is
  // bit c mod 32 of word c div 32.
  uint32_t FIRQPR[4];
  uint32_t INTREQ[4];
  uint32_t REQENA[4];
  uint32_t WAKEENASET[4];
  uint32_t WAKEENACLR[4];
  uint32_t IRQVECREG;
  uint32_t FIQVECREG;
  uint32_t CAPEVT;
  uint32_t CHANCTRL[32];
  vorn_IrqCtrlIfaceRef IrqControl;
  bool ToldUnconnected; ///< the missing irqControl has been reported
};

TI_VIM *self(void *Obj) { return static_cast<TI_VIM *>(Obj); }

#define FIELD(Name) VORN_OFFSETOF(TI_VIM, Name)

// Request 5 reads word 1 with a shift of 24 - 8 = 16, which after create takes 0x05 out of
// 0x04050607. The mask keeps the result within 0 to 127, the range the four-word bit arrays can
// hold.
unsigned channelOf(const TI_VIM *V, unsigned Request) {
  return (V->CHANCTRL[Request / 4] >> (24 - 8 * (Request % 4))) & 0x7F;
}

bool bitOf(const uint32_t *Words, unsigned Channel) {
  return (Words[Channel / 32] >> (Channel % 32)) & 1;
}

// Priority falls with rising channel number, so the first non-zero word decides and its lowest set
// bit wins: 0x28 in word 1 gives 32 + 3 = 35. Zero is tested first because __builtin_ctz is
// undefined for it.
uint32_t highestPendingFiq(const TI_VIM *V) {
  for (unsigned w = 0; w < 4; ++w) {
    uint32_t a = V->INTREQ[w] & V->REQENA[w] & V->FIRQPR[w];
    if (a)
      return 32 * w + uint32_t(__builtin_ctz(a));
  }
  return None;
}

/// Bits 0 and 1 of every word take part even when FIQ-routed: a word whose
/// lowest candidate bit is such a bit yields no IRQ.
uint32_t highestPendingIrq(const TI_VIM *V) {
  for (unsigned w = 0; w < 4; ++w) {
    uint32_t a = V->INTREQ[w] & V->REQENA[w] & (~V->FIRQPR[w] | AlwaysFiq);
    if (!a)
      continue;
    unsigned b = unsigned(__builtin_ctz(a));
    if (!((V->FIRQPR[w] >> b) & 1))
      return 32 * w + b;
  }
  return None;
}

// Both kinds may be raised in one call, FIQ first. Nothing records what was raised earlier, so
// lowering one of two pending channels can raise the line again for the other.
void signalNextLevel(TI_VIM *V, uint32_t Fiq, uint32_t Irq) {
  if (Fiq == None && Irq == None)
    return;
  // Both halves of the reference are needed, since Iface supplies the function and Obj its first
  // argument.
  if (!V->IrqControl.Obj || !V->IrqControl.Iface) {
    // A board whose software polls the index registers has no next level;
    // say so once, below the warnings.
    if (!V->ToldUnconnected)
      vorn_logConfigInfo(V, "irqControl is not connected: pending channels "
                            "are only shown in the index registers");
    V->ToldUnconnected = true;
    return;
  }
  if (Fiq != None)
    V->IrqControl.Iface->raiseInterrupt(V->IrqControl.Obj, 1);
  if (Irq != None)
    V->IrqControl.Iface->raiseInterrupt(V->IrqControl.Obj, 0);
}

// Has to follow a change to INTREQ or REQENA, or the index registers go stale. With channel 5
// pending as IRQ and no FIQ, IRQINDEX becomes 6 and FIQINDEX 256.
void reevaluate(TI_VIM *V) {
  uint32_t fiq = highestPendingFiq(V), irq = highestPendingIrq(V);
  V->IRQINDEX = irq + 1;
  V->FIQINDEX = fiq + 1;
  signalNextLevel(V, fiq, irq);
}

// The uint8_t argument of the two interface calls can hold up to 255; request 128 would already
// index CHANCTRL[32], one past the end.
bool requestInRange(TI_VIM *V, unsigned Request) {
  if (Request < Requests)
    return true;
  vorn_logError(V, "interrupt request %u refused: requests are 0 to 127",
                Request);
  return false;
}

// The channel becomes pending even while disabled; its bit then waits in INTREQ until a write to
// REQENASET enables the channel and evaluates again.
void raiseInterrupt(void *Obj, uint8_t Request) {
  TI_VIM *v = self(Obj);
  if (!requestInRange(v, Request))
    return;
  unsigned ch = channelOf(v, Request);
  vorn_logInfo(v, "raise interrupt %u channel = %u (%u %u)", unsigned(Request),
               ch, unsigned(bitOf(v->REQENA, ch)),
               unsigned(bitOf(v->FIRQPR, ch)));
  vorn_logDebugFunc(v, "raise on channel %d", int(ch));
  v->INTREQ[ch / 32] |= 1u << (ch % 32);
  reevaluate(v);
}

// Clears the bit of the mapped channel, so requests that share a channel through CHANCTRL are
// lowered together. The mapping at this moment counts, not the one in force when the request was
// raised.
void lowerInterrupt(void *Obj, uint8_t Request) {
  TI_VIM *v = self(Obj);
  if (!requestInRange(v, Request))
    return;
  unsigned ch = channelOf(v, Request);
  v->INTREQ[ch / 32] &= ~(1u << (ch % 32));
  reevaluate(v);
}

// Leaves INTREQ alone: a channel stays pending until lowerInterrupt or a write to INTREQ clears
// it.
void ackInterrupt(void *Obj, uint8_t) {
  vorn_logDebugFunc(Obj, "interrupt is acknowledged by CPU");
}

// Works out both winners afresh and raises them again, but leaves IRQINDEX and FIQINDEX untouched.
void updateInterrupts(void *Obj) {
  TI_VIM *v = self(Obj);
  signalNextLevel(v, highestPendingFiq(v), highestPendingIrq(v));
}

// --- Control registers -------------------------------------------------------

void writeFirqpr(void *Obj, unsigned N, uint32_t Value) {
  self(Obj)->FIRQPR[N] = N == 0 ? Value | AlwaysFiq : Value;
}
void writeIntreq(void *Obj, unsigned N, uint32_t Value) {
  self(Obj)->INTREQ[N] = Value;
  reevaluate(self(Obj));
}
// Ones in Value enable channels, zeros change nothing. The two forced bits go into word 0
// whichever word N is written.
void writeReqenaSet(void *Obj, unsigned N, uint32_t Value) {
  TI_VIM *v = self(Obj);
  v->REQENA[N] |= Value;
  v->REQENA[0] |= AlwaysFiq;
  reevaluate(v);
}
// Writing 0xFFFFFFFF to word 0 leaves 0x3, because the forced bits are put back after the clearing
// and before the evaluation.
void writeReqenaClr(void *Obj, unsigned N, uint32_t Value) {
  TI_VIM *v = self(Obj);
  v->REQENA[N] &= ~Value;
  v->REQENA[0] |= AlwaysFiq;
  reevaluate(v);
}
uint32_t readReqena(void *Obj, unsigned N) { return self(Obj)->REQENA[N]; }
// The masks keep each byte at 127 or below. Word 0 ties request 0 to channel 0 and request 1 to
// channel 1 whatever is written: 0x05060708 is stored as 0x00010708.
void writeChanctrl(void *Obj, unsigned N, uint32_t Value) {
  self(Obj)->CHANCTRL[N] =
      N == 0 ? 0x00010000u | (Value & 0x00007F7Fu) : Value & 0x7F7F7F7Fu;
}

// A register array takes one row with a count: FIRQPR is four 4-byte words from 0x10 to 0x1F. The
// index rows use ignoresWrite so that software cannot overwrite what reevaluate stored, and
// REQENASET and REQENACLR are two addresses for the one REQENA field.
constexpr RegisterSpec ControlRegisters[] = {
    {"IRQINDEX", "IRQ Index Offset Vector Register", 0x00, 1, 4,
     FIELD(IRQINDEX), nullptr, device::ignoresWrite, false, 0, nullptr},
    {"FIQINDEX", "FIQ Index Offset Vector Register", 0x04, 1, 4,
     FIELD(FIQINDEX), nullptr, device::ignoresWrite, false, 0, nullptr},
    {"FIRQPR", "FIQ/IRQ Program Control Register", 0x10, 4, 4, FIELD(FIRQPR),
     nullptr, writeFirqpr, false, 0, nullptr},
    {"INTREQ", "Pending Interrupt Read Location Register", 0x20, 4, 4,
     FIELD(INTREQ), nullptr, writeIntreq, false, 0, nullptr},
    {"REQENASET", "Interrupt Enable Set Register", 0x30, 4, 4, FIELD(REQENA),
     readReqena, writeReqenaSet, false, 0, nullptr},
    {"REQENACLR", "Interrupt Enable Clear Register", 0x40, 4, 4,
     FIELD(REQENA), readReqena, writeReqenaClr, false, 0, nullptr},
    {"WAKEENASET", "Wake-up Enable Set Register", 0x50, 4, 4,
     FIELD(WAKEENASET), nullptr, nullptr, false, 0, nullptr},
    {"WAKEENACLR", "Wake-up Enable Clear Register", 0x60, 4, 4,
     FIELD(WAKEENACLR), nullptr, nullptr, false, 0, nullptr},
    {"IRQVECREG", "IRQ Interrupt Vector Register", 0x70, 1, 4,
     FIELD(IRQVECREG), nullptr, nullptr, false, 0, nullptr},
    {"FIQVECREG", "FIQ Interrupt Vector Register", 0x74, 1, 4,
     FIELD(FIQVECREG), nullptr, nullptr, false, 0, nullptr},
    {"CAPEVT", "Capture Event Register", 0x78, 1, 4, FIELD(CAPEVT), nullptr,
     nullptr, false, 0, nullptr},
    {"CHANCTRL", "VIM Interrupt Control Register", 0x80, 32, 4,
     FIELD(CHANCTRL), nullptr, writeChanctrl, false, 0, nullptr},
};

// Offsets 0xEC to 0xFC also fall inside CHANCTRL of the control window, which spans 0x80 to 0xFF,
// so the two banks cannot share a table.
constexpr RegisterSpec EccRegisters[] = {
    {"ECCSTAT", "Interrupt Vector Table ECC Status Register", 0xEC, 1, 4,
     FIELD(ECCSTAT), nullptr, nullptr, false, 0, nullptr},
    {"ECCCTL", "Interrupt Vector Table ECC Control Register", 0xF0, 1, 4,
     FIELD(ECCCTL), nullptr, nullptr, false, 0, nullptr},
    {"UERRADDR", "Uncorrectable Error Address Register", 0xF4, 1, 4,
     FIELD(UERRADDR), nullptr, nullptr, false, 0, nullptr},
    {"FBVECADDR", "Fallback Vector Address Register", 0xF8, 1, 4,
     FIELD(FBVECADDR), nullptr, nullptr, false, 0, nullptr},
    {"SBERRADDR", "Single Bit Error Address Register", 0xFC, 1, 4,
     FIELD(SBERRADDR), nullptr, nullptr, false, 0, nullptr},
};

using ControlTable = device::RegisterTable<ControlRegisters>;
using EccTable = device::RegisterTable<EccRegisters>;

// A word access carries Size 2 here, not 4. On refusal the callers return at once, so a read
// leaves Mt->Value as it came in.
bool wordSized(TI_VIM *V, const vorn_MemTransaction *Mt) {
  if (Mt->Size == 2)
    return true;
  vorn_logError(V, "non-word sized transactions not supported");
  return false;
}

/// The register of a window at Offset with its low two bits ignored; null
/// when there is none there.
const RegisterSlot *findIn(const RegisterMap &Map, uint64_t Offset) {
  // Offsets 0x10 to 0x13 lead to 0x10, the first FIRQPR word; anything beyond 0xFF lies outside
  // the window and is not looked up.
  return Offset > 0xFF ? nullptr : Map.find(Offset & ~uint64_t(3));
}

void readControlBank(void *Obj, vorn_MemTransaction *Mt) {
  TI_VIM *v = self(Obj);
  if (!wordSized(v, Mt))
    return;
  if (const RegisterSlot *slot = findIn(ControlTable::map(), Mt->Offset)) {
    Mt->Value = RegisterMap::read(v, *slot);
    return;
  }
  vorn_logError(v, "reading unknown control register @ 0x%.8x",
                unsigned(uint32_t(Mt->Pa)));
  // Gives the reader a defined value after the error instead of whatever the transaction held
  // before.
  Mt->Value = 0;
}

void writeControlBank(void *Obj, vorn_MemTransaction *Mt) {
  TI_VIM *v = self(Obj);
  if (!wordSized(v, Mt))
    return;
  if (const RegisterSlot *slot = findIn(ControlTable::map(), Mt->Offset)) {
    RegisterMap::write(v, *slot, uint32_t(Mt->Value));
    return;
  }
  vorn_logError(v, "writing unknown control register @ 0x%.8x",
                unsigned(uint32_t(Mt->Pa)));
}

void readECCBank(void *Obj, vorn_MemTransaction *Mt) {
  TI_VIM *v = self(Obj);
  if (!wordSized(v, Mt))
    return;
  // The ECC registers start at 0xEC; lower offsets go straight to the error below.
  if (Mt->Offset >= 0xEC)
    if (const RegisterSlot *slot = findIn(EccTable::map(), Mt->Offset)) {
      Mt->Value = RegisterMap::read(v, *slot);
      return;
    }
  vorn_logError(v, "reading unknown ecc register @ 0x%.8x",
                unsigned(uint32_t(Mt->Pa)));
  Mt->Value = 0;
}

void writeECCBank(void *Obj, vorn_MemTransaction *Mt) {
  TI_VIM *v = self(Obj);
  if (!wordSized(v, Mt))
    return;
  vorn_logDebugFunc(v, "write ecc bank @ 0x%.8x",
                    unsigned(uint32_t(Mt->Offset)));
  if (Mt->Offset >= 0xEC)
    if (const RegisterSlot *slot = findIn(EccTable::map(), Mt->Offset)) {
      RegisterMap::write(v, *slot, uint32_t(Mt->Value));
      return;
    }
  vorn_logError(v, "writing unknown ecc register @ 0x%.8x",
                unsigned(uint32_t(Mt->Pa)));
}

void accessRAM(void *Obj, vorn_MemTransaction *) {
  vorn_logError(Obj, "VIM RAM not yet implemented");
}

vorn_MemAccessIface EccAccess = {nullptr, readECCBank, writeECCBank, nullptr,
                                 nullptr, nullptr,     nullptr};
vorn_MemAccessIface ControlAccess = {nullptr, readControlBank,
                                     writeControlBank, nullptr, nullptr,
                                     nullptr, nullptr};
vorn_MemAccessIface RamAccess = {nullptr, accessRAM, accessRAM, nullptr,
                                 nullptr, nullptr,   nullptr};
vorn_IrqCtrlIface IrqTable = {raiseInterrupt, lowerInterrupt};
vorn_IrqClientIface AckTable = {ackInterrupt, updateInterrupts};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  TI_VIM *v = static_cast<TI_VIM *>(std::calloc(1, sizeof(TI_VIM)));
  if (!v)
    return nullptr;
  // Starts with request r on channel r: word 1 is 0x04050607 and word 31 is 0x7C7D7E7F.
  for (uint32_t k = 0; k < 32; ++k)
    v->CHANCTRL[k] = (4 * k) << 24 | (4 * k + 1) << 16 | (4 * k + 2) << 8 |
                     (4 * k + 3);
  return &v->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void registerVIMClass() {
  vorn_Class *cls = vorn_registerClass("TI_VIM", create, dispose);
  if (!cls)
    return;
  EccTable::publishBank(cls, "ECC");
  ControlTable::publishBank(cls, "CONTROL");
  vorn_addInterface(cls, "ECCMemAccessIface", "MemAccessIface", &EccAccess, 0,
                    "ECC register bank access handlers");
  vorn_addInterface(cls, "CtrlMemAccessIface", "MemAccessIface",
                    &ControlAccess, 0, "Control register bank access handlers");
  vorn_addInterface(cls, "RamMemAccessIface", "MemAccessIface", &RamAccess, 0,
                    "VIM RAM access handlers");
  vorn_addInterface(cls, "IrqIface", "IrqCtrlIface", &IrqTable, 0,
                    "Interrupt interface");
  vorn_addInterface(cls, "IrqAckIface", "IrqClientIface", &AckTable, 0,
                    "Interrupt ack interface");
  // Fills IrqControl in the instance; until it is connected, signalNextLevel finds the null left
  // by calloc and raises nothing.
  vorn_addInterfaceReference(cls, "irqControl", FIELD(IrqControl),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "Next level IRQ controller object (e.g. CPU).");
  vorn_addPort(cls, "irqControl", "IrqAckIface", "Interrupt");
}

} // namespace ti
} // namespace vorn

//===- B1553Brm.cpp - B1553BRM registers, interrupts, timers and class ----===//
//
// The registers are declared once (Registers below): name, kind, record
// field, bus offset and the bus handlers of the registers whose accesses do
// more than store; the register bank and the bus decoding both come from
// that table. Reads of the core registers other than the pending and
// interrupt-pointer registers clear the pending interrupts, as do most
// writes; an inspection read does not.
//
//===----------------------------------------------------------------------===//

#include "B1553Brm.h"
#include "GrlibDevice.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/DeviceDma.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Registers.h"
#include "vorn/Snapshot.h"
#include "vorn/Time.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vorn {
namespace brm {

// Decodes bus accesses against the Registers table, applies their side effects on the pending
// interrupts, and supplies the DMA, time, interrupt and bus-send helpers of the core. The mode
// held in the operation and status register steers messages and the send event: 0 leads to the bc
// functions, 1 and 3 to the rt functions, and 2 drops them. Registers, bus attachment and the
// identifiers of four events live in one B1553Brm record. resetCore clears a contiguous stretch of
// that record, so the order of its fields matters.
#define FIELD(Name) VORN_OFFSETOF(B1553Brm, Name)

// --- DMA --------------------------------------------------------------

namespace {

bool transfer(B1553Brm &B, uint16_t Word, uint16_t *Buffer, unsigned Count,
              bool Write) {
  // An empty block counts as a failure, so storeBlock with a Count of 0 logs an error.
  if (Count == 0)
    return false;
  // Word is a 16-bit word address: 0x1000 on page 0x40000000 gives byte address 0x40002000. The
  // core thus reaches 128 KiB, and since the parts are ORed and not added, the low 17 bits of the
  // page need to be zero for distinct words to get distinct addresses.
  uint64_t address = uint64_t(B.AmbaAhbPageAddress | (uint32_t(Word) * 2));
  return vorn_dmaBlock(&B.MemAccess, &B.Dma, Write, address, Buffer, Count, 1);
}

} // namespace

// Repeats the calculation in transfer so that log messages can show the bus address; the two have
// to stay in step.
uint64_t coreAddress(const B1553Brm &B, uint16_t Word) {
  return uint64_t(B.AmbaAhbPageAddress | (uint32_t(Word) * 2));
}

bool readCore(B1553Brm &B, uint16_t Word, uint16_t *Buffer, unsigned Count) {
  return transfer(B, Word, Buffer, Count, false);
}

bool writeCore(B1553Brm &B, uint16_t Word, const uint16_t *Buffer,
               unsigned Count) {
  // The cast lets both directions share transfer; with Write true the buffer is the source of the
  // data.
  return transfer(B, Word, const_cast<uint16_t *>(Buffer), Count, true);
}

// A failed transfer is logged but not returned, so the caller carries on as if the block had been
// stored. Use writeCore where the outcome matters.
void storeBlock(B1553Brm &B, uint16_t Word, const uint16_t *Buffer,
                unsigned Count) {
  vorn_logDebugFunc(&B, "Storing Data Block of size %u at %u (AMBA: 0x%lx))",
                    Count, unsigned(Word),
                    (unsigned long)coreAddress(B, Word));
  if (!writeCore(B, Word, Buffer, Count))
    vorn_logError(&B, "Failed to store data block");
}

// --- Time and events ---------------------------------------------------

uint64_t nowNanos(const B1553Brm &B) {
  // Without a time source the time stands at 0, so callers need no check of their own.
  return B.Super.TimeSource ? vorn_getNanos(B.Super.TimeSource) : 0;
}

void postNanos(B1553Brm &B, int64_t Event, int64_t Nanos) {
  if (!B.Super.TimeSource) {
    vorn_logError(&B, "no time source: event not posted");
    return;
  }
  // Removing a pending instance first makes a second call move the event to the new time instead
  // of adding another posting.
  vorn_eventDeschedule(Event);
  vorn_eventPostNanos(B.Super.TimeSource, Event, Nanos, voSE_Cpu);
}

// Takes no delay, and unlike postNanos it does not remove a pending instance first.
void postStack(B1553Brm &B, int64_t Event) {
  if (!B.Super.TimeSource) {
    vorn_logError(&B, "no time source: event not posted");
    return;
  }
  vorn_eventPostStack(B.Super.TimeSource, Event, voSE_Cpu);
}

uint16_t timeTag(B1553Brm &B) {
  // A divisor of 0 stops the counter at its start value.
  if (B.TimeTagFreq == 0)
    return 0;
  uint64_t now = nowNanos(B);
  // TimeTagFreq acts as nanoseconds per count, not as a frequency. With 64, a read 6400 ns after
  // TimeTagStart gives 100. The 16-bit cast makes the tag wrap after 65536 counts, here about 4.19
  // ms.
  uint16_t tag = uint16_t((now - B.TimeTagStart) / B.TimeTagFreq);
  vorn_logDebugFunc(&B,
                    "Current Time: %ld, Start Time: %lu, Time Res: %lu -> "
                    "TimeTag: %u",
                    long(now), (unsigned long)B.TimeTagStart,
                    (unsigned long)B.TimeTagFreq, unsigned(tag));
  return tag;
}

namespace {

// No counter is stored: the value is the time left until MinorFrameEvent, converted to counts. It
// reads 0 when that event is not scheduled.
uint16_t minorFrameTimer(B1553Brm &B) {
  if (!B.Super.TimeSource || !vorn_eventIsScheduled(B.MinorFrameEvent))
    return 0;
  int64_t left = vorn_eventGetNanos(B.Super.TimeSource, B.MinorFrameEvent);
  if (left < 0)
    return 0;
  // With 6400000 ns left at 15625 Hz the result is 100. The product is formed in 128 bits because
  // nanoseconds times a frequency can exceed 64, and dividing first would throw away the fraction.
  unsigned __int128 counts =
      (unsigned __int128)uint64_t(left) * B.MinorFrameTimerFreq / 1000000000u;
  return uint16_t(counts);
}

} // namespace

// --- Interrupts and their log ------------------------------------------

uint16_t descriptorAddress(const B1553Brm &B, uint16_t Command) {
  unsigned table = B.BrmBcCommandBlockPointer;
  unsigned transmit = vorn_mil1553CmdTransmit(Command);
  // Descriptors are four words long, in four groups of 32: receive and transmit subaddresses, then
  // receive and transmit mode codes. Transmit subaddress 3 is at 128 + 12 = 140 from the table,
  // receive mode code 2 at 256 + 8 = 264.
  unsigned index = vorn_mil1553CmdIsModeCode(Command)
                       ? 256 + 128 * transmit +
                             4 * vorn_mil1553CmdCountOrCode(Command)
                       : 128 * transmit + 4 * vorn_mil1553CmdSubaddress(Command);
  // The sum wraps at 16 bits, the width of a core word address.
  return uint16_t(table + index);
}

// Signals the message interrupt line, InterruptMsg; the line set by writeInterruptHw is a separate
// one.
void raiseLine(B1553Brm &B) {
  if (B.IrqCtrl.Obj && B.IrqCtrl.Iface && B.IrqCtrl.Iface->raiseInterrupt)
    B.IrqCtrl.Iface->raiseInterrupt(B.IrqCtrl.Obj, B.InterruptMsg);
  else
    vorn_logError(&B, "Message Irq (INTOUTM) not connected");
}

void writeLogEntry(B1553Brm &B) {
  if (!(B.BrmControl & CtrlInterruptLog)) {
    vorn_logDebugFunc(&B, "Interrupt log disabled");
    return;
  }
  uint16_t entry[2];
  // Holds all pending interrupts in the low 12 bits, not just the newest, so the caller has to set
  // its bit before calling.
  entry[0] = uint16_t(B.BrmPendingInterrupt & 0x0FFF);
  // The second word tells software what the interrupt concerns: the command block in mode 0, the
  // descriptor of the current command in modes 1 and 3, and nothing in mode 2.
  switch (mode(B)) {
  case 0:
    entry[1] = B.BrmBcCommandBlockPointer;
    break;
  case 2:
    entry[1] = 0;
    break;
  default:
    entry[1] = descriptorAddress(B, B.BrmCurrentCommand);
    break;
  }
  uint16_t at = B.BrmInterruptPointer;
  vorn_logDebugFunc(&B, "Writing log entry at %u (0x%x): IIW=0x%x, IAW=0x%x",
                    unsigned(at), unsigned(at), unsigned(entry[0]),
                    unsigned(entry[1]));
  vorn_logDebugFunc(&B, "Storing Data Block of size %u at %u (AMBA: 0x%lx))",
                    2u, unsigned(at), (unsigned long)coreAddress(B, at));
  // On failure the pointer stays where it is, so the next entry goes to the same place.
  if (!writeCore(B, at, entry, 2)) {
    vorn_logError(&B, "Failed to store data block");
    vorn_logError(&B,
                  "Write of log entry failed but no handling implemented in "
                  "core");
    return;
  }
  // The log is a ring of 32 words, or 16 entries, and just the low five bits move: from 0x101E the
  // next entry goes to 0x1000, not 0x1020.
  B.BrmInterruptPointer = uint16_t((at & ~0x1Fu) | ((at + 2u) & 0x1Fu));
}

void raiseMessageInterrupt(B1553Brm &B, unsigned N) {
  vorn_logDebugFunc(&B, "Message interrupt %u will be signaled if not masked",
                    N);
  // A set mask bit enables the interrupt. A masked one leaves no trace in the pending register, so
  // unmasking it later does not bring it back.
  if (!(B.BrmInterruptMask & (1u << N))) {
    vorn_logWarning(&B,
                    "Interrupt %u not raised because it is masked (mask "
                    "register: 0x%x)",
                    N, unsigned(B.BrmInterruptMask));
    return;
  }
  vorn_logDebugFunc(&B, "Rasing Interrupt %u", N);
  // The order matters: the log entry copies the pending register, and the line is raised last so
  // that its handler finds both the bit and the entry.
  B.BrmPendingInterrupt = uint16_t(B.BrmPendingInterrupt | (1u << N));
  writeLogEntry(B);
  raiseLine(B);
}

// Sets the pending bit under the same mask rule as raiseMessageInterrupt, but writes no log entry
// and does not raise the line.
void pendInterrupt(B1553Brm &B, unsigned N) {
  if (!(B.BrmInterruptMask & (1u << N))) {
    vorn_logWarning(&B,
                    "Interrupt %u not raised because it is masked (mask "
                    "register: 0x%x)",
                    N, unsigned(B.BrmInterruptMask));
    return;
  }
  B.BrmPendingInterrupt = uint16_t(B.BrmPendingInterrupt | (1u << N));
  vorn_logDebugFunc(&B, "Raised Interrupt %u (pending register: 0x%x)", N,
                    unsigned(B.BrmPendingInterrupt));
}

// --- Bus ---------------------------------------------------------------

void sendOnBus(B1553Brm &B, uint32_t Type, uint16_t *Words, unsigned Count,
               uint32_t Flags) {
  if (!B.Bus.Obj || !B.Bus.Iface || !B.Bus.Iface->send) {
    vorn_logError(&B, "no bus connected: message dropped");
    return;
  }
  // The message lives on this stack frame and Data points at the caller's words, so both are valid
  // just for the duration of the send call.
  vorn_Mil1553Msg msg = {};
  msg.WordCount = uint8_t(Count);
  msg.MsgType = Type;
  msg.Data = Words;
  msg.Flags = Flags;
  B.Bus.Iface->send(B.Bus.Obj, &B, &msg);
}

namespace {

// --- Reset -------------------------------------------------------------

void resetCore(B1553Brm &B) {
  // Zeroes each field declared from AmbaStatusControlReg up to, but not including, Bus. A field
  // added to the record is reset or kept depending on which side of these marks it is placed.
  std::memset(&B.AmbaStatusControlReg, 0,
              offsetof(B1553Brm, Bus) - offsetof(B1553Brm, AmbaStatusControlReg));
  // The event identifiers are used after the clearing, so they have to be declared outside the
  // cleared stretch.
  for (int64_t event : {B.SendMessageEvent, B.MessageEvent, B.MinorFrameEvent,
                        B.TimeOutEvent})
    vorn_eventDeschedule(event);
}

void reset(void *Obj, int) { resetCore(*self(Obj)); }

// --- Register window ---------------------------------------------------

void clearPending(B1553Brm &B) { B.BrmPendingInterrupt = 0; }

// Start and stop act on a change of the CtrlStart bit, and just in mode 0; writing the same value
// again does not restart the controller.
void writeControl(B1553Brm &B, uint32_t V) {
  if (((V ^ B.BrmControl) & CtrlStart) && mode(B) == 0) {
    // bcStart and bcStop run while BrmControl still holds its old value.
    if (V & CtrlStart)
      bcStart(B);
    else
      bcStop(B);
  }
  if (V & CtrlSelfTest)
    vorn_logTargetError(&B, "Control.SBIT not supported");
  if (V & CtrlReset)
    resetCore(B);
  // Stored after the reset, which would otherwise wipe the value just written.
  B.BrmControl = uint16_t(V);
}

/// False when the write was refused (the lock).
bool writeOperationAndStatus(B1553Brm &B, uint32_t V) {
  if (B.Lock) {
    vorn_logTargetError(&B,
                        "Operation and status register is read-only when "
                        "locked");
    return false;
  }
  // The terminal address sits in bits 11 to 15 and the mode in bits 8 and 9: 0x2900 means address
  // 5, mode 1.
  unsigned oldRt = rtAddress(B), newRt = (V >> 11) & 0x1Fu;
  // Only a terminal moves with its address; a bus controller keeps its
  // place on the bus whatever address the register holds.
  if (oldRt != newRt && B.Bus.Obj && B.Bus.Iface && B.AttachedAs >= 0) {
    // A copy, because busDisconnect clears B.Bus if the bus calls it during the disconnect, and
    // the reference is still needed for the connect.
    vorn_Mil1553BusIfaceRef bus = B.Bus;
    if (bus.Iface->disconnect)
      bus.Iface->disconnect(bus.Obj, int(oldRt));
    if (bus.Iface->connect) {
      // The interface is looked up on the object, so the bus gets the same pair of object and
      // function table it would get from the outside.
      auto *dev = static_cast<vorn_Mil1553DevIface *>(
          vorn_getInterface(&B.Super, "Mil1553DevIface", 0));
      bus.Iface->connect(bus.Obj, int(newRt), {&B.Super, dev});
    }
  }
  unsigned oldMode = mode(B), newMode = (V >> 8) & 3u;
  if (oldMode != newMode && newMode == 2)
    vorn_logError(&B, "Bus monitor mode (mode 2) is not supported");
  if (oldMode != newMode && newMode == 3)
    vorn_logError(&B,
                  "Bus monitor + Remote Terminal mode (mode 3) is not "
                  "supported");
  // The low seven bits are status and keep their value. This store comes after the reconnect, so
  // the written mode and address are what remains.
  B.BrmOperationAndStatus =
      uint16_t((V & 0xFF80u) | (B.BrmOperationAndStatus & 0x7Fu));
  return true;
}

// The bus offset of the minor frame timer serves two counters: mode 0 sees the time left in the
// frame, modes 1 and 3 the time tag. Both are computed at the read, so the stored field is not
// consulted.
uint32_t readTimer(B1553Brm &B) {
  switch (mode(B)) {
  case 0:
    return minorFrameTimer(B);
  case 2:
    return 0;
  default:
    return timeTag(B);
  }
}

using ReadFn = uint32_t (*)(B1553Brm &);
using WriteFn = void (*)(B1553Brm &, uint32_t);

// The values are bits, so ClearsAlways is the union of the read and write flags and can be tested
// with &.
enum Clears : uint8_t {
  ClearsNone = 0,
  ClearsOnRead = 1,
  ClearsOnWrite = 2,
  ClearsAlways = 3
};

// One row describes a register for the bus and for the register bank. Storage is a byte offset
// into B1553Brm, whose elements lie side by side, whereas Stride is the distance between elements
// on the bus: 16-bit elements are 2 bytes apart in the record and 4 on the bus.
struct BrmRegister {
  const char *Name;
  const char *Doc;
  vorn_Type Kind;
  int Storage;
  unsigned Count;
  unsigned Stride;
  uint32_t Offset;
  Clears ClearsPending;
  ReadFn Read;   ///< null: the stored value
  WriteFn Write; ///< null: stored; WriteIgnored: nothing
  bool Published; ///< in the register bank (else a property of its own)
};

// A null Write means that the value is stored, so a read-only register needs a function that does
// nothing.
void ignoreWrite(B1553Brm &, uint32_t) {}

// BrmOperationAndStatus is marked ClearsOnRead because memWrite handles its writes separately and
// clears the pending interrupts itself, provided the write was accepted. The order of rows does
// not affect decoding, since their offset ranges do not overlap.
constexpr BrmRegister Registers[] = {
    {"ambaStatusControlReg", "Status and control register", voTY_U32,
     FIELD(AmbaStatusControlReg), 1, 4, 0x100, ClearsNone, nullptr, nullptr,
     true},
    {"ambaInterruptSettings", "Interrupt settings register", voTY_U32,
     FIELD(AmbaInterruptSettings), 1, 4, 0x104, ClearsNone, nullptr, nullptr,
     true},
    {"ambaAhbPageAddress", "AHB page address register", voTY_U32,
     FIELD(AmbaAhbPageAddress), 1, 4, 0x108, ClearsNone, nullptr, nullptr,
     true},
    {"BrmControl", "BRM control register", voTY_U16, FIELD(BrmControl), 1, 4,
     0x00, ClearsAlways, nullptr, writeControl, true},
    {"BrmOperationAndStatus", "BRM operation and status register", voTY_U16,
     FIELD(BrmOperationAndStatus), 1, 4, 0x04, ClearsOnRead, nullptr, nullptr,
     true},
    {"BrmCurrentCommand", "BRM current command register", voTY_U16,
     FIELD(BrmCurrentCommand), 1, 4, 0x08, ClearsOnRead, nullptr, ignoreWrite,
     true},
    {"BrmInterruptMask", "BRM interrupt mask", voTY_U16,
     FIELD(BrmInterruptMask), 1, 4, 0x0C, ClearsAlways, nullptr, nullptr,
     true},
    {"BrmPendingInterrupt", "BRM pending interrupt", voTY_U16,
     FIELD(BrmPendingInterrupt), 1, 4, 0x10, ClearsNone, nullptr, nullptr,
     true},
    {"BrmInterruptPointer", "BRM interrupt pointer", voTY_U16,
     FIELD(BrmInterruptPointer), 1, 4, 0x14, ClearsOnWrite, nullptr, nullptr,
     true},
    {"BrmBuiltinTestRegister", "BRM built-in test register", voTY_U16,
     FIELD(BrmBuiltinTestRegister), 1, 4, 0x18, ClearsAlways, nullptr,
     nullptr, true},
    {"BrmBcMinorFrameTimerRegister", "BRM minor frame timer register",
     voTY_U16, FIELD(BrmBcMinorFrameTimerRegister), 1, 4, 0x1C, ClearsAlways,
     readTimer, nullptr, true},
    {"BrmBcCommandBlockPointer", "BRM command block pointer", voTY_U16,
     FIELD(BrmBcCommandBlockPointer), 1, 4, 0x20, ClearsAlways, nullptr,
     nullptr, true},
    {"BrmRt1553abStatusWordRegister", "BRM 1553A/B status word register",
     voTY_U16, FIELD(BrmRt1553abStatusWordRegister), 1, 4, 0x24, ClearsAlways,
     nullptr, nullptr, true},
    {"BrmEnhancedFeaturesRegister", "BRM enhanced features register",
     voTY_U16, FIELD(BrmEnhancedFeaturesRegister), 1, 4, 0x28, ClearsAlways,
     nullptr, nullptr, false},
    {"BrmRtLegalizationRegisters", "BRM RT legalization registers", voTY_U16,
     FIELD(BrmRtLegalizationRegisters), 16, 4, 0x40, ClearsAlways, nullptr,
     nullptr, true},
};

/// The register at a bus offset and its element; null for a hole.
const BrmRegister *decode(uint64_t Offset, unsigned &Index) {
  if (Offset & 3)
    return nullptr;
  for (const BrmRegister &r : Registers) {
    // Skips registers above the offset; the unsigned subtraction below would wrap for them.
    if (Offset < r.Offset)
      continue;
    // Offset 0x48 lies 8 bytes into the legalization registers at 0x40, so the element is 2.
    // Offset 0x104 gives element 1 for the register at 0x100, which has a single one, and the
    // search goes on to the next row.
    uint64_t k = (Offset - r.Offset) / r.Stride;
    if (k < r.Count && Offset == r.Offset + k * r.Stride) {
      Index = unsigned(k);
      return &r;
    }
  }
  return nullptr;
}

// Index counts elements of the register's own width, not bus offsets; decode supplies it within
// Count.
uint32_t stored(B1553Brm &B, const BrmRegister &R, unsigned Index) {
  char *at = reinterpret_cast<char *>(&B) + R.Storage;
  if (R.Kind == voTY_U32)
    return reinterpret_cast<uint32_t *>(at)[Index];
  return reinterpret_cast<uint16_t *>(at)[Index];
}

// For a 16-bit register the upper half of V is cut off.
void store(B1553Brm &B, const BrmRegister &R, unsigned Index, uint32_t V) {
  char *at = reinterpret_cast<char *>(&B) + R.Storage;
  if (R.Kind == voTY_U32)
    reinterpret_cast<uint32_t *>(at)[Index] = V;
  else
    reinterpret_cast<uint16_t *>(at)[Index] = uint16_t(V);
}

// A hole leaves Value as the caller set it and clears nothing.
void memRead(void *Obj, vorn_MemTransaction *Mt) {
  B1553Brm &b = *self(Obj);
  Mt->Cycles = 0;
  unsigned index = 0;
  const BrmRegister *r = decode(Mt->Offset, index);
  if (!r)
    return;
  Mt->Value = r->Read ? r->Read(b) : stored(b, *r, index);
  // The value is fetched before the pending interrupts are cleared. Probe reads skip the clearing,
  // so a debugger can look at registers without losing interrupts.
  if ((r->ClearsPending & ClearsOnRead) && !(Mt->Flags & voMT_Probe))
    clearPending(b);
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  B1553Brm &b = *self(Obj);
  Mt->Cycles = 0;
  unsigned index = 0;
  const BrmRegister *r = decode(Mt->Offset, index);
  if (!r)
    return;
  uint32_t value = r->Kind == voTY_U32 ? uint32_t(Mt->Value)
                                       : uint32_t(Mt->Value & 0xFFFFu);
  // Handled apart from the table because a write refused by the lock must not clear the pending
  // interrupts, and a WriteFn has no result to report that.
  if (r->Storage == FIELD(BrmOperationAndStatus)) {
    if (!writeOperationAndStatus(b, value))
      return;
    clearPending(b);
    return;
  }
  if (r->Write)
    r->Write(b, value);
  else
    store(b, *r, index, value);
  // Clearing comes after the handler, so interrupts that bcStart pends while a control write is
  // being handled are cleared as well.
  if (r->ClearsPending & ClearsOnWrite)
    clearPending(b);
}

// --- Bus attachment ----------------------------------------------------

void busConnect(void *Obj, vorn_Mil1553BusIfaceRef Bus, int Rt) {
  B1553Brm &b = *self(Obj);
  b.Bus = Bus;
  // AttachedAs is 0 to 31 for a terminal, -1 for a bus controller and -2 when detached.
  // writeOperationAndStatus moves the core on the bus just for values from 0 up.
  b.AttachedAs = Rt < 0 ? -1 : Rt;
  // The address goes into bits 11 to 15 and the rest is kept: Rt 5 sets them to 0x2800. A negative
  // Rt is masked as well, so -1 shows as address 31.
  b.BrmOperationAndStatus =
      uint16_t((b.BrmOperationAndStatus & 0x07FFu) | ((unsigned(Rt) & 0x1Fu) << 11));
  vorn_logDebugFunc(&b, "Connected as RT: %d", Rt & 0x1F);
}

void busDisconnect(void *Obj, vorn_Mil1553BusIfaceRef, int Rt) {
  B1553Brm &b = *self(Obj);
  vorn_logDebugFunc(&b, "Disconnected as RT: %d", Rt);
  // The address bits in BrmOperationAndStatus stay as they were; just the reference and AttachedAs
  // show the detachment.
  b.Bus = {nullptr, nullptr};
  b.AttachedAs = -2;
}

void busReceive(void *Obj, vorn_Mil1553Msg *Msg) {
  B1553Brm &b = *self(Obj);
  if (!Msg)
    return;
  // Mode 3 falls into the default branch and behaves as a plain terminal; mode 2 ignores the
  // traffic.
  switch (mode(b)) {
  case 0:
    bcReceive(b, *Msg);
    break;
  case 2:
    break;
  default:
    rtReceive(b, *Msg);
    break;
  }
}

// Passed on in each mode, so bcBusIdle is also called while the core is a terminal.
void busIdle(void *Obj, vorn_Mil1553BusIdleInfo *) { bcBusIdle(*self(Obj)); }

// --- Events ------------------------------------------------------------

void messageEvent(vorn_Event *Ev) { bcMessageEvent(*self(Ev->Obj)); }
void minorFrameEvent(vorn_Event *Ev) { bcMinorFrameEvent(*self(Ev->Obj)); }
void timeOutEvent(vorn_Event *Ev) { bcTimeOutEvent(*self(Ev->Obj)); }
// Controller and terminal share this one event; the mode at the time it fires, not when it was
// posted, decides who handles it.
void sendMessageEvent(vorn_Event *Ev) {
  B1553Brm &b = *self(Ev->Obj);
  switch (mode(b)) {
  case 0:
    bcSendEvent(b);
    break;
  case 2:
    break;
  default:
    rtSendEvent(b);
    break;
  }
}

// --- Properties --------------------------------------------------------

void writeInterruptHw(void *Obj, vorn_Propval Val, int) {
  B1553Brm &b = *self(Obj);
  uint64_t line = vorn_asUnsigned(Val);
  if (line >= 31) {
    vorn_logError(&b, "Interrupt %u not valid, defaulting to 14",
                  unsigned(line));
    line = 14;
  }
  b.InterruptHw = uint8_t(line);
  b.Pnp.Ident = (b.Pnp.Ident & ~0x1Fu) | uint32_t(line);
}

// Changes the status bit directly, since the bus path through writeOperationAndStatus is refused
// while Lock is set. The flag and the OpsLocked bit have to move together.
void writeLock(void *Obj, vorn_Propval Val, int) {
  B1553Brm &b = *self(Obj);
  if (vorn_asUnsigned(Val)) {
    vorn_logDebugFunc(&b, "Setting Lock");
    b.Lock = 1;
    b.BrmOperationAndStatus = uint16_t(b.BrmOperationAndStatus | OpsLocked);
  } else {
    vorn_logDebugFunc(&b, "Unsetting Lock");
    b.Lock = 0;
    b.BrmOperationAndStatus = uint16_t(b.BrmOperationAndStatus & ~OpsLocked);
  }
}

vorn_Propval readLock(void *Obj, int) {
  return vorn_unsignedPropval(voTY_U8, self(Obj)->Lock);
}

// Puts the mapped address into the plug-and-play record, so that software scanning it finds the
// core where it really is.
void mapDevice(void *Obj, uint64_t Address, uint64_t) {
  B1553Brm &b = *self(Obj);
  b.Pnp.Bar[0] = grlib::apbBarAt(b.Pnp.Bar[0], Address);
}

vorn_AhbPnp *ahbPnp(void *Obj) { return &self(Obj)->Pnp; }

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, mapDevice};
vorn_ResetIface ResetIface = {reset};
vorn_AhbIface AhbIface = {ahbPnp};
vorn_Mil1553DevIface DevIface = {busConnect, busDisconnect, busReceive,
                                 busIdle};

// --- Snapshots ------------------------------------------------------------

// The bus reference is no property: the bus sets it as it connects the
// core. The model data keeps it, with the address the core is attached as,
// so that a restored core sends on its bus and moves on it with its
// address as the saved one; a snapshot saved before it kept them leaves
// them as they are.
const char *const BusName = "bus";
const char *const AttachedAsName = "attachedAs";

void serialise(void *Obj, const char *, void *Extra) {
  B1553Brm &b = *self(Obj);
  // Converted to the generic reference type, the form in which a snapshot stores references.
  vorn_IfaceRef bus = {b.Bus.Obj, b.Bus.Iface};
  vorn_serialiseProp(Extra, BusName, voTY_IfaceRef, 1, &bus);
  vorn_serialiseProp(Extra, AttachedAsName, voTY_I32, 1, &b.AttachedAs);
}

/// The saved attachment, or false (the restore refused) when it is not a
/// reference and an address.
bool savedAttachment(void *Extra, vorn_IfaceRef &Bus, int32_t &AttachedAs) {
  Bus = {nullptr, nullptr};
  vorn_Propval at = vorn_checkpointGetValue(Extra, AttachedAsName, 0);
  // Accepts the values busConnect and busDisconnect can leave for terminal addresses 0 to 31: -2
  // detached, -1 controller, or the address itself.
  bool fits = at.Typ == voTY_I32 && at.i32 >= -2 && at.i32 < 32;
  // A saved reference of length 0 is accepted and leaves Bus null.
  if (fits && vorn_checkpointGetLength(Extra, BusName) > 0) {
    vorn_Propval bus = vorn_checkpointGetValue(Extra, BusName, 0);
    fits = bus.Typ == voTY_IfaceRef;
    Bus = bus.IfaceRef;
  }
  if (!fits) {
    vorn_snapshotRefuse("B1553BRM: the bus attachment is not a reference "
                        "and a terminal address");
    return false;
  }
  AttachedAs = at.i32;
  return true;
}

bool hasAttachment(void *Extra) {
  // Both values are required; with one missing, neither is restored.
  return Extra && vorn_snapshotHasValue(Extra, BusName) &&
         vorn_snapshotHasValue(Extra, AttachedAsName);
}

// Runs the same validation as deserialise but discards the result, so a bad snapshot can be
// refused without touching an object.
void checkSnapshot(const char *, const char *, void *, void *Extra) {
  vorn_IfaceRef bus;
  int32_t attachedAs;
  if (hasAttachment(Extra))
    savedAttachment(Extra, bus, attachedAs);
}

void deserialise(void *Obj, const char *, void *Extra) {
  vorn_IfaceRef bus;
  int32_t attachedAs;
  // The outputs are filled in before b is touched, so a refused snapshot leaves the current
  // attachment intact.
  if (!hasAttachment(Extra) || !savedAttachment(Extra, bus, attachedAs))
    return;
  B1553Brm &b = *self(Obj);
  // The reference is set directly, without calling connect on the bus or busConnect here, so the
  // address bits in the status register are not altered.
  b.Bus = {bus.Obj, static_cast<vorn_Mil1553BusIface *>(bus.Iface)};
  b.AttachedAs = attachedAs;
}

vorn_ObjectIface ObjectIface = {serialise, deserialise, nullptr, nullptr,
                                nullptr};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  auto *b = static_cast<B1553Brm *>(std::calloc(1, sizeof(B1553Brm)));
  if (!b)
    return nullptr;
  b->Pnp.Ident = VORN_AMBA_PNP_IDENT(0x01, 0x072, 0, 14);
  b->Pnp.Bar[0] = 0x0000FFF3;
  b->MinorFrameTimerFreq = 15625;
  b->MsgToMsgTimerFreq = 24000000;
  b->TimeTagFreq = 64;
  // calloc leaves 0 here, which would mean attached as terminal 0.
  b->AttachedAs = -2;
  b->Dma.InitiatorType = voIT_Device;
  // DMA transfers made through this transaction carry the core as their initiator.
  b->Dma.Initiator = &b->Super;
  // Each event is published with the object itself, which its handler gets back as Ev->Obj.
  b->SendMessageEvent = vorn_eventPublish("sendMessage", b, sendMessageEvent);
  b->MessageEvent = vorn_eventPublish("message", b, messageEvent);
  b->MinorFrameEvent = vorn_eventPublish("minorFrame", b, minorFrameEvent);
  b->TimeOutEvent = vorn_eventPublish("timeOut", b, timeOutEvent);
  return &b->Super;
}

void dispose(void *Obj) {
  B1553Brm *b = self(Obj);
  // A pending event would otherwise fire later and reach the freed object.
  for (int64_t event : {b->SendMessageEvent, b->MessageEvent,
                        b->MinorFrameEvent, b->TimeOutEvent})
    vorn_eventDeschedule(event);
  std::free(b);
}

void addProperty(vorn_Class *Cls, const char *Name, int Offset, vorn_Type Kind,
                 const char *Doc, vorn_PropWriter Writer = nullptr) {
  vorn_addProperty(Cls, Name, Offset, Kind, 1, Writer, nullptr, Doc);
}

} // namespace
} // namespace brm
} // namespace vorn

void vorn_pluginInit(void) {
  using namespace vorn::brm;
  vorn_Class *cls = vorn_registerClass("B1553BRM", create, dispose);
  if (!cls)
    return;
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  // The bank entries carry null for both handler arguments: the side effects live in memRead and
  // memWrite, so access through the bank does not take the path that clears pending interrupts.
  for (const BrmRegister &r : Registers)
    if (r.Published)
      vorn_addRegister(bank, r.Name, uint32_t(r.Storage), r.Kind,
                       int32_t(r.Count), nullptr, nullptr, r.Doc, r.Offset,
                       r.Stride);
  // The one row with Published false; it is reachable on the bus like the others but appears as a
  // property outside the bank.
  addProperty(cls, "BrmEnhancedFeaturesRegister",
              FIELD(BrmEnhancedFeaturesRegister), voTY_U16,
              "BRM enhanced features register");
  addProperty(cls, "config.interruptHw", FIELD(InterruptHw), voTY_U8,
              "Hardware interrupt", writeInterruptHw);
  addProperty(cls, "config.interruptMsg", FIELD(InterruptMsg), voTY_U8,
              "Message interrupt");
  addProperty(cls, "config.bc.minorFrameTimerFreq",
              FIELD(MinorFrameTimerFreq), voTY_U64,
              "Frequency of the minor frame timer");
  addProperty(cls, "config.bc.msgToMsgTimerFreq", FIELD(MsgToMsgTimerFreq),
              voTY_U64, "Frequency of the Message to Message Timer");
  addProperty(cls, "config.rt.timeTagFreq", FIELD(TimeTagFreq), voTY_U64,
              "Frequency of the Time Tag Counter");
  // Needs accessors, not a plain offset, because a change also has to update the OpsLocked bit.
  vorn_addPseudoProperty(
      cls, "config.lock", voTY_U8, 1, writeLock, readLock, nullptr, nullptr,
      "Value of the Lock Signal. Locks Operation and Status Register");
  addProperty(cls, "internals.milRetriesLeft", FIELD(MilRetriesLeft), voTY_U8,
              "Counter for milbus transaction retry.");
  addProperty(cls, "internals.milSelectedBus", FIELD(MilSelectedBus), voTY_U8,
              "Selected bus for the transaction.");
  addProperty(cls, "internals.minorFrameReload", FIELD(MinorFrameReload),
              voTY_U16, "Value to reload the Minor Frame Timer with.");
  addProperty(cls, "internals.bc.transferType", FIELD(TransferType), voTY_U32,
              "Current Transfer Type.");
  addProperty(cls, "internals.bc.protocolPhase", FIELD(ProtocolPhase),
              voTY_U32, "Current Protocol Phase.");
  addProperty(cls, "internals.rt.timeTagStart", FIELD(TimeTagStart),
              voTY_U64, "TimeTag Counter Start Time.");
  addProperty(cls, "internals.rt.timeTagCmd", FIELD(TimeTagCmd), voTY_U16,
              "Value of TimeTag register when the command was received.");
  addProperty(cls, "internals.rt.receivedOnBusA", FIELD(ReceivedOnBusA),
              voTY_U8,
              "If 0 the message has been received on bus B, otherwise on bus "
              "A.");
  vorn::grlib::addAhbPnpProperties(cls, FIELD(Pnp), "ahb.pnp.identReg",
                                   "ahb.pnp.userDef", "ahb.pnp.bar", true);
  vorn_addInterface(cls, "Mil1553DevIface", "Mil1553DevIface", &DevIface, 0,
                    "");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectIface, 0, "");
  // Works together with the ObjectIface above, whose deserialise applies the same rules as this
  // check.
  vorn_setSnapshotCheck(cls, checkSnapshot);
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIface, 0, "AHB interface");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0,
                    "Device interface.");
  vorn_addInterfaceReference(
      cls, "memAccess", FIELD(MemAccess), "MemAccessIface", 1, 0, nullptr,
      nullptr, "Memory access interface for accessing RAM (for DMA).");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "Interrupt controller.");
}

//===- Mec.cpp - Register window, reset and class of the memory controller ===//
//
// Every register is declared once in a register table, which decodes the
// window and gives the bank "registers" and a property per register.
//
//===----------------------------------------------------------------------===//

#include "Mec.h"

#include "RegisterTable.h"

#include "vorn/CpuIface.h"
#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>

namespace vorn {
namespace erc32 {
namespace {

using device::RegisterSpec;

// Connects the memory controller's registers to the bus, resets the device and registers its
// class. A bus access passes from mecRead or mecWrite through decode to a table slot, and from
// there to the spec's handler or straight to the field in the Mec record. Properties bypass the
// handlers and touch the same fields. create publishes the events before it calls mecReset, since
// the reset walks their ids and also supplies the first register values.
#define FIELD(Name) VORN_OFFSETOF(Mec, Name)

// The timer number is fixed at compile time because each timer register is a spec of its own with
// Count 1. The index passed at run time is therefore 0 for both timers, and readElement ignores
// it: timerCounter<Rtc> calls timerCounterRead with Rtc.
template <unsigned N>
constexpr auto timerCounter = device::readElement<Mec, timerCounterRead, N>;
template <unsigned N>
constexpr auto timerCounterStore =
    device::writeElement<Mec, timerCounterWrite, N>;
template <unsigned N>
constexpr auto timerScalerStore =
    device::writeElement<Mec, timerScalerWrite, N>;
// Same binding for the UARTs: uartbdata is element 0 of its own spec, yet its handler has to
// receive UART number 1.
template <unsigned N>
constexpr auto uartData = device::readElement<Mec, uartDataRead, N>;
template <unsigned N>
constexpr auto uartDataStore = device::writeElement<Mec, uartDataWrite, N>;
using device::ignoresWrite;
using device::readsZero;

// Name, doc, offset, count, stride, storage, read, write, plain, reset,
// fields, write mask. Property accesses are plain: a snapshot stores and
// restores the words themselves, where a bus access would send a byte,
// start a timer or idle the processor.
constexpr RegisterSpec Registers[] = {
    {"mcr", "System control register", 0x000, 1, 4, FIELD(Mcr), nullptr,
     nullptr, true, 0, nullptr},
    {"pdr", "Power-down register", 0x008, 1, 4, FIELD(PowerDown), readsZero,
     powerDownWrite, true, 0, nullptr},
    {"ipr", "Interrupt pending register", 0x044, 1, 4, FIELD(IrqPend), nullptr,
     ignoresWrite, true, 0, nullptr},
    {"imr", "Interrupt mask register", 0x048, 1, 4, FIELD(IrqMask), nullptr,
     irqMaskWrite, true, 0x7FFE, nullptr},
    {"icr", "Interrupt clear register", 0x04C, 1, 4, FIELD(IrqClear), readsZero,
     irqClearWrite, true, 0, nullptr},
    {"ifr", "Interrupt force register", 0x050, 1, 4, FIELD(IrqForce), nullptr,
     irqForceWrite, true, 0, nullptr},
    {"wdog", "Watchdog program and acknowledge register", 0x060, 1, 4,
     FIELD(Watchdog), watchdogRead, watchdogWrite, true, 0, nullptr},
    {"wdtd", "Watchdog trap door set register", 0x064, 1, 4,
     FIELD(WatchdogTrapDoor), readsZero, watchdogTrapDoorWrite, true, 0,
     nullptr},
    {"rtcc", "Real-time clock counter register", 0x080, 1, 4,
     FIELD(Timer[Rtc].Reload), timerCounter<Rtc>, timerCounterStore<Rtc>, true,
     0, nullptr},
    {"rtcs", "Real-time clock scaler register", 0x084, 1, 4,
     FIELD(Timer[Rtc].Scaler), nullptr, timerScalerStore<Rtc>, true, 0,
     nullptr},
    {"gptc", "General-purpose timer counter register", 0x088, 1, 4,
     FIELD(Timer[Gpt].Reload), timerCounter<Gpt>, timerCounterStore<Gpt>, true,
     0, nullptr},
    {"gpts", "General-purpose timer scaler register", 0x08C, 1, 4,
     FIELD(Timer[Gpt].Scaler), nullptr, timerScalerStore<Gpt>, true, 0,
     nullptr},
    {"tcr", "Timer control register", 0x098, 1, 4, FIELD(TimerControl), nullptr,
     timerControlWrite, true, 0, nullptr},
    {"ersr", "Error and reset status register", 0x0B0, 1, 4,
     FIELD(ErrorResetStatus), nullptr, ignoresWrite, true, 0, nullptr},
    {"uartadata", "UART A data register", 0x0E0, 1, 4, FIELD(Uart[0].Rx),
     uartData<0>, uartDataStore<0>, true, 0, nullptr},
    {"uartbdata", "UART B data register", 0x0E4, 1, 4, FIELD(Uart[1].Rx),
     uartData<1>, uartDataStore<1>, true, 0, nullptr},
    {"uartstat", "UART status register", 0x0E8, 1, 4, FIELD(UartStatus),
     nullptr, uartStatusWrite, true, 0x00060006, nullptr},
};

using Table = device::RegisterTable<Registers>;

// Offsets from here up are refused without a look-up. The table itself ends much earlier, at 0xEC,
// just past uartstat at 0xE8.
constexpr uint64_t WindowSize = 0x80000;

// Returns null for an access that must not reach a register, after logging the reason; the callers
// only have to choose what a refused access does.
const device::RegisterSlot *decode(Mec *Dev, vorn_MemTransaction *Mt,
                                   const char *What) {
  // Size 2 is the one that counts as a word here. A word access at 0x46 is refused too, as its low
  // two bits are not zero.
  if (Mt->Size != 2 || (Mt->Offset & 3) != 0) {
    vorn_logError(Dev, "Mec: %s of a non-word at offset 0x%x refused", What,
                  unsigned(Mt->Offset));
    return nullptr;
  }
  // Gaps between registers also give null: 0x054 lies inside the window, but its Decode entry is
  // 0.
  const device::RegisterSlot *slot =
      Mt->Offset < WindowSize ? Table::map().find(Mt->Offset) : nullptr;
  if (!slot)
    vorn_logError(Dev, "Mec: %s of unknown register offset 0x%x", What,
                  unsigned(Mt->Offset));
  return slot;
}

void mecRead(void *Obj, vorn_MemTransaction *Mt) {
  Mec *dev = self(Obj);
  Mt->Cycles = 0;
  const device::RegisterSlot *slot = decode(dev, Mt, "read");
  // A refused read yields 0 instead of leaving the old transaction value in place.
  Mt->Value = slot ? device::RegisterMap::read(dev, *slot) : 0;
}

void mecWrite(void *Obj, vorn_MemTransaction *Mt) {
  Mec *dev = self(Obj);
  Mt->Cycles = 0;
  // A refused write is dropped with no change to the device. An accepted one is narrowed to 32
  // bits, then goes to the handler or, for mcr, which has none, directly into the field.
  if (const device::RegisterSlot *slot = decode(dev, Mt, "write"))
    device::RegisterMap::write(dev, *slot, uint32_t(Mt->Value));
}

// The reset kind is ignored: every reset is a cold one. Interface references and infiniteUartSpeed
// are not assigned here, so connections and configuration outlast it.
void mecReset(void *Obj, int) {
  Mec *dev = self(Obj);
  // Pending events go first; one left scheduled would later fire on timer, watchdog or UART state
  // that has been cleared under it. Ids that are not positive are skipped.
  for (int64_t id : {dev->TimerEvent[0], dev->TimerEvent[1],
                     dev->WatchdogEvent, dev->UartEvent[0], dev->UartEvent[1]})
    if (id > 0)
      vorn_eventDeschedule(id);
  // Writes the fields directly without running any handler, so no timer starts and no byte is
  // sent. imr becomes 0x7FFE, uartstat 0x00060006 and the other registers 0.
  Table::map().reset(dev, false);
  // The table reaches only part of these records, such as Reload and Scaler; replacing them whole
  // also resets Counter, and Hold and Shift in the UARTs. The event ids live outside them and
  // survive.
  dev->Timer[0] = dev->Timer[1] = MecTimerRegs{};
  dev->Uart[0] = dev->Uart[1] = MecUartRegs{};
  dev->Watchdog = 0;
  // Comes last, so that it works from the reset pending, mask and force registers. It also runs
  // during create, when IrqControl is still zero from calloc.
  updateInterrupts(dev);
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // The record must come from the malloc family because dispose hands it to free. dispose frees
  // the object pointer as it is, so Super has to stay at the start of Mec.
  Mec *dev = static_cast<Mec *>(std::calloc(1, sizeof(Mec)));
  if (!dev)
    return nullptr;
  // TimerEvent is indexed by the same Gpt and Rtc constants as Timer, so an id and its timer's
  // registers share one index.
  dev->TimerEvent[Gpt] = vorn_eventPublish("mec.gptEvent", dev, gptEvent);
  dev->TimerEvent[Rtc] = vorn_eventPublish("mec.rtcEvent", dev, rtcEvent);
  dev->WatchdogEvent = vorn_eventPublish("mec.watchdogEvent", dev, watchdogEvent);
  dev->UartEvent[0] = vorn_eventPublish("mec.uartAEvent", dev, uartAEvent);
  dev->UartEvent[1] = vorn_eventPublish("mec.uartBEvent", dev, uartBEvent);
  // Zeroed memory is not yet the reset state: the interrupt mask, for one, has to start as 0x7FFE.
  mecReset(dev, 0);
  return &dev->Super;
}

// The object system erases the events an object owns when it disposes it.
void dispose(void *Obj) { std::free(Obj); }

vorn_MemAccessIface AccessIface = {nullptr, mecRead, mecWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {mecReset, nullptr};

} // namespace
} // namespace erc32
} // namespace vorn

using namespace vorn::erc32;

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("Mec", create, dispose);
  if (!cls)
    return;
  // Covers all the specs, as Last defaults to the table's size. Since they are marked plain, the
  // property pdr shows the PowerDown field, while a bus read of that register gives 0.
  Table::publishBank(cls, "registers", 0);
  vorn_addProperty(cls, "infiniteUartSpeed", FIELD(InfiniteUartSpeed),
                   voTY_U32, 1, nullptr, nullptr,
                   "Non-zero: UART characters take no time");
  // State that no register holds as it is, for snapshots.
  vorn_addProperty(cls, "uartaHold", FIELD(Uart[0].Hold), voTY_U32, 1, nullptr,
                   nullptr, "UART A transmitter hold register");
  vorn_addProperty(cls, "uartaShift", FIELD(Uart[0].Shift), voTY_U32, 1,
                   nullptr, nullptr, "UART A transmitter shift register");
  vorn_addProperty(cls, "uartbHold", FIELD(Uart[1].Hold), voTY_U32, 1, nullptr,
                   nullptr, "UART B transmitter hold register");
  vorn_addProperty(cls, "uartbShift", FIELD(Uart[1].Shift), voTY_U32, 1,
                   nullptr, nullptr, "UART B transmitter shift register");
  // Needed beside gptc, whose property holds the Reload field; without this one, a snapshot would
  // lose the count of a stopped timer.
  vorn_addProperty(cls, "gptStoppedCount", FIELD(Timer[Gpt].Counter), voTY_U32,
                   1, nullptr, nullptr,
                   "General-purpose timer count while it is stopped");
  vorn_addProperty(cls, "rtcStoppedCount", FIELD(Timer[Rtc].Counter),
                   voTY_U32, 1, nullptr, nullptr,
                   "Real-time clock count while it is stopped");
  // Declared as 16 bits, unlike its neighbours; with null accessors the type has to match the
  // field's width.
  vorn_addProperty(cls, "irqSignalStatus", FIELD(IrqSignalStatus), voTY_U16, 1,
                   nullptr, nullptr, "Interrupt levels presented to the processor");
  vorn_addInterfaceReference(cls, "irqControl", FIELD(IrqControl),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "Processor receiving the interrupts");
  vorn_addInterfaceReference(cls, "cpu", FIELD(Cpu), "vorn::CpuIface", 1, 0,
                             nullptr, nullptr, "CPU to control with powerdown");
  vorn_addInterfaceReference(cls, "uarta", FIELD(UartA), "SerialIface", 1, 0,
                             nullptr, nullptr, "Serial port A");
  vorn_addInterfaceReference(cls, "uartb", FIELD(UartB), "SerialIface", 1, 0,
                             nullptr, nullptr, "Serial port B");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "");
  vorn_addInterface(cls, "IrqClientIface", "IrqClientIface", &IrqClientTable, 0,
                    "IRQ acknowledgement (from CPU)");
  // Both UARTs offer the same interface type, so the instance name tells them apart; the ports
  // below refer to these names.
  vorn_addInterface(cls, "UartAIface", "SerialIface", &UartATable, 0, "UART A");
  vorn_addInterface(cls, "UartBIface", "SerialIface", &UartBTable, 0, "UART B");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0, "");
  // No port on "irqControl": the processor's own port and the system's
  // explicit connection would both fill the one element.
  vorn_addPort(cls, "uarta", "UartAIface", "uart a");
  vorn_addPort(cls, "uartb", "UartBIface", "uart b");
}

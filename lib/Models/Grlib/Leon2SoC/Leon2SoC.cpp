//===- Leon2SoC.cpp - Register window, bank, reset and class of the block -===//
//
// The register window at offsets 0x00 to 0xE8 serves word accesses only.
// Every bank register is declared once in a register table, which decodes
// the window and gives the bank "registers"; the debug-UART storage and the
// COLE/CREOLE memory registers are decoded here beside it. Tools see the
// block through a fixed description of its window (bank "default").
//
//===----------------------------------------------------------------------===//

#include "Leon2SoC.h"

#include "RegisterTable.h"

#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace vorn {
namespace leon2 {
namespace {

using device::RegisterSpec;

// Gives a member's byte offset inside Leon2SoC. The register table, the properties and the
// interface references all locate their storage by it, and sideProp takes it as a template
// argument, so it has to stay a constant expression.
#define FIELD(Name) VORN_OFFSETOF(Leon2SoC, Name)

// --- Register handlers that name their element -----------------------------

template <unsigned N>
constexpr auto timerCounter =
    device::readElement<Leon2SoC, timerCounterRead, N>;
// Binds the element number at compile time, because a table row can hold only a plain handler.
// timerControl<0> thus serves timer1ctrl and timerControl<1> serves timer2ctrl through one
// timerControlWrite.
template <unsigned N>
constexpr auto timerControl =
    device::writeElement<Leon2SoC, timerControlWrite, N>;
template <unsigned N>
constexpr auto uartData = device::readElement<Leon2SoC, uartDataRead, N>;
// Wraps the same uartDataWrite that the transmit properties call further down, so a change to that
// routine affects the guest's path and the tools' path alike.
template <unsigned N>
constexpr auto uartDataStore = device::writeElement<Leon2SoC, uartDataWrite, N>;
using device::ignoresWrite;

// --- Field descriptions ----------------------------------------------------

constexpr vorn_FieldInfo MemCfg1Fields[] = {
    {"pbrdy", "PROM area bus-ready enable", 0x40000000, 0, 3},
    {"abrdy", "Asynchronous bus ready", 0x20000000, 0, 3},
    {"iowdh", "I/O bus width", 0x18000000, 0, 3},
    {"iobrdy", "I/O area bus ready enable", 0x04000000, 0, 3},
    {"bexc", "Bus error enable for RAM PROM and I/O access", 0x02000000, 0, 3},
    {"iows", "I/O waitstates", 0x00F00000, 0, 3},
    {"ioen", "I/O area enable", 0x80000, 0, 3},
    {"prwen", "PROM write enable", 0x800, 0, 3},
    {"prwdh", "PROM width", 0x300, 0, 3},
    {"prwws", "PROM write waitstates", 0xF0, 15, 3},
    {"prrws", "PROM read waitstates", 0xF, 15, 3},
    {nullptr, nullptr, 0, 0, 0}};
// For the SDRAM fields the fourth number is the field's value at reset, shifted down to bit 0. trp
// 1, trfc 7, sdrcas 1 and sdrcls 2 give 0x40000000 + 0x38000000 + 0x04000000 + 0x00400000 =
// 0x7C400000, the reset value in the register table. A change to one has to be matched in the
// other.
constexpr vorn_FieldInfo MemCfg2Fields[] = {
    {"sdrref", "SDRAM refresh", 0x80000000, 0, 3},
    {"trp", "SDRAM t_rp timing", 0x40000000, 1, 3},
    {"trfc", "SDRAM t_rfp timing", 0x38000000, 7, 3},
    {"sdrcas", "SDRAM CAS delay", 0x04000000, 1, 3},
    {"sdrbs", "SDRAM bank size", 0x03800000, 0, 3},
    {"sdrcls", "SDRAM column size", 0x00600000, 2, 3},
    {"sdrcmd", "SDRAM command", 0x00180000, 0, 3},
    {"se", "SDRAM enable", 0x4000, 0, 3},
    {"si", "SDRAM disable", 0x2000, 0, 3},
    {"rambs", "SRAM bank size", 0x1E00, 0, 1},
    {"rambrdy", "SRAM area bus ready enable", 0x80, 2, 1},
    {"ramrmw", "SRAM read-modify-write", 0x40, 2, 1},
    {"ramwdh", "SRAM bus width", 0x30, 2, 1},
    {"ramwws", "SRAM write waitstates", 0xC, 0, 1},
    {"ramrws", "SRAM read waitstates", 0x3, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
// The fields rfc (3) and me (1) make up the reset value 0xC8000000. Both lie outside the row's
// write mask 0x07FFFFFF, which covers the fields from srcrv down.
constexpr vorn_FieldInfo MemCfg3Fields[] = {
    {"rfc", "Register file checkbits", 0xC0000000, 3, 3},
    {"me", "Memory EDAC", 0x08000000, 1, 3},
    {"srcrv", "SDRAM refresh counter reload value", 0x07FFF000, 0, 1},
    {"wb", "EDAC diagnostic write bypass", 0x800, 0, 3},
    {"rb", "EDAC diagnostic read", 0x400, 0, 3},
    {"re", "RAM EDAC enable", 0x200, 0, 1},
    {"pe", "PROM EDAC enable", 0x100, 0, 1},
    {"tcb", "Test checkbits", 0xFF, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
// Together the fields fill the low ten bits, 0x3FF. That is the row's write mask and also the part
// that leon2Read replaces when it refuses an access.
constexpr vorn_FieldInfo AhbStatFields[] = {
    {"eed", "EDAC-correctable error detected", 0x200, 0, 1},
    {"hed", "Hardware error detected", 0x100, 0, 1},
    {"het", "Hardware error type", 0x80, 0, 1},
    {"hem", "Hardware error module", 0x78, 0, 1},
    {"hes", "Hardware error size", 0x7, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
// The reset value 0xFD100000 is drepl 3, irepl 3, isets 3 and dsets 1, which give 0xFD000000, plus
// cpc 2, which gives 0x00100000. Writes go through cacheCtrlWrite and the row states no write
// mask.
constexpr vorn_FieldInfo CacheCtrlFields[] = {
    {"drepl", "Data cache replacement policy", 0xC0000000, 3, 0},
    {"irepl", "Instruction cache replacement policy", 0x30000000, 3, 0},
    {"isets", "Instruction cache associativity", 0x0C000000, 3, 0},
    {"dsets", "Data cache associativity", 0x01000000, 1, 0},
    {"ds", "Data cache snoop enable", 0x800000, 0, 3},
    {"fd", "Flush data cache", 0x400000, 0, 3},
    {"fi", "Flush instruction cache", 0x200000, 0, 3},
    {"cpc", "Cache parity bits", 0x180000, 2, 2},
    {"cptb", "Cache parity test bits", 0x60000, 3, 0},
    {"ib", "Instruction burst fetch", 0x10000, 3, 2},
    {"ip", "Instruction cache flush pending", 0x8000, 3, 2},
    {"dp", "Data cache flush pending", 0x4000, 0, 2},
    {"ite", "Instruction cache tag error counter", 0x3000, 0, 0},
    {"ide", "Instruction cache data error counter", 0xC00, 0, 0},
    {"dte", "Data cache tag error counter", 0x300, 0, 0},
    {"dde", "Data cache data error counter", 0xC0, 0, 0},
    {"df", "Data cache freeze on interrupt", 0x20, 0, 0},
    {"if", "Instruction cache freeze on interrupt", 0x10, 0, 0},
    {"dcs", "Data cache state", 0xC, 0, 3},
    {"ics", "Instruction cache state", 0x3, 0, 3},
    {nullptr, nullptr, 0, 0, 0}};
// Shared by writeprot1 and writeprot2. Bits 29 and 14 belong to no field.
constexpr vorn_FieldInfo WriteProtFields[] = {
    {"en", "Enable", 0x80000000, 0, 3},
    {"bp", "Block protect", 0x40000000, 0, 1},
    {"tag", "Address tag", 0x1FFF8000, 0, 1},
    {"mask", "Address mask", 0x3FFF, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
// The two fields join to 0x3FFFFFFE, the write mask of both start rows. Bit 0 has no meaning here,
// while the stop registers do use it.
constexpr vorn_FieldInfo WriteProtStartFields[] = {
    {"start", "Start address", 0x3FFFFFFC, 0, 1},
    {"bp", "Block protect", 0x2, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
// Here both low bits are mode flags, so the fields join to 0x3FFFFFFF, one bit more than in the
// start registers.
constexpr vorn_FieldInfo WriteProtStopFields[] = {
    {"end", "End address", 0x3FFFFFFC, 0, 1},
    {"us", "User mode", 0x2, 0, 3},
    {"su", "Supervisor mode", 0x1, 0, 3},
    {nullptr, nullptr, 0, 0, 0}};
// The field values add up to the row's reset value 0x7077BBD5. For example nwin 7 gives
// 0x00700000, icsz 3 gives 0x00060000 and dlsz 2 gives 0x800. The row's write handler is
// ignoresWrite, so a different product configuration means changing the reset value and these
// numbers together.
constexpr vorn_FieldInfo LeonCfgFields[] = {
    {"mmu", "Memory management unit", 0x80000000, 0, 0},
    {"dsu", "Debug support unit", 0x40000000, 1, 0},
    {"sdrctrl", "SDRAM controller", 0x20000000, 1, 0},
    {"wtpnb", "IU watchpoints", 0x1C000000, 4, 0},
    {"imac", "UMAC/SMAC instructions", 0x02000000, 0, 0},
    {"nwin", "IU register file windows", 0x01F00000, 7, 0},
    {"icsz", "Instruction cache set size", 0xE0000, 3, 0},
    {"ilsz", "Instruction cache line size", 0x18000, 3, 0},
    {"dcsz", "Data cache set size", 0x7000, 3, 0},
    {"dlsz", "Data cache line size", 0xC00, 2, 0},
    {"divinst", "UDIV/SDIV instructions", 0x200, 1, 0},
    {"mulinst", "UMUL/SMUL instructions", 0x100, 1, 0},
    {"wdog", "Watchdog", 0x80, 1, 0},
    {"memstat", "Memory status and address failing register", 0x40, 1, 0},
    {"fpu", "FPU type", 0x30, 1, 0},
    {"pci", "PCI core type", 0xC, 1, 0},
    {"wprt", "Write protections", 0x3, 1, 0},
    {nullptr, nullptr, 0, 0, 0}};
constexpr vorn_FieldInfo TimerCtrlFields[] = {
    {"ld", "Load counter", 0x4, 0, 1},
    {"rl", "Reload counter", 0x2, 0, 1},
    {"en", "Enable counter", 0x1, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
constexpr vorn_FieldInfo PrescCntrFields[] = {
    {"cnt", "Prescaler counter value", 0x3FF, 0, 3},
    {nullptr, nullptr, 0, 0, 0}};
constexpr vorn_FieldInfo PrescRldFields[] = {
    {"rv", "Prescaler reload value", 0x3FF, 0, 3},
    {nullptr, nullptr, 0, 0, 0}};
constexpr vorn_FieldInfo UartDataFields[] = {
    {"rtd", "Received/transmit data", 0xFF, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
// The reset value 0x6 is th plus ts, an idle transmitter. The row's write mask 0x78 covers just
// fe, pe, ov and br, which keeps th, ts and dr out of reach of a register write.
constexpr vorn_FieldInfo UartStatFields[] = {
    {"fe", "Framing error", 0x40, 0, 3},
    {"pe", "Parity error", 0x20, 0, 3},
    {"ov", "Overrun", 0x10, 0, 3},
    {"br", "Break received", 0x8, 0, 3},
    {"th", "Transmitter hold register empty", 0x4, 1, 2},
    {"ts", "Transmitter shift register empty", 0x2, 1, 2},
    {"dr", "Data ready", 0x1, 0, 2},
    {nullptr, nullptr, 0, 0, 0}};
// The nine fields fill bits 0 to 8 without a gap, which is the row's write mask 0x1FF.
constexpr vorn_FieldInfo UartCtrlFields[] = {
    {"ec", "External clock", 0x100, 0, 3},
    {"lb", "Loop back", 0x80, 0, 1},
    {"fl", "Flow control", 0x40, 0, 3},
    {"pe", "Parity enable", 0x20, 0, 1},
    {"ps", "Parity select", 0x10, 0, 1},
    {"ti", "Transmitter interrupt enable", 0x8, 0, 1},
    {"ri", "Receiver interrupt enable", 0x4, 0, 1},
    {"te", "Transmitter enable", 0x2, 0, 3},
    {"re", "Receiver enable", 0x1, 0, 3},
    {nullptr, nullptr, 0, 0, 0}};

// Expands to two descriptions for one interrupt: the mask at bit Bit and the level sixteen bits
// higher. For io3, Bit is 7, giving 0x80 and 0x800000. The constants are unsigned because bit 15
// shifts the level into bit 31.
#define IRQ_FIELDS(Name, Bit)                                                  \
  {"ilevel_" Name, "Interrupt level", 0x10000u << (Bit), 0, 1},               \
  {"imask_" Name, "Interrupt mask", 1u << (Bit), 0, 3}
// Interrupts 15 down to 1 are described and there is no interrupt 0, so bits 0 and 16 stay
// unnamed. This agrees with the write mask 0xFFFEFFFE of the irqmask row.
constexpr vorn_FieldInfo IrqMaskFields[] = {
    IRQ_FIELDS("io7", 15),   IRQ_FIELDS("pci", 14),    IRQ_FIELDS("io6", 13),
    IRQ_FIELDS("io5", 12),   IRQ_FIELDS("dsu", 11),    IRQ_FIELDS("io4", 10),
    IRQ_FIELDS("timer2", 9), IRQ_FIELDS("timer1", 8),  IRQ_FIELDS("io3", 7),
    IRQ_FIELDS("io2", 6),    IRQ_FIELDS("io1", 5),     IRQ_FIELDS("io0", 4),
    IRQ_FIELDS("uart1", 3),  IRQ_FIELDS("uart2", 2),   IRQ_FIELDS("amba", 1),
    {nullptr, nullptr, 0, 0, 0}};
#undef IRQ_FIELDS

// --- The register table ----------------------------------------------------

// Name, doc, offset, count, stride, storage, read, write, plain, reset,
// fields, write mask.
constexpr RegisterSpec Registers[] = {
    {"memcfg1", "Memory configuration register 1", 0x00, 1, 4, FIELD(MemCfg1),
     nullptr, nullptr, false, 0x000000FF, MemCfg1Fields, 0x7EF80BFF},
    {"memcfg2", "Memory configuration register 2", 0x04, 1, 4, FIELD(MemCfg2),
     nullptr, nullptr, false, 0x7C400000, MemCfg2Fields, 0xFFF87EFF},
    {"memcfg3", "Memory configuration register 3", 0x08, 1, 4, FIELD(MemCfg3),
     nullptr, nullptr, false, 0xC8000000, MemCfg3Fields, 0x07FFFFFF},
    {"ahbfailaddr", "Fail address register", 0x0C, 1, 4, FIELD(AhbFailAddr),
     nullptr, nullptr, false, 0, nullptr},
    {"ahbstat", "Fail status register", 0x10, 1, 4, FIELD(AhbStat), nullptr,
     nullptr, false, 0, AhbStatFields, 0x3FF},
    {"cachectrl", "Cache control register", 0x14, 1, 4, FIELD(CacheCtrl),
     nullptr, cacheCtrlWrite, false, 0xFD100000, CacheCtrlFields},
    {"powerdown", "Idle register", 0x18, 1, 4, FIELD(PowerDown), nullptr,
     powerDownWrite, false, 0, nullptr},
    {"writeprot1", "Write protection register 1", 0x1C, 1, 4, FIELD(WriteProt1),
     nullptr, nullptr, false, 0, WriteProtFields},
    {"writeprot2", "Write protection register 2", 0x20, 1, 4, FIELD(WriteProt2),
     nullptr, nullptr, false, 0, WriteProtFields},
    {"writeprotstart1", "Write protection start address 1", 0xD0, 1, 4,
     FIELD(WriteProtStart1), nullptr, nullptr, false, 0, WriteProtStartFields,
     0x3FFFFFFE},
    {"writeprotstart2", "Write protection start address 2", 0xD8, 1, 4,
     FIELD(WriteProtStart2), nullptr, nullptr, false, 0, WriteProtStartFields,
     0x3FFFFFFE},
    {"writeprotstop1", "Write protection end address 1", 0xD4, 1, 4,
     FIELD(WriteProtStop1), nullptr, nullptr, false, 0, WriteProtStopFields,
     0x3FFFFFFF},
    {"writeprotstop2", "Write protection end address 2", 0xDC, 1, 4,
     FIELD(WriteProtStop2), nullptr, nullptr, false, 0, WriteProtStopFields,
     0x3FFFFFFF},
    {"leoncfg", "Product configuration register", 0x24, 1, 4, FIELD(LeonCfg),
     nullptr, ignoresWrite, false, 0x7077BBD5, LeonCfgFields},
    {"timer1cntr", "Timer 1 counter register", 0x40, 1, 4,
     FIELD(Timer1.Counter), timerCounter<0>, nullptr, false, 0, nullptr},
    {"timer1rld", "Timer 1 reload register", 0x44, 1, 4, FIELD(Timer1.Reload),
     nullptr, nullptr, false, 0, nullptr},
    {"timer1ctrl", "Timer 1 control register", 0x48, 1, 4,
     FIELD(Timer1.Control), nullptr, timerControl<0>, false, 0,
     TimerCtrlFields},
    {"watchdog", "Watchdog register", 0x4C, 1, 4, FIELD(Watchdog), nullptr,
     nullptr, false, 0xFFFFFFFF, nullptr},
    {"timer2cntr", "Timer 2 counter register", 0x50, 1, 4,
     FIELD(Timer2.Counter), timerCounter<1>, nullptr, false, 0, nullptr},
    {"timer2rld", "Timer 2 reload register", 0x54, 1, 4, FIELD(Timer2.Reload),
     nullptr, nullptr, false, 0, nullptr},
    {"timer2ctrl", "Timer 2 control register", 0x58, 1, 4,
     FIELD(Timer2.Control), nullptr, timerControl<1>, false, 0,
     TimerCtrlFields},
    {"presccntr", "Prescaler counter register", 0x60, 1, 4,
     FIELD(PrescalerCounter), prescalerCounterRead, nullptr, false, 0,
     PrescCntrFields, 0x3FF},
    {"prescrld", "Prescaler reload register", 0x64, 1, 4,
     FIELD(PrescalerReload), nullptr, prescalerReloadWrite, false, 0,
     PrescRldFields},
    {"uart1datrx", "UART 1 RX data register", 0x70, 1, 4, FIELD(Uart[0].Rx),
     uartData<0>, uartDataStore<0>, false, 0, UartDataFields},
    {"uart1stat", "UART 1 status register", 0x74, 1, 4, FIELD(Uart[0].Status),
     nullptr, nullptr, false, 0x6, UartStatFields, 0x78},
    {"uart1ctrl", "UART 1 control register", 0x78, 1, 4, FIELD(Uart[0].Control),
     nullptr, nullptr, false, 0, UartCtrlFields, 0x1FF},
    {"uart1scal", "UART 1 scaler register", 0x7C, 1, 4, FIELD(Uart[0].Scaler),
     nullptr, nullptr, false, 0, nullptr, 0xFFF},
    {"uart2datrx", nullptr, 0x80, 1, 4, FIELD(Uart[1].Rx), uartData<1>,
     uartDataStore<1>, false, 0, UartDataFields},
    {"uart2stat", "UART 2 status register", 0x84, 1, 4, FIELD(Uart[1].Status),
     nullptr, nullptr, false, 0x6, UartStatFields, 0x78},
    {"uart2ctrl", "UART 2 control register", 0x88, 1, 4, FIELD(Uart[1].Control),
     nullptr, nullptr, false, 0, UartCtrlFields, 0x1FF},
    {"uart2scal", "UART 2 scaler register", 0x8C, 1, 4, FIELD(Uart[1].Scaler),
     nullptr, nullptr, false, 0, nullptr, 0xFFF},
    {"irqmask", "Interrupt mask and priority register", 0x90, 1, 4,
     FIELD(IrqMask), nullptr, nullptr, false, 0, IrqMaskFields, 0xFFFEFFFE},
    {"irqpend", "Interrupt pending register", 0x94, 1, 4, FIELD(IrqPend),
     nullptr, irqPendWrite, false, 0, nullptr},
    {"irqforce", "Interrupt force register", 0x98, 1, 4, FIELD(IrqForce),
     nullptr, irqForceWrite, false, 0, nullptr},
    {"irqclear", "Interrupt clear register", 0x9C, 1, 4, FIELD(IrqClear),
     irqClearRead, irqClearWrite, false, 0, nullptr},
    {"gpioinout", "I/O port data register", 0xA0, 1, 4, FIELD(GpioInOut),
     nullptr, gpioInOutWrite, false, 0, nullptr},
    {"gpiodir", "I/O port direction register", 0xA4, 1, 4, FIELD(GpioDir),
     nullptr, nullptr, false, 0, nullptr, 0x3FFFF},
    {"gpioirqcfg", "I/O port interrupt register 1", 0xA8, 1, 4,
     FIELD(GpioIrqCfg), nullptr, gpioIrqCfgWrite, false, 0, nullptr},
    {"gpioirqcfg2", "I/O port interrupt register 2", 0xAC, 1, 4,
     FIELD(GpioIrqCfg2), nullptr, gpioIrqCfg2Write, false, 0, nullptr},
};

using Table = device::RegisterTable<Registers>;

/// Where the bank's properties give way to the UART data properties.
size_t specIndex(const char *Name) {
  // Compares the text through string_view, since comparing two char pointers would only compare
  // addresses.
  for (size_t i = 0; i < std::size(Registers); ++i)
    if (std::string_view(Registers[i].Name) == Name)
      return i;
  // An unknown name yields the row count, one past the last index. Renaming a UART data row in the
  // table therefore still compiles but moves the slices that vorn_pluginInit publishes, so the
  // strings there must follow.
  return std::size(Registers);
}

// --- The window --------------------------------------------------------------

bool hasColeRegisters(const Leon2SoC *Dev) { return Dev->Behaviour != Leon2; }

/// The storage decoded beside the table: the debug-UART registers and,
/// under COLE and CREOLE, MCFG4, MCFG5 and MR.
uint32_t *sideRegister(Leon2SoC *Dev, uint64_t Offset) {
  // Returns the storage itself and not a value, so that reads and writes share one decoder. These
  // offsets have no row in the table, which is why both window functions have to ask here first.
  switch (Offset) {
  case 0xC4:
    return &Dev->DebugUartStatus;
  case 0xC8:
    return &Dev->DebugUartControl;
  case 0xCC:
    return &Dev->DebugUartScaler;
  case 0xE0:
    // On a plain LEON2 the null result sends the access on to the table, which has no row at 0xE0,
    // 0xE4 or 0xE8 either. The access then ends as an invalid address, as for any other hole in
    // the window.
    return hasColeRegisters(Dev) ? &Dev->MemCfg4 : nullptr;
  case 0xE4:
    return hasColeRegisters(Dev) ? &Dev->MemCfg5 : nullptr;
  case 0xE8:
    return hasColeRegisters(Dev) ? &Dev->Mr : nullptr;
  default:
    return nullptr;
  }
}

/// The write merge of a side register.
uint32_t sideMerge(uint64_t Offset, uint32_t Old, uint32_t V) {
  // Each pair of masks is complementary: the first selects the bits taken from the new value, the
  // second those kept from the old. Both must be changed together, or bits get lost or mixed.
  switch (Offset) {
  case 0xE0:
    // Bit 16 is kept from the old value. Starting from the reset value 0x00010000, a write of 0
    // leaves 0x00010000 and a write of 0xFFFFFFFF gives 0x001FFFFF.
    return (V & 0x001EFFFFu) | (Old & 0xFFE10000u);
  case 0xE4:
    return (V & 0x1FFFu) | (Old & 0xFFFFE000u);
  case 0xE8:
    // Only the low six bits can change: writing 0xFF over 0 stores 0x3F.
    return (V & 0x3Fu) | (Old & 0xFFFFFFC0u);
  default:
    // The debug-UART registers arrive here and store all 32 bits.
    return V;
  }
}

/// One 32-bit word at a word-aligned address; a large transaction, whose
/// Value is the initiator's buffer, is refused like a narrow access.
bool isSingleWordAccess(const vorn_MemTransaction *Mt) {
  // Size is the base-two logarithm of the byte count, so 2 stands for four bytes. Alignment is
  // judged on the physical address, whereas the decoding that follows uses Offset.
  return Mt->Size == 2 && (Mt->Pa & 3) == 0;
}

// Both ends count: the range holds the data, direction and two interrupt configuration registers.
// The window functions ask this only in the CREOLE case.
bool isIoPortRegister(uint64_t Offset) {
  return Offset >= 0xA0 && Offset <= 0xAC;
}

// Decodes in a fixed order: access size, the CREOLE exception, the side registers, then the table.
// The tools' register description calls this function too, so a tool's read has the same effects
// on the device as one by the guest.
void leon2Read(void *Obj, vorn_MemTransaction *Mt) {
  Leon2SoC *dev = self(Obj);
  Mt->Cycles = 0;
  if (!isSingleWordAccess(Mt)) {
    // A refused read leaves its trace for the guest in the fail registers. The address is cut to
    // 32 bits, and a newer failure overwrites an older one without a check.
    dev->AhbFailAddr = uint32_t(Mt->Pa);
    // Replaces the low ten bits and keeps the rest. 0x180 sets hed and het, and the size lands in
    // the lowest bits: a halfword read (Size 1) gives 0x181, a misaligned word 0x182. The mask
    // 0x27F clears bits 7 and 8 of the size, so the addition cannot carry into the two flags.
    dev->AhbStat = (dev->AhbStat & 0xFFFFFC00u) |
                   ((0x180u + (uint32_t(Mt->Size) & 0x27Fu)) & 0x3FFu);
    vorn_logTargetError(dev, "misaligned or non-word read to %x",
                        uint32_t(Mt->Offset));
    // Value is left as it came in, because for a large transaction it refers to the initiator's
    // buffer and must not be overwritten with a register value.
    return;
  }
  uint64_t offset = Mt->Offset;
  // Must come before the table lookup, since the table has rows for these four offsets whatever
  // the behaviour. CREOLE reads them as zero, and without a log message.
  if (dev->Behaviour == Creole && isIoPortRegister(offset)) {
    Mt->Value = 0;
    return;
  }
  if (uint32_t *side = sideRegister(dev, offset)) {
    Mt->Value = *side;
    return;
  }
  // The limit is tested on the full 64-bit offset before the lookup, so a large offset is treated
  // as unmapped and cannot be mistaken for a register by its low bits.
  const device::RegisterSlot *slot =
      offset <= 0xE8 ? Table::map().find(offset) : nullptr;
  // A well-formed read of a hole is logged and yields zero. Unlike a refused access it leaves
  // AhbFailAddr and AhbStat alone.
  if (!slot) {
    vorn_logError(dev, "Invalid LEON2 device address 0x%.8x", uint32_t(Mt->Pa));
    Mt->Value = 0;
    return;
  }
  // Rows with a read handler, such as the timer counters and UART data, get their value from it.
  // The others deliver the stored field.
  Mt->Value = device::RegisterMap::read(dev, *slot);
}

// Follows the same decoding order as leon2Read, and the two have to stay in step, or a register
// would be readable at an offset where it cannot be written.
void leon2Write(void *Obj, vorn_MemTransaction *Mt) {
  Leon2SoC *dev = self(Obj);
  Mt->Cycles = 0;
  if (!isSingleWordAccess(Mt)) {
    vorn_logTargetError(dev, "misaligned or non-word write to %x",
                        uint32_t(Mt->Offset));
    return;
  }
  uint64_t offset = Mt->Offset;
  // Taken only after the size check, because before it Value need not be a number.
  uint32_t value = uint32_t(Mt->Value);
  // CREOLE drops the write silently. None of the gpio write handlers runs from here, so no output
  // pin moves and the interrupt masks are not rebuilt.
  if (dev->Behaviour == Creole && isIoPortRegister(offset))
    return;
  // The merge needs the old contents, so the register is read and written through the one pointer.
  if (uint32_t *side = sideRegister(dev, offset)) {
    *side = sideMerge(offset, *side, value);
    return;
  }
  const device::RegisterSlot *slot =
      offset <= 0xE8 ? Table::map().find(offset) : nullptr;
  if (!slot) {
    vorn_logError(dev, "Invalid write of 0x%.8x to LEON2 device address 0x%.8x",
                  value, uint32_t(Mt->Pa));
    return;
  }
  // The row decides what the write does: rows with a handler such as irqForceWrite or
  // gpioInOutWrite act at once, and the write mask limits rows that name one.
  device::RegisterMap::write(dev, *slot, value);
}

// --- Reset, creation ---------------------------------------------------------

void leon2Reset(void *Obj, int) {
  Leon2SoC *dev = self(Obj);
  // Covers only storage that has a row in the table. The UART transmit registers and the COLE
  // registers have none and are therefore set by hand below.
  Table::map().reset(dev, false);
  for (UartRegs &u : dev->Uart)
    u.Hold = u.Shift = 0;
  // This is the bit that sideMerge keeps from the old value. Guest writes cannot clear it, so it
  // must be put in place here.
  dev->MemCfg4 = 0x00010000;
  dev->MemCfg5 = 0;
  dev->Mr = 0;
}

// The name and the creation arguments are not used; a new object is set up through its properties
// and references afterwards. A failed allocation returns null before anything is published.
vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // Zeroed memory matters, because code such as gpioInOutWrite tells an unconnected reference by
  // its null Obj or Iface.
  Leon2SoC *dev = static_cast<Leon2SoC *>(std::calloc(1, sizeof(Leon2SoC)));
  if (!dev)
    return nullptr;
  // Zeroed memory is not the reset state, since rows such as memcfg1 and leoncfg start from other
  // values. Hence the reset runs before the object is handed out.
  leon2Reset(dev, 0);
  // Each event is bound to this one object, and the result is kept in it, so several devices of
  // the class do not share events.
  dev->Timer1Event = vorn_eventPublish("leon2.timer1Event", dev, timer1Event);
  dev->Timer2Event = vorn_eventPublish("leon2.timer2Event", dev, timer2Event);
  dev->Uart1DataOutEvent =
      vorn_eventPublish("leon2.uart1DataOutEvent", dev, uart1DataOutEvent);
  dev->Uart2DataOutEvent =
      vorn_eventPublish("leon2.uart2DataOutEvent", dev, uart2DataOutEvent);
  // dispose frees the pointer it is given, and the field offsets are counted from it. Super must
  // therefore sit at the very start of Leon2SoC.
  return &dev->Super;
}

void dispose(void *Obj) { std::free(Obj); }

// --- Properties beside the bank ----------------------------------------------

template <unsigned U> vorn_Propval uartDataProp(void *Obj, int) {
  // Uses the routine behind the guest's data register, so whatever uartDataRead changes in the
  // device also happens when a tool reads the property.
  return vorn_unsignedPropval(voTY_U32, uartDataRead(self(Obj), U));
}
// Equally, setting the property goes through uartDataWrite and counts as writing the data
// register, not as a bare store into a field.
template <unsigned U> void uartDataPropWrite(void *Obj, vorn_Propval V, int) {
  uartDataWrite(self(Obj), U, uint32_t(vorn_asUnsigned(V)));
}

// Offset is unused in the getter and only keeps its parameters parallel to sidePropWrite. Storage
// is the byte distance from the start of the object. The index is ignored because each of these
// properties has one element.
template <int Offset, uint32_t Storage>
vorn_Propval sideProp(void *Obj, int) {
  return vorn_unsignedPropval(
      voTY_U32, *reinterpret_cast<uint32_t *>(static_cast<char *>(Obj) + Storage));
}
// Applies the same merge as a guest write, so a tool cannot change the kept bits either: setting
// memcfg4 to 0 after reset leaves 0x00010000. Behaviour is not consulted, so the property also
// works on a plain LEON2.
template <int Offset, uint32_t Storage>
void sidePropWrite(void *Obj, vorn_Propval V, int) {
  uint32_t *r = reinterpret_cast<uint32_t *>(static_cast<char *>(Obj) + Storage);
  *r = sideMerge(Offset, *r, uint32_t(vorn_asUnsigned(V)));
}

// The bits must be stored first, because updateInterrupts receives nothing but the object and has
// to find the new state there.
void inputBitsWrite(void *Obj, vorn_Propval V, int) {
  self(Obj)->InputBits = uint32_t(vorn_asUnsigned(V));
  updateInterrupts(Obj);
}

// --- Register descriptions for tools ----------------------------------------

struct WindowEntry {
  const char *Name, *Doc;
  uint32_t Offset;
};

// The order carries meaning. MCFG1 must be first, as windowBank attaches its fields to entry 0,
// and the three COLE registers must be last, as the plain LEON2 bank is simply the first 39
// entries. A new common register belongs before MCFG4.
constexpr WindowEntry WindowRegisters[] = {
    {"MCFG1", "Memory Configuration Register 1", 0x00},
    {"MCFG2", "Memory Configuration Register 2", 0x04},
    {"MCFG3", "Memory Configuration Register 3", 0x08},
    {"WPR1", "Write Protection Register 1", 0x1C},
    {"WPR2", "Write Protection Register 2", 0x20},
    {"WPSTA1", "Write Protection Start Address 1", 0xD0},
    {"WPSTO1", "Write Protection End Address 1", 0xD4},
    {"WPSTA2", "Write Protection Start Address 2", 0xD8},
    {"WPSTO2", "Write Protection End Address 2", 0xDC},
    {"PCR", "Product Configuration Register", 0x24},
    {"FAILAR", "Fail Address Register", 0x0C},
    {"FAILSR", "Fail Status Register", 0x10},
    {"CCR", "Cache Control Register", 0x14},
    {"IDLE", "Idle Register", 0x18},
    {"TIMC1", "Timer 1 Counter Register", 0x40},
    {"TIMR1", "Timer 1 Reload Register", 0x44},
    {"TIMCTR1", "Timer 1 Control Register", 0x48},
    {"WDG", "Watchdog Register", 0x4C},
    {"TIMC2", "Timer 2 Counter Register", 0x50},
    {"TIMR2", "Timer 2 Reload Register", 0x54},
    {"TIMCTR2", "Timer 2 Control Register", 0x58},
    {"SCAC", "Prescaler Counter Register", 0x60},
    {"SCAR", "Prescaler Reload Register", 0x64},
    {"UAD1", "UART 1 Data Register", 0x70},
    {"UAS1", "UART 1 Status Register", 0x74},
    {"UAC1", "UART 1 Control Register", 0x78},
    {"UASCA1", "UART 1 Scaler Register", 0x7C},
    {"UAD2", "UART 2 Data Register", 0x80},
    {"UAS2", "UART 2 Status Register", 0x84},
    {"UAC2", "UART 2 Control Register", 0x88},
    {"UASCA2", "UART 2 Scaler Register", 0x8C},
    {"ITMP", "Interrupt Mask and Priority Register", 0x90},
    {"ITP", "Interrupt Pending Register", 0x94},
    {"ITF", "Interrupt Force Register", 0x98},
    {"ITC", "Interrupt Clear Register", 0x9C},
    {"IODAT", "I/O Port Data Register", 0xA0},
    {"IODIR", "I/O Port Direction Register", 0xA4},
    {"IOIT1", "I/O Port Interrupt Register", 0xA8},
    {"IOIT2", "I/O Port Interrupt Register", 0xAC},
    {"MCFG4", "Memory Configuration Register 4", 0xE0},
    {"MCFG5", "", 0xE4},
    {"MR", "Map register", 0xE8},
};
// The entries up to IOIT2; the remaining three are MCFG4, MCFG5 and MR. Neither count follows the
// array by itself, so both need adjusting when an entry is added.
constexpr int32_t Leon2WindowRegisters = 39;
constexpr int32_t ColeWindowRegisters = 42;

// Needs no closing null entry, unlike the field arrays above, because windowBank passes the length
// in NumFields. The masks join to 0x7EF80BFF, the write mask given there.
constexpr vorn_FieldInfo Mcfg1Descriptors[] = {
    {"pbrdy", "PROM area bus-ready enable", 0x40000000, 0, 0},
    {"abrdy", "Asycnhronous bus ready", 0x20000000, 0, 0},
    {"iowdh", "I/O bus width", 0x18000000, 0, 0},
    {"iobrdy", "I/O area bus ready enable", 0x04000000, 0, 0},
    {"bexc", "Bus errror enable", 0x02000000, 0, 0},
    {"iowsy", "I/O waitstates", 0x00F00000, 0, 0},
    {"ioen", "I/O area enable", 0x80000, 0, 0},
    {"prwen", "PROM write enable", 0x800, 0, 0},
    {"prwdh", "PROM width", 0x300, 0, 0},
    {"prwws", "PROM write waitstates", 0xF0, 0, 0},
    {"prrws", "PROM read waitstates", 0xF, 0, 0},
};

// Everything here is built once, on the first call, and lives as long as the program, so callers
// may hold on to the returned reference. Both banks point into the same entries and differ only in
// their count.
const vorn_RegisterBankMetaData &windowBank(bool Cole) {
  static const auto Entries = [] {
    // The empty initialiser sets every member to zero or null, so whatever the loop does not fill
    // in is defined.
    std::array<vorn_RegisterMetaData, std::size(WindowRegisters)> all = {};
    for (size_t i = 0; i < all.size(); ++i) {
      vorn_RegisterMetaData &m = all[i];
      m.Name = WindowRegisters[i].Name;
      m.Doc = WindowRegisters[i].Doc;
      // The index is the position in WindowRegisters, not the offset divided by four: PCR has
      // index 9 but offset 0x24.
      m.Index = uint32_t(i);
      m.Offset = WindowRegisters[i].Offset;
      m.Size = 4;
      m.Flags = 0x800;
      // The lambda only adapts the pointer type, and having no capture it can be stored as a plain
      // function pointer. All entries share it, so the transaction itself must carry the right
      // Offset, size and alignment; leon2Read never sees which entry was used.
      m.ReadTransaction = [](vorn_Object *O, vorn_MemTransaction *T) {
        leon2Read(O, T);
      };
      m.WriteTransaction = [](vorn_Object *O, vorn_MemTransaction *T) {
        leon2Write(O, T);
      };
    }
    vorn_RegisterMetaData &mcfg1 = all[0];
    // The two PROM wait-state fields at 15 each, 0xF0 + 0x0F. The value repeats the reset value of
    // memcfg1 in the register table, and the write mask below repeats its mask, so they have to be
    // kept equal by hand.
    mcfg1.ColdResetValue = 0xFF;
    mcfg1.WarmResetMask = 0x7EF80BFF;
    mcfg1.WarmResetValue = 0xFF;
    mcfg1.ReadMask = 0xFFFFFFFF;
    mcfg1.WriteMask = 0x7EF80BFF;
    mcfg1.Flags = 0x883;
    mcfg1.NumFields = int32_t(std::size(Mcfg1Descriptors));
    mcfg1.Fields = Mcfg1Descriptors;
    return all;
  }();
  static const vorn_RegisterBankMetaData Leon2Bank = {
      "default", "Memory mapped LEON2 registers", 1, Leon2WindowRegisters,
      Entries.data()};
  static const vorn_RegisterBankMetaData ColeBank = {
      "default", "Memory mapped LEON2 registers", 1, ColeWindowRegisters,
      Entries.data()};
  return Cole ? ColeBank : Leon2Bank;
}

int32_t getNumberOfBanks(vorn_Object *) { return 1; }
// The bank number is ignored, as there is just one. Behaviour is looked up on each call, so after
// that property changes the next query reports 42 registers instead of 39, or the reverse.
const vorn_RegisterBankMetaData *getBankInfo(vorn_Object *Obj, uint64_t) {
  return &windowBank(hasColeRegisters(self(Obj)));
}

vorn_MemAccessIface AccessIface = {nullptr, leon2Read, leon2Write, nullptr,
                                   nullptr, nullptr, nullptr};
// Both interfaces lead to leon2Reset, which ignores its integer argument, so every kind of reset
// has the same result.
vorn_DeviceIface DeviceIface = {leon2Reset, nullptr};
vorn_ResetIface ResetIface = {leon2Reset};
vorn_RegisterIface RegisterIface = {getNumberOfBanks, getBankInfo};

} // namespace
} // namespace leon2
} // namespace vorn

using namespace vorn::leon2;

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("Leon2SoC", create, dispose);
  if (!cls)
    return;
  // The two rows cut the table into three slices, so that the transmit properties are added
  // between the bank's own. This relies on uart1datrx standing before uart2datrx in the table.
  const size_t uart1 = specIndex("uart1datrx"), uart2 = specIndex("uart2datrx");
  Table::publishBank(cls, "registers", 0, uart1);
  vorn_addProperty(cls, "uart1DatTxHold", FIELD(Uart[0].Hold), voTY_U32, 1,
                   uartDataPropWrite<0>, uartDataProp<0>,
                   "UART1 data TX hold register");
  vorn_addProperty(cls, "uart1DatTxShift", FIELD(Uart[0].Shift), voTY_U32, 1,
                   uartDataPropWrite<0>, uartDataProp<0>, "UART 1 data TX shift");
  Table::publishBank(cls, "registers", uart1, uart2);
  vorn_addProperty(cls, "uart2DatTxHold", FIELD(Uart[1].Hold), voTY_U32, 1,
                   uartDataPropWrite<1>, uartDataProp<1>, "");
  vorn_addProperty(cls, "uart2DatTxShift", FIELD(Uart[1].Shift), voTY_U32, 1,
                   uartDataPropWrite<1>, uartDataProp<1>, "");
  Table::publishBank(cls, "registers", uart2);
  // This and the next two values are derived: rebuildMasks computes them from both configuration
  // registers. A value set here lasts until the next write to gpioirqcfg or gpioirqcfg2.
  vorn_addProperty(cls, "gpioIrqMask", FIELD(GpioIrqMask), voTY_U32, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "gpioIrqLevel", FIELD(GpioIrqLevel), voTY_U32, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "gpioIrqPolarity", FIELD(GpioIrqPolarity), voTY_U32, 1,
                   nullptr, nullptr, "");
  // No handler is attached, and none is needed, because the window functions test the behaviour on
  // every access.
  vorn_addProperty(cls, "behaviour", FIELD(Behaviour), voTY_U8, 1, nullptr,
                   nullptr, "Set to 1 for COLE mode");
  // The offset selects the masks in sideMerge and FIELD selects the storage. The compiler does not
  // check that the two belong together, nor that the getter and setter name the same field.
  vorn_addProperty(cls, "memcfg4", FIELD(MemCfg4), voTY_U32, 1,
                   sidePropWrite<0xE0, FIELD(MemCfg4)>,
                   sideProp<0xE0, FIELD(MemCfg4)>,
                   "Memory configuration 4 (COLE)");
  vorn_addProperty(cls, "memcfg5", FIELD(MemCfg5), voTY_U32, 1,
                   sidePropWrite<0xE4, FIELD(MemCfg5)>,
                   sideProp<0xE4, FIELD(MemCfg5)>,
                   "Memory configuration 5 (COLE)");
  vorn_addProperty(cls, "mr", FIELD(Mr), voTY_U32, 1,
                   sidePropWrite<0xE8, FIELD(Mr)>, sideProp<0xE8, FIELD(Mr)>,
                   "Map register (COLE)");
  vorn_addProperty(cls, "infiniteUartSpeed", FIELD(InfiniteUartSpeed),
                   voTY_U32, 1, nullptr, nullptr, "");
  vorn_addProperty(cls, "config.logInterrupts", FIELD(LogInterrupts), voTY_U8,
                   1, nullptr, nullptr, "Enable interrupt logging");
  vorn_addProperty(cls, "inputBits", FIELD(InputBits), voTY_U32, 1,
                   inputBitsWrite, nullptr, "Input signals");
  vorn_addProperty(cls, "config.levelMask", FIELD(LevelMask), voTY_U32, 1,
                   nullptr, nullptr,
                   "Level triggered internal interrupts (mask)");
  vorn_addProperty(cls, "irqSignalStatus", FIELD(IrqSignalStatus), voTY_U16, 1,
                   nullptr, nullptr,
                   "Interrupt signal status (should be the same as pending in "
                   "CPU)");

  vorn_addInterfaceReference(cls, "irqControl", FIELD(IrqControl),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "Next level IRQ controller object (e.g. CPU)");
  vorn_addInterfaceReference(cls, "cpu", FIELD(Cpu), "vorn::CpuIface", 1, 0,
                             nullptr, nullptr, "CPU to control with powerdown");
  vorn_addInterfaceReference(cls, "uarta", FIELD(UartA), "SerialIface", 1, 0,
                             nullptr, nullptr, "Serial port A");
  vorn_addInterfaceReference(cls, "uartb", FIELD(UartB), "SerialIface", 1, 0,
                             nullptr, nullptr, "Serial port B");
  // When this is connected, gpioInOutWrite sends its output here and does not drive outSignals at
  // all.
  vorn_addInterfaceReference(cls, "gpioBus", FIELD(GpioBus), "GpioBusIface", 1,
                             0, nullptr, nullptr,
                             "GPIO bus (deprecated, use signal interface "
                             "instead)");
  // The two cache references are the only ones with a write handler, so connecting a cache runs
  // code in this block and does not merely store the reference.
  vorn_addInterfaceReference(cls, "iCache", FIELD(ICache), "vorn::CacheIface",
                             1, 0, icacheWrite, nullptr,
                             "Instruction cache (optional)");
  vorn_addInterfaceReference(cls, "dCache", FIELD(DCache), "vorn::CacheIface",
                             1, 0, dcacheWrite, nullptr,
                             "Data cache (optional)");
  // The array index is the pin number. gpioInOutWrite skips pins without a connection and signals
  // only those output pins whose level changes.
  vorn_addInterfaceReference(cls, "outSignals", FIELD(OutSignals),
                             "SignalIface", int(IoPins), 0, nullptr, nullptr,
                             "Outgoing GPIO signals");

  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "");
  vorn_addInterface(cls, "IrqIface", "IrqCtrlIface", &ExternalIrqTable, 0,
                    "External IRQ controller, post your IRQs here.");
  vorn_addInterface(cls, "InternalIrqIface", "IrqCtrlIface", &InternalIrqTable,
                    0,
                    "Internal IRQ controller (native LEON numbering), post "
                    "your IRQs here.");
  vorn_addInterface(cls, "IrqClientIface", "IrqClientIface", &IrqClientTable, 0,
                    "IRQ acknowledgement (from CPU)");
  vorn_addInterface(cls, "UartAIface", "SerialIface", &UartATable, 0, "UART A");
  vorn_addInterface(cls, "UartBIface", "SerialIface", &UartBTable, 0, "UART B");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0, "");
  // Takes changes to many pins in one call, whereas SignalIface below takes one pin per call. Both
  // ignore pins that gpiodir makes outputs.
  vorn_addInterface(cls, "GpioClientIface", "GpioClientIface", &GpioClientTable,
                    0, "");
  vorn_addInterface(cls, "ICacheCtrlIface", "vorn::CacheCtrlIface",
                    &ICacheCtrlTable, 0, "I-cache to control");
  vorn_addInterface(cls, "DCacheCtrlIface", "vorn::CacheCtrlIface",
                    &DCacheCtrlTable, 0, "D-cache to control");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
  // The callbacks get no pin number, only the object. Each pin therefore has its own pair of
  // functions, and the array index a sender connects to decides which pin it drives.
  vorn_addInterfaceArray(cls, "SignalIface", "SignalIface",
                         InputSignalTables.data(), IoPins,
                         sizeof(vorn_SignalIface), "Incomming signals");
  vorn_addInterface(cls, "RegisterIface", "vorn::RegisterIface", &RegisterIface,
                    0, "Register introspection interface");
  registerInterruptCommands(cls);

  // Each port ties a reference registered above to the interface for the opposite direction, by
  // name. Renaming either one means changing the string here as well.
  vorn_addPort(cls, "irqControl", "IrqClientIface", "Interrupt");
  vorn_addPort(cls, "uarta", "UartAIface", "uart a");
  vorn_addPort(cls, "uartb", "UartBIface", "uart b");
}

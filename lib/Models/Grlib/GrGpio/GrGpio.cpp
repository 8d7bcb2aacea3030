//===- GrGpio.cpp - The GRGPIO general-purpose I/O port -------------------===//
//
// Up to 32 pins, each an input or an output. Output pins drive the signal
// references outSignals; input pins are driven through the model's own
// signal interfaces, and a transition on an unmasked input raises a line on
// irqCtrl: an edge pin raises and at once lowers it on the transition of its
// polarity, a level pin lets the line follow it. The optional registers
// (interrupt flag and available, interrupt map, input enable, pulse) answer
// only when their config setting asks for them. The logical OR/AND/XOR
// windows at 0x50-0x7C are write-only and lie outside the register bank.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SignalIface.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace {

using vorn::device::RegisterMap;
using vorn::device::RegisterSlot;
using vorn::device::RegisterSpec;

// Software reaches the port through memRead and memWrite, which serve some offsets themselves and
// pass the rest to the register table; other models reach it through per-pin signal entries that
// end in input or pulse. Both paths meet in the GrGPIO record. Register writes and pulses change
// outputs through writeOutput and writeDirection, which call the connected signals before storing
// the new word. On the other side, input compares each level with Data, so only transitions get to
// interruptStep. The config fields decide which pins, interrupt lines and optional registers take
// part.
constexpr unsigned Pins = 32;

struct GrGPIO {
  // Must stay the first member: create hands out its address, and self casts that pointer straight
  // back to the whole record.
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  // Last level accepted by input for each pin. While a pin is an output or disabled, its bit here
  // stays as it was.
  uint32_t Data;
  // Kept for input pins as well, so software can prepare a level before it turns the pin into an
  // output.
  uint32_t Output;
  uint32_t Direction;
  uint32_t Mask;
  uint32_t Polarity;
  uint32_t Edge;
  uint32_t Bypass;
  // Four pins share a word, one 5-bit field in each byte. The fields matter only when IrqGen is 2
  // or more.
  uint32_t IrqMap[8];
  uint32_t IrqFlag;
  uint32_t InputEnable;
  uint32_t Pulse;
  // Pins that exist. Output and Direction are cut to this mask before they are stored, and input
  // ignores pins outside it.
  uint32_t PinMask;
  // Pins able to interrupt. It limits Mask and is also what the interrupt available register
  // returns.
  uint32_t IrqMask;
  uint8_t Pirq;
  // Selects the line scheme used by lineOf: 0 gives consecutive lines starting at Pirq, 1 puts
  // every pin on Pirq, and 2 or more is the number of lines that IrqMap can choose from.
  uint8_t IrqGen;
  uint8_t IrqFlagPresent;
  uint8_t InputEnablePresent;
  uint8_t PulsePresent;
  vorn_SignalIfaceRef OutSignals[Pins];
  vorn_IrqCtrlIfaceRef IrqCtrl;
  bool ToldUnconnected; ///< the missing irqCtrl has been reported
};

GrGPIO *self(void *Obj) { return static_cast<GrGPIO *>(Obj); }

#define FIELD(Name) VORN_OFFSETOF(GrGPIO, Name)

// A pin with no signal connected is skipped without a message, so boards may leave outputs open.
void drive(GrGPIO *Dev, unsigned N, bool High) {
  const vorn_SignalIfaceRef &out = Dev->OutSignals[N];
  if (!out.Obj || !out.Iface)
    return;
  if (High)
    out.Iface->raise(out.Obj);
  else
    out.Iface->lower(out.Obj);
}

void writeOutput(GrGPIO *Dev, uint32_t V) {
  V &= Dev->PinMask;
  // Signals are called only for pins that both change and are outputs. With Output 0x5, V 0x6 and
  // Direction 0x2, the difference is 0x3 and the result 0x2: pin 1 is raised, while pin 0 is
  // merely stored.
  uint32_t changed = (Dev->Output ^ V) & Dev->Direction;
  for (unsigned n = 0; n < Pins; ++n)
    if (changed & (1u << n))
      drive(Dev, n, V & (1u << n));
  // Stored after the calls, so a receiver that reads the data register from within its callback
  // still sees the old output.
  Dev->Output = V;
}

void writeDirection(GrGPIO *Dev, uint32_t V) {
  V &= Dev->PinMask;
  // Picks pins going from input to output, as their receivers have not yet seen the stored level.
  // With Direction 0x3 and V 0x6 this gives 0x4, so only pin 2 is driven. Pins turning into inputs
  // get no call.
  uint32_t becomeOutputs = (Dev->Direction ^ V) & V;
  for (unsigned n = 0; n < Pins; ++n)
    if (becomeOutputs & (1u << n))
      drive(Dev, n, Dev->Output & (1u << n));
  Dev->Direction = V;
}

// The input enable register counts only when it is configured in; without it, every existing pin
// that is not an output listens. With it, reset leaves all inputs deaf until software sets their
// bits.
bool takesInput(const GrGPIO *Dev, unsigned N) {
  uint32_t bit = 1u << N;
  return !(Dev->Direction & bit) && (Dev->PinMask & bit) &&
         (!Dev->InputEnablePresent || (Dev->InputEnable & bit));
}

/// The interrupt line of pin N, or -1 when the pin has none.
int lineOf(const GrGPIO *Dev, unsigned N) {
  if (Dev->IrqGen == 0) {
    unsigned line = (Dev->Pirq + N) % 256;
    return line < 32 ? int(line) : -1;
  }
  if (Dev->IrqGen == 1)
    return Dev->Pirq;
  unsigned field = (Dev->IrqMap[N / 4] >> (8 * (N % 4))) & 0x1F;
  unsigned line = Dev->Pirq + field;
  if (line > 255 || line >= unsigned(Dev->Pirq) + Dev->IrqGen)
    return -1;
  return int(line);
}

// Logs the missing controller once per device, since a busy pin would otherwise repeat the message
// on each transition.
bool irqConnected(GrGPIO *Dev) {
  if (Dev->IrqCtrl.Obj && Dev->IrqCtrl.Iface)
    return true;
  if (!Dev->ToldUnconnected)
    vorn_logConfigError(Dev, "irqCtrl is not connected: pin interrupts are "
                             "not signalled");
  Dev->ToldUnconnected = true;
  return false;
}

// Expects to be called only on a real transition, which input guarantees. Masked pins and pins
// without a line leave here before the flag or the controller is touched.
void interruptStep(GrGPIO *Dev, unsigned N, bool High) {
  uint32_t bit = 1u << N;
  if (!(Dev->Mask & Dev->IrqMask & bit))
    return;
  int line = lineOf(Dev, N);
  if (line < 0)
    return;
  // A set polarity bit makes high the active level, a clear one makes low active. For an edge pin
  // this means rising or falling edge.
  bool active = High == bool(Dev->Polarity & bit);
  if (Dev->Edge & bit) {
    if (!active)
      return;
    // Latched before the controller is looked up, so software can poll the flag even when irqCtrl
    // is not connected.
    if (Dev->IrqFlagPresent)
      Dev->IrqFlag |= bit;
    // Raise and lower come as a pair because an edge pin has no later event that would release the
    // line.
    if (irqConnected(Dev)) {
      Dev->IrqCtrl.Iface->raiseInterrupt(Dev->IrqCtrl.Obj, uint8_t(line));
      Dev->IrqCtrl.Iface->lowerInterrupt(Dev->IrqCtrl.Obj, uint8_t(line));
    }
    return;
  }
  if (Dev->IrqFlagPresent)
    Dev->IrqFlag |= bit;
  if (!irqConnected(Dev))
    return;
  if (active)
    Dev->IrqCtrl.Iface->raiseInterrupt(Dev->IrqCtrl.Obj, uint8_t(line));
  else
    Dev->IrqCtrl.Iface->lowerInterrupt(Dev->IrqCtrl.Obj, uint8_t(line));
}

// A level arriving while the pin does not take input is dropped, not remembered: enabling the pin
// later does not fetch it, and the sender has to signal again.
void input(GrGPIO *Dev, unsigned N, bool High) {
  if (!takesInput(Dev, N))
    return;
  uint32_t bit = 1u << N;
  // Repeated levels stop here; otherwise a second raise of a pin that is already high would count
  // as another edge.
  if (bool(Dev->Data & bit) == High)
    return;
  interruptStep(Dev, N, High);
  Dev->Data = High ? Dev->Data | bit : Dev->Data & ~bit;
}

// Flips the output bit through writeOutput, so the signal is driven if the pin is an output. As
// pulseLower does nothing, one full raise and lower cycle flips the pin once.
void pulse(GrGPIO *Dev, unsigned N) {
  if (Dev->Pulse & (1u << N))
    writeOutput(Dev, Dev->Output ^ (1u << N));
}

unsigned popCount(uint32_t V) {
  unsigned n = 0;
  // Each round clears the lowest set bit: 0xC becomes 0x8, then 0, giving 2.
  for (; V; V &= V - 1)
    ++n;
  return n;
}

// Builds the word from the configuration on every read, so changed settings show at once. The low
// five bits hold the pin count minus one: the default mask 0xFFFF gives 15. With IrqGen 4 and the
// flag register present, the word is 0x1040F.
uint32_t capability(GrGPIO *Dev) {
  uint32_t word = (Dev->PulsePresent ? 1u << 18 : 0) |
                  (Dev->InputEnablePresent ? 1u << 17 : 0) |
                  (Dev->IrqFlagPresent ? 1u << 16 : 0) |
                  (uint32_t(Dev->IrqGen & 0x1F) << 8);
  // An empty mask is kept out of the subtraction, which would wrap and report 31. The field stays
  // 0, the same as for a single pin.
  if (Dev->PinMask == 0)
    vorn_logConfigWarning(Dev, "No pins enabled");
  else
    word |= (popCount(Dev->PinMask) - 1) & 0x1F;
  return word;
}

void writeCapability(GrGPIO *Dev) {
  vorn_logTargetWarning(Dev, "Attempt to write capability register. "
                             "Capability register is read-only.");
}

uint32_t readIrqAvailable(GrGPIO *Dev) {
  if (Dev->IrqFlagPresent)
    return Dev->IrqMask;
  vorn_logTargetWarning(Dev, "Attempt to read from interrupt available "
                             "register. The core does not implement it. To "
                             "enable set config.ifl to 1.");
  return 0;
}

void writeIrqAvailable(GrGPIO *Dev) {
  if (Dev->IrqFlagPresent)
    vorn_logTargetWarning(Dev, "Attempt to write to interrupt available "
                               "register. Interrupt available register is "
                               "read-only.");
  else
    vorn_logTargetWarning(Dev, "Attempt to write to interrupt available "
                               "register. The core does not implement it. To "
                               "enable set config.ifl to 1.");
}

// --- Register handlers (the bus and access by name) ------------------------

uint32_t readData(void *Obj, unsigned) {
  GrGPIO *d = self(Obj);
  // Output pins read back the driven value, input pins the last accepted level. With Direction
  // 0xF0, Data 0x05 and Output 0x30, the result is 0x35.
  return ((~d->Direction & d->Data) | (d->Direction & d->Output)) & d->PinMask;
}
void writeOutputReg(void *Obj, unsigned, uint32_t V) { writeOutput(self(Obj), V); }
uint32_t readDirection(void *Obj, unsigned) {
  return self(Obj)->Direction & self(Obj)->PinMask;
}
void writeDirectionReg(void *Obj, unsigned, uint32_t V) {
  writeDirection(self(Obj), V);
}
uint32_t readMask(void *Obj, unsigned) {
  return self(Obj)->Mask & self(Obj)->IrqMask;
}
void writeMask(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Mask = V & self(Obj)->IrqMask;
}

/// A register that reads and writes through config.pinMask.
template <uint32_t GrGPIO::*Reg> uint32_t readPins(void *Obj, unsigned) {
  return self(Obj)->*Reg & self(Obj)->PinMask;
}
template <uint32_t GrGPIO::*Reg>
void writePins(void *Obj, unsigned, uint32_t V) {
  self(Obj)->*Reg = V & self(Obj)->PinMask;
}
void writeBypass(void *Obj, unsigned I, uint32_t V) {
  writePins<&GrGPIO::Bypass>(Obj, I, V);
  if (self(Obj)->Bypass)
    vorn_logTargetWarning(Obj,
                          "Alternate mode in bypass register is not supported.");
}

uint32_t readIrqMap(void *Obj, unsigned K) {
  GrGPIO *d = self(Obj);
  if (K >= 8) {
    vorn_logTargetWarning(d, "IrqMap[%d] does not exists.", int(K));
    return 0;
  }
  if (d->IrqGen >= 2)
    return d->IrqMap[K];
  vorn_logTargetWarning(d, "Attempt to read from Interrupt Map register. The "
                           "core does not implement it. To enable set "
                           "config.irqGen to 2+.");
  return 0;
}
void writeIrqMap(void *Obj, unsigned K, uint32_t V) {
  GrGPIO *d = self(Obj);
  if (K >= 8) {
    vorn_logTargetWarning(d, "IrqMap[%d] does not exists.", int(K));
    return;
  }
  if (d->IrqGen < 2) {
    vorn_logTargetWarning(d, "Attempt to write to Interrupt Map register. The "
                             "core does not implement it. To enable set "
                             "config.irqGen to 2+.");
    return;
  }
  // Copies IrqGen - 1 into each of the four bytes as a mask for the fields. With IrqGen 4 the mask
  // is 0x03030303, so writing 0x1F1F0502 stores 0x03030102. IrqGen is at least 2 here, so the
  // subtraction cannot wrap.
  uint32_t r = uint32_t(d->IrqGen - 1) * 0x01010101u;
  d->IrqMap[K] = V & r & 0x1F1F1F1Fu;
}

uint32_t readIrqFlag(void *Obj, unsigned) {
  if (self(Obj)->IrqFlagPresent)
    return self(Obj)->IrqFlag;
  vorn_logTargetWarning(Obj, "Attempt to read from interrupt flag register. "
                             "The core does not implement it. To enable set "
                             "config.ifl to 1.");
  return 0;
}
// Writing 1 clears a flag and writing 0 keeps it: flags 0x6 with a write of 0x2 leave 0x4.
void writeIrqFlag(void *Obj, unsigned, uint32_t V) {
  GrGPIO *d = self(Obj);
  if (d->IrqFlagPresent)
    d->IrqFlag &= ~(V & d->PinMask);
  else
    vorn_logTargetWarning(d, "Attempt to write to interrupt flag register. The "
                             "core does not implement it. To enable set "
                             "config.ifl to 1.");
}

// The inputEnable and pulse entries have no handlers that look at the configuration, so the bus
// functions must catch those two offsets before they consult this table.
constexpr RegisterSpec Registers[] = {
    {"data", "", 0x00, 1, 4, FIELD(Data), readData, vorn::device::ignoresWrite,
     false, 0, nullptr},
    {"output", "", 0x04, 1, 4, FIELD(Output), nullptr, writeOutputReg, false,
     0, nullptr},
    {"direction", "", 0x08, 1, 4, FIELD(Direction), readDirection,
     writeDirectionReg, false, 0, nullptr},
    {"mask", "", 0x0C, 1, 4, FIELD(Mask), readMask, writeMask, false, 0,
     nullptr},
    {"polarity", "", 0x10, 1, 4, FIELD(Polarity), readPins<&GrGPIO::Polarity>,
     writePins<&GrGPIO::Polarity>, false, 0, nullptr},
    {"edge", "", 0x14, 1, 4, FIELD(Edge), readPins<&GrGPIO::Edge>,
     writePins<&GrGPIO::Edge>, false, 0, nullptr},
    {"bypass", "", 0x18, 1, 4, FIELD(Bypass), readPins<&GrGPIO::Bypass>,
     writeBypass, false, 0, nullptr},
    {"irqMap", "", 0x20, 8, 4, FIELD(IrqMap), readIrqMap, writeIrqMap, false,
     0, nullptr},
    {"irqFlag", "", 0x44, 1, 4, FIELD(IrqFlag), readIrqFlag, writeIrqFlag,
     false, 0, nullptr},
    {"inputEnable", "", 0x48, 1, 4, FIELD(InputEnable), nullptr, nullptr, true,
     0, nullptr},
    {"pulse", "", 0x4C, 1, 4, FIELD(Pulse), nullptr, nullptr, true, 0,
     nullptr},
};

using Table = vorn::device::RegisterTable<Registers>;

// --- Bus window --------------------------------------------------------------

enum : uint32_t {
  CapabilityOffset = 0x1C,
  IrqAvailableOffset = 0x40,
  InputEnableOffset = 0x48,
  PulseOffset = 0x4C,
  LogicalOr = 0x50,
  LogicalAnd = 0x60,
  LogicalXor = 0x70,
  WindowEnd = 0x80
};

const char *const InputEnableMissingRead =
    "Attempt to read from unavailable InputEnable register. Make it "
    "available via configuration parameter config.inputEnable";
const char *const InputEnableMissingWrite =
    "Attempt to write to unavailable InputEnable register. Make it available "
    "via configuration parameter config.inputEnable";
const char *const PulseMissingRead =
    "Attempt to read from unavailable Pulse register. Make it available via "
    "configuration parameter config.pulse";
const char *const PulseMissingWrite =
    "Attempt to write to unavailable Pulse register. Make it available via "
    "configuration parameter config.pulse";

bool checkAccess(GrGPIO *Dev, const vorn_MemTransaction *Mt, const char *Dir) {
  // Passes sizes whose low two bits are 2 and whose remaining bits are 0 or 1, that is the values
  // 2 and 6. Alignment is judged on the physical address, not the offset.
  if ((Mt->Pa & 3) == 0 && (Mt->Size & 3) == 2 && (Mt->Size >> 2) <= 1)
    return true;
  vorn_logError(Dev,
                "register (offset = %d) %s of invalid alignment / size (%d)",
                int(Mt->Offset), Dir, int(Mt->Size));
  return false;
}

/// The logical write at Offset (0x50-0x7C) of V: OR, AND or XOR into the
/// input enable, output, direction or interrupt mask register.
void logicalWrite(GrGPIO *Dev, uint32_t Offset, uint32_t V) {
  // Bits 2 and 3 choose the register and the 16-byte block chooses the operation. Offset 0x64
  // gives target 4 below LogicalXor, so it ANDs into the output register.
  uint32_t target = Offset & 0xC;
  auto combine = [Offset, V](uint32_t Old) {
    if (Offset < LogicalAnd)
      return Old | V;
    if (Offset < LogicalXor)
      return Old & V;
    return Old ^ V;
  };
  switch (target) {
  case 0x0:
    Dev->InputEnable = combine(Dev->InputEnable);
    break;
  case 0x4:
    // Goes through writeOutput rather than setting the field, so pins that change are signalled;
    // the direction case does likewise.
    writeOutput(Dev, combine(Dev->Output));
    break;
  case 0x8:
    writeDirection(Dev, combine(Dev->Direction));
    break;
  default:
    Dev->Mask = combine(Dev->Mask) & Dev->IrqMask;
    break;
  }
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  GrGPIO *d = self(Obj);
  // Set before the checks, so refused accesses cost no cycles either.
  Mt->Cycles = 0;
  if (!checkAccess(d, Mt, "read"))
    return;
  uint32_t offset = uint32_t(Mt->Offset);
  // The limit is tested on Mt->Offset itself, because the 32-bit copy could drop high bits and
  // land on a real register. Reads refused here leave Mt->Value untouched, unlike the AND and XOR
  // blocks below, which return 0.
  if (Mt->Offset >= WindowEnd || (offset >= LogicalOr && offset < LogicalAnd)) {
    vorn_logError(d, "Unknown register at offset 0x%x", unsigned(offset));
    return;
  }
  if (offset >= LogicalAnd) {
    vorn_logTargetWarning(d, "Attempt to read from AND/OR/XOR register. "
                             "AND/OR/XOR registers are write only and "
                             "available only when config.pulse is 1.");
    Mt->Value = 0;
    return;
  }
  switch (offset) {
  case CapabilityOffset:
    Mt->Value = capability(d);
    return;
  case IrqAvailableOffset:
    Mt->Value = readIrqAvailable(d);
    return;
  case InputEnableOffset:
    if (d->InputEnablePresent) {
      Mt->Value = d->InputEnable;
    } else {
      vorn_logTargetWarning(d, "%s", InputEnableMissingRead);
      Mt->Value = 0;
    }
    return;
  case PulseOffset:
    if (d->PulsePresent) {
      Mt->Value = d->Pulse;
    } else {
      vorn_logTargetWarning(d, "%s", PulseMissingRead);
      Mt->Value = 0;
    }
    return;
  default:
    break;
  }
  if (const RegisterSlot *slot = Table::map().find(offset))
    Mt->Value = RegisterMap::read(d, *slot);
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  GrGPIO *d = self(Obj);
  Mt->Cycles = 0;
  if (!checkAccess(d, Mt, "write"))
    return;
  uint32_t offset = uint32_t(Mt->Offset);
  uint32_t v = uint32_t(Mt->Value);
  if (Mt->Offset >= WindowEnd) {
    vorn_logError(d, "Unknown register at offset 0x%x", unsigned(offset));
    return;
  }
  // Must follow the WindowEnd test: logicalWrite treats anything from LogicalXor upwards as XOR
  // and has no upper bound of its own.
  if (offset >= LogicalOr) {
    logicalWrite(d, offset, v);
    return;
  }
  switch (offset) {
  case 0x00:
    vorn_logWarning(d, "data register is read only");
    return;
  case CapabilityOffset:
    writeCapability(d);
    return;
  case IrqAvailableOffset:
    writeIrqAvailable(d);
    return;
  case InputEnableOffset:
    if (d->InputEnablePresent)
      d->InputEnable = v;
    else
      vorn_logTargetWarning(d, "%s", InputEnableMissingWrite);
    return;
  case PulseOffset:
    if (d->PulsePresent)
      d->Pulse = v;
    else
      vorn_logTargetWarning(d, "%s", PulseMissingWrite);
    return;
  default:
    break;
  }
  if (const RegisterSlot *slot = Table::map().find(offset))
    RegisterMap::write(d, *slot, v);
}

// --- Signals, reset, properties ---------------------------------------------

template <unsigned N> void sigRaise(void *Obj) { input(self(Obj), N, true); }
template <unsigned N> void sigLower(void *Obj) { input(self(Obj), N, false); }
template <unsigned N> void pulseRaise(void *Obj) { pulse(self(Obj), N); }
void pulseLower(void *) {}

template <size_t... N>
std::array<vorn_SignalIface, Pins> inputTables(std::index_sequence<N...>) {
  // The pack expands in index order, so element N of the array serves pin N.
  return {{{sigRaise<N>, sigLower<N>}...}};
}
template <size_t... N>
std::array<vorn_SignalIface, Pins> pulseTables(std::index_sequence<N...>) {
  return {{{pulseRaise<N>, pulseLower}...}};
}

// The class is given a pointer into this array, which therefore needs static storage.
std::array<vorn_SignalIface, Pins> InputSignals =
    inputTables(std::make_index_sequence<Pins>());
std::array<vorn_SignalIface, Pins> PulseSignals =
    pulseTables(std::make_index_sequence<Pins>());

// Clears the words directly, without calling any output signal. Polarity and Edge are cleared only
// for kind 0 and survive other kinds; IrqMap and the configuration are left alone.
void reset(void *Obj, int Kind) {
  GrGPIO *d = self(Obj);
  d->Data = d->Output = d->Direction = d->Mask = d->Bypass = 0;
  d->IrqFlag = d->InputEnable = 0;
  if (Kind == 0)
    d->Polarity = d->Edge = 0;
}

void irqFlagConfigWrite(void *Obj, vorn_Propval Val, int) {
  GrGPIO *d = self(Obj);
  // Reduces any nonzero setting to 1, so the comparison below logs real changes only: going from 1
  // to 5 is silent.
  uint8_t present = vorn_asUnsigned(Val) != 0;
  if (present != d->IrqFlagPresent)
    vorn_logInfo(d, present ? "Interrupt flag register enabled."
                            : "Interrupt flag register disabled.");
  d->IrqFlagPresent = present;
}

vorn_Propval capabilityRead(void *Obj, int) {
  return vorn_unsignedPropval(voTY_U32, capability(self(Obj)));
}
void capabilityWrite(void *Obj, vorn_Propval, int) {
  writeCapability(self(Obj));
}
vorn_Propval irqAvailableRead(void *Obj, int) {
  return vorn_unsignedPropval(voTY_U32, readIrqAvailable(self(Obj)));
}
void irqAvailableWrite(void *Obj, vorn_Propval, int) {
  writeIrqAvailable(self(Obj));
}

vorn_MemAccessIface AccessIface = {nullptr,
                                   memRead,
                                   memWrite,
                                   nullptr,
                                   vorn::grlib::mapApbDevice<GrGPIO>,
                                   vorn::grlib::registerWindowCapabilities,
                                   nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<GrGPIO>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<GrGPIO>};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // Zeroed memory leaves every signal reference null, which drive and irqConnected rely on, and
  // switches the optional registers off.
  GrGPIO *dev = static_cast<GrGPIO *>(std::calloc(1, sizeof(GrGPIO)));
  if (!dev)
    return nullptr;
  dev->Pnp.Config = 0x0101A021u;
  dev->Pnp.Bar = 0x0000FFF1u;
  dev->PinMask = 0x0000FFFFu;
  // By default 16 pins exist, but pin 0 is left out here and cannot interrupt until config.irqMask
  // includes it.
  dev->IrqMask = 0x0000FFFEu;
  return &dev->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("GrGPIO", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "pnp.", false);
  vorn_addProperty(cls, "config.pinMask", FIELD(PinMask), voTY_U32, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "config.irqMask", FIELD(IrqMask), voTY_U32, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "config.pirq", FIELD(Pirq), voTY_U8, 1, nullptr,
                   nullptr, "");
  vorn_addProperty(cls, "config.irqGen", FIELD(IrqGen), voTY_U8, 1, nullptr,
                   nullptr, "");
  vorn_addProperty(cls, "config.irqFlag", FIELD(IrqFlagPresent), voTY_U8, 1,
                   irqFlagConfigWrite, nullptr, "");
  vorn_addProperty(cls, "config.inputEnable", FIELD(InputEnablePresent),
                   voTY_U8, 1, nullptr, nullptr, "");
  vorn_addProperty(cls, "config.pulse", FIELD(PulsePresent), voTY_U8, 1,
                   nullptr, nullptr, "");
  // These two have no field in the record, so access by name runs the same helpers as the bus and
  // logs the same warnings.
  vorn_addPseudoProperty(cls, "capability", voTY_U32, 1, capabilityWrite,
                         capabilityRead, nullptr, nullptr,
                         "Capability register");
  vorn_addPseudoProperty(cls, "irqAvailable", voTY_U32, 1, irqAvailableWrite,
                         irqAvailableRead, nullptr, nullptr,
                         "Interrupt available register");
  Table::publish(cls);
  vorn_addInterfaceReference(cls, "outSignals", FIELD(OutSignals),
                             "SignalIface", int(Pins), 0, nullptr, nullptr,
                             "GPIO signals");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "Interrupt controller");
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);
  // Both arrays use the SignalIface type but differ in name: a source connected to the first sets
  // pin levels, one connected to the second toggles outputs.
  vorn_addInterfaceArray(cls, "SignalIface", "SignalIface", InputSignals.data(),
                         Pins, sizeof(vorn_SignalIface), "Incoming signals");
  vorn_addInterfaceArray(cls, "PulseIface", "SignalIface", PulseSignals.data(),
                         Pins, sizeof(vorn_SignalIface), "Pulse signals");
}

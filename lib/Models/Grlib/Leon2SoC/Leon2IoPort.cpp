//===- Leon2IoPort.cpp - The parallel I/O port and its interrupts ---------===//
//
// Sixteen pins reach the machine as signal lines in each direction, or all
// of them through a GPIO bus. Eight configuration bytes each pick a pin
// (ISEL), enable it and choose level or edge and polarity; an input edge of
// the chosen polarity raises or lowers the interrupt numbered by the pin.
//
//===----------------------------------------------------------------------===//

#include "Leon2SoC.h"

#include "vorn/Logging.h"

#include <utility>

namespace vorn {
namespace leon2 {
namespace {

enum : uint32_t { EN = 0x80, LE = 0x40, PL = 0x20, ISEL = 0x1F };

uint32_t configByte(const Leon2SoC *Dev, unsigned K) {
  uint32_t word = K < 4 ? Dev->GpioIrqCfg : Dev->GpioIrqCfg2;
  return (word >> (8 * (K & 3))) & 0xFF;
}

void rebuildMasks(Leon2SoC *Dev) {
  uint32_t mask = 0, level = 0, polarity = 0;
  for (unsigned k = 0; k < 8; ++k) {
    uint32_t cfg = configByte(Dev, k);
    uint32_t pin = 1u << (cfg & ISEL);
    if (cfg & EN)
      mask |= pin;
    if (cfg & LE)
      level |= pin;
    if (cfg & PL)
      polarity |= pin;
  }
  Dev->GpioIrqMask = mask;
  Dev->GpioIrqLevel = level;
  Dev->GpioIrqPolarity = polarity;
}

/// Raises (or lowers) the interrupt of every configuration byte whose pin
/// is in Pins; the interrupt of I/O interrupt k is numbered by its pin.
void propagate(Leon2SoC *Dev, uint32_t Pins, bool High) {
  for (unsigned k = 0; k < 8; ++k) {
    uint32_t pin = configByte(Dev, k) & ISEL;
    if (!(Pins & (1u << pin)))
      continue;
    if (High)
      raiseInterrupt(Dev, uint8_t(pin));
    else
      lowerInterrupt(Dev, uint8_t(pin));
  }
}

void sigRaise(Leon2SoC *Dev, unsigned N) {
  uint32_t bit = 1u << N;
  if (Dev->GpioDir & bit)
    return;
  vorn_logDebugFunc(Dev, "raise input signal %d", int(N));
  Dev->GpioInOut |= bit;
  if (Dev->GpioIrqMask & Dev->GpioIrqPolarity & bit)
    propagate(Dev, bit, true);
}

void sigLower(Leon2SoC *Dev, unsigned N) {
  uint32_t bit = 1u << N;
  if (Dev->GpioDir & bit)
    return;
  vorn_logDebugFunc(Dev, "lower input signal %d", int(N));
  Dev->GpioInOut &= ~bit;
  if (Dev->GpioIrqMask & ~Dev->GpioIrqPolarity & bit)
    propagate(Dev, bit, false);
}

template <unsigned N> void sigRaisePin(void *Obj) { sigRaise(self(Obj), N); }
template <unsigned N> void sigLowerPin(void *Obj) { sigLower(self(Obj), N); }

template <size_t... N>
std::array<vorn_SignalIface, IoPins> signalIfaces(std::index_sequence<N...>) {
  return {{{sigRaisePin<N>, sigLowerPin<N>}...}};
}

void gpioBitsChanged(void *Obj, uint64_t Bits, uint64_t Mask) {
  Leon2SoC *dev = self(Obj);
  uint32_t bits = uint32_t(Bits), inputs = uint32_t(Mask) & ~dev->GpioDir;
  dev->GpioInOut = (dev->GpioInOut & ~inputs) | (bits & inputs);
  uint32_t rising = bits & inputs & dev->GpioIrqMask & dev->GpioIrqPolarity;
  if (rising)
    propagate(dev, rising, true);
  uint32_t falling = ~bits & inputs & dev->GpioIrqMask & ~dev->GpioIrqPolarity;
  if (falling)
    propagate(dev, falling, false);
}

} // namespace

std::array<vorn_SignalIface, IoPins> InputSignalTables =
    signalIfaces(std::make_index_sequence<IoPins>());
vorn_GpioClientIface GpioClientTable = {gpioBitsChanged};

uint32_t gpioLevelTerm(const Leon2SoC *Dev) {
  return (Dev->GpioInOut ^ Dev->GpioIrqPolarity) & Dev->GpioIrqMask &
         ~Dev->GpioIrqLevel;
}

void gpioInOutWrite(void *Obj, unsigned, uint32_t Value) {
  Leon2SoC *dev = self(Obj);
  uint32_t dir = dev->GpioDir;
  if (dev->GpioBus.Obj && dev->GpioBus.Iface) {
    dev->GpioBus.Iface->setGpioBits(dev->GpioBus.Obj, Value & dir, dir);
  } else {
    uint32_t changed = (Value ^ dev->GpioInOut) & dir;
    for (unsigned p = 0; p < IoPins; ++p) {
      uint32_t bit = 1u << p;
      const vorn_SignalIfaceRef &out = dev->OutSignals[p];
      if (!(changed & bit) || !out.Obj || !out.Iface)
        continue;
      if (Value & bit)
        out.Iface->raise(out.Obj);
      else
        out.Iface->lower(out.Obj);
    }
  }
  dev->GpioInOut = (Value & dir) | (dev->GpioInOut & ~dir);
}

void gpioIrqCfgWrite(void *Obj, unsigned, uint32_t Value) {
  self(Obj)->GpioIrqCfg = Value;
  rebuildMasks(self(Obj));
}

void gpioIrqCfg2Write(void *Obj, unsigned, uint32_t Value) {
  self(Obj)->GpioIrqCfg2 = Value;
  rebuildMasks(self(Obj));
}

} // namespace leon2
} // namespace vorn

//===- MecInterrupts.cpp - Pending, mask, clear, force and power-down -----===//
//
// Interrupts 1 to 15, pending or forced, reach the processor unless masked;
// the processor takes the highest. The controller raises and lowers exactly
// the levels that changed since the last evaluation.
//
//===----------------------------------------------------------------------===//

#include "Mec.h"

#include "vorn/CpuIface.h"

namespace vorn {
namespace erc32 {
namespace {

constexpr uint32_t IrqBits = 0xFFFE;
constexpr uint32_t PowerDownEnable = 1u << 0;

// A forced level is acknowledged first: with both the force and pending bits set, one acknowledge
// removes the force bit and the level stays present until a second. Levels outside 1 to 15 within
// the masked shift, such as 16, give an empty bit and clear nothing.
void ackInterrupt(void *Obj, uint8_t Level) {
  Mec *dev = self(Obj);
  uint32_t bit = (1u << (Level & 31)) & IrqBits;
  if (dev->IrqForce & bit)
    dev->IrqForce &= ~bit;
  else
    dev->IrqPend &= ~bit;
  updateInterrupts(dev);
}

} // namespace

vorn_IrqClientIface IrqClientTable = {ackInterrupt, updateInterrupts};

void raiseInterrupt(Mec *Dev, uint8_t Irq) {
  Dev->IrqPend |= (1u << Irq) & IrqBits;
  updateInterrupts(Dev);
}

// Compares the wanted levels with those last signalled. With 0x0010 signalled and 0x1010 now
// present, changed is 0x1000, so level 12 is raised and level 4 is left alone.
void updateInterrupts(void *Obj) {
  Mec *dev = self(Obj);
  uint16_t present =
      uint16_t((dev->IrqPend | dev->IrqForce) & ~dev->IrqMask & IrqBits);
  uint16_t changed = uint16_t(present ^ dev->IrqSignalStatus);
  // Stored before the controller is called, so a call that re-enters here compares against the new
  // levels.
  dev->IrqSignalStatus = present;
  if (!changed || !dev->IrqControl.Obj || !dev->IrqControl.Iface)
    return;
  for (unsigned n = 15; n >= 1; --n) {
    if (!(changed & (1u << n)))
      continue;
    if (present & (1u << n))
      dev->IrqControl.Iface->raiseInterrupt(dev->IrqControl.Obj, uint8_t(n));
    else
      dev->IrqControl.Iface->lowerInterrupt(dev->IrqControl.Obj, uint8_t(n));
  }
}

// Masking keeps the pending bits, so a level that became pending while masked is raised once its
// mask bit clears.
void irqMaskWrite(void *Obj, unsigned, uint32_t Value) {
  Mec *dev = self(Obj);
  dev->IrqMask = Value & IrqBits;
  updateInterrupts(dev);
}

// Forced bits are untouched, so a level that is also forced stays up.
void irqClearWrite(void *Obj, unsigned, uint32_t Value) {
  Mec *dev = self(Obj);
  dev->IrqPend &= ~(Value & IrqBits);
  updateInterrupts(dev);
}

void irqForceWrite(void *Obj, unsigned, uint32_t Value) {
  Mec *dev = self(Obj);
  dev->IrqForce = Value & IrqBits;
  updateInterrupts(dev);
}

void powerDownWrite(void *Obj, unsigned, uint32_t) {
  Mec *dev = self(Obj);
  if (!(dev->Mcr & PowerDownEnable))
    return;
  auto *cpu = static_cast<vorn_CpuIface *>(dev->Cpu.Iface);
  if (dev->Cpu.Obj && cpu && cpu->enterIdleMode)
    cpu->enterIdleMode(dev->Cpu.Obj);
}

} // namespace erc32
} // namespace vorn

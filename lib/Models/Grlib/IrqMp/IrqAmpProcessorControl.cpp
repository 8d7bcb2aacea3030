//===- IrqAmpProcessorControl.cpp - Starting, booting and halting processors -===//
//
// The legacy processor controls (multiprocessor status, boot addresses and
// the processor boot register) read 0 and ignore writes while
// config.legacyCpuControlDisabled is set. A boot address goes to the
// processor's DynamicResetAddressIface; with bit 0 set the processor alone
// is reset, which starts it there, and powered on. The processor boot
// register resets and boots the halted or powered-off processors its bits
// name. The error mode status register reports and forces the processors'
// halted (error) mode. A processor whose reference is not connected is
// never called.
//
//===----------------------------------------------------------------------===//

#include "IrqAmp.h"

#include "vorn/CpuIface.h"
#include "vorn/Logging.h"

namespace vorn {
namespace grlib {
namespace {

/// The bits of the processors the controller drives.
uint32_t cpuBits(const IrqAmp &Dev) {
  return (1u << cpuCount(Dev.Irq)) - 1;
}

const CpuIfaceRef *connectedCpu(const IrqAmp &Dev, unsigned N) {
  const CpuIfaceRef &cpu = Dev.Irq.Cpu[N];
  return cpu.Obj && cpu.Iface ? &cpu : nullptr;
}

bool isHalted(const CpuIfaceRef &Cpu) {
  return Cpu.Iface->getState && Cpu.Iface->getState(Cpu.Obj) == voCS_Halted;
}
bool isPoweredOff(const CpuIfaceRef &Cpu) {
  return Cpu.Iface->getPowerState &&
         Cpu.Iface->getPowerState(Cpu.Obj) == voPS_Off;
}
/// Resets the processor alone: it restarts at its reset address.
void resetAlone(const CpuIfaceRef &Cpu) {
  if (Cpu.Iface->reset)
    Cpu.Iface->reset(Cpu.Obj, -1);
}
void powerOn(const CpuIfaceRef &Cpu) {
  if (Cpu.Iface->setPowerState)
    Cpu.Iface->setPowerState(Cpu.Obj, voPS_On);
}

} // namespace

uint32_t readMpStatus(void *Obj, unsigned) {
  IrqAmp &dev = *irqAmp(Obj);
  if (dev.LegacyCpuControlDisabled)
    return 0;
  return mpStatusWord(dev.Irq) | (dev.BootReg ? 1u << 26 : 0);
}
void writeMpStatus(void *Obj, unsigned, uint32_t V) {
  IrqAmp &dev = *irqAmp(Obj);
  if (!dev.LegacyCpuControlDisabled)
    startProcessors(&dev.Super, dev.Irq, V);
}

uint32_t readBootAddress(void *Obj, unsigned N) {
  IrqAmp &dev = *irqAmp(Obj);
  if (dev.LegacyCpuControlDisabled)
    return 0;
  if (!dev.BootReg) {
    refuseBootAddressRead(&dev.Super);
    return 0;
  }
  return dev.BootAddress[N];
}

void writeBootAddress(void *Obj, unsigned N, uint32_t V) {
  IrqAmp &dev = *irqAmp(Obj);
  if (dev.LegacyCpuControlDisabled)
    return;
  if (!dev.BootReg) {
    refuseBootAddressWrite(&dev.Super, N, V);
    return;
  }
  dev.BootAddress[N] = V;
  const DynamicResetRef &target = dev.DynamicReset[N];
  if (target.Obj && target.Iface && target.Iface->setResetAddress)
    target.Iface->setResetAddress(target.Obj, V & ~7u);
  else
    vorn_logError(&dev,
                  "Wrote to boot address register %u, but dynamic reset "
                  "interface is not attached",
                  N);
  if (!(V & 1))
    return;
  const CpuIfaceRef *cpu = connectedCpu(dev, N);
  if (!cpu) {
    vorn_logError(&dev,
                  "Wrote to boot address register %u with bit 0 set, but no "
                  "processor is attached",
                  N);
    return;
  }
  resetAlone(*cpu);
  powerOn(*cpu);
}

uint32_t readProcessorBoot(void *Obj, unsigned) {
  IrqAmp &dev = *irqAmp(Obj);
  if (dev.LegacyCpuControlDisabled)
    return 0;
  if (!dev.HasProcessorBootRegister) {
    vorn_logTargetError(&dev, "Reading PBOOT register which is not enabled in "
                              "the IRQAMP configuration.");
    return 0;
  }
  return dev.PBoot;
}

void writeProcessorBoot(void *Obj, unsigned, uint32_t V) {
  IrqAmp &dev = *irqAmp(Obj);
  if (dev.LegacyCpuControlDisabled)
    return;
  if (!dev.HasProcessorBootRegister) {
    vorn_logTargetError(&dev, "Write PBOOT register which is not enabled in "
                              "the IRQAMP configuration.");
    return;
  }
  uint32_t boot = V & 0xFFFF & cpuBits(dev);
  uint32_t resets = (V >> 16) & cpuBits(dev);
  if (dev.PBoot)
    vorn_logTargetError(&dev,
                        "Wrote to PBOOT, but RESET or BOOT fields are "
                        "non-zero (PBOOT = %.8x).",
                        dev.PBoot);
  dev.PBoot = (resets << 16) | boot;
  for (unsigned n = 0; n < MaxIrqCpus; ++n) {
    const CpuIfaceRef *cpu = (resets >> n) & 1 ? connectedCpu(dev, n) : nullptr;
    if (cpu && (isHalted(*cpu) || isPoweredOff(*cpu)))
      resetAlone(*cpu);
  }
  for (unsigned n = 0; n < MaxIrqCpus; ++n) {
    const CpuIfaceRef *cpu = (boot >> n) & 1 ? connectedCpu(dev, n) : nullptr;
    if (!cpu)
      continue;
    bool off = isPoweredOff(*cpu);
    if (!off && !isHalted(*cpu))
      continue;
    resetAlone(*cpu);
    if (off)
      powerOn(*cpu);
  }
  dev.PBoot = 0;
}

uint32_t readErrorMode(IrqAmp &Dev) {
  uint32_t halted = 0;
  for (unsigned n = 0, count = cpuCount(Dev.Irq); n < count; ++n) {
    const CpuIfaceRef *cpu = connectedCpu(Dev, n);
    if (cpu && isHalted(*cpu))
      halted |= 1u << n;
  }
  Dev.ErrStat = halted;
  vorn_logInfo(&Dev, "Read error mode register %.8x", halted);
  return halted;
}

void writeErrorMode(IrqAmp &Dev, uint32_t V) {
  vorn_logInfo(&Dev, "Wrote error mode register %.8x", V);
  for (unsigned n = 0, count = cpuCount(Dev.Irq); n < count; ++n) {
    const CpuIfaceRef *cpu = (V >> n) & 1 ? connectedCpu(Dev, n) : nullptr;
    if (cpu && cpu->Iface->enterHaltedMode)
      cpu->Iface->enterHaltedMode(cpu->Obj);
  }
}

} // namespace grlib
} // namespace vorn

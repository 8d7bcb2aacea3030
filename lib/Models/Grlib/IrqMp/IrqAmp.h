//===- IrqAmp.h - The IRQ(A)MP interrupt controller's record ------*- C++ -*-===//
//
// The IRQ(A)MP routes interrupts as the IRQMP does (InterruptRouting.h) and
// adds asymmetric access, timestamps, boot registers and an error mode
// status register. Its 4 KiB register window repeats for up to 16 internal
// controllers: reads see the same state through every copy, writes to a
// processor's mask and force registers are accepted only through the
// controller the controller select registers give that processor.
//
// The record is shared by the files of the plug-in: IrqAmp.cpp (class,
// registers, bus decoding), IrqAmpTimestamps.cpp and
// IrqAmpProcessorControl.cpp (boot, processor boot, error mode status).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_IRQMP_IRQAMP_H
#define VORN_MODELS_GRLIB_IRQMP_IRQAMP_H

#include "InterruptRouting.h"

#include "vorn/AmbaPnp.h"
#include "vorn/DynamicResetAddressIface.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace grlib {

constexpr unsigned TimestampSets = 16;
constexpr unsigned BusLines = 32;

struct DynamicResetRef {
  vorn_Object *Obj;
  DynamicResetAddressIface *Iface;
};

struct IrqAmp {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  InterruptState Irq;
  uint32_t Reserved;
  uint32_t MpStatusSlot;
  uint32_t AsmpCtrl; ///< bit 0 L locks the controller select registers
  uint32_t Icselr[2];
  uint32_t BootAddress[MaxIrqCpus];
  uint32_t ErrStat;
  uint32_t PBoot;
  uint32_t IrqTimestampMap[BusLines]; ///< bit k: set k watches the line
  uint32_t ItCnt[TimestampSets];
  uint32_t ItStmpC[TimestampSets];
  uint32_t ItStampAs[TimestampSets];
  uint32_t ItStampAc[TimestampSets];
  uint64_t RaisedInterrupts[MaxIrqCpus];
  uint64_t AcknowledgedInterrupts[MaxIrqCpus];
  DynamicResetRef DynamicReset[MaxIrqCpus];
  uint8_t TraceReads;
  uint8_t TraceWrites;
  uint8_t BootReg;
  uint8_t HasErrorModeStatusRegister;
  uint8_t HasProcessorBootRegister;
  uint8_t NumberOfTimeStamps;
  uint8_t ExperimentalDisableExtIrqBit;
  uint8_t LegacyCpuControlDisabled;
  uint64_t InterruptLogMask;

  // The points where routing differs from the IRQMP.
  static bool mayLog(const IrqAmp &Dev, unsigned Irq) {
    return Irq >= 64 || (Dev.InterruptLogMask >> Irq) & 1;
  }
  static void signalled(IrqAmp &Dev, unsigned Cpu) {
    ++Dev.RaisedInterrupts[Cpu];
  }
  static void asserted(IrqAmp &Dev, unsigned Line, bool WasPending);
  static void acknowledged(IrqAmp &Dev, unsigned Cpu, bool Forced,
                           unsigned Line);
  static constexpr bool RemapAtTrace = true;
};

inline IrqAmp *irqAmp(void *Obj) { return static_cast<IrqAmp *>(Obj); }

// --- Timestamps (IrqAmpTimestamps.cpp) -------------------------------------

/// Bit fields of the timestamp control registers.
constexpr uint32_t StampSetsShift = 27;
constexpr uint32_t StampS1 = 1u << 26;
constexpr uint32_t StampS2 = 1u << 25;
constexpr uint32_t StampKeep = 1u << 5;
constexpr uint32_t StampLine = 0x1F;

/// Low 32 bits of the cycle count of the controller's time source.
uint32_t stampTime(const IrqAmp &Dev);
uint32_t readTimestampCounter(void *Obj, unsigned K);
void writeTimestampCounter(void *Obj, unsigned K, uint32_t V);
void writeTimestampControl(void *Obj, unsigned K, uint32_t V);
void writeAssertStamp(void *Obj, unsigned K, uint32_t V);
void writeAckStamp(void *Obj, unsigned K, uint32_t V);
/// config.numberOfTimeStamps: stored and copied into every control word.
void setNumberOfTimeStamps(IrqAmp &Dev, uint64_t Sets);
/// The reset of the timestamp registers and of the line map.
void resetTimestamps(IrqAmp &Dev);

// --- Processor control (IrqAmpProcessorControl.cpp) ------------------------

uint32_t readMpStatus(void *Obj, unsigned);
void writeMpStatus(void *Obj, unsigned, uint32_t V);
uint32_t readBootAddress(void *Obj, unsigned N);
void writeBootAddress(void *Obj, unsigned N, uint32_t V);
uint32_t readProcessorBoot(void *Obj, unsigned);
void writeProcessorBoot(void *Obj, unsigned, uint32_t V);
/// The error mode status operations, also behind the ERRSTAT property.
uint32_t readErrorMode(IrqAmp &Dev);
void writeErrorMode(IrqAmp &Dev, uint32_t V);

} // namespace grlib
} // namespace vorn

#endif

//===- PIC.h - The P2020 programmable interrupt controller ------*- C++ -*-===//
//
// 104 sources, 16 priorities, two cores. PIC.cpp holds the selection,
// acknowledge and end-of-interrupt logic and the register window;
// PICTimers.cpp the sources the controller produces itself: global timers,
// inter-processor interrupts, message registers and shared MSIs.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_P2020_PIC_H
#define VORN_MODELS_P2020_PIC_H

#include "P2020Device.h"

#include "vorn/TimeSource.h"

namespace vorn {
namespace p2020 {
namespace pic {

constexpr unsigned SourceCount = 104;
constexpr unsigned FirstIpi = 16;
constexpr unsigned FirstMsi = 8;
constexpr unsigned FirstTimer = 20;
constexpr unsigned FirstExternal = 28;
constexpr unsigned FirstInternal = 40;
constexpr unsigned ExternalCount = 12;
constexpr unsigned InternalCount = 64;

constexpr uint32_t VprMask = 0x80000000u;
constexpr uint32_t VprActivity = 0x40000000u;
constexpr uint32_t VprLevel = 0x00400000u;
constexpr uint32_t CountInhibit = 0x80000000u;

struct PIC {
  vorn_Object Super;
  uint32_t Vpr[SourceCount];
  uint32_t Dr[SourceCount];
  uint32_t VprWriteMask[SourceCount];
  uint32_t DrWriteMask[SourceCount];
  /// Pending and in-service sets: core 0 low, core 0 high, core 1 low,
  /// core 1 high.
  uint64_t IPR[4];
  uint64_t ISR[4];
  uint64_t MaskSet[2];
  uint64_t PrioritySets[16][2];
  uint32_t IRR[2], CTPR[2], IACK[2], EOI[2];
  uint32_t LastCTPR;
  uint32_t BRR1, BRR2, FRR, VIR, GCR, PIR, SVR, ERQSR;
  uint32_t IRQSR[3], CISR[3];
  uint32_t PMMR0[4], PMMR1[4], PMMR2[4];

  int64_t TimerEvents[8];
  uint32_t CyclesPerTick[2];
  uint32_t GTCCR[8], GTBCR[8];
  uint32_t TCR[2], TFRR[2];
  uint32_t MSGR[8];
  uint32_t MER[2], MSR[2];
  uint32_t MSIR[8];
  uint32_t MsiStatus, MSIIR;

  uint8_t logInterrupts, traceReads, traceWrites, nCpu;
  uint32_t CCBFrequency, RTCFrequency;
  vorn_IfaceRef cpu[2];
  vorn_IfaceRef irqCtrl[2];
  uint8_t currentInt, currentCrit;
};

inline PIC *self(void *Obj) { return static_cast<PIC *>(Obj); }

// PIC.cpp
void raiseSource(PIC *P, unsigned S);
void writeVpr(PIC *P, unsigned S, uint32_t Value);
void writeDr(PIC *P, unsigned S, uint32_t Value);

// PICTimers.cpp
void publishTimerEvents(PIC *P);
void resetTimers(PIC *P);
/// The register at Offset when it is one of the timer, IPI, message or
/// shared MSI registers; false otherwise.
bool readSourceRegister(PIC *P, uint64_t Offset, uint32_t *Value);
bool writeSourceRegister(PIC *P, uint64_t Offset, uint32_t Value);
void dispatchIpi(PIC *P, unsigned N, uint32_t Value);
void addTimerProperties(vorn_Class *Cls);

} // namespace pic
} // namespace p2020
} // namespace vorn

#endif

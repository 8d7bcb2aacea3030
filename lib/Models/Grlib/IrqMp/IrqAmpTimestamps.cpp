//===- IrqAmpTimestamps.cpp - Assertion and acknowledge stamps ------------===//
//
// Timestamp register set k watches the line in bits 4:0 of its control word;
// IrqTimestampMap keeps, per line, the sets that watch it, so a raise or an
// acknowledge finds its sets without a search. A raise that finds the line's
// pending bit clear takes the assertion stamp (S1), the acknowledge of the
// line the acknowledge stamp (S2); with KS set a taken stamp is kept until
// software clears S1 or S2 by writing them as 1. Stamps are the low 32 bits
// of the controller's time source cycle count and are taken only while
// config.numberOfTimeStamps is not 0. A processor other than the one whose
// clock the controller counts takes stamps on its own thread: they are that
// clock's count at its last quantum boundary.
//
//===----------------------------------------------------------------------===//

#include "IrqAmp.h"

#include "vorn/Logging.h"
#include "vorn/Support/Scheduler/Scheduler.h"

namespace vorn {
namespace grlib {

uint32_t stampTime(const IrqAmp &Dev) {
  const vorn_TimeSource *ts = Dev.Super.TimeSource;
  return ts ? uint32_t(readableCycles(ts)) : 0;
}

namespace {

/// Calls Take(its control word, its index, the stamp time) for each timestamp
/// set that watches bus line \p Line, while stamps are taken.
template <typename TakeStamp>
void forEachWatchingSet(IrqAmp &Dev, unsigned Line, TakeStamp Take) {
  if (!Dev.NumberOfTimeStamps || Line >= BusLines)
    return;
  uint32_t sets = Dev.IrqTimestampMap[Line];
  if (!sets)
    return;
  uint32_t now = stampTime(Dev);
  for (unsigned k = 0; k < TimestampSets; ++k)
    if (sets & (1u << k))
      Take(Dev.ItStmpC[k], k, now);
}

} // namespace

void IrqAmp::asserted(IrqAmp &Dev, unsigned Line, bool WasPending) {
  if (WasPending)
    return;
  auto takeAssertion = [&Dev](uint32_t &Control, unsigned K, uint32_t Now) {
    if (!(Control & StampKeep)) {
      Dev.ItStampAs[K] = Now;
      Control = (Control | StampS1) & ~StampS2;
    } else if (!(Control & StampS1)) {
      Dev.ItStampAs[K] = Now;
      Control |= StampS1;
    }
  };
  forEachWatchingSet(Dev, Line, takeAssertion);
}

void IrqAmp::acknowledged(IrqAmp &Dev, unsigned Cpu, bool Forced,
                          unsigned Line) {
  ++Dev.AcknowledgedInterrupts[Cpu];
  if (Forced)
    return;
  auto takeAcknowledge = [&Dev](uint32_t &Control, unsigned K, uint32_t Now) {
    if ((Control & StampKeep) && (Control & StampS2))
      return;
    Dev.ItStampAc[K] = Now;
    Control |= StampS2;
  };
  forEachWatchingSet(Dev, Line, takeAcknowledge);
}

uint32_t readTimestampCounter(void *Obj, unsigned) {
  return stampTime(*irqAmp(Obj));
}
void writeTimestampCounter(void *Obj, unsigned, uint32_t) {
  vorn_logTargetWarning(Obj, "Wrote to timestamp counter, which is read-only");
}
void writeAssertStamp(void *Obj, unsigned, uint32_t) {
  vorn_logTargetWarning(Obj, "Wrote to timestamp assert, which is read-only");
}
void writeAckStamp(void *Obj, unsigned, uint32_t) {
  vorn_logTargetWarning(Obj,
                        "Wrote to timestamp acknowledge, which is read-only");
}

void writeTimestampControl(void *Obj, unsigned K, uint32_t V) {
  IrqAmp &dev = *irqAmp(Obj);
  uint32_t old = dev.ItStmpC[K];
  dev.IrqTimestampMap[old & StampLine] &= ~(1u << K);
  // Writing S1 or S2 as 1 clears it; the set count is not writable.
  dev.ItStmpC[K] = (V & 0x01FFFFFFu) | (old & ~V & (StampS1 | StampS2)) |
                   (uint32_t(dev.NumberOfTimeStamps) << StampSetsShift);
  dev.IrqTimestampMap[dev.ItStmpC[K] & StampLine] |= 1u << K;
}

void setNumberOfTimeStamps(IrqAmp &Dev, uint64_t Sets) {
  if (Sets > TimestampSets) {
    vorn_logConfigWarning(
        &Dev, "config.numberOfTimeStamps %llu above %u, using %u",
        (unsigned long long)Sets, TimestampSets, TimestampSets);
    Sets = TimestampSets;
  }
  Dev.NumberOfTimeStamps = uint8_t(Sets);
  for (uint32_t &control : Dev.ItStmpC)
    control = (control & 0x07FFFFFFu) | (uint32_t(Sets) << StampSetsShift);
}

void resetTimestamps(IrqAmp &Dev) {
  for (unsigned k = 0; k < TimestampSets; ++k) {
    Dev.ItCnt[k] = 0;
    Dev.ItStampAs[k] = 0;
    Dev.ItStampAc[k] = 0;
    Dev.ItStmpC[k] = uint32_t(Dev.NumberOfTimeStamps) << StampSetsShift;
  }
  // Every set now watches line 0, which is never raised: no set stays in
  // the map under the line it watched before the reset.
  for (uint32_t &sets : Dev.IrqTimestampMap)
    sets = 0;
}

} // namespace grlib
} // namespace vorn

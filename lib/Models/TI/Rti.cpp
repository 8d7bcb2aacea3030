//===- Rti.cpp - The TI real-time interrupt timer -------------------------===//
//
// Two free-running counters, each behind a prescale counter of period
// RTICPUC + 1 RTICLK cycles (2^32 + 1 for RTICPUC 0), are never ticked: a
// counter keeps the values it had when last brought up to date and the
// simulated time of that moment, and its present values follow from the
// RTICLK cycles elapsed since. Only compare matches are events, one per
// compare, posted for the cycle of the next match and raising request
// 2 + i on irqControl.
//
// Delays are computed in 128 bits: K steps of P cycles exceed 64 bits when
// RTICPUC is 0, and far matches overflow a conversion to nanoseconds, so a
// delay saturates at the largest time that can be posted. A delay is
// converted to the time source's cycles rounded up, so a match never fires
// before the counter has reached it, and is at least one RTICLK cycle, so
// no compare can fire again at the instant it fired.
//
//===----------------------------------------------------------------------===//

#include "TIDevices.h"

#include "RegisterTable.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Snapshot.h"
#include "vorn/Time.h"
#include "vorn/TimeSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace vorn {
namespace ti {
namespace {

using device::RegisterMap;
using device::RegisterSlot;
using device::RegisterSpec;

using u128 = unsigned __int128;

// Models a timer whose counts are computed on demand from elapsed time, with posted events only
// for compare matches. Bus accesses pass the size and alignment check, are looked up in the
// register table and reach a handler or the stored field. A handler that alters what a match
// depends on first folds the elapsed time into the stored counts, cancels the affected events,
// makes its change and posts them again. A match event raises the interrupt, sets the flag and
// restarts the counter; a flagged compare stays unposted until software clears the flag. The
// enable bits in RTIGCTRL decide whether the stored counts are final or only a starting point.
constexpr unsigned Compares = 4;
constexpr uint64_t NanosPerSecond = 1000000000;

struct TI_RTI {
  // Has to stay first, since self() and dispose() treat the object pointer as the address of the
  // structure.
  vorn_Object Super;
  // Handles from vorn_eventPublish, one per compare, used to post and cancel its match.
  int64_t compareEvent[Compares];
  uint32_t RTIGCTRL;
  uint32_t RTITBCTRL;
  uint32_t RTICAPCTRL;
  uint32_t RTICOMPCTRL;
  // Time in nanoseconds at which RTIFRC[N] and RTIUC[N] were right. The three form one record and
  // must change together; while the counter is disabled this time is not used.
  int64_t counterStart[2];
  uint32_t RTIFRC[2];
  uint32_t RTIUC[2];
  // The up counter as it stood at the last read of RTIFRC, which is what a read of RTIUC returns.
  uint32_t ucLatch[2];
  uint32_t RTICPUC[2];
  uint32_t RTICAFRC[2];
  uint32_t RTICAUC[2];
  uint32_t RTICOMP[Compares];
  // Added to RTICOMP when the compare matches. No posted event depends on it before then, so the
  // register needs no handler that reschedules.
  uint32_t RTIUDCP[Compares];
  uint32_t RTITBLCOMP, RTITBHCOMP;
  // The one enable mask behind both the set and the clear register; each of them reads back this
  // value.
  uint32_t intEnable;
  uint32_t RTISETINTENA, RTICLEARINTENA;
  uint32_t RTIINTFLAG;
  uint32_t RTIDWDCTRL, RTIDWDPRLD, RTIWDSTATUS, RTIWDKEY, RTIDWDCNTR,
      RTIWWDRXNCTRL, RTIWWDSIZECTRL;
  uint32_t RTIINTCLRENABLE;
  uint32_t RTICOMPCLR[4];
  uint64_t f_RTICLK;
  vorn_IrqCtrlIfaceRef irqControl;
  bool ToldUnconnected; ///< the missing irqControl has been reported
  bool ToldNoClock;     ///< a zero RTICLK frequency has been reported
};

TI_RTI *self(void *Obj) { return static_cast<TI_RTI *>(Obj); }

#define FIELD(Name) VORN_OFFSETOF(TI_RTI, Name)

// Without a time source the time stands at 0, so an enabled counter keeps its stored values.
int64_t now(const TI_RTI *R) {
  return R->Super.TimeSource ? int64_t(vorn_getNanos(R->Super.TimeSource)) : 0;
}

bool enabled(const TI_RTI *R, unsigned N) { return (R->RTIGCTRL >> N) & 1; }

// Each compare has one select bit at the bottom of its own hex digit: RTICOMPCTRL 0x0100 puts
// compare 2 on counter 1 and the others on counter 0.
unsigned counterOf(const TI_RTI *R, unsigned I) {
  return (R->RTICOMPCTRL >> (4 * I)) & 1;
}

// RTICLK cycles per step of the free-running counter, 10 for RTICPUC 9. The wide type carries over
// into the callers' products, which would wrap in 64 bits.
u128 period(const TI_RTI *R, unsigned N) {
  return R->RTICPUC[N] == 0 ? (u128(1) << 32) + 1 : u128(R->RTICPUC[N]) + 1;
}

struct CounterValues {
  uint32_t Frc; ///< F
  uint64_t Uc;  ///< U, below the period (which may exceed 32 bits)
};

// Computes the present values without changing the model. The stored pair is turned into a cycle
// total, the elapsed cycles are added and the sum is split again: with period 10, stored F 3 and U
// 4 and 27 cycles elapsed, the total is 27 + 30 + 4 = 61, giving F 6 and U 1. F wraps at 32 bits.
CounterValues current(const TI_RTI *R, unsigned N) {
  if (!enabled(R, N) || R->f_RTICLK == 0)
    return {R->RTIFRC[N], R->RTIUC[N]};
  // A start time later than now counts as no time elapsed; cast to unsigned, the negative
  // difference would become an enormous one.
  int64_t elapsed = now(R) - R->counterStart[N];
  uint64_t c = vorn_nanosToCycles(uint64_t(elapsed < 0 ? 0 : elapsed),
                                  R->f_RTICLK);
  u128 p = period(R, N);
  // A stored U at or above the period, possible after a write to RTIUC or RTICPUC, carries into F
  // here.
  u128 total = u128(c) + u128(R->RTIFRC[N]) * p + R->RTIUC[N];
  // The common case fits 64 bits, whose division is much cheaper.
  if ((total >> 64) == 0 && (p >> 64) == 0) {
    uint64_t t = uint64_t(total), q = uint64_t(p);
    return {uint32_t(t / q), t % q};
  }
  return {uint32_t(uint64_t(total / p)), uint64_t(total % p)};
}

// Moves the starting point of a running counter to the present. It must come before any change to
// the period, the counts or the enable bit, or the cycles already elapsed would be reckoned by the
// new setting. A stopped counter needs nothing, as its stored values are already the present ones.
void bringUpToDate(TI_RTI *R, unsigned N) {
  if (!enabled(R, N))
    return;
  // Both values are computed before either is stored, because current() reads the fields
  // overwritten below.
  CounterValues v = current(R, N);
  R->RTIFRC[N] = v.Frc;
  R->RTIUC[N] = uint32_t(v.Uc);
  R->counterStart[N] = now(R);
}

// Finds the events by the present compare selection, so it has to run before RTICOMPCTRL changes.
void descheduleCounterEvents(TI_RTI *R, unsigned N) {
  for (unsigned i = 0; i < Compares; ++i)
    if (counterOf(R, i) == N)
      vorn_eventDeschedule(R->compareEvent[i]);
}

/// D RTICLK cycles as cycles of the time source, rounded up and saturated.
int64_t sourceCycles(const TI_RTI *R, u128 D) {
  // Needs a time source and a nonzero f_RTICLK; scheduleCounterEvents returns early without them.
  // A source that gives no positive frequency is counted in nanoseconds. With a 250 MHz source and
  // a 100 MHz RTICLK, 3 cycles are 7.5 source cycles and become 8.
  const vorn_TimeSource *ts = R->Super.TimeSource;
  uint64_t freq = ts->Frequency > 0 ? uint64_t(ts->Frequency) : NanosPerSecond;
  constexpr u128 Max = u128(std::numeric_limits<int64_t>::max());
  // D < 2^65 and freq < 2^63: the product fits 128 bits.
  u128 cycles = (D * freq + R->f_RTICLK - 1) / R->f_RTICLK;
  return cycles > Max ? std::numeric_limits<int64_t>::max() : int64_t(cycles);
}

// Posts the next match of each unflagged compare on counter N. It cancels nothing itself: callers
// either cancel first or start from a stopped counter, whose events were cancelled when it
// stopped.
void scheduleCounterEvents(TI_RTI *R, unsigned N) {
  if (!enabled(R, N))
    return;
  if (R->f_RTICLK == 0) {
    if (!R->ToldNoClock)
      vorn_logConfigError(R, "config.f_RTICLK is 0: the counters do not run");
    R->ToldNoClock = true;
    return;
  }
  if (!R->Super.TimeSource)
    return;
  for (unsigned i = 0; i < Compares; ++i) {
    // A flagged compare is left out, so after an interrupt it stays silent until writeFlags clears
    // the flag and restarts the counter.
    if (counterOf(R, i) != N || ((R->RTIINTFLAG >> i) & 1))
      continue;
    CounterValues v = current(R, N);
    u128 p = period(R, N);
    // Steps still to go, modulo 2^32, so a compare value behind the counter is reached after the
    // wrap: RTICOMP 2 with F 0xFFFFFFFE gives 4.
    uint32_t k32 = R->RTICOMP[i] - v.Frc;
    // Equal values mean a full lap, not a match now; otherwise a compare that has just matched
    // would fire again at once.
    u128 k = k32 == 0 ? u128(1) << 32 : u128(k32);
    // The U cycles already spent in the present step are taken off: with period 10, F 3, U 4 and
    // RTICOMP 5 the delay is 2 * 10 - 4 = 16 cycles. current() keeps U below the period and k is
    // at least 1, so the unsigned subtraction cannot wrap.
    u128 d = k * p - v.Uc;
    if (d == 0)
      d = 1;
    vorn_eventPostCycles(R->Super.TimeSource, R->compareEvent[i],
                         sourceCycles(R, d), voSE_Cpu);
  }
}

// The start time is set before the enable bit, so the time the counter stood still is not counted.
// The bit in turn comes before the scheduling, which does nothing for a disabled counter.
void enableCounter(TI_RTI *R, unsigned N) {
  R->counterStart[N] = now(R);
  vorn_logDebugFunc(R, "enabling counter %d", int(N));
  R->RTIGCTRL |= 1u << N;
  scheduleCounterEvents(R, N);
}

// The enable bit is cleared last: bringUpToDate ignores a disabled counter, and the cycles since
// the last update would be lost.
void disableCounter(TI_RTI *R, unsigned N) {
  vorn_logDebugFunc(R, "disabling counter %d", int(N));
  bringUpToDate(R, N);
  descheduleCounterEvents(R, N);
  R->RTIGCTRL &= ~(1u << N);
}

// Keeps the count running on from its present value; the effect is to cancel the counter's events
// and post them anew from the current flags and compare values.
void restartCounter(TI_RTI *R, unsigned N) {
  bringUpToDate(R, N);
  disableCounter(R, N);
  enableCounter(R, N);
}

/// Brings counter N up to date, cancels its events, applies Change and
/// schedules the events again.
template <typename F> void rescheduleAround(TI_RTI *R, unsigned N, F Change) {
  // Change works on present values, so a write to RTIFRC replaces today's count and a new RTICPUC
  // applies only to cycles still to come: at F 6 and U 1, going from period 10 to 20 leaves F 6
  // and U 1. On a stopped counter nothing is posted afterwards.
  bringUpToDate(R, N);
  descheduleCounterEvents(R, N);
  Change();
  scheduleCounterEvents(R, N);
}

// Called only when a request is about to be raised or lowered, so a model that never signals an
// interrupt is not reported as unconnected.
bool irqConnected(TI_RTI *R) {
  if (R->irqControl.Obj && R->irqControl.Iface)
    return true;
  if (!R->ToldUnconnected)
    vorn_logConfigError(R, "irqControl is not connected: compare interrupts "
                           "are not signalled");
  R->ToldUnconnected = true;
  return false;
}

void compareMatch(TI_RTI *R, unsigned I) {
  vorn_logDebugFunc(R, "raising interrupt %d", int(I + 2));
  if ((R->intEnable >> I) & 1) {
    if (irqConnected(R))
      R->irqControl.Iface->raiseInterrupt(R->irqControl.Obj, uint8_t(I + 2));
    // Set even with no controller connected, and before the restart below, which would otherwise
    // post this compare again.
    R->RTIINTFLAG |= 1u << I;
  }
  unsigned n = counterOf(R, I);
  restartCounter(R, n);
  // The new value wraps at 32 bits: 1000 with an update of 1000 becomes 2000, which gives a
  // periodic tick. With an update of 0 RTICOMP stays put and the next match is a full lap away.
  if (R->RTIUDCP[I] != 0)
    rescheduleAround(R, n, [R, I] { R->RTICOMP[I] += R->RTIUDCP[I]; });
}

// An event handler receives only the event, so the compare number is built into the function, one
// instance per compare.
template <unsigned I> void rtiEv(vorn_Event *Ev) { compareMatch(self(Ev->Obj), I); }

// --- Registers ---------------------------------------------------------------

void writeGlobalControl(void *Obj, unsigned, uint32_t V) {
  TI_RTI *r = self(Obj);
  // Acts only on enable bits that change, comparing against the old RTIGCTRL, which is why the
  // register is stored last. Going from 1 to 2 stops counter 0 and starts counter 1; writing the
  // same bits again disturbs neither.
  for (unsigned n = 0; n < 2; ++n) {
    bool wanted = (V >> n) & 1;
    if (enabled(r, n) && !wanted)
      disableCounter(r, n);
    else if (!enabled(r, n) && wanted)
      enableCounter(r, n);
  }
  r->RTIGCTRL = V & 0xFFFF8003u;
}

void writeCompareControl(void *Obj, unsigned, uint32_t V) {
  TI_RTI *r = self(Obj);
  V &= 0x1111;
  if (V == r->RTICOMPCTRL)
    return;
  // Compares may move between counters, so both are brought up to date and all the events are
  // cancelled while the old selection still holds. Scheduling both counters afterwards covers
  // every compare, as each selects 0 or 1.
  bringUpToDate(r, 0);
  bringUpToDate(r, 1);
  for (unsigned i = 0; i < Compares; ++i)
    vorn_eventDeschedule(r->compareEvent[i]);
  r->RTICOMPCTRL = V;
  scheduleCounterEvents(r, 0);
  scheduleCounterEvents(r, 1);
}

// Latches U at the same instant as the F it returns, so software that reads RTIFRC and then RTIUC
// gets a matching pair even if time passes between the two reads. Reading RTIUC alone gives the
// value of the previous latch.
uint32_t readFreeRunning(void *Obj, unsigned N) {
  TI_RTI *r = self(Obj);
  CounterValues v = current(r, N);
  r->ucLatch[N] = uint32_t(v.Uc);
  return v.Frc;
}
uint32_t readUpCounter(void *Obj, unsigned N) { return self(Obj)->ucLatch[N]; }

// One body for RTIFRC, RTIUC and RTICPUC, with the register array as template argument and N as
// the counter. Writing RTIUC does not touch ucLatch, so the new count is seen only after the next
// read of RTIFRC.
template <uint32_t (TI_RTI::*Reg)[2]>
void writeCounter(void *Obj, unsigned N, uint32_t V) {
  TI_RTI *r = self(Obj);
  rescheduleAround(r, N, [r, N, V] { (r->*Reg)[N] = V; });
}

// The capture is taken by the read itself. RTICAUC has no read handler and returns what was stored
// here, so RTICAFRC has to be read first.
uint32_t readCapture(void *Obj, unsigned N) {
  TI_RTI *r = self(Obj);
  CounterValues v = current(r, N);
  r->RTICAFRC[N] = v.Frc;
  r->RTICAUC[N] = uint32_t(v.Uc);
  return r->RTICAFRC[N];
}

// Writing the value the counter already has waits a full lap. For a flagged compare the value is
// stored, but its event is posted only once the flag is cleared.
void writeFreeRunningCompare(void *Obj, unsigned I, uint32_t V) {
  TI_RTI *r = self(Obj);
  rescheduleAround(r, counterOf(r, I), [r, I, V] { r->RTICOMP[I] = V; });
}

uint32_t readIntEnable(void *Obj, unsigned) { return self(Obj)->intEnable; }
// Bits written as 0 leave their enables alone. No rescheduling is needed, because matches are
// posted whether or not the interrupt is enabled and the mask is looked at when they fire.
void writeSetIntEnable(void *Obj, unsigned, uint32_t V) {
  self(Obj)->intEnable |= V & 0x70F0Fu;
}
void writeClearIntEnable(void *Obj, unsigned, uint32_t V) {
  // Bits written as 1 are cleared. Flags already set and requests already raised stay until
  // writeFlags.
  self(Obj)->intEnable &= ~V & 0x70F0Fu;
}

// Writing 1 clears a flag and lowers its request. With flags 0x5, writing 0x1 leaves 0x4, lowers
// request 2 and lets compare 0 be posted again while compare 2 keeps waiting.
void writeFlags(void *Obj, unsigned, uint32_t V) {
  TI_RTI *r = self(Obj);
  r->RTIINTFLAG &= ~(V & 0x7000Fu);
  for (unsigned i = 0; i < Compares; ++i)
    if (((V >> i) & 1) && irqConnected(r))
      r->irqControl.Iface->lowerInterrupt(r->irqControl.Obj, uint8_t(i + 2));
  // Follows the clearing of the flags, since scheduling skips a compare whose flag is still set.
  for (unsigned n = 0; n < 2; ++n)
    if (enabled(r, n))
      restartCounter(r, n);
}

void writeAutoClear(void *Obj, unsigned, uint32_t V) {
  TI_RTI *r = self(Obj);
  // The value is kept whatever it is. Only 5 in all four fields passes without an error; flags are
  // cleared by writeFlags alone in every case.
  r->RTIINTCLRENABLE = V & 0x0F0F0F0Fu;
  if (r->RTIINTCLRENABLE != 0x05050505u)
    vorn_logError(r, "auto clear for interrupts not yet supported");
}

constexpr uint8_t FieldFlags = 3;

// In this and the following tables the entry with a null name ends the list, so new fields go
// before it.
const vorn_FieldInfo GctrlFields[] = {
    {"ntusel", "Select NTU signal", 0xF0000, 0, FieldFlags},
    {"cos", "Continue on suspend (ignored)", 0x8000, 0, FieldFlags},
    {"cnt1en", "Counter 1 enable", 0x2, 0, FieldFlags},
    {"cnt2en", "Counter 2 enable", 0x1, 0, FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo TbctrlFields[] = {
    {"inc", "Increment free running counter 0", 0x2, 0, FieldFlags},
    {"tbext", "Timebase external.", 0x1, 0, FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo CapctrlFields[] = {
    {"capcntr1", "Capture counter 1", 0x2, 0, FieldFlags},
    {"capcntr0", "Capture counter 0", 0x1, 0, FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo CompctrlFields[] = {
    {"compsel3", "Compare select 3", 0x1000, 0, FieldFlags},
    {"compsel2", "Compare select 2", 0x100, 0, FieldFlags},
    {"compsel1", "Compare select 1", 0x10, 0, FieldFlags},
    {"compsel0", "Compare select 0", 0x1, 0, FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};

// The set and clear registers share one layout and differ in the name prefix, joined by literal
// concatenation: "set", "dma" and "3" give "setdma3". FlagFields is written out because it has no
// DMA bits.
#define INT_FIELDS(Prefix, Ovl1, Ovl0, Tb, Dma, Int)                           \
  {                                                                            \
    {Prefix Ovl1, "Free running counter 1 overflow interrupt", 0x40000, 0,     \
     FieldFlags},                                                              \
        {Prefix Ovl0, "Free running counter 0 overflow interrupt", 0x20000,    \
         0, FieldFlags},                                                       \
        {Prefix Tb, "Timebase interrupt flag", 0x10000, 0, FieldFlags},        \
        {Prefix Dma "3", "DMA request 3 (due to compare 3)", 0x800, 0,         \
         FieldFlags},                                                          \
        {Prefix Dma "2", "DMA request 2 (due to compare 2)", 0x400, 0,         \
         FieldFlags},                                                          \
        {Prefix Dma "1", "DMA request 1 (due to compare 1)", 0x200, 0,         \
         FieldFlags},                                                          \
        {Prefix Dma "0", "DMA request 0 (due to compare 0)", 0x100, 0,         \
         FieldFlags},                                                          \
        {Prefix Int "3", "Interrupt 3 (due to compare 3)", 0x8, 0, FieldFlags}, \
        {Prefix Int "2", "Interrupt 2 (due to compare 2)", 0x4, 0, FieldFlags}, \
        {Prefix Int "1", "Interrupt 1 (due to compare 1)", 0x2, 0, FieldFlags}, \
        {Prefix Int "0", "Interrupt 0 (due to compare 0)", 0x1, 0, FieldFlags}, \
    {                                                                          \
      nullptr, nullptr, 0, 0, 0                                                \
    }                                                                          \
  }

const vorn_FieldInfo SetIntFields[] =
    INT_FIELDS("set", "ovl1int", "ovl0int", "tbint", "dma", "int");
const vorn_FieldInfo ClearIntFields[] =
    INT_FIELDS("clear", "ovl1int", "ovl0int", "tbint", "dma", "int");
const vorn_FieldInfo FlagFields[] = {
    {"ovl1int", "Free running counter 1 overflow interrupt", 0x40000, 0,
     FieldFlags},
    {"ovl0int", "Free running counter 0 overflow interrupt", 0x20000, 0,
     FieldFlags},
    {"tbint", "Timebase interrupt flag", 0x10000, 0, FieldFlags},
    {"int3", "Interrupt 3 (due to compare 3)", 0x8, 0, FieldFlags},
    {"int2", "Interrupt 2 (due to compare 2)", 0x4, 0, FieldFlags},
    {"int1", "Interrupt 1 (due to compare 1)", 0x2, 0, FieldFlags},
    {"int0", "Interrupt 0 (due to compare 0)", 0x1, 0, FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo DwdprldFields[] = {
    {"dwdprld", "Digital watchdog preload value", 0xFFF, 0xFFF, FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo WdstatusFields[] = {
    {"dwwdst", "Windowed watchdog status", 0x20, 0, FieldFlags},
    {"end_time_viol", "Windowed watchdog end time violation status", 0x10, 0,
     FieldFlags},
    {"start_time_viol", "Windowed watchdog start time violation status", 0x8,
     0, FieldFlags},
    {"key_st", "Watchdog key status", 0x4, 0, FieldFlags},
    {"dwd_st", "DWD status", 0x2, 0, FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo WdkeyFields[] = {
    {"wdkey", "Watchdog key", 0xFFFF, 0xA35C, FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo DwdcntrFields[] = {
    {"dwdcntr", "DWD down counter", 0x1FFFFFF, 0x1FFFFFF, FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo WwdrxnFields[] = {
    {"wwdrxn", "DWWD reaction", 0xF, 5, FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo IntclrFields[] = {
    {"intclrenable3", "Auto clear for compare 3 interrupt", 0xF000000, 5,
     FieldFlags},
    {"intclrenable2", "Auto clear for compare 2 interrupt", 0xF0000, 5,
     FieldFlags},
    {"intclrenable1", "Auto clear for compare 1 interrupt", 0xF00, 5,
     FieldFlags},
    {"intclrenable0", "Auto clear for compare 0 interrupt", 0xF, 5,
     FieldFlags},
    {nullptr, nullptr, 0, 0, 0}};

// Keeps the two lowest bits and does nothing else; the counters consult neither RTITBCTRL nor
// RTICAPCTRL.
void writeLowBits(void *Obj, unsigned, uint32_t V, uint32_t TI_RTI::*Reg) {
  self(Obj)->*Reg = V & 3;
}
void writeTimebaseControl(void *Obj, unsigned I, uint32_t V) {
  writeLowBits(Obj, I, V, &TI_RTI::RTITBCTRL);
}
void writeCaptureControl(void *Obj, unsigned I, uint32_t V) {
  writeLowBits(Obj, I, V, &TI_RTI::RTICAPCTRL);
}

// These macros take both the register's name and its field from Name, so the two must be spelled
// alike.
#define REG(Name, Doc, Offset, Read, Write, Fields)                            \
  {#Name, Doc, Offset, 1, 4, FIELD(Name), Read, Write, false, 0, Fields}
// Stride is the distance on the bus, not in the structure: RTIFRC[1] answers at 0x10 + 0x20 = 0x30
// although it lies next to RTIFRC[0] in memory. The element number is what handlers receive as
// their unsigned argument.
#define ARRAY(Name, Doc, Offset, Count, Stride, Read, Write)                   \
  {#Name, Doc, Offset, Count, Stride, FIELD(Name), Read, Write, false, 0,      \
   nullptr}
#define STORE(Name, Doc, Offset, Fields)                                       \
  REG(Name, Doc, Offset, nullptr, nullptr, Fields)

// Constant expressions throughout, as the table is a template argument of RegisterTable. A
// register that gains a read or write handler also needs its state in SavedFields.
constexpr RegisterSpec Registers[] = {
    {"RTIGCTRL", "RTI Global Control Register", 0x00, 1, 4, FIELD(RTIGCTRL),
     nullptr, writeGlobalControl, false, 0, GctrlFields},
    {"RTITBCTRL", "RTI Timebase Control Register", 0x04, 1, 4,
     FIELD(RTITBCTRL), nullptr, writeTimebaseControl, false, 0, TbctrlFields},
    {"RTICAPCTRL", "RTI Capture Control Register", 0x08, 1, 4,
     FIELD(RTICAPCTRL), nullptr, writeCaptureControl, false, 0, CapctrlFields},
    {"RTICOMPCTRL", "RTI Compare Control Register", 0x0C, 1, 4,
     FIELD(RTICOMPCTRL), nullptr, writeCompareControl, false, 0,
     CompctrlFields},
    ARRAY(RTIFRC, "RTI Free Running Counter Register", 0x10, 2, 0x20,
          readFreeRunning, writeCounter<&TI_RTI::RTIFRC>),
    ARRAY(RTIUC, "RTI Up Counter Register", 0x14, 2, 0x20, readUpCounter,
          writeCounter<&TI_RTI::RTIUC>),
    ARRAY(RTICPUC, "RTI Compare Up Counter Register", 0x18, 2, 0x20, nullptr,
          writeCounter<&TI_RTI::RTICPUC>),
    ARRAY(RTICAFRC, "RTI Capture Free Running Counter Register", 0x20, 2, 0x20,
          readCapture, nullptr),
    ARRAY(RTICAUC, "RTI Capture Up Counter Register", 0x24, 2, 0x20, nullptr,
          nullptr),
    ARRAY(RTICOMP, "RTI Compare Register", 0x50, 4, 8, nullptr,
          writeFreeRunningCompare),
    ARRAY(RTIUDCP, "RTI Update Compare Register", 0x54, 4, 8, nullptr,
          nullptr),
    STORE(RTITBLCOMP, "RTI Timebase Low Compare Register (not implemented)",
          0x70, nullptr),
    STORE(RTITBHCOMP, "RTI Timebase High Compare Register (not implemented)",
          0x74, nullptr),
    REG(RTISETINTENA, "RTI Set Interrupt Enable Register", 0x80,
        readIntEnable, writeSetIntEnable, SetIntFields),
    REG(RTICLEARINTENA, "RTI Clear Interrupt Enable Register", 0x84,
        readIntEnable, writeClearIntEnable, ClearIntFields),
    REG(RTIINTFLAG, "RTI Interrupt Flag Register", 0x88, nullptr, writeFlags,
        FlagFields),
    STORE(RTIDWDCTRL, "Digital Watchdog Control Register", 0x90, nullptr),
    STORE(RTIDWDPRLD, "Digital Watchdog Preload Register", 0x94,
          DwdprldFields),
    STORE(RTIWDSTATUS, "Watchdog Status Register", 0x98, WdstatusFields),
    STORE(RTIWDKEY, "RTI Watchdog Key Register", 0x9C, WdkeyFields),
    STORE(RTIDWDCNTR, "RTI Digital Watchdog Down Counter Register", 0xA0,
          DwdcntrFields),
    STORE(RTIWWDRXNCTRL, "Digital Windowed Watchdog Reaction Control Register",
          0xA4, WwdrxnFields),
    STORE(RTIWWDSIZECTRL,
          "Digital Windowed Watchdog Window Size Control Register", 0xA8,
          nullptr),
    REG(RTIINTCLRENABLE, "RTI Compare Interrupt Clear Enable Register", 0xAC,
        nullptr, writeAutoClear, IntclrFields),
    ARRAY(RTICOMPCLR, "RTI Compare Clear Register", 0xB0, 4, 4, nullptr,
          nullptr),
};

using Table = device::RegisterTable<Registers>;

// A refused access reaches no handler, so it cannot latch a count, clear a flag or restart a
// counter.
bool checkAccess(TI_RTI *R, const vorn_MemTransaction *Mt) {
  if (Mt->Size != 2) {
    vorn_logError(R, "non-word sized transactions not supported");
    return false;
  }
  if (Mt->Offset & 3) {
    vorn_logError(R, "misaligned transactions not supported");
    return false;
  }
  return true;
}

/// An offset with no register reads as 0.
void rtiRead(void *Obj, vorn_MemTransaction *Mt) {
  TI_RTI *r = self(Obj);
  if (!checkAccess(r, Mt))
    return;
  const RegisterSlot *slot = Table::map().find(Mt->Offset);
  // Read once and kept for both the log and the result, because reading RTIFRC or RTICAFRC changes
  // model state.
  uint32_t value = slot ? RegisterMap::read(r, *slot) : 0;
  vorn_logDebugFunc(r, "read @ %.2x 0x%.8x", unsigned(uint32_t(Mt->Offset)),
                    unsigned(value));
  Mt->Value = value;
}

void rtiWrite(void *Obj, vorn_MemTransaction *Mt) {
  TI_RTI *r = self(Obj);
  // Logged before the check, so refused writes show up too.
  vorn_logDebugFunc(r, "write @ %.2x <- 0x%.8x %d",
                    unsigned(uint32_t(Mt->Offset)),
                    unsigned(uint32_t(Mt->Value)), int(uint32_t(Mt->Size)));
  if (!checkAccess(r, Mt))
    return;
  // A write to an offset with no register is dropped without an error.
  if (const RegisterSlot *slot = Table::map().find(Mt->Offset))
    RegisterMap::write(r, *slot, uint32_t(Mt->Value));
}

vorn_MemAccessIface AccessIface = {nullptr, rtiRead, rtiWrite, nullptr,
                                   nullptr, nullptr, nullptr};

// --- Snapshots ---------------------------------------------------------------

// The properties behave as the registers do on the bus: a restore through
// them starts and stops counters, sets enable bits on top of the live ones
// and takes running counts for stored ones. The model's own data keeps the
// state as it is and is written back after the properties; the compare
// events come back with the time source's queue.
struct SavedField {
  const char *Name;
  // Bytes from the start of the object, added to the object pointer when saving and restoring.
  size_t Offset;
  unsigned Count;
  bool Wide; ///< int64_t elements, else uint32_t
};
// Holds the registers that have handlers, plus the private state behind them; registers without
// handlers come back through their properties. Adding an entry makes older snapshots count as
// lacking the model's data, so none of these fields is then restored from them.
constexpr SavedField SavedFields[] = {
    {"RTIGCTRL", FIELD(RTIGCTRL), 1, false},
    {"RTITBCTRL", FIELD(RTITBCTRL), 1, false},
    {"RTICAPCTRL", FIELD(RTICAPCTRL), 1, false},
    {"RTICOMPCTRL", FIELD(RTICOMPCTRL), 1, false},
    {"counterStart", FIELD(counterStart), 2, true},
    {"RTIFRC", FIELD(RTIFRC), 2, false},
    {"RTIUC", FIELD(RTIUC), 2, false},
    {"ucLatch", FIELD(ucLatch), 2, false},
    {"RTICPUC", FIELD(RTICPUC), 2, false},
    {"RTICAFRC", FIELD(RTICAFRC), 2, false},
    {"RTICOMP", FIELD(RTICOMP), Compares, false},
    {"intEnable", FIELD(intEnable), 1, false},
    {"RTIINTFLAG", FIELD(RTIINTFLAG), 1, false},
    {"RTIINTCLRENABLE", FIELD(RTIINTCLRENABLE), 1, false},
};

// Writes the raw fields without bringing the counters up to date. The counts stay valid because
// counterStart is saved along with them, and saving does not alter the running model.
void rtiSerialise(void *Obj, const char *, void *Extra) {
  char *base = reinterpret_cast<char *>(Obj);
  for (const SavedField &f : SavedFields)
    vorn_serialiseProp(Extra, f.Name, f.Wide ? voTY_I64 : voTY_U32,
                       int(f.Count), base + f.Offset);
}

// Stores straight into the fields, past the register handlers, so nothing is started, stopped or
// posted here. One missing name leaves all fields as the properties restored them.
void rtiDeserialise(void *Obj, const char *, void *Extra) {
  char *base = reinterpret_cast<char *>(Obj);
  // A file saved before the model kept its data has the properties alone.
  for (const SavedField &f : SavedFields)
    if (!vorn_snapshotHasValue(Extra, f.Name))
      return;
  for (const SavedField &f : SavedFields) {
    vorn_Type kind = f.Wide ? voTY_I64 : voTY_U32;
    // A count that differs from the field's would leave elements unset or drop some, so the
    // snapshot is refused.
    if (vorn_snapshotGetLength(Extra, f.Name) != int(f.Count)) {
      vorn_snapshotRefuse((std::string(f.Name) + ": not " +
                           std::to_string(f.Count) + " values")
                              .c_str());
      return;
    }
    for (unsigned i = 0; i < f.Count; ++i) {
      vorn_Propval v = vorn_snapshotGetValue(Extra, f.Name, int(i));
      if (v.Typ != kind) {
        vorn_snapshotRefuse((std::string(f.Name) + ": values of another type")
                                .c_str());
        return;
      }
      if (f.Wide)
        reinterpret_cast<int64_t *>(base + f.Offset)[i] = v.i64;
      else
        reinterpret_cast<uint32_t *>(base + f.Offset)[i] = v.u32;
    }
  }
}

vorn_ObjectIface ObjectTable = {rtiSerialise, rtiDeserialise, nullptr,
                                nullptr, nullptr};

// Runs parallel to EventHandlers: entry i of both belongs to compare i. Raising Compares without
// extending them would leave null entries.
const char *const EventNames[Compares] = {"rti-ev-0", "rti-ev-1", "rti-ev-2",
                                          "rti-ev-3"};
const vorn_EventFunc EventHandlers[Compares] = {rtiEv<0>, rtiEv<1>, rtiEv<2>,
                                                rtiEv<3>};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  TI_RTI *r = static_cast<TI_RTI *>(std::calloc(1, sizeof(TI_RTI)));
  if (!r)
    return nullptr;
  // A default that the property can replace; at 0 the counters would not run.
  r->f_RTICLK = 100000000;
  // Only publishes the events. None is posted until a counter is enabled.
  for (unsigned i = 0; i < Compares; ++i)
    r->compareEvent[i] = vorn_eventPublish(EventNames[i], r, EventHandlers[i]);
  return &r->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

// Does nothing further if the class cannot be registered.
void registerRTIClass() {
  vorn_Class *cls = vorn_registerClass("TI_RTI", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "config.f_RTICLK", FIELD(f_RTICLK), voTY_U64, 1,
                   nullptr, nullptr, "RTI clock frequency in Hz");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectTable, 0, "");
  Table::publish(cls);
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "Memory access interface");
  vorn_addInterfaceReference(cls, "irqControl", FIELD(irqControl),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "IRQ controller reference.");
}

} // namespace ti
} // namespace vorn

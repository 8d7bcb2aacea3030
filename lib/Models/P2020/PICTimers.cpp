//===- PICTimers.cpp - PIC global timers, IPIs, messages and shared MSIs ---===//
//
// The sources 0-27 that the controller produces itself. A timer counts in
// ticks of its group's clock; its event is posted one period ahead on the
// PIC's time source, and the current count is derived from the time left.
// Timers of a group may be cascaded into chains whose main (highest) timer
// carries the event.
//
//===----------------------------------------------------------------------===//

#include "PIC.h"

#include "vorn/Event.h"

#include <cstddef>

namespace vorn {
namespace p2020 {
namespace pic {
namespace {

// Turns register and property writes into interrupts of the controller's own sources. A write to a
// base count or control register ends in reschedule, which posts the timer's event; timerEvent
// then counts or raises, reloads, and calls reschedule again, a loop that lasts until CountInhibit
// is found set. Message and shared MSI writes raise their source at once, with a status bit per
// source holding back repeats. Property accessors share these write paths, so a script's write has
// the same side effects as the guest's. publishTimerEvents must run before anything reschedules,
// since it fills the event handles.
constexpr unsigned RtcClock = 1u << 16;

/// Lowest and main timer index of the chain holding index I of a group
/// with cascade field F; false when I runs alone.
bool chainOf(uint32_t F, unsigned I, unsigned *Low, unsigned *Main) {
  struct Chain {
    unsigned Low, Main;
  };
  // Indexed by the low three bits of the control register. The 9s mark an empty slot: no index of
  // 0 to 3 reaches 9, so the range test fails. Field 5 is the one value with two chains, 0-1 and
  // 2-3; with field 6, timer 0 runs alone and 1-3 form a chain.
  static const Chain chains[8][2] = {
      {{9, 9}, {9, 9}}, {{0, 1}, {9, 9}}, {{1, 2}, {9, 9}}, {{0, 2}, {9, 9}},
      {{2, 3}, {9, 9}}, {{0, 1}, {2, 3}}, {{1, 3}, {9, 9}}, {{0, 3}, {9, 9}},
  };
  for (const Chain &c : chains[F & 7])
    if (c.Low <= I && I <= c.Main) {
      *Low = c.Low;
      *Main = c.Main;
      return true;
    }
  return false;
}

// Bits 8 and 9 select a clock divider of 8, 16, 32 or 64, so the result is never zero and can be
// divided by.
unsigned ratioOf(uint32_t Tcr) { return 8u << ((Tcr >> 8) & 3); }

// CPU cycles per timer tick, with all frequencies compared in MHz. A 1000 MHz time source, a 500
// MHz CCB and ratio 8 give (1000 / 500) * 8 = 16. The result is also cached in CyclesPerTick,
// because currentCount has to convert back with the factor the event was posted with.
uint32_t cyclesPerTick(PIC *P, unsigned G) {
  vorn_TimeSource *ts = P->Super.TimeSource;
  int64_t f = ts ? ts->Frequency : 0;
  uint64_t mhz = f > 0 ? uint64_t(f) / 1000000 : 0;
  // Without a time source, or below 1 MHz where mhz would be 0, the frequencies can't be compared;
  // the RTC clock then ticks once per cycle and the CCB clock once per ratio cycles.
  bool slow = !ts || f < 1000000;
  uint64_t cpt;
  if (P->TCR[G] & RtcClock)
    cpt = slow || !P->RTCFrequency ? 1 : mhz / P->RTCFrequency;
  else if (slow || !P->CCBFrequency)
    cpt = ratioOf(P->TCR[G]);
  else
    cpt = (mhz / P->CCBFrequency) * ratioOf(P->TCR[G]);
  // A processor slower than the timer clock still advances the count by
  // one tick per cycle: a zero tick would stop simulated time.
  if (cpt == 0)
    cpt = 1;
  P->CyclesPerTick[G] = uint32_t(cpt);
  return P->CyclesPerTick[G];
}

void post(PIC *P, unsigned T, uint64_t Cycles) {
  // A period of zero would let a timer that reposts itself fire again and again without time
  // moving on.
  if (Cycles == 0) {
    vorn_logDebugFunc(P, "Timer %d has a period of 0 ticks: not scheduled",
                      int(T));
    return;
  }
  if (!P->Super.TimeSource) {
    vorn_logConfigError(P, "Timer %d can not run: the PIC has no time source",
                        int(T));
    return;
  }
  vorn_eventPostCycles(P->Super.TimeSource, P->TimerEvents[T],
                       int64_t(Cycles), voSE_Cpu);
}

// Restarts the period of timer T from its beginning, so calling it on a running timer discards the
// time already elapsed. The old event is removed first, which keeps at most one posted per timer
// and also clears the event of a timer that has become a lower stage of a chain.
void reschedule(PIC *P, unsigned T) {
  unsigned g = T / 4, i = T % 4, low, main;
  vorn_eventDeschedule(P->TimerEvents[T]);
  if (P->GTBCR[T] & CountInhibit) {
    vorn_logDebugFunc(P, "Timer %d is not enabled", int(T));
    return;
  }
  uint64_t cpt = cyclesPerTick(P, g);
  if (!chainOf(P->TCR[g], i, &low, &main)) {
    uint64_t cycles = cpt * (P->GTBCR[T] & 0x7FFFFFFF);
    vorn_logDebugFunc(P,
                      "Timer %d is scheduled for each %ld CPU cycles %.8lx "
                      "divider %d, %.8x",
                      int(T), long(cycles), (unsigned long)cycles, int(cpt),
                      P->GTBCR[T]);
    post(P, T, cycles);
  } else if (i == main) {
    // The lowest stage of a chain is not counted in software: its current count becomes the length
    // of the main timer's event. It is read at this moment, so the lowest timer must be loaded
    // before the main one is enabled; a count of 0 leaves the chain unscheduled.
    post(P, T, cpt * (P->GTCCR[4 * g + low] & 0x7FFFFFFF));
    vorn_logDebugFunc(P, "Cascade timer %d is scheduled", int(T));
  } else {
    vorn_logDebugFunc(P,
                      "Timer %d is not scheduled cause it is not the main "
                      "timer in its cascade",
                      int(T));
  }
}

void expire(PIC *P, unsigned T) {
  if (P->logInterrupts)
    vorn_logTrace(P, "Raise timer interrupt %d", int(T));
  raiseSource(P, FirstTimer + T);
}

// Handles one elapsed period. A timer alone reloads, raises its interrupt and starts again. In a
// chain, one event means the lowest stage has run out, and the stages above are counted down here,
// one step per event.
void timerEvent(PIC *P, unsigned T) {
  unsigned g = T / 4, i = T % 4, low, main;
  // The chain is looked up anew at every event, because the control register may have changed
  // since the event was posted.
  if (!chainOf(P->TCR[g], i, &low, &main)) {
    // Bit 31 is CountInhibit in the base count but only a flag in the current count; the count
    // itself is the low 31 bits.
    P->GTCCR[T] = P->GTBCR[T] | CountInhibit;
    if (!(P->GTBCR[T] & CountInhibit))
      expire(P, T);
    reschedule(P, T);
    return;
  }
  if (i != main || (P->GTBCR[T] & CountInhibit))
    return;
  // The middle stages count first, then the main timer.
  for (unsigned k = low + 1; k < main; ++k) {
    uint32_t &count = P->GTCCR[4 * g + k];
    if (count & 0x7FFFFFFF) {
      count = (count & CountInhibit) | ((count & 0x7FFFFFFF) - 1);
      reschedule(P, T);
      return;
    }
  }
  uint32_t &own = P->GTCCR[T];
  // With no middle stage and a main count of 3, two events store 2 and then 1, and the third
  // raises the interrupt. A count already at 0 raises at once instead of wrapping below zero.
  uint32_t left = (own & 0x7FFFFFFF) ? (own & 0x7FFFFFFF) - 1 : 0;
  if (left) {
    own = (own & CountInhibit) | left;
    reschedule(P, T);
    return;
  }
  expire(P, T);
  own = P->GTBCR[T] | CountInhibit;
  // The lower stages restart from all ones, so the next event of the chain is 0x7FFFFFFF ticks of
  // the lowest timer away.
  for (unsigned k = low; k < main; ++k)
    P->GTCCR[4 * g + k] = 0xFFFFFFFF;
  reschedule(P, T);
}

// The timer index is fixed at compile time, so that each event gets a handler of its own and needs
// no lookup to find its timer.
template <unsigned T> void timerHandler(vorn_Event *Ev) {
  timerEvent(self(Ev->Obj), T);
}

// While an event is posted the stored count is stale, and the ticks are worked out from the cycles
// left: 100 cycles at 16 per tick read as 6. Only the flag in bit 31 still comes from GTCCR. A
// stopped timer returns the stored value as it is.
uint32_t currentCount(PIC *P, unsigned T) {
  if (!vorn_eventIsScheduled(P->TimerEvents[T]) || !P->Super.TimeSource)
    return P->GTCCR[T];
  int64_t left = vorn_eventGetCycles(P->Super.TimeSource, P->TimerEvents[T]);
  uint32_t cpt = P->CyclesPerTick[T / 4] ? P->CyclesPerTick[T / 4] : 1;
  uint32_t ticks = left > 0 ? uint32_t(uint64_t(left) / cpt) : 0;
  return (ticks & 0x7FFFFFFF) | (P->GTCCR[T] & CountInhibit);
}

void writeBaseCount(PIC *P, unsigned T, uint32_t V) {
  uint32_t old = P->GTBCR[T];
  P->GTBCR[T] = V;
  // Only the change from inhibited to enabled loads the count and starts the timer. A new value
  // for a running timer waits for the next reload. Setting CountInhibit leaves the posted event in
  // place; timerEvent then raises nothing and the timer stops there.
  if (!(old & CountInhibit) || (V & CountInhibit))
    return;
  unsigned g = T / 4, i = T % 4;
  // Bits 24 to 26 belong to timers 0 to 2 and count only when the group has a cascade configured;
  // timer 3 has no such bit, hence the i < 3 test.
  bool rollOver = i < 3 && (P->TCR[g] & 7) && (P->TCR[g] & (1u << (24 + i)));
  P->GTCCR[T] = rollOver ? 0xFFFFFFFF : V;
  reschedule(P, T);
}

void updateFrequencyReport(PIC *P, unsigned G) {
  P->TFRR[G] = (P->TCR[G] & RtcClock) ? P->RTCFrequency
                                      : P->CCBFrequency / ratioOf(P->TCR[G]);
}

// Rewriting the same value must not disturb running timers, as reschedule would restart their
// periods. The frequency report is refreshed either way, which also replaces a value written
// directly to TFRR.
void writeControl(PIC *P, unsigned G, uint32_t V) {
  if (V != P->TCR[G]) {
    P->TCR[G] = V;
    for (unsigned i = 0; i < 4; ++i)
      if (!(P->GTBCR[4 * G + i] & CountInhibit))
        reschedule(P, 4 * G + i);
  }
  updateFrequencyReport(P, G);
}

// The value is stored even when no interrupt follows. Register 6 uses bit 2 of the second MSR and
// MER; the interrupt is raised only if it is enabled and its status bit is still clear.
void writeMessage(PIC *P, unsigned N, uint32_t V) {
  P->MSGR[N] = V;
  unsigned g = N / 4;
  uint32_t b = 1u << (N % 4);
  if ((P->MSR[g] & b) || !(P->MER[g] & b)) {
    vorn_logDebugFunc(P, "Message interrupt disabled!");
    return;
  }
  P->MSR[g] |= b;
  if (P->logInterrupts)
    vorn_logTrace(P, "Raise message interrupt %d", int(N));
  raiseSource(P, N);
}

// The top three bits pick the shared register and the next five a bit in it, counted from the most
// significant end. 0x45000000 gives register 2 and index 5, so MSIR[2] becomes 0x04000000 and
// source 10 is raised. While that register's status bit is set, a further message changes nothing.
void writeMsiIndex(PIC *P, uint32_t V) {
  unsigned s = V >> 29;
  vorn_logDebugFunc(P, "Message %u", s);
  if (P->MsiStatus & (1u << s)) {
    vorn_logDebugFunc(P, "Message %u is already active", s);
    return;
  }
  P->MsiStatus |= 1u << s;
  P->MSIR[s] = 1u << (31 - ((V >> 24) & 0x1F));
  P->MSIIR = V;
  if (P->logInterrupts)
    vorn_logTrace(P, "Raise shared msg %d", int(s));
  raiseSource(P, FirstMsi + s);
}

/// Timer t and the register at Offset in its block, when it is one.
bool timerRegister(uint64_t Offset, unsigned *T, unsigned *Reg) {
  for (unsigned g = 0; g < 2; ++g) {
    uint64_t base = 0x1100 + 0x1000 * g;
    // Each timer takes 0x40 bytes with four registers 0x10 apart, and unaligned offsets are
    // refused. 0x2150 is 0x50 into the second group: timer 5, register 0x10.
    if (Offset >= base && Offset < base + 0x100 && Offset % 0x10 == 0) {
      *T = 4 * g + unsigned(Offset - base) / 0x40;
      *Reg = unsigned(Offset - base) % 0x40;
      return true;
    }
  }
  return false;
}

// The inverse of timerRegister, with the register's own offset already in Base: 0x1110 and timer 5
// give 0x2150.
uint64_t timerOffset(uint32_t Base, unsigned T) {
  return Base + 0x1000 * (T / 4) + 0x40 * (T % 4);
}

/// The group (0 or 1) of a group register at BaseA or BaseA + 0x1000.
bool groupRegister(uint64_t Offset, uint32_t BaseA, unsigned *G) {
  if (Offset == BaseA || Offset == BaseA + 0x1000) {
    *G = Offset == BaseA ? 0 : 1;
    return true;
  }
  return false;
}

bool messageRegister(uint64_t Offset, unsigned *N) {
  for (unsigned g = 0; g < 2; ++g) {
    uint64_t base = 0x1400 + 0x1000 * g;
    if (Offset >= base && Offset < base + 0x40 && Offset % 0x10 == 0) {
      *N = 4 * g + unsigned(Offset - base) / 0x10;
      return true;
    }
  }
  return false;
}

// Property accessors of the families whose stride is not uniform.
template <uint32_t Base> vorn_Propval timerRead(void *Obj, int Idx) {
  // An index out of range reads as 0; the write accessors ignore it.
  uint32_t v = 0;
  if (element(Idx) < 8)
    readSourceRegister(self(Obj), timerOffset(Base, element(Idx)), &v);
  return vorn_unsignedPropval(voTY_U32, v);
}
template <uint32_t Base> void timerWrite(void *Obj, vorn_Propval V, int Idx) {
  if (element(Idx) < 8)
    writeSourceRegister(self(Obj), timerOffset(Base, element(Idx)),
                        uint32_t(vorn_asUnsigned(V)));
}
template <uint32_t BaseA> vorn_Propval groupRead(void *Obj, int Idx) {
  uint32_t v = 0;
  if (element(Idx) < 2)
    readSourceRegister(self(Obj), BaseA + 0x1000 * element(Idx), &v);
  return vorn_unsignedPropval(voTY_U32, v);
}
template <uint32_t BaseA> void groupWrite(void *Obj, vorn_Propval V, int Idx) {
  if (element(Idx) < 2)
    writeSourceRegister(self(Obj), BaseA + 0x1000 * element(Idx),
                        uint32_t(vorn_asUnsigned(V)));
}
vorn_Propval messageRead(void *Obj, int Idx) {
  unsigned n = element(Idx);
  return vorn_unsignedPropval(voTY_U32, n < 8 ? self(Obj)->MSGR[n] : 0);
}
void messageWrite(void *Obj, vorn_Propval V, int Idx) {
  if (element(Idx) < 8)
    writeMessage(self(Obj), element(Idx), uint32_t(vorn_asUnsigned(V)));
}
void msiIndexWrite(void *Obj, vorn_Propval V, int) {
  writeMsiIndex(self(Obj), uint32_t(vorn_asUnsigned(V)));
}
void ipiDrWrite(void *Obj, vorn_Propval V, int Idx) {
  if (element(Idx) < 4)
    writeDr(self(Obj), FirstIpi + element(Idx), uint32_t(vorn_asUnsigned(V)));
}
vorn_Propval ipiDrRead(void *Obj, int Idx) {
  unsigned n = element(Idx);
  return vorn_unsignedPropval(voTY_U32,
                              n < 4 ? self(Obj)->Dr[FirstIpi + n] : 0);
}

void ccbWrite(void *Obj, vorn_Propval V, int) {
  PIC *p = self(Obj);
  p->CCBFrequency = uint32_t(vorn_asUnsigned(V));
  // Skipped only when both groups run from the RTC, since the CCB clock then affects no period.
  // Otherwise all eight are rescheduled, and enabled timers start their periods over.
  if (!((p->TCR[0] & RtcClock) && (p->TCR[1] & RtcClock)))
    for (unsigned t = 0; t < 8; ++t)
      reschedule(p, t);
}
void rtcWrite(void *Obj, vorn_Propval V, int) {
  PIC *p = self(Obj);
  uint32_t r = uint32_t(vorn_asUnsigned(V));
  // The RTC may run at no more than a quarter of the CCB clock: at 400 MHz, 100 is accepted and
  // 101 refused. CCBFrequency therefore has to be set first; while it is 0, only 0 passes.
  if (r > p->CCBFrequency / 4) {
    vorn_logSimError(p,
                     "Can not set RTC frequency to %u MHz as maximum clock "
                     "rate (according to CBB) possible is %d",
                     r, int(p->CCBFrequency / 4));
    return;
  }
  p->RTCFrequency = r;
  if ((p->TCR[0] & RtcClock) || (p->TCR[1] & RtcClock))
    for (unsigned t = 0; t < 8; ++t)
      reschedule(p, t);
}

using Handler = void (*)(vorn_Event *);
// Entry t must handle timer t: publishTimerEvents pairs this table with the names below by index.
const Handler TimerHandlers[8] = {
    timerHandler<0>, timerHandler<1>, timerHandler<2>, timerHandler<3>,
    timerHandler<4>, timerHandler<5>, timerHandler<6>, timerHandler<7>};
const char *const TimerEventNames[8] = {
    "pic.timerEvent0", "pic.timerEvent1", "pic.timerEvent2",
    "pic.timerEvent3", "pic.timerEvent4", "pic.timerEvent5",
    "pic.timerEvent6", "pic.timerEvent7"};

#define FIELD(Name) VORN_OFFSETOF(PIC, Name)

} // namespace

void publishTimerEvents(PIC *P) {
  for (unsigned t = 0; t < 8; ++t)
    P->TimerEvents[t] = vorn_eventPublish(TimerEventNames[t], P,
                                          TimerHandlers[t]);
}

// Leaves every timer inhibited. Posted events are not removed here, but one that still arrives
// finds CountInhibit set, raises nothing and posts no successor. Vector, destination and frequency
// settings are left alone.
void resetTimers(PIC *P) {
  for (unsigned t = 0; t < 8; ++t) {
    P->GTBCR[t] = CountInhibit;
    P->GTCCR[t] = 0;
    P->MSGR[t] = 0;
    P->MSIR[t] = 0;
  }
  for (unsigned g = 0; g < 2; ++g)
    P->TCR[g] = P->TFRR[g] = P->MER[g] = P->MSR[g] = 0;
  P->MsiStatus = P->MSIIR = 0;
}

// Only the low two bits of the destination are kept, and they are stored before the source is
// raised.
void dispatchIpi(PIC *P, unsigned N, uint32_t Value) {
  P->Dr[FirstIpi + N] = Value & 3;
  if (P->logInterrupts)
    vorn_logTrace(P, "Raise ipi %d", int(N));
  raiseSource(P, FirstIpi + N);
}

// Reading changes no state. When the offset belongs to none of these registers, the result is
// false and *V is left untouched.
bool readSourceRegister(PIC *P, uint64_t Offset, uint32_t *V) {
  unsigned t, reg, g, n;
  if (timerRegister(Offset, &t, &reg)) {
    switch (reg) {
    case 0x00:
      *V = currentCount(P, t);
      return true;
    case 0x10:
      *V = P->GTBCR[t];
      return true;
    case 0x20:
      *V = P->Vpr[FirstTimer + t];
      return true;
    default:
      *V = P->Dr[FirstTimer + t];
      return true;
    }
  }
  if (groupRegister(Offset, 0x10F0, &g)) {
    *V = P->TFRR[g];
    return true;
  }
  if (groupRegister(Offset, 0x1300, &g)) {
    *V = P->TCR[g];
    return true;
  }
  if (messageRegister(Offset, &n)) {
    *V = P->MSGR[n];
    return true;
  }
  if (groupRegister(Offset, 0x1500, &g)) {
    *V = P->MER[g];
    return true;
  }
  if (groupRegister(Offset, 0x1510, &g)) {
    *V = P->MSR[g];
    return true;
  }
  if (Offset >= 0x1600 && Offset < 0x1680 && Offset % 0x10 == 0) {
    *V = P->MSIR[(Offset - 0x1600) / 0x10];
    return true;
  }
  if (Offset == 0x1720) {
    *V = P->MsiStatus;
    return true;
  }
  if (Offset == 0x1740) {
    *V = 0;
    return true;
  }
  return false;
}

// True means the offset was recognised, not that the value was stored: writes to read-only
// registers are logged, dropped and still reported as handled.
bool writeSourceRegister(PIC *P, uint64_t Offset, uint32_t V) {
  unsigned t, reg, g, n;
  if (timerRegister(Offset, &t, &reg)) {
    switch (reg) {
    case 0x00:
      vorn_logTargetError(P, "Trying to write read-only Global timer current "
                             "count register! ");
      return true;
    case 0x10:
      writeBaseCount(P, t, V);
      return true;
    case 0x20:
      writeVpr(P, FirstTimer + t, V);
      return true;
    default:
      writeDr(P, FirstTimer + t, V);
      return true;
    }
  }
  if (groupRegister(Offset, 0x10F0, &g)) {
    P->TFRR[g] = V;
    return true;
  }
  if (groupRegister(Offset, 0x1300, &g)) {
    writeControl(P, g, V);
    return true;
  }
  if (messageRegister(Offset, &n)) {
    writeMessage(P, n, V);
    return true;
  }
  if (groupRegister(Offset, 0x1500, &g)) {
    // Enabling a message does not raise one written earlier; writeMessage tests the enable bit
    // only at the time of the write.
    P->MER[g] = V;
    return true;
  }
  if (groupRegister(Offset, 0x1510, &g)) {
    P->MSR[g] = V;
    return true;
  }
  if (Offset >= 0x1600 && Offset < 0x1680 && Offset % 0x10 == 0) {
    vorn_logTargetError(P, "Trying to write read-only Shared message signaled "
                           "interrupt register! ");
    return true;
  }
  if (Offset == 0x1720) {
    vorn_logTargetError(P, "Trying to write read-only Shared message signaled "
                           "interrupt status register! ");
    return true;
  }
  if (Offset == 0x1740) {
    writeMsiIndex(P, V);
    return true;
  }
  return false;
}

void addTimerProperties(vorn_Class *Cls) {
  vorn_addProperty(Cls, "config.CCBFrequency", FIELD(CCBFrequency), voTY_U32,
                   1, ccbWrite, nullptr, "CCB frequency in MHz");
  vorn_addProperty(Cls, "config.RTCFrequency", FIELD(RTCFrequency), voTY_U32,
                   1, rtcWrite, nullptr, "RTC frequency in MHz");
  vorn_addProperty(Cls, "TFRR", FIELD(TFRR), voTY_U32, 2, groupWrite<0x10F0>,
                   groupRead<0x10F0>, "PIC Timer frequency reporting register");
  vorn_addProperty(Cls, "TCR", FIELD(TCR), voTY_U32, 2, groupWrite<0x1300>,
                   groupRead<0x1300>, "PIC Timer control register");
  vorn_addProperty(Cls, "GTBCR", FIELD(GTBCR), voTY_U32, 8,
                   timerWrite<0x1110>, timerRead<0x1110>,
                   "PIC Global timer base count register");
  // Needs its reader because the field itself is not updated while the timer counts; there is no
  // write function, matching the read-only register.
  vorn_addProperty(Cls, "GTCCR", FIELD(GTCCR), voTY_U32, 8, nullptr,
                   timerRead<0x1100>, "PIC Global timer current count register");
  // GTVPR, GTDR and IPIDR are windows into the arrays shared by all sources, starting at the first
  // timer or IPI source.
  vorn_addProperty(Cls, "GTVPR", FIELD(Vpr[FirstTimer]), voTY_U32, 8,
                   timerWrite<0x1120>, timerRead<0x1120>,
                   "PIC Global timer vector/priority register");
  vorn_addProperty(Cls, "GTDR", FIELD(Dr[FirstTimer]), voTY_U32, 8,
                   timerWrite<0x1130>, timerRead<0x1130>,
                   "PIC Global timer destination register");
  vorn_addProperty(Cls, "IPIDR", FIELD(Dr[FirstIpi]), voTY_U32, 4, ipiDrWrite,
                   ipiDrRead, "PIC IPI destination register");
  vorn_addProperty(Cls, "MER", FIELD(MER), voTY_U32, 2, groupWrite<0x1500>,
                   groupRead<0x1500>, "PIC Message enable register");
  vorn_addProperty(Cls, "MSR", FIELD(MSR), voTY_U32, 2, groupWrite<0x1510>,
                   groupRead<0x1510>, "PIC Message status register");
  vorn_addProperty(Cls, "MSGR", FIELD(MSGR), voTY_U32, 8, messageWrite,
                   messageRead, "PIC Message register");
  vorn_addProperty(Cls, "MSIIR", FIELD(MSIIR), voTY_U32, 1, msiIndexWrite,
                   nullptr, "PIC Shared message signaled interrupt index "
                            "register");
  vorn_addProperty(Cls, "MSIR", FIELD(MSIR), voTY_U32, 8, nullptr, nullptr,
                   "PIC Shared message signaled interrupt register");
}

} // namespace pic
} // namespace p2020
} // namespace vorn

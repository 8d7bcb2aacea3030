//===- Leon2Timers.cpp - Two timers over one prescaler --------------------===//
//
// Nothing counts cycle by cycle: a running timer keeps one event at its
// underflow, and its counter and the prescaler counter are worked out from
// the cycles left until that event.
//
//===----------------------------------------------------------------------===//

#include "Leon2SoC.h"

#include "vorn/Event.h"

namespace vorn {
namespace leon2 {
namespace {

enum : uint32_t { EN = 1u << 0, RL = 1u << 1, LD = 1u << 2 };

constexpr uint8_t TimerIrq[2] = {8, 9};

TimerRegs &timer(Leon2SoC *Dev, unsigned N) {
  return N == 0 ? Dev->Timer1 : Dev->Timer2;
}
int64_t eventOf(const Leon2SoC *Dev, unsigned N) {
  return N == 0 ? Dev->Timer1Event : Dev->Timer2Event;
}

/// Cycles until timer N underflows, or -1 when its event is not posted.
int64_t cyclesLeft(const Leon2SoC *Dev, unsigned N) {
  vorn_TimeSource *ts = Dev->Super.TimeSource;
  if (!ts || !vorn_eventIsScheduled(eventOf(Dev, N)))
    return -1;
  return vorn_eventGetCycles(ts, eventOf(Dev, N));
}

/// Posts the underflow of timer N Count + 1 ticks from now.
void arm(Leon2SoC *Dev, unsigned N, uint32_t Count) {
  int64_t id = eventOf(Dev, N);
  vorn_eventDeschedule(id);
  if (!Dev->Super.TimeSource)
    return;
  uint64_t cycles = prescalerDivisor(Dev->PrescalerReload) * (uint64_t(Count) + 1);
  vorn_eventPostCycles(Dev->Super.TimeSource, id, int64_t(cycles), voSE_Cpu);
}

/// Ticks left before timer N underflows, under the current divisor.
uint32_t ticksLeft(const Leon2SoC *Dev, unsigned N) {
  int64_t left = cyclesLeft(Dev, N);
  if (left <= 0)
    return 0;
  return uint32_t(left / int64_t(prescalerDivisor(Dev->PrescalerReload)));
}

void underflow(Leon2SoC *Dev, unsigned N) {
  TimerRegs &t = timer(Dev, N);
  if (t.Control & RL) {
    t.Counter = t.Reload;
    arm(Dev, N, t.Reload);
  } else {
    t.Counter = Dev->Behaviour == Leon2 ? 0xFFFFFFFFu : 0;
    t.Control &= ~EN;
  }
  raiseInterrupt(Dev, TimerIrq[N]);
}

} // namespace

uint64_t prescalerDivisor(uint32_t Reload) {
  if (Reload <= 1)
    return 4;
  if (Reload == 2)
    return 6;
  return uint64_t(Reload) + 1;
}

uint32_t timerCounterRead(Leon2SoC *Dev, unsigned N) {
  const TimerRegs &t = timer(Dev, N);
  return (t.Control & EN) ? ticksLeft(Dev, N) : t.Counter;
}

void timerControlWrite(Leon2SoC *Dev, unsigned N, uint32_t Value) {
  TimerRegs &t = timer(Dev, N);
  uint32_t old = t.Control;
  t.Control = (old & ~7u) | (Value & 7u);
  if (Value & LD) {
    t.Counter = t.Reload;
    arm(Dev, N, t.Reload);
  }
  if ((t.Control & EN) && !(old & EN))
    arm(Dev, N, t.Counter);
  else if (!(t.Control & EN) && (old & EN))
    vorn_eventDeschedule(eventOf(Dev, N));
}

uint32_t prescalerCounterRead(void *Obj, unsigned) {
  Leon2SoC *dev = self(Obj);
  uint64_t divisor = prescalerDivisor(dev->PrescalerReload);
  for (unsigned n = 0; n < 2; ++n) {
    if (!(timer(dev, n).Control & EN))
      continue;
    int64_t left = cyclesLeft(dev, n);
    return left > 0 ? uint32_t(uint64_t(left) % divisor) : 0;
  }
  return dev->PrescalerCounter;
}

void prescalerReloadWrite(void *Obj, unsigned, uint32_t Value) {
  Leon2SoC *dev = self(Obj);
  for (unsigned n = 0; n < 2; ++n)
    if (timer(dev, n).Control & EN)
      timer(dev, n).Counter = ticksLeft(dev, n);
  dev->PrescalerReload = (Value & 0x3FF) | (dev->PrescalerReload & ~0x3FFu);
  for (unsigned n = 0; n < 2; ++n)
    if (timer(dev, n).Control & EN)
      arm(dev, n, timer(dev, n).Counter);
}

void timer1Event(vorn_Event *Ev) { underflow(self(Ev->Obj), 0); }
void timer2Event(vorn_Event *Ev) { underflow(self(Ev->Obj), 1); }

} // namespace leon2
} // namespace vorn

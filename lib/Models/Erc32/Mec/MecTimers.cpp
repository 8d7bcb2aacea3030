//===- MecTimers.cpp - Real-time clock, general-purpose timer, watchdog ---===//
//
// Nothing counts cycle by cycle: a running timer keeps one event where it
// reaches zero, and its count is worked out from the cycles left until then.
//
//===----------------------------------------------------------------------===//

#include "Mec.h"

#include "vorn/Event.h"

namespace vorn {
namespace erc32 {
namespace {

// Timer control bits of one timer; the RTC's are 8 places up.
enum : uint32_t { CR = 1u << 0, CL = 1u << 1, SE = 1u << 2, SL = 1u << 3 };

constexpr unsigned ControlShift[2] = {0, 8};
constexpr uint32_t ScalerMask[2] = {0xFFFF, 0xFF};
constexpr uint8_t TimerIrq[2] = {GptIrq, RtcIrq};

uint32_t control(const Mec *Dev, unsigned N) {
  return (Dev->TimerControl >> ControlShift[N]) & 0xF;
}

/// Cycles until the event fires, or -1 when it is not posted.
int64_t cyclesLeft(const Mec *Dev, int64_t Id) {
  vorn_TimeSource *ts = Dev->Super.TimeSource;
  if (!ts || !vorn_eventIsScheduled(Id))
    return -1;
  return vorn_eventGetCycles(ts, Id);
}

/// The count of a counter with the given scaler that reaches zero in Left
/// cycles.
uint32_t countOf(int64_t Left, uint32_t Scaler) {
  if (Left <= 0)
    return 0;
  return uint32_t((uint64_t(Left) - 1) / (uint64_t(Scaler) + 1));
}

void post(Mec *Dev, int64_t Id, uint32_t Scaler, uint32_t Count) {
  vorn_eventDeschedule(Id);
  if (!Dev->Super.TimeSource)
    return;
  uint64_t cycles = (uint64_t(Scaler) + 1) * (uint64_t(Count) + 1);
  vorn_eventPostCycles(Dev->Super.TimeSource, Id, int64_t(cycles), voSE_Cpu);
}

void arm(Mec *Dev, unsigned N) {
  post(Dev, Dev->TimerEvent[N], Dev->Timer[N].Scaler, Dev->Timer[N].Counter);
}

void reachZero(Mec *Dev, unsigned N) {
  MecTimerRegs &t = Dev->Timer[N];
  if (control(Dev, N) & CR) {
    t.Counter = t.Reload;
    arm(Dev, N);
  } else {
    t.Counter = 0;
    Dev->TimerControl &= ~(SE << ControlShift[N]);
  }
  raiseInterrupt(Dev, TimerIrq[N]);
}

} // namespace

uint32_t timerCounterRead(Mec *Dev, unsigned N) {
  if (!(control(Dev, N) & SE))
    return Dev->Timer[N].Counter;
  return countOf(cyclesLeft(Dev, Dev->TimerEvent[N]), Dev->Timer[N].Scaler);
}

void timerCounterWrite(Mec *Dev, unsigned N, uint32_t Value) {
  Dev->Timer[N].Reload = Value;
}

void timerScalerWrite(Mec *Dev, unsigned N, uint32_t Value) {
  Dev->Timer[N].Scaler = Value & ScalerMask[N];
}

void timerControlWrite(void *Obj, unsigned, uint32_t Value) {
  Mec *dev = self(Obj);
  for (unsigned n = 0; n < 2; ++n) {
    unsigned shift = ControlShift[n];
    uint32_t old = control(dev, n), req = (Value >> shift) & 0xF;
    MecTimerRegs &t = dev->Timer[n];
    if ((old & SE) && !(req & SE)) {
      t.Counter = timerCounterRead(dev, n);
      vorn_eventDeschedule(dev->TimerEvent[n]);
    }
    dev->TimerControl =
        (dev->TimerControl & ~(0xFu << shift)) | ((req & (CR | SE)) << shift);
    if (req & CL)
      t.Counter = t.Reload;
    bool restart = (req & SE) && (!(old & SE) || (req & (CL | SL)));
    if (restart) {
      if ((old & SE) && !(req & CL))
        t.Counter = countOf(cyclesLeft(dev, dev->TimerEvent[n]), t.Scaler);
      arm(dev, n);
    }
  }
}

uint32_t watchdogRead(void *Obj, unsigned) {
  Mec *dev = self(Obj);
  int64_t left = cyclesLeft(dev, dev->WatchdogEvent);
  if (left < 0)
    return dev->Watchdog & 0xFFFF;
  return countOf(left, (dev->Watchdog >> 16) & 0xFF);
}

void watchdogWrite(void *Obj, unsigned, uint32_t Value) {
  Mec *dev = self(Obj);
  dev->Watchdog = Value & 0xFFFFFF;
  post(dev, dev->WatchdogEvent, (Value >> 16) & 0xFF, Value & 0xFFFF);
}

void watchdogTrapDoorWrite(void *Obj, unsigned, uint32_t) {
  Mec *dev = self(Obj);
  dev->Watchdog = watchdogRead(dev, 0);
  vorn_eventDeschedule(dev->WatchdogEvent);
}

void gptEvent(vorn_Event *Ev) { reachZero(self(Ev->Obj), Gpt); }
void rtcEvent(vorn_Event *Ev) { reachZero(self(Ev->Obj), Rtc); }
void watchdogEvent(vorn_Event *Ev) {
  Mec *dev = self(Ev->Obj);
  dev->Watchdog &= ~0xFFFFu;
  raiseInterrupt(dev, WatchdogIrq);
}

} // namespace erc32
} // namespace vorn

//===- GpTimer.cpp - The GPTIMER unit: a prescaler and up to 7 timers -----===//
//
// Nothing counts cycle by cycle. Every enabled, unchained timer has one
// event at the time of its next underflow; counter and scaler values are
// worked out from the time left until that event when they are read and
// written back into the record whenever the timing state changes. Between
// events the counters in the record hold the values of the last
// synchronisation.
//
// A bus access from a processor measures time on that processor; every
// other access, and every event, on the timer's own time source. Events are
// posted at machine level, so under a scheduler they fire at quantum ends.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/OutStream.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

using vorn::device::RegisterSpec;

// Models countdown timers that share a prescaler by turning register values into event times and
// back. A bus access enters through memRead or memWrite, which notes the time source, finds the
// register and runs its handler. Handlers work out present values with currentCounter and
// currentScaler, change the record and repost through schedule or post. A fired event enters
// underflow, which reloads or stops the timer, raises its interrupt and steps a chained neighbour.
// Values derived from an event depend on the reload registers, so they are settled before those
// change.
constexpr unsigned MaxTimers = 7;
constexpr unsigned Lines = 32;

enum : uint32_t {
  EN = 1u << 0,
  RS = 1u << 1,
  LD = 1u << 2,
  IE = 1u << 3,
  IP = 1u << 4,
  CH = 1u << 5
};

// Allocated zeroed and freed as raw memory, without constructors. Super comes first because create
// hands out its address, and self and dispose treat that address as the whole record.
struct GpTimer {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  uint32_t Scaler;
  uint32_t ScalerReload;
  uint32_t ConfigReg;
  uint8_t SeparateInterrupts;
  uint8_t ClearIrqOnSet;
  uint8_t NumTimers;
  uint32_t Counters[MaxTimers];
  uint32_t Reload[MaxTimers];
  uint32_t Control[MaxTimers];
  uint32_t LatchConfigReg;
  uint32_t LatchReg[MaxTimers];
  int64_t Events[MaxTimers];
  vorn_IrqCtrlIfaceRef IrqCtrl;
  int64_t UnderflowNotification;
  uint8_t TraceWrites;
  uint8_t TraceReads;
  uint8_t TraceInterrupts;
  uint8_t IrqNumberSlot;
  uint32_t ClockDivider;
  uint32_t UnderflowNotificationMask;
  uint64_t InterruptsRaised[Lines];
  /// The time source of the bus access in progress; null outside one.
  vorn_TimeSource *AccessTime;
};

GpTimer *self(void *Obj) { return static_cast<GpTimer *>(Obj); }

vorn_TimeSource *ownTime(const GpTimer *T) { return T->Super.TimeSource; }
vorn_TimeSource *accessTime(const GpTimer *T) {
  return T->AccessTime ? T->AccessTime : ownTime(T);
}

// NumTimers is a byte that a property can set as high as 255, so it is clamped at each use to keep
// array indexes in range.
unsigned timerCount(const GpTimer *T) {
  return T->NumTimers > MaxTimers ? MaxTimers : T->NumTimers;
}
uint64_t divider(const GpTimer *T) {
  return T->ClockDivider ? T->ClockDivider : 1;
}
unsigned irqLine(const GpTimer *T) { return T->Pnp.Config & 0x1F; }

bool running(const GpTimer *T, unsigned N) {
  return (T->Control[N] & (EN | CH)) == EN;
}
bool anyEnabled(const GpTimer *T) {
  for (unsigned n = 0, c = timerCount(T); n < c; ++n)
    if (T->Control[n] & EN)
      return true;
  return false;
}

/// Cycles until the event of timer N, or -1 when it is not posted.
int64_t cyclesLeft(const GpTimer *T, unsigned N, vorn_TimeSource *Ts) {
  if (!Ts || !vorn_eventIsScheduled(T->Events[N]))
    return -1;
  return vorn_eventGetCycles(Ts, T->Events[N]);
}

/// D * (S + C * (R + 1) + 1), saturated to the largest delay.
int64_t underflowDelay(const GpTimer *T, unsigned N) {
  // The product can exceed 64 bits, hence the wider type. With divider 1, Scaler 3, Counters 2 and
  // ScalerReload 3 the delay is 3 + 2 * 4 + 1 = 12 cycles; the final 1 is the tick that takes the
  // counter below zero.
  unsigned __int128 d = (unsigned __int128)divider(T) *
                        ((unsigned __int128)T->Scaler +
                         (unsigned __int128)T->Counters[N] *
                             ((unsigned __int128)T->ScalerReload + 1) +
                         1);
  return d > (unsigned __int128)INT64_MAX ? INT64_MAX : int64_t(d);
}

void post(GpTimer *T, unsigned N, vorn_TimeSource *Ts) {
  // Removed first so that the timer does not end up with two pending events, and so that a null
  // time source leaves it with none.
  vorn_eventDeschedule(T->Events[N]);
  if (Ts)
    vorn_eventPostCycles(Ts, T->Events[N], underflowDelay(T, N),
                         voSE_Machine);
}

void schedule(GpTimer *T, unsigned N, vorn_TimeSource *Ts) {
  if (T->Control[N] & CH) {
    vorn_eventDeschedule(T->Events[N]);
    return;
  }
  if (T->Control[N] & EN)
    post(T, N, Ts);
}

void scheduleAll(GpTimer *T, vorn_TimeSource *Ts) {
  for (unsigned n = 0, c = timerCount(T); n < c; ++n)
    schedule(T, n, Ts);
}

uint32_t currentCounter(const GpTimer *T, unsigned N, vorn_TimeSource *Ts) {
  if (!running(T, N))
    return T->Counters[N];
  int64_t left = cyclesLeft(T, N, Ts);
  if (left < 0)
    return T->Counters[N];
  // Reverses underflowDelay. With divider 1 and ScalerReload 3, both 12 and 9 cycles left give 2,
  // and 8 left give 1. With 0 left, -1 / 4 truncates to 0.
  int64_t x = (left / int64_t(divider(T)) - 1) /
              (int64_t(T->ScalerReload) + 1);
  // With RS set, a counter written above its reload value is folded into 0 to Reload when read: 12
  // with Reload 9 gives 2. Reload 0xFFFFFFFF already spans all 32 bits.
  if (x > int64_t(T->Reload[N]) && (T->Control[N] & RS) &&
      T->Reload[N] != 0xFFFFFFFFu)
    x %= int64_t(T->Reload[N]) + 1;
  if (x < 0)
    vorn_logError(const_cast<GpTimer *>(T), "Negative timer");
  return uint32_t(x);
}

// The prescaler is common to all timers, so the first running one with a posted event decides the
// value. Without one, the stored Scaler is returned.
uint32_t currentScaler(const GpTimer *T, vorn_TimeSource *Ts) {
  for (unsigned k = 0, c = timerCount(T); k < c; ++k) {
    if (!running(T, k))
      continue;
    int64_t left = cyclesLeft(T, k, Ts);
    if (left < 0)
      continue;
    return uint32_t((uint64_t(left) / divider(T)) %
                    (uint64_t(T->ScalerReload) + 1));
  }
  return T->Scaler;
}

void syncCounters(GpTimer *T, vorn_TimeSource *Ts) {
  for (unsigned n = 0, c = timerCount(T); n < c; ++n)
    T->Counters[n] = currentCounter(T, n, Ts);
}

// Both callers test IE first, so an underflow without IE leaves IP alone. IP is set before the
// line check and shows even when no interrupt can be delivered.
void raiseTimerInterrupt(GpTimer *T, unsigned N, const char *Trace) {
  T->Control[N] |= IP;
  unsigned line = T->SeparateInterrupts ? irqLine(T) + N : irqLine(T);
  if (line >= Lines) {
    vorn_logError(T, "interrupt line %u of timer %u is beyond 31", line, N);
    return;
  }
  ++T->InterruptsRaised[line];
  if (T->TraceInterrupts)
    vorn_logTrace(T, Trace, int(line));
  if (T->IrqCtrl.Obj && T->IrqCtrl.Iface && T->IrqCtrl.Iface->raiseInterrupt)
    T->IrqCtrl.Iface->raiseInterrupt(T->IrqCtrl.Obj, uint8_t(line));
}

// One step of a timer that counts another timer's underflows. The underflow comes on the step
// after 0, so with RS and Reload 2 the counter goes 2, 1, 0, 2 and underflows on every third step.
void decrementChained(GpTimer *T, unsigned M) {
  if (T->Counters[M] != 0) {
    if (T->TraceInterrupts)
      vorn_logTrace(T,
                    "Decrementing chained timer %d without underflow "
                    "(current value = %x)",
                    int(M), T->Counters[M]);
    --T->Counters[M];
    return;
  }
  if (T->TraceInterrupts)
    vorn_logTrace(T, "Decrementing chained timer with underflow %d", int(M));
  if (T->Control[M] & RS) {
    T->Counters[M] = T->Reload[M];
  } else {
    T->Counters[M] = 0xFFFFFFFFu;
    vorn_eventDeschedule(T->Events[M]);
    T->Control[M] &= ~EN;
  }
  if (T->Control[M] & IE)
    raiseTimerInterrupt(T, M, "Raising chained interrupt %d");
}

void underflow(GpTimer *T, unsigned N) {
  if (T->Control[N] & CH) {
    vorn_logError(T, "Chained timer event %d %x", int(N), T->Counters[N]);
    return;
  }
  if (T->Control[N] & RS) {
    // Both values must be in place before schedule, which computes the next delay from them. With
    // divider 1, ScalerReload 3 and Reload 2 the period is (3 + 1) * (2 + 1) = 12 cycles.
    T->Scaler = T->ScalerReload;
    T->Counters[N] = T->Reload[N];
    schedule(T, N, ownTime(T));
  } else {
    T->Counters[N] = 0xFFFFFFFFu;
    vorn_eventDeschedule(T->Events[N]);
    T->Control[N] &= ~EN;
    // EN is cleared first so that anyEnabled sees only the other timers.
    T->Scaler = anyEnabled(T) ? T->ScalerReload : 0xFFFF;
  }
  if (T->Control[N] & IE)
    raiseTimerInterrupt(T, N, "Raising interrupt %d");
  unsigned count = timerCount(T);
  if (count) {
    // The last timer wraps round to timer 0. Comparing next with N keeps a lone timer from
    // stepping itself.
    unsigned next = (N + 1) % count;
    if (next != N && (T->Control[next] & CH)) {
      if (T->TraceInterrupts)
        vorn_logTrace(T, "Decrement next chained timer %d", int(N));
      decrementChained(T, next);
    }
  }
  // Bit N of the mask selects timer N. Chained timers underflow in decrementChained, which sends
  // no notification.
  if (N < 32 && (T->UnderflowNotificationMask & (1u << N)))
    vorn_notify(T->UnderflowNotification, nullptr);
}

// The callback is given the event but no timer number, so each timer has its own instantiation
// with the number built in.
template <unsigned N> void underflowEvent(vorn_Event *Ev) {
  underflow(self(Ev->Obj), N);
}

template <size_t... N>
constexpr std::array<vorn_EventFunc, MaxTimers>
eventHandlers(std::index_sequence<N...>) {
  return {{underflowEvent<N>...}};
}
constexpr std::array<vorn_EventFunc, MaxTimers> EventHandlers =
    eventHandlers(std::make_index_sequence<MaxTimers>());

void enable(GpTimer *T, unsigned N, vorn_TimeSource *Ts) {
  // Setting EN again on a counting timer must not restart it, so its posted event is kept. A
  // chained timer needs no event, as it advances through its neighbour.
  if (T->Control[N] & (EN | CH)) {
    T->Control[N] |= EN;
    return;
  }
  T->Scaler = currentScaler(T, ownTime(T));
  T->Control[N] |= EN;
  post(T, N, Ts);
}

// --- Registers -------------------------------------------------------------

uint32_t readScaler(void *Obj, unsigned) {
  return currentScaler(self(Obj), accessTime(self(Obj)));
}
void writeScaler(void *Obj, unsigned, uint32_t V) {
  GpTimer *t = self(Obj);
  t->Scaler = V & 0xFFFF;
  if (anyEnabled(t))
    scheduleAll(t, accessTime(t));
}
void writeScalerReload(void *Obj, unsigned, uint32_t V) {
  GpTimer *t = self(Obj);
  // The number of timers is the smallest value accepted: with 4 timers a write of 2 stores 4.
  if (V < timerCount(t)) {
    vorn_logTargetWarning(t, "invalid scaler reload value set %u, rounding to %u",
                          V, timerCount(t));
    V = timerCount(t);
  }
  vorn_TimeSource *ts = accessTime(t);
  // The counters are settled first because currentCounter divides by the old reload value, under
  // which the events were posted. Only then can the new value be stored and the events reposted
  // with it.
  syncCounters(t, ts);
  t->Scaler = V;
  t->ScalerReload = V;
  scheduleAll(t, ts);
}
uint32_t readConfig(void *Obj, unsigned) {
  GpTimer *t = self(Obj);
  return 0x200 | (t->SeparateInterrupts ? 0x100 : 0) | (irqLine(t) << 3) |
         timerCount(t);
}
void writeConfig(void *Obj, unsigned, uint32_t V) {
  GpTimer *t = self(Obj);
  t->ConfigReg = (V & 0x3E00) | (t->ConfigReg & 0x1FF);
}
uint32_t readCounter(void *Obj, unsigned N) {
  return currentCounter(self(Obj), N, accessTime(self(Obj)));
}
void writeCounter(void *Obj, unsigned N, uint32_t V) {
  GpTimer *t = self(Obj);
  t->Counters[N] = V;
  if (running(t, N))
    schedule(t, N, accessTime(t));
}
void writeReload(void *Obj, unsigned N, uint32_t V) {
  GpTimer *t = self(Obj);
  vorn_TimeSource *ts = accessTime(t);
  // Worked out before Reload changes, since the folding in currentCounter uses the old value.
  t->Counters[N] = currentCounter(t, N, ts);
  t->Reload[N] = V;
  schedule(t, N, ts);
}
void writeControl(void *Obj, unsigned N, uint32_t V) {
  GpTimer *t = self(Obj);
  vorn_TimeSource *ts = accessTime(t);
  uint32_t &control = t->Control[N];
  // A write can clear IP but never set it. With ClearIrqOnSet a 1 clears it and a 0 leaves it;
  // otherwise the meanings are swapped.
  if (t->ClearIrqOnSet ? (V & IP) : !(V & IP))
    control &= ~IP;
  control |= V & CH;
  // Loading comes before enabling, so a write of LD and EN together puts the reload value in the
  // counter and enable posts the event from it.
  if (V & LD) {
    t->Counters[N] = t->Reload[N];
    if (running(t, N))
      schedule(t, N, ts);
  }
  if (V & EN) {
    enable(t, N, ts);
  } else {
    // Counter and scaler have to be worked out while the event is still posted and EN still set;
    // afterwards the time left is gone.
    if (running(t, N)) {
      t->Counters[N] = currentCounter(t, N, ts);
      t->Scaler = currentScaler(t, ts);
    }
    vorn_eventDeschedule(t->Events[N]);
    control &= ~EN;
  }
  // LD is not kept: it reads as 0.
  control = (control & (EN | IP)) | (V & (RS | IE | CH));
}

#define FIELD(Name) VORN_OFFSETOF(GpTimer, Name)

constexpr vorn_FieldInfo ControlFields[] = {
    {"EN", "Enable", EN, 0, 1},
    {"RS", "Restart on underflow", RS, 0, 1},
    {"LD", "Load the reload value (reads 0)", LD, 0, 1},
    {"IE", "Interrupt enable", IE, 0, 1},
    {"IP", "Interrupt pending", IP, 0, 1},
    {"CH", "Chain with the preceding timer", CH, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};

// The last four rows repeat for each timer at a stride of 0x10, so the control register of timer 2
// is at 0x18 + 2 * 0x10 = 0x38.
constexpr RegisterSpec Registers[] = {
    {"scaler", "Scaler value", 0x00, 1, 4, FIELD(Scaler), readScaler,
     writeScaler, false, 0xFFFF, nullptr},
    {"scalerReload", "Scaler reload value", 0x04, 1, 4, FIELD(ScalerReload),
     nullptr, writeScalerReload, false, 0xFFFF, nullptr},
    {"configReg", "Configuration register", 0x08, 1, 4, FIELD(ConfigReg),
     readConfig, writeConfig, false, 0, nullptr},
    {"latchConfigReg", "Latch configuration", 0x0C, 1, 4,
     FIELD(LatchConfigReg), nullptr, nullptr, false, 0, nullptr},
    {"counters", "Timer counter value", 0x10, MaxTimers, 0x10,
     FIELD(Counters), readCounter, writeCounter, false, 0, nullptr},
    {"reload", "Timer reload value", 0x14, MaxTimers, 0x10, FIELD(Reload),
     nullptr, writeReload, false, 0, nullptr},
    {"control", "Timer control", 0x18, MaxTimers, 0x10, FIELD(Control),
     nullptr, writeControl, false, 0, ControlFields},
    {"latchReg", "Timer latch", 0x1C, MaxTimers, 0x10, FIELD(LatchReg),
     nullptr, nullptr, false, 0, nullptr},
};

using Table = vorn::device::RegisterTable<Registers>;

// The result may point into Buffer, so Buffer must outlive its use. Offset 0x28 is word 10: 10 & 3
// picks "control" and 10 / 4 - 1 is 1, giving control[1].
const char *registerName(uint64_t Offset, char *Buffer, size_t Size) {
  static const char *const Common[] = {"scaler value", "scaler reload",
                                       "config", "latch config"};
  static const char *const PerTimer[] = {"counter", "reload", "control",
                                         "latch"};
  if (Offset >= 0x80 || (Offset & 3))
    return "<unknown>";
  unsigned word = unsigned(Offset >> 2);
  if (word < 4)
    return Common[word];
  std::snprintf(Buffer, Size, "%s[%u]", PerTimer[word & 3], word / 4 - 1);
  return Buffer;
}

/// The processor whose access this is, when it keeps time.
vorn_TimeSource *initiatorTime(const vorn_MemTransaction *Mt) {
  if (Mt->InitiatorType == voIT_Cpu && Mt->Initiator &&
      Mt->Initiator->IsTimeSource)
    return reinterpret_cast<vorn_TimeSource *>(Mt->Initiator);
  return nullptr;
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  GpTimer *t = self(Obj);
  Mt->Cycles = 0;
  // A wrong size is logged but the full register is still returned. An unknown offset reads as 0.
  if ((Mt->Size & 3) != 2)
    vorn_logTargetError(t, "got read transaction of size %d",
                        1 << int(Mt->Size & 3));
  uint32_t value = 0;
  if (const vorn::device::RegisterSlot *slot = Table::map().find(Mt->Offset)) {
    // Handlers receive only the object and an index, so the time source travels in the record. It
    // is cleared afterwards so that later calls fall back on the timer's own time.
    t->AccessTime = initiatorTime(Mt);
    value = vorn::device::RegisterMap::read(t, *slot);
    t->AccessTime = nullptr;
  } else {
    vorn_logTargetError(t, "read unknown register @ 0x%.8x", uint32_t(Mt->Offset));
  }
  Mt->Value = value;
  if (t->TraceReads) {
    char name[16];
    vorn_logInfo(t, "read 0x%.8x 0x%.8x %s", uint32_t(Mt->Pa), value,
                 registerName(Mt->Offset, name, sizeof name));
  }
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  GpTimer *t = self(Obj);
  Mt->Cycles = 0;
  if ((Mt->Size & 3) != 2)
    vorn_logTargetError(t, "got write transaction of size %d",
                        1 << int(Mt->Size & 3));
  uint32_t value = uint32_t(Mt->Value);
  if (t->TraceWrites) {
    char name[16];
    vorn_logInfo(t, "write 0x%.8x 0x%.8x %s", uint32_t(Mt->Pa), value,
                 registerName(Mt->Offset, name, sizeof name));
  }
  const vorn::device::RegisterSlot *slot = Table::map().find(Mt->Offset);
  if (!slot)
    return;
  t->AccessTime = initiatorTime(Mt);
  vorn::device::RegisterMap::write(t, *slot, value);
  t->AccessTime = nullptr;
}

void reset(void *Obj, int Kind) {
  // A nonzero kind leaves the timers counting. Kind 0 stops them but keeps the Reload values and
  // ConfigReg.
  if (Kind != 0)
    return;
  GpTimer *t = self(Obj);
  t->Scaler = 0xFFFF;
  t->ScalerReload = 0xFFFF;
  t->LatchConfigReg = 0;
  for (unsigned n = 0, c = timerCount(t); n < c; ++n) {
    vorn_eventDeschedule(t->Events[n]);
    t->Counters[n] = 0;
    t->Control[n] = 0;
    t->LatchReg[n] = 0;
  }
}

void printObject(void *Obj) {
  GpTimer *t = self(Obj);
  vorn::OutStream &os = vorn::outs();
  os << "GPTIMER Info\n"
     << "\tTimer Event Name   \tScheduled\tTime\n"
     << "\t----------------   \t---------\t----\n";
  for (unsigned n = 0, c = timerCount(t); n < c; ++n) {
    os << "\tgpTimer.timerEvent" << int(n) << "\t";
    if (vorn_eventIsScheduled(t->Events[n]) && ownTime(t)) {
      char secs[32];
      std::snprintf(secs, sizeof secs, "%g",
                    vorn_eventGetSecs(ownTime(t), t->Events[n]));
      os << "yes\t" << secs << "\n";
    } else {
      os << "no\n";
    }
  }
}

vorn_Propval readIrqNumber(void *Obj, int) {
  return vorn_unsignedPropval(voTY_U8, irqLine(self(Obj)));
}
void writeIrqNumber(void *Obj, vorn_Propval Val, int) {
  GpTimer *t = self(Obj);
  // The number lives in the low five bits of Pnp.Config, where readConfig and raiseTimerInterrupt
  // also find it. Larger values are cut down: 40 is stored as 8.
  t->Pnp.Config = (t->Pnp.Config & ~0x1Fu) | uint32_t(vorn_asUnsigned(Val) & 0x1F);
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<GpTimer>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<GpTimer>};
vorn_ObjectIface ObjectIface = {nullptr, nullptr, nullptr, nullptr,
                                printObject};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  GpTimer *t = static_cast<GpTimer *>(std::calloc(1, sizeof(GpTimer)));
  if (!t)
    return nullptr;
  t->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x011, 0, 6);
  t->Pnp.Bar = 0x0000FFF1;
  t->SeparateInterrupts = 1;
  t->ClearIrqOnSet = 1;
  t->NumTimers = 4;
  t->ClockDivider = 1;
  t->UnderflowNotificationMask = 0xFFFFFFFFu;
  // Events are published for all seven timers, not just the first NumTimers, because the count can
  // be raised later through its property.
  for (unsigned n = 0; n < MaxTimers; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "gpTimer.timerEvent%u", n);
    t->Events[n] = vorn_eventPublish(name, t, EventHandlers[n]);
  }
  t->UnderflowNotification = vorn_publishNotification("vorn.underflow", &t->Super);
  // Comes after the loop because reset deschedules the events of the first NumTimers timers, so
  // both must be set up by then.
  reset(t, 0);
  return &t->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("GpTimer", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "config.numTimers", FIELD(NumTimers), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "config.separateInterrupts", FIELD(SeparateInterrupts),
                   voTY_U8, 1, nullptr, nullptr, "Enable separate interrupts");
  vorn_addProperty(cls, "config.irqNumber", FIELD(IrqNumberSlot), voTY_U8, 1,
                   writeIrqNumber, readIrqNumber,
                   "Set interrupt number for first interrupt");
  vorn_addProperty(cls, "config.clockDivider", FIELD(ClockDivider), voTY_U32,
                   1, nullptr, nullptr, "Clock divider for scaling event posting");
  vorn_addProperty(cls, "config.clearIrqOnSet", FIELD(ClearIrqOnSet), voTY_U8,
                   1, nullptr, nullptr,
                   "Use behaviour in GRIP manual. Set to zero for beahviour as "
                   "documented in (UT699 manual from 2012 (p77).");
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "pnp.", false);
  vorn_addProperty(cls, "config.traceReads", FIELD(TraceReads), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "config.traceWrites", FIELD(TraceWrites), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "config.traceInterrupts", FIELD(TraceInterrupts),
                   voTY_U8, 1, nullptr, nullptr, "");
  vorn_addProperty(cls, "config.underflowNotificationMask",
                   FIELD(UnderflowNotificationMask), voTY_U32, 1, nullptr,
                   nullptr, "");
  vorn_addProperty(cls, "stats.interruptsRaised", FIELD(InterruptsRaised),
                   voTY_U64, Lines, nullptr, nullptr, "");
  Table::publish(cls);
  // The reference may stay unconnected: raiseTimerInterrupt then still sets IP and counts the
  // interrupt but delivers nothing.
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "Interrupt controller.");
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectIface, 0, "");
}

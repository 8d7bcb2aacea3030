//===- ClockModel.cpp - The Clock class: a time source without a CPU ------===//
//
// A clock has nothing to execute, so running it to a target jumps from one
// event to the next. Time never runs backwards on the way: an event posted
// before the current step (an absolute posting in the past) is run at the
// current step instead of setting the clock back to it.
//
// Pacing: while the clock is advanced by cycles with "config.enableRealTime"
// set, a cyclic real-time event every "config.syncFreq" cycles holds
// simulated time back to the wall clock. Its deadline starts at whatever an
// earlier run left (0 at first), so the first pacing event of a run is
// normally late and starts the deadlines from that moment.
//
// Every conversion divides by the frequency, so a frequency of 0 or below is
// refused wherever one is given: at creation, through "freq" and setFreq.
//
//===----------------------------------------------------------------------===//

#include "vorn/Clock.h"

#include "vorn/Event.h"
#include "vorn/Frequency.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/Saturating.h"
#include "vorn/Time.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t DefaultFreq = 1000000000u;

vorn_Clock *asClock(void *obj) { return static_cast<vorn_Clock *>(obj); }
vorn_TimeSource *asTS(void *obj) { return &asClock(obj)->Super; }

void doNothing(vorn_Event *) {}

/// A frequency in Hz as stored, or 0 when \p freq gives none.
int64_t acceptableFreq(double freq) {
  return vorn_frequencyOf(vorn_floatingPointPropval(voTY_Double, freq));
}

/// Runs events until Steps reaches the target.
void runTo(vorn_TimeSource *ts, int64_t target) {
  while (ts->Steps < target) {
    int64_t t = std::min(vorn_eventGetFirstTime(ts), target);
    ts->Steps = std::max(t, ts->Steps);
    vorn_eventTrigger(ts, ts->Steps);
  }
}

int64_t stepsRoundedUp(vorn_TimeSource *ts, uint64_t cycles) {
  uint64_t steps = vorn_cyclesToStepsRoundedUp(ts, cycles);
  return steps > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(steps);
}

void setUpPacing(vorn_Clock *clock) {
  vorn_TimeSource *ts = &clock->Super;
  vorn_eventDeschedule(clock->SyncEvent);
  if (!clock->EnableRealTime)
    return;
  int64_t period = clock->SyncFreq > uint64_t(INT64_MAX)
                       ? INT64_MAX
                       : int64_t(clock->SyncFreq);
  vorn_eventSetPeriodCycles(clock->SyncEvent, period);
  vorn_eventSetRTPeriodNanos(
      clock->SyncEvent,
      int64_t(vorn_cyclesToNanos(clock->SyncFreq, uint64_t(ts->Frequency))));
  vorn_eventSetRealTime(clock->SyncEvent);
  vorn_eventPostCycles(ts, clock->SyncEvent, period, ts->Level);
}

vorn_ClockStopReason advanceTo(vorn_Clock *clock, int64_t target) {
  vorn_TimeSource *ts = &clock->Super;
  setUpPacing(clock);
  ts->StartSteps = ts->Steps;
  ts->TargetSteps = target;
  runTo(ts, target);
  vorn_eventDeschedule(clock->SyncEvent);
  return voCSR_Normal;
}

//===----------------------------------------------------------------------===//
// ClockIface
//===----------------------------------------------------------------------===//

vorn_ClockStopReason step(void *obj, uint64_t steps) {
  vorn_TimeSource *ts = asTS(obj);
  ts->StartSteps = ts->Steps;
  ts->TargetSteps = vorn::laterSaturated(ts->Steps, steps);
  runTo(ts, ts->TargetSteps);
  vorn_eventTrigger(ts, ts->TargetSteps);
  return voCSR_Normal;
}

vorn_ClockStopReason stepUntil(void *obj, uint64_t steps, uint64_t cycleLimit) {
  vorn_TimeSource *ts = asTS(obj);
  runTo(ts, std::min(vorn::laterSaturated(ts->Steps, steps),
                     stepsRoundedUp(ts, cycleLimit)));
  return voCSR_Normal;
}

vorn_ClockStopReason advanceCycles(void *obj, uint64_t cycles) {
  vorn_TimeSource *ts = asTS(obj);
  return advanceTo(
      asClock(obj),
      vorn::laterSaturated(ts->Steps, vorn_cyclesToStepsRoundedUp(ts, cycles)));
}

vorn_ClockStopReason advanceToCycles(void *obj, uint64_t cycles) {
  return advanceTo(asClock(obj), stepsRoundedUp(asTS(obj), cycles));
}

uint64_t getSteps(void *obj) { return uint64_t(asTS(obj)->Steps); }

uint64_t getNanos(void *obj) {
  vorn_TimeSource *ts = asTS(obj);
  return vorn_cyclesToNanos(uint64_t(ts->Steps), uint64_t(ts->Frequency));
}

double getSecs(void *obj) {
  vorn_TimeSource *ts = asTS(obj);
  return vorn_cyclesToSecs(uint64_t(ts->Steps), uint64_t(ts->Frequency));
}

void setSteps(void *obj, uint64_t steps) { asTS(obj)->Steps = int64_t(steps); }

void setCycles(void *obj, uint64_t cycles) {
  vorn_TimeSource *ts = asTS(obj);
  ts->Steps = stepsRoundedUp(ts, cycles);
}

void setNanos(void *obj, uint64_t nanos) {
  vorn_TimeSource *ts = asTS(obj);
  ts->Steps =
      stepsRoundedUp(ts, vorn_nanosToCycles(nanos, uint64_t(ts->Frequency)));
}

void setSecs(void *obj, double secs) {
  vorn_TimeSource *ts = asTS(obj);
  ts->Steps =
      stepsRoundedUp(ts, vorn_secsToCycles(secs, uint64_t(ts->Frequency)));
}

double getFreq(void *obj) { return double(asTS(obj)->Frequency); }

void setFreq(void *obj, double freq) {
  int64_t hz = acceptableFreq(freq);
  if (hz == 0) {
    vorn_logError(obj, "clock frequency %g Hz refused: it must be positive",
                  freq);
    return;
  }
  asTS(obj)->Frequency = hz;
}

vorn_ClockIface ClockIfaceTable = {
    step,     stepUntil, advanceCycles, advanceToCycles, getSteps, getSteps,
    getNanos, getSecs,   setSteps,      setCycles,       setNanos, setSecs,
    getFreq,  setFreq,   nullptr,       nullptr,         nullptr,  nullptr};

//===----------------------------------------------------------------------===//
// ObjectIface
//===----------------------------------------------------------------------===//

// Without these a snapshot would keep the clock's time but lose every event
// pending on it, and the devices it drives would stay silent after a restore.
void serialiseClock(void *obj, const char *, void *extra) {
  vorn_eventSerialise(asTS(obj), extra);
}

void deserialiseClock(void *obj, const char *, void *extra) {
  vorn_eventDeserialise(asTS(obj), extra);
}

vorn_ObjectIface ClockObjectIface = {serialiseClock, deserialiseClock, nullptr,
                                     nullptr, nullptr};

/// A restore writes "freq" without its writer: the file's value is checked
/// here as the writer checks it, before anything changes.
void checkSnapshot(const char *, const char *, void *properties, void *) {
  if (!properties)
    return;
  vorn_Propval freq = vorn_checkpointGetValue(properties, "freq", 0);
  if (freq.Typ != voTY_I64 || freq.i64 > 0)
    return;
  char text[96];
  std::snprintf(text, sizeof text,
                "clock frequency %lld Hz refused: it must be positive",
                static_cast<long long>(freq.i64));
  vorn_snapshotRefuse(text);
}

/// The class's virtual table: one pointer, to its ClockIface.
struct ClockVTable {
  vorn_ClockIface *Clock;
} TheVTable = {&ClockIfaceTable};

//===----------------------------------------------------------------------===//
// Properties
//===----------------------------------------------------------------------===//

void writeClockFreq(void *obj, vorn_Propval value, int) {
  if (!vorn_isNumber(value)) {
    vorn_logError(obj, "clock frequency must be a number");
    return;
  }
  setFreq(obj, vorn_isReal(value) ? vorn_asDouble(value)
                                  : double(vorn_asInteger(value)));
}

void writeEnableRealTime(void *obj, vorn_Propval value, int) {
  asClock(obj)->EnableRealTime = uint8_t(vorn_asUnsigned(value) & 0xffu);
}

vorn_Propval readEnableRealTime(void *obj, int) {
  vorn_Propval pv{};
  pv.Typ = voTY_U8;
  pv.u8 = asClock(obj)->EnableRealTime;
  return pv;
}

//===----------------------------------------------------------------------===//
// Create and dispose
//===----------------------------------------------------------------------===//

vorn_Object *createClock(const char *name, int32_t argc,
                         const vorn_CreateArg *args) {
  double freq = double(DefaultFreq);
  int64_t rtSyncFreq = 0;
  for (int32_t i = 0; args && i < argc && args[i].Key; ++i) {
    if (strcmp(args[i].Key, "freq") == 0)
      freq = vorn_asDouble(args[i].Val);
    else if (strcmp(args[i].Key, "rtSyncFreq") == 0)
      rtSyncFreq = vorn_asInteger(args[i].Val);
  }
  int64_t hz = acceptableFreq(freq);
  if (hz == 0) {
    vorn_logError(nullptr,
                  "Clock %s: frequency %g Hz refused: it must be positive",
                  name ? name : "", freq);
    return nullptr;
  }
  if (rtSyncFreq < 0) {
    vorn_logError(nullptr,
                  "Clock %s: rtSyncFreq %lld refused: it must not be negative",
                  name ? name : "", static_cast<long long>(rtSyncFreq));
    return nullptr;
  }

  auto *clock = static_cast<vorn_Clock *>(calloc(1, sizeof(vorn_Clock)));
  if (!clock)
    return nullptr;
  vorn_TimeSource *ts = &clock->Super;
  vorn_initTimeSource(ts, uint64_t(hz), voSE_Cpu);
  clock->SyncEvent =
      vorn_eventPublish("vorn.clockRTSyncEvent", clock, doNothing);
  clock->SyncFreq = uint64_t(rtSyncFreq);
  if (rtSyncFreq != 0) {
    vorn_eventSetPeriodCycles(clock->SyncEvent, rtSyncFreq);
    vorn_eventSetRealTime(clock->SyncEvent);
    vorn_eventPostCycles(ts, clock->SyncEvent, rtSyncFreq, voSE_Cpu);
  }
  return &ts->Super;
}

void disposeClock(void *obj) {
  // The object system erases the events first; a record given back after a
  // failed creation has not been through that.
  vorn_eventEraseAssociatedEvents(static_cast<vorn_Object *>(obj));
  vorn_deinitTimeSource(asTS(obj));
  free(obj);
}

} // namespace

void vorn::clockmodel::registerClock() {
  vorn_Class *cls = vorn_registerClass("Clock", createClock, disposeClock);
  if (!cls)
    return;
  // Declared ahead of the time-source properties so that "freq" gets the
  // writer that refuses frequencies of 0 and below.
  vorn_addProperty(cls, "freq", VORN_OFFSETOF(vorn_TimeSource, Frequency),
                   voTY_I64, 1, writeClockFreq, nullptr, "Frequency in Hz");
  vorn_publishTimeSource(cls);
  vorn_addProperty(cls, "config.syncFreq", VORN_OFFSETOF(vorn_Clock, SyncFreq),
                   voTY_U64, 1, nullptr, nullptr,
                   "Set frequency for sync event in steps");
  vorn_addProperty(cls, "config.enableRealTime",
                   VORN_OFFSETOF(vorn_Clock, EnableRealTime), voTY_U8, 1,
                   writeEnableRealTime, readEnableRealTime,
                   "Enable real-time syncing event");
  vorn_addInterface(cls, "ClockIface", "ClockIface", &ClockIfaceTable, 0,
                    "Clock interface");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ClockObjectIface, 0,
                    "");
  vorn_setVTable(cls, &TheVTable);
  vorn_setSnapshotCheck(cls, checkSnapshot);
  vorn_qualifyAs(cls, 6);
}

void vorn::clockmodel::registerRTClock() {}

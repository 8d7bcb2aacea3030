//===- TimeSourceProperties.cpp - The properties every time source has ----===//
//
// Processors, clocks and the scheduler publish the same time-source fields
// as properties. The two ratios are pseudo-properties because each keeps its
// reciprocal in step: the conversions read whichever direction they need
// without dividing. "freq" refuses a value that gives no frequency, since
// every conversion divides by it.
//
//===----------------------------------------------------------------------===//

#include "vorn/Event.h"

#include "vorn/Frequency.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <cstddef>

namespace {

vorn_Propval doubleValue(double value) {
  vorn_Propval pv{};
  pv.Typ = voTY_Double;
  pv.d = value;
  return pv;
}

void writeIpc(void *obj, vorn_Propval value, int) {
  auto *ts = static_cast<vorn_TimeSource *>(obj);
  ts->InstructionsPerCycle = vorn_asDouble(value);
  ts->CyclesPerInstruction = 1.0 / ts->InstructionsPerCycle;
}

vorn_Propval readIpc(void *obj, int) {
  return doubleValue(static_cast<vorn_TimeSource *>(obj)->InstructionsPerCycle);
}

void writeCpi(void *obj, vorn_Propval value, int) {
  auto *ts = static_cast<vorn_TimeSource *>(obj);
  ts->CyclesPerInstruction = vorn_asDouble(value);
  ts->InstructionsPerCycle = 1.0 / ts->CyclesPerInstruction;
}

void writeFreq(void *obj, vorn_Propval value, int) {
  auto *ts = static_cast<vorn_TimeSource *>(obj);
  if (int64_t hz = vorn_frequencyOf(value))
    ts->Frequency = hz;
  else
    vorn_warnFrequencyRefused(obj, nullptr, value, ts->Frequency);
}

vorn_Propval readCpi(void *obj, int) {
  return doubleValue(static_cast<vorn_TimeSource *>(obj)->CyclesPerInstruction);
}

} // namespace

extern "C" void vorn_publishTimeSource(vorn_Class *cls) {
#define VORN_TS_FIELD(field) static_cast<int>(offsetof(vorn_TimeSource, field))
  vorn_addProperty(cls, "parentTimeSource", VORN_TS_FIELD(ParentTimeSource),
                   voTY_Obj, 1, nullptr, nullptr, "Parent time source");
  vorn_addProperty(cls, "freq", VORN_TS_FIELD(Frequency), voTY_I64, 1,
                   writeFreq, nullptr, "Frequency in Hz");
  vorn_addProperty(cls, "steps", VORN_TS_FIELD(Steps), voTY_I64, 1, nullptr,
                   nullptr, "Steps of the time source");
  vorn_addProperty(cls, "nextEvent", VORN_TS_FIELD(NextEvent), voTY_I64, 1,
                   nullptr, nullptr, "Next event");
  vorn_addProperty(cls, "startSteps", VORN_TS_FIELD(StartSteps), voTY_I64, 1,
                   nullptr, nullptr, "Start steps of the time source");
  vorn_addProperty(cls, "targetSteps", VORN_TS_FIELD(TargetSteps), voTY_I64, 1,
                   nullptr, nullptr, "Target steps of the time source");
#undef VORN_TS_FIELD
  vorn_addPseudoProperty(cls, "ipc", voTY_Double, 1, writeIpc, readIpc,
                         writeIpc, readIpc, "Instructions per cycle");
  vorn_addPseudoProperty(cls, "cpi", voTY_Double, 1, writeCpi, readCpi,
                         writeCpi, readCpi, "Cycles per instruction");
}

//===- Decrementer.cpp - The decrementer's count at the time-base rate ----===//

#include "Target/PowerPC/Common/Decrementer.h"

#include "Target/PowerPC/Common/Registers.h"

#include "vorn/Event.h"

namespace vorn {
namespace powerpc {

namespace {
// A ClockDivisor of 0 counts as 1, which keeps the division in decrementerTicks off zero.
uint64_t cyclesPerTick(const cpu_t *cpu) {
  return cpu->ClockDivisor ? cpu->ClockDivisor : 1;
}
} // namespace

uint64_t decrementerTicks(cpu_t *cpu) {
  // Rounds down to whole ticks: with a ClockDivisor of 8, 20 cycles after the write give 2.
  return (cycleCount(cpu) - cpu->DecWrittenAtCycle) / cyclesPerTick(cpu);
}

void startDecrementer(cpu_t *cpu, uint32_t value, uint64_t ticksToEvent) {
  cpu->dec = value;
  cpu->DecWrittenAtCycle = cycleCount(cpu);
  if (!cpu->DecrementerEventID)
    return;
  // Withdrawn before ticksToEvent is tested, so a count of 0 leaves no earlier event pending.
  vorn_eventDeschedule(cpu->DecrementerEventID);
  if (ticksToEvent)
    vorn_eventPostCycles(&cpu->Super.Super, cpu->DecrementerEventID,
                         int64_t(ticksToEvent * cyclesPerTick(cpu)), voSE_Cpu);
}

} // namespace powerpc
} // namespace vorn

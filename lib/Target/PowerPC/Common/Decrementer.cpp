//===- Decrementer.cpp - The decrementer's count at the time-base rate ----===//

#include "Target/PowerPC/Common/Decrementer.h"

#include "Target/PowerPC/Common/Registers.h"

#include "vorn/Event.h"

namespace vorn {
namespace powerpc {

namespace {
uint64_t cyclesPerTick(const cpu_t *cpu) {
  return cpu->ClockDivisor ? cpu->ClockDivisor : 1;
}
} // namespace

uint64_t decrementerTicks(cpu_t *cpu) {
  return (cycleCount(cpu) - cpu->DecWrittenAtCycle) / cyclesPerTick(cpu);
}

void startDecrementer(cpu_t *cpu, uint32_t value, uint64_t ticksToEvent) {
  cpu->dec = value;
  cpu->DecWrittenAtCycle = cycleCount(cpu);
  if (!cpu->DecrementerEventID)
    return;
  vorn_eventDeschedule(cpu->DecrementerEventID);
  if (ticksToEvent)
    vorn_eventPostCycles(&cpu->Super.Super, cpu->DecrementerEventID,
                         int64_t(ticksToEvent * cyclesPerTick(cpu)), voSE_Cpu);
}

uint32_t readBookEDecrementer(cpu_t *cpu) {
  uint64_t ticks = decrementerTicks(cpu);
  return ticks >= cpu->dec ? 0 : cpu->dec - uint32_t(ticks);
}

void writeBookEDecrementer(cpu_t *cpu, uint32_t value) {
  // Written 0, it stays 0 and sets no status.
  startDecrementer(cpu, value, value);
}

void writeBookETimerControl(cpu_t *cpu, uint32_t value) {
  e500Cpu(cpu)->tcr = value;
  if (decrementerAsserted(cpu) && (cpu->msr & MsrEE))
    wakeEventCheck(cpu);
}

void bookEDecrementerExpired(cpu_t *cpu) {
  E500Cpu *e = e500Cpu(cpu);
  e->tsr |= TsrDIS;
  uint32_t reload = (e->tcr & TcrARE) ? e->decar : 0;
  startDecrementer(cpu, reload, reload);
  // The event point that runs this event takes the interrupt after it.
}

} // namespace powerpc
} // namespace vorn

//===- BookEDecrementer.cpp - The e500's decrementer and timer status -----===//

#include "Target/PowerPC/e500/BookEDecrementer.h"

namespace vorn {
namespace powerpc {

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

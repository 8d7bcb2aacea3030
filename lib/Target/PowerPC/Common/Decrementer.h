//===- Decrementer.h - The decrementer's count at the time-base rate ------===//
//
// DEC is kept as the value last written and the cycle count at that moment,
// like the time base: it falls by one per ClockDivisor cycles. The variant
// posts its decrementer event for the tick at which it acts (the 750 when
// DEC passes 0, the e500 when it reaches 0).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_DECREMENTER_H
#define VORN_TARGET_POWERPC_COMMON_DECREMENTER_H

#include "Target/PowerPC/Common/E500Cpu.h"

#include <cstdint>

namespace vorn {
namespace powerpc {

/// Time-base ticks since DEC was last written.
uint64_t decrementerTicks(cpu_t *cpu);

/// DEC = \p value from now on; the decrementer event, if any is pending,
/// is withdrawn and posted again \p ticksToEvent ticks ahead (none for 0).
void startDecrementer(cpu_t *cpu, uint32_t value, uint64_t ticksToEvent);

// The Book-E decrementer (the e500's): DEC stops at 0, where it sets
// TSR[DIS] and, with TCR[ARE], starts again from DECAR. The interrupt is
// asserted while TSR[DIS] and TCR[DIE] are both set and is taken at an
// instruction boundary once MSR[EE] allows.
constexpr uint32_t TsrDIS = 0x08000000, TcrDIE = 0x04000000,
                   TcrARE = 0x00400000;

inline bool decrementerAsserted(const cpu_t *cpu) {
  const E500Cpu *e = e500Cpu(cpu);
  return (e->tsr & TsrDIS) && (e->tcr & TcrDIE);
}

uint32_t readBookEDecrementer(cpu_t *cpu);
void writeBookEDecrementer(cpu_t *cpu, uint32_t value);
/// TCR: a newly enabled, asserted interrupt is taken at the next boundary.
void writeBookETimerControl(cpu_t *cpu, uint32_t value);
/// The decrementer event: DEC has reached 0.
void bookEDecrementerExpired(cpu_t *cpu);

} // namespace powerpc
} // namespace vorn

#endif

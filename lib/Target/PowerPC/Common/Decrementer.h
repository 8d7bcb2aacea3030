//===- Decrementer.h - The decrementer's count at the time-base rate ------===//
//
// DEC is kept as the value last written and the cycle count at that moment,
// like the time base: it falls by one per ClockDivisor cycles. The variant
// posts its decrementer event for the tick at which it acts (the 750 when
// DEC passes 0, the e500 when it reaches 0, e500/BookEDecrementer.h).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_DECREMENTER_H
#define VORN_TARGET_POWERPC_COMMON_DECREMENTER_H

#include "Target/PowerPC/Common/PowerPCCpu.h"

#include <cstdint>

namespace vorn {
namespace powerpc {

/// Time-base ticks since DEC was last written.
uint64_t decrementerTicks(cpu_t *cpu);

/// DEC = \p value from now on; the decrementer event, if any is pending,
/// is withdrawn and posted again \p ticksToEvent ticks ahead (none for 0).
void startDecrementer(cpu_t *cpu, uint32_t value, uint64_t ticksToEvent);

} // namespace powerpc
} // namespace vorn

#endif

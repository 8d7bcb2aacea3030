//===- Ppc750Registers.h - The 750's registers by number ------------------===//
//
// The SPR set of the 750: 89 numbers, each a plain load and store except
// the four time-base numbers, whose reads give the running time base and
// whose writes are ignored, and DEC, which counts down one per time-base
// tick from the value last written and interrupts when it passes zero.
// Writes of a BAT register or SDR1 empty the address-translation caches.
// An unknown number reads 0 and is ignored on write.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_PPC750REGISTERS_H
#define VORN_TARGET_POWERPC_PPC750_PPC750REGISTERS_H

#include "Target/PowerPC/Common/Ppc750Cpu.h"

#include <cstdint>

namespace vorn {
namespace powerpc {
namespace ppc750 {

uint32_t sprGet(cpu_t *cpu, uint32_t id);
void sprSet(cpu_t *cpu, uint32_t id, uint32_t value);
bool sprIsValid(uint32_t id);

uint32_t fpr_get(cpu_t *cpu, uint32_t id);
void fpr_set(cpu_t *cpu, uint32_t id, uint32_t value);
bool fpr_isValidId(uint32_t id);

/// The decrementer as it reads now.
uint32_t readDecrementer(cpu_t *cpu);
/// Writes DEC and schedules the interrupt for when it passes zero.
void writeDecrementer(cpu_t *cpu, uint32_t value);
/// The decrementer event: taken while MSR[EE] is set, else held pending.
void decrementerEvent(cpu_t *cpu);

} // namespace ppc750
} // namespace powerpc
} // namespace vorn

#endif

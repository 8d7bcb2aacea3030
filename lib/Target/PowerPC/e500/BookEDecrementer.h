//===- BookEDecrementer.h - The e500's decrementer and timer status -------===//
//
// DEC stops at 0, where it sets TSR[DIS] and, with TCR[ARE], starts again
// from DECAR. The interrupt is asserted while TSR[DIS] and TCR[DIE] are
// both set and is taken at an instruction boundary once MSR[EE] allows.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_E500_BOOKEDECREMENTER_H
#define VORN_TARGET_POWERPC_E500_BOOKEDECREMENTER_H

#include "Target/PowerPC/Common/Decrementer.h"
#include "Target/PowerPC/Common/E500Cpu.h"

#include <cstdint>

namespace vorn {
namespace powerpc {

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

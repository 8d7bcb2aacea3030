//===- SparcAsi.h - Dispatch of alternate-space loads and stores ----------===//
//
// The processor does not interpret an ASI: it fills MT and calls the
// handler installed for the ASI in its read, write or probe table. There is
// no privilege or alignment check here; the handlers make their own. A
// handler that sets flag bit 21 asks for the instruction position to be
// looked up afresh (RebindNeeded).
//
// The out-of-line dispatchers have C linkage, so that translated code can
// call them by address like the other memory helpers.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCASI_H
#define VORN_TARGET_SPARC_SPARCASI_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/Compiler.h"

#include <cstdint>

/// Set by a handler to ask for rebinding.
constexpr uint32_t MTRebind = 1u << 21;

extern "C" {

VORN_API uint64_t kvorn__sparcAsiRead(cpu_t *cpu, uint32_t addr, unsigned size,
                                      uint32_t asi);
/// Takes the device lock and keeps it for the unlocking write.
VORN_API uint64_t kvorn__sparcAsiLockingRead(cpu_t *cpu, uint32_t addr,
                                             unsigned size, uint32_t asi);
VORN_API void kvorn__sparcAsiWrite(cpu_t *cpu, uint32_t addr, uint64_t value,
                                   unsigned size, uint32_t asi);
VORN_API void kvorn__sparcAsiUnlockingWrite(cpu_t *cpu, uint32_t addr,
                                            uint64_t value, unsigned size,
                                            uint32_t asi);
/// The host page an alternate-space atomic could work on directly, or null.
/// The word at \p addr first loses this processor's decoded and translated
/// forms, which the atomic may rewrite (physical::rewritesInPlace).
VORN_API void *emu__memoryProbeAsiPage(cpu_t *cpu, uint32_t addr,
                                       uint32_t asi);

} // extern "C"

inline uint8_t emu__sparcAsiRead8(cpu_t *cpu, uint32_t addr, uint32_t asi) {
  return uint8_t(kvorn__sparcAsiRead(cpu, addr, 0, asi));
}
inline uint16_t emu__sparcAsiRead16(cpu_t *cpu, uint32_t addr, uint32_t asi) {
  return uint16_t(kvorn__sparcAsiRead(cpu, addr, 1, asi));
}
inline uint32_t emu__sparcAsiRead32(cpu_t *cpu, uint32_t addr, uint32_t asi) {
  return uint32_t(kvorn__sparcAsiRead(cpu, addr, 2, asi));
}
/// The word at the lower address in bits 63..32.
inline uint64_t emu__sparcAsiRead64(cpu_t *cpu, uint32_t addr, uint32_t asi) {
  uint64_t v = kvorn__sparcAsiRead(cpu, addr, 3, asi);
  return (v << 32) | (v >> 32);
}
inline uint8_t emu__sparcAsiLockingRead8(cpu_t *cpu, uint32_t addr,
                                         uint32_t asi) {
  return uint8_t(kvorn__sparcAsiLockingRead(cpu, addr, 0, asi));
}
inline uint16_t emu__sparcAsiLockingRead16(cpu_t *cpu, uint32_t addr,
                                           uint32_t asi) {
  return uint16_t(kvorn__sparcAsiLockingRead(cpu, addr, 1, asi));
}
inline uint32_t emu__sparcAsiLockingRead32(cpu_t *cpu, uint32_t addr,
                                           uint32_t asi) {
  return uint32_t(kvorn__sparcAsiLockingRead(cpu, addr, 2, asi));
}
/// As the handler left it: not swapped.
inline uint64_t emu__sparcAsiLockingRead64(cpu_t *cpu, uint32_t addr,
                                           uint32_t asi) {
  return kvorn__sparcAsiLockingRead(cpu, addr, 3, asi);
}
inline void emu__sparcAsiWrite8(cpu_t *cpu, uint32_t addr, uint8_t v,
                                uint32_t asi) {
  kvorn__sparcAsiWrite(cpu, addr, v, 0, asi);
}
inline void emu__sparcAsiWrite16(cpu_t *cpu, uint32_t addr, uint16_t v,
                                 uint32_t asi) {
  kvorn__sparcAsiWrite(cpu, addr, v, 1, asi);
}
inline void emu__sparcAsiWrite32(cpu_t *cpu, uint32_t addr, uint32_t v,
                                 uint32_t asi) {
  kvorn__sparcAsiWrite(cpu, addr, v, 2, asi);
}
/// Swapped before the write: the lower-address word goes in bits 31..0.
inline void emu__sparcAsiWrite64(cpu_t *cpu, uint32_t addr, uint64_t v,
                                 uint32_t asi) {
  kvorn__sparcAsiWrite(cpu, addr, (v << 32) | (v >> 32), 3, asi);
}
inline void emu__sparcAsiUnlockingWrite8(cpu_t *cpu, uint32_t addr, uint8_t v,
                                         uint32_t asi) {
  kvorn__sparcAsiUnlockingWrite(cpu, addr, v, 0, asi);
}
inline void emu__sparcAsiUnlockingWrite16(cpu_t *cpu, uint32_t addr,
                                          uint16_t v, uint32_t asi) {
  kvorn__sparcAsiUnlockingWrite(cpu, addr, v, 1, asi);
}
inline void emu__sparcAsiUnlockingWrite32(cpu_t *cpu, uint32_t addr,
                                          uint32_t v, uint32_t asi) {
  kvorn__sparcAsiUnlockingWrite(cpu, addr, v, 2, asi);
}
/// Passed unswapped.
inline void emu__sparcAsiUnlockingWrite64(cpu_t *cpu, uint32_t addr,
                                          uint64_t v, uint32_t asi) {
  kvorn__sparcAsiUnlockingWrite(cpu, addr, v, 3, asi);
}

#endif

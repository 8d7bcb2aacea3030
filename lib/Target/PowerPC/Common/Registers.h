//===- Registers.h - Register classes, accessors and the time base --------===//
//
// Three register classes address the registers by number: gpr (r0-r31),
// pmcr (PMR numbers of mfpmr/mtpmr) and spr (SPR numbers of mfspr/mtspr);
// the variant's register access serves the last two. Numbers outside a
// class read 0, are ignored on write and test invalid; callers that must
// reject them test validity first.
//
// The time base is kept as the value last written and the cycle count at
// that moment; a read adds the ticks since (cycles / ClockDivisor).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_REGISTERS_H
#define VORN_TARGET_POWERPC_COMMON_REGISTERS_H

#include "Target/PowerPC/Common/E500Cpu.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

uint32_t gpr_get(cpu_t *cpu, uint32_t regid);
void gpr_set(cpu_t *cpu, uint32_t regid, uint32_t value);
bool gpr_isValidId(cpu_t *cpu, uint32_t regid);
uint32_t pmcr_get(cpu_t *cpu, uint32_t regid);
void pmcr_set(cpu_t *cpu, uint32_t regid, uint32_t value);
bool pmcr_isValidId(cpu_t *cpu, uint32_t regid);
uint32_t spr_get(cpu_t *cpu, uint32_t regid);
void spr_set(cpu_t *cpu, uint32_t regid, uint32_t value);
bool spr_isValidId(cpu_t *cpu, uint32_t regid);

// Plain accessors of the scalar registers both variants have.
#define PPC_SHARED_SCALAR(Name)                                                \
  inline uint32_t emu__get_##Name(cpu_t *cpu) { return cpu->Name; }            \
  inline void emu__set_##Name(cpu_t *cpu, uint32_t v) { cpu->Name = v; }
#include "Target/PowerPC/Common/ScalarRegisters.def"

// General-purpose registers. The low words are shared; the upper halves of
// the e500's SPE registers are its own.
inline uint32_t emu__get_gpr(cpu_t *cpu, unsigned i) { return cpu->gpr[i]; }
inline void emu__set_gpr(cpu_t *cpu, unsigned i, uint32_t v) {
  cpu->gpr[i] = v;
}
inline uint32_t __emu_getgpr(cpu_t *cpu, unsigned i) { return cpu->gpr[i]; }
/// Replaces the low word; an upper half stays.
inline void __emu_setgpr(cpu_t *cpu, unsigned i, uint32_t v) {
  cpu->gpr[i] = v;
}
/// A bit field of a register: the bits of Mask, shifted down on read.
inline uint32_t getField(uint32_t reg, uint32_t mask) {
  return (reg & mask) >> __builtin_ctz(mask);
}
inline uint32_t setField(uint32_t reg, uint32_t mask, uint32_t value) {
  return (reg & ~mask) | (value << __builtin_ctz(mask));
}
// The time base.
uint64_t emu__readTimeBase(cpu_t *cpu);
void emu__updateTimeBase(cpu_t *cpu);
void emu__setTBL(cpu_t *cpu, uint32_t v);
void emu__setTBU(cpu_t *cpu, uint32_t v);
uint32_t emu__readTBL_u(cpu_t *cpu);
uint32_t emu__readTBU_u(cpu_t *cpu);

inline uint64_t emu__getSpr(cpu_t *cpu, uint32_t id) { return spr_get(cpu, id); }
inline void emu__setSpr(cpu_t *cpu, uint32_t id, uint32_t v) {
  spr_set(cpu, id, v);
}
inline bool emu__isValidSprRegId(cpu_t *cpu, uint32_t id) {
  return spr_isValidId(cpu, id);
}

namespace vorn {
namespace powerpc {

/// The processor's cycle count now.
uint64_t cycleCount(cpu_t *cpu);
/// ClockDivisor from the variant's clocks (each variant defines it).
void updateClockDivisor(cpu_t *cpu);

using IdNameMap = std::unordered_map<uint32_t, std::vector<std::string>>;
using NameIdMap = std::unordered_map<std::string, uint32_t>;

extern const IdNameMap &gpr_idNameMap;
extern const NameIdMap &gpr_nameIdMap;
/// Trap names by number; nothing adds to it.
extern const std::map<uint32_t, std::string> &Traps;

} // namespace powerpc
} // namespace vorn

#endif

//===- E500Registers.h - The e500's register accessors and classes --------===//
//
// The accessors of the e500's own registers and the tables of its spr and
// pmcr classes, which the shared register classes reach through the
// variant's register access.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_E500_E500REGISTERS_H
#define VORN_TARGET_POWERPC_E500_E500REGISTERS_H

#include "Target/PowerPC/Common/E500Cpu.h"
#include "Target/PowerPC/Common/Registers.h"

#include <cstdint>

// Plain accessors of the e500's own scalar registers.
#define PPC_SHARED_SCALAR(Name)
#define PPC_SCALAR(Name)                                                       \
  inline uint32_t emu__get_##Name(cpu_t *cpu) {                                \
    return vorn::powerpc::e500Cpu(cpu)->Name;                                  \
  }                                                                            \
  inline void emu__set_##Name(cpu_t *cpu, uint32_t v) {                        \
    vorn::powerpc::e500Cpu(cpu)->Name = v;                                     \
  }
#include "Target/PowerPC/Common/ScalarRegisters.def"

// The 64-bit SPE registers and their upper halves.
inline uint64_t emu__getRegFull(cpu_t *cpu, unsigned i) {
  return vorn::powerpc::fullGpr(cpu, i);
}
inline void emu__setRegFull(cpu_t *cpu, unsigned i, uint64_t v) {
  vorn::powerpc::setFullGpr(cpu, i, v);
}
inline uint32_t emu__getRegHi(cpu_t *cpu, unsigned i) {
  return vorn::powerpc::e500Cpu(cpu)->gprHigh[i];
}
inline void emu__setRegHi(cpu_t *cpu, unsigned i, uint32_t v) {
  vorn::powerpc::e500Cpu(cpu)->gprHigh[i] = v;
}

// Indexed arrays; the index is the caller's to keep in range.
inline uint32_t emu__ppc_getIvor(cpu_t *cpu, unsigned i) {
  return vorn::powerpc::e500Cpu(cpu)->ivor[i];
}
inline void emu__ppc_setIvor(cpu_t *cpu, unsigned i, uint32_t v) {
  vorn::powerpc::e500Cpu(cpu)->ivor[i] = v;
}
inline uint32_t emu__ppc_getCsrr(cpu_t *cpu, unsigned i) {
  return vorn::powerpc::e500Cpu(cpu)->csrr[i];
}
inline void emu__ppc_setCsrr(cpu_t *cpu, unsigned i, uint32_t v) {
  vorn::powerpc::e500Cpu(cpu)->csrr[i] = v;
}

constexpr uint32_t IvoMask = 0x0001fff0;
inline uint32_t emu__get_ivor_ivo(cpu_t *cpu, unsigned i) {
  return getField(emu__ppc_getIvor(cpu, i), IvoMask);
}
inline void emu__set_ivor_ivo(cpu_t *cpu, unsigned i, uint32_t v) {
  emu__ppc_setIvor(cpu, i, setField(emu__ppc_getIvor(cpu, i), IvoMask, v));
}
inline uint32_t emu__get_csrr_ivo(cpu_t *cpu, unsigned i) {
  return getField(emu__ppc_getCsrr(cpu, i), IvoMask);
}
inline void emu__set_csrr_ivo(cpu_t *cpu, unsigned i, uint32_t v) {
  emu__ppc_setCsrr(cpu, i, setField(emu__ppc_getCsrr(cpu, i), IvoMask, v));
}

// The registers whose access does more than load or store.
uint32_t emu__ppc_getATBL(cpu_t *cpu);
uint32_t emu__ppc_getATBU(cpu_t *cpu);
void emu__ppc_setHID0(cpu_t *cpu, uint32_t v);
void emu__ppc_setTSR(cpu_t *cpu, uint32_t v);
uint32_t emu__ppc_getIvpr(cpu_t *cpu);
void emu__ppc_setL1CSR0(cpu_t *cpu, uint32_t v);
uint32_t emu__ppc_getL1CSR1(cpu_t *cpu);

namespace vorn {
namespace powerpc {

extern const IdNameMap &pmcr_idNameMap;
extern const NameIdMap &pmcr_nameIdMap;
extern const IdNameMap &spr_idNameMap;
extern const NameIdMap &spr_nameIdMap;

} // namespace powerpc
} // namespace vorn

#endif

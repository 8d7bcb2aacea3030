//===- RegisterAccessors.h - One getter and setter per 750 register -------===//
//
// Every accessor is 32 bits wide. The floating-point forms see the low
// word of the 64-bit register and store a zero-extended word. The indexed
// forms take the 0-based position in the family's array and test nothing.
// The names follow the architecture's register names, so pmc1 is pmc[0]
// and hid4 is hid[3].
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_REGISTERACCESSORS_H
#define VORN_TARGET_POWERPC_PPC750_REGISTERACCESSORS_H

#include "Target/PowerPC/Common/Ppc750Cpu.h"

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace powerpc {
namespace ppc750 {

#define PPC750_REGISTER(Name, Field)                                           \
  inline uint32_t emu__get_##Name(cpu_t *cpu) {                                \
    return uint32_t(ppc750Cpu(cpu)->Field);                                    \
  }                                                                            \
  inline void emu__set_##Name(cpu_t *cpu, uint32_t v) {                        \
    ppc750Cpu(cpu)->Field = v;                                                 \
  }
#include "Target/PowerPC/ppc750/RegisterList.def"

#define PPC750_FAMILY(Name, Field)                                             \
  inline uint32_t emu__get_##Name(cpu_t *cpu, unsigned idx0) {                 \
    return uint32_t(ppc750Cpu(cpu)->Field[idx0]);                              \
  }                                                                            \
  inline void emu__set_##Name(cpu_t *cpu, unsigned idx0, uint32_t v) {         \
    ppc750Cpu(cpu)->Field[idx0] = v;                                           \
  }
PPC750_FAMILY(gpr, Super.gpr)
PPC750_FAMILY(gqr, gqr)
PPC750_FAMILY(hid, hid)
PPC750_FAMILY(mmcr, mmcr)
PPC750_FAMILY(pmc, pmc)
PPC750_FAMILY(thrm, thrm)
PPC750_FAMILY(ummcr, ummcr)
PPC750_FAMILY(upmc, upmc)
#undef PPC750_FAMILY

inline uint32_t __emu_getgpr(cpu_t *cpu, unsigned idx) { return cpu->gpr[idx]; }
inline void __emu_setgpr(cpu_t *cpu, unsigned idx, uint32_t v) {
  cpu->gpr[idx] = v;
}

inline uint32_t emu__get_ibat(cpu_t *cpu, unsigned idx0, unsigned idx1) {
  return ppc750Cpu(cpu)->ibat[idx0][idx1];
}
inline void emu__set_ibat(cpu_t *cpu, unsigned idx0, unsigned idx1,
                          uint32_t v) {
  ppc750Cpu(cpu)->ibat[idx0][idx1] = v;
}
inline uint32_t emu__get_dbat(cpu_t *cpu, unsigned idx0, unsigned idx1) {
  return ppc750Cpu(cpu)->dbat[idx0][idx1];
}
inline void emu__set_dbat(cpu_t *cpu, unsigned idx0, unsigned idx1,
                          uint32_t v) {
  ppc750Cpu(cpu)->dbat[idx0][idx1] = v;
}

/// Stores the MSR and does nothing else.
inline void emu__ppc_setMsrReg(cpu_t *cpu, uint32_t val) { cpu->msr = val; }

/// A register's accessors by its name.
struct RegisterAccessor {
  const char *Name;
  uint32_t (*Get)(cpu_t *);
  void (*Set)(cpu_t *, uint32_t);
};

/// Every register of the list, in list order.
const RegisterAccessor *registerAccessors(size_t *count);
/// The accessors of the register called name; null for an unknown name.
const RegisterAccessor *findRegisterAccessor(const char *name);

} // namespace ppc750
} // namespace powerpc
} // namespace vorn

#endif

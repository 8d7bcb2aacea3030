//===- SparcStateRegisters.cpp - FSR and PSR helpers of translated code ---===//

#include "Target/Sparc/SparcStateRegisters.h"

#include "Target/Sparc/SparcRegisters.h"

extern "C" {

uint32_t emu__sparcGetFsr(cpu_t *cpu) { return cpu->fsr; }
void emu__sparcSetFsr(cpu_t *cpu, uint32_t value) { cpu->fsr = value; }

#define VORN_FSR_READER(Name, Field)                                           \
  uint32_t emu__sparcGetFsr##Name(cpu_t *cpu) { return fsrField(cpu, Field); }
#define VORN_FSR_READER8(Name, Field)                                          \
  VORN_FSR_READER(Name, Field)                                                 \
  uint8_t emu__sparcGetFsr##Name##8(cpu_t * cpu) {                             \
    return uint8_t(fsrField(cpu, Field));                                      \
  }
#define VORN_FSR_WRITER(Name, Field)                                           \
  void emu__sparcSetFsr##Name(cpu_t *cpu, uint32_t v) {                        \
    setFsrField(cpu, Field, v);                                                \
  }                                                                            \
  void emu__sparcSetFsr##Name##8(cpu_t * cpu, uint8_t v) {                     \
    setFsrField(cpu, Field, v);                                                \
  }
VORN_FSR_READER8(RD, FsrRD)
VORN_FSR_READER8(TEM, FsrTEM)
VORN_FSR_READER(NS, FsrNS)
VORN_FSR_READER(Ver, FsrVer)
VORN_FSR_READER8(Ftt, FsrFtt)
VORN_FSR_READER(Qne, FsrQne)
VORN_FSR_READER8(Fcc, FsrFcc)
VORN_FSR_READER8(Aexc, FsrAexc)
VORN_FSR_READER8(Cexc, FsrCexc)
VORN_FSR_WRITER(Ftt, FsrFtt)
VORN_FSR_WRITER(Fcc, FsrFcc)
VORN_FSR_WRITER(Aexc, FsrAexc)
VORN_FSR_WRITER(Cexc, FsrCexc)
#undef VORN_FSR_READER
#undef VORN_FSR_READER8
#undef VORN_FSR_WRITER

uint32_t emu__sparcGetPsr(cpu_t *cpu) { return vorn::sparc::getPsr(cpu); }

} // extern "C"

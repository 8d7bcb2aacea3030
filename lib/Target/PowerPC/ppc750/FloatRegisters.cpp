//===- FloatRegisters.cpp - The 750's FPR accessors -----------------------===//

#include "Target/PowerPC/ppc750/FloatRegisters.h"

using vorn::powerpc::ppc750Cpu;
using vorn::powerpc::singleStore;
using vorn::powerpc::singleView;

uint64_t emu__get_fpr(cpu_t *cpu, unsigned n) { return ppc750Cpu(cpu)->fpr[n]; }
void emu__set_fpr(cpu_t *cpu, unsigned n, uint64_t v) {
  ppc750Cpu(cpu)->fpr[n] = v;
}
// Raw 64-bit access, the same as emu__get_fpr and emu__set_fpr, so NaN payloads and signalling
// bits pass unchanged.
uint64_t emu__getFpr64(cpu_t *cpu, unsigned n) {
  return ppc750Cpu(cpu)->fpr[n];
}
void emu__setFpr64(cpu_t *cpu, unsigned n, uint64_t v) {
  ppc750Cpu(cpu)->fpr[n] = v;
}
uint32_t emu__getFpr32(cpu_t *cpu, unsigned n) {
  return singleView(ppc750Cpu(cpu)->fpr[n]);
}
// The cast drops the upper half of v, and the whole register is replaced, so nothing of the old
// binary64 image remains.
void emu__setFpr32(cpu_t *cpu, unsigned n, uint64_t v) {
  ppc750Cpu(cpu)->fpr[n] = singleStore(uint32_t(v));
}

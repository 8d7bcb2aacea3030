//===- FloatRegisters.h - The 750's FPRs as binary64 and binary32 -*- C++ -*-===//
//
// FPRs hold binary64 images, read and written as binary32 through the
// views of FloatViews.h. Register numbers are not checked.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_FLOATREGISTERS_H
#define VORN_TARGET_POWERPC_PPC750_FLOATREGISTERS_H

#include "Target/PowerPC/Common/FloatViews.h"
#include "Target/PowerPC/Common/Ppc750Cpu.h"

#include <cstdint>

uint64_t emu__get_fpr(cpu_t *cpu, unsigned n);
void emu__set_fpr(cpu_t *cpu, unsigned n, uint64_t v);
uint64_t emu__getFpr64(cpu_t *cpu, unsigned n);
void emu__setFpr64(cpu_t *cpu, unsigned n, uint64_t v);
/// The single view of FPR n.
uint32_t emu__getFpr32(cpu_t *cpu, unsigned n);
/// The single store of the low 32 bits of v into FPR n.
void emu__setFpr32(cpu_t *cpu, unsigned n, uint64_t v);

#endif

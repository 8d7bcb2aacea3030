//===- SparcStateRegisters.h - FSR and PSR helpers of translated code -----===//
//
// The floating-point state register, whole and field by field, and the
// whole PSR with its condition codes merged in from HostFlags, as out-of-line
// functions with C linkage: translated code calls them by address with the
// processor record in the first argument register.
//
// FSR fields: RD 31..30, TEM 27..23, NS 22, ver 19..17, ftt 16..14, qne 13,
// fcc 11..10, aexc 9..5, cexc 4..0. A reader returns the field shifted down;
// a writer clears the field and ORs the value in at its place, and the value
// must already fit (it is not masked). The forms ending in 8 take and give
// the field as a byte.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCSTATEREGISTERS_H
#define VORN_TARGET_SPARC_SPARCSTATEREGISTERS_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/Compiler.h"

#include <cstdint>

extern "C" {

VORN_API uint32_t emu__sparcGetFsr(cpu_t *cpu);
VORN_API void emu__sparcSetFsr(cpu_t *cpu, uint32_t value);

VORN_API uint32_t emu__sparcGetFsrRD(cpu_t *cpu);
VORN_API uint8_t emu__sparcGetFsrRD8(cpu_t *cpu);
VORN_API uint32_t emu__sparcGetFsrTEM(cpu_t *cpu);
VORN_API uint8_t emu__sparcGetFsrTEM8(cpu_t *cpu);
VORN_API uint32_t emu__sparcGetFsrNS(cpu_t *cpu);
VORN_API uint32_t emu__sparcGetFsrVer(cpu_t *cpu);
VORN_API uint32_t emu__sparcGetFsrFtt(cpu_t *cpu);
VORN_API uint8_t emu__sparcGetFsrFtt8(cpu_t *cpu);
VORN_API uint32_t emu__sparcGetFsrQne(cpu_t *cpu);
VORN_API uint32_t emu__sparcGetFsrFcc(cpu_t *cpu);
VORN_API uint8_t emu__sparcGetFsrFcc8(cpu_t *cpu);
VORN_API uint32_t emu__sparcGetFsrAexc(cpu_t *cpu);
VORN_API uint8_t emu__sparcGetFsrAexc8(cpu_t *cpu);
VORN_API uint32_t emu__sparcGetFsrCexc(cpu_t *cpu);
VORN_API uint8_t emu__sparcGetFsrCexc8(cpu_t *cpu);

VORN_API void emu__sparcSetFsrFtt(cpu_t *cpu, uint32_t value);
VORN_API void emu__sparcSetFsrFtt8(cpu_t *cpu, uint8_t value);
VORN_API void emu__sparcSetFsrFcc(cpu_t *cpu, uint32_t value);
VORN_API void emu__sparcSetFsrFcc8(cpu_t *cpu, uint8_t value);
VORN_API void emu__sparcSetFsrAexc(cpu_t *cpu, uint32_t value);
VORN_API void emu__sparcSetFsrAexc8(cpu_t *cpu, uint8_t value);
VORN_API void emu__sparcSetFsrCexc(cpu_t *cpu, uint32_t value);
VORN_API void emu__sparcSetFsrCexc8(cpu_t *cpu, uint8_t value);

/// The full PSR: the stored word with HostFlags' N, Z, V and C at bits 23,
/// 22, 21 and 20.
VORN_API uint32_t emu__sparcGetPsr(cpu_t *cpu);

} // extern "C"

#endif

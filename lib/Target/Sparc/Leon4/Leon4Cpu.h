//===- Leon4Cpu.h - The LEON4 processor variant ---------------------------===//
//
// The common SPARC processor with the LEON4 additions: the three
// system-control registers of alternate space 0x02, optional level-1 cache
// models, the configuration register %asr17, a cycle up-counter read
// through %asr22 and %asr23, power-down through %asr19, an AMBA
// plug-and-play record and, for the GR740/NGMP type (CPUType 4), a reset
// address that other models change through "DynamicResetAddressIface".
// Every reset leaves these as they are.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_LEON4_LEON4CPU_H
#define VORN_TARGET_SPARC_LEON4_LEON4CPU_H

#include "Target/Sparc/LeonCacheRegisters.h"
#include "Target/Sparc/LeonCaches.h"
#include "Target/Sparc/LeonVariant.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/AmbaPnp.h"
#include "vorn/CpuIface.h"
#include "vorn/DynamicResetAddressIface.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace leon4 {

/// %asr17 of processor 0: eight windows, multiply/divide, multiply-
/// accumulate, floating-point code 2.
constexpr uint32_t Asr17 = 0x00000B07;
/// CPUType of a plain LEON4 and of the GR740/NGMP processor.
constexpr int32_t PlainType = 3;
constexpr int32_t Gr740Type = 4;
/// Where a GR740/NGMP processor starts until told otherwise.
constexpr uint32_t Gr740ResetAddress = 0xC0000000;

/// Registers the class "Leon4" with every member; the plug-in entry.
vorn_Class *registerClass();

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);
const vorn_CpuInfo *getCPUInfo(void *obj);
/// The plug-and-play record shared by every LEON4.
vorn_AhbPnp *getAhbPnp(void *obj);

// Alternate space 0x02 (LeonCacheRegisters.h).
constexpr auto systemControlRead = leon::cacheRegistersRead;
constexpr auto systemControlWrite = leon::cacheRegistersWrite;

/// %asr22 and %asr23 read handlers: the high 24 and the low 32 bits of the
/// processor's cycle count, sampled anew by every read.
void asr22Read(void *obj, uint32_t instruction);
void asr23Read(void *obj, uint32_t instruction);

using leon::asr19Write;
using leon::dcacheWrite;
using leon::dynamicResetAddressIface;
using leon::icacheWrite;

} // namespace leon4
} // namespace sparc
} // namespace vorn

#endif

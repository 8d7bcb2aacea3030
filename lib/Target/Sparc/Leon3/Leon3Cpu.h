//===- Leon3Cpu.h - The LEON3 processor variant ---------------------------===//
//
// The common SPARC processor with the LEON3 additions: three system-control
// registers in alternate space 0x02 (cache control and the two cache
// configuration words), optional level-1 cache models, the processor
// configuration register %asr17, power-down through %asr19 and an AMBA
// plug-and-play record. Every processor reset leaves these as they are.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_LEON3_LEON3CPU_H
#define VORN_TARGET_SPARC_LEON3_LEON3CPU_H

#include "Target/Sparc/LeonCacheRegisters.h"
#include "Target/Sparc/LeonCaches.h"
#include "Target/Sparc/LeonVariant.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/AmbaPnp.h"
#include "vorn/CpuIface.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace leon3 {

/// %asr17 of processor 0: eight windows, bits 11-8 set.
constexpr uint32_t Asr17 = 0x00000F07;
using leon::CacheConfigAtCreation;

/// Registers the class "Leon3" with every member; the plug-in entry.
vorn_Class *registerClass();

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);
const vorn_CpuInfo *getCPUInfo(void *obj);
/// The plug-and-play record shared by every LEON3.
vorn_AhbPnp *getAhbPnp(void *obj);

// Alternate space 0x02 (LeonCacheRegisters.h).
constexpr auto systemControlRead = leon::cacheRegistersRead;
constexpr auto systemControlWrite = leon::cacheRegistersWrite;
constexpr auto resetSystemRegisters = leon::setCacheRegistersAtCreation;

/// %asr17 write handler: the write replaces the whole register.
void asr17Write(void *obj, uint32_t instruction);
using leon::asr19Write;
using leon::dcacheWrite;
using leon::icacheWrite;

} // namespace leon3
} // namespace sparc
} // namespace vorn

#endif

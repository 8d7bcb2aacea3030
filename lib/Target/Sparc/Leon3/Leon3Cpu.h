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
/// The cache configuration word until a cache is connected.
constexpr uint32_t CacheConfigAtCreation = 0x09200008;

/// Registers the class "Leon3" with every member; the plug-in entry.
vorn_Class *registerClass();

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);
const vorn_CpuInfo *getCPUInfo(void *obj);
/// The plug-and-play record shared by every LEON3.
vorn_AhbPnp *getAhbPnp(void *obj);

// Alternate space 0x02: 0x00 cache control (a write stores the whole word,
// then drives the connected caches), 0x08 and 0x0C the instruction and data
// cache configuration; other addresses read 0 and ignore writes.
void systemControlRead(void *obj, vorn_MemTransaction *mt);
void systemControlWrite(void *obj, vorn_MemTransaction *mt);
/// The three registers at their values on creation.
void resetSystemRegisters(cpu_t *cpu);

/// %asr17 write handler: the write replaces the whole register.
void asr17Write(void *obj, uint32_t instruction);
using leon::asr19Write;
using leon::dcacheWrite;
using leon::icacheWrite;

} // namespace leon3
} // namespace sparc
} // namespace vorn

#endif

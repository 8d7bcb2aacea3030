//===- Leon2Cpu.h - The LEON2 processor variant ---------------------------===//
//
// The common SPARC processor as the LEON2: SPARC V8 without casa, umac and
// smac, without an MMU (its accesses go to "memAccess"), with the LEON2 map
// of alternate spaces (forced cache misses on 0x00-0x04 and 0x07, cache
// flushes on 0x05 and 0x06), optional cache models reached only from those
// spaces, no ancillary state register handlers, and an optional detector of
// the AT697 software-trap anomaly (IPN #384).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_LEON2_LEON2CPU_H
#define VORN_TARGET_SPARC_LEON2_LEON2CPU_H

#include "Target/Sparc/InstructionForms.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/CpuIface.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace leon2 {

/// The LEON2's instruction set, "sparcv8".
constexpr Variant FeatureSet = SPARC_V8;

/// Registers the class "Leon2" with every member; the plug-in entry.
vorn_Class *registerClass();

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);
const vorn_CpuInfo *getCPUInfo(void *obj);

/// Whether trap type \p tt is one the AT697 anomaly concerns: the software
/// traps 16-31 and 80-95 (types 0x90-0x9F and 0xD0-0xDF).
constexpr bool isAt697ErrataTrap(uint32_t tt) {
  return ((tt & 0xFF) | 0x40) >> 4 == 0xD;
}

/// "vorn.cpuTrapEntry" handler: logs the anomaly at the processor's pc.
void at697f_ipn_384_errata_detector(void *arg, vorn_Object *source, void *info);

} // namespace leon2
} // namespace sparc
} // namespace vorn

#endif

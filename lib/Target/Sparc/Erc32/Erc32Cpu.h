//===- Erc32Cpu.h - The ERC32 processor variant ---------------------------===//
//
// The common SPARC processor as the ERC32: SPARC V7, that is V8 without the
// integer multiply and divide instructions, flush, casa, umac, smac and the
// partial PSR write; no MMU (its accesses go to "memAccess"), no caches, no
// alternate-space handlers beyond the instruction and data spaces and no
// ancillary state register handlers.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_ERC32_ERC32CPU_H
#define VORN_TARGET_SPARC_ERC32_ERC32CPU_H

#include "Target/Sparc/InstructionForms.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/CpuIface.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace erc32 {

/// The ERC32's instruction set, "sparcv7".
constexpr Variant FeatureSet = SPARC_V7;

/// Registers the class "Erc32"; the plug-in entry.
vorn_Class *registerClass();

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);
const vorn_CpuInfo *getCPUInfo(void *obj);

} // namespace erc32
} // namespace sparc
} // namespace vorn

#endif

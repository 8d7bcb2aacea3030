//===- Ppc750.h - The PowerPC 750 processor class -------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_PPC750_H
#define VORN_TARGET_POWERPC_PPC750_PPC750_H

#include "vorn/CpuIface.h"
#include "vorn/Object.h"

namespace vorn {
namespace powerpc {
namespace ppc750 {

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);
const vorn_CpuInfo *getCPUInfo(void *obj);
/// Registers "ppc750" with its MMU.
vorn_Class *registerClass();

} // namespace ppc750
} // namespace powerpc
} // namespace vorn

#endif

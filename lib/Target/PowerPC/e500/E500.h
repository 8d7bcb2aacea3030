//===- E500.h - The e500v2 processor class --------------------------------===//

#ifndef VORN_TARGET_POWERPC_E500_E500_H
#define VORN_TARGET_POWERPC_E500_E500_H

#include "Target/PowerPC/e500/E500Mmu.h"

#include "vorn/E500MMUIface.h"
#include "vorn/Object.h"

namespace vorn {
namespace powerpc {

/// Raises the Book-E interrupt \p id (an IVOR number) by its deferred form;
/// the ones the e500 cannot raise are logged.
void ppcTrap(cpu_t *cpu, int id);
// The processor interface's trap operations, by IVOR number.
void raiseTrap(void *obj, int id);
void raiseTrapNoJmp(void *obj, int id);

namespace e500 {

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);
/// TCR cleared and the decrementer stopped at 0, as at power-on.
void resetTimers(cpu_t *cpu);
/// Registers "e500v2".
vorn_Class *registerClass();

} // namespace e500
} // namespace powerpc
} // namespace vorn

#endif

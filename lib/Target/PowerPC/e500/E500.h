//===- E500.h - The e500v2 processor class --------------------------------===//

#ifndef VORN_TARGET_POWERPC_E500_E500_H
#define VORN_TARGET_POWERPC_E500_E500_H

#include "Target/PowerPC/e500/E500Mmu.h"

#include "vorn/Object.h"

/// "E500MMUIface": TLB entries as records; indices are not checked.
struct vorn_E500MMUIface {
  vorn_E500TLBEntry (*getTLB0Entry)(void *Obj, unsigned Set, unsigned Way);
  void (*setTLB0Entry)(void *Obj, unsigned Set, unsigned Way,
                       const vorn_E500TLBEntry *Entry);
  vorn_E500TLBEntry (*getTLB1Entry)(void *Obj, unsigned Index);
  void (*setTLB1Entry)(void *Obj, unsigned Index, const vorn_E500TLBEntry *Entry);
};

namespace vorn {
namespace powerpc {
namespace e500 {

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);
/// Registers "e500v2".
vorn_Class *registerClass();

} // namespace e500
} // namespace powerpc
} // namespace vorn

#endif

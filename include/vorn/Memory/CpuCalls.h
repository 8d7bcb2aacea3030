//===- CpuCalls.h - The processor operations memory models call -*- C++ -*-===//
//
// The memory models reach a processor only through the few operations
// below: its number in the memory space (CPUId of the processor header),
// the slots of its "CpuIface" that drop address translations or report the
// program counter, the invalid-access table of its class VTable, and the
// wrotePage operation of a target-execution interface. A null interface or
// slot makes the call do nothing.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_CPUCALLS_H
#define VORN_MEMORY_CPUCALLS_H

#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"
#include "vorn/MemAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Propval.h"

#include <cstdint>

namespace vorn {
namespace memory {
namespace cpu {

/// The processor's number in its memory space.
inline uint32_t cpuId(const vorn_Object *cpu) {
  return reinterpret_cast<const vorn_Cpu *>(cpu)->CPUId;
}

/// The initiator of \p mt when it is a processor, else null.
inline vorn_Object *initiatingCpu(const vorn_MemTransaction *mt) {
  return mt->Initiator && mt->InitiatorType == voIT_Cpu ? mt->Initiator
                                                        : nullptr;
}

inline const vorn_CpuVTable *vtableOf(vorn_Object *cpu) {
  return static_cast<const vorn_CpuVTable *>(vorn_getVTable(cpu));
}

/// The processor's invalid-access table, or null.
inline const vorn_MemAccessIface *invalidAccessOf(vorn_Object *cpu) {
  const vorn_CpuVTable *vt = vtableOf(cpu);
  return vt ? vt->InvalidAccess : nullptr;
}

/// The "CpuIface" record of a processor reference, or null.
inline const vorn_CpuIface *cpuIfaceOf(const vorn_IfaceRef &cpu) {
  return static_cast<const vorn_CpuIface *>(cpu.Iface);
}

inline void invalidateAtc(const vorn_IfaceRef &cpu, uint64_t address,
                          uint64_t pages, uint32_t flags) {
  const vorn_CpuIface *iface = cpuIfaceOf(cpu);
  if (iface && iface->invalidateAtc)
    iface->invalidateAtc(cpu.Obj, address, pages, flags);
}

inline void invalidateFetchAtc(const vorn_IfaceRef &cpu) {
  const vorn_CpuIface *iface = cpuIfaceOf(cpu);
  if (iface && iface->invalidateFetchAtc)
    iface->invalidateFetchAtc(cpu.Obj);
}

inline void purgeDirtyPages(const vorn_IfaceRef &cpu) {
  const vorn_CpuIface *iface = cpuIfaceOf(cpu);
  if (iface && iface->purgeDirtyPages)
    iface->purgeDirtyPages(cpu.Obj);
}

/// The program counter through the processor's VTable; 0 without one.
inline uint64_t getPc(vorn_Object *cpu) {
  const vorn_CpuVTable *vt = vtableOf(cpu);
  if (!vt || !vt->Cpu || !vt->Cpu->getPc)
    return 0;
  return vt->Cpu->getPc(cpu);
}

/// wrotePage(target, address, pa) of a target-execution reference.
inline void wrotePage(const vorn_IfaceRef &target, uint64_t address,
                      uint64_t pa) {
  auto *iface = static_cast<const vorn_TargetExecutionIface *>(target.Iface);
  if (iface && iface->wrotePage)
    iface->wrotePage(target.Obj, address, pa);
}

} // namespace cpu
} // namespace memory
} // namespace vorn

#endif

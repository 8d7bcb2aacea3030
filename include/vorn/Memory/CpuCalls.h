//===- CpuCalls.h - The processor operations memory models call -*- C++ -*-===//
//
// The memory models reach a processor only through the few operations
// below: its number in the memory space (CPUId of the processor header),
// the slots of its "CpuIface" that drop address translations, leave the
// run loop or report the program counter, the invalid-access table of its
// class VTable, and the wrotePage operation of a target-execution
// interface. The processor records themselves belong to the processor
// support; these helpers read them by their fixed slot positions so that
// the memory models need nothing else of them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_CPUCALLS_H
#define VORN_MEMORY_CPUCALLS_H

#include "vorn/Memory/MemAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Propval.h"
#include "vorn/Support/NewObjectSystem.h"

#include <cstdint>

namespace vorn {
namespace memory {
namespace cpu {

/// Slot positions in the processor interface record (vorn_CpuIface).
enum CpuIfaceSlot : unsigned {
  ExitEmuCoreSlot = 7,
  GetPcSlot = 13,
  InvalidateAtcSlot = 28,
  InvalidateFetchAtcSlot = 53
};

/// Slot position of wrotePage in the target-execution interface.
constexpr unsigned WrotePageSlot = 1;

/// The leading members of a processor class's VTable record.
struct CpuVTableView {
  const void *Cpu;
  const void *Irq;
  const vorn_MemAccessIface *InvalidAccess;
};

using GenericSlot = void (*)();

/// The operation in slot \p slot of an interface record, cast to \p Fn;
/// null for a null record.
template <class Fn> inline Fn slotOf(const void *iface, unsigned slot) {
  if (!iface)
    return nullptr;
  return reinterpret_cast<Fn>(static_cast<const GenericSlot *>(iface)[slot]);
}

/// The processor's number in its memory space.
inline uint32_t cpuId(const vorn_Object *cpu) {
  return reinterpret_cast<const CpuHeaderPrefix *>(cpu)->CPUId;
}

/// The initiator of \p mt when it is a processor, else null.
inline vorn_Object *initiatingCpu(const vorn_MemTransaction *mt) {
  return mt->Initiator && mt->InitiatorType == voIT_Cpu ? mt->Initiator
                                                        : nullptr;
}

inline const CpuVTableView *vtableOf(vorn_Object *cpu) {
  return static_cast<const CpuVTableView *>(vorn_getVTable(cpu));
}

/// The processor's invalid-access table, or null.
inline const vorn_MemAccessIface *invalidAccessOf(vorn_Object *cpu) {
  const CpuVTableView *vt = vtableOf(cpu);
  return vt ? vt->InvalidAccess : nullptr;
}

inline void invalidateAtc(const vorn_IfaceRef &cpu, uint64_t address,
                          uint64_t pages, uint32_t flags) {
  using Fn = void (*)(void *, uint64_t, uint64_t, uint32_t);
  if (Fn fn = slotOf<Fn>(cpu.Iface, InvalidateAtcSlot))
    fn(cpu.Obj, address, pages, flags);
}

inline void invalidateFetchAtc(const vorn_IfaceRef &cpu) {
  using Fn = void (*)(void *);
  if (Fn fn = slotOf<Fn>(cpu.Iface, InvalidateFetchAtcSlot))
    fn(cpu.Obj);
}

/// The program counter through the processor's VTable; 0 without one.
inline uint64_t getPc(vorn_Object *cpu) {
  using Fn = uint64_t (*)(void *);
  const CpuVTableView *vt = vtableOf(cpu);
  Fn fn = vt ? slotOf<Fn>(vt->Cpu, GetPcSlot) : nullptr;
  return fn ? fn(cpu) : 0;
}

/// wrotePage(target, address, pa) of a target-execution reference.
inline void wrotePage(const vorn_IfaceRef &target, uint64_t address,
                      uint64_t pa) {
  using Fn = void (*)(void *, uint64_t, uint64_t);
  if (Fn fn = slotOf<Fn>(target.Iface, WrotePageSlot))
    fn(target.Obj, address, pa);
}

} // namespace cpu
} // namespace memory
} // namespace vorn

#endif

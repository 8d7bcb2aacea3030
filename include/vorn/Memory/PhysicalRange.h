//===- PhysicalRange.h - Ranges inside the physical addresses ---*- C++ -*-===//
//
// A memory space decodes 36-bit physical addresses. Commands that mark or
// watch a range refuse one that starts beyond that, runs past its end or
// wraps around, before anything changes: the space would otherwise mark
// only part of it, or the bytes at the address cut to fewer bits.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_PHYSICALRANGE_H
#define VORN_MEMORY_PHYSICALRANGE_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace memory {

/// Whether [addr, addr + len) lies inside the physical address space; logs
/// the refusal as an error against \p obj when it does not.
VORN_API bool checkPhysicalRange(vorn_Object *obj, uint64_t addr,
                                 uint64_t len);

} // namespace memory
} // namespace vorn

#endif

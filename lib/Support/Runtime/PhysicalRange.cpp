//===- PhysicalRange.cpp - Ranges inside the physical addresses -----------===//

#include "vorn/Memory/PhysicalRange.h"

#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"

#include <cinttypes>

namespace vorn {
namespace memory {

bool checkPhysicalRange(vorn_Object *obj, uint64_t addr, uint64_t len) {
  constexpr uint64_t Limit = uint64_t(1) << vorn_MemSpace::AddressBits;
  if (addr < Limit && len <= Limit - addr)
    return true;
  vorn_logError(obj,
                "the range at 0x%" PRIx64 " of length 0x%" PRIx64
                " reaches beyond the %u-bit physical address space",
                addr, len, vorn_MemSpace::AddressBits);
  return false;
}

} // namespace memory
} // namespace vorn

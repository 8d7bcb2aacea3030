//===- LeonCacheRegisters.h - The three-register system-control space ----===//
//
// The system-control space 0x02 of the LEON3 and LEON4: cache control at
// 0x00 (a write stores the whole word, then drives the connected caches),
// the instruction and data cache configuration words at 0x08 and 0x0C
// (writable); other addresses read 0 and ignore writes. No reset changes
// the three: only their creation values are set.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_LEONCACHEREGISTERS_H
#define VORN_TARGET_SPARC_LEONCACHEREGISTERS_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/MemTransaction.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace leon {

/// The cache configuration word until a cache is connected.
constexpr uint32_t CacheConfigAtCreation = 0x09200008;

void cacheRegistersRead(void *obj, vorn_MemTransaction *mt);
void cacheRegistersWrite(void *obj, vorn_MemTransaction *mt);
/// The three registers at their values on creation.
void setCacheRegistersAtCreation(cpu_t *cpu);

} // namespace leon
} // namespace sparc
} // namespace vorn

#endif

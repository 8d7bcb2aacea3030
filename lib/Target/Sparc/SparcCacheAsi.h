//===- SparcCacheAsi.h - Cache-control address spaces ---------------------===//
//
// Handlers a variant binds to its cache-control ASIs: forced misses, tag
// and data access and flushes. They model no cache contents: each access
// becomes a call of the connected cache model, or an ordinary access with
// the forced-miss flag. A missing cache model never faults.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCCACHEASI_H
#define VORN_TARGET_SPARC_SPARCCACHEASI_H

#include "vorn/MemTransaction.h"

#include <cstdint>

/// Transaction flag: the cache models skip their lookup.
constexpr uint32_t MTForceCacheMiss = 0x4;

namespace vorn {
namespace sparc {
namespace cache {

void forceCacheMissRead(void *cpu, vorn_MemTransaction *mt);
void forceCacheMissWrite(void *cpu, vorn_MemTransaction *mt);
void icacheTagsRead(void *cpu, vorn_MemTransaction *mt);
void icacheTagsWrite(void *cpu, vorn_MemTransaction *mt);
void icacheDataRead(void *cpu, vorn_MemTransaction *mt);
void icacheDataWrite(void *cpu, vorn_MemTransaction *mt);
void dcacheTagsRead(void *cpu, vorn_MemTransaction *mt);
void dcacheTagsWrite(void *cpu, vorn_MemTransaction *mt);
void dcacheDataRead(void *cpu, vorn_MemTransaction *mt);
void dcacheDataWrite(void *cpu, vorn_MemTransaction *mt);
/// Loads from the flush spaces have no effect.
void flushICacheRead(void *cpu, vorn_MemTransaction *mt);
void flushICacheWrite(void *cpu, vorn_MemTransaction *mt);
void flushDCacheRead(void *cpu, vorn_MemTransaction *mt);
void flushDCacheWrite(void *cpu, vorn_MemTransaction *mt);

} // namespace cache
} // namespace sparc
} // namespace vorn

#endif

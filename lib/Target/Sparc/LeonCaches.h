//===- LeonCaches.h - Level-1 cache control of the LEON processors -------===//
//
// A LEON processor drives its optional instruction and data cache models
// through the references "iCache" and "dCache", reads their geometry into
// the configuration registers of its system-control space, and hears back
// from them through "ICacheCtrlIface" and "DCacheCtrlIface" while they evict
// every line. The registers are elements of ExtraRegs.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_LEONCACHES_H
#define VORN_TARGET_SPARC_LEONCACHES_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/Memory/CacheIface.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace leon {

// Elements of ExtraRegs.
constexpr unsigned CacheControl = 0;
constexpr unsigned ICacheConfig = 1;
constexpr unsigned DCacheConfig = 2;

/// Bits of the cache control register driven by the caches themselves.
constexpr uint32_t DCacheEvicting = 1u << 14;
constexpr uint32_t ICacheEvicting = 1u << 15;

/// The configuration register of a cache of this geometry.
uint32_t cacheConfigWord(uint32_t policy, uint32_t ways, uint32_t sets,
                         uint32_t lineSize);

/// Tells the connected caches what control word \p v asks: the data cache
/// first, each one its flush (bits 22, 21) before its state (bits 3-2, 1-0).
void driveCaches(cpu_t *cpu, uint32_t v);

/// Writers of "iCache" and "dCache": store the reference and, when it names
/// a cache, recompute that cache's configuration register.
void icacheWrite(void *obj, vorn_Propval value, int index);
void dcacheWrite(void *obj, vorn_Propval value, int index);

/// "ICacheCtrlIface" and "DCacheCtrlIface".
const CacheCtrlIface &icacheCtrlIface();
const CacheCtrlIface &dcacheCtrlIface();

/// Adds the two cache references and the two controller interfaces.
void registerCacheMembers(vorn_Class *cls);

} // namespace leon
} // namespace sparc
} // namespace vorn

#endif

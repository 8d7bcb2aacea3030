//===- LeonAsiMap.h - The alternate spaces the LEON variants share --------===//
//
// Forced cache misses, the user and supervisor instruction and data spaces,
// the cache-control spaces. A variant installs these, the MMU's
// (Mmu/SrmmuAsi.h) when it has one, and then its own: at least the
// system-control space 0x02.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_LEONASIMAP_H
#define VORN_TARGET_SPARC_LEONASIMAP_H

#include "Target/Sparc/LeonCacheRegisters.h"
#include "Target/Sparc/LeonVariant.h"
#include "Target/Sparc/SparcCacheAsi.h"
#include "Target/Sparc/SparcMemoryHandlers.h"

namespace vorn {
namespace sparc {
namespace leon {

/// The user and supervisor instruction and data spaces and the cache tag
/// and data spaces, which every LEON has, the LEON2 included.
inline const AsiHandlers SpaceAndCacheAsis[] = {
    {0x08, userInstructionRead, userInstructionWrite, userInstructionProbe},
    {0x09, superInstructionRead, superInstructionWrite, superInstructionProbe},
    {0x0A, userDataRead, userDataWrite, userDataProbe},
    {0x0B, superDataRead, superDataWrite, superDataProbe},
    {0x0C, cache::icacheTagsRead, cache::icacheTagsWrite, nullptr},
    {0x0D, cache::icacheDataRead, cache::icacheDataWrite, nullptr},
    {0x0E, cache::dcacheTagsRead, cache::dcacheTagsWrite, nullptr},
    {0x0F, cache::dcacheDataRead, cache::dcacheDataWrite, nullptr},
};

/// The rest of what the LEON3 and later share, beside the MMU's spaces.
inline const AsiHandlers SharedAsis[] = {
    {0x01, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
    {0x10, cache::flushICacheRead, cache::flushICacheWrite, nullptr},
    {0x11, cache::flushDCacheRead, cache::flushDCacheWrite, nullptr},
};

/// The cache-control registers as the system-control space 0x02, as the
/// LEON3 and LEON4 have it; every other space keeps the default handlers,
/// which log the access and perform none.
inline const AsiHandlers CacheRegisterAsis[] = {
    {0x02, cacheRegistersRead, cacheRegistersWrite, nullptr},
};

/// Installs the spaces the LEON3 and later share but the MMU's.
inline void installSharedAsiHandlers(cpu_t *cpu) {
  installAsiHandlers(cpu, SpaceAndCacheAsis);
  installAsiHandlers(cpu, SharedAsis);
}

} // namespace leon
} // namespace sparc
} // namespace vorn

#endif

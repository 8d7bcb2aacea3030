//===- LeonCaches.cpp - Level-1 cache control of the LEON processors -----===//

#include "Target/Sparc/LeonCaches.h"

#include "vorn/Interfaces.h"
#include "vorn/Properties.h"

#include <cstddef>

namespace vorn {
namespace sparc {
namespace leon {

namespace {

// The callers pass the control word shifted but not masked, so only the low two bits of state
// count: 1 freezes, 3 enables, 0 and 2 both disable.
void driveCache(const vorn_CacheIfaceRef &ref, uint32_t state, bool flush) {
  if (!ref.Iface)
    return;
  // Eviction comes before the state change, so the lines leave while the cache is still in its
  // previous state.
  if (flush)
    ref.Iface->evictAll(ref.Obj);
  switch (state & 3) {
  case 1:
    ref.Iface->freeze(ref.Obj);
    break;
  case 3:
    ref.Iface->enable(ref.Obj);
    break;
  default:
    ref.Iface->disable(ref.Obj);
    break;
  }
}

// An empty reference leaves the configuration register as it was.
void connectCache(void *obj, vorn_Propval value, vorn_CacheIfaceRef &ref,
                  unsigned element) {
  // Stored before the test, so that an empty reference really disconnects the cache and driveCache
  // then skips it.
  ref.Obj = value.IfaceRef.Obj;
  ref.Iface = static_cast<vorn_CacheIface *>(value.IfaceRef.Iface);
  if (!ref.Iface)
    return;
  vorn_CacheIface &c = *ref.Iface;
  uint32_t policy = c.getReplacementPolicy(ref.Obj);
  uint32_t sets = c.getSets(ref.Obj);
  uint32_t ways = c.getWays(ref.Obj);
  uint32_t lineSize = c.getLineSize(ref.Obj);
  // obj is the processor that owns the register, while the getters above take the cache object.
  // Note the argument order: ways come before sets.
  sparcCpu(obj)->ExtraRegs[element] =
      cacheConfigWord(policy, ways, sets, lineSize);
}

// Changes the element directly and not through the register's Write, so a cache reporting its
// progress does not cause the caches to be driven again.
void setBits(void *obj, uint32_t bits) {
  sparcCpu(obj)->ExtraRegs[CacheControl] |= bits;
}
void clearBits(void *obj, uint32_t bits) {
  sparcCpu(obj)->ExtraRegs[CacheControl] &= ~bits;
}

void icacheEvictionInProgress(void *obj) { setBits(obj, ICacheEvicting); }
void icacheEvictionCompleted(void *obj) { clearBits(obj, ICacheEvicting); }
void dcacheEvictionInProgress(void *obj) { setBits(obj, DCacheEvicting); }
void dcacheEvictionCompleted(void *obj) { clearBits(obj, DCacheEvicting); }

} // namespace

// Packs policy, ways less one and the logarithm of the way size into one word. Policy 1 with 4
// ways, 128 sets and 32-byte lines has 4 KiB per way, hence logarithm 2 and the word 0x13200008.
uint32_t cacheConfigWord(uint32_t policy, uint32_t ways, uint32_t sets,
                         uint32_t lineSize) {
  uint32_t kib = (sets * lineSize) >> 10;
  // The trailing zero count is the base-2 logarithm for a power of two. A way under 1 KiB gives
  // kib 0, for which __builtin_ctz is undefined, so that case is set to 0.
  uint32_t log = kib ? uint32_t(__builtin_ctz(kib)) : 0;
  return ((policy & 3) << 28) | (((ways - 1) & 3) << 24) | ((log & 0xF) << 20) |
         8;
}

// For v = 0x0040000D, bit 22 flushes the data cache and bits 3-2 (3) enable it; bit 21 is clear,
// so the instruction cache is not flushed, and bits 1-0 (1) freeze it.
void driveCaches(cpu_t *cpu, uint32_t v) {
  driveCache(cpu->DCache, v >> 2, v & (1u << 22));
  driveCache(cpu->ICache, v, v & (1u << 21));
}

void icacheWrite(void *obj, vorn_Propval value, int) {
  connectCache(obj, value, sparcCpu(obj)->ICache, ICacheConfig);
}

void dcacheWrite(void *obj, vorn_Propval value, int) {
  connectCache(obj, value, sparcCpu(obj)->DCache, DCacheConfig);
}

// The table is a function-local static, so its address stays valid for the class that
// registerCacheMembers gives it to.
const CacheCtrlIface &icacheCtrlIface() {
  static const CacheCtrlIface iface = {icacheEvictionInProgress,
                                       icacheEvictionCompleted};
  return iface;
}

const CacheCtrlIface &dcacheCtrlIface() {
  static const CacheCtrlIface iface = {dcacheEvictionInProgress,
                                       dcacheEvictionCompleted};
  return iface;
}

void registerCacheMembers(vorn_Class *cls) {
  vorn_addInterfaceReference(cls, "iCache", VORN_OFFSETOF(cpu_t, ICache),
                             "vorn::CacheIface", 1, 0, icacheWrite, nullptr,
                             "L1 instruction cache (optional)");
  vorn_addInterfaceReference(cls, "dCache", VORN_OFFSETOF(cpu_t, DCache),
                             "vorn::CacheIface", 1, 0, dcacheWrite, nullptr,
                             "L1 data cache (optional)");
  vorn_addInterface(cls, "ICacheCtrlIface", "vorn::CacheCtrlIface",
                    const_cast<CacheCtrlIface *>(&icacheCtrlIface()), 0, "");
  vorn_addInterface(cls, "DCacheCtrlIface", "vorn::CacheCtrlIface",
                    const_cast<CacheCtrlIface *>(&dcacheCtrlIface()), 0, "");
}

} // namespace leon
} // namespace sparc
} // namespace vorn

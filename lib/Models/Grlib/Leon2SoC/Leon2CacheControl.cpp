//===- Leon2CacheControl.cpp - Cache control, configuration and idle ------===//
//
// Cache-control writes become operations on the connected cache models;
// connecting a cache fills the cache fields of the cache control and
// product configuration registers from its geometry.
//
//===----------------------------------------------------------------------===//

#include "Leon2SoC.h"

#include "vorn/CpuIface.h"
#include "vorn/Logging.h"

namespace vorn {
namespace leon2 {
namespace {

// Links the cache control register to the instruction and data cache models in both directions.
// Connecting a cache stores its reference and copies its geometry into CacheCtrl and LeonCfg; a
// register write then flushes the connected caches and sets their state. The models report running
// evictions back through the two callback tables, which set and clear status bits in the same
// CacheCtrl word. Software writes must therefore preserve the bits owned by the models and the
// geometry code.
enum : uint32_t {
  FD = 1u << 22,
  FI = 1u << 21,
  IP = 1u << 15,
  DP = 1u << 14,
  DF = 1u << 5,
  IF = 1u << 4
};

// Indexed by the cache model's policy code: 1 becomes 3, 3 becomes 1, and 0 and 2 stay as they
// are.
constexpr uint32_t Leon2CachePolicyMap[4] = {0, 3, 2, 1};
// Indexed by the number of sets, 0 to 4: the code is the count less one, with 0 also giving 0.
constexpr uint32_t Leon2CacheAssociativityMap[5] = {0, 0, 1, 2, 3};

bool connected(const vorn_CacheIfaceRef &Ref) { return Ref.Obj && Ref.Iface; }

/// Applies a cache state code (0 or 2 disabled, 1 frozen, 3 enabled).
void applyState(const vorn_CacheIfaceRef &Cache, uint32_t State) {
  // Only the low two bits count, so a caller can pass the whole register shifted to its field.
  switch (State & 3) {
  case 1:
    Cache.Iface->freeze(Cache.Obj);
    break;
  case 3:
    Cache.Iface->enable(Cache.Obj);
    break;
  default:
    Cache.Iface->disable(Cache.Obj);
    break;
  }
}

// For a power of two this is its logarithm, 8 giving 3. Zero is handled apart because
// __builtin_ctz(0) is undefined.
unsigned lowestBit(uint32_t V) { return V ? unsigned(__builtin_ctz(V)) : 0; }
// V & (V - 1) drops the lowest set bit, so 8 leaves 0 but 12 leaves 8.
bool powerOfTwo(uint32_t V) { return V && !(V & (V - 1)); }

// Bit positions for one cache, so that describeCache serves both: the replacement and sets fields
// lie in CacheCtrl, the size and line fields in LeonCfg.
struct CacheFields {
  unsigned ReplShift, SetsShift;
  uint32_t SetsMask;
  unsigned SizeShift, LineShift;
  const char *SizeMessage, *LineMessage;
};

constexpr CacheFields IFields = {28, 26, 0x3, 17, 15,
                                 "i-cache is not a power of two KiB",
                                 "i-cache lines are not a power of two words"};
constexpr CacheFields DFields = {30, 24, 0x3, 12, 10,
                                 "d-cache is not a power of two KiB",
                                 "d-cache lines are not a power of two words"};

/// Fills the cache fields of cachectrl and leoncfg from a cache's geometry.
void describeCache(Leon2SoC *Dev, const vorn_CacheIfaceRef &Cache,
                   const CacheFields &F) {
  if (!connected(Cache))
    return;
  vorn_CacheIface *c = Cache.Iface;
  uint32_t repl = Leon2CachePolicyMap[c->getReplacementPolicy(Cache.Obj) & 3];
  uint32_t sets = c->getSets(Cache.Obj);
  // Clamped to stay inside the table: 8 sets are described as 4, code 3.
  uint32_t setsCode = Leon2CacheAssociativityMap[sets > 4 ? 4 : sets];
  Dev->CacheCtrl = (Dev->CacheCtrl & ~(3u << F.ReplShift) &
                    ~(F.SetsMask << F.SetsShift)) |
                   (repl << F.ReplShift) | ((setsCode & F.SetsMask) << F.SetsShift);

  uint32_t lineSize = c->getLineSize(Cache.Obj);
  uint32_t size = sets * c->getWays(Cache.Obj) * lineSize;
  uint32_t kib = size / 1024;
  // A bad geometry is reported but still encoded, by its lowest set bit: 12 KiB gives code 2, the
  // same as 4 KiB.
  if (size < 1024 || !powerOfTwo(kib))
    vorn_logError(Dev, "%s", F.SizeMessage);
  uint32_t words = lineSize / 4;
  if (lineSize < 4 || !powerOfTwo(words))
    vorn_logError(Dev, "%s", F.LineMessage);
  // With 2 sets, 128 ways and 32-byte lines the size is 8192 bytes, 8 KiB, code 3; the line has 8
  // words, also code 3.
  Dev->LeonCfg = (Dev->LeonCfg & ~(7u << F.SizeShift) & ~(3u << F.LineShift)) |
                 ((lowestBit(kib) & 7) << F.SizeShift) |
                 ((lowestBit(words) & 3) << F.LineShift);
}

void icacheEvictionInProgress(void *Obj) { self(Obj)->CacheCtrl |= IP; }
void icacheEvictionCompleted(void *Obj) { self(Obj)->CacheCtrl &= ~IP; }
void dcacheEvictionInProgress(void *Obj) { self(Obj)->CacheCtrl |= DP; }
void dcacheEvictionCompleted(void *Obj) { self(Obj)->CacheCtrl &= ~DP; }

} // namespace

void icacheWrite(void *Obj, vorn_Propval Val, int) {
  Leon2SoC *dev = self(Obj);
  // The reference is stored even when null, which disconnects the cache; describeCache then
  // returns early and the old geometry fields remain.
  dev->ICache.Obj = Val.IfaceRef.Obj;
  dev->ICache.Iface = static_cast<vorn_CacheIface *>(Val.IfaceRef.Iface);
  describeCache(dev, dev->ICache, IFields);
}

void dcacheWrite(void *Obj, vorn_Propval Val, int) {
  Leon2SoC *dev = self(Obj);
  dev->DCache.Obj = Val.IfaceRef.Obj;
  dev->DCache.Iface = static_cast<vorn_CacheIface *>(Val.IfaceRef.Iface);
  describeCache(dev, dev->DCache, DFields);
}

vorn::CacheCtrlIface ICacheCtrlTable = {icacheEvictionInProgress,
                                        icacheEvictionCompleted};
vorn::CacheCtrlIface DCacheCtrlTable = {dcacheEvictionInProgress,
                                        dcacheEvictionCompleted};

void cacheCtrlWrite(void *Obj, unsigned, uint32_t Value) {
  Leon2SoC *dev = self(Obj);
  // The two masks are complements. Kept are the replacement and sets fields in bits 31:24, bits
  // 20:19 and the eviction flags IP and DP, so a write during an eviction cannot clear its flag.
  dev->CacheCtrl = (Value & 0x00E73FFFu) | (dev->CacheCtrl & 0xFF18C000u);
  if (connected(dev->ICache)) {
    if (Value & FI)
      dev->ICache.Iface->evictAll(dev->ICache.Obj);
    applyState(dev->ICache, Value);
  }
  if (connected(dev->DCache)) {
    if (Value & FD)
      dev->DCache.Iface->evictAll(dev->DCache.Obj);
    // The data cache's state is in bits 3:2. Writing 0xD freezes the instruction cache (code 1)
    // and enables the data cache (code 3).
    applyState(dev->DCache, Value >> 2);
  }
}

// The write itself is the trigger: any value, 0 included, idles the processor, provided one is
// connected and implements enterIdleMode.
void powerDownWrite(void *Obj, unsigned, uint32_t Value) {
  Leon2SoC *dev = self(Obj);
  dev->PowerDown = Value;
  auto *cpu = static_cast<vorn_CpuIface *>(dev->Cpu.Iface);
  if (dev->Cpu.Obj && cpu && cpu->enterIdleMode)
    cpu->enterIdleMode(dev->Cpu.Obj);
}

// Called by ackInterrupt. DF and IF select the data and instruction cache independently.
void freezeCachesOnInterrupt(Leon2SoC *Dev) {
  if ((Dev->CacheCtrl & DF) && connected(Dev->DCache))
    Dev->DCache.Iface->freeze(Dev->DCache.Obj);
  if ((Dev->CacheCtrl & IF) && connected(Dev->ICache))
    Dev->ICache.Iface->freeze(Dev->ICache.Obj);
}

} // namespace leon2
} // namespace vorn

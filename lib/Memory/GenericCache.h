//===- GenericCache.h - The record of a GenericCache object -----*- C++ -*-===//
//
// A set-associative timing model of an instruction and a data cache,
// unified or split. It holds no data: per line a tag, a valid bit and an
// age. The lines of set s of a side with W ways are entries s*W .. s*W+W-1
// from that side's first line; a unified cache points both sides at entry
// 0, a split one places the data lines after the instruction lines.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_MEMORY_GENERICCACHE_H
#define VORN_LIB_MEMORY_GENERICCACHE_H

#include "vorn/MemAccess.h"
#include "vorn/Memory/CacheIface.h"

#include <cstdint>

/// One line: word 0 holds the age (bits 0-29), the valid bit (30) and a
/// flag that a fill clears (31); word 1 the tag.
struct vorn_cacheLineInfo {
  uint32_t Info;
  uint32_t Tag;

  static constexpr uint32_t AgeMask = 0x3fffffff;
  static constexpr uint32_t ValidBit = 0x40000000;
  static constexpr uint32_t FillClearedBit = 0x80000000;

  bool valid() const { return Info & ValidBit; }
  uint32_t age() const { return Info & AgeMask; }
  void setAge(uint32_t age) { Info = (Info & ~AgeMask) | (age & AgeMask); }
};

struct vorn_cacheLineInfoArray {
  uint32_t Count;    ///< used entries
  uint32_t Capacity; ///< allocated entries
  vorn_cacheLineInfo *Values;
};

/// Capacity zeroed entries (at least one), none used.
vorn_cacheLineInfoArray vorn_cacheLineInfoArrayAlloc(uint32_t capacity);

namespace vorn {
namespace memory {

/// The geometry and state of one side.
struct CacheSide {
  uint32_t Status; ///< vorn_CacheStatus
  int32_t ReplacementPolicy;
  int32_t RndReplaceWay;
  uint32_t Sets;
  uint32_t Ways;
  uint32_t LineSize;
  uint32_t LineWordSizeLg2;
  uint64_t SetMask;
  uint64_t LineMask;
  uint32_t SetShift;
  uint32_t SetBits;
  uint32_t LineBits;
};

struct GenericCache {
  vorn_Object Super;
  CacheCtrlIfaceRef ICacheCtrl;
  CacheCtrlIfaceRef DCacheCtrl;
  vorn_MemAccessIfaceRef PreTransaction;
  vorn_MemAccessIfaceRef PostTransaction;
  int32_t IsSplitCache;
  int32_t IsWriteBack;
  int32_t IsWriteAllocate;
  int32_t FetchPenalty;
  int32_t ReadPenalty;
  int32_t WritePenalty;
  int32_t WordSize;
  CacheSide Instr;
  CacheSide Data;
  uint64_t FetchHits, FetchMisses;
  uint64_t ReadHits, ReadMisses;
  uint64_t WriteHits, WriteMisses;
  vorn_cacheLineInfoArray Lines;
  vorn_cacheLineInfo *FirstInstrLine;
  vorn_cacheLineInfo *FirstDataLine;
  /// Lines made for each side at creation (the same lines when unified);
  /// a side's sets x ways never exceed them.
  uint32_t InstrLineCapacity;
  uint32_t DataLineCapacity;
};

/// Transaction flags that keep an access out of the cache: it bypasses
/// the cache (0x2) or is a forced miss (0x4).
constexpr uint32_t CacheBypassFlags = 0x6;

/// Whether \p v is a power of two (0 is not).
inline bool powerOfTwo(uint64_t v) { return v && !(v & (v - 1)); }

/// Recomputes the derived geometry of \p side from its sets and line size.
void deriveGeometry(CacheSide &side, int32_t wordSize);

/// The way of the set that a fill replaces, per the side's policy.
unsigned chooseVictim(CacheSide &side, vorn_cacheLineInfo *set);

/// Points the first-line pointers of both sides into the line array.
void placeLines(GenericCache *cache);

/// The snapshot of the lines and of the geometry they were made for (a
/// restored cache is made with the default geometry first).
void cacheSerialise(void *obj, const char *path, void *extra);
void cacheDeserialise(void *obj, const char *path, void *extra);

/// Looks \p mt up on one side and charges it: the pre-transaction work of
/// a fetch, read or write. \p fill says whether a miss fills a line.
void cacheAccess(CacheSide &side, vorn_cacheLineInfo *lines,
                 vorn_MemTransaction *mt, int32_t penalty, uint64_t &hits,
                 uint64_t &misses, bool fill);

} // namespace memory
} // namespace vorn

#endif

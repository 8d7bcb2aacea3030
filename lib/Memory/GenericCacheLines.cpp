//===- GenericCacheLines.cpp - Lookup, fill and ageing of cache lines -----===//
//
// A lookup scans the ways of one set and allocates nothing. Ages count
// modulo 2^30 inside the line's first word and never touch its two flag
// bits.
//
//===----------------------------------------------------------------------===//

#include "GenericCache.h"

#include <cstdlib>

using namespace vorn::memory;

vorn_cacheLineInfoArray vorn_cacheLineInfoArrayAlloc(uint32_t capacity) {
  if (capacity == 0)
    capacity = 1;
  vorn_cacheLineInfoArray array;
  array.Count = 0;
  array.Values = static_cast<vorn_cacheLineInfo *>(
      std::calloc(capacity, sizeof(vorn_cacheLineInfo)));
  array.Capacity = array.Values ? capacity : 0;
  return array;
}

namespace {

unsigned popcount(uint64_t v) { return unsigned(__builtin_popcountll(v)); }

} // namespace

void vorn::memory::deriveGeometry(CacheSide &side, int32_t wordSize) {
  side.LineBits = side.LineSize ? popcount(side.LineSize - 1) : 0;
  side.SetBits = side.Sets ? popcount(side.Sets - 1) : 0;
  side.SetShift = side.LineBits;
  side.SetMask = side.Sets ? uint64_t(side.Sets - 1) << side.LineBits : 0;
  side.LineMask = side.LineSize ? side.LineSize - 1 : 0;
  uint32_t words = wordSize > 0 ? side.LineSize / uint32_t(wordSize) : 0;
  side.LineWordSizeLg2 = words ? unsigned(__builtin_ctz(words)) : 32;
}

namespace {

/// The way a fill replaces in a set whose ways are all valid.
unsigned replacedWay(CacheSide &side, vorn_cacheLineInfo *set) {
  unsigned ways = side.Ways;
  switch (side.ReplacementPolicy) {
  case voCR_Lru:
  case voCR_Lrr: {
    unsigned victim = 0;
    uint32_t oldest = set[0].age();
    for (unsigned w = 1; w < ways; ++w)
      if (set[w].age() > oldest) {
        victim = w;
        oldest = set[w].age();
      }
    if (side.ReplacementPolicy == voCR_Lrr)
      for (unsigned w = 0; w < ways; ++w)
        set[w].setAge(set[w].age() + 1);
    return victim;
  }
  case voCR_Random: {
    unsigned victim = unsigned(side.RndReplaceWay) < ways
                          ? unsigned(side.RndReplaceWay)
                          : 0;
    // Modulo rather than a mask, so that three-way caches use every way.
    side.RndReplaceWay = int32_t(victim + 1 == ways ? 0 : victim + 1);
    return victim;
  }
  default:
    return 0;
  }
}

} // namespace

unsigned vorn::memory::chooseVictim(CacheSide &side, vorn_cacheLineInfo *set) {
  for (unsigned w = 0; w < side.Ways; ++w)
    if (!set[w].valid())
      return w;
  return replacedWay(side, set);
}

void vorn::memory::cacheAccess(CacheSide &side, vorn_cacheLineInfo *lines,
                               vorn_MemTransaction *mt, int32_t penalty,
                               uint64_t &hits, uint64_t &misses, bool fill) {
  if (side.Status == voCS_Disabled || (mt->Flags & CacheBypassFlags) ||
      side.Ways == 0)
    return;
  uint64_t setIndex = (mt->Pa & side.SetMask) >> side.SetShift;
  uint32_t tag = uint32_t(mt->Pa & ~side.LineMask);
  vorn_cacheLineInfo *set = lines + setIndex * side.Ways;
  unsigned ways = side.Ways;

  // One scan finds the line holding the tag and the first invalid way.
  int holder = -1, invalid = -1;
  bool cacheable = mt->Flags & voMT_Cacheable;
  for (unsigned w = 0; w < ways; ++w) {
    if (!set[w].valid()) {
      if (invalid < 0)
        invalid = int(w);
    } else if (cacheable && set[w].Tag == tag) {
      holder = int(w);
      break;
    }
  }

  if (holder >= 0) {
    mt->Flags |= voMT_CacheHit;
    mt->Cycles = uint64_t(int64_t(penalty));
    ++hits;
  } else {
    mt->Cycles += uint64_t(int64_t(penalty));
    ++misses;
    if (fill && side.Status != voCS_Frozen) {
      unsigned victim =
          invalid >= 0 ? unsigned(invalid) : replacedWay(side, set);
      set[victim].Info = vorn_cacheLineInfo::ValidBit;
      set[victim].Tag = tag;
      holder = int(victim);
    }
  }

  if (side.ReplacementPolicy == voCR_Lru)
    for (unsigned w = 0; w < ways; ++w) {
      if (int(w) == holder)
        set[w].setAge(0);
      else if (!set[w].valid() || set[w].Tag != tag)
        set[w].setAge(set[w].age() + 1);
    }
}

//===- BranchArcCache.h - Per-processor cache of branch-arc counts --------===//
//
// Counting a global branch counter on every taken branch would be slow, so
// each processor counts into a direct-mapped cache of 1024 arcs keyed by
// the host addresses of the pre-decoded entries of source and target. One
// allocation holds the arc entries and, 16 KiB further on, an extra record
// per entry. The flush visits only entries whose validity bit is set.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_BRANCHARCCACHE_H
#define VORN_TARGET_COMMON_BRANCHARCCACHE_H

#include "vorn/Cpu.h"

#include <cstddef>
#include <cstdint>

/// i_src: the source entry's host address shifted into bits 63..15, the
/// count in bits 14..0; an entry whose i_src is 0 is empty.
struct bac_entry_t {
  uint64_t i_src;
  uint64_t i_tgt;
};

/// Belongs to the arc entry of the same index.
struct bac_extra_t {
  uint64_t vi_diff; ///< the source page's va minus entry address when filled
  uint64_t *counter; ///< the global counter, null until looked up
};

namespace vorn {
namespace cpu {

constexpr unsigned BranchArcEntries = 1024;
constexpr size_t BranchArcExtraOffset = 16 * 1024;
constexpr uint64_t BranchArcCountMask = 0x7fff;
/// Validity words in use: one bit per entry.
constexpr unsigned BranchArcValidityWords = BranchArcEntries / 64;

/// The i_src word of a source entry at host address \p src with \p count.
inline uint64_t arcSourceWord(uintptr_t src, uint64_t count) {
  return (uint64_t(src) << 15) | (count & BranchArcCountMask);
}
/// The host address of an arc's source entry.
inline uintptr_t arcSource(const bac_entry_t &arc) {
  return uintptr_t(arc.i_src >> 15);
}

inline bac_entry_t *arcEntries(void *cache) {
  return static_cast<bac_entry_t *>(cache);
}
inline bac_extra_t *arcExtras(void *cache) {
  return reinterpret_cast<bac_extra_t *>(static_cast<char *>(cache) +
                                         BranchArcExtraOffset);
}

/// Adds the count of \p arc, an entry of \p cpu's cache, to the arc's
/// global counter (looked up once per arc) and sets the count to 0.
void writeBackArc(vorn_Cpu &cpu, bac_entry_t *arc);

} // namespace cpu
} // namespace vorn

/// One allocation of 2 * (entries * 16 / ways) bytes with the arc array and
/// the extra records zeroed; the processors ask for 4096 and 4. Any other
/// geometry must give the same size: the extras sit 16 KiB on.
void *cpu_allocBranchArcCache(uint64_t entries, uint64_t ways);
void cpu_freeBranchArcCache(void *cache);
/// Does nothing.
void cpu_getPA();

#endif

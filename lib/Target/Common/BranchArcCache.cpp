//===- BranchArcCache.cpp - Per-processor cache of branch-arc counts ------===//

#include "Target/Common/BranchArcCache.h"

#include "Target/Common/CpuOperations.h"

#include "vorn/Assert.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Support/Debugging/BranchCounters.h"

#include <cstdlib>
#include <cstring>

void *cpu_allocBranchArcCache(uint64_t entries, uint64_t ways) {
  uint64_t arcBytes = entries * sizeof(bac_entry_t) / ways;
  VORN_ASSERT(arcBytes == vorn::cpu::BranchArcExtraOffset,
              "branch-arc cache of 1024 entries");
  void *cache = std::malloc(2 * arcBytes);
  VORN_ASSERT(cache, "out of memory");
  std::memset(cache, 0, 2 * arcBytes);
  return cache;
}

void cpu_freeBranchArcCache(void *cache) { std::free(cache); }

void cpu_getPA() {}

namespace vorn {
namespace cpu {

void writeBackArc(vorn_Cpu &cpu, bac_entry_t *arc) {
  size_t i = size_t(arc - arcEntries(cpu.branchArcCache));
  bac_extra_t &extra = arcExtras(cpu.branchArcCache)[i];
  if (!extra.counter && !cpu.memSpace) {
    // Without its memory space an arc has no physical addresses.
    vorn_logError(&cpu, "branch arc dropped: the processor has no memSpace");
    arc->i_src &= ~BranchArcCountMask;
    return;
  }
  if (!extra.counter) {
    // The arc's own source, whichever page is bound now.
    uint64_t srcPa =
        vorn_irToPhysForCpu(cpu.memSpace, cpu.CPUId, arcSource(*arc));
    uint64_t tgtPa =
        vorn_irToPhysForCpu(cpu.memSpace, cpu.CPUId, uintptr_t(arc->i_tgt));
    extra.counter = kvorn_getBranchCounter(srcPa, tgtPa);
  }
  *extra.counter += arc->i_src & BranchArcCountMask;
  arc->i_src &= ~BranchArcCountMask;
}

void flushProfileCaches(void *obj) {
  vorn_Cpu *cpu = header(obj);
  if (!cpu->branchArcCache)
    return;
  bac_entry_t *entries = arcEntries(cpu->branchArcCache);
  for (unsigned w = 0; w < BranchArcValidityWords; ++w) {
    uint64_t bits = cpu->bacValidity[w];
    while (bits) {
      unsigned b = unsigned(__builtin_ctzll(bits));
      bits &= bits - 1;
      bac_entry_t &arc = entries[64 * w + b];
      if (arc.i_src) {
        writeBackArc(*cpu, &arc);
        arc.i_src = 0;
        arc.i_tgt = 0;
      }
    }
    cpu->bacValidity[w] = 0;
  }
}

} // namespace cpu
} // namespace vorn

//===- ArcCounting.h - Counting taken branch arcs in profiling mode -------===//
//
// In profiling mode the on-page handlers of taken transfers count their arc
// in the processor's branch-arc cache: the entry with the index of the
// source slot in its page holds the arc's source and target slots and its
// count. A hit costs two compares; a miss writes the entry's old arc back
// to its global counter and takes the entry over.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_ARCCOUNTING_H
#define VORN_TARGET_SPARC_INTERPRETER_ARCCOUNTING_H

#include "Target/Common/BranchArcCache.h"
#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

/// The entry of the arc from \p src to \p tgt, two slots of the bound page,
/// after writing back and replacing another arc held there.
bac_entry_t *emu__getBACEntry(cpu_t *cpu, ext_ir_t *src, ext_ir_t *tgt);

/// Counts one taken arc from slot \p from to slot \p to of the bound page;
/// \p taken is not used.
inline void emu__incrementBranchCounter(cpu_t *cpu, ext_ir_t *from,
                                        ext_ir_t *to, int taken) {
  (void)taken;
  auto *e = reinterpret_cast<bac_entry_t *>(uintptr_t(from) -
                                            uintptr_t(cpu->Super.bac_i_diff));
  if (__builtin_expect(
          (e->i_src >> 15) != uint64_t(uintptr_t(from)) ||
              e->i_tgt != uint64_t(uintptr_t(to)),
          0))
    e = emu__getBACEntry(cpu, from, to);
  // A full count goes to its global counter first, so none is lost.
  if (__builtin_expect((e->i_src & vorn::cpu::BranchArcCountMask) ==
                           vorn::cpu::BranchArcCountMask,
                       0))
    vorn::cpu::writeBackArc(cpu->Super, e);
  ++e->i_src;
}

/// Off-page arcs are not counted.
inline void emu__branchCounterOverflow(cpu_t *, uint64_t, uint64_t, int) {}
inline void emu__incrementBranchCounterOffPage(cpu_t *, ext_ir_t *, uint32_t,
                                               int) {}

#endif

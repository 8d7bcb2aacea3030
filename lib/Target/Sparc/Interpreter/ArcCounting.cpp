//===- ArcCounting.cpp - Counting taken branch arcs in profiling mode -----===//

#include "Target/Sparc/Interpreter/ArcCounting.h"

bac_entry_t *emu__getBACEntry(cpu_t *cpu, ext_ir_t *src, ext_ir_t *tgt) {
  vorn_Cpu &h = cpu->Super;
  auto *e = reinterpret_cast<bac_entry_t *>(uintptr_t(src) -
                                            uintptr_t(h.bac_i_diff));
  // The source address sits above the low 15 bits of i_src, so the shift drops the count before
  // the compare.
  if ((e->i_src >> 15) == uint64_t(uintptr_t(src)) &&
      e->i_tgt == uint64_t(uintptr_t(tgt)))
    return e;
  size_t i = size_t(e - vorn::cpu::arcEntries(h.branchArcCache));
  // A zero i_src marks an entry that holds no arc, so there is nothing to write back.
  if (e->i_src)
    vorn::cpu::writeBackArc(h, e);
  e->i_src = vorn::cpu::arcSourceWord(uintptr_t(src), 0);
  e->i_tgt = uint64_t(uintptr_t(tgt));
  bac_extra_t &extra = vorn::cpu::arcExtras(h.branchArcCache)[i];
  extra.vi_diff = uint64_t(cpu->vi_diff);
  extra.counter = nullptr;
  // Entry 70, for example, sets bit 6 of word 1.
  h.bacValidity[i / 64] |= uint64_t(1) << (i % 64);
  return e;
}

//===- Regs.h - The interpreter's working registers -----------------------===//
//
// The current and next slot, the step count and the ATC set of the current
// mode live in host registers while handlers run; the record holds them
// only around calls out of the interpreter. Instruction semantics get a
// copy as their context (sync before a call out, reload after it).
//
// bound is what one compare of the step count stands for after each
// instruction: the smaller of NextEvent and the step limit. Calls out may
// change NextEvent, so reload refreshes it; the handlers that may change it
// otherwise, and the transfers, also compare the live NextEvent, so that one
// lowered by another thread (a forced exit) is seen within a block. A step
// count at or past either takes the exact checks.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_REGS_H
#define VORN_TARGET_SPARC_INTERPRETER_REGS_H

#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcCpu.h"

#include <cstdint>
#include <limits>

#define VORN_INTERP_INLINE inline __attribute__((always_inline))

namespace vorn {
namespace sparc {
namespace interp {

/// A load that the compiler cannot replace by a copy in a register: what
/// it reads stays in memory, and a value another thread stored is seen.
VORN_INTERP_INLINE int64_t loadFromMemory(const int64_t &x) {
#if defined(__x86_64__) && defined(__GNUC__)
  int64_t v;
  asm volatile("movq %1, %0" : "=r"(v) : "m"(x));
  return v;
#else
  return __atomic_load_n(&x, __ATOMIC_RELAXED);
#endif
}

/// NextEvent as another thread may have stored it, loaded from the field.
VORN_INTERP_INLINE int64_t liveNextEvent(const vorn_TimeSource *ts) {
  return loadFromMemory(ts->NextEvent);
}

/// The step limit of a run, and as a signed bound. They stay in the frame:
/// only the slow paths read them, and in host registers they would take
/// two that the handlers need.
class RunLimits {
public:
  RunLimits(int64_t end, int64_t endBound) : End(end), EndBound(endBound) {}
  VORN_INTERP_INLINE int64_t end() const { return loadFromMemory(End); }
  VORN_INTERP_INLINE int64_t endBound() const {
    return loadFromMemory(EndBound);
  }

private:
  int64_t End, EndBound;
};

struct Regs {
  cpu_t *cpu;
  vorn_ATC *atc;
  ext_ir_t *ip; ///< the slot executing
  ext_ir_t *np; ///< the slot after it (the delay slot of a transfer)
  int64_t steps;
  int64_t bound;
  const RunLimits *limits;
  uint32_t **map; ///< gpr_map_win, which only handlers that move the window change

  /// The signed bound of an unsigned step limit.
  static VORN_INTERP_INLINE int64_t boundOfEnd(int64_t end) {
    return uint64_t(end) > uint64_t(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : end;
  }
  /// The bound at \p steps. A negative step count is past every unsigned
  /// limit: the exact checks decide.
  static VORN_INTERP_INLINE int64_t boundAt(int64_t steps, int64_t next,
                                            const RunLimits &limits) {
    int64_t endBound = limits.endBound();
    int64_t b = next < endBound ? next : endBound;
    return steps < 0 ? std::numeric_limits<int64_t>::min() : b;
  }
  VORN_INTERP_INLINE void refreshBound() {
    bound = boundAt(steps, liveNextEvent(&cpu->Super.Super), *limits);
  }

  VORN_INTERP_INLINE void sync() const {
    cpu->i_pc = ip;
    cpu->i_npc = np;
    cpu->Super.Super.Steps = steps;
  }
  VORN_INTERP_INLINE void reload() {
    np = cpu->i_npc;
    steps = cpu->Super.Super.Steps;
    atc = emu__currentAtc(cpu);
    map = cpu->gpr_map_win;
    refreshBound();
  }
  /// Everything, after the record may have been changed from outside.
  VORN_INTERP_INLINE void reloadAll() {
    ip = cpu->i_pc;
    reload();
  }
  VORN_INTERP_INLINE uint32_t va(const ext_ir_t *p) const {
    return uint32_t(cpu->vi_diff + intptr_t(uintptr_t(p) / 4));
  }
  /// The executing instruction's address (ip is a slot of the bound page).
  VORN_INTERP_INLINE uint32_t pc() const { return va(ip); }
  VORN_INTERP_INLINE uint32_t pcValue() const { return va(ip); }
  VORN_INTERP_INLINE uint32_t npcValue() const {
    return np == &cpu->RebindNPC ? cpu->npc : va(np);
  }
  VORN_INTERP_INLINE void sequential() {
    ip = np;
    np = np + 1;
  }
  VORN_INTERP_INLINE void toRebindSlots() {
    ip = &cpu->RebindPC;
    np = &cpu->RebindNPC;
  }
};

} // namespace interp
} // namespace sparc
} // namespace vorn

#endif

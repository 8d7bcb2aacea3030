//===- Regs.h - The interpreter's working registers -----------------------===//
//
// The current and next slot, the step count and the ATC set of the current
// mode live in host registers while handlers run; the record holds them
// only around calls out of the interpreter. Instruction semantics get a
// copy as their context (sync before a call out, reload after it).
//
// The step count is kept as what is left to a bound, the smaller of
// NextEvent and the step limit, so that one decrement and one test stand
// for the event and limit checks after each instruction; the bound itself
// waits in the run's frame. Calls out may change NextEvent, so reload sets
// the bound anew; the handlers that may change it otherwise, and the
// transfers, also compare the live NextEvent with the bound, so that one
// lowered by another thread (a forced exit) is seen within a block. When
// nothing is left, or NextEvent fell below the bound, the exact checks run.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_REGS_H
#define VORN_TARGET_SPARC_INTERPRETER_REGS_H

#include "Target/Common/PublishedSteps.h"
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
/// An atomic load, so that the compiler addresses the field from the
/// record's pointer and keeps no register for its address.
VORN_INTERP_INLINE int64_t loadFromMemory(const int64_t &x) {
  return __atomic_load_n(&x, __ATOMIC_RELAXED);
}

/// NextEvent as another thread may have stored it, loaded from the field.
VORN_INTERP_INLINE int64_t liveNextEvent(const vorn_TimeSource *ts) {
  return loadFromMemory(ts->NextEvent);
}

/// The step limit of a run, as given and as a signed bound, and the bound
/// the step count runs to. They stay in the frame: only the slow paths read
/// them, and in host registers they would take some that the handlers need.
///
/// The frame also knows the entry a pseudo-operation moved aside and runs in
/// its slot's stead, with that slot: the loop keeps one pointer, to the entry
/// whose handler runs, and this one pair gives the slot of the instruction
/// where its position matters (slow paths, transfers). A real slot is never
/// such an entry, and the pair is dropped when the loop reloads.
class RunFrame {
public:
  RunFrame(int64_t end, int64_t endBound) : End(end), EndBound(endBound) {}
  VORN_INTERP_INLINE int64_t end() const { return loadFromMemory(End); }
  VORN_INTERP_INLINE int64_t endBound() const {
    return loadFromMemory(EndBound);
  }
  VORN_INTERP_INLINE int64_t bound() const { return loadFromMemory(Bound); }
  /// The bound as a memory operand.
  VORN_INTERP_INLINE const int64_t &boundField() const { return Bound; }
  VORN_INTERP_INLINE void setBound(int64_t b) { Bound = b; }

  /// The slot of the instruction whose handler runs on \p entry.
  VORN_INTERP_INLINE ext_ir_t *slotOf(ext_ir_t *entry) const {
    return __builtin_expect(entry == Displaced, 0) ? DisplacedSlot : entry;
  }
  /// \p entry runs in the stead of \p slot.
  VORN_INTERP_INLINE void runInStead(ext_ir_t *entry, ext_ir_t *slot) {
    Displaced = entry;
    DisplacedSlot = slot;
  }
  VORN_INTERP_INLINE void forgetDisplaced() { Displaced = nullptr; }
  /// Stores the slot of \p entry in \p to: the entry, and the slot over it
  /// when the entry runs in its stead. Two stores rather than one of a value
  /// chosen first, so that the usual way needs no register for the choice;
  /// the second is atomic so that the compiler does not merge the two.
  VORN_INTERP_INLINE void storeSlotOf(ext_ir_t *&to, ext_ir_t *entry) const {
    to = entry;
    if (__builtin_expect(entry == Displaced, 0))
      __atomic_store_n(&to, DisplacedSlot, __ATOMIC_RELAXED);
  }

private:
  int64_t End, EndBound, Bound = 0;
  ext_ir_t *Displaced = nullptr, *DisplacedSlot = nullptr;
};

/// Counts N steps: whether nothing is left to the bound after them. On
/// x86-64 the subtraction's own flags decide, so that the test sits next to
/// its jump and no compare is added after the handler's work moved between.
template <int N = 1> VORN_INTERP_INLINE bool countStep(int64_t &left) {
#if defined(__x86_64__) && defined(__GCC_ASM_FLAG_OUTPUTS__)
  bool none;
  asm("subq %[n], %[left]" : [left] "+r"(left), "=@ccle"(none) : [n] "i"(N));
  return none;
#else
  left -= N;
  return left <= 0;
#endif
}

struct Regs {
  cpu_t *cpu;
  vorn_ATC *atc;
  ext_ir_t *ip; ///< the entry executing (slot() is its slot)
  ext_ir_t *np; ///< the slot after it (the delay slot of a transfer)
  int64_t left; ///< steps to the bound; the count is the bound less this
  RunFrame *frame;
  uint32_t **map; ///< gpr_map_win, which only handlers that move the window change

  /// The signed bound of an unsigned step limit.
  static VORN_INTERP_INLINE int64_t boundOfEnd(int64_t end) {
    return uint64_t(end) > uint64_t(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : end;
  }
  /// The bound at \p steps, never below it. A negative step count is past
  /// every unsigned limit: its bound is itself, so that the exact checks
  /// decide after each instruction.
  static VORN_INTERP_INLINE int64_t boundAt(int64_t steps, int64_t next,
                                            const RunFrame &frame) {
    int64_t endBound = frame.endBound();
    int64_t b = next < endBound ? next : endBound;
    return steps < 0 || b < steps ? steps : b;
  }
  /// Starts counting at \p steps to the bound there.
  static VORN_INTERP_INLINE int64_t leftAt(int64_t steps, int64_t next,
                                           RunFrame &frame) {
    int64_t b = boundAt(steps, next, frame);
    frame.setBound(b);
    return b - steps;
  }
  VORN_INTERP_INLINE int64_t steps() const { return frame->bound() - left; }
  VORN_INTERP_INLINE void setSteps(int64_t steps) {
    left = leftAt(steps, liveNextEvent(&cpu->Super.Super), *frame);
  }

  /// The slot of the instruction executing: ip, unless ip is an entry
  /// run in its stead.
  VORN_INTERP_INLINE ext_ir_t *slot() const { return frame->slotOf(ip); }

  VORN_INTERP_INLINE void sync() const {
    frame->storeSlotOf(cpu->i_pc, ip);
    cpu->i_npc = np;
    vorn::cpu::publishSteps(cpu->Super.Super, steps());
  }
  VORN_INTERP_INLINE void reload() {
    np = cpu->i_npc;
    atc = emu__currentAtc(cpu);
    map = cpu->gpr_map_win;
    setSteps(cpu->Super.Super.Steps);
  }
  /// Everything, after the record may have been changed from outside.
  VORN_INTERP_INLINE void reloadAll() {
    ip = cpu->i_pc;
    reload();
  }
  VORN_INTERP_INLINE uint32_t va(const ext_ir_t *p) const {
    return uint32_t(cpu->vi_diff + intptr_t(uintptr_t(p) / 4));
  }
  /// The executing instruction's address (its slot is one of the bound
  /// page).
  VORN_INTERP_INLINE uint32_t pc() const { return va(slot()); }
  VORN_INTERP_INLINE uint32_t pcValue() const { return va(slot()); }
  VORN_INTERP_INLINE uint32_t npcValue() const {
    return np == &cpu->RebindNPC ? cpu->npc : va(np);
  }
  VORN_INTERP_INLINE void sequential() {
    ip = np;
    np = np + 1;
  }
  /// The same from an opaque copy of np, so that np's register is free for
  /// the sum while the dispatch loads through the copy: after the register
  /// operations gcc would otherwise put the sum in a third register first and
  /// need a move more.
  VORN_INTERP_INLINE void sequentialFromCopy() {
    ext_ir_t *n = np;
    asm("" : "+r"(n));
    ip = n;
    np = n + 1;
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

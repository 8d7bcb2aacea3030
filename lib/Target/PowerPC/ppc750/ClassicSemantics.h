//===- ClassicSemantics.h - The 750's own system instructions -*- C++ -*-===//
//
// The TLB invalidations of the classic MMU, next to the shared semantics
// (which hold the segment-register moves). Each empties the
// address-translation caches, since the translations behind them may have
// changed. The pre-decoder reaches these forms only on a variant that has
// them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_CLASSICSEMANTICS_H
#define VORN_TARGET_POWERPC_PPC750_CLASSICSEMANTICS_H

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/Interpreter/Semantics.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/ppc750/FloatSemantics.h"

namespace vorn {
namespace powerpc {
namespace interp {

#define PPC_CLASSIC_SEM(Name)                                                  \
  template <> struct Sem<FormId::Name> {                                       \
    static constexpr bool Defined = true;                                      \
    static constexpr bool Transfers = false;                                   \
    static inline void run(Ctx &c, uint32_t w);                                \
  };                                                                           \
  inline void Sem<FormId::Name>::run([[maybe_unused]] Ctx &c,                  \
                                     [[maybe_unused]] uint32_t w)

// No privilege check: both run in problem state as in supervisor state.
PPC_CLASSIC_SEM(tlbie) {
  InvalidateTlbEntry(c.cpu, c.r(rb(w)));
  invalidateBothAtcs(c.cpu);
}
PPC_CLASSIC_SEM(tlbia) {
  InvalidateAllTlbEntries(c.cpu);
  invalidateBothAtcs(c.cpu);
}

#undef PPC_CLASSIC_SEM

} // namespace interp
} // namespace powerpc
} // namespace vorn

#endif

//===- ClassicSemantics.h - The 750's own system instructions -*- C++ -*-===//
//
// The segment-register moves and the TLB invalidations of the classic MMU,
// next to the shared semantics. Each empties the address-translation caches,
// since the translations behind them may have changed. The pre-decoder
// reaches these forms only on a variant that has them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_CLASSICSEMANTICS_H
#define VORN_TARGET_POWERPC_PPC750_CLASSICSEMANTICS_H

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/Interpreter/Semantics.h"
#include "Target/PowerPC/Common/MemoryPath.h"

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

inline unsigned srField(uint32_t w) { return (w >> 16) & 15; }

PPC_CLASSIC_SEM(mfsr) {
  if (!privileged(c))
    c.set(rt(w), c.cpu->sr[srField(w)]);
}
PPC_CLASSIC_SEM(mfsrin) {
  if (!privileged(c))
    c.set(rt(w), c.cpu->sr[c.r(rb(w)) >> 28]);
}
PPC_CLASSIC_SEM(mtsr) {
  if (privileged(c))
    return;
  c.cpu->sr[srField(w)] = c.r(rt(w));
  invalidateBothAtcs(c.cpu);
}
PPC_CLASSIC_SEM(mtsrin) {
  if (privileged(c))
    return;
  c.cpu->sr[c.r(rb(w)) >> 28] = c.r(rt(w));
  invalidateBothAtcs(c.cpu);
}
PPC_CLASSIC_SEM(tlbie) {
  if (privileged(c))
    return;
  InvalidateTlbEntry(c.cpu, c.r(rb(w)));
  invalidateBothAtcs(c.cpu);
}
PPC_CLASSIC_SEM(tlbia) {
  if (privileged(c))
    return;
  InvalidateAllTlbEntries(c.cpu);
  invalidateBothAtcs(c.cpu);
}

#undef PPC_CLASSIC_SEM

} // namespace interp
} // namespace powerpc
} // namespace vorn

#endif

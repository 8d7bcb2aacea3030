//===- Window.h - SAVE and RESTORE -----------------------------*- C++ -*-===//
//
// The sum is read in the old window and written to rd of the new one. A
// new window whose WIM bit is set traps (overflow for SAVE, underflow for
// RESTORE) before anything changes; icc is never touched. The operands
// are read through the plain value context, which takes the handler
// context's window row when it has one.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_WINDOW_H
#define VORN_TARGET_SPARC_SEMANTICS_WINDOW_H

#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/Semantics/PlainContext.h"
#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/SparcTraps.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

/// Moves to window \p cwp (bits 4..3 of PSR keep their value) and writes
/// rd there, through the window's write row, whose %g0 is a sink, so that
/// the write needs no test of rd.
template <class W>
inline void enterWindow(cpu_t *cpu, W w, uint32_t cwp, uint32_t r) {
  cpu->psr = (cpu->psr & ~uint32_t(SparcWindows - 1)) | cwp;
  selectWindow(cpu, cwp);
  *writeRowOf(cpu->gpr_map_win)[rdField(w)] = r;
}

template <class W>
inline uint32_t saveTo(cpu_t *cpu, W w, uint32_t a, uint32_t b) {
  uint32_t cwp = emu__sparcCwpDec(cpu->psr & PsrCwpMask);
  if (cpu->wim & (1u << cwp))
    return TrapWindowOverflow;
  enterWindow(cpu, w, cwp, a + b);
  return 0;
}

template <class W>
inline uint32_t restoreTo(cpu_t *cpu, W w, uint32_t a, uint32_t b) {
  uint32_t cwp = emu__sparcCwpInc(cpu->psr & PsrCwpMask);
  if (cpu->wim & (1u << cwp))
    return TrapWindowUnderflow;
  enterWindow(cpu, w, cwp, a + b);
  return 0;
}

} // namespace sem
} // namespace sparc
} // namespace vorn

SPARC_SEM(save_rr) {
  auto x = PlainContext<Ctx>(c);
  return saveTo(c.cpu, w, x.gpr(rs1Field(w)), x.gpr(rs2Field(w)));
}
SPARC_SEM(save_ri) {
  auto x = PlainContext<Ctx>(c);
  return saveTo(c.cpu, w, x.gpr(rs1Field(w)), simm13(w));
}
SPARC_SEM(restore_rr) {
  auto x = PlainContext<Ctx>(c);
  return restoreTo(c.cpu, w, x.gpr(rs1Field(w)), x.gpr(rs2Field(w)));
}
SPARC_SEM(restore_ri) {
  auto x = PlainContext<Ctx>(c);
  return restoreTo(c.cpu, w, x.gpr(rs1Field(w)), simm13(w));
}

#endif

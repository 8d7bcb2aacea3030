//===- StateRegisters.h - Y, ASR, PSR, WIM and TBR reads and writes -*- C++ -*-===//
//
// Y and the ancillary state registers are open to user mode; their hooks
// run with the instruction word before the read or write, so a write hook
// sees the old contents. PSR, WIM and TBR are privileged (trap 3 in user
// mode, before anything changes).
//
// A PSR write takes effect at once. A value naming a window that does not
// exist takes the illegal-instruction trap and writes nothing. When PIL or
// ET changed and traps are enabled, an acceptable pending interrupt is
// posted for the next event boundary; when S changed, the next instruction
// is looked up in the ATC set of the new mode through the rebind slots.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_STATEREGISTERS_H
#define VORN_TARGET_SPARC_SEMANTICS_STATEREGISTERS_H

#include "Target/Sparc/Semantics/LoadStore.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcTraps.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

constexpr uint32_t PsrPilMask = 0xf00;
constexpr uint32_t TbrTbaMask = 0xfffff000u;
constexpr uint32_t TbrTtMask = 0x00000ff0u;

template <class Ctx> inline uint32_t readAsr(Ctx &c, uint32_t w) {
  unsigned i = rs1Field(w);
  if (c.cpu->asr_read_handler[i]) {
    c.sync();
    emu__sparcCallAsrReader(c.cpu, i);
    c.reload();
  }
  setRd(c.cpu, w, c.cpu->asr[i]);
  return 0;
}

template <class Ctx> inline uint32_t writeAsr(Ctx &c, uint32_t w, uint32_t v) {
  unsigned i = rdField(w);
  if (c.cpu->asr_write_handler[i]) {
    c.sync();
    emu__sparcCallAsrWriter(c.cpu, i);
    c.reload();
  }
  c.cpu->asr[i] = v;
  return 0;
}

/// The effects after a PSR write that follow from the fields it changed.
template <class Ctx> inline void psrWritten(Ctx &c, uint32_t old) {
  cpu_t *cpu = c.cpu;
  uint32_t now = cpu->psr;
  if (((old ^ now) & (PsrPilMask | PsrEt)) && (now & PsrEt))
    emu__irqControlChanged(cpu);
  if ((old ^ now) & PsrS) {
    cpu->RebindNeeded = 1;
    rebindPosition(cpu);
  } else {
    cpu->RebindNeeded = 0;
  }
}

template <class Ctx> inline uint32_t writePsr(Ctx &c, uint32_t v) {
  if (userMode(c.cpu))
    return TrapPrivilegedInstruction;
  if ((v & PsrCwpMask) >= SparcWindows) {
    if (!c.cpu->PsrCwpWraps)
      return TrapIllegalInstruction;
    v = (v & ~PsrCwpMask) | (v & (SparcWindows - 1));
  }
  uint32_t old = c.cpu->psr;
  c.sync();
  emu__sparcSetPsr(c.cpu, v);
  psrWritten(c, old);
  c.reload();
  return 0;
}

/// Replaces ET only.
template <class Ctx> inline uint32_t writePsrEt(Ctx &c, uint32_t v) {
  if (userMode(c.cpu))
    return TrapPrivilegedInstruction;
  uint32_t old = c.cpu->psr;
  c.sync();
  emu__sparcSetPsr(c.cpu, (getPsr(c.cpu) & ~PsrEt) | (v & PsrEt));
  psrWritten(c, old);
  c.reload();
  return 0;
}

inline uint32_t readPrivileged(cpu_t *cpu, uint32_t w, uint32_t v) {
  if (userMode(cpu))
    return TrapPrivilegedInstruction;
  setRd(cpu, w, v);
  return 0;
}

inline uint32_t writeWim(cpu_t *cpu, uint32_t v) {
  if (userMode(cpu))
    return TrapPrivilegedInstruction;
  emu__sparcSetWim(cpu, v & 0xff);
  return 0;
}

inline uint32_t writeTbr(cpu_t *cpu, uint32_t v) {
  if (userMode(cpu))
    return TrapPrivilegedInstruction;
  emu__sparcSetTbr(cpu, (v & TbrTbaMask) | (emu__sparcGetTbr(cpu) & TbrTtMask));
  return 0;
}

} // namespace sem
} // namespace sparc
} // namespace vorn

SPARC_SEM(rdy) {
  setRd(c.cpu, w, emu__sparcGetY32(c.cpu));
  return 0;
}
SPARC_SEM(wry_rr) {
  emu__sparcSetY(c.cpu, rs1(c.cpu, w) ^ op2rr(c.cpu, w));
  return 0;
}
SPARC_SEM(wry_ri) {
  emu__sparcSetY(c.cpu, rs1(c.cpu, w) ^ op2ri(c.cpu, w));
  return 0;
}
SPARC_SEM(rdasr) { return readAsr(c, w); }
SPARC_SEM(wrasr_rr) { return writeAsr(c, w, rs1(c.cpu, w) ^ op2rr(c.cpu, w)); }
SPARC_SEM(wrasr_ri) { return writeAsr(c, w, rs1(c.cpu, w) ^ op2ri(c.cpu, w)); }
/// No store buffer is modelled.
SPARC_SEM(stbar) {
  (void)c;
  (void)w;
  return 0;
}

SPARC_SEM(rdpsr) { return readPrivileged(c.cpu, w, getPsr(c.cpu)); }
SPARC_SEM(rdwim) { return readPrivileged(c.cpu, w, emu__sparcGetWim(c.cpu)); }
SPARC_SEM(rdtbr) { return readPrivileged(c.cpu, w, emu__sparcGetTbr(c.cpu)); }
SPARC_SEM(wrpsr_rr) { return writePsr(c, rs1(c.cpu, w) ^ op2rr(c.cpu, w)); }
SPARC_SEM(wrpsr_ri) { return writePsr(c, rs1(c.cpu, w) ^ op2ri(c.cpu, w)); }
SPARC_SEM(wrpsr_partial_rr) {
  return writePsrEt(c, rs1(c.cpu, w) ^ op2rr(c.cpu, w));
}
SPARC_SEM(wrpsr_partial_ri) {
  return writePsrEt(c, rs1(c.cpu, w) ^ op2ri(c.cpu, w));
}
SPARC_SEM(wrwim_rr) { return writeWim(c.cpu, rs1(c.cpu, w) ^ op2rr(c.cpu, w)); }
SPARC_SEM(wrwim_ri) { return writeWim(c.cpu, rs1(c.cpu, w) ^ op2ri(c.cpu, w)); }
SPARC_SEM(wrtbr_rr) { return writeTbr(c.cpu, rs1(c.cpu, w) ^ op2rr(c.cpu, w)); }
SPARC_SEM(wrtbr_ri) { return writeTbr(c.cpu, rs1(c.cpu, w) ^ op2ri(c.cpu, w)); }

#endif

//===- FloatLoadStore.h - Floating-point loads and stores -------*- C++ -*-===//
//
// LDF, LDDF, LDFSR, STF, STDF, STFSR and STDFQ. Each first checks PSR.EF
// (fp_disabled); a double with an odd rd takes fp_exception with ftt
// invalid_fp_register before any access, so a pair never runs past f31.
// Misaligned addresses trap 7 in the slow path. There is no floating-point
// queue: STDFQ is a sequence error, and FSR.qne reads 0. LDFSR leaves the
// fields that only the unit sets.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_FLOATLOADSTORE_H
#define VORN_TARGET_SPARC_SEMANTICS_FLOATLOADSTORE_H

#include "Target/Sparc/Semantics/Access.h"
#include "Target/Sparc/Semantics/Float.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/Semantics/Sem.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

/// What LDFSR writes: RD, TEM, NS, fcc, aexc and cexc. The version, the
/// trap type and the queue state belong to the unit and are kept, as are
/// the unused bits.
constexpr uint32_t FsrLoadable = FsrRD.mask() | FsrTEM.mask() | FsrNS.mask() |
                                 FsrFcc.mask() | FsrAexc.mask() | FsrCexc.mask();

template <class Ctx> inline uint32_t loadSingle(Ctx &c, uint32_t w, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  uint32_t v = load<2>(c, a);
  __emu_setfpr(c.cpu, rdField(w), v);
  return 0;
}

template <class Ctx> inline uint32_t loadDouble(Ctx &c, uint32_t w, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  if (rdField(w) & 1)
    return fpException(c.cpu, FttInvalidFpRegister);
  uint64_t v = load<3>(c, a);
  __emu_setfpr64(c.cpu, rdField(w), v);
  return 0;
}

template <class Ctx> inline uint32_t loadFsr(Ctx &c, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  uint32_t v = load<2>(c, a);
  c.cpu->fsr = (v & FsrLoadable) | (c.cpu->fsr & ~FsrLoadable);
  return 0;
}

template <class Ctx> inline uint32_t storeSingle(Ctx &c, uint32_t w, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  store<2>(c, a, __emu_getfpr(c.cpu, rdField(w)));
  return 0;
}

template <class Ctx> inline uint32_t storeDouble(Ctx &c, uint32_t w, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  if (rdField(w) & 1)
    return fpException(c.cpu, FttInvalidFpRegister);
  store<3>(c, a, __emu_getfpr64(c.cpu, rdField(w)));
  return 0;
}

template <class Ctx> inline uint32_t storeFsr(Ctx &c, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  store<2>(c, a, c.cpu->fsr);
  return 0;
}

/// Privileged; with the queue always empty, a sequence error.
template <class Ctx> inline uint32_t storeQueue(Ctx &c) {
  if (!(c.cpu->psr & PsrS))
    return TrapPrivilegedInstruction;
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  return fpException(c.cpu, FttSequenceError);
}

} // namespace sem
} // namespace sparc
} // namespace vorn

SPARC_SEM(ldf_rr) { return loadSingle(c, w, addrRR(c.cpu, w)); }
SPARC_SEM(ldf_ri) { return loadSingle(c, w, addrRI(c.cpu, w)); }
SPARC_SEM(lddf_rr) { return loadDouble(c, w, addrRR(c.cpu, w)); }
SPARC_SEM(lddf_ri) { return loadDouble(c, w, addrRI(c.cpu, w)); }
SPARC_SEM(ldfsr_rr) { return loadFsr(c, addrRR(c.cpu, w)); }
SPARC_SEM(ldfsr_ri) { return loadFsr(c, addrRI(c.cpu, w)); }
SPARC_SEM(stf_rr) { return storeSingle(c, w, addrRR(c.cpu, w)); }
SPARC_SEM(stf_ri) { return storeSingle(c, w, addrRI(c.cpu, w)); }
SPARC_SEM(stdf_rr) { return storeDouble(c, w, addrRR(c.cpu, w)); }
SPARC_SEM(stdf_ri) { return storeDouble(c, w, addrRI(c.cpu, w)); }
SPARC_SEM(stfsr_rr) { return storeFsr(c, addrRR(c.cpu, w)); }
SPARC_SEM(stfsr_ri) { return storeFsr(c, addrRI(c.cpu, w)); }
SPARC_SEM(stdfq_rr) {
  (void)w;
  return storeQueue(c);
}
SPARC_SEM(stdfq_ri) {
  (void)w;
  return storeQueue(c);
}

#endif

//===- FloatLoadStore.h - Floating-point loads and stores -------*- C++ -*-===//
//
// LDF, LDDF, LDFSR, STF, STDF, STFSR and STDFQ. Each first checks PSR.EF
// (fp_disabled); a double with an odd rd takes fp_exception with ftt
// invalid_fp_register before any access, so a pair never runs past f31.
// Memory is reached through the paths of the integer loads and stores.
// LDFSR replaces the whole FSR. There is no floating-point queue: STDFQ is
// a sequence error.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_FLOATLOADSTORE_H
#define VORN_TARGET_SPARC_SEMANTICS_FLOATLOADSTORE_H

#include "Target/Sparc/Semantics/Float.h"
#include "Target/Sparc/Semantics/LoadStore.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/Semantics/Sem.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

template <class Ctx> inline uint32_t loadFpSingle(Ctx &c, uint32_t w, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  uint32_t v;
  if (uint32_t tt = loadUnit<uint32_t, 2>(c, a, v))
    return tt;
  __emu_setfpr(c.cpu, rdField(w), v);
  return 0;
}

template <class Ctx> inline uint32_t loadFpDouble(Ctx &c, uint32_t w, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  if (rdField(w) & 1)
    return fpException(c.cpu, FttInvalidFpRegister);
  uint64_t v;
  if (uint32_t tt = loadUnit<uint64_t, 3>(c, a, v))
    return tt;
  __emu_setfpr64(c.cpu, rdField(w), v);
  return 0;
}

template <class Ctx> inline uint32_t loadFsr(Ctx &c, uint32_t, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  uint32_t v;
  if (uint32_t tt = loadUnit<uint32_t, 2>(c, a, v))
    return tt;
  c.cpu->fsr = v;
  return 0;
}

template <class Ctx> inline uint32_t storeFpSingle(Ctx &c, uint32_t w, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  return storeUnit<uint32_t, 2>(c, a, __emu_getfpr(c.cpu, rdField(w)));
}

template <class Ctx> inline uint32_t storeFpDouble(Ctx &c, uint32_t w, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  if (rdField(w) & 1)
    return fpException(c.cpu, FttInvalidFpRegister);
  return storeUnit<uint64_t, 3>(c, a, __emu_getfpr64(c.cpu, rdField(w)));
}

template <class Ctx> inline uint32_t storeFsr(Ctx &c, uint32_t, uint32_t a) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  return storeUnit<uint32_t, 2>(c, a, c.cpu->fsr);
}

/// Privileged; with the queue always empty, a sequence error.
template <class Ctx> inline uint32_t storeFpQueue(Ctx &c, uint32_t, uint32_t) {
  if (!(c.cpu->psr & PsrS))
    return TrapPrivilegedInstruction;
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  return fpException(c.cpu, FttSequenceError);
}

} // namespace sem
} // namespace sparc
} // namespace vorn

#define VORN_SPARC_FP_MEM_FORMS(Stem, Call)                                    \
  SPARC_SEM(Stem##_rr) { return Call(c, w, addrRR(c.cpu, w)); }                \
  SPARC_SEM(Stem##_ri) { return Call(c, w, addrRI(c.cpu, w)); }

VORN_SPARC_FP_MEM_FORMS(ldf, loadFpSingle)
VORN_SPARC_FP_MEM_FORMS(lddf, loadFpDouble)
VORN_SPARC_FP_MEM_FORMS(ldfsr, loadFsr)
VORN_SPARC_FP_MEM_FORMS(stf, storeFpSingle)
VORN_SPARC_FP_MEM_FORMS(stdf, storeFpDouble)
VORN_SPARC_FP_MEM_FORMS(stfsr, storeFsr)
VORN_SPARC_FP_MEM_FORMS(stdfq, storeFpQueue)
#undef VORN_SPARC_FP_MEM_FORMS

#endif

//===- SpeLoadStore.h - SPE vector loads and stores -------------*- C++ -*-===//
//
// Doubleword, word and halfword transfers between memory and the full
// 64-bit registers. The unit must be aligned (alignment interrupt, DEAR =
// EA, ESR = 0, nothing changed); SPE accesses are never split. They run
// whatever MSR[SPE] holds. Included by Semantics.h only.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_INTERPRETER_SPELOADSTORE_H
#define VORN_TARGET_POWERPC_COMMON_INTERPRETER_SPELOADSTORE_H

namespace spe {

/// EA of a base form: the five-bit offset scaled by the unit.
template <unsigned Unit> VORN_PPC_INLINE uint32_t scaledEa(Ctx &c, uint32_t w) {
  return c.ra0(ra(w)) + ((w >> 11) & 31) * Unit;
}
VORN_PPC_INLINE uint32_t indexedEa(Ctx &c, uint32_t w) {
  return c.ra0(ra(w)) + c.r(rb(w));
}

template <unsigned Unit> VORN_PPC_INLINE void checkAligned(Ctx &c, uint32_t ea) {
  if (__builtin_expect(ea & (Unit - 1), 0)) {
    c.sync();
    emu__raiseAlignmentInterruptNow(c.cpu, ea, 0);
  }
}

VORN_PPC_INLINE uint32_t sext16(uint32_t h) { return uint32_t(int32_t(int16_t(h))); }

} // namespace spe

// Each load names its unit and how the loaded value v becomes rD.
#define PPC_SPE_LOAD(Name, Unit, Load, Result)                                 \
  PPC_SEM(Name) {                                                              \
    uint32_t ea = spe::scaledEa<Unit>(c, w);                                   \
    spe::checkAligned<Unit>(c, ea);                                            \
    auto v = Load;                                                             \
    setFullGpr(c.cpu, rt(w), Result);                                          \
  }                                                                            \
  PPC_SEM(Name##x) {                                                           \
    uint32_t ea = spe::indexedEa(c, w);                                        \
    spe::checkAligned<Unit>(c, ea);                                            \
    auto v = Load;                                                             \
    setFullGpr(c.cpu, rt(w), Result);                                          \
  }
// Big-endian memory puts a doubleword, its words and its halfwords in the
// same bytes, so the three doubleword loads agree.
PPC_SPE_LOAD(evldd, 8, load64(c, ea), v)
PPC_SPE_LOAD(evldw, 8, load64(c, ea), v)
PPC_SPE_LOAD(evldh, 8, load64(c, ea), v)
PPC_SPE_LOAD(evlwhe, 4, load32(c, ea), spe::words(v & 0xffff0000u, v << 16))
PPC_SPE_LOAD(evlwhou, 4, load32(c, ea), spe::words(v >> 16, v & 0xffffu))
PPC_SPE_LOAD(evlwhos, 4, load32(c, ea),
             spe::words(spe::sext16(v >> 16), spe::sext16(v & 0xffffu)))
PPC_SPE_LOAD(evlwwsplat, 4, load32(c, ea), spe::words(v, v))
PPC_SPE_LOAD(evlwhsplat, 4, load32(c, ea),
             spe::words((v & 0xffff0000u) | (v >> 16),
                        (v << 16) | (v & 0xffffu)))
PPC_SPE_LOAD(evlhhesplat, 2, uint32_t(load16(c, ea)),
             spe::words(v << 16, v << 16))
PPC_SPE_LOAD(evlhhousplat, 2, uint32_t(load16(c, ea)), spe::words(v, v))
PPC_SPE_LOAD(evlhhossplat, 2, uint32_t(load16(c, ea)),
             spe::words(spe::sext16(v), spe::sext16(v)))
#undef PPC_SPE_LOAD

// Each store names its unit and the value it forms from rS (s).
#define PPC_SPE_STORE(Name, Unit, Store)                                       \
  PPC_SEM(Name) {                                                              \
    uint32_t ea = spe::scaledEa<Unit>(c, w);                                   \
    spe::checkAligned<Unit>(c, ea);                                            \
    uint64_t s = fullGpr(c.cpu, rt(w));                                        \
    Store;                                                                     \
  }                                                                            \
  PPC_SEM(Name##x) {                                                           \
    uint32_t ea = spe::indexedEa(c, w);                                        \
    spe::checkAligned<Unit>(c, ea);                                            \
    uint64_t s = fullGpr(c.cpu, rt(w));                                        \
    Store;                                                                     \
  }
PPC_SPE_STORE(evstdd, 8, store64(c, ea, s))
PPC_SPE_STORE(evstdw, 8, store64(c, ea, s))
PPC_SPE_STORE(evstdh, 8, store64(c, ea, s))
PPC_SPE_STORE(evstwwe, 4, store32(c, ea, spe::upperWord(s)))
PPC_SPE_STORE(evstwwo, 4, store32(c, ea, spe::lowerWord(s)))
PPC_SPE_STORE(evstwhe, 4,
              store32(c, ea, (spe::upperWord(s) & 0xffff0000u) |
                                 (spe::lowerWord(s) >> 16)))
PPC_SPE_STORE(evstwho, 4,
              store32(c, ea, (spe::upperWord(s) << 16) |
                                 (spe::lowerWord(s) & 0xffffu)))
#undef PPC_SPE_STORE

#endif

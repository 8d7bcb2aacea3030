//===- FpscrHelpers.cpp - The PowerPC floating-point status register ------===//

#include "Target/PowerPC/Common/FpscrHelpers.h"

#include "vorn/Target/SoftFloat.h"

namespace fp = vorn::powerpc::fpscr;

namespace {

// emu__setFpscrFromSoftFloatException moves all four flags with one shift, so a different flag
// order in the library would land them on the wrong FPSCR bits.
static_assert(vorn::softfloat::FlagInexact == 0x01 &&
                  vorn::softfloat::FlagDivByZero == 0x02 &&
                  vorn::softfloat::FlagUnderflow == 0x04 &&
                  vorn::softfloat::FlagOverflow == 0x08,
              "flag bit i of the library is FPSCR bit 25 + i");

void setMask(cpu_t *cpu, uint32_t mask, uint32_t v) {
  cpu->fpscr = v ? (cpu->fpscr | mask) : (cpu->fpscr & ~mask);
}

// Field 0 gives a shift of 28 and field 7 a shift of 0; the mask wraps larger numbers.
unsigned fieldShift(unsigned f) { return 28 - 4 * (f & 7); }

/// FPRF from the classification of a result.
void setResultClass(cpu_t *cpu, bool qnan, bool inf, bool zero, bool denorm,
                    bool neg) {
  // C marks a quiet NaN, a denormal or -0. So -0 yields C and FE, +infinity FG and FU, a quiet NaN
  // C and FU.
  emu__setFpscrCBit(cpu, qnan || denorm || (zero && neg));
  emu__setFpscrFLBit(cpu, ((inf && neg) || (!zero && neg)) && !qnan);
  // Reduces to a positive, nonzero value that is no quiet NaN. A signalling NaN arrives with qnan
  // false and is classed by its sign, as FL or FG.
  emu__setFpscrFGBit(cpu, !(((!inf || neg) && (zero || neg)) || qnan));
  emu__setFpscrFEBit(cpu, zero);
  emu__setFpscrFUBit(cpu, inf || qnan);
}

} // namespace

void ppc_evalFpscrSummaryFields(cpu_t *cpu, bool ignoreFx) {
  uint32_t v = cpu->fpscr;
  // Taken from the stored word before VX is recomputed: FX rises only on VX going from 0 to 1, and
  // is never cleared here.
  bool vxBefore = v & fp::VX;
  bool vx = v & fp::VXAny;
  bool fex = (vx && (v & fp::VE)) || ((v & fp::OX) && (v & fp::OE)) ||
             ((v & fp::UX) && (v & fp::UE)) ||
             ((v & fp::ZX) && (v & fp::ZE)) || ((v & fp::XX) && (v & fp::XE));
  // FEX and VX are derived, so whatever a caller wrote into them is replaced.
  v = (v & ~(fp::FEX | fp::VX)) | (fex ? fp::FEX : 0) | (vx ? fp::VX : 0);
  if (!ignoreFx && !vxBefore && vx)
    v |= fp::FX;
  cpu->fpscr = v;
}

uint32_t emu__ppc_getFpscrReg(cpu_t *cpu) { return cpu->fpscr; }

void emu__ppc_setFpscrReg(cpu_t *cpu, uint32_t v) {
  // Stored first because the recomputation works on the register: 0x01000080 (VXSNAN with VE) ends
  // as 0xE1000080.
  cpu->fpscr = v;
  ppc_evalFpscrSummaryFields(cpu, false);
}

uint32_t emu__ppc_getFpscr_rn(cpu_t *cpu) { return cpu->fpscr & fp::RN; }

uint32_t emu__ppc_getFpscrBit(cpu_t *cpu, unsigned n) {
  return (cpu->fpscr >> (n & 31)) & 1;
}

void emu__ppc_setFpscrBit(cpu_t *cpu, unsigned n, uint32_t v) {
  setMask(cpu, 1u << (n & 31), v);
  ppc_evalFpscrSummaryFields(cpu, false);
}

void ppc_setFpscrFieldNibbleHW(cpu_t *cpu, unsigned f, uint32_t v,
                               bool ignoreFx) {
  unsigned s = fieldShift(f);
  // In field 0 the FEX and VX bits of the nibble last only until the recomputation below.
  cpu->fpscr = (cpu->fpscr & ~(0xFu << s)) | ((v & 0xF) << s);
  ppc_evalFpscrSummaryFields(cpu, ignoreFx);
}

void ppc_setFpscrFieldNibble(cpu_t *cpu, unsigned f, uint32_t b0, uint32_t b1,
                             uint32_t b2, uint32_t b3, bool ignoreFx) {
  // b0 is the field's top bit and only bit 0 of each argument counts: 1, 0, 0, 1 gives 9.
  uint32_t v = ((b0 & 1) << 3) | ((b1 & 1) << 2) | ((b2 & 1) << 1) | (b3 & 1);
  ppc_setFpscrFieldNibbleHW(cpu, f, v, ignoreFx);
}

uint32_t ppc_getFpscrFieldNibble(cpu_t *cpu, unsigned f) {
  return (cpu->fpscr >> fieldShift(f)) & 0xF;
}

void ppc_clearFpscrExceptionBitsInField(cpu_t *cpu, unsigned f) {
  // Holds only sticky bits. FEX and VX are left to the recomputation, and FR, FI, the result
  // class, the enables and RN stay as they are.
  static const uint32_t Cleared[8] = {fp::FX | fp::OX,
                                      fp::UX | fp::ZX | fp::XX | fp::VXSNAN,
                                      fp::VXISI | fp::VXIDI | fp::VXZDZ |
                                          fp::VXIMZ,
                                      fp::VXVC,
                                      0,
                                      fp::VXSOFT | fp::VXSQRT | fp::VXCVI,
                                      0,
                                      0};
  cpu->fpscr &= ~Cleared[f & 7];
  ppc_evalFpscrSummaryFields(cpu, false);
}

uint32_t emu__ppc_isFpuExceptionTriggered(cpu_t *cpu) {
  // With both FE bits clear, FEX may stay set without being reported.
  if (!(cpu->msr & (fp::MsrFE0 | fp::MsrFE1)))
    return 0;
  return (cpu->fpscr & fp::FEX) ? 1 : 0;
}

void emu__setFpscrFromSoftFloatException(cpu_t *cpu, uint8_t cexc) {
  uint32_t n = cexc & 0xF;
  // For example, 0x09 (overflow and inexact) becomes 0x12000000, OX and XX.
  uint32_t bits = n << 25;
  // A flag that is already set does not raise FX again.
  if (bits & ~cpu->fpscr) {
    cpu->fpscr |= fp::FX;
    ppc_evalFpscrSummaryFields(cpu, false);
  }
  cpu->fpscr |= bits;
  // FI follows this operation alone and is cleared by an exact result, while XX stays set.
  setMask(cpu, fp::FI, cexc & 1);
}

void emu__setFpscrCBit(cpu_t *cpu, uint32_t v) { setMask(cpu, fp::C, v); }
void emu__setFpscrFLBit(cpu_t *cpu, uint32_t v) { setMask(cpu, fp::FL, v); }
void emu__setFpscrFGBit(cpu_t *cpu, uint32_t v) { setMask(cpu, fp::FG, v); }
void emu__setFpscrFEBit(cpu_t *cpu, uint32_t v) { setMask(cpu, fp::FE, v); }
void emu__setFpscrFUBit(cpu_t *cpu, uint32_t v) { setMask(cpu, fp::FU, v); }

void emu__setFpscrResultFlag32(cpu_t *cpu, uint32_t b) {
  setResultClass(cpu, f32_isqNan(b), f32_isInf(b), f32_isZero(b),
                 f32_isDenorm(b), f32_sign(b));
}

void emu__setFpscrResultFlag64(cpu_t *cpu, uint64_t b) {
  setResultClass(cpu, f64_isqNan(b), f64_isInf(b), f64_isZero(b),
                 f64_isDenorm(b), f64_sign(b));
}

/* Multiply and divide: 64-bit dividends from Y, quotients that saturate
 * with V set in the cc forms, Y untouched by division, the division-by-zero
 * trap 0x2a also in the forms that write %g0, and the products in Y. */
#include "isa.h"

/* Runs multiply and divide instructions on fixed operands and prints rd, icc, Y and the trap for
   each. RR_FORM and RR_TEMPLATE turn every instruction form into a function of one signature, so a
   single table can mix register, immediate and %g0 forms, and main hands that table to runRrCases.
   Each form loads Y first, because Y is the high word of the dividend: Y = 1, a = 0, b = 2 divides
   2^32 by 2 and gives 0x80000000, while b = 1 gives 2^32, which does not fit and saturates to
   0xffffffff. */
RR_FORM(udiv, "udiv")
RR_FORM(udivcc, "udivcc")
RR_FORM(sdiv, "sdiv")
RR_FORM(sdivcc, "sdivcc")
RR_FORM(umul, "umul")
RR_FORM(umulcc, "umulcc")
RR_FORM(smul, "smul")
RR_FORM(smulcc, "smulcc")
RR_FORM(mulscc, "mulscc")
RR_TEMPLATE(udivG0, "udiv %[a], %[b], %%g0")
RR_TEMPLATE(udivG0G0, "udiv %[a], %%g0, %%g0")
RR_TEMPLATE(udivImm0, "udiv %[a], 0, %[r]")
RR_TEMPLATE(udivImm0G0, "udiv %[a], 0, %%g0")
RR_TEMPLATE(udivImm3G0, "udiv %[a], 3, %%g0")
RR_TEMPLATE(udivccImm3G0, "udivcc %[a], 3, %%g0")
RR_TEMPLATE(sdivccG0, "sdivcc %[a], %[b], %%g0")
RR_TEMPLATE(sdivImmM1, "sdiv %[a], -1, %[r]")
RR_TEMPLATE(umulG0, "umul %[a], %[b], %%g0")

static const struct RrCase cases[] = {
    {"udivcc_small", udivcc, 0, 100, 7},
    {"udivcc_zero_result", udivcc, 0, 0, 5},
    {"udivcc_y_dividend", udivcc, 3, 0x10, 4},
    {"udivcc_sat", udivcc, 1, 0, 1},
    {"udivcc_exact_2_31", udivcc, 1, 0, 2},
    {"udivcc_sat_max", udivcc, 0xffffffffu, 0xffffffffu, 0xffffffffu},
    {"udiv_sat_icc_kept", udiv, 1, 0, 1},
    {"sdivcc_negative", sdivcc, 0xffffffffu, (unsigned)-100, 7},
    {"sdivcc_toward_zero", sdivcc, 0xffffffffu, (unsigned)-7, 2},
    {"sdivcc_min_by_m1", sdivcc, 0x80000000u, 0, (unsigned)-1},
    {"sdivcc_2_31_by_m1", sdivcc, 0, 0x80000000u, (unsigned)-1},
    {"sdivcc_m2_31_by_m1", sdivcc, 0xffffffffu, 0x80000000u, (unsigned)-1},
    {"sdivcc_pos_sat", sdivcc, 1, 0, 2},
    {"sdivcc_neg_sat", sdivcc, 0xfffffffeu, 0, 2},
    {"sdivcc_neg_exact", sdivcc, 0xffffffffu, 0, 2},
    {"sdiv_sat_icc_kept", sdiv, 1, 0, 2},
    {"sdiv_imm_m1", sdivImmM1, 0xffffffffu, (unsigned)-9, 0},
    {"udiv_by_zero", udiv, 0, 100, 0},
    {"udivcc_by_zero", udivcc, 5, 100, 0},
    {"sdiv_by_zero", sdiv, 0, 100, 0},
    {"sdivcc_by_zero", sdivcc, 0xffffffffu, (unsigned)-1, 0},
    {"udiv_imm0", udivImm0, 0, 100, 0},
    {"udiv_g0_by_zero", udivG0, 0, 100, 0},
    {"udiv_g0_g0", udivG0G0, 0, 100, 0},
    {"udiv_imm0_g0", udivImm0G0, 0, 100, 0},
    {"udiv_imm3_g0", udivImm3G0, 0, 100, 0},
    {"udivcc_imm3_g0", udivccImm3G0, 1, 0, 0},
    {"sdivcc_g0_by_zero", sdivccG0, 0, 100, 0},
    {"sdivcc_g0_sat", sdivccG0, 1, 0, 2},
    {"umul_max", umul, 0, 0xffffffffu, 0xffffffffu},
    {"umulcc_carry_out", umulcc, 0, 0x10000u, 0x10000u},
    {"smul_neg", smul, 0, (unsigned)-3, 5},
    {"smulcc_min", smulcc, 0, 0x80000000u, 2},
    {"smulcc_neg_neg", smulcc, 0, (unsigned)-1, (unsigned)-1},
    {"umul_g0_y", umulG0, 0, 0x12345678u, 0x100u},
    {"mulscc_step", mulscc, 5, 0x40000001u, 0x1000u},
    {"mulscc_y_bit0_0", mulscc, 4, 0x40000001u, 0x1000u},
};

/* Immediate forms ignore the b column, so udiv_imm3_g0 divides by 3 although its b is 0. Forms
   that write %g0 leave rd at the sentinel whether or not they trap, so there the trap report, not
   rd, shows a division by zero. */
int main(void) {
  runRrCases(cases, COUNT(cases));
  return 0;
}

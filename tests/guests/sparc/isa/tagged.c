/* Tagged arithmetic: V from a set tag bit or from signed overflow; the
 * trapping forms take tag_overflow (0x0a) instead and leave rd and icc as
 * they were. */
#include "isa.h"

RR_FORM(taddcc, "taddcc")
RR_FORM(tsubcc, "tsubcc")
RR_FORM(taddcctv, "taddcctv")
RR_FORM(tsubcctv, "tsubcctv")
RR_TEMPLATE(taddcctvG0, "taddcctv %[a], %[b], %%g0")
RR_TEMPLATE(taddcctvImm, "taddcctv %[a], 5, %[r]")

static const struct RrCase cases[] = {
    {"taddcc_clean", taddcc, 0, 4, 8},
    {"taddcc_tag_rs1", taddcc, 0, 1, 8},
    {"taddcc_tag_both", taddcc, 0, 1, 2},
    {"taddcc_overflow", taddcc, 0, 0x7ffffffcu, 4},
    {"taddcc_carry", taddcc, 0, 0xfffffffcu, 8},
    {"taddcc_zero", taddcc, 0, 0xfffffffcu, 4},
    {"tsubcc_clean", tsubcc, 0, 12, 4},
    {"tsubcc_tag_rs2", tsubcc, 0, 12, 3},
    {"tsubcc_borrow", tsubcc, 0, 4, 8},
    {"tsubcc_overflow", tsubcc, 0, 0x80000000u, 4},
    {"taddcctv_clean", taddcctv, 0, 4, 8},
    {"taddcctv_tag", taddcctv, 0, 1, 2},
    {"taddcctv_overflow", taddcctv, 0, 0x7ffffffcu, 4},
    {"taddcctv_g0_tag", taddcctvG0, 0, 2, 4},
    {"taddcctv_imm_tag", taddcctvImm, 0, 8, 0},
    {"tsubcctv_clean", tsubcctv, 0, 12, 4},
    {"tsubcctv_tag", tsubcctv, 0, 12, 1},
    {"tsubcctv_overflow", tsubcctv, 0, 0x80000000u, 4},
};

int main(void) {
  runRrCases(cases, COUNT(cases));
  return 0;
}

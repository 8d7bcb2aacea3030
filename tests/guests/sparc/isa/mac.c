/* Multiply-accumulate: a 40-bit accumulator of Y bits 7..0 and %asr18
 * gains the product of the low 16 bits of both operands, unsigned for UMAC
 * and signed for SMAC; rd and %asr18 receive its bits 31..0, Y its bits
 * 39..32 with the upper 24 bits of Y cleared; icc is unchanged. The sum
 * wraps at 40 bits. */
#include "isa.h"

/* Runs UMAC and SMAC on chosen accumulators and operands and prints what they leave in rd, Y,
   %asr18 and icc. MAC_TEMPLATE builds one function per instruction form, the table pairs each with
   its inputs, and main clears the trap record, calls the form and reports the four words it stored
   in out. The cases sit at the edges of the 40-bit sum: 0x7f:ffffffff plus 1 * 2 carries into Y
   and gives Y = 0x80, rd = 1. */
struct MacCase {
  const char *label;
  void (*form)(unsigned y, unsigned acc, unsigned a, unsigned b,
               unsigned *out);
  /* y supplies accumulator bits 39..32 from its low byte and acc bits 31..0; the immediate forms
     ignore b. */
  unsigned y, acc, a, b;
};

/* out: rd, Y, %asr18, PSR. */
#define MAC_TEMPLATE(Name, Text)                                              \
  static void Name(unsigned y, unsigned acc, unsigned a, unsigned b,          \
                   unsigned *out) {                                           \
    unsigned r = SENTINEL, yOut, accOut, psr;                                 \
    __asm__ volatile("wr %[y], %%y\n\twr %[acc], %%asr18\n\t"                 \
                     "nop\n\tnop\n\tnop\n\t" ICC_BASELINE Text "\n\t"         \
                     "rd %%y, %[yo]\n\trd %%asr18, %[ao]\n\t"                 \
                     "rd %%psr, %[psr]"                                       \
                     : [r] "+r"(r), [yo] "=&r"(yOut), [ao] "=&r"(accOut),     \
                       [psr] "=&r"(psr)                                       \
                     : [y] "r"(y), [acc] "r"(acc), [a] "r"(a), [b] "r"(b)     \
                     : "cc");                                                 \
    out[0] = r;                                                               \
    out[1] = yOut;                                                            \
    out[2] = accOut;                                                          \
    out[3] = psr;                                                             \
  }

/* The NOPs in the template let the delayed writes to Y and %asr18 take effect before the
   instruction reads them. umacTwice has no gap between its two instructions, so the second must
   see the first one's sum: 0x10000, then 0x20000. */
MAC_TEMPLATE(umac, "umac %[a], %[b], %[r]")
MAC_TEMPLATE(smac, "smac %[a], %[b], %[r]")
MAC_TEMPLATE(umacG0, "umac %[a], %[b], %%g0")
MAC_TEMPLATE(umacImm7, "umac %[a], 7, %[r]")
MAC_TEMPLATE(smacImmM2, "smac %[a], -2, %[r]")
MAC_TEMPLATE(umacTwice, "umac %[a], %[b], %[r]\n\tumac %[a], %[b], %[r]")

static const struct MacCase cases[] = {
    {"umac_small", umac, 0, 0, 3, 5},
    {"umac_wrap_40", umac, 0xff, 0xffffffffu, 1, 1},
    {"umac_high_bits_ignored", umac, 0xabcdef01u, 0x10, 0x12340002u,
     0xffff0003u},
    {"umac_max_product", umac, 0, 0x0001ffffu, 0xffff, 0xffff},
    {"umac_carry_into_y", umac, 0x7f, 0xffffffffu, 1, 2},
    {"umac_g0", umacG0, 0, 1, 2, 3},
    {"umac_imm", umacImm7, 0, 100, 3, 0},
    {"umac_twice", umacTwice, 0, 0, 0x100, 0x100},
    {"smac_negative", smac, 0, 100, 0xffff, 5},
    {"smac_through_zero", smac, 0, 3, 0xffff, 4},
    {"smac_neg_times_neg", smac, 0xff, 0xfffffff0u, 0x8000, 0x8000},
    {"smac_wrap_40", smac, 0x7f, 0xffffffffu, 0x7fff, 0x7fff},
    {"smac_high_bits_ignored", smac, 0, 0, 0x7fff8000u, 0x00010002u},
    {"smac_imm_negative", smacImmM2, 0, 0, 5, 0},
};

int main(void) {
  for (unsigned i = 0; i < COUNT(cases); ++i) {
    unsigned out[4];
    sigTrapClear();
    cases[i].form(cases[i].y, cases[i].acc, cases[i].a, cases[i].b, out);
    sigPuts(cases[i].label);
    sigHex8("rd", out[0]);
    sigHex8("y", out[1]);
    sigHex8("asr18", out[2]);
    /* ICC_BASELINE leaves N and C set, so an instruction that keeps icc shows 9 here. */
    sigHex2("icc", ICC(out[3]));
    sigTrapReport();
    sigEnd();
  }
  return 0;
}

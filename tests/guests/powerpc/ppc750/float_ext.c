/* The floating-point instructions beyond QEMU's 750 (square roots, fre,
 * frsqrtes and the single-precision select) and the estimates, whose
 * results here are the correctly rounded values; expected/float_ext.out
 * is worked out by hand (expected/QEMU.md). */
#include "fp_show.h"
#include "out.h"

static const struct fp_case cases[] = {
    {"fsqrt 4", FSQRT, 0, 0x4010000000000000ull, 0, 0},
    {"fsqrt 2 rn1", FSQRT, 0, 0x4000000000000000ull, 0, 1},
    {"fsqrt -0", FSQRT, 0, 0x8000000000000000ull, 0, 0},
    {"fsqrt -1", FSQRT, 0, 0xBFF0000000000000ull, 0, 0},
    {"fsqrt -qNaN", FSQRT, 0, 0xFFF8000000000000ull, 0, 0},
    {"fsqrt sNaN", FSQRT, 0, 0x7FF4000000000000ull, 0, 0},
    {"fsqrts 4", FSQRTS, 0, 0x4010000000000000ull, 0, 0},
    {"fre 3", FRE, 0, 0x4008000000000000ull, 0, 0},
    {"fre +0", FRE, 0, 0, 0, 0x02020000u},
    {"fres 4", FRES, 0, 0x4010000000000000ull, 0, 0},
    {"frsqrte 4", FRSQRTE, 0, 0x4010000000000000ull, 0, 0},
    {"frsqrte +inf", FRSQRTE, 0, 0x7FF0000000000000ull, 0, 0},
    {"frsqrte -0", FRSQRTE, 0, 0x8000000000000000ull, 0, 0},
    {"frsqrte -2", FRSQRTE, 0, 0xC000000000000000ull, 0, 0},
    {"frsqrte sNaN", FRSQRTE, 0, 0x7FF4000000000000ull, 0, 0},
    {"frsqrtes 4", FRSQRTES, 0, 0x4010000000000000ull, 0, 0},
    {"fsels -1", FSELS, 0xBFF0000000000000ull, 0x3FF0000000000000ull,
     0x4000000000000000ull, 0},
    {"fsels qNaN", FSELS, 0x7FF8000000000000ull, 0x3FF0000000000000ull,
     0x4000000000000000ull, 0x00020000u},
};

int main(void) {
  fp_enable();
  for (unsigned i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    fp_run(&cases[i]);
  out_str("done\n");
  return 0;
}

/* Registers and destinations of trapping floating-point instructions: an
 * odd register named where the instruction uses a double (rd, rs1 or
 * rs2, or the rd of STDF) takes fp_exception with ftt 6 (invalid_fp_register)
 * and changes no f register, FSR field or memory. The odd-register forms
 * are written as words, since the assembler refuses them. */
#include "fp.h"

#define ONE 0x3f800000u
#define S 0x5a5a5a5au

/* An FPop word: Op3 0x34 (FPop1) or 0x35 (FPop2). */
#define FPOP(Op3, Opf, Rd, Rs1, Rs2)                                          \
  ".word (2 << 30) | (" #Rd " << 25) | (" #Op3 " << 19) | (" #Rs1            \
  " << 14) | (" #Opf " << 5) | " #Rs2
/* STDF %f<Rd>, [%sp + 64] */
#define STDF_SP64(Rd)                                                         \
  ".word (3 << 30) | (" #Rd " << 25) | (0x27 << 19) | (14 << 14) | "          \
  "(1 << 13) | 64"

int main(void) {
  /* The even forms first, to show the encodings compute. */
  FP_CASE("faddd_even", 0, 0x3ff00000u, 0, S, S, 0x3ff00000u, 0,
          FPOP(0x34, 0x42, 2, 0, 4));
  FP_CASE("faddd_rs1_odd", 0, 0x3ff00000u, 0, S, S, 0x3ff00000u, 0,
          FPOP(0x34, 0x42, 2, 3, 4));
  FP_CASE("faddd_rs2_odd", 0, 0x3ff00000u, 0, S, S, 0x3ff00000u, 0,
          FPOP(0x34, 0x42, 2, 0, 5));
  FP_CASE("faddd_rd_odd", 0, 0x3ff00000u, 0, S, S, 0x3ff00000u, 0,
          FPOP(0x34, 0x42, 3, 0, 4));
  FP_CASE("fdivd_rd_odd_cexc_kept", 0x1fu, 0x3ff00000u, 0, S, S, 0, 0,
          FPOP(0x34, 0x4e, 1, 0, 4));
  FP_CASE("fsqrtd_rs2_odd", 0, 0x3ff00000u, 0, S, S, 0x3ff00000u, 0,
          FPOP(0x34, 0x2a, 2, 0, 5));
  FP_CASE("fstod_rd_odd", 0, ONE, S, S, S, S, S, FPOP(0x34, 0xc9, 3, 0, 0));
  FP_CASE("fstod_rd_even", 0, ONE, S, S, S, S, S, FPOP(0x34, 0xc9, 2, 0, 0));
  FP_CASE("fdtos_rs2_odd", 0, 0x3ff00000u, 0, S, S, S, S,
          FPOP(0x34, 0xc6, 2, 0, 1));
  FP_CASE("fitod_rd_odd", 0, 5, S, S, S, S, S, FPOP(0x34, 0xc8, 3, 0, 0));
  FP_CASE("fcmpd_rs1_odd", 0, 0x3ff00000u, 0, S, S, 0x3ff00000u, 0,
          FPOP(0x35, 0x52, 0, 1, 4));
  FP_CASE("fsmuld_rd_odd", 0, ONE, ONE, S, S, S, S,
          FPOP(0x34, 0x69, 3, 0, 1));
  FP_CASE("fsmuld_rd_even", 0, ONE, ONE, S, S, S, S,
          FPOP(0x34, 0x69, 2, 0, 1));
  FP_CASE("stdf_rd_odd", 0, ONE, ONE, S, S, S, S,
          "st %%f2, [%%sp + 64]\n\tst %%f2, [%%sp + 68]\n\t" STDF_SP64(1) "\n\t"
          "ld [%%sp + 64], %%f2\n\tld [%%sp + 68], %%f3");
  return 0;
}

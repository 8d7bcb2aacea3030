/* Floating-point exceptions and traps: a division by zero with the trap
 * disabled writes infinity and accrues dz, with it enabled takes
 * fp_exception (tt 8, ftt 1) and leaves rd and aexc unchanged; quad
 * operations are unimplemented (ftt 3); STDFQ with no queue is a sequence
 * error (ftt 4); with PSR.EF clear every floating-point instruction takes
 * fp_disabled (tt 4). Rounding modes, invalid operations, compares and the
 * branch on their fcc. */
#include "fp.h"

#define ONE 0x3f800000u
#define TWO 0x40000000u
#define QNAN 0x7fc00000u
#define S 0x5a5a5a5au

int main(void) {
  /* With the FPU disabled. */
  FP_CASE_EF("faddq_disabled", 0, 0, ONE, S, S, S, S, S,
             "faddq %%f0, %%f4, %%f0");
  FP_CASE_EF("fadds_disabled", 0, 0, ONE, ONE, S, S, S, S,
             "fadds %%f0, %%f1, %%f2");
  FP_CASE_EF("fcmps_disabled", 0, 0, ONE, TWO, S, S, S, S,
             "fcmps %%f0, %%f1");
  FP_CASE_EF("ldf_disabled", 0, 0, ONE, ONE, S, S, S, S,
             "ld [%%sp + 64], %%f2");
  FP_CASE_EF("stf_disabled", 0, 0, ONE, ONE, S, S, S, S,
             "st %%f0, [%%sp + 64]");
  FP_CASE_EF("ldfsr_disabled", 0, 0, ONE, ONE, S, S, S, S,
             "ld [%%sp + 64], %%fsr");
  FP_CASE_EF("stdfq_disabled", 0, 0, ONE, ONE, S, S, S, S,
             "std %%fq, [%%sp + 64]");
  FP_CASE("fdivs_dz", 0, ONE, 0, S, S, S, S, "fdivs %%f0, %%f1, %%f2");
  FP_CASE("fdivs_dz_trap", FSR_TEM_DZ, ONE, 0, S, S, S, S,
          "fdivs %%f0, %%f1, %%f2");
  FP_CASE("fdivs_dz_trap_aexc", FSR_TEM_DZ | FSR_AEXC_NX, ONE, 0, S, S, S, S,
          "fdivs %%f0, %%f1, %%f2");
  FP_CASE("fdivs_dz_other_trap", FSR_TEM_NX, ONE, 0, S, S, S, S,
          "fdivs %%f0, %%f1, %%f2");
  FP_CASE("fdivd_dz", 0, 0x3ff00000u, 0, S, S, 0, 0,
          "fdivd %%f0, %%f4, %%f2");
  FP_CASE("fadds_nx", 0, ONE, 0x30800000u, S, S, S, S,
          "fadds %%f0, %%f1, %%f2");
  FP_CASE("fadds_nx_trap", FSR_TEM_NX, ONE, 0x30800000u, S, S, S, S,
          "fadds %%f0, %%f1, %%f2");
  FP_CASE("fadds_rn", FSR_RD(0), ONE, 0x34400000u, S, S, S, S,
          "fadds %%f0, %%f1, %%f2");
  FP_CASE("fadds_rz", FSR_RD(1), ONE, 0x34400000u, S, S, S, S,
          "fadds %%f0, %%f1, %%f2");
  FP_CASE("fadds_rp", FSR_RD(2), ONE, 0x34400000u, S, S, S, S,
          "fadds %%f0, %%f1, %%f2");
  FP_CASE("fadds_rm", FSR_RD(3), ONE, 0x34400000u, S, S, S, S,
          "fadds %%f0, %%f1, %%f2");
  FP_CASE("fsubs_rm_neg", FSR_RD(3), 0xbf800000u, 0x34400000u, S, S, S, S,
          "fsubs %%f0, %%f1, %%f2");
  FP_CASE("fmuls_of", 0, 0x7f000000u, TWO, S, S, S, S,
          "fmuls %%f0, %%f1, %%f2");
  FP_CASE("fmuls_uf", 0, 0x00800000u, 0x3f000001u, S, S, S, S,
          "fmuls %%f0, %%f1, %%f2");
  FP_CASE("fsqrts_neg", 0, 0xbf800000u, 0, S, S, S, S,
          "fsqrts %%f0, %%f2");
  FP_CASE("fsqrts_neg_trap", FSR_TEM_NV, 0xbf800000u, 0, S, S, S, S,
          "fsqrts %%f0, %%f2");
  FP_CASE("fstoi_big", 0, 0x4f32d05eu, 0, S, S, S, S, "fstoi %%f0, %%f2");
  FP_CASE("fstoi_neg_trunc", FSR_RD(0), 0xc0700000u, 0, S, S, S, S,
          "fstoi %%f0, %%f2");
  FP_CASE("fitos_nx", 0, 0x01000001u, 0, S, S, S, S, "fitos %%f0, %%f2");
  FP_CASE("fdtos_of", 0, 0x47f00000u, 0, S, S, S, S, "fdtos %%f0, %%f2");
  FP_CASE("fcmps_lt", 0, ONE, TWO, S, S, S, S, "fcmps %%f0, %%f1\n\tnop");
  FP_CASE("fcmps_gt", 0, TWO, ONE, S, S, S, S, "fcmps %%f0, %%f1\n\tnop");
  FP_CASE("fcmps_eq", 0, ONE, ONE, S, S, S, S, "fcmps %%f0, %%f1\n\tnop");
  FP_CASE("fcmps_qnan", 0, ONE, QNAN, S, S, S, S, "fcmps %%f0, %%f1\n\tnop");
  FP_CASE("fcmpes_qnan", 0, ONE, QNAN, S, S, S, S,
          "fcmpes %%f0, %%f1\n\tnop");
  FP_CASE("fcmps_snan", 0, ONE, 0x7f800001u, S, S, S, S,
          "fcmps %%f0, %%f1\n\tnop");
  /* A compare that traps on an enabled exception leaves fcc as it was. */
  FP_CASE("fcmpes_qnan_trap", FSR_TEM_NV, ONE, QNAN, S, S, S, S,
          "fcmpes %%f0, %%f1\n\tnop");
  FP_CASE("fcmpes_qnan_trap_fcc_kept", FSR_TEM_NV | 0x800u, ONE, QNAN, S, S,
          S, S, "fcmpes %%f0, %%f1\n\tnop");
  /* fbl taken copies f0 to f2; not taken leaves f2. */
  FP_CASE("fbl_taken", 0, ONE, TWO, S, S, S, S,
          "fcmps %%f0, %%f1\n\tnop\n\tfbl 1f\n\tnop\n\tba 2f\n\tnop\n\t"
          "1: fmovs %%f0, %%f2\n\t2:");
  FP_CASE("fbl_not_taken", 0, TWO, ONE, S, S, S, S,
          "fcmps %%f0, %%f1\n\tnop\n\tfbl 1f\n\tnop\n\tba 2f\n\tnop\n\t"
          "1: fmovs %%f0, %%f2\n\t2:");
  FP_CASE("fbu_qnan", 0, ONE, QNAN, S, S, S, S,
          "fcmps %%f0, %%f1\n\tnop\n\tfbu 1f\n\tnop\n\tba 2f\n\tnop\n\t"
          "1: fmovs %%f0, %%f2\n\t2:");
  FP_CASE("faddq", 0, ONE, S, S, S, S, S, "faddq %%f0, %%f4, %%f0");
  FP_CASE("fsqrtq", 0, ONE, S, S, S, S, S, "fsqrtq %%f4, %%f0");
  FP_CASE("fdmulq", 0, ONE, S, S, S, S, S, "fdmulq %%f0, %%f4, %%f0");
  FP_CASE("stdfq", 0, ONE, S, S, S, S, S, "std %%fq, [%%sp + 64]");
  return 0;
}

/* The 750's floating-point arithmetic on a table of cases: the result
 * register, FPSCR and CR after each. Rounding modes, subnormals, signed
 * zeros, the order in which NaN operands propagate (fadd, fmul, fmadd with
 * NaNs in each slot), the invalid operations, integer conversion of NaN and
 * out-of-range values, rounding to single, select, moves and compares. */
#include "fp_show.h"
#include "out.h"

/* Operands are written as raw IEEE 754 double patterns, not as C floating constants, so a NaN
   payload, a signed zero or a subnormal reaches the FPU bit for bit. */
#define ONE 0x3FF0000000000000ull
#define MONE 0xBFF0000000000000ull
#define TWO 0x4000000000000000ull
#define THREE 0x4008000000000000ull
#define HALF 0x3FE0000000000000ull
/* Far below half a unit in the last place of 1, which is 2^-53. Adding it to 1 gives 1 when
   rounding to nearest, toward zero or down, but 0x3FF0000000000001 when rounding up (rn2). */
#define TINY 0x3C30000000000000ull /* 2^-60 */
#define MTINY 0xBC30000000000000ull
#define PZERO 0x0000000000000000ull
#define MZERO 0x8000000000000000ull
#define PINF 0x7FF0000000000000ull
#define MINF 0xFFF0000000000000ull
/* QA, QB and QC differ in payload, and QB also in sign, so the printed result tells which operand
   was propagated. With all three in one fmadd, frA wins over frB and frB over frC. */
#define QA 0x7FF8000000000001ull
#define QB 0xFFF8000000000002ull
#define QC 0x7FF8000000000003ull
/* The top fraction bit is clear and the rest is not zero, which makes the NaN signaling.
   Arithmetic delivers it quieted, as 0x7FFC000000000000, while fmr copies it unchanged. */
#define SNAN 0x7FF4000000000000ull
/* Half of this is still exact as the subnormal 0x0008000000000000. Half of MINSUB is a tie that
   rounds to the even neighbour, zero. */
#define MINNORMAL 0x0010000000000000ull
#define MINSUB 0x0000000000000001ull
/* Beyond the single range: frsp gives infinity in rn0, but the largest finite single in rn1. */
#define E300 0x7E37E43C8800759Cull /* 1e300 */
/* Slightly above 0.1. The fused 0.1*3-0.3 therefore leaves 2^-55, where rounding the product first
   would leave 2^-54. */
#define TENTH 0x3FB999999999999Aull
/* Above 2^31-1, so fctiw saturates to 0x7FFFFFFF. M3E9 saturates to 0x80000000 in the same way. */
#define P3E9 0x41E65A0BC0000000ull
#define M3E9 0xC1E65A0BC0000000ull
#define P2_5 0x4004000000000000ull
#define M2_5 0xC004000000000000ull
#define M2_7 0xC00599999999999Aull
/* The smallest normal single. Half of it is subnormal as a single, yet the register keeps it in
   double format, as 0x3800000000000000. */
#define F32MIN 0x3810000000000000ull /* 2^-126 */

/* FPSCR bits used as starting values. */
#define XX 0x02000000u
/* Unlike the sticky XX, FI describes the latest rounding. Starting from XX | FI, the exact 1+1
   must clear FI and keep XX. The fsel and fmr cases start with FI set to show that these
   instructions leave FPSCR alone. */
#define FI 0x00020000u

/* The operand columns are frA, frB, frC. A plain multiply takes its second factor from frC, so its
   frB column is 0, and one-operand instructions read frB. The low two bits of the last column
   choose the rounding: 0 nearest, 1 toward zero, 2 up, 3 down. No case sets an exception enable
   bit, so invalid operations deliver their default results. */
static const struct fp_case cases[] = {
    {"fadd 1+2^-60 rn0", FADD, ONE, TINY, 0, 0},
    {"fadd 1+2^-60 rn1", FADD, ONE, TINY, 0, 1},
    {"fadd 1+2^-60 rn2", FADD, ONE, TINY, 0, 2},
    {"fadd 1+2^-60 rn3", FADD, ONE, TINY, 0, 3},
    {"fadd -1-2^-60 rn2", FADD, MONE, MTINY, 0, 2},
    {"fadd -1-2^-60 rn3", FADD, MONE, MTINY, 0, 3},
    {"fdiv 1/3 rn0", FDIV, ONE, THREE, 0, 0},
    {"fdiv 1/3 rn1", FDIV, ONE, THREE, 0, 1},
    {"fdiv 1/3 rn2", FDIV, ONE, THREE, 0, 2},
    {"fdiv 1/3 rn3", FDIV, ONE, THREE, 0, 3},
    {"fmul 0.1*3 rn0", FMUL, TENTH, 0, THREE, 0},
    {"fmul 0.1*3 rn1", FMUL, TENTH, 0, THREE, 1},
    {"fmadd 0.1*3-0.3 one rounding", FMADD, TENTH, 0xBFD3333333333333ull, THREE, 0},
    {"fadd exact after inexact", FADD, ONE, ONE, 0, XX | FI},
    {"fadd inexact with XX set", FADD, ONE, TINY, 0, XX},
    {"fmul minnormal*0.5", FMUL, MINNORMAL, 0, HALF, 0},
    {"fmul minsub*0.5", FMUL, MINSUB, 0, HALF, 0},
    {"fmul minnormal*(1-2^-53)", FMUL, MINNORMAL, 0, 0x3FEFFFFFFFFFFFFFull, 0},
    {"fadd minsub+minsub", FADD, MINSUB, MINSUB, 0, 0},
    {"fsub minnormal-minsub", FSUB, MINNORMAL, MINSUB, 0, 0},
    {"fmuls 2^-126*0.5", FMULS, F32MIN, 0, HALF, 0},
    {"fmuls 2^-126*0.75", FMULS, F32MIN, 0, 0x3FE8000000000000ull, 0},
    {"frsp 2^-127", FRSP, 0, 0x3800000000000000ull, 0, 0},
    {"fadd -0+0 rn0", FADD, MZERO, PZERO, 0, 0},
    {"fadd -0+0 rn3", FADD, MZERO, PZERO, 0, 3},
    {"fsub 0-0 rn3", FSUB, PZERO, PZERO, 0, 3},
    {"fadd -0+-0", FADD, MZERO, MZERO, 0, 0},
    {"fmul -0*1", FMUL, MZERO, 0, ONE, 0},
    {"fadd 1-1 rn3", FADD, ONE, MONE, 0, 3},
    {"fadd qA qB", FADD, QA, QB, 0, 0},
    {"fadd 1 qB", FADD, ONE, QB, 0, 0},
    {"fadd sNaN 1", FADD, SNAN, ONE, 0, 0},
    {"fadd qA sNaN", FADD, QA, SNAN, 0, 0},
    {"fmul qA qC", FMUL, QA, 0, QC, 0},
    {"fmul 1 qC", FMUL, ONE, 0, QC, 0},
    {"fmadd qA 1 1", FMADD, QA, ONE, ONE, 0},
    {"fmadd 1 qB 1", FMADD, ONE, QB, ONE, 0},
    {"fmadd 1 1 qC", FMADD, ONE, ONE, QC, 0},
    {"fmadd qA qB qC", FMADD, QA, QB, QC, 0},
    {"fmadd 1 qB qC", FMADD, ONE, QB, QC, 0},
    {"fnmadd qB", FNMADD, ONE, QB, ONE, 0},
    {"fadd inf-inf", FADD, PINF, MINF, 0, 0},
    {"fsub inf-inf", FSUB, PINF, PINF, 0, 0},
    {"fmadd inf*0+1", FMADD, PINF, ONE, PZERO, 0},
    {"fmadd inf*0+qB", FMADD, PINF, QB, PZERO, 0},
    {"fmadd inf*1-inf", FMADD, PINF, MINF, ONE, 0},
    {"fmsub inf*1-inf", FMSUB, PINF, PINF, ONE, 0},
    {"fdiv 0/0", FDIV, PZERO, PZERO, 0, 0},
    {"fdiv inf/inf", FDIV, PINF, PINF, 0, 0},
    {"fdiv 1/0", FDIV, ONE, PZERO, 0, 0},
    {"fdiv -1/0", FDIV, MONE, PZERO, 0, 0},
    {"fnmadd 1*1-1 rn0", FNMADD, ONE, MONE, ONE, 0},
    {"fnmadd 1*1-1 rn3", FNMADD, ONE, MONE, ONE, 3},
    {"fnmsub 1*1-1", FNMSUB, ONE, ONE, ONE, 0},
    {"fmadds 2^-126*0.5+0", FMADDS, F32MIN, PZERO, HALF, 0},
    {"fnmsubs 3*0.5-1", FNMSUBS, THREE, ONE, HALF, 0},
    {"fctiw qNaN", FCTIW, 0, QA, 0, 0},
    {"fctiw sNaN", FCTIW, 0, SNAN, 0, 0},
    {"fctiw 3e9", FCTIW, 0, P3E9, 0, 0},
    {"fctiw -3e9", FCTIW, 0, M3E9, 0, 0},
    {"fctiw 2.5 rn0", FCTIW, 0, P2_5, 0, 0},
    {"fctiw -2.5 rn2", FCTIW, 0, M2_5, 0, 2},
    {"fctiw -2.5 rn3", FCTIW, 0, M2_5, 0, 3},
    {"fctiwz -2.7", FCTIWZ, 0, M2_7, 0, 0},
    {"fctiw 1", FCTIW, 0, ONE, 0, 0},
    {"frsp 1e300 rn0", FRSP, 0, E300, 0, 0},
    {"frsp 1e300 rn1", FRSP, 0, E300, 0, 1},
    {"frsp 0.1", FRSP, 0, TENTH, 0, 0},
    {"frsp sNaN", FRSP, 0, SNAN, 0, 0},
    {"fsel -0", FSEL, MZERO, ONE, TWO, FI},
    {"fsel -1", FSEL, MONE, ONE, TWO, 0},
    {"fsel qNaN", FSEL, QA, ONE, TWO, 0},
    {"fmr sNaN", FMR, 0, SNAN, 0, FI},
    {"fneg qNaN", FNEG, 0, QB, 0, 0},
    {"fabs -inf", FABS, 0, MINF, 0, 0},
    {"fnabs 1", FNABS, 0, ONE, 0, 0},
    {"fcmpu qNaN 1", FCMPU, QA, ONE, 0, 0},
    {"fcmpo qNaN 1", FCMPO, QA, ONE, 0, 0},
    {"fcmpu sNaN 1", FCMPU, SNAN, ONE, 0, 0},
    {"fcmpu +0 -0", FCMPU, PZERO, MZERO, 0, 0},
    {"fcmpu 1 2", FCMPU, ONE, TWO, 0, 0},
    {"fcmpu 2 1", FCMPU, TWO, ONE, 0, 0},
    {"fadd. inf-inf", FADD_DOT, PINF, MINF, 0, 0},
};

int main(void) {
  /* Must precede the loop: with MSR[FP] clear, the floating-point instructions in fp_run would be
     interrupted and skipped. */
  fp_enable();
  for (unsigned i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    fp_run(&cases[i]);
  out_str("done\n");
  return 0;
}

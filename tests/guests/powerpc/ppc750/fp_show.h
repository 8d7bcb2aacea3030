/* One floating-point instruction at a time on the 750: FPSCR and CR set
 * first, then the instruction on f1..f4, then FPSCR and CR read back; each
 * case prints one line "name frD=<16 hex digits> fpscr=<8> cr=<8>". */
#ifndef PPC750_FP_SHOW_H
#define PPC750_FP_SHOW_H

enum fp_op {
  FADD, FSUB, FMUL, FDIV, FADDS, FSUBS, FMULS, FDIVS,
  FMADD, FMSUB, FNMADD, FNMSUB, FMADDS, FNMSUBS,
  FCTIW, FCTIWZ, FRSP, FSEL, FMR, FNEG, FABS, FNABS, FCMPU, FCMPO, FADD_DOT,
  FSQRT, FSQRTS, FRE, FRES, FRSQRTE, FRSQRTES, FSELS,
};

struct fp_case {
  const char *name;
  enum fp_op op;
  unsigned long long a, b, c; /* frA, frB, frC */
  unsigned fpscr;             /* FPSCR before */
};

/* Sets MSR[FP]; call before anything that uses the FPU. */
void fp_enable(void);
void fp_run(const struct fp_case *k);

#endif

/*
 * Runs a single floating-point instruction on given bit patterns and prints what it left in the
 * result register, FPSCR and CR. fp_enable has to come first: it installs the stubs for vectors
 * 0x700 and 0x800 and turns the FPU on. fp_run then clears the shared interrupt note, executes the
 * case and reports the note if on_interrupt has set it meanwhile.
 */
#include "fp_show.h"
#include "out.h"

extern void vector_common(void);
static volatile unsigned taken;

/* An interrupt during a case: noted, and the instruction skipped. */
void on_interrupt(unsigned v) {
  unsigned srr0;
  taken = v;
  __asm__ volatile("mfspr %0, 26" : "=r"(srr0));
  /* Resuming one instruction later lets the rest of the case still read FPSCR and CR. */
  __asm__ volatile("mtspr 26, %0" ::"r"(srr0 + 4));
}

/* Out of line: GCC takes a constant address below 4096 for a null pointer. */
__attribute__((noinline)) static void put(unsigned at, unsigned word) {
  *(volatile unsigned *)at = word;
  __asm__ volatile("dcbst 0, %0; sync; icbi 0, %0; isync" ::"r"(at) : "memory");
}

/* mtsprg0 r3; li r3, v; ba vector_common */
static void install_vector(unsigned v) {
  put(v, 0x7C7043A6u);
  put(v + 4, 0x38600000u | v);
  put(v + 8, 0x48000002u | ((unsigned)vector_common & 0x03FFFFFCu));
}

/* The stubs are written before MSR[FP] is set; the other MSR bits are kept. */
void fp_enable(void) {
  unsigned msr;
  install_vector(0x700);
  install_vector(0x800);
  __asm__ volatile("mfmsr %0" : "=r"(msr));
  msr |= 0x2000;
  __asm__ volatile("mtmsr %0; isync" ::"r"(msr));
}

/* Moves patterns between integer and floating-point registers without a numeric conversion. */
union bits {
  unsigned long long u;
  double d;
};

/* frD = %0, FPSCR image = %1, CR = %2; frA, frB, frC, FPSCR before. */
#define PRE "mtfsf 255,%[init]\n\tmtcrf 255,%[zero]\n\t"
/* Read within the same asm statement, so the compiler cannot place a compare or arithmetic of its
   own in between. */
#define POST "\n\tmffs %[fs]\n\tmfcr %[cr]"
#define OUTS [r] "=&f"(r.d), [fs] "=&f"(fs.d), [cr] "=&r"(cr)
#define INS                                                                  \
  [a] "f"(a.d), [b] "f"(b.d), [c] "f"(c.d), [init] "f"(init.d), [zero] "r"(0)
/* Lets the assembler accept instructions the selected processor lacks; EXT_END restores the
   earlier choice. */
#define EXT ".machine push\n\t.machine power7\n\t"
#define EXT_END "\n\t.machine pop"
#define CASE(op, text)                                                       \
  case op:                                                                   \
    __asm__ volatile(PRE text POST : OUTS : INS);                            \
    break;

void fp_run(const struct fp_case *k) {
  union bits a, b, c, init, r, fs;
  unsigned cr;
  a.u = k->a;
  b.u = k->b;
  c.u = k->c;
  /* The zero-extended image lands in the low word, the half that mtfsf uses. */
  init.u = k->fpscr;
  r.u = 0;
  taken = 0;
  switch (k->op) {
    /* Multiply-adds are written frD, frA, frC, frB: c is the factor and b the addend. */
    CASE(FADD, "fadd %[r],%[a],%[b]")
    CASE(FSUB, "fsub %[r],%[a],%[b]")
    CASE(FMUL, "fmul %[r],%[a],%[c]")
    CASE(FDIV, "fdiv %[r],%[a],%[b]")
    CASE(FADDS, "fadds %[r],%[a],%[b]")
    CASE(FSUBS, "fsubs %[r],%[a],%[b]")
    CASE(FMULS, "fmuls %[r],%[a],%[c]")
    CASE(FDIVS, "fdivs %[r],%[a],%[b]")
    CASE(FMADD, "fmadd %[r],%[a],%[c],%[b]")
    CASE(FMSUB, "fmsub %[r],%[a],%[c],%[b]")
    CASE(FNMADD, "fnmadd %[r],%[a],%[c],%[b]")
    CASE(FNMSUB, "fnmsub %[r],%[a],%[c],%[b]")
    CASE(FMADDS, "fmadds %[r],%[a],%[c],%[b]")
    CASE(FNMSUBS, "fnmsubs %[r],%[a],%[c],%[b]")
    CASE(FCTIW, "fctiw %[r],%[b]")
    CASE(FCTIWZ, "fctiwz %[r],%[b]")
    CASE(FRSP, "frsp %[r],%[b]")
    CASE(FSEL, "fsel %[r],%[a],%[c],%[b]")
    CASE(FMR, "fmr %[r],%[b]")
    CASE(FNEG, "fneg %[r],%[b]")
    CASE(FABS, "fabs %[r],%[b]")
    CASE(FNABS, "fnabs %[r],%[b]")
    CASE(FCMPU, "fcmpu 3,%[a],%[b]")
    CASE(FCMPO, "fcmpo 3,%[a],%[b]")
    CASE(FADD_DOT, "fadd. %[r],%[a],%[b]")
    CASE(FSQRT, EXT "fsqrt %[r],%[b]" EXT_END)
    CASE(FSQRTS, EXT "fsqrts %[r],%[b]" EXT_END)
    CASE(FRE, EXT "fre %[r],%[b]" EXT_END)
    CASE(FRES, "fres %[r],%[b]")
    CASE(FRSQRTE, "frsqrte %[r],%[b]")
    CASE(FRSQRTES, EXT "frsqrtes %[r],%[b]" EXT_END)
    CASE(FSELS, ".long 0xec000000 | (%[r] << 21) | (%[a] << 16) | (%[b] << 11) | (%[c] << 6) | (23 << 1)")
  }
  out_str(k->name);
  out_str(" frD=");
  out_hex((unsigned)(r.u >> 32));
  out_hex((unsigned)r.u);
  out_field(" fpscr", (unsigned)fs.u);
  out_field("cr", cr);
  /* Zero can stand for no interrupt because the installed vectors are 0x700 and 0x800. */
  if (taken)
    out_field("interrupt", taken);
  out_nl();
}

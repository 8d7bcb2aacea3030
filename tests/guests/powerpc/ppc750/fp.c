/* The 750's floating point: each case loads f1, f2, f3 and the FPSCR,
 * runs one instruction and prints f4, the FPSCR and CR field 1; then
 * single-precision loads and stores, and the floating-point unavailable
 * interrupt with MSR[FP] clear. The cases stay where QEMU and the 750
 * manual agree (expected/QEMU.md). */
#include "out.h"

#define MSR_FP 0x2000u

extern void vector_common(void);
/* main passes three operands and the FPSCR image in "in", and reads the result and the new FPSCR
   from "out". The return value is the condition register. */
extern unsigned fp_exec(const unsigned long long *in, unsigned long long *out,
                        const void *op);
/* Code entries 8 bytes apart, selected by the op number of a case; their order and the table's
   numbers must change together. */
extern char fp_ops[];
extern void fp_unavailable_at(void);

/* Volatile because the interrupt handler writes them while main reads them, with no call to the
   handler that the compiler could see. */
static volatile unsigned vector, srr0;

void on_interrupt(unsigned v) {
  unsigned pc;
  vector = v;
  __asm__ volatile("mfsrr0 %0" : "=r"(pc));
  srr0 = pc;
  /* Steps over the interrupted instruction. Returning to the same address would run it again with
     MSR[FP] still clear and interrupt again. */
  __asm__ volatile("mtsrr0 %0" ::"r"(pc + 4));
}

static void put(unsigned at, unsigned word) {
  __asm__("" : "+r"(at)); /* an address the compiler cannot see */
  *(volatile unsigned *)at = word;
  /* The instruction cache does not follow stores: the data block is pushed to memory first, then
     the stale instruction block is dropped, and isync discards what was already fetched. */
  __asm__ volatile("dcbst 0, %0; sync; icbi 0, %0; isync" ::"r"(at) : "memory");
}

/* Writes three instructions: save r3 in SPRG0, load r3 with the vector number, branch absolute to
   vector_common. For 0x800 the second word is 0x38600800. The branch field holds 26 bits, signed,
   so vector_common has to lie in low memory. */
static void install_vector(unsigned v) {
  put(v, 0x7C7043A6u);
  put(v + 4, 0x38600000u | v);
  put(v + 8, 0x48000002u | ((unsigned)vector_common & 0x03FFFFFCu));
}

/* Replaces the whole MSR, so bits not in v are cleared, external interrupts and the high vector
   prefix among them. The isync makes the change hold for the next instruction. */
static void set_msr(unsigned v) {
  __asm__ volatile("mtmsr %0; isync" ::"r"(v) : "memory");
}

#define ONE 0x3FF0000000000000ull
#define MONE 0xBFF0000000000000ull
#define PINF 0x7FF0000000000000ull
#define MINF 0xFFF0000000000000ull
#define QNAN 0x7FF8000000000001ull
#define SNAN 0x7FF4000000000000ull

struct fpcase {
  const char *name;
  unsigned op;
  unsigned long long a, b, c;
  unsigned fpscr;
};

/* Operands sit on rounding edges. In "fmadd fused", (1+2^-52)*(1-2^-53)-1 gives
   0x3C9FFFFFFFFFFFFE, while a separately rounded product would give 0. In "frsp tie", 1.5 single
   units above 1 go to the even 2 units, 0x3FF0000040000000. The fsel cases use the bare patterns 5
   and 6 to show which operand was picked. */
static const struct fpcase cases[] = {
    {"fadd 1+2", 0, ONE, 0x4000000000000000ull, 0, 0},
    {"fadd inf-inf", 0, PINF, MINF, 0, 0},
    {"fadd qnan", 0, QNAN, ONE, 0, 0},
    {"fadd snan", 0, SNAN, ONE, 0, 0},
    {"fadd inexact", 0, ONE, 0x3C30000000000000ull, 0, 0},
    {"fadd rz", 0, ONE, 0x3CA8000000000000ull, 0, 1},
    {"fadd rp", 0, ONE, 0x3CA0000000000000ull, 0, 2},
    {"fadd -0 rm", 0, 0x8000000000000000ull, 0, 0, 3},
    {"fsub inf-inf", 1, PINF, PINF, 0, 0},
    {"fmul inf*0", 2, PINF, 0, 0, 0},
    {"fmul overflow", 2, 0x7FE0000000000000ull, 0, 0x4000000000000000ull, 0},
    {"fmul underflow", 2, 0x0010000000000001ull, 0, 0x3FE0000000000000ull, 0},
    {"fdiv 1/0", 3, ONE, 0, 0, 0},
    {"fdiv 0/0", 3, 0, 0, 0, 0},
    {"fdiv 1/3", 3, ONE, 0x4008000000000000ull, 0, 0},
    {"fdivs 1/3", 6, ONE, 0x4008000000000000ull, 0, 0},
    {"fmadd fused", 7, 0x3FF0000000000001ull, MONE, 0x3FEFFFFFFFFFFFFFull, 0},
    {"fmadd nan addend", 7, PINF, QNAN, 0, 0},
    {"fmsub inf", 8, PINF, PINF, ONE, 0},
    {"fnmadd -0", 9, ONE, MONE, ONE, 0},
    {"fnmadd nan", 9, 0xFFF8000000000001ull, ONE, ONE, 0},
    {"fnmsub -0", 10, ONE, ONE, ONE, 0},
    {"fmadds", 11, 0x4000000000000000ull, ONE, 0x4008000000000000ull, 0},
    {"frsp tie", 12, 0, 0x3FF0000030000000ull, 0, 0},
    {"frsp big", 12, 0, 0x47F0000000000000ull, 0, 0},
    {"frsp snan", 12, 0, SNAN, 0, 0},
    {"fctiw 2.5", 13, 0, 0x4004000000000000ull, 0, 0},
    {"fctiw 3.5", 13, 0, 0x400C000000000000ull, 0, 0},
    {"fctiwz 2.7", 14, 0, 0x4005999999999999ull, 0, 0},
    {"fsel -0", 15, 0x8000000000000000ull, 5, 6, 0},
    {"fsel nan", 15, QNAN, 5, 6, 0},
    {"fcmpu nan", 16, QNAN, ONE, 0, 0},
    {"fcmpu lt", 16, MONE, ONE, 0, 0},
    {"fcmpu eq", 16, 0, 0x8000000000000000ull, 0, 0},
    {"fneg snan", 18, 0, SNAN, 0, 0},
    {"fadds", 4, 0x3FF8000000000000ull, 0x3FF8000000000000ull, 0, 0},
    {"fmuls", 5, 0x3FF8000000000000ull, 0, 0xC000000000000000ull, 0},
    {"fcmpo ordered", 17, ONE, MONE, 0, 0},
    {"fabs", 19, 0, MINF, 0, 0},
    {"fadd. inexact", 20, ONE, 0x3C30000000000000ull, 0, 0},
    {"mtfsb1 31", 21, 0, 0, 0, 0},
    {"mcrfs 1", 22, 0, 0, 0, 0x87000000},
    {"mtfsfi 7", 23, 0, 0, 0, 0x00000080},
    {"mtfsb0 0", 24, 0, 0, 0, 0x82000000},
    {"mtfsb1. 2", 25, 0, 0, 0, 0x90000000},
};

static void hex64(unsigned long long v) {
  out_hex((unsigned)(v >> 32));
  out_hex((unsigned)v);
}

int main(void) {
  unsigned long long in[4], out[2];
  unsigned i;
  install_vector(0x800);
  set_msr(MSR_FP);
  out_str("ppc750 floating point\n");
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const struct fpcase *c = &cases[i];
    unsigned cr;
    in[0] = c->a;
    in[1] = c->b;
    in[2] = c->c;
    /* Widening puts the image in the low word of the doubleword, where a move to FPSCR takes it
       from. */
    in[3] = c->fpscr;
    out[0] = 0;
    cr = fp_exec(in, out, fp_ops + 8 * c->op);
    out_str(c->name);
    out_str(": f4=");
    hex64(out[0]);
    out_str(" ");
    out_field("fpscr", (unsigned)out[1]);
    /* CR field 1 is the second nibble from the top. The inexact fadd. sets FX alone there, so it
       prints 8. */
    out_field("cr1", (cr >> 24) & 0xF);
    out_nl();
  }
  {
    /* lfs and stfs through memory. */
    static volatile unsigned word[2] = {0x00000001u, 0};
    static volatile unsigned long long dbl = 0xC00C000000000000ull; /* -3.5 */
    unsigned long long loaded;
    /* The "b" constraint keeps r0 out, since r0 as a base means zero. The subnormal 2^-149 loads
       as the normal double 0x36A0000000000000, and -3.5 is stored as 0xC0600000. */
    __asm__ volatile("lfs 5, 0(%1); stfd 5, 0(%0); lfd 6, 0(%2); stfs 6, 4(%3)"
                     ::"b"(&loaded), "b"(&word[0]), "b"(&dbl), "b"(&word[0])
                     : "memory");
    out_str("lfs subnormal: ");
    hex64(loaded);
    out_str(" stfs -3.5: ");
    out_hex(word[1]);
    out_nl();
  }
  /* From here on floating-point instructions interrupt, so the code that follows has to stay with
     integers. */
  set_msr(0);
  fp_unavailable_at();
  out_str("MSR[FP] clear: ");
  out_field("vector", vector);
  /* Printed relative to the label, so the output does not depend on where the guest is linked. */
  out_field("srr0", srr0 - (unsigned)fp_unavailable_at);
  out_nl();
  out_str("done\n");
  return 0;
}

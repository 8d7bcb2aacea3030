/* The SPE and embedded floating-point cases that QEMU does not model:
 * shifts by 32 to 63 and evrndw, the halfword and word-high multiplies
 * with their saturation, the accumulating forms, the divides by zero and
 * of 0x80000000 by -1, the SPEFSCR overflow, status and sticky bits,
 * +-max for infinite, NaN and overflowing results, denormal operands,
 * signed zeros by rounding mode, and the SPE-unavailable (IVOR32),
 * floating-point data (IVOR33) and round (IVOR34) interrupts. Its expected
 * text is worked out by hand (expected/HAND.md). */
#include "spe.h"

#define SPR_SPEFSCR 512
/* The three SPE vectors use the stubs of vectors 7, 9 and 11, which the
 * e500 never takes. */
#define STUB_SPE_UNAVAILABLE 7
#define STUB_FP_DATA 9
#define STUB_FP_ROUND 11
#define MSR_SPE 0x02000000u

void spe_interrupt(unsigned stub);
/* Turns the stub number back into the IVOR number it stands in for, prints it and resumes at SRR0
   + 4. A number other than the three stubs is printed unchanged. */
void spe_interrupt(unsigned stub) {
  unsigned srr0, srr1, esr;
  __asm__ volatile("mfsrr0 %0\n\tmfsrr1 %1\n\tmfspr %2, 62"
                   : "=r"(srr0), "=r"(srr1), "=r"(esr));
  unsigned ivor = stub == STUB_SPE_UNAVAILABLE ? 32
                  : stub == STUB_FP_DATA       ? 33
                  : stub == STUB_FP_ROUND      ? 34
                                               : stub;
  out_str("  interrupt ");
  out_dec((int)ivor);
  out_str(" esr=");
  out_hex(esr);
  /* SRR0 is the instruction itself: its extended opcode. */
  out_str(" at opcode ");
  /* The mask keeps the primary opcode and the low 11 bits and drops the register fields, so the
     text does not depend on which registers the compiler chose. */
  out_hex(*(const unsigned *)srr0 & 0xfc0007ffu);
  out_nl();
  /* MSR_SPE is set in the restored MSR, so that after an SPE-unavailable interrupt the following
     vector instructions run instead of interrupting again. */
  __asm__ volatile("mtsrr0 %0\n\tmtsrr1 %1"
                   : : "r"(srr0 + 4), "r"(srr1 | MSR_SPE));
}

static void set_fscr(unsigned v) {
  __asm__ volatile("mtspr 512, %0" : : "r"(v));
}
static unsigned fscr(void) {
  unsigned v;
  __asm__ volatile("mfspr %0, 512" : "=r"(v));
  return v;
}
static void show_fscr(void) {
  out_str("  spefscr=");
  out_hex(fscr());
  out_nl();
}

/* *d = insn a, b with SPEFSCR = 0 beforehand; then the result and SPEFSCR. */
#define RR(insn, a, b)                                                       \
  do {                                                                       \
    vec2 r_;                                                                 \
    set_fscr(0);                                                             \
    EV_RR(insn, &r_, a, b);                                                  \
    show_vec(insn, a, b, &r_);                                               \
    show_fscr();                                                             \
  } while (0)
/* The instruction has a single operand, so the starting accumulator is printed in the place of the
   second. Note the argument order: acc comes before a. */
#define ACC1(insn, acc, a)                                                   \
  do {                                                                       \
    vec2 r_, acc_;                                                           \
    set_fscr(0);                                                             \
    EV_ACC1(insn, &r_, &acc_, acc, a);                                       \
    show_vec(insn, a, acc, &r_);                                             \
    out_str("  acc ");                                                       \
    out_vec(&acc_);                                                          \
    out_nl();                                                                \
    show_fscr();                                                             \
  } while (0)
/* SPEFSCR is printed after the accumulator has been read back; that read uses a modulo multiply,
   which leaves the overflow bits alone. */
#define ACC(insn, acc, a, b)                                                 \
  do {                                                                       \
    vec2 r_, acc_;                                                           \
    set_fscr(0);                                                             \
    EV_ACC(insn, &r_, &acc_, acc, a, b);                                     \
    show_vec(insn, a, b, &r_);                                               \
    out_str("  acc ");                                                       \
    out_vec(&acc_);                                                          \
    out_nl();                                                                \
    show_fscr();                                                             \
  } while (0)

/* Shift counts are taken from the low six bits, so 0x41 acts as 1, while 32, 40 and 63 shift out
   the whole word. */
static const vec2 v_counts = {32, 0x41}, v_counts2 = {40, 63},
                  v_shifted = {0x80000000, 0x7fffffff};
/* Operands on either side of the rounding point of evrndw, which adds 0x8000 and clears the low
   halfword. */
static const vec2 v_rnd1 = {0x7fff8000, 0x8000}, v_rnd2 = {0x7fff, 0xffff7fff};
/* As signed fractions the halfwords are -1 in the upper word and 0.5 in the lower, so only the
   upper product can overflow. */
static const vec2 v_min = {0x80008000, 0x40004000};
static const vec2 v_ffff = {0xffffffff, 0xffffffff};
static const vec2 v_small = {0x00030003, 0x00010001},
                  v_two = {0x00020002, 0x00020002};
static const vec2 v_wmin = {0x80000000, 0x80000000};
static const vec2 v_zero = {0, 0}, v_one = {1, 1};
/* Read as one 64-bit number, acc_wide is the largest positive value; acc_max holds the largest
   positive value in each word. */
static const vec2 acc_max = {0x7fffffff, 0x7fffffff},
                  acc_min = {0x80000000, 0x00000005},
                  acc_five = {5, 5}, acc_wide = {0x7fffffff, 0xffffffff};

static void shifts(void) {
  /* evslw gives {0, 0xfffffffe}: 32 clears the upper word and 0x41 shifts the lower by 1. */
  RR("evslw", &v_shifted, &v_counts);
  RR("evsrwu", &v_shifted, &v_counts);
  /* The signed shift fills with the sign, giving {0xffffffff, 0}. */
  RR("evsrws", &v_shifted, &v_counts2);
  RR("evsrwu", &v_shifted, &v_one);
  RR("evsrws", &v_shifted, &v_one);
  vec2 r;
  /* 0x7fff8000 rounds up to 0x80000000 and 0x8000 to 0x00010000. The second operand set stays just
     below the halfway point: 0x7fff gives 0 and 0xffff7fff gives 0xffff0000. */
  EV_R("evrndw", &r, &v_rnd1);
  show_vec("evrndw", &v_rnd1, &v_rnd1, &r);
  EV_R("evrndw", &r, &v_rnd2);
  show_vec("evrndw", &v_rnd2, &v_rnd2, &r);
}

static void divides(void) {
  static const vec2 n[] = {{7, 0xfffffff9}, {0, 0x80000000}, {0xfffffff9, 100}};
  static const vec2 d[] = {{0, 0}, {0, 0xffffffff}, {2, 7}};
  /* Cleared once before the loop and not for each divide, because the sticky bits have to carry
     over. The last row, -7 / 2 and 100 / 7, does not overflow, so it shows the sticky bits without
     the current ones. */
  set_fscr(0);
  for (unsigned i = 0; i < 3; i++) {
    vec2 r;
    /* Overflowing quotients saturate by the sign of the dividend: 7 / 0 gives 0x7fffffff and -7 /
       0 gives 0x80000000. 0x80000000 / -1 gives 0x7fffffff. */
    EV_RR("evdivws", &r, &n[i], &d[i]);
    show_vec("evdivws", &n[i], &d[i], &r);
    show_fscr(); /* OV and OVH for this one, SOV and SOVH kept */
  }
  /* RR clears SPEFSCR first, so nothing sticky from the loop shows here. */
  RR("evdivwu", &n[0], &d[0]);
  RR("evdivwu", &n[2], &d[2]);
}

static void multiplies(void) {
  /* The same operands go through three forms. The integer product of 0x8000 by itself is
     0x40000000; the modulo fraction doubles that to 0x80000000, and the saturating fraction stops
     at 0x7fffffff. The lower word, 0.5 * 0.5, fits either fraction as 0x20000000. */
  RR("evmhesmi", &v_min, &v_min);
  RR("evmhesmf", &v_min, &v_min);
  RR("evmhessf", &v_min, &v_min);
  RR("evmhossf", &v_min, &v_min);
  RR("evmheumi", &v_ffff, &v_ffff);
  RR("evmhoumi", &v_small, &v_two);
  RR("evmhosmf", &v_small, &v_two);
  RR("evmwhssf", &v_wmin, &v_wmin);
  RR("evmwhsmf", &v_wmin, &v_wmin);
  /* Signedness decides the high word: unsigned, 0xffffffff squared has 0xfffffffe there; signed,
     it is -1 * -1 = 1 and the high word is 0. The low word is 1 in both readings. */
  RR("evmwhumi", &v_ffff, &v_ffff);
  RR("evmwhsmi", &v_ffff, &v_ffff);
  RR("evmwlumi", &v_ffff, &v_ffff);
  RR("evmwssf", &v_wmin, &v_wmin);
  RR("evmwsmf", &v_wmin, &v_wmin);
}

static void accumulations(void) {
  ACC("evmhossfaaw", &acc_max, &v_min, &v_min);
  ACC("evmhessianw", &acc_min, &v_small, &v_two);
  ACC("evmheusianw", &acc_five, &v_small, &v_two);
  ACC("evmhousiaaw", &acc_wide, &v_small, &v_two);
  /* A modulo form wraps where the saturating ones stop: 0x7fffffff + 3 * 2 becomes 0x80000005 in
     the upper word. */
  ACC("evmhesmiaaw", &acc_max, &v_small, &v_two);
  ACC("evmhegsmfaa", &acc_five, &v_min, &v_min);
  /* The guarded forms make one 64-bit sum from a single halfword product: 00000005:00000005 +
     0xfffe0001 gives 00000005:fffe0006. */
  ACC("evmhegumiaa", &acc_five, &v_ffff, &v_ffff);
  ACC("evmhogsmian", &acc_five, &v_small, &v_two);
  ACC("evmwlssiaaw", &acc_max, &v_one, &v_one);
  /* Unsigned saturation clamps at zero: 5 - 0xffffffff gives 0 in each word. */
  ACC("evmwlusianw", &acc_five, &v_ffff, &v_one);
  ACC("evmwssfaa", &acc_wide, &v_one, &v_one);
  ACC("evmwumian", &acc_five, &v_two, &v_two);
  ACC1("evaddusiaaw", &v_ffff, &v_one);
  /* Starts from the same accumulator as the evaddsmiaaw case below: here 0x7fffffff + 1 stays
     0x7fffffff, there it wraps to 0x80000000. */
  ACC1("evaddssiaaw", &acc_max, &v_one);
  ACC1("evsubfusiaaw", &v_zero, &v_one);
  ACC1("evsubfssiaaw", &acc_min, &v_one);
  ACC1("evaddsmiaaw", &acc_max, &v_one);
}

/* r = insn a, b with SPEFSCR = fin; prints r and SPEFSCR. */
static void efs(const char *insn_name, unsigned r, unsigned fin) {
  out_str(insn_name);
  out_str(" -> ");
  out_hex(r);
  out_str(" spefscr=");
  out_hex(fscr());
  out_nl();
  /* The callers here pass 0, so enable and sticky bits set for one case do not reach the next. */
  set_fscr(fin);
}
/* #a and #b print the arguments as they are written, such as INF, not their values. fin is not
   part of the line, so cases that differ only in fin have the same label. */
#define EFS(insn, fin, a, b)                                                 \
  do {                                                                       \
    unsigned r_;                                                             \
    set_fscr(fin);                                                           \
    __asm__ volatile(insn " %0, %1, %2" : "=&r"(r_) : "r"(a), "r"(b));       \
    efs(insn " " #a " " #b, r_, 0);                                          \
  } while (0)
#define EFS1(insn, fin, b)                                                   \
  do {                                                                       \
    unsigned r_;                                                             \
    set_fscr(fin);                                                           \
    __asm__ volatile(insn " %0, %1" : "=&r"(r_) : "r"(b));                   \
    efs(insn " " #b, r_, 0);                                                 \
  } while (0)
/* The compare writes CR field 6, which mfcr leaves under the mask 0xf0; the other fields belong to
   the surrounding code and are dropped. */
#define CMP(insn, fin, a, b)                                                 \
  do {                                                                       \
    unsigned cr_;                                                            \
    set_fscr(fin);                                                           \
    __asm__ volatile(insn " 6, %1, %2\n\tmfcr %0"                             \
                     : "=r"(cr_) : "r"(a), "r"(b) : "cr6");                  \
    efs(insn " " #a " " #b, cr_ & 0xf0, 0);                                  \
  } while (0)

#define ONE 0x3f800000u
#define TWO 0x40000000u
#define INF 0x7f800000u
/* The two NaNs differ in the top fraction bit, 0x00400000: set in QNAN, clear in SNAN. */
#define QNAN 0xffc00000u
#define SNAN 0x7fa00000u
#define DENORM 0x00000001u
/* 2^127, so BIG * BIG is far beyond the float range. */
#define BIG 0x7f000000u
#define TENTH 0x3dcccccdu
#define MZERO 0x80000000u
/* Enable bits of SPEFSCR: with one set, the matching condition interrupts instead of only leaving
   status bits. */
#define FINXE 0x40u
#define FINVE 0x20u
#define FDBZE 0x10u

static void scalar_floats(void) {
  EFS("efsadd", 0, INF, ONE);
  EFS("efsadd", 0, QNAN, ONE);
  EFS("efsadd", 0, DENORM, ONE);
  EFS("efsmul", 0, BIG, BIG);
  /* The low two bits of SPEFSCR select the rounding mode; 3 rounds toward minus infinity. */
  EFS("efsmul", 3, BIG, BIG);
  EFS("efsdiv", 0, ONE, 0);
  EFS("efsdiv", 0, 0, 0);
  EFS("efsmul", 0, TENTH, TENTH);
  EFS("efsadd", 0x08000800u | 0x1000u, ONE, ONE);
  /* Zero sums in the four rounding modes. */
  for (unsigned mode = 0; mode < 4; mode++) {
    EFS("efsadd", mode, 0, MZERO);
    EFS("efsadd", mode, MZERO, MZERO);
    EFS("efssub", mode, ONE, ONE);
  }
  EFS1("efsctsi", 0, QNAN);
  /* Out-of-range conversions saturate: -1.0 becomes 0 as unsigned, infinity 0x7fffffff as signed,
     and 2^32 (0x4f800000) becomes 0xffffffff. */
  EFS1("efsctui", 0, 0xbf800000u);
  EFS1("efsctsi", 0, INF);
  EFS1("efsctuiz", 0, 0x4f800000u);
  EFS1("efsabs", 0, QNAN);
  CMP("efscmpgt", 0, QNAN, ONE);
  CMP("efscmpeq", 0, 0x7fc00000u, 0x7fc00000u);
  CMP("efscmpeq", 0, SNAN, ONE);
  /* The efstst forms compare without raising exceptions, even for the signalling NaNs of the next
     case. */
  CMP("efststeq", 0, 0, MZERO);
  CMP("efststeq", 0, SNAN, SNAN);
}

static void splat_and_vector_compares(void) {
  static const unsigned char w[4] __attribute__((aligned(4))) = {0xd4, 0xdb,
                                                                 0xe2, 0xe9};
  vec2 r;
  /* Each halfword is doubled within its own word, giving d4dbd4db e2e9e2e9. */
  __asm__ volatile("evlwhsplat 5, 0(%1)\n\tevstdd 5, 0(%0)"
                   : : "b"(&r), "b"(w) : "r5", "memory");
  out_str("evlwhsplat ");
  out_vec(&r);
  out_nl();
  static const vec2 x[] = {{0x3fc00000, 0xc0100000}, {0x42c80000, 0x3eaaaaab}};
  static const vec2 y[] = {{0x40400000, 0x3f800000}, {0xc0f80000, 0x40000000}};
  for (unsigned i = 0; i < 2; i++) {
    unsigned cr;
    /* The three compares use CR fields 1 to 3, which the mask 0x0fff0000 selects below. The first
       pair is less in both halves and prints 00f00000; the second is greater above and less below,
       0a600000. */
    __asm__ volatile("evldd 5, 0(%1)\n\tevldd 6, 0(%2)\n\t"
                     "evfscmpgt 1, 5, 6\n\tevfscmplt 2, 5, 6\n\t"
                     "evfscmpeq 3, 5, 6\n\tmfcr %0"
                     : "=r"(cr) : "b"(&x[i]), "b"(&y[i])
                     : "r5", "r6", "cr1", "cr2", "cr3");
    out_str("evfscmp ");
    out_hex(cr & 0x0fff0000);
    out_nl();
  }
}

static void vector_floats(void) {
  /* Each operand set disturbs one half only, so the status bits of the two halves can be told
     apart. tiny is 2^-30 in the upper half, making 1 + 2^-30 inexact, while the lower sum 1 + 1 is
     exact. */
  static const vec2 a = {ONE, ONE}, tiny = {0x30800000, ONE},
                    low_zero = {ONE, 0}, inf_high = {INF, ONE};
  RR("evfsadd", &a, &tiny);
  RR("evfsdiv", &a, &low_zero);
  RR("evfsadd", &inf_high, &a);
  static const vec2 nan_low = {ONE, SNAN};
  unsigned cr;
  set_fscr(0);
  __asm__ volatile("evldd 5, 0(%1)\n\tevldd 6, 0(%2)\n\t"
                   "evfscmpeq 6, 5, 6\n\tmfcr %0"
                   : "=r"(cr) : "b"(&a), "b"(&nan_low) : "r5", "r6", "cr6");
  out_str("evfscmpeq cr6=");
  out_hex(cr & 0xf0);
  show_fscr();
}

static void interrupts(void) {
  out_str("data and round interrupts\n");
  /* The handler runs inside the asm of EFS, so its line comes before the line of the case itself. */
  EFS("efsadd", FINVE, QNAN, ONE);
  EFS("efsdiv", FDBZE, ONE, 0);
  EFS("efsmul", FINXE, TENTH, TENTH);
  /* 1 + 1 is exact, so the enabled inexact condition does not arise. */
  EFS("efsadd", FINXE, ONE, ONE);
  static const vec2 dnan = {0x7ff80000, 0}, done = {0x3ff00000, 0};
  unsigned cr;
  set_fscr(FINVE);
  __asm__ volatile("evldd 5, 0(%1)\n\tevldd 6, 0(%2)\n\t"
                   "efdcmplt 6, 5, 6\n\tmfcr %0"
                   : "=r"(cr) : "b"(&dnan), "b"(&done) : "r5", "r6", "cr6");
  efs("efdcmplt dnan done", cr & 0xf0, 0);
  /* Both halves are denormal, having a zero exponent field. RR runs them with all enables clear. */
  static const vec2 e = {0x0000f000, 0x00000001};
  RR("evfsadd", &e, &e);
  set_fscr(FINXE);
  static const vec2 tiny = {0x30800000, ONE}, a = {ONE, ONE};
  vec2 r;
  /* EV_RR is used directly because RR would clear the FINXE just set. */
  EV_RR("evfsadd", &r, &a, &tiny);
  show_vec("evfsadd", &a, &tiny, &r);
  show_fscr();

  out_str("SPE unavailable\n");
  /* Preloaded into r7, the target of efdadd. Seeing it again in got proves that the skipped
     instruction wrote nothing. */
  static const vec2 sentinel = {0x5a5a5a5a, 0xa5a5a5a5};
  vec2 got;
  unsigned efs_result;
  set_fscr(0);
  /* lis 9, 0x0200 builds MSR_SPE for andc to clear, and isync makes the change take effect before
     efsadd. Scalar single precision uses only the lower register halves, so it still runs and
     gives 0x40000000. The evstdd at the end works because the handler returned with MSR_SPE set. */
  __asm__ volatile("evldd 7, 0(%2)\n\tevldd 5, 0(%3)\n\t"
                   "mfmsr 8\n\tlis 9, 0x0200\n\tandc 8, 8, 9\n\tmtmsr 8\n\t"
                   "isync\n\t"
                   "efsadd %0, %4, %4\n\t" /* runs with MSR[SPE] clear */
                   "efdadd 7, 5, 5\n\t"  /* IVOR32, skipped: r7 kept */
                   "evstdd 7, 0(%1)"
                   : "=&r"(efs_result)
                   : "b"(&got), "b"(&sentinel), "b"(&done), "r"(ONE)
                   : "r5", "r7", "r8", "r9", "memory");
  out_str("efsadd with SPE clear gave ");
  out_hex(efs_result);
  out_nl();
  out_str("efdadd with SPE clear left ");
  out_vec(&got);
  out_nl();
  show_fscr();
}

int main(void) {
  /* The SPE interrupts through otherwise unused stubs. */
  __asm__ volatile("mtspr 528, %0\n\tmtspr 529, %1\n\tmtspr 530, %2"
                   : : "r"(STUB_SPE_UNAVAILABLE * 0x100),
                       "r"(STUB_FP_DATA * 0x100), "r"(STUB_FP_ROUND * 0x100));
  /* The IVORs have to be in place before the first case. Stub number times 0x100 is the offset, so
     the floating-point data stub, 9, is entered at 0x900. */
  shifts();
  divides();
  multiplies();
  accumulations();
  scalar_floats();
  splat_and_vector_compares();
  vector_floats();
  interrupts();
  return 0;
}

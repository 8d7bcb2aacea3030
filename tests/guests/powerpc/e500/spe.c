/* SPE vector and embedded floating-point instructions on normal operands:
 * element arithmetic, merges, compares and select, the word multiplies and
 * the accumulator, the vector loads and stores, brinc, and single, double
 * and vector floating point with their conversions and compares. What
 * QEMU does not model (the halfword and word-high multiplies, the
 * divides, evslw, evsrwu, evsrws, evrndw, evlwhsplat, the vector float
 * compares, SPEFSCR) is in spe_edges.c. Built by
 * clang for the SPE target; the vector instructions go through inline
 * asm. An unexpected interrupt is printed and skipped (spe_start.S enters
 * the handler). */
#include "spe.h"

/* The second row meets the sign boundary: evaddw gives 0x80000000 + 0xffffffff = 0x7fffffff in the
   upper word and 0x7fffffff + 1 = 0x80000000 in the lower, with no carry between the two. */
static const vec2 pairs[][2] = {
    {{0x00000001, 0x00000002}, {0x00000003, 0x00000004}},
    {{0x80000000, 0x7fffffff}, {0xffffffff, 0x00000001}},
    {{0x12345678, 0x9abcdef0}, {0x00000005, 0x0000001f}},
    {{0xfffffff9, 0x00000064}, {0x00000002, 0xfffffffd}},
    {{0x00007fff, 0xffff8001}, {0x00010003, 0x7ffe0002}},
};
#define NPAIRS (sizeof pairs / sizeof pairs[0])

void spe_interrupt(unsigned vector);
/* Resumes at SRR0 + 4, so the interrupted instruction is skipped and the remaining cases still
   run. */
void spe_interrupt(unsigned vector) {
  unsigned srr0;
  __asm__ volatile("mfsrr0 %0" : "=r"(srr0));
  out_str("vector ");
  out_dec((int)vector);
  out_str(" at ");
  out_hex(srr0);
  out_nl();
  __asm__ volatile("mtsrr0 %0" : : "r"(srr0 + 4));
}

/* Takes a and b from the function that uses it, so both must be in scope there as pointers to
   vec2. insn has to be a string literal, because it is joined to the asm text. */
#define RR(insn)                                                             \
  do {                                                                       \
    vec2 r_;                                                                 \
    EV_RR(insn, &r_, a, b);                                                  \
    show_vec(insn, a, b, &r_);                                               \
  } while (0)
/* The instruction has one operand; a is passed twice only to keep the printed line in the same
   form as RR's. */
#define R1(insn)                                                             \
  do {                                                                       \
    vec2 r_;                                                                 \
    EV_R(insn, &r_, a);                                                      \
    show_vec(insn, a, a, &r_);                                               \
  } while (0)

/* Both words are computed independently. evsubfw subtracts its first operand from its second: the
   first pair gives {3 - 1, 4 - 2} = {2, 2}. evrlw uses the low five bits of the count, so
   0x12345678 rotated by 5 gives 0x468acf02. */
static void integer_ops(const vec2 *a, const vec2 *b) {
  RR("evaddw");
  RR("evsubfw");
  RR("evand");
  RR("evandc");
  RR("evor");
  RR("evorc");
  RR("evxor");
  RR("evnor");
  RR("eveqv");
  RR("evnand");
  RR("evmergehi");
  RR("evmergelo");
  RR("evmergehilo");
  RR("evmergelohi");
  RR("evrlw");
  R1("evabs");
  R1("evneg");
  R1("evextsb");
  R1("evextsh");
  R1("evcntlzw");
  R1("evcntlsw");
}

/* Only the low words are multiplied, into a 64-bit product. For 0x64 and 0xfffffffd the signed
   form gives ffffffff:fffffed4 (-300), the unsigned form 00000063:fffffed4. */
static void multiplies(const vec2 *a, const vec2 *b) {
  RR("evmwsmi");
  RR("evmwumi");
}

/* Like RR, but it also expects a vec2 named acc in scope, which is loaded into the accumulator
   first. acc_ receives the accumulator as the instruction left it. */
#define ACC(insn)                                                            \
  do {                                                                       \
    vec2 r_, acc_;                                                           \
    EV_ACC(insn, &r_, &acc_, &acc, a, b);                                    \
    show_vec(insn, a, b, &r_);                                               \
    out_str("  acc ");                                                       \
    out_vec(&acc_);                                                          \
    out_nl();                                                                \
  } while (0)

/* The forms ending in "iaa" add the 64-bit product to the accumulator: for the first pair 2 * 4
   gives 00001000:fffff008. Those ending in "ia" replace it, so result and accumulator are both
   00000000:00000008 whatever acc held. */
static void accumulator(const vec2 *a, const vec2 *b) {
  static const vec2 acc = {0x00001000, 0xfffff000};
  ACC("evmwsmiaa");
  ACC("evmwumiaa");
  ACC("evmwsmia");
  ACC("evmwumia");
}

static void compares(const vec2 *a, const vec2 *b) {
  static const char *const names[] = {"evcmpgts", "evcmpgtu", "evcmplts",
                                      "evcmpltu", "evcmpeq"};
  unsigned cr[5];
  vec2 sel;
  /* Each compare writes its own CR field, 1 to 5, so field 1 still holds the evcmpgts result when
     evsel reads it at the end. r7 serves as scratch for mfcr until then. */
  __asm__ volatile("evldd 5, 0(%1)\n\tevldd 6, 0(%2)\n\t"
                   "evcmpgts 1, 5, 6\n\tmfcr 7\n\tstw 7, 0(%0)\n\t"
                   "evcmpgtu 2, 5, 6\n\tmfcr 7\n\tstw 7, 4(%0)\n\t"
                   "evcmplts 3, 5, 6\n\tmfcr 7\n\tstw 7, 8(%0)\n\t"
                   "evcmpltu 4, 5, 6\n\tmfcr 7\n\tstw 7, 12(%0)\n\t"
                   "evcmpeq 5, 5, 6\n\tmfcr 7\n\tstw 7, 16(%0)\n\t"
                   /* evsel 7, 5, 6, 1: clang 14 does not assemble evsel */
                   ".long 0x10e53279\n\tevstdd 7, 0(%3)"
                   : : "b"(cr), "b"(a), "b"(b), "b"(&sel)
                   : "r5", "r6", "r7", "cr1", "cr2", "cr3", "cr4", "cr5",
                     "memory");
  for (unsigned i = 0; i < 5; i++) {
    out_str(names[i]);
    out_char(' ');
    /* Result i is in CR field i + 1, hence shifts of 24 down to 8. The four bits are upper, lower,
       either and both. In the second pair only 0x7fffffff > 1 holds as signed, so evcmpgts prints
       6 (binary 0110). */
    out_hex((cr[i] >> (4 * (6 - i))) & 0xf);
    out_nl();
  }
  /* Each half comes from a where evcmpgts held and from b otherwise; the second pair gives
     {0xffffffff, 0x7fffffff}. */
  show_vec("evsel", a, b, &sel);
}

static void immediates(void) {
  vec2 r[6];
  static const vec2 a = {0x80000001, 0x0000ffff};
  /* Results are stored 8 bytes apart in the order of names below, and the two must stay in step.
     evsubifw subtracts the immediate from r5: 0x80000001 - 7 = 0x7ffffffa. evsplatfi puts its
     value in the top five bits, so 3 becomes 0x18000000. */
  __asm__ volatile("evldd 5, 0(%1)\n\t"
                   "evaddiw 6, 5, 31\n\tevstdd 6, 0(%0)\n\t"
                   "evsubifw 6, 7, 5\n\tevstdd 6, 8(%0)\n\t"
                   "evslwi 6, 5, 4\n\tevstdd 6, 16(%0)\n\t"
                   "evsrwis 6, 5, 4\n\tevstdd 6, 24(%0)\n\t"
                   "evsplati 6, -16\n\tevstdd 6, 32(%0)\n\t"
                   "evsplatfi 6, 3\n\tevstdd 6, 40(%0)"
                   : : "b"(r), "b"(&a) : "r5", "r6", "memory");
  static const char *const names[] = {"evaddiw 31", "evsubifw 7", "evslwi 4",
                                      "evsrwis 4", "evsplati -16",
                                      "evsplatfi 3"};
  /* The two splats read no register, so the operands printed for them have no part in the result. */
  for (unsigned i = 0; i < 6; i++)
    show_vec(names[i], &a, &a, &r[i]);
}

/* The doubleword loads and stores need 8-byte alignment, which the attribute provides. */
static unsigned char mem[64] __attribute__((aligned(8)));

static void loads_stores(void) {
  /* The 64 bytes all differ, since 7 is odd, so a load from a wrong offset shows. Bytes 4 to 7 are
     9c a3 aa b1, whose halfwords have the top bit set and so tell sign extension from zero
     extension. */
  for (unsigned i = 0; i < sizeof mem; i++)
    mem[i] = (unsigned char)(0x80 + i * 7);
  vec2 r[7];
  /* The word at offset 4 shows the three halfword placements: evlwhos gives {0xffff9ca3,
     0xffffaab1}, evlwhou {0x00009ca3, 0x0000aab1} and evlwhe {0x9ca30000, 0xaab10000}. */
  __asm__ volatile("evldd 5, 8(%1)\n\tevstdd 5, 0(%0)\n\t"
                   "evlddx 5, %1, %2\n\tevstdd 5, 8(%0)\n\t"
                   "evlwhos 5, 4(%1)\n\tevstdd 5, 16(%0)\n\t"
                   "evlwhou 5, 4(%1)\n\tevstdd 5, 24(%0)\n\t"
                   "evlwhe 5, 4(%1)\n\tevstdd 5, 32(%0)\n\t"
                   "evlwwsplat 5, 8(%1)\n\tevstdd 5, 40(%0)\n\t"
                   "evlhhossplat 5, 6(%1)\n\tevstdd 5, 48(%0)"
                   : : "b"(r), "b"(mem), "r"(16) : "r5", "memory");
  static const char *const names[] = {"evldd",  "evlddx",     "evlwhos",
                                      "evlwhou", "evlwhe",    "evlwwsplat",
                                      "evlhhossplat"};
  for (unsigned i = 0; i < 7; i++) {
    out_str(names[i]);
    out_char(' ');
    out_vec(&r[i]);
    out_nl();
  }
  static const vec2 v = {0x11112222, 0x33334444};
  /* The six stores fill bytes 32 to 63 without overlapping, which are the bytes the loop below
     prints. evstwhe stores the upper halfword of each word, 11113333, and evstwho the lower ones,
     22224444. */
  __asm__ volatile("evldd 5, 0(%1)\n\tevstdd 5, 32(%0)\n\t"
                   "evstwhe 5, 40(%0)\n\tevstwho 5, 44(%0)\n\t"
                   "evstwwe 5, 48(%0)\n\tevstwwo 5, 52(%0)\n\t"
                   "li 6, 56\n\tevstddx 5, %0, 6"
                   : : "b"(mem), "b"(&v) : "r5", "r6", "memory");
  out_str("stores");
  for (unsigned i = 32; i < 64; i += 4) {
    out_char(' ');
    out_hex((unsigned)mem[i] << 24 | (unsigned)mem[i + 1] << 16 |
            (unsigned)mem[i + 2] << 8 | mem[i + 3]);
  }
  out_nl();
}

/* brinc carries from the top bit of the mask downwards, the order of a bit-reversed index. With
   mask 0xff, x goes 80, 40, c0, 20, a0, 60, e0, 10, 90. */
static void bit_reversed(void) {
  unsigned x = 0;
  out_str("brinc");
  for (unsigned i = 0; i < 9; i++) {
    __asm__ volatile("brinc %0, %0, %1" : "+r"(x) : "r"(0xff));
    out_char(' ');
    out_hex(x);
  }
  out_nl();
}

/* Floating point through the compiler's own SPE code. */
static unsigned bits(float f) {
  union {
    float f;
    unsigned u;
  } v = {f};
  return v.u;
}
static void out_double(double d) {
  union {
    double d;
    unsigned long long u;
  } v = {d};
  /* Upper word first, so 1.5 prints as 3ff80000:00000000. */
  out_hex((unsigned)(v.u >> 32));
  out_char(':');
  out_hex((unsigned)v.u);
}

/* volatile keeps the compiler from computing the results itself, so the arithmetic is done by SPE
   instructions at run time. */
static volatile float fa[] = {1.5f, -2.25f, 3.0e10f, 1.0f / 3.0f, 100.0f,
                              -7.75f, 1.0e-20f};
static volatile double da[] = {1.5, -2.25, 1.0e30, 1.0 / 3.0, 3.0e9};
/* The smallest int is written as a difference because 2147483648 does not fit in an int. */
static volatile int ia[] = {0, 1, -1, 123456789, -2147483647 - 1};

static void floats(void) {
  /* Neighbouring elements form the operand pairs, so seven values give six lines and the last
     value is only ever y. */
  for (unsigned i = 0; i + 1 < sizeof fa / sizeof fa[0]; i++) {
    float x = fa[i], y = fa[i + 1];
    out_str("efs ");
    out_hex(bits(x));
    out_char(' ');
    out_hex(bits(y));
    out_str(" -> ");
    out_hex(bits(x + y));
    out_char(' ');
    out_hex(bits(x - y));
    out_char(' ');
    out_hex(bits(x * y));
    out_char(' ');
    out_hex(bits(x / y));
    out_char(' ');
    /* Prints 1 for less, 2 for greater and 4 for equal; 0 would mean that no relation held. */
    out_dec((x < y) + 2 * (x > y) + 4 * (x == y));
    out_char(' ');
    out_hex(bits(-x));
    out_char(' ');
    out_hex(bits(__builtin_fabsf(y)));
    out_char(' ');
    out_hex((unsigned)(int)x);
    out_char(' ');
    out_double((double)x);
    out_nl();
  }
  for (unsigned i = 0; i + 1 < sizeof da / sizeof da[0]; i++) {
    double x = da[i], y = da[i + 1];
    out_str("efd ");
    out_double(x + y);
    out_char(' ');
    out_double(x - y);
    out_char(' ');
    out_double(x * y);
    out_char(' ');
    out_double(x / y);
    out_char(' ');
    out_dec((x < y) + 2 * (x > y) + 4 * (x == y));
    out_char(' ');
    out_hex(bits((float)x));
    out_char(' ');
    out_hex((unsigned)(int)(x / 16));
    out_char(' ');
    out_hex((unsigned)(x > 0 ? x : -x));
    out_nl();
  }
  /* The same bits are converted as signed and as unsigned. For -1 the floats are bf800000 and
     4f800000, the latter rounded up to 2^32, while a double holds 4294967295 exactly as
     41efffff:ffe00000. */
  for (unsigned i = 0; i < sizeof ia / sizeof ia[0]; i++) {
    int n = ia[i];
    out_str("cvt ");
    out_hex((unsigned)n);
    out_str(" -> ");
    out_hex(bits((float)n));
    out_char(' ');
    out_hex(bits((float)(unsigned)n));
    out_char(' ');
    out_double((double)n);
    out_char(' ');
    out_double((double)(unsigned)n);
    out_nl();
  }
}

static void vector_floats(void) {
  /* Float bit patterns: the first pair is {1.5, -2.25} and {3.0, 1.0}, so evfsadd gives {4.5,
     -1.25}, printed as 40900000 bfa00000. */
  static const vec2 x[] = {{0x3fc00000, 0xc0100000}, {0x42c80000, 0x3eaaaaab}};
  static const vec2 y[] = {{0x40400000, 0x3f800000}, {0xc0f80000, 0x40000000}};
  for (unsigned i = 0; i < 2; i++) {
    /* RR and R1 pick up these two names. */
    const vec2 *a = &x[i], *b = &y[i];
    RR("evfsadd");
    RR("evfssub");
    RR("evfsmul");
    RR("evfsdiv");
    R1("evfsabs");
    R1("evfsnabs");
    R1("evfsneg");
  }
}

int main(void) {
  for (unsigned i = 0; i < NPAIRS; i++) {
    integer_ops(&pairs[i][0], &pairs[i][1]);
    multiplies(&pairs[i][0], &pairs[i][1]);
    accumulator(&pairs[i][0], &pairs[i][1]);
    compares(&pairs[i][0], &pairs[i][1]);
  }
  immediates();
  loads_stores();
  bit_reversed();
  floats();
  vector_floats();
  return 0;
}

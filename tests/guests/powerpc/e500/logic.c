/* Logical, rotate, shift, count, extend, compare, condition-register and
 * select instructions. */
#include "ops.h"

/* main pairs each entry with the one three places on, which mixes signs and magnitudes: 0x80000000
   meets 0x0000ff80, and 1 meets 0xffffffff. 0x0000ff80 is negative both as a byte and as a
   halfword, so extsb and extsh. turn it into 0xffffff80. */
static const unsigned values[] = {
    0, 1, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0x12345678u, 0x0000ff80u,
};
#define NVALUES (sizeof values / sizeof values[0])

/* slw, srw and sraw read six bits of the count, rlwnm only five. A count of 33 thus shifts every
   bit out (sraw leaves copies of the sign) but rotates by 1, and 0xffffffe1 behaves like 33 in
   both. */
static const unsigned shifts[] = {0, 1, 4, 31, 32, 33, 63, 0xffffffe1u};
#define NSHIFTS (sizeof shifts / sizeof shifts[0])

static void logical(unsigned a, unsigned b) {
  OP_RR("and", 0, a, b);
  OP_RR("and.", 0, a, b);
  OP_RR("andc", 0, a, b);
  OP_RR("nand.", 0, a, b);
  OP_RR("or", 0, a, b);
  /* A record form copies SO from XER into CR0; this is the one call here that passes XER_SO
     instead of 0. */
  OP_RR("or.", XER_SO, a, b);
  OP_RR("orc", 0, a, b);
  OP_RR("nor.", 0, a, b);
  OP_RR("xor", 0, a, b);
  OP_RR("eqv.", 0, a, b);
}

static void unary(unsigned a) {
  OP_R("cntlzw", 0, a);
  OP_R("cntlzw.", 0, a);
  OP_R("extsb", 0, a);
  OP_R("extsb.", 0, a);
  OP_R("extsh.", 0, a);
  OP_RI("andi.", "0x8001", 0, a);
  OP_RI("andis.", "0x8001", 0, a);
  OP_RI("ori", "0xf00f", 0, a);
  OP_RI("oris", "0xf00f", 0, a);
  OP_RI("xori", "0xffff", 0, a);
  OP_RI("xoris", "0x8000", 0, a);
  OP_RI("srawi", "0", 0, a);
  /* srawi sets CA only when a negative value loses a 1 bit: shifted by 1, 0xffffffff sets it and
     0x80000000 does not. */
  OP_RI("srawi", "1", 0, a);
  OP_RI("srawi.", "31", 0, a);
  OP_RI("rlwinm", "0, 24, 31", 0, a);
  OP_RI("rlwinm.", "8, 0, 7", 0, a);
  /* The mask wraps from bit 28 round to bit 3, giving 0xf000000f: 0x12345678 rotated left by 31 is
     0x091a2b3c, of which 0x0000000c remains. */
  OP_RI("rlwinm", "31, 28, 3", 0, a);
  OP_RI("rlwinm", "4, 4, 27", 0, a);
}

static void shifting(unsigned a, unsigned n) {
  OP_RR("slw", 0, a, n);
  OP_RR("srw.", 0, a, n);
  OP_RR("sraw", 0, a, n);
  OP_RR("sraw.", 0, a, n);
  unsigned r1, r2;
  /* r1 is written before the second rlwnm reads a and n, so the outputs may not share a register
     with the inputs. With a = 0x12345678 and n = 33 the results are 0x2468acf0 and 0x0000acf0. */
  __asm__("rlwnm %0, %2, %3, 0, 31\n\trlwnm %1, %2, %3, 16, 27"
          : "=&r"(r1), "=&r"(r2)
          : "r"(a), "r"(n));
  show("rlwnm 0,31", a, n, r1, 0, 0);
  show("rlwnm 16,27", a, n, r2, 0, 0);
}

/* rlwimi inserts into a destination that holds a value of its own. */
static void insert(unsigned into, unsigned a) {
  unsigned r = into, r2 = into;
  __asm__("rlwimi %0, %1, 8, 16, 23" : "+r"(r) : "r"(a));
  show("rlwimi 8,16,23", into, a, r, 0, 0);
  /* This starts from its own copy of into, not from the first result. The mask wraps to
     0xc0000003, so a = 0x12345678, rotated to 0x81234567, turns 0xdeadbeef into 0x9eadbeef. */
  __asm__("rlwimi %0, %1, 28, 30, 1" : "+r"(r2) : "r"(a));
  show("rlwimi 28,30,1", into, a, r2, 0, 0);
}

/* The four compares into CR fields 0, 3 and 7. */
static void compares(unsigned a, unsigned b) {
  unsigned cr;
  /* XER and CR are zeroed first, so fields without a compare read 0 and no SO bit appears. For a =
     0x80000000 and b = 0x0000ff80, cmpw says less but cmplw greater, and CR reads 0x80040408. */
  __asm__ volatile("mtxer %3\n\tmtcrf 0xff, %3\n\tcmpw cr0, %1, %2\n\t"
                   "cmplw cr3, %1, %2\n\tcmpwi cr7, %1, -1\n\t"
                   "cmplwi cr5, %1, 0x8000\n\tmfcr %0"
                   : "=r"(cr)
                   : "r"(a), "r"(b), "r"(0)
                   : "xer", "cr0", "cr3", "cr5", "cr7");
  show("compares", a, b, 0, 0, cr);
  /* SO is copied into the field of every compare. */
  __asm__ volatile("mtxer %3\n\tmtcrf 0xff, %4\n\tcmpw cr1, %1, %2\n\t"
                   "cmplw cr6, %1, %2\n\tmfcr %0"
                   : "=r"(cr)
                   : "r"(a), "r"(b), "r"(XER_SO), "r"(0)
                   : "xer", "cr1", "cr6");
  /* When a equals b, both fields hold EQ and SO, so CR reads 0x03000030. */
  show("compares so", a, b, 0, 0, cr);
}

/* Condition-register logic on a fixed pattern, one operation per line. */
#define CR_OP(insn)                                                          \
  do {                                                                       \
    unsigned cr_;                                                            \
    __asm__ volatile("mtcrf 0xff, %1\n\t" insn "\n\tmfcr %0"                 \
                     : "=r"(cr_)                                             \
                     : "r"(0x5a3c96f0u)                                      \
                     : "cr0", "cr1", "cr2", "cr3", "cr4", "cr5", "cr6",      \
                       "cr7");                                               \
    show(insn, 0x5a3c96f0u, 0, 0, 0, cr_);                                   \
  } while (0)

static void crlogic(void) {
  /* CR bit 0 is the most significant bit of the pattern. An operation changes only its target:
     crnand 12 clears a set bit and gives 0x5a3496f0, while this crand writes 0 over a 0. */
  CR_OP("crand 0, 1, 2");
  CR_OP("cror 31, 4, 5");
  CR_OP("crxor 7, 7, 7");
  CR_OP("crnand 12, 1, 3");
  CR_OP("crnor 16, 8, 9");
  CR_OP("creqv 3, 0, 6");
  CR_OP("crandc 20, 1, 9");
  CR_OP("crorc 24, 0, 3");
  CR_OP("mcrf 0, 7");
  CR_OP("mcrf 5, 2");
}

static void crmoves(void) {
  unsigned cr;
  __asm__ volatile("mtcrf 0xff, %1\n\tmtcrf 0x81, %2\n\tmfcr %0"
                   : "=r"(cr)
                   : "r"(0x11111111u), "r"(0xabcdef98u)
                   : "cr0", "cr1", "cr2", "cr3", "cr4", "cr5", "cr6", "cr7");
  /* The mask's top bit selects cr0 and its lowest cr7, so only the outer digits change:
     0xa1111118. */
  show("mtcrf 0x81", 0x11111111u, 0xabcdef98u, 0, 0, cr);
  __asm__ volatile("mtcrf 0xff, %1\n\tmtcrf 0x24, %2\n\tmfcr %0"
                   : "=r"(cr)
                   : "r"(0x11111111u), "r"(0xabcdef98u)
                   : "cr0", "cr1", "cr2", "cr3", "cr4", "cr5", "cr6", "cr7");
  /* 0x24 selects cr2 and cr5, giving 0x11c11f11. */
  show("mtcrf 0x24", 0x11111111u, 0xabcdef98u, 0, 0, cr);
}

/* isel picks rA (or 0 for r0) when the CR bit is set, else rB. */
static void select(unsigned a, unsigned b) {
  unsigned r1, r2, r3;
  /* a needs a base register because isel reads r0 in the rA place as zero, which the third isel
     uses on purpose. With a = 1 and b = 0xffffffff the signed compare says greater, so the results
     are b, b and 0. */
  __asm__ volatile("mtxer %5\n\tcmpw %3, %4\n\tisel %0, %3, %4, 0\n\t"
                   "isel %1, %3, %4, 2\n\t"
                   "isel %2, 0, %4, 1"
                   : "=&r"(r1), "=&r"(r2), "=&r"(r3)
                   : "b"(a), "r"(b), "r"(0)
                   : "xer", "cr0");
  show("isel lt", a, b, r1, 0, 0);
  show("isel eq", a, b, r2, 0, 0);
  show("isel gt 0", a, b, r3, 0, 0);
}

int main(void) {
  out_str("logic\n");
  for (unsigned i = 0; i < NVALUES; i++) {
    unsigned a = values[i], b = values[(i + 3) % NVALUES];
    logical(a, b);
    unary(a);
    insert(0xdeadbeefu, a);
    compares(a, b);
    /* Swapping the operands turns less into greater, and the equal pair after it covers EQ. */
    compares(b, a);
    compares(a, a);
    select(a, b);
    select(a, a);
    for (unsigned j = 0; j < NSHIFTS; j++)
      shifting(a, shifts[j]);
  }
  crlogic();
  crmoves();
  out_str("logic done\n");
  return 0;
}

/* Book-E interrupts through IVPR and the IVORs: system calls in both
 * privilege states, illegal, privileged and trap program interrupts, data
 * and instruction TLB errors (also of lwarx and dcbz), the alignment
 * interrupt of a misaligned lwarx and a stwcx. that makes no access. The
 * handler records the vector, SRR0 (as an offset from the case's own
 * label), SRR1, ESR, DEAR and the MSR it runs with, then resumes after the
 * faulting instruction or at the case's resume address.
 *
 * The cases stay where QEMU agrees with the processor's manual: SRR1 of
 * program interrupts and ESR of the lwarx alignment interrupt are not
 * shown, the program runs with MSR 0 (CE, ME and DE clear) and uses no
 * invalid SPR number, no decrementer and no multiple-word or string
 * access that faults. */
#include "out.h"
#include "spr.h"

#define MSR_PR 0x00004000u

struct record {
  unsigned vector, srr0, srr1, esr, dear, msr;
};
/* The interrupts taken since the log was last cleared. */
static volatile struct record seen[8];
static volatile unsigned taken;
/* Where the handler sends rfi when it is not 0; else to SRR0 + 4 for the
 * faults, SRR0 as saved for sc. */
volatile unsigned resume_at;
/* A system call with this set returns in supervisor state. */
static volatile int sc_leaves_user;

void on_interrupt(unsigned vector) {
  unsigned srr0 = MFSPR(SPR_SRR0), srr1 = MFSPR(SPR_SRR1), msr;
  __asm__ volatile("mfmsr %0" : "=r"(msr));
  if (taken < sizeof seen / sizeof seen[0]) {
    volatile struct record *r = &seen[taken];
    r->vector = vector;
    r->srr0 = srr0;
    r->srr1 = srr1;
    r->esr = MFSPR(SPR_ESR);
    r->dear = MFSPR(SPR_DEAR);
    r->msr = msr;
  }
  taken++;
  /* Only the MSR goes back: QEMU adds the reason bits of the program
   * interrupt to SRR1, which rfi would turn into MSR bits. */
  if (vector == 6)
    MTSPR(SPR_SRR1, srr1 & ~0x001e0000u);
  if (resume_at) {
    MTSPR(SPR_SRR0, resume_at);
    resume_at = 0;
  } else if (vector != 8 && vector != 15) {
    MTSPR(SPR_SRR0, srr0 + 4);
  }
  if ((vector == 8 || vector == 15) && sc_leaves_user) {
    MTSPR(SPR_SRR1, srr1 & ~MSR_PR);
    sc_leaves_user = 0;
  }
}

enum { SHOW_SRR1 = 1, SHOW_ESR = 2, SHOW_DEAR = 4 };

/* One case's lines: each interrupt taken (or none) with SRR0 relative to
 * base and the registers that the flags select; then the log is cleared
 * and ESR zeroed for the next case. */
static void report(const char *name, unsigned base, unsigned show) {
  out_str(name);
  if (taken == 0)
    out_str(": no interrupt\n");
  for (unsigned i = 0; i < taken && i < sizeof seen / sizeof seen[0]; i++) {
    volatile struct record *r = &seen[i];
    out_str(i ? "  then vector " : ": vector ");
    out_dec((int)r->vector);
    out_str(" srr0 ");
    if (r->srr0 >= base)
      out_char('+');
    out_dec((int)(r->srr0 - base));
    out_char(' ');
    if ((show & SHOW_SRR1) && r->vector != 6)
      out_field("srr1", r->srr1);
    if (show & SHOW_ESR)
      out_field("esr", r->esr);
    if (show & SHOW_DEAR)
      out_field("dear", r->dear);
    out_field("msr", r->msr);
    out_nl();
  }
  taken = 0;
  MTSPR(SPR_ESR, 0);
}

/* Each case below runs its instruction at a local label and returns the
 * label's address. */
static unsigned syscall_supervisor(void) {
  unsigned at;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n1:\tsc"
                   : "=&b"(at)
                   :
                   : "memory");
  return at;
}

static unsigned illegal(void) {
  unsigned at;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n1:\t.long 0"
                   : "=&b"(at)
                   :
                   : "memory");
  return at;
}

static unsigned trap_taken(void) {
  unsigned at;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n1:\ttw 4, %0, %0"
                   : "=&b"(at)
                   :
                   : "memory");
  return at;
}

static unsigned trap_immediate(void) {
  unsigned at;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n1:\ttwi 1, %0, 0"
                   : "=&b"(at)
                   :
                   : "memory");
  return at;
}

static unsigned trap_not_taken(void) {
  unsigned at;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n1:\ttwi 4, %0, 1"
                   : "=&b"(at)
                   :
                   : "memory");
  return at;
}

static unsigned load_unmapped(void) {
  unsigned at, v = 7;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n\tlis 9, 0x8000\n"
                   "1:\tlwz %1, 16(9)"
                   : "=&b"(at), "+r"(v)
                   :
                   : "r9", "memory");
  if (v != 7)
    out_str("the faulting load changed its target\n");
  return at;
}

static unsigned store_unmapped(void) {
  unsigned at;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n\tlis 9, 0x9000\n"
                   "1:\tstb %0, -1(9)"
                   : "=&b"(at)
                   :
                   : "r9", "memory");
  return at;
}

/* A jump to an unmapped address: the handler resumes at the label after
 * it. Tells whether execution came back there. */
static int fetch_unmapped(void) {
  unsigned label, reached;
  __asm__ volatile("lis %1, 2f@ha\n\taddi %1, %1, 2f@l\n\t"
                   "lis 9, resume_at@ha\n\tstw %1, resume_at@l(9)\n\t"
                   "lis 9, 0x8000\n\tori 9, 9, 0x0100\n\tmtctr 9\n\tbctr\n"
                   "2:\tbl 3f\n3:\tmflr %0\n\taddi %0, %0, -4"
                   : "=&b"(reached), "=&b"(label)
                   :
                   : "r9", "ctr", "lr", "memory");
  return reached == label;
}

static unsigned reserve_misaligned(unsigned *p) {
  unsigned at, v = 3;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n1:\tlwarx %1, 0, %2"
                   : "=&b"(at), "+r"(v)
                   : "r"((char *)p + 2)
                   : "memory");
  if (v != 3)
    out_str("the misaligned lwarx changed its target\n");
  return at;
}

/* The reservation pair and dcbz on an unmapped page: lwarx and dcbz take
 * the data TLB error (dcbz as a store, at its block), a stwcx. without a
 * reservation stores nothing and so takes none. */
static unsigned reserve_unmapped(void) {
  unsigned at, v = 5;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n\tlis 9, 0x8000\n"
                   "1:\tlwarx %1, 0, 9"
                   : "=&b"(at), "+r"(v)
                   :
                   : "r9", "memory");
  if (v != 5)
    out_str("the faulting lwarx changed its target\n");
  return at;
}

static unsigned zero_unmapped(void) {
  unsigned at;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n\tlis 9, 0x8000\n"
                   "\tli 10, 0x64\n1:\tdcbz 9, 10"
                   : "=&b"(at)
                   :
                   : "r9", "r10", "memory");
  return at;
}

static unsigned conditional_unmapped(unsigned *word, unsigned *cr) {
  unsigned at, v;
  __asm__ volatile("lwarx %1, 0, %3\n\tstwcx. %1, 0, %3\n\t"
                   "lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n\tlis 9, 0x8000\n"
                   "1:\tstwcx. %1, 0, 9\n\tmfcr %2"
                   : "=&b"(at), "=&r"(v), "=&r"(*cr)
                   : "b"(word)
                   : "r9", "cr0", "memory");
  return at;
}

/* User state: rfi into the code at label 1 with PR set; there mfspr SRR0,
 * tlbwe, wrteei, mtmsr and rfi are privileged, mflr is not, and sc comes
 * back in supervisor state. */
static unsigned user_mode(void) {
  unsigned base, lr;
  sc_leaves_user = 1;
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n\t"
                   "mtspr 26, %0\n\tmfmsr 9\n\tori 9, 9, 0x4000\n\t"
                   "mtspr 27, 9\n\trfi\n"
                   "1:\tmfspr 9, 26\n\tmflr %1\n\ttlbwe\n\t"
                   "wrteei 1\n\tmtmsr 9\n\trfi\n\tsc"
                   : "=&b"(base), "=&r"(lr)
                   :
                   : "r9", "memory");
  (void)lr;
  return base;
}

int main(void) {
  unsigned word[2] = {0x11223344u, 0x55667788u};
  unsigned at, offset;

  out_str("interrupts\n");
  __asm__ volatile("mtmsr %0\n\tisync" : : "r"(0));
  MTSPR(SPR_ESR, 0);
  out_field("ivor8", MFSPR(SPR_IVOR8));
  out_nl();

  at = syscall_supervisor();
  report("sc", at, SHOW_SRR1 | SHOW_ESR);
  at = illegal();
  report("illegal", at, SHOW_ESR);
  at = trap_taken();
  report("tw 4", at, SHOW_ESR);
  at = trap_immediate();
  report("twi 1", at, SHOW_ESR);
  at = trap_not_taken();
  report("twi 4", at, 0);
  at = load_unmapped();
  report("lwz unmapped", at, SHOW_SRR1 | SHOW_ESR | SHOW_DEAR);
  at = store_unmapped();
  report("stb unmapped", at, SHOW_SRR1 | SHOW_ESR | SHOW_DEAR);
  at = (unsigned)fetch_unmapped();
  report("fetch unmapped", 0x80000100u, SHOW_SRR1 | SHOW_ESR);
  out_field("resumed at the label", at);
  out_nl();
  at = reserve_misaligned(word);
  offset = seen[0].dear - (unsigned)word;
  report("lwarx misaligned", at, SHOW_SRR1);
  out_field("dear - word", offset);
  out_nl();

  at = reserve_unmapped();
  report("lwarx unmapped", at, SHOW_SRR1 | SHOW_ESR | SHOW_DEAR);
  at = zero_unmapped();
  report("dcbz unmapped", at, SHOW_SRR1 | SHOW_ESR | SHOW_DEAR);
  {
    unsigned cr;
    at = conditional_unmapped(word, &cr);
    report("stwcx. unmapped without reservation", at, 0);
    out_field("cr", cr & 0xf0000000u);
    out_nl();
  }

  /* IVPR keeps only its upper half; IVOR8 moved to the stub of vector 15
   * makes sc arrive there. */
  MTSPR(SPR_IVPR, MFSPR(SPR_IVPR) | 0xabcdu);
  out_field("ivpr low bits", MFSPR(SPR_IVPR) & 0xffffu);
  out_nl();
  MTSPR(SPR_IVOR8, 15 * 0x100);
  at = syscall_supervisor();
  report("sc through ivor8=0xf00", at, SHOW_SRR1 | SHOW_ESR);
  MTSPR(SPR_IVOR8, 8 * 0x100);

  at = user_mode();
  report("user mode", at, SHOW_SRR1 | SHOW_ESR);
  out_str("interrupts done\n");
  return 0;
}

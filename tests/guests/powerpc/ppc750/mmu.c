/* Classic interrupts and address translation on the 750, the program
 * starting with translation off: handlers installed at 0x0000-0x1FFF for
 * system call, program, decrementer, data and instruction storage; then
 * BATs for RAM and a hashed page table (SDR1, a segment register, PTE
 * groups with a secondary-hash entry), whose referenced and changed bits
 * the accesses set; a data storage interrupt on an unmapped page and one
 * on a store to a read-only page. The report is left in outbuf.
 *
 * The handler records the vector, SRR0, SRR1, DAR and DSISR, then resumes
 * after the faulting instruction (SRR0 + 4) except after sc and the
 * decrementer, whose SRR0 already is the next instruction. */
#include "out.h"

#define MSR_EE 0x8000u
#define MSR_PR 0x4000u
#define MSR_IR 0x0020u
#define MSR_DR 0x0010u

#define SPR_DSISR 18
#define SPR_DAR 19
#define SPR_DEC 22
#define SPR_SDR1 25
#define SPR_SRR0 26
#define SPR_SRR1 27

#define MFSPR(n)                                                             \
  ({                                                                         \
    unsigned v_;                                                             \
    __asm__ volatile("mfspr %0, %1" : "=r"(v_) : "i"(n));                    \
    v_;                                                                      \
  })
#define MTSPR(n, v) __asm__ volatile("mtspr %0, %1" ::"i"(n), "r"(v) : "memory")

static unsigned mfmsr(void) {
  unsigned v;
  __asm__ volatile("mfmsr %0" : "=r"(v));
  return v;
}
static void mtmsr(unsigned v) {
  __asm__ volatile("mtmsr %0; isync" ::"r"(v) : "memory");
}

extern void vector_common(void);
extern void do_sc(void), do_illegal(void), do_trap(void), do_user_priv(void);
extern char illegal_at[], trap_at[], user_fault[];

struct record {
  unsigned vector, srr0, srr1, dar, dsisr;
};
static volatile struct record last;
static volatile unsigned taken, decrementers;

void on_interrupt(unsigned vector) {
  last.vector = vector;
  last.srr0 = MFSPR(SPR_SRR0);
  last.srr1 = MFSPR(SPR_SRR1);
  last.dar = MFSPR(SPR_DAR);
  last.dsisr = MFSPR(SPR_DSISR);
  ++taken;
  if (vector == 0x900) {
    ++decrementers;
    MTSPR(SPR_DEC, 0x7fffffffu);
    return;
  }
  if (vector == 0xC00)
    return;
  /* A fault in problem state returns to supervisor state. */
  MTSPR(SPR_SRR1, last.srr1 & ~MSR_PR);
  MTSPR(SPR_SRR0, last.srr0 + 4);
}

/* mtsprg0 r3; li r3, v; ba vector_common */
static void install_vector(unsigned v) {
  volatile unsigned *at = (volatile unsigned *)v;
  at[0] = 0x7C7043A6u;
  at[1] = 0x38600000u | v;
  at[2] = 0x48000002u | ((unsigned)vector_common & 0x03FFFFFCu);
  __asm__ volatile("dcbst 0, %0; sync; icbi 0, %0; isync" ::"r"(at) : "memory");
}

static void show(const char *name, unsigned base) {
  out_str(name);
  out_str(": ");
  out_field("vector", last.vector);
  out_field("srr0", last.srr0 - base);
  out_field("srr1", last.srr1);
  out_nl();
}

static void show_dsi(const char *name) {
  out_str(name);
  out_str(": ");
  out_field("vector", last.vector);
  out_field("dar", last.dar);
  out_field("dsisr", last.dsisr);
  out_field("srr1", last.srr1 & 0xffffu);
  out_nl();
}

static void interrupts(void) {
  do_sc();
  show("sc", (unsigned)do_sc);
  do_illegal();
  show("illegal", (unsigned)illegal_at);
  do_trap();
  show("trap", (unsigned)trap_at);
  do_user_priv();
  show("privileged", (unsigned)user_fault);
  out_field("msr-after", mfmsr());
  out_nl();

  MTSPR(SPR_DEC, 2000u);
  mtmsr(mfmsr() | MSR_EE);
  for (unsigned spin = 0; !decrementers && spin < 10000000u; ++spin)
    __asm__ volatile("" ::: "memory");
  mtmsr(mfmsr() & ~MSR_EE);
  out_str("decrementer: ");
  out_field("taken", decrementers);
  out_field("vector", last.vector);
  out_field("srr1", last.srr1);
  out_nl();
}

/* The hashed page table: 64 KiB at 0x00200000, segment 8 with VSID
 * 0x123, keys 0. */
#define HTAB 0x00200000u
#define VSID 0x123u
#define SEGMENT 8u

static volatile unsigned *pteg(unsigned hash) {
  return (volatile unsigned *)(HTAB | ((hash & 0x3ffu) << 6));
}

/* Enters the page of ea at the first free entry of its primary or, with
 * secondary set, its secondary group; returns the entry. */
static volatile unsigned *map(unsigned ea, unsigned pa, unsigned pp,
                              int secondary) {
  unsigned page = (ea >> 12) & 0xffffu;
  unsigned hash = (VSID & 0x7ffffu) ^ page;
  volatile unsigned *group = pteg(secondary ? ~hash : hash);
  unsigned k = 0;
  while (k < 8 && (group[2 * k] & 0x80000000u))
    ++k;
  volatile unsigned *pte = group + 2 * k;
  pte[1] = (pa & 0xfffff000u) | pp;
  pte[0] = 0x80000000u | (VSID << 7) | (secondary ? 0x40u : 0) |
           ((ea >> 22) & 0x3fu);
  return pte;
}

static void set_bats(void) {
  /* IBAT0 and DBAT0: 256 MiB at 0, one to one, read-write, both states;
   * the other pairs off. */
  __asm__ volatile("li %%r0, 0\n"
                   "mtspr 530, %%r0; mtspr 532, %%r0; mtspr 534, %%r0\n"
                   "mtspr 538, %%r0; mtspr 540, %%r0; mtspr 542, %%r0\n"
                   "mtspr 529, %1; mtspr 528, %0\n"
                   "mtspr 537, %1; mtspr 536, %0\n"
                   "isync" ::"r"(0x00001fffu),
                   "r"(0x00000002u)
                   : "r0", "memory");
}

static void translation(void) {
  for (unsigned a = HTAB; a < HTAB + 0x10000u; a += 4)
    *(volatile unsigned *)a = 0;
  *(volatile unsigned *)0x00300000u = 0;
  *(volatile unsigned *)0x00301000u = 0xcafe0001u;
  *(volatile unsigned *)0x00303000u = 0x0badf00du;
  volatile unsigned *primary = map(0x80000000u, 0x00300000u, 2, 0);
  volatile unsigned *secondary = map(0x80001000u, 0x00301000u, 2, 1);
  volatile unsigned *readonly = map(0x80003000u, 0x00303000u, 3, 0);
  MTSPR(SPR_SDR1, HTAB);
  __asm__ volatile("mtsr 8, %0; isync" ::"r"(VSID) : "memory");
  for (unsigned ea = 0x80000000u; ea < 0x80004000u; ea += 0x1000)
    __asm__ volatile("tlbie %0; sync" ::"r"(ea) : "memory");
  set_bats();
  mtmsr(mfmsr() | MSR_IR | MSR_DR);
  out_field("msr", mfmsr());
  out_nl();

  *(volatile unsigned *)0x80000000u = 0x12345678u;
  out_str("primary: ");
  out_field("ram", *(volatile unsigned *)0x00300000u);
  out_field("rc", primary[1] & 0x180u);
  out_nl();
  unsigned v = *(volatile unsigned *)0x80001000u;
  out_str("secondary: ");
  out_field("value", v);
  out_field("rc", secondary[1] & 0x180u);
  out_nl();

  taken = 0;
  v = *(volatile unsigned *)0x80002000u;
  show_dsi("unmapped");
  v = *(volatile unsigned *)0x80003000u;
  *(volatile unsigned *)0x80003000u = 0x11111111u;
  show_dsi("read-only");
  out_str("read-only: ");
  out_field("value", v);
  out_field("ram", *(volatile unsigned *)0x00303000u);
  out_field("rc", readonly[1] & 0x180u);
  out_field("taken", taken);
  out_nl();

  mtmsr(mfmsr() & ~(MSR_IR | MSR_DR));
}

int main(void) {
  static const unsigned vectors[] = {0x300, 0x400, 0x700, 0x800, 0x900, 0xC00};
  for (unsigned i = 0; i < sizeof vectors / sizeof vectors[0]; ++i)
    install_vector(vectors[i]);
  out_str("ppc750 interrupts and translation\n");
  out_field("msr", mfmsr());
  out_nl();
  interrupts();
  translation();
  out_str("done\n");
  return 0;
}

/* TLB0 and TLB1 set up with tlbwe as an operating system would: 4 KiB
 * TLB0 entries in several sets and two ways of one set, TLB1 entries of
 * every size from 4 KiB to 256 MiB (each read at a word inside and
 * refused one byte past its end), an entry of TID 5 that only PID 5
 * reaches, supervisor-only data and code pages refused in user state,
 * entries read back with tlbre and found with tlbsx, and tlbivax of one
 * TLB0 and one TLB1 entry. tlbsx runs with the PIDs, MAS6 and the MSR 0;
 * tlbivax of a TLB1 entry sets EA bit 28 (the TLB1 select of the e500)
 * and names an address of the page. */
#include "mmu.h"

#define TLB0_BASE 0x50000000u
#define OTHER_BASE 0xb0000000u
#define PID_PAGE (OTHER_BASE + 0x0000)
#define SUPER_DATA (OTHER_BASE + 0x1000)
#define SUPER_CODE (OTHER_BASE + 0x2000)
#define USER_CODE (OTHER_BASE + 0x3000)

static unsigned pages[6][1024] __attribute__((aligned(4096)));
static unsigned code[1024] __attribute__((aligned(4096)));
static unsigned target __attribute__((aligned(16)));

static const struct {
  unsigned set, way, page;
} tlb0[] = {{0x01, 0, 0}, {0x02, 1, 1}, {0x45, 0, 2}, {0x45, 3, 3},
            {0x7f, 2, 4}};

/* The virtual address of TLB0 test entry i: its set, and 0x01000000 more
 * for a second entry in the same set. */
static unsigned tlb0_ea(unsigned i) {
  return TLB0_BASE + (tlb0[i].set << 12) + (i == 3 ? 0x01000000u : 0);
}

static const struct {
  unsigned tsize, base;
} tlb1[] = {{1, 0x80000000u}, {2, 0x80100000u}, {3, 0x80200000u},
            {4, 0x80400000u}, {5, 0x80800000u}, {6, 0x81000000u},
            {7, 0x82000000u}, {8, 0x84000000u}, {9, 0x90000000u}};

static unsigned size_of(unsigned tsize) { return 0x400u << (2 * tsize); }

static void show_tlb0(void) {
  unsigned i;
  out_str("tlb0\n");
  for (i = 0; i < sizeof tlb0 / sizeof tlb0[0]; ++i) {
    unsigned *page = pages[tlb0[i].page];
    page[0] = 0x1000u + i;
    page[5] = 0x2000u + i;
    tlb_write(MAS0_TLB0(tlb0[i].way), MAS1_V | MAS1_TSIZE(1), tlb0_ea(i),
              (unsigned)page | MAS3_ALL);
  }
  for (i = 0; i < sizeof tlb0 / sizeof tlb0[0]; ++i) {
    unsigned ea = tlb0_ea(i), before;
    out_str("set ");
    out_hex(tlb0[i].set);
    out_str(" way ");
    out_dec((int)tlb0[i].way);
    out_char(' ');
    out_field("word0", load(ea));
    out_field("word5", load(ea + 20));
    out_nl();
    before = count;
    *(volatile unsigned *)(ea + 8) = 0xabc0u + i;
    show_fault("  store", before);
    out_field("  stored", pages[tlb0[i].page][2]);
    out_nl();
    tlb_read(MAS0_TLB0(tlb0[i].way), ea);
    show_mas("  tlbre", (unsigned)pages[tlb0[i].page]);
    tlb_search(ea + 0x124);
    show_mas("  tlbsx", (unsigned)pages[tlb0[i].page]);
  }
}

static void show_tlb1(void) {
  unsigned i, pa = (unsigned)&target;
  out_str("tlb1\n");
  target = 0x7a7a7a7au;
  for (i = 0; i < sizeof tlb1 / sizeof tlb1[0]; ++i) {
    unsigned size = size_of(tlb1[i].tsize), base = pa & ~(size - 1);
    unsigned ea = tlb1[i].base + (pa - base), before;
    tlb_write(MAS0_TLB1(6 + i), MAS1_V | MAS1_TSIZE(tlb1[i].tsize),
              tlb1[i].base, base | MAS3_ALL);
    out_str("size ");
    out_hex(size);
    out_char(' ');
    out_field("word", load(ea));
    out_nl();
    before = count;
    (void)load(tlb1[i].base + size);
    show_fault("  past the end", before);
    tlb_search(tlb1[i].base + size / 2);
    show_mas("  tlbsx", base);
    tlb_read(MAS0_TLB1(6 + i), 0);
    show_mas("  tlbre", base);
  }
}

static void show_pid(void) {
  unsigned before, page = (unsigned)pages[5];
  out_str("pid\n");
  pages[5][0] = 0x5555aaaau;
  tlb_write(MAS0_TLB1(15), MAS1_V | MAS1_TID(5) | MAS1_TSIZE(1), PID_PAGE,
            page | MAS3_ALL);
  before = count;
  (void)load(PID_PAGE);
  show_fault("tid 5 under pid 0", before);
  set_pid(5);
  out_field("tid 5 under pid 5", load(PID_PAGE));
  out_field("tid 0 under pid 5", load(tlb0_ea(0)));
  out_nl();
  set_pid(0);
  tlb_invalidate(PID_PAGE | 8);
  set_pid(5);
  before = count;
  (void)load(PID_PAGE);
  show_fault("after tlbivax", before);
  set_pid(0);
}

static void show_user(void) {
  unsigned before, r;
  out_str("user\n");
  pages[5][1] = 0x0badcafeu;
  tlb_write(MAS0_TLB1(13), MAS1_V | MAS1_TSIZE(1), SUPER_DATA,
            (unsigned)pages[5] | MAS3_SR | MAS3_SW);
  out_field("supervisor read", load(SUPER_DATA + 4));
  out_nl();
  before = count;
  (void)user_call((unsigned)user_load, SUPER_DATA + 4);
  show_fault("user load", before);
  before = count;
  (void)user_call((unsigned)user_store, SUPER_DATA + 8);
  show_fault("user store", before);
  out_field("unchanged", pages[5][2]);
  out_nl();
  /* User read alone: loads work, stores do not. */
  tlb_write(MAS0_TLB1(13), MAS1_V | MAS1_TSIZE(1), SUPER_DATA,
            (unsigned)pages[5] | MAS3_SR | MAS3_SW | MAS3_UR);
  before = count;
  r = user_call((unsigned)user_load, SUPER_DATA + 4);
  show_fault("user load with UR", before);
  out_field("value", r);
  out_nl();

  /* li r3, 7; blr, mapped twice: supervisor-only and user execute. */
  code[0] = 0x38600007u;
  code[1] = 0x4e800020u;
  __asm__ volatile("dcbst 0, %0\n\tsync\n\ticbi 0, %0\n\tsync\n\tisync"
                   :
                   : "r"(code)
                   : "memory");
  tlb_write(MAS0_TLB1(12), MAS1_V | MAS1_TSIZE(1), SUPER_CODE,
            (unsigned)code | MAS3_SX | MAS3_SR);
  tlb_write(MAS0_TLB1(11), MAS1_V | MAS1_TSIZE(1), USER_CODE,
            (unsigned)code | MAS3_UX | MAS3_SX | MAS3_SR);
  out_field("supervisor call", ((unsigned (*)(void))SUPER_CODE)());
  out_nl();
  before = count;
  r = user_call(SUPER_CODE, 0);
  show_fault("user call of supervisor code", before);
  before = count;
  r = user_call(USER_CODE, 0);
  show_fault("user call of user code", before);
  out_field("result", r);
  out_nl();
}

static void show_invalidate(void) {
  unsigned before;
  out_str("tlbivax\n");
  /* One TLB0 entry: the other way of the same set stays. */
  tlb_invalidate(tlb0_ea(2) + 0x10);
  before = count;
  (void)load(tlb0_ea(2));
  show_fault("invalidated way", before);
  out_field("other way", load(tlb0_ea(3)));
  out_nl();
  tlb_search(tlb0_ea(2));
  out_field("tlbsx of it v", MFSPR(SPR_MAS1) >> 31);
  out_nl();
  /* One TLB1 entry, named by an address inside its 16 KiB. */
  tlb_invalidate((tlb1[1].base + 0x2000) | 8);
  before = count;
  (void)load(tlb1[1].base);
  show_fault("invalidated 16k", before);
  out_field("64k stays", load(tlb1[2].base + ((unsigned)&target & 0xffffu)));
  out_nl();
}

int main(void) {
  out_str("mmu\n");
  __asm__ volatile("mtmsr %0\n\tisync" : : "r"(0));
  MTSPR(SPR_ESR, 0);
  set_pid(0);
  show_tlb0();
  show_tlb1();
  show_pid();
  show_user();
  show_invalidate();
  out_str("mmu done\n");
  return 0;
}

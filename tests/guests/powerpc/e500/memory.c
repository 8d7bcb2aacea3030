/* Loads and stores: every width with its zero-extending, algebraic,
 * byte-reversed, indexed and update forms, misaligned and page-crossing
 * accesses, the multiple-word forms, dcbz and the reservation pair. The
 * string forms are left out: QEMU takes them as illegal. */
#include "out.h"

/* Two whole pages, so that area + 4096 is a page boundary and the offsets used below have known
   alignment. Each test works at its own offset and leaves the bytes of the others alone. */
static unsigned char area[8192] __attribute__((aligned(4096)));

/* Neighbouring bytes differ by 7 and the pattern repeats every 256 bytes, so a load from a wrong
   address or in a wrong byte order shows in its value. Offset 16 holds 0xf1, offset 17 holds 0xf8. */
static void fill(void) {
  for (unsigned i = 0; i < sizeof area; i++)
    area[i] = (unsigned char)(i * 7 + 0x81);
}

static void dump(const char *name, const unsigned char *p, unsigned n) {
  out_str(name);
  for (unsigned i = 0; i < n; i++) {
    out_char(' ');
    out_char("0123456789abcdef"[p[i] >> 4]);
    out_char("0123456789abcdef"[p[i] & 15]);
  }
  out_nl();
}

/* p points at the bytes f1 f8 ff 06 0d 14 1b 22. The base operands use constraint b throughout,
   since r0 as a base would read as zero. */
static void loads(void) {
  unsigned char *p = area + 16;
  unsigned v;
  __asm__ volatile("lbz %0, 1(%1)" : "=r"(v) : "b"(p) : "memory");
  out_line("lbz", v);
  __asm__ volatile("lhz %0, 2(%1)" : "=r"(v) : "b"(p) : "memory");
  out_line("lhz", v);
  /* The halfword 0xff06 is negative and loads as 0xffffff06; the lha at offset 6 reads 0x1b22,
     whose sign bit is clear. */
  __asm__ volatile("lha %0, 2(%1)" : "=r"(v) : "b"(p) : "memory");
  out_line("lha", v);
  __asm__ volatile("lha %0, 6(%1)" : "=r"(v) : "b"(p) : "memory");
  out_line("lha+", v);
  __asm__ volatile("lwz %0, 4(%1)" : "=r"(v) : "b"(p) : "memory");
  out_line("lwz", v);
  __asm__ volatile("lbzx %0, %1, %2" : "=r"(v) : "b"(p), "r"(3) : "memory");
  out_line("lbzx", v);
  __asm__ volatile("lhzx %0, %1, %2" : "=r"(v) : "b"(p), "r"(10) : "memory");
  out_line("lhzx", v);
  __asm__ volatile("lhax %0, %1, %2" : "=r"(v) : "b"(p), "r"(12) : "memory");
  out_line("lhax", v);
  __asm__ volatile("lwzx %0, %1, %2" : "=r"(v) : "b"(p), "r"(8) : "memory");
  out_line("lwzx", v);
  /* The bytes ff 06 arrive swapped as 0x000006ff, and lwbrx turns 0d 14 1b 22 into 0x221b140d. */
  __asm__ volatile("lhbrx %0, %1, %2" : "=r"(v) : "b"(p), "r"(2) : "memory");
  out_line("lhbrx", v);
  __asm__ volatile("lwbrx %0, %1, %2" : "=r"(v) : "b"(p), "r"(4) : "memory");
  out_line("lwbrx", v);
}

/* Each access starts from the address the previous one wrote back, so one wrong update shifts all
   that follow. From offset 64 the loads go to 69, 67, 70, 78, 66, 67, 69 and 71. */
static void updates(void) {
  unsigned char *p = area + 64, *q;
  unsigned v;
  q = p;
  __asm__ volatile("lbzu %0, 5(%1)" : "=r"(v), "+b"(q) : : "memory");
  out_line("lbzu", v);
  out_line("lbzu ea", (unsigned)(q - area));
  __asm__ volatile("lhzu %0, -2(%1)" : "=r"(v), "+b"(q) : : "memory");
  out_line("lhzu", v);
  __asm__ volatile("lhau %0, 3(%1)" : "=r"(v), "+b"(q) : : "memory");
  out_line("lhau", v);
  __asm__ volatile("lwzu %0, 8(%1)" : "=r"(v), "+b"(q) : : "memory");
  out_line("lwzu", v);
  __asm__ volatile("lwzux %0, %1, %2" : "=r"(v), "+b"(q) : "r"(-12) : "memory");
  out_line("lwzux", v);
  __asm__ volatile("lbzux %0, %1, %2" : "=r"(v), "+b"(q) : "r"(1) : "memory");
  out_line("lbzux", v);
  __asm__ volatile("lhzux %0, %1, %2" : "=r"(v), "+b"(q) : "r"(2) : "memory");
  out_line("lhzux", v);
  __asm__ volatile("lhaux %0, %1, %2" : "=r"(v), "+b"(q) : "r"(2) : "memory");
  out_line("lhaux", v);
  out_line("update ea", (unsigned)(q - area));
  /* The stores restart at offset 64 and go to 67, 68, 70, 75, 72 and 78. The sthux steps back by 3
     and overwrites the low half of the word that stwu left at 70. */
  q = p;
  __asm__ volatile("stbu %1, 3(%0)" : "+b"(q) : "r"(0x11) : "memory");
  __asm__ volatile("sthu %1, 1(%0)" : "+b"(q) : "r"(0x2233) : "memory");
  __asm__ volatile("stwu %1, 2(%0)" : "+b"(q) : "r"(0x44556677) : "memory");
  __asm__ volatile("stbux %1, %0, %2" : "+b"(q) : "r"(0x88), "r"(5) : "memory");
  __asm__ volatile("sthux %1, %0, %2" : "+b"(q) : "r"(0x99aa), "r"(-3)
                   : "memory");
  __asm__ volatile("stwux %1, %0, %2" : "+b"(q) : "r"(0xbbccddee), "r"(6)
                   : "memory");
  out_line("store update ea", (unsigned)(q - area));
  dump("store updates", p, 20);
}

/* Bytes 1, 9, 18 and 19 of the dump are not written and keep their fill values, which shows a
   store that is too wide. The byte-reversed stores leave 34 12 at offset 16 and 78 56 34 12 at
   offset 20. */
static void stores(void) {
  unsigned char *p = area + 128;
  __asm__ volatile("stb %0, 0(%1)" : : "r"(0x12345678), "b"(p) : "memory");
  __asm__ volatile("sth %0, 2(%1)" : : "r"(0x12345678), "b"(p) : "memory");
  __asm__ volatile("stw %0, 4(%1)" : : "r"(0x9abcdef0), "b"(p) : "memory");
  __asm__ volatile("stbx %0, %1, %2" : : "r"(0xa5), "b"(p), "r"(8) : "memory");
  __asm__ volatile("sthx %0, %1, %2" : : "r"(0xb6c7), "b"(p), "r"(10)
                   : "memory");
  __asm__ volatile("stwx %0, %1, %2" : : "r"(0xd8e9fa0b), "b"(p), "r"(12)
                   : "memory");
  __asm__ volatile("sthbrx %0, %1, %2" : : "r"(0x1234), "b"(p), "r"(16)
                   : "memory");
  __asm__ volatile("stwbrx %0, %1, %2" : : "r"(0x12345678), "b"(p), "r"(20)
                   : "memory");
  dump("stores", p, 24);
}

/* Misaligned integer accesses complete, also across a page boundary. */
static void misaligned(void) {
  unsigned v;
  unsigned char *p = area + 200;
  __asm__ volatile("lwz %0, 1(%1)" : "=r"(v) : "b"(p) : "memory");
  out_line("lwz +1", v);
  __asm__ volatile("lhz %0, 3(%1)" : "=r"(v) : "b"(p) : "memory");
  out_line("lhz +3", v);
  __asm__ volatile("stw %0, 3(%1)" : : "r"(0xcafef00d), "b"(p) : "memory");
  dump("stw +3", p, 8);
  /* The load takes two bytes from each page and reads 0x737a8188. */
  p = area + 4096 - 2;
  __asm__ volatile("lwz %0, 0(%1)" : "=r"(v) : "b"(p) : "memory");
  out_line("lwz across pages", v);
  __asm__ volatile("stw %0, -1(%1)" : : "r"(0x01020304), "b"(p) : "memory");
  dump("stw across pages", p - 2, 6);
  /* This reads back the last two bytes of the store above and two fill bytes, 03 04 88 8f, so it
     must come after that store; the result is 0x8f880403. */
  __asm__ volatile("lwbrx %0, 0, %1" : "=r"(v) : "b"(p + 1) : "memory");
  out_line("lwbrx across pages", v);
}

/* lmw and stmw on aligned addresses, r29 to r31. */
static void multiple(void) {
  unsigned *w = (unsigned *)(area + 256);
  unsigned a, b, c;
  /* The clobbers keep the inputs out of r29 to r31, so no mr overwrites a value still to be read.
     The registers are zeroed before lmw, which starts at r30 and the second word: r29 must stay 0
     while r30 and r31 get their values back. */
  __asm__ volatile("mr 29, %3\n\tmr 30, %4\n\tmr 31, %5\n\tstmw 29, 0(%6)\n\t"
                   "li 29, 0\n\tli 30, 0\n\tli 31, 0\n\tlmw 30, 4(%6)\n\t"
                   "mr %0, 29\n\tmr %1, 30\n\tmr %2, 31"
                   : "=r"(a), "=r"(b), "=r"(c)
                   : "r"(0x10203040), "r"(0x50607080), "r"(0x90a0b0c0), "b"(w)
                   : "r29", "r30", "r31", "memory");
  dump("stmw", (unsigned char *)w, 12);
  out_line("lmw r29", a);
  out_line("lmw r30", b);
  out_line("lmw r31", c);
}

/* dcbz clears the 32-byte line that holds the address. */
static void zero(void) {
  unsigned char *p = area + 512;
  /* The address is offset 549, in the middle of the line from 544 to 575. The dump starts at 540
     and so shows four untouched bytes on each side of the 32 zeros. */
  __asm__ volatile("dcbz %0, %1" : : "b"(p), "r"(37) : "memory");
  dump("dcbz", p + 28, 40);
}

/* A reservation stores once; a stwcx. to another address fails and drops
 * it; CR0 takes SO from XER. */
static void reservation(void) {
  unsigned *w = (unsigned *)(area + 1024);
  unsigned v, cr1, cr2, cr3, cr4;
  w[0] = 41;
  w[1] = 17;
  /* The first stwcx. stores 42 and uses up the reservation, so the second fails. The third names w
     + 4 after a new lwarx, and the fourth returns to w to show that the reservation is gone. mfcr
     follows each one because the next overwrites CR0. */
  __asm__ volatile("lwarx %0, 0, %5\n\taddi %0, %0, 1\n\tstwcx. %0, 0, %5\n\t"
                   "mfcr %1\n\tstwcx. %0, 0, %5\n\tmfcr %2\n\t"
                   "lwarx %0, 0, %5\n\tstwcx. %0, %6, %5\n\tmfcr %3\n\t"
                   "stwcx. %0, 0, %5\n\tmfcr %4"
                   : "=&r"(v), "=&r"(cr1), "=&r"(cr2), "=&r"(cr3), "=&r"(cr4)
                   : "b"(w), "b"(4)
                   : "cr0", "memory");
  out_line("lwarx", v);
  /* mfcr returns all eight fields; the mask keeps CR0, where success is the EQ bit, 0x20000000. */
  out_line("stwcx. reserved cr", cr1 & 0xf0000000u);
  out_line("stwcx. again cr", cr2 & 0xf0000000u);
  out_line("stwcx. elsewhere cr", cr3 & 0xf0000000u);
  out_line("stwcx. after that cr", cr4 & 0xf0000000u);
  out_line("stored", w[0]);
  /* Still 17 if the stwcx. to this word stored nothing; a store would have left 42. */
  out_line("next word", w[1]);
  /* With SO set, a successful stwcx. gives 0x30000000, EQ and SO together. XER is zeroed
     afterwards so that SO does not reach later code. */
  __asm__ volatile("mtxer %3\n\tlwarx %0, 0, %2\n\tstwcx. %0, 0, %2\n\t"
                   "mfcr %1\n\tmtxer %4"
                   : "=&r"(v), "=&r"(cr1)
                   : "b"(w), "r"(0x80000000u), "r"(0)
                   : "cr0", "xer", "memory");
  out_line("stwcx. with so cr", cr1 & 0xf0000000u);
}

int main(void) {
  out_str("memory\n");
  /* Must run before the tests, as the loads and the untouched bytes in the dumps show this
     pattern. */
  fill();
  loads();
  updates();
  stores();
  misaligned();
  multiple();
  zero();
  reservation();
  out_str("memory done\n");
  return 0;
}

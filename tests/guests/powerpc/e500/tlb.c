/* A TLB1 entry written with tlbwe: a 4 KiB page at virtual 0x40000000
 * onto a buffer in RAM, read back with tlbre and found with tlbsx; stores
 * through the page land in the buffer; an entry without write permission
 * turns a store into a data storage interrupt, and invalidating the entry
 * a load into a data TLB error. */
#include "out.h"
#include "spr.h"

/* TLB1 entry 5 (entry 0 may hold the boot mapping of low memory). */
#define MAS0_TLB1_ENTRY5 0x10050000u
#define MAS1_VALID 0x80000000u
#define MAS1_TSIZE_4K 0x00000100u
#define VIRT 0x40000000u
/* Supervisor and user read and write; supervisor read alone. */
#define MAS3_RW 0x0000000fu
#define MAS3_SR 0x00000001u

static volatile unsigned vector, dear, esr, count;

void on_interrupt(unsigned n) {
  vector = n;
  dear = MFSPR(SPR_DEAR);
  esr = MFSPR(SPR_ESR);
  count++;
  MTSPR(SPR_SRR0, MFSPR(SPR_SRR0) + 4);
}

static unsigned char page[4096] __attribute__((aligned(4096)));

static void write_entry(unsigned mas1, unsigned mas2, unsigned mas3) {
  MTSPR(SPR_MAS0, MAS0_TLB1_ENTRY5);
  MTSPR(SPR_MAS1, mas1);
  MTSPR(SPR_MAS2, mas2);
  MTSPR(SPR_MAS3, mas3);
  MTSPR(SPR_MAS7, 0);
  __asm__ volatile("isync\n\ttlbwe\n\tisync" : : : "memory");
}

static void show_mas(const char *name) {
  out_str(name);
  out_char(' ');
  out_field("mas1", MFSPR(SPR_MAS1));
  out_field("mas2", MFSPR(SPR_MAS2));
  out_field("mas3", MFSPR(SPR_MAS3) & ~0xfffff000u);
  out_field("rpn ok", (MFSPR(SPR_MAS3) & 0xfffff000u) == (unsigned)page);
  out_nl();
}

static void show_fault(const char *name, unsigned before) {
  out_str(name);
  if (count == before) {
    out_str(": no interrupt\n");
    return;
  }
  out_str(": vector ");
  out_dec((int)vector);
  out_char(' ');
  out_field("dear", dear);
  out_field("esr", esr);
  out_nl();
}

int main(void) {
  volatile unsigned *virt = (volatile unsigned *)VIRT;
  volatile unsigned *phys = (volatile unsigned *)page;
  unsigned before, v;

  out_str("tlb\n");
  __asm__ volatile("mtmsr %0\n\tisync" : : "r"(0));
  phys[0] = 0x600df00du;
  phys[1] = 0x12345678u;

  write_entry(MAS1_VALID | MAS1_TSIZE_4K, VIRT, (unsigned)page | MAS3_RW);
  /* tlbre with only MAS0 set gives back the entry's words. */
  MTSPR(SPR_MAS1, 0);
  MTSPR(SPR_MAS2, 0);
  MTSPR(SPR_MAS3, 0);
  __asm__ volatile("tlbre\n\tisync");
  show_mas("tlbre");

  out_field("read through the page", virt[0]);
  out_field("second word", virt[1]);
  out_nl();
  virt[2] = 0xfeedface;
  ((volatile unsigned char *)virt)[13] = 0x5a;
  out_field("written through the page", phys[2]);
  out_field("byte", phys[3]);
  out_nl();

  /* tlbsx finds the entry by its virtual address (PID 0, AS 0); MAS0 is
   * not shown, QEMU sets its entry number. */
  MTSPR(SPR_MAS1, 0);
  MTSPR(SPR_MAS2, 0);
  MTSPR(SPR_MAS6, 0);
  __asm__ volatile("tlbsx 0, %0\n\tisync" : : "r"(VIRT + 0x123));
  show_mas("tlbsx");

  /* Read-only: the load works, the store is refused with ESR[ST]. */
  write_entry(MAS1_VALID | MAS1_TSIZE_4K, VIRT, (unsigned)page | MAS3_SR);
  before = count;
  v = virt[1];
  show_fault("load read-only", before);
  out_field("value", v);
  out_nl();
  before = count;
  virt[1] = 0xbad;
  show_fault("store read-only", before);
  out_field("unchanged", phys[1]);
  out_nl();

  /* Invalid entry: the page is gone. */
  write_entry(MAS1_TSIZE_4K, VIRT, (unsigned)page | MAS3_RW);
  before = count;
  v = virt[0];
  show_fault("load after invalidation", before);
  out_str("tlb done\n");
  return 0;
}

/* The MMU cases that QEMU models otherwise (expected/QEMU.md), worked out
 * by hand (expected/HAND.md): tlbsx with the PIDs and MSR[DS] instead of
 * MAS6, a PID change that keeps the translations already cached, a 1 KiB
 * TLB1 page, tlbivax that invalidates only the entries mapping its page,
 * IPROT or not, the victim an instruction TLB miss proposes in MAS0, and
 * the cached translations a write of a large TLB1 entry drops. */
#include "mmu.h"

#define BASE 0xb0000000u
#define PID_PAGE (BASE + 0x0000)
#define DS_PAGE (BASE + 0x1000)
#define SMALL_PAGE (BASE + 0x2000)
#define KEPT_PAGE (BASE + 0x3000)
#define OTHER_PAGE (BASE + 0x4000)
#define STALE_PAGE (BASE + 0x5000)
#define LARGE_PAGE 0xc0000000u
#define UNMAPPED 0xd0000000u

static unsigned pages[4][1024] __attribute__((aligned(4096)));

static unsigned search_with_msr(unsigned msr, unsigned ea) {
  MTSPR(SPR_MAS1, 0);
  MTSPR(SPR_MAS6, 0);
  __asm__ volatile("mtmsr %0\n\tisync\n\ttlbsx 0, %1\n\tli 0, 0\n\t"
                   "mtmsr 0\n\tisync"
                   :
                   : "r"(msr), "r"(ea)
                   : "r0", "memory");
  return MFSPR(SPR_MAS1);
}

int main(void) {
  unsigned before, i;
  out_str("mmu edges\n");
  __asm__ volatile("mtmsr %0\n\tisync" : : "r"(0));
  MTSPR(SPR_ESR, 0);
  set_pid(0);
  for (i = 0; i < 4; ++i) {
    pages[i][0] = 0x11110000u * (i + 1);
    pages[i][256] = 0x0404u * (i + 1);
  }

  /* tlbsx searches under the PIDs, MAS6[SPID] 0. */
  tlb_write(MAS0_TLB1(15), MAS1_V | MAS1_TID(5) | MAS1_TSIZE(1), PID_PAGE,
            (unsigned)pages[0] | MAS3_ALL);
  tlb_search(PID_PAGE);
  out_field("tlbsx tid 5 under pid 0 mas1", MFSPR(SPR_MAS1));
  out_nl();
  set_pid(5);
  tlb_search(PID_PAGE);
  out_field("tlbsx tid 5 under pid 5 mas1", MFSPR(SPR_MAS1));
  out_nl();
  /* Cached under PID 5, still translated under PID 0. */
  out_field("load under pid 5", load(PID_PAGE));
  set_pid(0);
  out_field("cached under pid 0", load(PID_PAGE));
  out_nl();

  /* An entry of address space 1 is found after the instruction side
   * missed, while MSR[DS] is 1. */
  tlb_write(MAS0_TLB1(14), MAS1_V | 0x1000u | MAS1_TSIZE(1), DS_PAGE,
            (unsigned)pages[1] | MAS3_ALL);
  out_field("tlbsx ts 1 with ds 0 mas1", search_with_msr(0, DS_PAGE));
  out_field("with ds 1 mas1", search_with_msr(0x10, DS_PAGE));
  out_nl();

  /* 1 KiB: the second KiB misses until the first has cached the 4 KiB
   * page that holds both. */
  tlb_write(MAS0_TLB1(13), MAS1_V | MAS1_TSIZE(0), SMALL_PAGE,
            (unsigned)pages[2] | MAS3_ALL);
  before = count;
  (void)load(SMALL_PAGE + 0x400);
  show_fault("1k: second kib first", before);
  out_field("first kib", load(SMALL_PAGE));
  out_field("second kib then", load(SMALL_PAGE + 0x400));
  out_nl();

  /* tlbivax of "all" (EA bits 29 and 28): only the entry mapping the
   * page goes, IPROT or not; IPROT stays in the entry. */
  tlb_write(MAS0_TLB1(12), MAS1_V | MAS1_IPROT | MAS1_TSIZE(1), KEPT_PAGE,
            (unsigned)pages[3] | MAS3_ALL);
  tlb_write(MAS0_TLB1(11), MAS1_V | MAS1_TSIZE(1), OTHER_PAGE,
            (unsigned)pages[3] | MAS3_ALL);
  out_field("iprot page", load(KEPT_PAGE));
  out_nl();
  tlb_invalidate(KEPT_PAGE | 0xc);
  before = count;
  (void)load(KEPT_PAGE);
  show_fault("iprot after tlbivax", before);
  out_field("other page", load(OTHER_PAGE));
  out_nl();
  tlb_read(MAS0_TLB1(12), 0);
  out_field("iprot entry mas1", MFSPR(SPR_MAS1));
  out_nl();

  /* An instruction TLB miss proposes ESEL = the next victim that the last
   * TLB0 write set, NV = the way after it. */
  MTSPR(SPR_MAS4, 0);
  tlb_write(MAS0_TLB0(1) | 2, MAS1_V | MAS1_TSIZE(1), STALE_PAGE,
            (unsigned)pages[1] | MAS3_ALL);
  MTSPR(SPR_MAS0, 0xffffffffu);
  before = count;
  (void)super_call(UNMAPPED);
  show_fault("fetch unmapped", before);
  out_field("mas0", MFSPR(SPR_MAS0));
  out_nl();

  /* TLB1 entry 10 maps STALE_PAGE after the TLB0 entry above is gone; a
   * TLB0 entry written over it later is not seen while the page stays
   * cached, until a write of a valid 4 MiB entry drops every cached
   * translation. */
  tlb_invalidate(STALE_PAGE);
  tlb_write(MAS0_TLB1(10), MAS1_V | MAS1_TSIZE(1), STALE_PAGE,
            (unsigned)pages[2] | MAS3_ALL);
  tlb_write(MAS0_TLB1(9), MAS1_V | MAS1_TSIZE(6), LARGE_PAGE, MAS3_ALL);
  out_field("through tlb1", load(STALE_PAGE));
  tlb_write(MAS0_TLB0(0), MAS1_V | MAS1_TSIZE(1), STALE_PAGE,
            (unsigned)pages[0] | MAS3_ALL);
  out_field("after a tlb0 write", load(STALE_PAGE));
  tlb_write(MAS0_TLB1(9), MAS1_V | MAS1_TSIZE(6), LARGE_PAGE, MAS3_ALL);
  out_field("after the 4m write", load(STALE_PAGE));
  out_nl();
  out_str("mmu edges done\n");
  return 0;
}

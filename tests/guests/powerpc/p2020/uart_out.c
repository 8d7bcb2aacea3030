/* Text output of the P2020 guests: out_char of out.h, printing on the
 * first DUART channel instead of filling outbuf (out_format.c formats).
 *
 * The e500 guests expect only low memory to be mapped, as QEMU's loader
 * leaves it; the board's boot translation maps all 4 GiB. Before main runs,
 * TLB1 entry 0 therefore becomes the 64 MiB 1:1 mapping of low memory that
 * the code runs in (the same translation for every address it uses), and
 * TLB1 entry 1 maps the CCSR block (1 MiB) at virtual
 * 0xE0000000, cache-inhibited and guarded, to physical CCSR_HI:0xE0000000:
 * CCSR_HI is 0 on the simulated board (run with -D ccsr=0xE0000000) and
 * 0xF on QEMU's ppce500, whose CCSR lies at 0xF_E000_0000. After main the
 * guest waits for the transmitter to drain and writes 2 to the global
 * utilities' RSTCR, which ends QEMU and resets nothing on the board; the
 * start code then idles in its branch to itself. */
#include "out.h"
#include "p2020.h"

#ifndef CCSR_HI
#define CCSR_HI 0
#endif

char outbuf[OUTBUF_SIZE];

static void write_tlb1(unsigned mas0, unsigned mas1, unsigned mas2,
                       unsigned mas3, unsigned mas7) {
  __asm__ volatile("mtspr 624, %0\n\t"
                   "mtspr 625, %1\n\t"
                   "mtspr 626, %2\n\t"
                   "mtspr 627, %3\n\t"
                   "mtspr 944, %4\n\t"
                   "isync\n\t"
                   "tlbwe\n\t"
                   "isync"
                   :
                   : "r"(mas0), "r"(mas1), "r"(mas2), "r"(mas3), "r"(mas7)
                   : "memory");
}

void p2020_map_memory(void) {
  /* Entry 0: valid, protected, 64 MiB at 0, all permissions. */
  write_tlb1(0x10000000u, 0xC0000800u, 0, 0x3Fu, 0);
  /* Entry 1: valid, protected, 1 MiB, cache-inhibited and guarded,
   * read and write. */
  write_tlb1(0x10010000u, 0xC0000500u, CCSR_VA | 0x0Au, CCSR_VA | 0x0Fu,
             (unsigned)CCSR_HI);
}

void out_char(char c) {
  while (!(reg8(DUART0 + 5) & 0x20))
    ;
  reg8(DUART0) = (unsigned char)c;
}

int __real_main(void);

int __wrap_main(void) {
  p2020_map_memory();
  int result = __real_main();
  while (!(reg8(DUART0 + 5) & 0x40))
    ;
  reg32(GUTS + 0xB0) = 2; /* RSTCR */
  return result;
}

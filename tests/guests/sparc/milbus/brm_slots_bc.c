/* Board a of bench/milbus_pair_brm.py: unless the word at 0x40100000 is 0, a
 * command-block chain that sends 32 words to subaddress 1 of terminal 5 in
 * every minor frame (1000 counts of the minor frame timer, 1 ms at the
 * 1 MHz the benchmark sets) and branches back, for ever; then the
 * processor spins. */
#include "brm.h"

int main(void) {
  unsigned irq;
  brmRegs = brmFind(&irq);
  if (!brmRegs) {
    uartPuts("brm_slots_bc: no B1553BRM\n");
    return 1;
  }
  if (*(volatile unsigned *)0x40100000u) {
    brmRegs[AmbaAhbPageAddress] = CORE_PAGE;
    for (unsigned i = 0; i < 32; ++i)
      CORE[0x400 + i] = 0x3000 + i;
    volatile unsigned short *b = CORE + 0x100;
    b[0] = 0xE000; /* minor frame */
    b[7] = 1000;
    b[8] = 0x8000; /* transfer, then branch to the minor frame */
    b[9] = 0x2820; /* terminal 5, receive, subaddress 1, 32 words */
    b[11] = 0x400;
    b[14] = 0x100;
    for (volatile unsigned spin = 0; spin < 2000; ++spin)
      ;
    brmRegs[BrmOperationAndStatus] = 0x0000;
    brmRegs[BrmCommandBlockPointer] = 0x100;
    brmRegs[BrmControl] = 0x8000;
  }
  for (volatile unsigned spin = 0;; ++spin)
    ;
}

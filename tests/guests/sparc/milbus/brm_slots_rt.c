/* Board b of bench/milbus_pair_brm.py: terminal 5 takes every message to
 * subaddress 1 into a ring of circular buffer mode 1 (0x1000 to 0x1800,
 * 34 words a message), without interrupts; then the processor spins. */
#include "brm.h"

int main(void) {
  unsigned irq;
  brmRegs = brmFind(&irq);
  if (!brmRegs) {
    uartPuts("brm_slots_rt: no B1553BRM\n");
    return 1;
  }
  brmRegs[AmbaAhbPageAddress] = CORE_PAGE;
  volatile unsigned short *d = CORE + 0x200 + 4;
  d[0] = 0;
  d[1] = 0x1000;
  d[2] = 0x1000;
  d[3] = 0x1800;
  brmRegs[BrmOperationAndStatus] = (5u << 11) | 0x0100;
  brmRegs[BrmCommandBlockPointer] = 0x200;
  brmRegs[BrmControl] = 0x1900; /* both channels, circular mode 1 */
  for (volatile unsigned spin = 0;; ++spin)
    ;
}

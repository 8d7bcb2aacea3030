/* Takes software trap 15, then 16, the first that the AT697 software-trap
 * anomaly concerns, with traps enabled; each handler goes on after its
 * trap instruction. */
#include "leon2_regs.h"
#include "leon3_uart.h"

static unsigned taken;

int leon2Trap(unsigned tt) {
  taken = tt;
  return 1;
}

int main(void) {
  leon2EnableTraps(1);
  __asm__ volatile("ta 15" ::: "memory");
  uartPuts("ta 15 took trap ");
  uartPutHex(taken);
  uartPutc('\n');
  __asm__ volatile("ta 16" ::: "memory");
  uartPuts("ta 16 took trap ");
  uartPutHex(taken);
  uartPutc('\n');
  uartFlush();
  return 0;
}

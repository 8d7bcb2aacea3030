/* Counts interrupts of GPTIMER timer 1 at the IRQMP: the timer underflows
 * every 1000 microseconds; each underflow is seen as a pending interrupt,
 * counted and cleared. Both devices are found by plug and play. */
#include "leon3_uart.h"

int main(void) {
  unsigned irq = 0;
  volatile unsigned *irqmp = apbFind(0x00D, 0);
  volatile unsigned *timer = apbFind(0x011, &irq);
  if (!irqmp || !timer) {
    uartPuts("timer: devices not found\n");
    return 1;
  }
  uartPuts("timer: irq ");
  uartPutc('0' + irq / 10);
  uartPutc('0' + irq % 10);
  uartPutc('\n');
  irqmp[3] = 0xFFFE;     /* clear all pending */
  timer[1] = 49;         /* scaler reload: 1 MHz ticks at 50 MHz */
  timer[0] = 49;
  timer[4 + 1] = 999;    /* timer 1 reload: 1000 ticks */
  timer[4 + 2] = 0xF;    /* enable, restart, load, interrupt enable */
  unsigned count = 0;
  while (count < 5) {
    if (irqmp[1] & (1u << irq)) {
      irqmp[3] = 1u << irq;
      ++count;
      uartPuts("tick ");
      uartPutc('0' + count);
      uartPutc('\n');
    }
  }
  timer[4 + 2] = 0;
  uartPuts("timer: done\n");
  return 0;
}

/* Counts interrupts of GPTIMER timer 1 at the IRQMP: the timer underflows
 * every 1000 microseconds; each underflow is seen as a pending interrupt,
 * counted and cleared. Both devices are found by plug and play. */
#include "leon3_uart.h"

#define APB_PNP 0x800FF000u
#define APB_BASE 0x80000000u

static volatile unsigned *find(unsigned device, unsigned *irq) {
  for (unsigned slot = 0; slot < 16; ++slot) {
    volatile unsigned *entry = (volatile unsigned *)(APB_PNP + slot * 8);
    unsigned id = entry[0];
    if ((id >> 24) == 0x01 && ((id >> 12) & 0xFFF) == device) {
      if (irq)
        *irq = id & 0x1F;
      return (volatile unsigned *)(APB_BASE + ((entry[1] >> 20) << 8));
    }
  }
  return 0;
}

int main(void) {
  unsigned irq = 0;
  volatile unsigned *irqmp = find(0x00D, 0);
  volatile unsigned *timer = find(0x011, &irq);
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

/* Console output of the LEON2 guests through UART 1 of the on-chip
 * registers, with the console functions of the LEON3 guests, so that their
 * sources build for the LEON2 too. UART 1 transmits on I/O pin 15, which
 * is made an output first. */
#include "leon2_regs.h"
#include "leon3_uart.h"

static int ready;

void uartPutc(char c) {
  if (!ready) {
    LEON2_REG(GPIODIR) |= 1u << 15;
    LEON2_REG(UART1CTRL) |= 3; /* receiver and transmitter on */
    ready = 1;
  }
  while (!(LEON2_REG(UART1STAT) & 4)) /* transmitter hold register empty */
    ;
  LEON2_REG(UART1DATA) = (unsigned char)c;
}

void uartPuts(const char *s) {
  while (*s)
    uartPutc(*s++);
}

void uartPutHex(unsigned v) {
  for (int shift = 28; shift >= 0; shift -= 4)
    uartPutc("0123456789abcdef"[(v >> shift) & 15]);
}

void uartFlush(void) {
  if (!ready)
    return;
  while (!(LEON2_REG(UART1STAT) & 4))
    ;
  while (!(LEON2_REG(UART1STAT) & 2)) /* transmitter shift register empty */
    ;
}

/* Unless a guest handles its traps, a trap names itself and halts. */
__attribute__((weak)) int leon2Trap(unsigned tt) {
  uartPuts("unexpected trap ");
  uartPutHex(tt);
  uartPutc('\n');
  uartFlush();
  for (;;)
    __asm__ volatile("ta 1");
}

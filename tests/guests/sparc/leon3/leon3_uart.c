/* Device discovery and console output of the LEON3 guests: devices are
 * found by walking the APB plug-and-play area (vendor Gaisler 0x01); the
 * APBUART is device 0x00C. */
#include "leon3_uart.h"

#define APB_PNP 0x800FF000u
#define APB_BASE 0x80000000u

static volatile unsigned *uart;

volatile unsigned *apbFind(unsigned device, unsigned *irq) {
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

void uartPutc(char c) {
  if (!uart) {
    uart = apbFind(0x00C, 0);
    if (!uart)
      return;
    uart[2] |= 3; /* receiver and transmitter on */
  }
  while (!(uart[1] & 4)) /* transmitter FIFO empty */
    ;
  uart[0] = (unsigned char)c;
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
  if (!uart)
    return;
  while (!(uart[1] & 4)) /* transmitter FIFO empty */
    ;
  while (!(uart[1] & 2)) /* transmitter shift register empty */
    ;
}

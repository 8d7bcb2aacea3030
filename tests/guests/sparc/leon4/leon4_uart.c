/* Console output of the LEON4 guests on the first APBUART of the GR740
 * (0xFF900000). Same interface as the LEON3 guests' UART helpers. */
#include "leon3_uart.h"

static volatile unsigned *const uart = (volatile unsigned *)0xFF900000u;
static int uartOn;

void uartPutc(char c) {
  if (!uartOn) {
    uart[2] |= 3; /* receiver and transmitter on */
    uartOn = 1;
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
  if (!uartOn)
    return;
  while (!(uart[1] & 4)) /* transmitter FIFO empty */
    ;
  while (!(uart[1] & 2)) /* transmitter shift register empty */
    ;
}

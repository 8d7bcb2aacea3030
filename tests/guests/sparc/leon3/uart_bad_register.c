/* Prints a line, reads a register the APBUART does not have, which the
 * model logs, and prints another line: the log line falls between the two
 * in time. */
#include "leon3_uart.h"

int main(void) {
  uartPuts("before the bad read\n");
  uartFlush();
  volatile unsigned *uart = apbFind(0x00C, 0);
  if (uart)
    (void)uart[8];
  uartPuts("after the bad read\n");
  uartFlush();
  return 0;
}

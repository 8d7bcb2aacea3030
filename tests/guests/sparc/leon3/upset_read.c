/* Reads the RAM word at 0x40100000, which the running script has written
 * and marked with an attribute, and prints what the read returned. The
 * read comes before any output, so that what the script logs about it
 * stands on a line of its own. */
#include "leon3_uart.h"

int main(void) {
  unsigned value = *(volatile unsigned *)0x40100000u;
  uartPuts("word ");
  uartPutHex(value);
  uartPutc('\n');
  uartFlush();
  return 0;
}

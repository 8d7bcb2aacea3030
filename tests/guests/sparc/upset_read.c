/* Reads the RAM word at 0x40100000, which the running script has written
 * and marked with an attribute, and prints what the read returned. */
#include "leon3_uart.h"

int main(void) {
  volatile unsigned *word = (volatile unsigned *)0x40100000u;
  uartPuts("word ");
  uartPutHex(*word);
  uartPutc('\n');
  uartFlush();
  return 0;
}

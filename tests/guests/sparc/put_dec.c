/* Decimal output on the LEON3 UART. */
#include "put_dec.h"
#include "leon3_uart.h"

void putDec(unsigned v) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (n)
    uartPutc(digits[--n]);
}

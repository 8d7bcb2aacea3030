/* The integer loop of the LEON2 interpreter benchmark: adds, shifts,
 * exclusive ors and a branch, about 160 million instructions, then one
 * checksum line. Built for the LEON2, the LEON3 and the ERC32 boards alike. */
#include "leon3_uart.h"

int main(void) {
  unsigned a = 1, b = 0x9e3779b9u;
  for (unsigned i = 0; i < 20000000u; ++i) {
    a += b ^ i;
    b = (b << 3) | (b >> 29);
  }
  uartPuts("intloop ");
  uartPutHex(a ^ b);
  uartPutc('\n');
  return 0;
}

/* The bundled LEON3 guest: greets, lists the primes below 100 found by a
 * sieve and prints a checksum of the primes below 10000, then returns, which
 * halts the processor. */
#include "leon3_uart.h"

#define LIMIT 10000

static unsigned char composite[LIMIT];

static void putDecimal(unsigned v) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (n)
    uartPutc(digits[--n]);
}

int main(void) {
  uartPuts("Hello from the bundled LEON3 guest\n");
  for (unsigned i = 2; i * i < LIMIT; ++i)
    if (!composite[i])
      for (unsigned j = i * i; j < LIMIT; j += i)
        composite[j] = 1;
  uartPuts("primes below 100:");
  unsigned count = 0, sum = 0;
  for (unsigned i = 2; i < LIMIT; ++i) {
    if (composite[i])
      continue;
    if (i < 100) {
      uartPutc(' ');
      putDecimal(i);
    }
    ++count;
    sum += i;
  }
  uartPuts("\nprimes below 10000: ");
  putDecimal(count);
  uartPuts(", their sum ");
  putDecimal(sum);
  uartPuts("\nGoodbye\n");
  return 0;
}

/* The shared part of the SpaceWire guests: the GRSPW2 (Gaisler device
 * 0x029) found through plug and play, link waits and the RMAP CRC-8
 * (x^8 + x^2 + x + 1, bit-reflected), computed bit by bit. */
#include "spw.h"
#include "leon3_uart.h"

volatile unsigned *spwFind(unsigned *irq) { return apbFind(0x029, irq); }

unsigned spwLinkState(volatile unsigned *spw) {
  return (spw[SPW_STATUS] >> 21) & 7;
}

int spwWaitRun(volatile unsigned *spw) {
  for (unsigned i = 0; i < 1000000; ++i)
    if (spwLinkState(spw) == 5)
      return 0;
  return 1;
}

volatile unsigned *spwChan(volatile unsigned *spw, unsigned n, unsigned r) {
  return spw + r + 8 * n;
}

unsigned char rmapCrc(const unsigned char *p, unsigned n) {
  unsigned c = 0;
  for (unsigned i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? (c >> 1) ^ 0xE0 : c >> 1;
  }
  return (unsigned char)c;
}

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

void putHex8(unsigned v) {
  const char *hex = "0123456789abcdef";
  uartPutc(hex[(v >> 4) & 15]);
  uartPutc(hex[v & 15]);
}

void putBytes(const unsigned char *p, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    if (i)
      uartPutc(' ');
    putHex8(p[i]);
  }
}

/* Node a of the routed RMAP test: brings router port 1 up against board b's
 * GRSPW2, turns on the RMAP target of AMBA port 0 (destination key 0x20,
 * default address 0xFE) and waits for board b's commands, the last of which
 * writes D0 0E D0 0E at 0x40100010; then prints the 16 bytes at 0x40100000
 * that the commands wrote, read and modified. Board b runs router_rmap. */
#include "leon3_uart.h"

#define AMBA0 ((volatile unsigned *)0x80000A00u)
#define WINDOW ((volatile unsigned *)0xFFF02000u)
#define AREA ((volatile unsigned char *)0x40100000u)
#define DONE ((volatile unsigned *)0x40100010u)

enum { Ctrl = 0, DestKey = 4 };

int main(void) {
  uartPuts("router_rmap_target: RMAP target on AMBA port 0\n");
  for (unsigned i = 0; i < 8; ++i)
    AREA[i] = 0x55;
  AREA[8] = 0xAA;
  AREA[9] = 0xBB;
  AREA[10] = 0xCC;
  AREA[11] = 0xDD;
  for (unsigned i = 12; i < 16; ++i)
    AREA[i] = 0x66;
  *DONE = 0;
  AMBA0[DestKey] = 0x20;
  AMBA0[Ctrl] |= 1u << 16;
  WINDOW[0x804 / 4] = 0x2E; /* ErrorReset to Ready */
  WINDOW[0x804 / 4] = 0x2E; /* Ready to Started */
  unsigned n = 0;
  while (*DONE != 0xD00ED00Eu && ++n < 4000000)
    ;
  if (*DONE != 0xD00ED00Eu) {
    uartPuts("router_rmap_target: commands missing\n");
    return 1;
  }
  uartPuts("area:");
  static const char digits[] = "0123456789abcdef";
  for (unsigned i = 0; i < 16; ++i) {
    uartPutc(' ');
    uartPutc(digits[AREA[i] >> 4]);
    uartPutc(digits[AREA[i] & 15]);
  }
  uartPuts("\nrouter_rmap_target: done\n");
  return 0;
}

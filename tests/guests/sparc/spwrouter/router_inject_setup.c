/* Board a of the injector test: presets the 16 bytes at 0x40100000 that
 * the RMAP commands work on, turns on AMBA port 0's RMAP target
 * (destination key 0x20) and starts router port 2, where the injector
 * hangs; then ends. The commands come from the script once the board has
 * halted. */
#include "leon3_uart.h"

#define AMBA0 ((volatile unsigned *)0x80000A00u)
#define WINDOW ((volatile unsigned *)0xFFF02000u)
#define AREA ((volatile unsigned char *)0x40100000u)

enum { Ctrl = 0, DestKey = 4 };

int main(void) {
  for (unsigned i = 0; i < 8; ++i)
    AREA[i] = 0x55;
  AREA[8] = 0xAA;
  AREA[9] = 0xBB;
  AREA[10] = 0xCC;
  AREA[11] = 0xDD;
  for (unsigned i = 12; i < 16; ++i)
    AREA[i] = 0x66;
  AMBA0[DestKey] = 0x20;
  AMBA0[Ctrl] |= 1u << 16;
  WINDOW[0x808 / 4] = 0x2E; /* ErrorReset to Ready */
  WINDOW[0x808 / 4] = 0x2E; /* Ready to Started */
  uartPuts("router_inject_setup: RMAP target on AMBA port 0, port 2 started\n");
  return 0;
}

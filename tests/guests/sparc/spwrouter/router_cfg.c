/* Walks the configuration window of the SpaceWire router of board a
 * (leon3-router.vorn): router configuration and version, the port status
 * words of the 4 SpaceWire and 4 AMBA ports, routing-table entries with
 * and without header deletion, group-adaptive and distribution port
 * setups, a port control write with the static-routing bit while static
 * routing is off, write-disable at 0xA10 and re-enable, and a reset
 * through 0xA00; then AMBA port 0's own registers. Prints every write and
 * every word read. */
#include "leon3_uart.h"

#define WINDOW ((volatile unsigned *)0xFFF02000u)
#define AMBA0 ((volatile unsigned *)0x80000A00u)

static void rd(volatile unsigned *base, unsigned offset) {
  uartPuts("r ");
  uartPutHex(offset);
  uartPuts(" ");
  uartPutHex(base[offset / 4]);
  uartPutc('\n');
}

static void wr(volatile unsigned *base, unsigned offset, unsigned value) {
  uartPuts("w ");
  uartPutHex(offset);
  uartPuts(" ");
  uartPutHex(value);
  uartPutc('\n');
  base[offset / 4] = value;
}

int main(void) {
  uartPuts("router_cfg: window\n");
  rd(WINDOW, 0xA00);
  rd(WINDOW, 0xA08);
  rd(WINDOW, 0xA10);
  for (unsigned port = 1; port <= 9; ++port)
    rd(WINDOW, 0x880 + 4 * port);

  uartPuts("router_cfg: routing table\n");
  wr(WINDOW, 0x480 + 4 * (40 - 32), 0x4);
  wr(WINDOW, 0x480 + 4 * (41 - 32), 0xFFFFFFFF);
  rd(WINDOW, 0x480 + 4 * (40 - 32));
  rd(WINDOW, 0x480 + 4 * (41 - 32));
  wr(WINDOW, 0x0A0, 0x60); /* address 40: ports 5 and 6, group-adaptive */
  wr(WINDOW, 0x0A4, 0x61); /* address 41: ports 5 and 6, distribution */
  wr(WINDOW, 0x00C, 0);    /* physical address 3 keeps port 3 */
  rd(WINDOW, 0x0A0);
  rd(WINDOW, 0x0A4);
  rd(WINDOW, 0x00C);

  uartPuts("router_cfg: port control\n");
  wr(WINDOW, 0x814, 0x00200004); /* port 5, static routing is off */
  rd(WINDOW, 0x814);
  wr(WINDOW, 0x994, 0x0D); /* port control 2 of port 5 */
  rd(WINDOW, 0x994);

  uartPuts("router_cfg: write disable\n");
  wr(WINDOW, 0xA10, 0);
  rd(WINDOW, 0xA10);
  wr(WINDOW, 0x0A8, 0x1234);
  rd(WINDOW, 0x0A8);
  wr(WINDOW, 0xA10, 1);
  wr(WINDOW, 0x0A8, 0x1234);
  rd(WINDOW, 0x0A8);

  uartPuts("router_cfg: reset\n");
  wr(WINDOW, 0xA00, 0x10);
  rd(WINDOW, 0xA00);
  wr(WINDOW, 0xA00, 0x80);
  rd(WINDOW, 0xA00);
  rd(WINDOW, 0x814);
  rd(WINDOW, 0x994);
  rd(WINDOW, 0x4A0);
  rd(WINDOW, 0x0A0);

  uartPuts("router_cfg: AMBA port 0\n");
  rd(AMBA0, 0x00);
  rd(AMBA0, 0x08);
  wr(AMBA0, 0x24, 0xFFFFFFFF);
  rd(AMBA0, 0x24);
  uartPuts("router_cfg: done\n");
  return 0;
}

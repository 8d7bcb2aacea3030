/* Node a of the routed link (leon3-router.vorn): brings router port 1 up
 * against the GRSPW2 of board b and prints every link state it reads in
 * the port status register (bits 14:12); then AMBA port 0 sends one packet
 * by path address 1, which the router sends on port 1 without its first
 * byte. Board b runs router_peer. */
#include "leon3_uart.h"

#define AMBA0 ((volatile unsigned *)0x80000A00u)
#define WINDOW ((volatile unsigned *)0xFFF02000u)
#define PORT1_CTRL (WINDOW[0x804 / 4])
#define PORT1_STATUS (WINDOW[0x884 / 4])

#define TX0 ((volatile unsigned *)0x40100000u)
#define TXDATA ((volatile unsigned char *)0x40101000u)

enum { DmaCtrl = 8, TxTable = 10 };

static unsigned linkState(void) { return (PORT1_STATUS >> 12) & 7; }

static void putState(const char *when, unsigned s) {
  uartPuts(when);
  uartPuts(": port 1 state ");
  uartPutc((char)('0' + s));
  uartPutc('\n');
}

int main(void) {
  uartPuts("router_link: link start on router port 1\n");
  putState("at start", linkState());
  /* Link disable drops the port to ErrorReset; clearing it again with
   * link start (autostart kept as after reset) leaves ErrorReset for
   * Ready, and link start once more moves Ready to Started. The rest of
   * the handshake follows board b's link start. */
  PORT1_CTRL = 0x2D;
  putState("link disable", linkState());
  PORT1_CTRL = 0x2E;
  putState("link start", linkState());
  PORT1_CTRL = 0x2E;
  putState("link start again", linkState());
  unsigned last = linkState();
  for (unsigned n = 0; n < 2000000 && last != 5; ++n) {
    unsigned s = linkState();
    if (s != last) {
      putState("changed", s);
      last = s;
    }
  }
  if (last != 5) {
    uartPuts("router_link: link did not start\n");
    return 1;
  }
  static const unsigned char pkt[8] = {1, 0xFE, 0x21, 0x22,
                                       0x23, 0x24, 0x25, 0x26};
  for (unsigned i = 0; i < 8; ++i)
    TXDATA[i] = pkt[i];
  TX0[0] = 1u << 12 | 1u << 13; /* enable, wrap */
  TX0[1] = 0;
  TX0[2] = 8;
  TX0[3] = (unsigned)TXDATA;
  AMBA0[TxTable] = (unsigned)TX0;
  AMBA0[DmaCtrl] = 1;
  for (unsigned n = 0; n < 1000000 && (AMBA0[DmaCtrl] & 1); ++n)
    ;
  uartPuts("tx0 descriptor ");
  uartPutHex(TX0[0]);
  uartPuts("\nrouter_link: done\n");
  return 0;
}

/* Node b of the two-node Ethernet test: answers ARP for its address and
 * echoes four UDP datagrams to port 7 back to their senders (ROUNDS of
 * them, the total alone printed, when ROUNDS is defined). */
#include "rounds.h"
#include "greth.h"
#include "leon3_uart.h"
#include "net.h"

static const struct node self = {{0x02, 0x00, 0x00, 0x00, 0x00, 0x0B},
                                 {10, 0, 0, 11}};

int main(void) {
  if (grethInit(self.mac)) {
    uartFlush();
    return 1;
  }
  unsigned char arpFrom[4] = {0, 0, 0, 0};
  for (unsigned k = 0; k < ROUNDS; ++k) {
    struct datagram d;
    if (udpReceive(&self, &d, arpFrom)) {
      uartPuts("pong: nothing received\n");
      uartFlush();
      return 1;
    }
    if (k == 0) {
      uartPuts("pong: answered ARP from ");
      putIp(arpFrom);
      uartPutc('\n');
    }
    if (d.dstPort != 7 ||
        udpSend(&self, d.srcMac, d.srcIp, 7, d.srcPort, d.payload, d.len)) {
      uartPuts("pong: echo failed\n");
      uartFlush();
      return 1;
    }
    if (VERBOSE) {
      uartPuts("pong: echoed ");
      putDec(d.len);
      uartPuts(" bytes\n");
    }
  }
  if (!VERBOSE) {
    uartPuts("pong: echoed ");
    putDec(ROUNDS);
    uartPuts(" datagrams\n");
  }
  uartPuts("pong: done\n");
  uartFlush();
  return 0;
}

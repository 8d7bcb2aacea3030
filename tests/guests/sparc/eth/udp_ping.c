/* Node a of the two-node Ethernet test: resolves node b's address by ARP,
 * then sends datagrams of 1, 18, 100 and 1472 bytes to its echo port and
 * checks that each comes back unchanged. Built with ROUNDS defined, it
 * sends ROUNDS datagrams of those sizes in turn and prints only the
 * total. */
#include "rounds.h"
#include "greth.h"
#include "leon3_uart.h"
#include "net.h"

static const struct node self = {{0x02, 0x00, 0x00, 0x00, 0x00, 0x0A},
                                 {10, 0, 0, 10}};
static const unsigned char peerIp[4] = {10, 0, 0, 11};
static const unsigned sizes[] = {1, 18, 100, 1472};
static unsigned char payload[UDP_MAX_PAYLOAD];

static int fail(const char *why) {
  uartPuts("ping: ");
  uartPuts(why);
  uartPutc('\n');
  uartFlush();
  return 1;
}

int main(void) {
  if (grethInit(self.mac))
    return fail("no network");
  /* Give node b the time to bring up its receiver before asking it. */
  for (volatile unsigned i = 0; i < 100000; ++i)
    ;
  unsigned char peerMac[6];
  if (arpResolve(&self, peerIp, peerMac))
    return fail("ARP failed");
  uartPuts("ping: ");
  putIp(peerIp);
  uartPuts(" is at ");
  putMac(peerMac);
  uartPutc('\n');

  for (unsigned k = 0; k < ROUNDS; ++k) {
    unsigned len = sizes[k % 4];
    for (unsigned i = 0; i < len; ++i)
      payload[i] = (unsigned char)(i * 7 + k);
    if (udpSend(&self, peerMac, peerIp, 5000, 7, payload, len))
      return fail("send failed");
    struct datagram d;
    if (udpReceive(&self, &d, 0))
      return fail("no echo");
    if (d.len != len || d.srcPort != 7 || d.dstPort != 5000)
      return fail("wrong datagram");
    for (unsigned i = 0; i < len; ++i)
      if (d.payload[i] != payload[i])
        return fail("echo differs");
    if (VERBOSE) {
      uartPuts("ping: ");
      putDec(len);
      uartPuts(" bytes echoed\n");
    }
  }
  if (!VERBOSE) {
    uartPuts("ping: ");
    putDec(ROUNDS);
    uartPuts(" datagrams echoed\n");
  }
  uartPuts("ping: done\n");
  uartFlush();
  return 0;
}

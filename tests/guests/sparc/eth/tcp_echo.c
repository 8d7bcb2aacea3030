/* A TCP echo server on port 7 of 10.0.0.2 (MAC 02:00:00:00:00:02 unless
 * the build says another), for one connection: it answers ARP requests
 * for its address, accepts a SYN, sends back every segment's payload in
 * one segment that also carries the acknowledgement, and answers the
 * client's FIN with its own. It never sends ARP requests itself, so a peer
 * learns its MAC only by asking. The program ends once the connection is
 * closed, or after MAX_IDLE receive waits with nothing received. */
#include "board_net.h"
#include "net.h"

/* Receive waits without a message, as the client may take a while. */
#define RECEIVE_WAIT 2000000u
#define MAX_IDLE 10000
#define ECHO_PORT 7
#define SERVER_ISN 0x10000u

enum { LISTEN, SYN_RECEIVED, ESTABLISHED, LAST_ACK, CLOSED };
enum { FIN = 0x01, SYN = 0x02, RST = 0x04, PSH = 0x08, ACK = 0x10 };

/* The last byte of the MAC address: a board whose link knows its
 * controller by another address builds with its own. */
#ifndef OWN_MAC_LOW
#define OWN_MAC_LOW 0x02
#endif
static const unsigned char ownMac[6] = {0x02, 0x00, 0x00,
                                        0x00, 0x00, OWN_MAC_LOW};
static const unsigned char ownIp[4] = {10, 0, 0, 2};

static unsigned char rx[1536];
static unsigned char tx[1536];

/* The one connection. */
static int state = LISTEN;
static unsigned char peerMac[6];
static unsigned char peerIp[4];
static unsigned peerPort;
static unsigned rcvNext; /* next byte expected from the peer */
static unsigned sndNext; /* next sequence number sent */
static unsigned echoed;
static unsigned segments;

static unsigned get16(const unsigned char *p) { return p[0] << 8 | p[1]; }
static unsigned get32(const unsigned char *p) {
  return (unsigned)p[0] << 24 | (unsigned)p[1] << 16 | (unsigned)p[2] << 8 |
         p[3];
}
static void put16(unsigned char *p, unsigned v) {
  p[0] = (unsigned char)(v >> 8);
  p[1] = (unsigned char)v;
}
static void put32(unsigned char *p, unsigned v) {
  put16(p, v >> 16);
  put16(p + 2, v);
}
static void copy(unsigned char *to, const unsigned char *from, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    ((volatile unsigned char *)to)[i] = from[i];
}
static int same(const unsigned char *a, const unsigned char *b, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    if (a[i] != b[i])
      return 0;
  return 1;
}

static unsigned checksum(const unsigned char *p, unsigned n, unsigned sum) {
  return ~inetSum(p, n, sum) & 0xFFFF;
}

static void answerArp(const unsigned char *frame, int len) {
  const unsigned char *arp = frame + 14;
  if (len < 42 || get16(arp + 6) != 1 || !same(arp + 24, ownIp, 4))
    return;
  copy(tx, arp + 8, 6);
  copy(tx + 6, ownMac, 6);
  put16(tx + 12, 0x0806);
  put16(tx + 14, 1);
  put16(tx + 16, 0x0800);
  tx[18] = 6;
  tx[19] = 4;
  put16(tx + 20, 2);
  copy(tx + 22, ownMac, 6);
  copy(tx + 28, ownIp, 4);
  copy(tx + 32, arp + 8, 10);
  netSend(tx, 42);
  conPuts("tcp_echo: ARP reply sent\n");
}

/* Sends one segment to the peer with the current numbers. */
static void sendSegment(unsigned flags, const unsigned char *data,
                        unsigned n) {
  unsigned char *ip = tx + 14, *tcp = tx + 34;
  copy(tx, peerMac, 6);
  copy(tx + 6, ownMac, 6);
  put16(tx + 12, 0x0800);
  ip[0] = 0x45;
  ip[1] = 0;
  put16(ip + 2, 40 + n);
  put16(ip + 4, segments);
  put16(ip + 6, 0x4000); /* don't fragment */
  ip[8] = 64;
  ip[9] = 6;
  put16(ip + 10, 0);
  copy(ip + 12, ownIp, 4);
  copy(ip + 16, peerIp, 4);
  put16(ip + 10, checksum(ip, 20, 0));
  put16(tcp, ECHO_PORT);
  put16(tcp + 2, peerPort);
  put32(tcp + 4, sndNext);
  put32(tcp + 8, rcvNext);
  tcp[12] = 5 << 4;
  tcp[13] = (unsigned char)flags;
  put16(tcp + 14, 8192);
  put16(tcp + 16, 0);
  put16(tcp + 18, 0);
  copy(tcp + 20, data, n);
  unsigned pseudo = inetSum(ip + 12, 8, 6 + 20 + n);
  put16(tcp + 16, checksum(tcp, 20 + n, pseudo));
  netSend(tx, 54 + n);
  ++segments;
}

static void handleTcp(const unsigned char *frame, int len) {
  const unsigned char *ip = frame + 14;
  unsigned ipLength = (ip[0] & 0x0F) * 4;
  unsigned total = get16(ip + 2);
  if (ipLength < 20 || total < ipLength + 20 || 14 + total > (unsigned)len)
    return;
  const unsigned char *tcp = ip + ipLength;
  unsigned tcpLength = (tcp[12] >> 4) * 4;
  if (tcpLength < 20 || total < ipLength + tcpLength ||
      get16(tcp + 2) != ECHO_PORT || !same(ip + 16, ownIp, 4))
    return;
  unsigned flags = tcp[13];
  unsigned seq = get32(tcp + 4);
  unsigned n = total - ipLength - tcpLength;
  const unsigned char *data = tcp + tcpLength;

  if (state == LISTEN) {
    if (!(flags & SYN))
      return;
    copy(peerMac, frame + 6, 6);
    copy(peerIp, ip + 12, 4);
    peerPort = get16(tcp);
    rcvNext = seq + 1;
    sndNext = SERVER_ISN;
    sendSegment(SYN | ACK, 0, 0);
    sndNext += 1;
    state = SYN_RECEIVED;
    conPuts("tcp_echo: SYN received, SYN-ACK sent\n");
    return;
  }
  if (get16(tcp) != peerPort || !same(ip + 12, peerIp, 4))
    return;
  if (flags & RST) {
    conPuts("tcp_echo: connection reset\n");
    state = CLOSED;
    return;
  }
  if (state == SYN_RECEIVED && (flags & ACK)) {
    state = ESTABLISHED;
    conPuts("tcp_echo: connection established\n");
  }
  if (state == LAST_ACK) {
    if (flags & ACK) {
      state = CLOSED;
      conPuts("tcp_echo: connection closed\n");
    }
    return;
  }
  if (state != ESTABLISHED)
    return;
  if (seq != rcvNext) {
    /* Out of order or repeated: say what is expected. */
    if (n || (flags & FIN))
      sendSegment(ACK, 0, 0);
    return;
  }
  if (n) {
    rcvNext += n;
    sendSegment(ACK | PSH, data, n);
    sndNext += n;
    echoed += n;
    conPuts("tcp_echo: echoed ");
    putDec(n);
    conPuts(" bytes\n");
  }
  if (flags & FIN) {
    rcvNext += 1;
    sendSegment(FIN | ACK, 0, 0);
    sndNext += 1;
    state = LAST_ACK;
    conPuts("tcp_echo: FIN received, FIN sent\n");
  }
}

int main(void) {
  if (netInit(ownMac))
    return 1;
  conPuts("tcp_echo: listening on 10.0.0.2 port 7\n");
  unsigned idle = 0;
  while (state != CLOSED) {
    int len = netReceive(rx, sizeof rx, RECEIVE_WAIT);
    if (len < 0) {
      if (++idle == MAX_IDLE) {
        conPuts("tcp_echo: gave up waiting\n");
        return 1;
      }
      continue;
    }
    if (len < 14)
      continue;
    unsigned type = get16(rx + 12);
    if (type == 0x0806)
      answerArp(rx, len);
    else if (type == 0x0800 && len >= 34 && rx[14 + 9] == 6)
      handleTcp(rx, len);
  }
  conPuts("tcp_echo: ");
  putDec(echoed);
  conPuts(" bytes echoed\n");
  conFlush();
  return 0;
}

/* ARP, IPv4 and UDP of the Ethernet guests. Frames are built and parsed
 * byte by byte (network order), so nothing depends on structure layout. */
#include "net.h"
#include "board_net.h"

/* An unanswered ARP request is sent again after ARP_WAIT polls. */
#define ARP_ATTEMPTS 5
#define ARP_WAIT 1000000u

/* Sends are built here and receives land in rx, so an ARP answer or an echoed payload can be read
   from rx while the outgoing frame is written. */
static unsigned char frame[1536];
static unsigned char rx[1536];
static unsigned ipId;

static unsigned get16(const unsigned char *p) { return p[0] << 8 | p[1]; }
static void put16(unsigned char *p, unsigned v) {
  p[0] = (unsigned char)(v >> 8);
  p[1] = (unsigned char)v;
}
static void copy(unsigned char *d, const unsigned char *s, unsigned n) {
  while (n--)
    *d++ = *s++;
}
static int same(const unsigned char *a, const unsigned char *b, unsigned n) {
  while (n--)
    if (*a++ != *b++)
      return 0;
  return 1;
}

/* An odd last byte counts as the high half of a word padded with zero: bytes 01 02 03 give 0x0102
   + 0x0300 = 0x0402. The result is not complemented, so a caller can pass it back in as Sum to
   chain separate areas. */
unsigned inetSum(const unsigned char *p, unsigned len, unsigned sum) {
  for (unsigned i = 0; i + 1 < len; i += 2)
    sum += get16(p + i);
  if (len & 1)
    sum += (unsigned)p[len - 1] << 8;
  /* One fold can carry again: 0x1FFFF becomes 0x10000, then 1. */
  while (sum >> 16)
    sum = (sum & 0xFFFF) + (sum >> 16);
  return sum;
}

static void ethHeader(const struct node *self, const unsigned char dst[6],
                      unsigned type) {
  copy(frame, dst, 6);
  copy(frame + 6, self->mac, 6);
  put16(frame + 12, type);
}

static int arpSend(const struct node *self, unsigned op,
                   const unsigned char mac[6], const unsigned char ip[4]) {
  static const unsigned char broadcast[6] = {0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF};
  static const unsigned char none[6] = {0, 0, 0, 0, 0, 0};
  /* For a request (op 1) mac is never read, so arpResolve may pass a null pointer. */
  ethHeader(self, op == 1 ? broadcast : mac, 0x0806);
  unsigned char *a = frame + ETH_HEADER;
  put16(a, 1);
  put16(a + 2, 0x0800);
  a[4] = 6;
  a[5] = 4;
  put16(a + 6, op);
  copy(a + 8, self->mac, 6);
  copy(a + 14, self->ip, 4);
  copy(a + 18, op == 1 ? none : mac, 6);
  copy(a + 24, ip, 4);
  return netSend(frame, ETH_HEADER + 28);
}

/* Handles an ARP frame: answers a request for the node's address (the
 * requester goes to ArpFrom), returns 1 for a reply, else 0. */
static int arpInput(const struct node *self, const unsigned char *f, int len,
                    unsigned char arpFrom[4]) {
  const unsigned char *a = f + ETH_HEADER;
  /* Only Ethernet/IPv4 ARP aimed at the node's own address gets past here; the length check comes
     first because the fields reach 28 bytes past the Ethernet header. */
  if (len < ETH_HEADER + 28 || get16(a) != 1 || get16(a + 2) != 0x0800 ||
      !same(a + 24, self->ip, 4))
    return 0;
  if (get16(a + 6) == 1) {
    if (arpFrom)
      copy(arpFrom, a + 14, 4);
    arpSend(self, 2, a + 8, a + 14);
    return 0;
  }
  return get16(a + 6) == 2;
}

int arpResolve(const struct node *self, const unsigned char ip[4],
               unsigned char mac[6]) {
  for (unsigned attempt = 0; attempt < ARP_ATTEMPTS; ++attempt) {
    if (arpSend(self, 1, 0, ip))
      return 1;
    int len;
    /* Other traffic does not end the wait: arpInput answers requests and returns 0, and a reply
       from a different address is passed over. Only a negative length leads to the next attempt. */
    while ((len = netReceive(rx, sizeof rx, ARP_WAIT)) >= 0)
      if (get16(rx + 12) == 0x0806 && arpInput(self, rx, len, 0) &&
          same(rx + ETH_HEADER + 14, ip, 4)) {
        copy(mac, rx + ETH_HEADER + 8, 6);
        return 0;
      }
  }
  return 1;
}

int udpSend(const struct node *self, const unsigned char mac[6],
            const unsigned char ip[4], unsigned srcPort, unsigned dstPort,
            const unsigned char *payload, unsigned len) {
  /* 1472 + 8 + 20 = 1500, the Ethernet payload limit; with the 14-byte header the frame still fits
     the 1536-byte buffer. */
  if (len > UDP_MAX_PAYLOAD)
    return 1;
  ethHeader(self, mac, 0x0800);
  unsigned char *h = frame + ETH_HEADER;
  unsigned char *u = h + IP_HEADER;
  h[0] = 0x45;
  h[1] = 0;
  put16(h + 2, IP_HEADER + UDP_HEADER + len);
  put16(h + 4, ++ipId);
  put16(h + 6, 0x4000); /* don't fragment */
  h[8] = 64;
  h[9] = 17;
  /* The checksum field must be zero while the header is summed, and the static buffer still holds
     the previous frame's value. */
  put16(h + 10, 0);
  copy(h + 12, self->ip, 4);
  copy(h + 16, ip, 4);
  put16(h + 10, ~inetSum(h, IP_HEADER, 0) & 0xFFFF);
  put16(u, srcPort);
  put16(u + 2, dstPort);
  put16(u + 4, UDP_HEADER + len);
  put16(u + 6, 0);
  copy(u + UDP_HEADER, payload, len);
  /* The pseudo-header is summed without being built: the two adjacent addresses (8 bytes) plus
     protocol 17 and the UDP length. */
  unsigned pseudo = inetSum(h + 12, 8, 17 + UDP_HEADER + len);
  unsigned sum = ~inetSum(u, UDP_HEADER + len, pseudo) & 0xFFFF;
  /* A zero field means "no checksum" in UDP, so a computed 0 goes out as 0xFFFF, which is
     equivalent in one's complement. */
  put16(u + 6, sum ? sum : 0xFFFF);
  return netSend(frame, ETH_HEADER + IP_HEADER + UDP_HEADER + len);
}

int udpReceive(const struct node *self, struct datagram *d,
               unsigned char arpFrom[4]) {
  for (;;) {
    int len = netReceive(rx, sizeof rx, 0);
    if (len < 0)
      return 1;
    unsigned type = get16(rx + 12);
    if (type == 0x0806) {
      arpInput(self, rx, len, arpFrom);
      continue;
    }
    const unsigned char *h = rx + ETH_HEADER;
    /* Requiring 0x45 rules out IPv4 options, which keeps the UDP header at a fixed offset. */
    if (type != 0x0800 || len < ETH_HEADER + IP_HEADER + UDP_HEADER ||
        h[0] != 0x45 || h[9] != 17 || !same(h + 16, self->ip, 4))
      continue;
    unsigned total = get16(h + 2);
    /* The frame may be longer than the datagram because of padding: a 1-byte payload has total 29
       in a frame padded to 60 bytes. A header summed with its own checksum gives 0xFFFF when
       intact. */
    if (total < IP_HEADER + UDP_HEADER || ETH_HEADER + total > (unsigned)len ||
        inetSum(h, IP_HEADER, 0) != 0xFFFF) {
      conPuts("net: bad IPv4 header\n");
      return 1;
    }
    const unsigned char *u = h + IP_HEADER;
    unsigned ulen = get16(u + 4);
    if (ulen != total - IP_HEADER ||
        (get16(u + 6) != 0 &&
         inetSum(u, ulen, inetSum(h + 12, 8, 17 + ulen)) != 0xFFFF)) {
      conPuts("net: bad UDP checksum\n");
      return 1;
    }
    /* The payload is not copied: it stays valid only until the next udpReceive or arpResolve
       overwrites rx. */
    copy(d->srcMac, rx + 6, 6);
    copy(d->srcIp, h + 12, 4);
    d->srcPort = get16(u);
    d->dstPort = get16(u + 2);
    d->len = ulen - UDP_HEADER;
    d->payload = u + UDP_HEADER;
    return 0;
  }
}

void putDec(unsigned v) {
  char digits[10];
  int n = 0;
  /* The do loop makes 0 print one digit; ten digits hold the largest 32-bit value, 4294967295. */
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (n)
    conPutc(digits[--n]);
}

void putIp(const unsigned char ip[4]) {
  for (int i = 0; i < 4; ++i) {
    if (i)
      conPutc('.');
    putDec(ip[i]);
  }
}

void putMac(const unsigned char mac[6]) {
  for (int i = 0; i < 6; ++i) {
    if (i)
      conPutc(':');
    conPutc("0123456789abcdef"[mac[i] >> 4]);
    conPutc("0123456789abcdef"[mac[i] & 15]);
  }
}

/* The first two eTSECs on one Ethernet link (etsec.vorn joins the second
 * controller's PHY to the first one's link): each reads its PHY's
 * identifier over MII management, gets its station address and one
 * transmit and four receive descriptors. eth0 (10.0.0.2) asks for
 * 10.0.0.1 by ARP and sends it a UDP datagram; eth1 (10.0.0.1) answers
 * the ARP request and echoes the datagram. The controllers insert the
 * IPv4 and UDP checksums and check them on reception. */
#include "out.h"
#include "p2020.h"

#define ETH0 (CCSR_VA + 0x24000u)
#define ETH1 (CCSR_VA + 0x25000u)
#define IEVENT 0x010
#define TCTRL 0x100
#define TSTAT 0x104
#define TBASE0 0x204
#define RCTRL 0x300
#define RQFPR 0x33C
#define RBASE0 0x404
#define MACCFG0 0x500
#define MIIMCOM 0x524
#define MIIMADD 0x528
#define MIIMSTAT 0x530
#define MACSTNADDR0 0x540
#define MACSTNADDR1 0x544
#define TR64 0x680
#define TBYT 0x6E0
#define TPKT 0x6E4

#define TX_READY 0x8000u
#define TX_WRAP 0x2000u
#define TX_INT 0x1000u
#define TX_LAST 0x0800u
#define RX_EMPTY 0x8000u
#define RX_WRAP 0x2000u
#define RX_COUNT 4

/* The controllers write descriptors and buffers behind the compiler's
 * back: every access to them is volatile. */
struct bd {
  volatile unsigned short flags, length;
  volatile unsigned pointer;
};

struct port {
  unsigned base;
  unsigned char mac[6];
  unsigned char ip[4];
  struct bd *tx, *rx;
  volatile unsigned char *txbuf, *rxbuf;
  int next;
};

static struct bd ring0[1 + RX_COUNT] __attribute__((aligned(64)));
static struct bd ring1[1 + RX_COUNT] __attribute__((aligned(64)));
static unsigned char tx0[1536], tx1[1536];
static unsigned char rx0[RX_COUNT][1536], rx1[RX_COUNT][1536];
static struct port eth0 = {ETH0, {2, 0, 0, 0, 0, 1}, {10, 0, 0, 2},
                           ring0, ring0 + 1, tx0, rx0[0], 0};
static struct port eth1 = {ETH1, {2, 0, 0, 0, 0, 2}, {10, 0, 0, 1},
                           ring1, ring1 + 1, tx1, rx1[0], 0};

#define reg(p, o) reg32((p)->base + (o))

static unsigned mii_read(struct port *p, unsigned reg) {
  reg(p, MIIMADD) = 1u << 8 | reg; /* PHY address 1 */
  reg(p, MIIMCOM) = 0;
  reg(p, MIIMCOM) = 1; /* read cycle */
  return reg(p, MIIMSTAT) & 0xFFFFu;
}

static void copy(volatile unsigned char *d, const volatile unsigned char *s,
                 int n) {
  for (int i = 0; i < n; i++)
    d[i] = s[i];
}

static int same(const volatile unsigned char *a, const unsigned char *b,
                int n) {
  for (int i = 0; i < n; i++)
    if (a[i] != b[i])
      return 0;
  return 1;
}

static void setup(struct port *p) {
  const unsigned char *m = p->mac;
  reg(p, MACSTNADDR0) = (unsigned)m[5] << 24 | m[4] << 16 | m[3] << 8 | m[2];
  reg(p, MACSTNADDR1) = (unsigned)m[1] << 24 | m[0] << 16;
  p->tx->flags = 0;
  p->tx->pointer = (unsigned)p->txbuf;
  for (int i = 0; i < RX_COUNT; i++) {
    p->rx[i].flags = RX_EMPTY | (i == RX_COUNT - 1 ? RX_WRAP : 0);
    p->rx[i].length = 0;
    p->rx[i].pointer = (unsigned)(p->rxbuf + 1536 * i);
  }
  reg(p, TBASE0) = (unsigned)p->tx;
  reg(p, RBASE0) = (unsigned)p->rx;
  reg(p, RCTRL) = 0x300;  /* check IPv4 and UDP checksums */
  reg(p, TCTRL) = 0x6000; /* insert them */
}

/* Hands the frame in txbuf to the ring; a TSTAT write sends it. */
static void queue(struct port *p, int len) {
  p->tx->length = (unsigned short)len;
  p->tx->flags = TX_READY | TX_WRAP | TX_INT | TX_LAST;
}
static void send(struct port *p, int len) {
  queue(p, len);
  reg(p, TSTAT) = 0x80000000u;
}

/* The next received frame's buffer (its length in *len), or 0. */
static volatile unsigned char *receive(struct port *p, int *len, unsigned *flags) {
  struct bd *d = &p->rx[p->next];
  if (d->flags & RX_EMPTY)
    return 0;
  *len = d->length;
  *flags = d->flags;
  return p->rxbuf + 1536 * p->next;
}
static void release(struct port *p) {
  struct bd *d = &p->rx[p->next];
  d->flags = RX_EMPTY | (p->next == RX_COUNT - 1 ? RX_WRAP : 0);
  p->next = (p->next + 1) % RX_COUNT;
}

static void ethernet(volatile unsigned char *f, const unsigned char *to,
                     const unsigned char *from, unsigned type) {
  copy(f, to, 6);
  copy(f + 6, from, 6);
  f[12] = (unsigned char)(type >> 8);
  f[13] = (unsigned char)type;
}

static int arp(volatile unsigned char *f, struct port *p, unsigned op,
               const unsigned char *to_mac, const unsigned char *to_ip) {
  static const unsigned char head[8] = {0, 1, 8, 0, 6, 4, 0, 0};
  static const unsigned char all[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ethernet(f, op == 1 ? all : to_mac, p->mac, 0x0806);
  copy(f + 14, head, 8);
  f[21] = (unsigned char)op;
  copy(f + 22, p->mac, 6);
  copy(f + 28, p->ip, 4);
  copy(f + 32, to_mac, 6);
  copy(f + 38, to_ip, 4);
  return 42;
}

static const char payload[] = "hello p2020";
#define PAYLOAD 11

static int udp(volatile unsigned char *f, struct port *p, const unsigned char *to_mac,
               const unsigned char *to_ip, unsigned sport, unsigned dport,
               const unsigned char *data, int n) {
  ethernet(f, to_mac, p->mac, 0x0800);
  volatile unsigned char *ip = f + 14, *u = f + 34;
  int total = 20 + 8 + n;
  for (int i = 0; i < 20; i++)
    ip[i] = 0;
  ip[0] = 0x45;
  ip[2] = (unsigned char)(total >> 8);
  ip[3] = (unsigned char)total;
  ip[8] = 64;
  ip[9] = 17;
  copy(ip + 12, p->ip, 4);
  copy(ip + 16, to_ip, 4);
  u[0] = (unsigned char)(sport >> 8);
  u[1] = (unsigned char)sport;
  u[2] = (unsigned char)(dport >> 8);
  u[3] = (unsigned char)dport;
  u[4] = (unsigned char)((8 + n) >> 8);
  u[5] = (unsigned char)(8 + n);
  u[6] = u[7] = 0; /* the controller fills the checksums */
  copy(u + 8, data, n);
  return 14 + total;
}

int main(void) {
  out_str("etsec\n");
  unsigned id = mii_read(&eth0, 2) << 16 | mii_read(&eth0, 3);
  out_line("phy id", id);
  out_line("phy id eth1", mii_read(&eth1, 2) << 16 | mii_read(&eth1, 3));
  setup(&eth0);
  setup(&eth1);
  reg(&eth1, MACCFG0) = 0x5;

  /* The ARP request: 42 bytes, sent by the transmit event that the rising
   * transmit enable posts. */
  int len = arp(eth0.txbuf, &eth0, 1, (const unsigned char *)"\0\0\0\0\0\0",
                eth1.ip);
  queue(&eth0, len);
  reg(&eth0, MACCFG0) = 0x5;
  out_line("tx flags", eth0.tx->flags);
  out_line("tstat", reg(&eth0, TSTAT));
  out_line("ievent", reg(&eth0, IEVENT) & 0x00800000u);
  out_line("tr64", reg(&eth0, TR64));
  out_line("tpkt", reg(&eth0, TPKT));
  out_line("tbyt", reg(&eth0, TBYT));
  reg(&eth0, TSTAT) = 0x80008000u;
  reg(&eth0, IEVENT) = 0xFFFFFFFFu;

  /* eth1 answers the request for its address. */
  unsigned flags;
  volatile unsigned char *f = receive(&eth1, &len, &flags);
  out_line("eth1 rx length", f ? (unsigned)len : 0);
  out_line("eth1 rx flags", f ? flags : 0);
  if (f && f[12] == 8 && f[13] == 6 && f[21] == 1 && same(f + 38, eth1.ip, 4)) {
    unsigned char mac[6], ip[4];
    copy(mac, f + 22, 6);
    copy(ip, f + 28, 4);
    release(&eth1);
    send(&eth1, arp(eth1.txbuf, &eth1, 2, mac, ip));
  }

  /* eth0 learns the answer and sends the datagram. */
  unsigned char peer[6] = {0};
  f = receive(&eth0, &len, &flags);
  if (f && f[12] == 8 && f[13] == 6 && f[21] == 2) {
    copy(peer, f + 22, 6);
    release(&eth0);
  }
  out_line("peer", (unsigned)peer[2] << 24 | peer[3] << 16 | peer[4] << 8 |
                       peer[5]);
  send(&eth0, udp(eth0.txbuf, &eth0, peer, eth1.ip, 5000, 7,
                  (const unsigned char *)payload, PAYLOAD));

  /* eth1 echoes it. */
  f = receive(&eth1, &len, &flags);
  out_line("eth1 rqfpr", reg(&eth1, RQFPR));
  if (f && f[23] == 17) {
    unsigned char mac[6], ip[4], data[64];
    unsigned sport = (unsigned)f[34] << 8 | f[35];
    unsigned dport = (unsigned)f[36] << 8 | f[37];
    int n = ((f[38] << 8 | f[39]) - 8) & 63;
    copy(mac, f + 6, 6);
    copy(ip, f + 26, 4);
    copy(data, f + 42, n);
    out_line("echo length", (unsigned)n);
    release(&eth1);
    send(&eth1, udp(eth1.txbuf, &eth1, mac, ip, dport, sport, data, n));
  }

  f = receive(&eth0, &len, &flags);
  out_line("eth0 rqfpr", reg(&eth0, RQFPR));
  out_line("echoed", f && same(f + 42, (const unsigned char *)payload,
                               PAYLOAD));
  out_line("echo port", f ? (unsigned)f[36] << 8 | f[37] : 0);
  if (f)
    release(&eth0);
  return 0;
}

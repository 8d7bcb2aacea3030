/* ARP, IPv4 and UDP framing of the Ethernet guests, over the board's
 * controller (board_net.h): a node with one MAC and one IPv4 address that answers ARP
 * requests for its address and sends and receives UDP datagrams. */
#ifndef NET_H
#define NET_H

#define ETH_HEADER 14
#define IP_HEADER 20
#define UDP_HEADER 8
#define UDP_MAX_PAYLOAD 1472

struct node {
  unsigned char mac[6];
  unsigned char ip[4];
};

struct datagram {
  unsigned char srcMac[6];
  unsigned char srcIp[4];
  unsigned srcPort;
  unsigned dstPort;
  unsigned len;
  const unsigned char *payload; /* into the receive buffer */
};

/* One's-complement sum of Len bytes added to Sum, folded to 16 bits. */
unsigned inetSum(const unsigned char *p, unsigned len, unsigned sum);

/* Sends an ARP request for Ip and waits for the reply, asking again a few
 * times when none comes; the address found goes to Mac. Requests for the
 * node's own address are answered meanwhile. 0 on success. */
int arpResolve(const struct node *self, const unsigned char ip[4],
               unsigned char mac[6]);

/* Sends Len payload bytes from SrcPort to DstPort of Ip at Mac, with the
 * IPv4 and UDP checksums. 0 on success. */
int udpSend(const struct node *self, const unsigned char mac[6],
            const unsigned char ip[4], unsigned srcPort, unsigned dstPort,
            const unsigned char *payload, unsigned len);

/* Waits for a UDP datagram to the node, answering ARP requests for it on
 * the way; checks the IPv4 and UDP checksums. *ArpFrom gets the sender of
 * the last ARP request answered, when ArpFrom is given. 0 on success. */
int udpReceive(const struct node *self, struct datagram *d,
               unsigned char arpFrom[4]);

void putDec(unsigned v);
void putIp(const unsigned char ip[4]);
void putMac(const unsigned char mac[6]);

#endif

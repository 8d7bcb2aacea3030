/* What the portable Ethernet guest code (net.c, tcp_echo.c) asks of its
 * board: an Ethernet controller and a console. On the LEON3 these names
 * are those of the GRETH driver and the UART (eth.cmake), on the P2020
 * the functions of etsec_board.c. */
#ifndef BOARD_NET_H
#define BOARD_NET_H

/* Readies the controller with station address Mac; 0 on success. */
int netInit(const unsigned char mac[6]);

/* Sends Len bytes (destination address to payload; the controller pads
 * and adds the check sequence) and waits until the controller has taken
 * them. 0 on success. */
int netSend(const unsigned char *frame, unsigned len);

/* Waits for a received frame, at most Wait polls (0: a few simulated
 * seconds), and copies at most Max bytes of it, the check sequence left
 * off; its length, or -1 after a time-out or for a frame the controller
 * flagged. */
int netReceive(unsigned char *buf, unsigned max, unsigned wait);

void conPutc(char c);
void conPuts(const char *s);
/* Waits until the last character has left the console. */
void conFlush(void);

#endif

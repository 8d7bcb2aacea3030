/* A polled-transmit, interrupt-driven-receive driver of the GRETH Ethernet
 * MAC for the LEON3 guests: the PHY found on the MDIO bus, the MAC address,
 * one transmit descriptor and a ring of receive descriptors, and the
 * receive interrupt taken through the IRQMP. */
#ifndef GRETH_H
#define GRETH_H

/* Finds the GRETH and its PHY, sets the MAC address, arms the receive ring
 * and enables the receive interrupt; prints the PHY's identifier and link
 * state. 0 on success. */
int grethInit(const unsigned char mac[6]);

/* Sends Len bytes (destination address to payload; the MAC pads and adds
 * the check sequence) and waits until the MAC has taken them. 0 on
 * success. */
int grethSend(const unsigned char *frame, unsigned len);

/* Waits for a received frame, at most Wait polls of the interrupt count (0:
 * a few simulated seconds), and copies at most Max bytes of it, the check
 * sequence left off; its length, or -1 after a time-out or for a frame the
 * MAC flagged. */
int grethReceive(unsigned char *buf, unsigned max, unsigned wait);

/* Receive interrupts taken so far. */
unsigned grethInterrupts(void);

#endif

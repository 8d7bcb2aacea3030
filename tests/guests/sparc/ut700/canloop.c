/* The benchmark's CAN traffic: as many standard frames of 8 bytes as the
 * word at 0x40100000 says go from CAN controller 0 to controller 1 (both
 * in PeliCAN, accepting every frame, no interrupts); each is checked in
 * controller 1's receive buffer and released. Prints how many arrived. */
#include "leon3_uart.h"

#define CAN0 ((volatile unsigned char *)0xFFF20000u)
#define CAN1 ((volatile unsigned char *)0xFFF20100u)
#define FRAMES (*(volatile unsigned *)0x40100000u)

static void pelican(volatile unsigned char *can) {
  can[0] = 0x01;     /* reset mode */
  can[31] = 0x80;    /* PeliCAN */
  can[0] = 0x01;
  for (unsigned i = 0; i < 4; ++i) {
    can[16 + i] = 0x00; /* acceptance code */
    can[20 + i] = 0xFF; /* acceptance mask: every frame */
  }
  can[4] = 0x00;     /* no interrupts */
  can[0] = 0x08;     /* single filter, operating mode */
}

int main(void) {
  unsigned frames = FRAMES, received = 0;
  pelican(CAN0);
  pelican(CAN1);
  for (unsigned n = 0; n < frames; ++n) {
    CAN0[16] = 0x08; /* standard, 8 bytes */
    CAN0[17] = 0x24;
    CAN0[18] = 0x60;
    for (unsigned i = 0; i < 8; ++i)
      CAN0[19 + i] = n + i;
    CAN0[1] = 0x01; /* transmission request */
    if ((CAN1[2] & 1) && CAN1[19] == (n & 0xFF))
      ++received;
    CAN1[1] = 0x04; /* release the receive buffer */
  }
  uartPuts("canloop: received ");
  uartPutHex(received);
  uartPutc('\n');
  uartFlush();
  return 0;
}

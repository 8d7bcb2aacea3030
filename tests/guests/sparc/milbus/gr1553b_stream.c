/* The traffic of the two-board benchmark (bench/milbus_pair.py): the
 * GR1553B as bus controller sends 32 words to terminal 5 in every 1 ms slot
 * (a descriptor and a branch back to it) and counts the BC events it
 * raises, 10000 of them: 10 simulated seconds. Built with IDLE the
 * descriptor is a dummy, so the same run carries no bus traffic. */
#include "leon3_uart.h"
#include "gr1553b_guest.h"

#define KEY 0x15520000u
#define TRANSFERS 10000u

enum { IRQ_ENABLE = 0x04 / 4, ACTION = 0x44 / 4, NEXT = 0x48 / 4 };

#ifdef IDLE
#define DUMMY (1u << 31)
#else
#define DUMMY 0u
#endif

static unsigned list[8] __attribute__((aligned(16)));
static unsigned short words[32];

int main(void) {
  unsigned irq = 0;
  volatile unsigned *bc = apbFind(0x04D, &irq);
  volatile unsigned *irqmp = apbFind(0x00D, 0);
  if (!bc || !irqmp) {
    uartPuts("stream: devices not found\n");
    return 1;
  }
  for (unsigned i = 0; i < 32; ++i)
    words[i] = (unsigned short)(0x1000 + i);
  list[0] = 1u << 27 | 250; /* BC event, 1 ms slot */
  list[1] = DUMMY | 0x2820; /* 32 words to terminal 5, sub-address 1 */
  list[2] = (unsigned)words;
  list[4] = 0x820000FF; /* always taken: jump back */
  list[5] = (unsigned)list;
  irqEnableLine(irqmp, irq);
  bc[IRQ_ENABLE] = 1;
  bc[NEXT] = (unsigned)list;
  bc[ACTION] = KEY | 1;
  while (irqCount < TRANSFERS)
    ;
  bc[ACTION] = KEY | 4; /* stop */
  putWord("stream: transfers", irqCount);
  uartFlush();
  return 0;
}

/* The receiving terminal of the two-board benchmark: the GR1553B as
 * terminal 5 takes every transfer to sub-address 1 into one descriptor
 * that points to itself, and the program ends at once; the terminal goes
 * on answering while its processor is halted. */
#include "leon3_uart.h"

enum { RT_CFG = 0x84 / 4, TABLE = 0x94 / 4 };

struct descriptor {
  unsigned w0, buffer, next;
};

static unsigned table[32 * 4] __attribute__((aligned(512)));
static struct descriptor rx __attribute__((aligned(16)));
static unsigned short words[32];

int main(void) {
  volatile unsigned *rt = apbFind(0x04D, 0);
  if (!rt) {
    uartPuts("sink: device not found\n");
    return 1;
  }
  rx.buffer = (unsigned)words;
  rx.next = (unsigned)&rx;
  table[4] = 1u << 17 | 1u << 15; /* receive, data-valid bit ignored */
  table[6] = (unsigned)&rx;
  rt[TABLE] = (unsigned)table;
  rt[RT_CFG] = 0x1553000B;
  return 0;
}

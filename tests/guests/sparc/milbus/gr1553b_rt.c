/* The GR1553B as remote terminal 5: a sub-address table with a receive
 * chain of two descriptors (sa 1), a transmit descriptor that asks for an
 * interrupt (sa 2), a receive limit of two words (sa 3), a one-word
 * receive (sa 4), mode codes 17 and 19 logged (19 with an interrupt), an
 * event-log ring of 16 entries and a time tag of 1 ms per count. Waits
 * for the six log entries the controller's list makes and prints them
 * with the descriptors and the words received. */
#include "leon3_uart.h"
#include "gr1553b_guest.h"

/* The log entries to wait for and the one whose interrupt is pending:
 * those of gr1553b_bc.c's list unless given. */
#ifndef LOG_ENTRIES
#define LOG_ENTRIES 6
#endif
#ifndef IRQ_ENTRY
#define IRQ_ENTRY 2
#endif
#define TEXT(x) #x
#define NUMBER(x) TEXT(x)

enum { IRQ = 0x00 / 4, IRQ_ENABLE = 0x04 / 4, RT_CFG = 0x84 / 4,
       BUS_STAT = 0x88 / 4, STAT_WORD = 0x8C / 4, SYNC = 0x90 / 4,
       TABLE = 0x94 / 4, MODE_CTRL = 0x98 / 4, TIME_TAG = 0xA4 / 4,
       LOG_MASK = 0xAC / 4, LOG_POS = 0xB0 / 4, LOG_IRQ_POS = 0xB4 / 4 };

struct descriptor {
  unsigned w0, buffer, next;
};

static unsigned table[32 * 4] __attribute__((aligned(512)));
static struct descriptor rx1[2] __attribute__((aligned(16)));
static struct descriptor tx2, rx3, rx4;
static unsigned short rx1Words[2][4];
static unsigned short tx2Words[4] = {0x5701, 0x5702, 0x5703, 0x5704};
static unsigned short rx3Words[2], rx4Words[1];
static unsigned eventLog[16] __attribute__((aligned(64)));

static void entry(unsigned sa, unsigned ctrl, const void *tx, const void *rx) {
  table[sa * 4] = ctrl;
  table[sa * 4 + 1] = (unsigned)tx;
  table[sa * 4 + 2] = (unsigned)rx;
}

static void chain(struct descriptor *d, void *words, struct descriptor *next) {
  d->w0 = 0;
  d->buffer = (unsigned)words;
  d->next = (unsigned)next;
}

int main(void) {
  unsigned irq = 0;
  volatile unsigned *rt = apbFind(0x04D, &irq);
  volatile unsigned *irqmp = apbFind(0x00D, 0);
  if (!rt || !irqmp) {
    uartPuts("rt: devices not found\n");
    return 1;
  }
  chain(&rx1[0], rx1Words[0], &rx1[1]);
  chain(&rx1[1], rx1Words[1], &rx1[0]);
  chain(&tx2, tx2Words, &tx2);
  chain(&rx3, rx3Words, &rx3);
  chain(&rx4, rx4Words, &rx4);
  entry(1, 1u << 15 | 1u << 14, 0, rx1);
  entry(2, 1u << 7 | 1u << 6 | 1u << 5, &tx2, 0);
  entry(3, 1u << 15 | 1u << 14 | 2u << 8, 0, &rx3);
  entry(4, 1u << 15 | 1u << 14, 0, &rx4);

  irqEnableLine(irqmp, irq);
  rt[IRQ_ENABLE] = 1u << 8;
  rt[TABLE] = (unsigned)table;
  rt[MODE_CTRL] = 0xC565; /* 17 "Log", 19 "Log+Irq", the rest legal */
  rt[LOG_MASK] = 0x1FFC0; /* 16 entries */
  rt[LOG_POS] = (unsigned)eventLog;
  rt[STAT_WORD] = 0xB17EC0DE;
  rt[BUS_STAT] = 0x4;           /* subsystem flag */
  rt[TIME_TAG] = 0x03E80000;    /* 1000 us per count, from 0 */
  rt[RT_CFG] = 0x1553000B;      /* address 5, enabled */

  while (rt[LOG_POS] != (unsigned)&eventLog[LOG_ENTRIES])
    ;
  for (unsigned i = 0; i < LOG_ENTRIES; ++i)
    putWord("rt: log", eventLog[i]);
  putWord("rt: irq position is entry " NUMBER(IRQ_ENTRY),
          rt[LOG_IRQ_POS] == (unsigned)&eventLog[IRQ_ENTRY]);
  putWord("rt: interrupts", irqCount);
  putWord("rt: irq register", rt[IRQ]);
  putWord("rt: sync", rt[SYNC]);
  putWord("rt: rx1[0]", rx1[0].w0);
  putWord("rt: rx1[1]", rx1[1].w0);
  putWord("rt: tx2", tx2.w0);
  putWord("rt: rx3", rx3.w0);
  putWord("rt: rx4", rx4.w0);
  putWord("rt: sa 1 next is rx1[1]", table[4 + 2] == (unsigned)&rx1[1]);
  for (unsigned i = 0; i < 4; ++i)
    putWord("rt: sa 1", rx1Words[0][i]);
  putWord("rt: sa 3", rx3Words[0]);
  putWord("rt: sa 3", rx3Words[1]);
  putWord("rt: sa 4", rx4Words[0]);
  uartFlush();
  return 0;
}

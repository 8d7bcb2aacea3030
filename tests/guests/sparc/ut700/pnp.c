/* Lists every AMBA plug-and-play entry of the system: the AHB masters and
 * slaves of the AHB controller's area, then the APB slaves behind each
 * AHB/APB bridge among the AHB slaves. An entry is printed when its
 * identification word is not 0: index, vendor, device, version and
 * interrupt, then its bank address registers as they stand. */
#include "leon3_uart.h"

#define AHB_PNP_MASTERS 0xFFFFF000u
#define AHB_PNP_SLAVES 0xFFFFF800u
#define GAISLER 0x01u
#define APBMST 0x006u

static void putDec(unsigned v) {
  if (v >= 10)
    putDec(v / 10);
  uartPutc('0' + v % 10);
}

static void putIdent(unsigned id) {
  uartPuts(" vendor ");
  uartPutHex(id >> 24);
  uartPuts(" device ");
  uartPutHex((id >> 12) & 0xFFF);
  uartPuts(" version ");
  putDec((id >> 5) & 0x1F);
  uartPuts(" irq ");
  putDec(id & 0x1F);
}

/* The start of a bank address register's area: AHB memory space, or I/O
 * space at the AHB I/O area of the controller. */
static unsigned ahbBarStart(unsigned bar) {
  unsigned address = bar & 0xFFF00000u;
  if ((bar & 0xF) == 3)
    return 0xFFF00000u | (address >> 12);
  return address;
}

static void listAhb(const char *kind, unsigned base) {
  for (unsigned i = 0; i < 64; ++i) {
    volatile unsigned *entry = (volatile unsigned *)(base + i * 32);
    if (!entry[0])
      continue;
    uartPuts("ahb ");
    uartPuts(kind);
    uartPutc(' ');
    putDec(i);
    uartPutc(':');
    putIdent(entry[0]);
    for (unsigned b = 4; b < 8; ++b) {
      uartPutc(' ');
      uartPutHex(entry[b]);
    }
    uartPutc('\n');
  }
}

static void listApb(unsigned bridge) {
  for (unsigned i = 0; i < 16; ++i) {
    volatile unsigned *entry =
        (volatile unsigned *)(bridge + 0xFF000u + i * 8);
    if (!entry[0])
      continue;
    uartPuts("apb ");
    uartPutHex(bridge);
    uartPutc(' ');
    putDec(i);
    uartPutc(':');
    putIdent(entry[0]);
    uartPutc(' ');
    uartPutHex(entry[1]);
    uartPuts(" at ");
    uartPutHex(bridge + ((entry[1] >> 20) << 8));
    uartPutc('\n');
  }
}

int main(void) {
  listAhb("master", AHB_PNP_MASTERS);
  listAhb("slave", AHB_PNP_SLAVES);
  for (unsigned i = 0; i < 64; ++i) {
    volatile unsigned *entry = (volatile unsigned *)(AHB_PNP_SLAVES + i * 32);
    unsigned id = entry[0];
    if ((id >> 24) == GAISLER && ((id >> 12) & 0xFFF) == APBMST)
      listApb(ahbBarStart(entry[4]));
  }
  uartPuts("pnp: done\n");
  uartFlush();
  return 0;
}

/* The GRPCI2 host bridge of leon3-pci.vorn from a guest: scans device
 * numbers 0 to 21 through the configuration window (absent numbers read
 * all ones) and prints the identification and class words of the devices
 * found; sizes BAR 0 of each with an all-ones write, assigns it, enables
 * memory space and writes and reads the memory behind it (each byte
 * offset is a cell of its own: offset 4 is cell 4); forces the device
 * interrupt and sees it pending on the IRQMP; and shows that bus number 1
 * is refused with CFGER. Traps stay disabled throughout. */
#include "leon3_uart.h"

#define GRPCI2 ((volatile unsigned *)0x80000400u)
#define CONFIG 0xFFF10000u
#define PCIMEM 0xC0000000u
#define IRQMP ((volatile unsigned *)0x80000200u)
enum { CTRL = 0x00 / 4, STATCAP = 0x04 / 4 };
enum { PENDING = 0x04 / 4, CLEAR = 0x0C / 4 };
enum { CFGER = 1u << 19, DIF = 1u << 8 };

/* Configuration words are little-endian, as on the PCI bus. */
static unsigned swap(unsigned v) {
  return v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24;
}
static unsigned cfgRead(unsigned dev, unsigned reg) {
  return swap(*(volatile unsigned *)(CONFIG | dev << 11 | reg));
}
static void cfgWrite(unsigned dev, unsigned reg, unsigned v) {
  *(volatile unsigned *)(CONFIG | dev << 11 | reg) = swap(v);
}

static void show(const char *name, unsigned v) {
  uartPuts(name);
  uartPuts(" = 0x");
  uartPutHex(v);
  uartPutc('\n');
}

static void showDevice(unsigned dev) {
  uartPuts("device ");
  uartPutc((char)('0' + dev / 10));
  uartPutc((char)('0' + dev % 10));
  uartPutc('\n');
}

int main(void) {
  unsigned found[22];
  unsigned count = 0;
  show("CTRL", GRPCI2[CTRL]);
  for (unsigned dev = 0; dev <= 21; ++dev) {
    unsigned id = cfgRead(dev, 0x00);
    if (id == 0xFFFFFFFFu)
      continue;
    found[count++] = dev;
    showDevice(dev);
    show("  vendor/device", id);
    show("  class/revision", cfgRead(dev, 0x08));
    show("  header/bist", cfgRead(dev, 0x0C));
  }
  show("devices found", count);

  for (unsigned i = 0; i < count; ++i) {
    unsigned dev = found[i];
    unsigned base = 0x00100000u * (i + 1);
    showDevice(dev);
    uartFlush(); /* the bridge logs the all-ones BAR type */
    cfgWrite(dev, 0x10, 0xFFFFFFFFu);
    show("  BAR0 after all-ones", cfgRead(dev, 0x10));
    cfgWrite(dev, 0x10, base);
    show("  BAR0 assigned", cfgRead(dev, 0x10));
    cfgWrite(dev, 0x04, 0x2); /* memory space */
    show("  command/status", cfgRead(dev, 0x04));
    volatile unsigned *mem = (volatile unsigned *)(PCIMEM + base);
    mem[0] = 0x11110000u + dev;
    mem[1] = 0x44440000u + dev; /* byte offset 4: cell 4 */
    show("  offset 0", mem[0]);
    show("  offset 4", mem[1]);
  }

  IRQMP[CLEAR] = 0xFFFE;
  GRPCI2[CTRL] = DIF;
  show("pending after DIF", IRQMP[PENDING] & 0xFFFE);
  uartFlush();
  IRQMP[CLEAR] = 0xFFFE;
  GRPCI2[CTRL] = 0;

  GRPCI2[CTRL] = 1u << 16; /* BusNumber 1 */
  uartFlush(); /* the bridge logs the refused cycle */
  (void)cfgRead(1, 0x00);
  show("STATCAP.CFGER", (GRPCI2[STATCAP] & CFGER) != 0);
  GRPCI2[CTRL] = 0;
  uartPuts("done\n");
  uartFlush();
  return 0;
}

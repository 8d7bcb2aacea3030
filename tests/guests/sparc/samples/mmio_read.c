/* Reads and writes the one register of an MMIOModel that the test maps at
 * 0xA0000000: the value the test gave it, the value written here, and an
 * offset where there is no register. */
#include "leon3_uart.h"

#define MMIO_BASE ((volatile unsigned *)0xA0000000u)

static void show(const char *what, unsigned v) {
  uartPuts("mmio: ");
  uartPuts(what);
  uartPuts(" ");
  uartPutHex(v);
  uartPutc('\n');
  /* The device's log lines come between whole lines of the console. */
  uartFlush();
}

int main(void) {
  show("register A", MMIO_BASE[0]);
  MMIO_BASE[0] = 0xCAFEF00Du;
  show("after write", MMIO_BASE[0]);
  show("offset 4", MMIO_BASE[1]);
  return 0;
}

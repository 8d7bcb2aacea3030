/* Processor 0 starts processor 1 through the IRQ(A)MP's boot address
 * register of processor 1 (offset 0x204): the address, with bit 0 set,
 * resets processor 1 to it and starts it there. Processor 1 begins at
 * bootEntry, not at the program's entry, records its index and the
 * address it started at, and powers down. Processor 0 prints the status
 * register before and after, the index, and whether processor 1 started
 * at bootEntry. */
#include "leon3_uart.h"
#include "boot_entry.h"

#define MPSTATUS ((volatile unsigned *)0xFF904010u)
#define BOOTADDRESS1 ((volatile unsigned *)0xFF904204u)


int main(void) {
  uartPuts("status ");
  uartPutHex(*MPSTATUS);
  *BOOTADDRESS1 = (unsigned)bootEntry | 1;
  while (bootedIndex == ~0u)
    ;
  uartPuts("\nbooted ");
  uartPutHex(bootedIndex);
  uartPuts("\nentry ok ");
  uartPutHex(bootedAt == (unsigned)bootEntry);
  uartPuts("\nstatus ");
  uartPutHex(*MPSTATUS);
  uartPutc('\n');
  return 0;
}

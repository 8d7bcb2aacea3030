/* Processor 0 starts processor 1 through the IRQ(A)MP's boot address
 * register of processor 1 (offset 0x204): the address, with bit 0 set,
 * resets processor 1 to it and starts it there. Processor 1 begins at
 * bootEntry, not at the program's entry, records its index and the
 * address it started at, and powers down. Processor 0 prints the status
 * register before and after, the index, and whether processor 1 started
 * at bootEntry. */
#include "leon3_uart.h"

#define MPSTATUS ((volatile unsigned *)0xFF904010u)
#define BOOTADDRESS1 ((volatile unsigned *)0xFF904204u)

volatile unsigned bootedIndex = ~0u, bootedAt = ~0u;

/* Processor 1's own start: traps off, supervisor, a stack of its own;
 * booted() returns to a power-down loop. */
__asm__(".section .text\n"
        "\t.balign 8\n"
        "\t.global bootEntry\n"
        "bootEntry:\n"
        "\tcall 1f\n"
        "\t nop\n"
        "1:\tset bootedAt, %g1\n"
        "\tst %o7, [%g1]\n"
        "\tset 0x006fff00, %sp\n"
        "\tmov 0, %fp\n"
        "\tcall booted\n"
        "\t nop\n"
        "2:\twr %g0, %asr19\n"
        "\tba 2b\n"
        "\t nop\n");

void bootEntry(void);

void booted(void) {
  unsigned v;
  __asm__ volatile("rd %%asr17, %0" : "=r"(v));
  bootedIndex = v >> 28;
}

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

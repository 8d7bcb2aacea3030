/* The start of a processor booted through the IRQ(A)MP's boot address
 * register: it records its index and the address it started at. */
#include "boot_entry.h"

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

void booted(void) {
  unsigned v;
  __asm__ volatile("rd %%asr17, %0" : "=r"(v));
  bootedIndex = v >> 28;
}

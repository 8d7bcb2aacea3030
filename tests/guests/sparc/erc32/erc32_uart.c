/* Console output of the ERC32 guests through UART A of the memory
 * controller, with the console functions of the LEON3 guests, so that
 * their sources build for the ERC32 too. */
#include "erc32_regs.h"
#include "leon3_uart.h"

void uartPutc(char c) {
  while (!(MEC_REG(MEC_UARTSTAT) & MEC_UART_THE))
    ;
  MEC_REG(MEC_UARTA) = (unsigned char)c;
}

void uartPuts(const char *s) {
  while (*s)
    uartPutc(*s++);
}

void uartPutHex(unsigned v) {
  for (int shift = 28; shift >= 0; shift -= 4)
    uartPutc("0123456789abcdef"[(v >> shift) & 15]);
}

void uartFlush(void) {
  while (!(MEC_REG(MEC_UARTSTAT) & MEC_UART_THE))
    ;
  while (!(MEC_REG(MEC_UARTSTAT) & MEC_UART_TSE))
    ;
}

/* Unless a guest handles its traps, a trap names itself and stops the
 * processor in error mode. */
__attribute__((weak)) int erc32Trap(unsigned tt, unsigned pc) {
  uartPuts("unexpected trap ");
  uartPutHex(tt);
  uartPuts(" at ");
  uartPutHex(pc);
  uartPutc('\n');
  uartFlush();
  erc32Halt(1);
}

/* Prints a line and halts at once, without waiting for the UART to send
 * it: only a board that gives its devices time after the halt shows the
 * line's last characters. */
#include "leon3_uart.h"

int main(void) {
  uartPuts("last characters\r\n");
  __asm__ volatile("ta 0");
  return 0;
}

/* Prints a greeting, the line "DONE" and one more line; a break on the
 * console line "DONE" stops the run before the last line is sent. */
#include "leon3_uart.h"

int main(void) {
  uartPuts("Hello from LEON3\n");
  uartPuts("DONE\n");
  uartPuts("after DONE\n");
  uartFlush();
  return 0;
}

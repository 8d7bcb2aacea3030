/* Prints one line, then counts for ever without idling: a run that only
 * Ctrl-C ends. */
#include "leon3_uart.h"

int main(void) {
  uartPuts("counting for ever\n");
  uartFlush();
  for (volatile unsigned count = 0;; ++count)
    ;
  return 0;
}

/* Prints a greeting through UART 1 of the LEON2 on-chip registers. */
#include "leon3_uart.h"

int main(void) {
  uartPuts("Hello from LEON2\n");
  return 0;
}

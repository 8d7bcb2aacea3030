/* Prints a greeting through the APBUART found by plug and play. */
#include "leon3_uart.h"

int main(void) {
  uartPuts("Hello from LEON3\n");
  return 0;
}

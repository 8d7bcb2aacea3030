/* Prints a greeting through UART A of the memory controller. */
#include "leon3_uart.h"

int main(void) {
  uartPuts("Hello from ERC32\n");
  return 0;
}

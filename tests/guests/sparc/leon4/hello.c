/* The smallest LEON4 guest: one line on the console. */
#include "leon3_uart.h"

int main(void) {
  uartPuts("Hello from LEON4\n");
  return 0;
}

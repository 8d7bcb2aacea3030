/* A program for the GDB end-to-end test: main calls a windowed function
 * that writes a global, then prints what it computed. */
#include "leon3_uart.h"

volatile int counter;

static int __attribute__((noinline)) bump(int step) {
  counter = counter + step;
  return counter * 2;
}

int main(void) {
  int result = bump(3);
  result += bump(4);
  uartPuts(result == 20 ? "gdbprog done\n" : "gdbprog wrong\n");
  return 0;
}

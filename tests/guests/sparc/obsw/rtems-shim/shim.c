/* The calls of the sample program on the bare LEON3 board: main runs Init
 * and exits with 0; console output goes to the UART that plug and play
 * finds, time to the first GPTIMER. */
#include <rtems.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdarg.h>

#include "leon3_uart.h"

#define GPTIMER_DEVICE 0x011
#define TIMER_ENABLE 0x1u
#define TIMER_LOAD 0x4u
/* 1 MHz ticks at the board's 50 MHz. */
#define SCALER_RELOAD 49u
#define TICKS_PER_SECOND 1000000u

int puts(const char *s) {
  uartPuts(s);
  uartPutc('\n');
  return 1;
}

static void putUnsigned(unsigned int v, unsigned int base) {
  char digits[10];
  int n = 0;
  do {
    unsigned int d = v % base;
    digits[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
    v /= base;
  } while (v);
  while (n)
    uartPutc(digits[--n]);
}

int printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  for (const char *p = format; *p; ++p) {
    if (*p != '%') {
      uartPutc(*p);
      continue;
    }
    switch (*++p) {
    case 's':
      uartPuts(va_arg(args, const char *));
      break;
    case 'd': {
      int v = va_arg(args, int);
      unsigned int magnitude = (unsigned int)v;
      if (v < 0) {
        uartPutc('-');
        magnitude = 0u - magnitude;
      }
      putUnsigned(magnitude, 10);
      break;
    }
    case 'x':
      putUnsigned(va_arg(args, unsigned int), 16);
      break;
    case '%':
      uartPutc('%');
      break;
    case '\0':
      --p;
      break;
    default:
      uartPutc('%');
      uartPutc(*p);
      break;
    }
  }
  va_end(args);
  return 0;
}

unsigned int sleep(unsigned int seconds) {
  volatile unsigned *timer = apbFind(GPTIMER_DEVICE, 0);
  if (!timer)
    return seconds;
  timer[1] = SCALER_RELOAD;
  timer[0] = SCALER_RELOAD;
  for (; seconds; --seconds) {
    timer[4 + 1] = TICKS_PER_SECOND - 1;
    timer[4 + 2] = TIMER_LOAD | TIMER_ENABLE; /* one shot */
    while (timer[4 + 2] & TIMER_ENABLE)
      ;
  }
  return 0;
}

void exit(int status) {
  (void)status;
  uartFlush();
  /* A trap with traps disabled puts the processor in error mode. */
  __asm__ __volatile__("ta 0");
  for (;;)
    ;
}

int main(void) {
  Init(0);
  exit(0);
}

/* The LEON2 I/O port: pins 0 and 1 are outputs, driven high and then pin 1
 * low again; I/O interrupt 0 is configured with byte 0xA5 (enabled, rising,
 * pin 5), and the guest waits until the test script raises input signal 5.
 * I/O interrupt 0 then raises internal interrupt 5, its pin's number. */
#include "leon2_regs.h"
#include "leon3_uart.h"

static volatile unsigned ioInterrupts, levelsInTrap, otherTraps, lastIrq;

int leon2Trap(unsigned tt) {
  if (tt > 0x10 && tt < 0x20) {
    lastIrq = tt - 0x10;
    levelsInTrap = LEON2_REG(GPIOINOUT);
    ++ioInterrupts;
  } else {
    ++otherTraps;
  }
  return 0;
}

static void line(const char *name, unsigned value) {
  uartPuts(name);
  uartPuts(" ");
  uartPutHex(value);
  uartPutc('\n');
}

int main(void) {
  LEON2_REG(GPIODIR) = (1u << 15) | 3;
  LEON2_REG(GPIOINOUT) = 3;
  LEON2_REG(GPIOINOUT) = 1;
  LEON2_REG(GPIOIRQ1) = 0xA5;
  LEON2_REG(IRQMASK) = 1u << 5;
  leon2EnableTraps(1);
  leon2SetPil(0);
  while (!ioInterrupts)
    ;
  line("interrupt", lastIrq);
  line("pins in the handler", levelsInTrap);
  line("interrupts", ioInterrupts);
  line("other traps", otherTraps);
  uartFlush();
  return 0;
}

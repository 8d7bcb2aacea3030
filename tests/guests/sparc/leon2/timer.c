/* The LEON2 timers over a prescaler of 10 cycles per tick: timer 1 reloads
 * and interrupts five times through interrupt 8, then underflows once
 * without reloading; timer 2 reloads with its interrupt masked, seen in
 * the pending register; the watchdog is left alone. */
#include "leon2_regs.h"
#include "leon3_uart.h"

enum { EN = 1, RL = 2, LD = 4 };

static volatile unsigned timer1Interrupts, otherTraps;

int leon2Trap(unsigned tt) {
  if (tt == 0x18)
    ++timer1Interrupts;
  else
    ++otherTraps;
  return 0;
}

static void line(const char *name, unsigned value) {
  uartPuts(name);
  uartPuts(" ");
  uartPutHex(value);
  uartPutc('\n');
}

int main(void) {
  LEON2_REG(PRESCRLD) = 9;
  LEON2_REG(IRQMASK) = 1u << 8;
  leon2EnableTraps(1);
  leon2SetPil(0);

  LEON2_REG(TIMER1RLD) = 99;
  LEON2_REG(TIMER1CTRL) = LD | RL | EN;
  while (timer1Interrupts < 5)
    ;
  LEON2_REG(TIMER1CTRL) = 0;
  line("timer1 interrupts", timer1Interrupts);

  /* Without reload the counter ends at all ones and en is cleared. */
  LEON2_REG(TIMER1RLD) = 9;
  LEON2_REG(TIMER1CTRL) = LD | EN;
  while (timer1Interrupts < 6)
    ;
  line("timer1 counter", LEON2_REG(TIMER1CNT));
  line("timer1 control", LEON2_REG(TIMER1CTRL));

  /* Timer 2 reloads; its interrupt 9 is masked and stays pending. */
  unsigned underflows = 0, inRange = 1;
  LEON2_REG(TIMER2RLD) = 49;
  LEON2_REG(TIMER2CTRL) = LD | RL | EN;
  while (underflows < 3) {
    if (LEON2_REG(IRQPEND) & (1u << 9)) {
      LEON2_REG(IRQCLEAR) = 1u << 9;
      ++underflows;
    }
    if (LEON2_REG(TIMER2CNT) > 49)
      inRange = 0;
  }
  LEON2_REG(TIMER2CTRL) = 0;
  line("timer2 underflows", underflows);
  line("timer2 counter within reload", inRange);
  line("timer2 control", LEON2_REG(TIMER2CTRL));

  line("watchdog", LEON2_REG(WATCHDOG));
  line("other traps", otherTraps);
  uartFlush();
  return 0;
}

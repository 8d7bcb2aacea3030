/* The timers and UART A's transmit interrupt of the memory controller,
 * counted through the trap table: the general-purpose timer (interrupt 12)
 * reloading, then once without reload; the real-time clock (interrupt 13)
 * reloading; UART A (interrupt 4) on each byte that leaves its hold
 * register. The processor's acknowledge clears each pending bit. */
#include "erc32_regs.h"
#include "leon3_uart.h"

#define GPT_START                                                              \
  (MEC_TIMER_RELOAD | MEC_TIMER_LOAD | MEC_TIMER_ENABLE | MEC_TIMER_LOADSCALER)

static volatile unsigned interrupts[16], otherTraps;

int erc32Trap(unsigned tt, unsigned pc) {
  (void)pc;
  if (tt > 0x10 && tt < 0x20) {
    ++interrupts[tt - 0x10];
    return 0;
  }
  ++otherTraps;
  return 1;
}

static void line(const char *name, unsigned value) {
  uartPuts(name);
  uartPuts(" ");
  uartPutHex(value);
  uartPutc('\n');
}

int main(void) {
  MEC_REG(MEC_IRQMASK) = 0x7ffeu & ~(1u << 12 | 1u << 13);
  erc32SetPil(0);

  /* Scaler 9, counter 99: an interrupt every 1000 cycles. */
  MEC_REG(MEC_GPTSCAL) = 9;
  MEC_REG(MEC_GPTCNT) = 99;
  MEC_REG(MEC_TIMERCTRL) = GPT_START;
  while (interrupts[12] < 5)
    ;
  MEC_REG(MEC_TIMERCTRL) = 0;
  line("gpt interrupts", interrupts[12]);

  /* Without reload it stops at zero and its enable bit clears. */
  MEC_REG(MEC_GPTCNT) = 49;
  MEC_REG(MEC_TIMERCTRL) = GPT_START & ~MEC_TIMER_RELOAD;
  while (interrupts[12] < 6)
    ;
  line("gpt counter", MEC_REG(MEC_GPTCNT));
  line("timer control", MEC_REG(MEC_TIMERCTRL));

  /* Scaler 4, counter 199: every 1000 cycles as well. */
  MEC_REG(MEC_RTCSCAL) = 4;
  MEC_REG(MEC_RTCCNT) = 199;
  MEC_REG(MEC_TIMERCTRL) = GPT_START << MEC_RTC_SHIFT;
  while (interrupts[13] < 3)
    ;
  unsigned running = MEC_REG(MEC_TIMERCTRL);
  MEC_REG(MEC_TIMERCTRL) = 0;
  line("rtc interrupts", interrupts[13]);
  line("rtc control running", running);
  line("gpt interrupts", interrupts[12]);

  /* Each byte raises interrupt 4 as it moves from the hold register to
   * the shift register. The bytes printed before left it pending. */
  uartFlush();
  MEC_REG(MEC_IRQCLEAR) = 1u << 4;
  MEC_REG(MEC_IRQMASK) = 0x7ffeu & ~(1u << 4);
  uartPuts("uart transmit\n");
  uartFlush();
  MEC_REG(MEC_IRQMASK) = 0x7ffeu;
  line("uart interrupts", interrupts[4]);
  line("pending", MEC_REG(MEC_IRQPEND));
  line("other traps", otherTraps);
  return 0;
}

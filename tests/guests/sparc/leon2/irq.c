/* The LEON2 interrupt controller: interrupts 5 and 2 at low priority and 3
 * at high priority forced together (3 is taken first), a forced interrupt
 * that is also pending (its acknowledge clears only the force bit), and
 * the clear register. Each handler entry records the interrupt and the
 * pending and force registers as it found them. */
#include "leon2_regs.h"
#include "leon3_uart.h"

struct Entry {
  unsigned Irq, Pending, Forced;
};

static volatile struct Entry entries[16];
static volatile unsigned taken, otherTraps;

int leon2Trap(unsigned tt) {
  if (tt > 0x10 && tt < 0x20 && taken < 16) {
    entries[taken].Irq = tt - 0x10;
    entries[taken].Pending = LEON2_REG(IRQPEND);
    entries[taken].Forced = LEON2_REG(IRQFORCE);
    ++taken;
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

static void settle(void) {
  for (volatile int i = 0; i < 100; ++i)
    ;
}

static void report(const char *title, unsigned from) {
  uartPuts(title);
  uartPutc('\n');
  for (unsigned i = from; i < taken; ++i) {
    line("  irq", entries[i].Irq);
    line("    pending", entries[i].Pending);
    line("    forced", entries[i].Forced);
  }
}

int main(void) {
  leon2EnableTraps(1);

  /* 5 and 2 low, 3 high. */
  LEON2_REG(IRQMASK) = (1u << (16 + 3)) | (1u << 5) | (1u << 3) | (1u << 2);
  LEON2_REG(IRQFORCE) = (1u << 5) | (1u << 3) | (1u << 2);
  leon2SetPil(0);
  settle();
  leon2SetPil(15);
  report("priorities", 0);
  line("force after", LEON2_REG(IRQFORCE));

  /* Interrupt 4 forced and pending. */
  unsigned from = taken;
  LEON2_REG(IRQMASK) = 1u << 4;
  LEON2_REG(IRQPEND) = 1u << 4;
  LEON2_REG(IRQFORCE) = 1u << 4;
  leon2SetPil(0);
  settle();
  leon2SetPil(15);
  report("forced and pending", from);
  line("pending after", LEON2_REG(IRQPEND));

  /* Cleared before the processor may take it, then lowered by a write of
   * the pending register. */
  from = taken;
  LEON2_REG(IRQMASK) = 1u << 2;
  LEON2_REG(IRQPEND) = 1u << 2;
  LEON2_REG(IRQCLEAR) = 1u << 2;
  line("pending after clear", LEON2_REG(IRQPEND));
  line("clear reads", LEON2_REG(IRQCLEAR));
  LEON2_REG(IRQPEND) = 0;
  leon2SetPil(0);
  settle();
  leon2SetPil(15);
  line("taken after clear", taken - from);
  line("other traps", otherTraps);
  uartFlush();
  return 0;
}

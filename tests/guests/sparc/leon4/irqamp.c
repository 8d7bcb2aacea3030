/* The IRQ(A)MP as processor 0 sees it, in three steps:
 *
 * 1. Timestamp set 0 watches line 5, the fifth timer of the first timer
 *    unit. Forcing level 5 stamps nothing. The timer's first underflow
 *    stamps the assertion (S1); a second one
 *    while line 5 is still pending does not restamp; the interrupt trap
 *    taken once the line is unmasked stamps the acknowledge (S2). Writing
 *    S1 and S2 as 1 clears them.
 * 2. ICSELR puts processor 1 on internal controller 1, whose window is
 *    the second 4 KiB: a write to processor 1's mask through controller 0
 *    is refused, the same write through controller 1 is taken. Once
 *    ASMPCTRL locks it, ICSELR refuses writes.
 * 3. The boot address register of processor 1, written with bit 0 set,
 *    starts processor 1 at bootEntry.
 *
 * Each line gives a register read back, or 1/0 for a relation. */
#include "leon3_uart.h"
#include "boot_entry.h"

#define IRQAMP(offset) ((volatile unsigned *)(0xFF904000u + (offset)))
#define PENDING IRQAMP(0x004)
#define MPSTATUS IRQAMP(0x010)
#define ASMPCTRL IRQAMP(0x020)
#define ICSELR0 IRQAMP(0x024)
#define MASK0 IRQAMP(0x040)
#define FORCE0 IRQAMP(0x080)
#define MASK1_CTRL0 IRQAMP(0x044)
#define MASK1_CTRL1 IRQAMP(0x1044)
#define ITCNT0 IRQAMP(0x100)
#define ITSTMPC0 IRQAMP(0x104)
#define ITSTAMPAS0 IRQAMP(0x108)
#define ITSTAMPAC0 IRQAMP(0x10C)
#define BOOTADDRESS1 IRQAMP(0x204)

#define TIMER(offset) ((volatile unsigned *)(0xFF908000u + (offset)))
#define SCALER TIMER(0x00)
#define SCALER_RELOAD TIMER(0x04)
#define TIMER5_RELOAD TIMER(0x54)
#define TIMER5_CONTROL TIMER(0x58)

#define TIMER_EN 0x01u
#define TIMER_RS 0x02u
#define TIMER_LD 0x04u
#define TIMER_IE 0x08u
#define TIMER_IP 0x10u

#define LINE 5u
#define S1 0x04000000u
#define S2 0x02000000u

volatile unsigned handled;

/* The trap table: interrupt level 5 (tt 0x15) counts in "handled" and
 * returns to the interrupted instruction. Nothing else is expected. */
__asm__(".section .text\n"
        "\t.balign 4096\n"
        "trapTable:\n"
        "\t.skip 0x150\n"
        "\tsethi %hi(level5), %l4\n"
        "\tjmp %l4 + %lo(level5)\n"
        "\t nop\n"
        "\tnop\n"
        "level5:\n"
        "\tset handled, %l4\n"
        "\tld [%l4], %l5\n"
        "\tadd %l5, 1, %l5\n"
        "\tst %l5, [%l4]\n"
        "\tjmp %l1\n"
        "\t rett %l2\n");

static void show(const char *name, unsigned v) {
  uartPuts(name);
  uartPutc(' ');
  uartPutHex(v);
  uartPutc('\n');
}

static void waitTimerIp(void) {
  while (!(*TIMER5_CONTROL & TIMER_IP))
    ;
}

/* Traps on at processor interrupt level 0 until the handler has run once,
 * then off again. */
static void takeInterrupt(void) {
  __asm__ volatile("set trapTable, %%g1\n\t"
                   "wr %%g1, %%tbr\n\t"
                   "rd %%psr, %%g1\n\t"
                   "andn %%g1, 0xf00, %%g1\n\t"
                   "or %%g1, 0x20, %%g1\n\t"
                   "wr %%g1, %%psr\n\t"
                   "nop\n\tnop\n\tnop"
                   :
                   :
                   : "g1", "memory");
  while (!handled)
    ;
  __asm__ volatile("rd %%psr, %%g1\n\t"
                   "or %%g1, 0xf00, %%g1\n\t"
                   "andn %%g1, 0x20, %%g1\n\t"
                   "wr %%g1, %%psr\n\t"
                   "nop\n\tnop\n\tnop"
                   :
                   :
                   : "g1", "memory");
}

static void timestamps(void) {
  *ITSTMPC0 = LINE;
  show("itstmpc", *ITSTMPC0);

  /* Forcing the level raises no line: no stamp. */
  *FORCE0 = 1u << LINE;
  show("forced", *FORCE0);
  *FORCE0 = (1u << LINE) << 16;
  show("forced itstmpc", *ITSTMPC0);

  /* Timer 5 underflows every 10 x 100 cycles and raises line 5. */
  unsigned before = *ITCNT0;
  *SCALER_RELOAD = 9;
  *SCALER = 9;
  *TIMER5_RELOAD = 99;
  *TIMER5_CONTROL = TIMER_LD | TIMER_RS | TIMER_IE | TIMER_EN;
  waitTimerIp();
  unsigned after = *ITCNT0;
  unsigned asserted = *ITSTAMPAS0;
  show("raised itstmpc", *ITSTMPC0);
  show("raised pending", *PENDING);
  show("assert stamp within", before < asserted && asserted <= after);

  *TIMER5_CONTROL = TIMER_IP | TIMER_RS | TIMER_IE | TIMER_EN;
  waitTimerIp();
  *TIMER5_CONTROL = TIMER_IP; /* stopped */
  show("raised again restamped", *ITSTAMPAS0 != asserted);

  *MASK0 = 1u << LINE;
  takeInterrupt();
  *MASK0 = 0;
  show("handled", handled);
  show("acked itstmpc", *ITSTMPC0);
  show("acked pending", *PENDING);
  show("stamps ordered", asserted < *ITSTAMPAC0);

  *ITSTMPC0 = S1 | S2 | LINE;
  show("cleared itstmpc", *ITSTMPC0);
}

static void controllers(void) {
  *ICSELR0 = 0x01000000u; /* processor 1 on controller 1 */
  show("icselr0", *ICSELR0);
  uartFlush(); /* the refusal's message after the line */
  *MASK1_CTRL0 = 1u << LINE;
  show("mask1 through 0", *MASK1_CTRL1);
  *MASK1_CTRL1 = 1u << LINE;
  show("mask1 through 1", *MASK1_CTRL0);
  *MASK1_CTRL1 = 0;
  *ASMPCTRL = 1; /* lock */
  show("asmpctrl", *ASMPCTRL);
  uartFlush();
  *ICSELR0 = 0;
  show("locked icselr0", *ICSELR0);
}

static void bootProcessor1(void) {
  show("status", *MPSTATUS);
  *BOOTADDRESS1 = (unsigned)bootEntry | 1;
  while (bootedIndex == ~0u)
    ;
  show("booted", bootedIndex);
  show("entry ok", bootedAt == (unsigned)bootEntry);
  show("status", *MPSTATUS);
}

int main(void) {
  timestamps();
  controllers();
  bootProcessor1();
  return 0;
}

#ifndef LEON2_REGS_H
#define LEON2_REGS_H
/* The LEON2 on-chip registers at 0x80000000, by offset. */
#define LEON2_REG(offset) (*(volatile unsigned *)(0x80000000u + (offset)))

#define CACHECTRL 0x14
#define TIMER1CNT 0x40
#define TIMER1RLD 0x44
#define TIMER1CTRL 0x48
#define WATCHDOG 0x4C
#define TIMER2CNT 0x50
#define TIMER2RLD 0x54
#define TIMER2CTRL 0x58
#define PRESCCNT 0x60
#define PRESCRLD 0x64
#define UART1DATA 0x70
#define UART1STAT 0x74
#define UART1CTRL 0x78
#define UART1SCAL 0x7C
#define IRQMASK 0x90
#define IRQPEND 0x94
#define IRQFORCE 0x98
#define IRQCLEAR 0x9C
#define GPIOINOUT 0xA0
#define GPIODIR 0xA4
#define GPIOIRQ1 0xA8
#define GPIOIRQ2 0xAC

/* Sets the processor's interrupt level (0 lets every interrupt in) and
 * turns traps on or off. */
void leon2SetPil(unsigned pil);
void leon2EnableTraps(int on);
/* Ends the program at once, as returning from main does. */
void leon2Halt(void) __attribute__((noreturn));
/* The trap handler a guest may define: 0 retries the trapped
 * instruction, 1 goes on after it. */
int leon2Trap(unsigned tt);
#endif

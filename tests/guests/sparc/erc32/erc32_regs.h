#ifndef ERC32_REGS_H
#define ERC32_REGS_H
/* The registers of the ERC32 memory controller at 0x01F80000, by offset,
 * and the helpers of the ERC32 runtime (erc32_start.S). */
#define MEC_REG(offset) (*(volatile unsigned *)(0x01F80000u + (offset)))

#define MEC_CONTROL 0x000
#define MEC_IRQPEND 0x044
#define MEC_IRQMASK 0x048
#define MEC_IRQCLEAR 0x04C
#define MEC_IRQFORCE 0x050
#define MEC_RTCCNT 0x080
#define MEC_RTCSCAL 0x084
#define MEC_GPTCNT 0x088
#define MEC_GPTSCAL 0x08C
#define MEC_TIMERCTRL 0x098
#define MEC_UARTA 0x0E0
#define MEC_UARTB 0x0E4
#define MEC_UARTSTAT 0x0E8

/* Timer control bits of the general-purpose timer; the real-time clock's
 * are 8 places up. */
#define MEC_TIMER_RELOAD 0x1u
#define MEC_TIMER_LOAD 0x2u
#define MEC_TIMER_ENABLE 0x4u
#define MEC_TIMER_LOADSCALER 0x8u
#define MEC_RTC_SHIFT 8

/* UART A status bits; UART B's are 16 places up. */
#define MEC_UART_DR 0x1u
#define MEC_UART_TSE 0x2u
#define MEC_UART_THE 0x4u

/* Sets the processor's interrupt level (0 lets every interrupt in), turns
 * traps on or off, reads and writes the PSR. */
void erc32SetPil(unsigned pil);
void erc32EnableTraps(int on);
unsigned erc32ReadPsr(void);
void erc32WritePsr(unsigned psr);

/* Called for every trap other than reset and the window traps, with
 * traps enabled at interrupt level 15, in a window of its own: tt is the
 * trap type, pc the trapped instruction's address. Returns 0 to run the
 * trapped instruction again (interrupts), 1 to go on after it. The default
 * prints the trap and stops the processor in error mode. */
int erc32Trap(unsigned tt, unsigned pc);

/* Stops the processor: traps off, then a trap (error mode). A normal end
 * traps with "ta 0", another with "ta 1". */
void erc32Halt(int failed) __attribute__((noreturn));

#define ERC32_PSR_EF 0x1000u
#define ERC32_PSR_ET 0x20u
#endif

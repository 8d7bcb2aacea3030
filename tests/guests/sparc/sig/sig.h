#ifndef SIG_H
#define SIG_H
/* The signature of a guest: lines of text collected in RAM and written to
 * the APBUART after main returns, and the record of the last trap that the
 * trap table took (sig_start.S). */

struct SigTrap {
  unsigned count; /* traps recorded since sigTrapClear */
  unsigned tt;
  unsigned pc, npc, psr;
  unsigned fsr; /* stored only when the FPU was enabled */
  unsigned mmuFsr, mmuFar; /* traps 1 and 9, when sigTrapReadsMmu is set */
  unsigned ttLog[8];       /* tt of trap number n at ttLog[(n - 1) % 8] */
};
extern volatile struct SigTrap sigTrap;
/* Non-zero: the trap table reads (and so clears) the MMU fault status. */
extern volatile unsigned sigTrapReadsMmu;

struct SigWindowTraps {
  unsigned overflows, underflows;
  unsigned overflowTt, underflowTt; /* tt that each handler found in TBR */
};
extern volatile struct SigWindowTraps sigWindowTraps;

/* The text written so far, as it will reach the UART. */
extern char sigText[];
extern unsigned sigLength;

void sigPuts(const char *s);
void sigPutc(char c);
/* " name=value", the value in 2 or 8 hexadecimal digits or in decimal. */
void sigHex2(const char *name, unsigned value);
void sigHex8(const char *name, unsigned value);
void sigDec(const char *name, unsigned value);
void sigEnd(void);

/* Clears the record (not sigTrapReadsMmu). */
void sigTrapClear(void);
/* " tt=xx n=d" of the traps since the last clear, then a clear. */
void sigTrapReport(void);

/* Writes the signature to the UART data register without reading its
 * status: each byte is followed by a pause of several hundred instructions,
 * longer than one character at the UART's fastest rate (scaler 0: 80 clock
 * cycles), so no byte meets a full FIFO and the last one has left before
 * the processor halts. A signature cut at its capacity ends in a line
 * that says so. */
void sigFlush(void);

/* User mode: entered by clearing PSR.S; left by the trap table's tt 0xfe. */
static inline void sigEnterUser(void) {
  __asm__ volatile("rd %%psr, %%g1\n\t"
                   "andn %%g1, 0x80, %%g1\n\t"
                   "wr %%g1, %%psr\n\t"
                   "nop\n\tnop\n\tnop" ::: "g1", "memory", "cc");
}
static inline void sigLeaveUser(void) {
  __asm__ volatile("ta 0x7e" ::: "memory");
}

/* PSR fields in supervisor mode. */
static inline unsigned sigReadPsr(void) {
  unsigned psr;
  __asm__ volatile("rd %%psr, %0" : "=r"(psr));
  return psr;
}
static inline void sigWritePsr(unsigned psr) {
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" ::"r"(psr)
                   : "memory", "cc");
}
#define SIG_PSR_EF 0x1000u

/* FSR without the fields that name the implementation (NS, ver, qne). */
#define SIG_FSR_MASK 0xcf81cfffu
#endif

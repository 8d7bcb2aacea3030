/* The signature buffer, its output through the board's UART, and the trap
 * record that sig_start.S fills. */
#include "sig.h"

#ifdef SIG_LEON2
/* UART 1 of the LEON2 on-chip registers, which transmits on I/O pin 15:
 * its hold register holds one byte, so each byte waits for it to empty. */
#define UART_DATA ((volatile unsigned *)0x80000070)
#define UART_STATUS ((volatile unsigned *)0x80000074)
#define UART_CONTROL ((volatile unsigned *)0x80000078)
#define IO_DIRECTION ((volatile unsigned *)0x800000A4)
#elif defined SIG_ERC32
/* UART A of the ERC32 memory controller, which has no control register;
 * the last byte has left when the shift register is empty. */
#define UART_DATA ((volatile unsigned *)0x01F800E0)
#define UART_STATUS ((volatile unsigned *)0x01F800E8)
#define UART_SHIFT_EMPTY 2u
#else
#define UART_DATA ((volatile unsigned *)0x80000100)
#define UART_CONTROL ((volatile unsigned *)0x80000108)
#endif
#define SIG_CAPACITY 16384

volatile struct SigTrap sigTrap;
volatile struct SigWindowTraps sigWindowTraps;
volatile unsigned sigTrapReadsMmu;
char sigText[SIG_CAPACITY];
unsigned sigLength;
static unsigned sigLost;

void sigPutc(char c) {
  if (sigLength < SIG_CAPACITY)
    sigText[sigLength++] = c;
  else
    ++sigLost;
}

void sigPuts(const char *s) {
  while (*s)
    sigPutc(*s++);
}

static void putHex(unsigned value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    sigPutc("0123456789abcdef"[(value >> shift) & 15]);
}

static void putName(const char *name) {
  sigPutc(' ');
  sigPuts(name);
  sigPutc('=');
}

void sigHex2(const char *name, unsigned value) {
  putName(name);
  putHex(value, 2);
}

void sigHex8(const char *name, unsigned value) {
  putName(name);
  putHex(value, 8);
}

void sigDec(const char *name, unsigned value) {
  char digits[10];
  int n = 0;
  putName(name);
  do {
    digits[n++] = (char)('0' + value % 10);
    value /= 10;
  } while (value);
  while (n)
    sigPutc(digits[--n]);
}

void sigEnd(void) { sigPutc('\n'); }

void sigTrapClear(void) {
  sigTrap.count = 0;
  sigTrap.tt = 0;
  sigTrap.fsr = 0;
  sigTrap.mmuFsr = sigTrap.mmuFar = 0;
  for (unsigned i = 0; i < 8; ++i)
    sigTrap.ttLog[i] = 0;
}

void sigTrapReport(void) {
  sigHex2("tt", sigTrap.tt);
  sigDec("n", sigTrap.count);
  sigTrapClear();
}

static void send(char c) {
#ifdef UART_STATUS
  while (!(*UART_STATUS & 4)) /* transmitter hold register empty */
    ;
#endif
  *UART_DATA = (unsigned char)c;
  for (volatile unsigned pause = 0; pause < 100; ++pause)
    ;
}

void sigFlush(void) {
#ifdef IO_DIRECTION
  *IO_DIRECTION |= 1u << 15;
#endif
#ifdef UART_CONTROL
  *UART_CONTROL |= 3; /* receiver and transmitter enabled */
#endif
  for (unsigned i = 0; i < sigLength; ++i)
    send(sigText[i]);
  if (sigLost)
    for (const char *s = "signature truncated\n"; *s; ++s)
      send(*s);
#ifdef UART_SHIFT_EMPTY
  while (!(*UART_STATUS & UART_SHIFT_EMPTY))
    ;
#endif
}

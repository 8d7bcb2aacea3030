/* Reads two RAM words that the running script has marked, with the RAM
 * EDAC of the FTMCTRL enabled (MCFG2.RM first, then MCFG3 bit 9): the
 * faulty word at 0x40100000 is an uncorrectable error, whose data access
 * error trap (0x29) the handler below records and skips; the upset word
 * at 0x40100010 is corrected and read. After each read the AHB status
 * register and its failing address are printed, then cleared. Any other
 * trap enters error mode with a trap other than "ta 0". */
#include "leon3_uart.h"

#define FAULTY_WORD 0x40100000u
#define UPSET_WORD 0x40100010u

volatile unsigned trapType;

__asm__(
    "	.section .text\n"
    "	.align 4096\n"
    "trapTable:\n"
    "	.rept 0x29\n"
    "	ta 1; nop; nop; nop\n"
    "	.endr\n"
    "	b dataAccessError; nop; nop; nop\n"
    "	.rept 256 - 0x2A\n"
    "	ta 1; nop; nop; nop\n"
    "	.endr\n"
    /* The load never completed: go on after it. */
    "dataAccessError:\n"
    "	rd %tbr, %l3\n"
    "	srl %l3, 4, %l3\n"
    "	and %l3, 0xff, %l3\n"
    "	sethi %hi(trapType), %l4\n"
    "	st %l3, [%l4 + %lo(trapType)]\n"
    "	jmp %l2\n"
    "	 rett %l2 + 4\n"
    "	.global trapTable\n");

extern char trapTable[];

static unsigned loadWord(unsigned address) {
  unsigned value = 0xDEADBEEFu;
  __asm__ volatile("nop\n\tld [%1], %0\n\tnop" : "+r"(value) : "r"(address)
                   : "memory");
  return value;
}

static void report(const char *what, volatile unsigned *ahbstat,
                   unsigned value) {
  uartPuts(what);
  uartPuts(": word ");
  uartPutHex(value);
  uartPuts(" tt ");
  uartPutHex(trapType);
  uartPuts(" status ");
  uartPutHex(ahbstat[0]);
  uartPuts(" address ");
  uartPutHex(ahbstat[1]);
  uartPutc('\n');
  ahbstat[0] = 0; /* NE clear: re-arms recording */
  trapType = 0;
}

int main(void) {
  volatile unsigned *ftmctrl = apbFind(0x054, 0);
  volatile unsigned *ahbstat = apbFind(0x052, 0);
  if (!ftmctrl || !ahbstat) {
    uartPuts("edac: devices not found\n");
    return 1;
  }
  uartPuts("edac: mcfg3 ");
  uartPutHex(ftmctrl[2]);
  uartPutc('\n');
  ftmctrl[1] |= 0x40;  /* MCFG2.RM: read-modify-write of sub-word stores */
  ftmctrl[2] |= 0x200; /* MCFG3: RAM EDAC */
  uartPuts("edac: mcfg3 ");
  uartPutHex(ftmctrl[2]);
  uartPutc('\n');
  ahbstat[0] = 0;

  __asm__ volatile("wr %0, %%tbr\n\tnop\n\tnop\n\tnop" : : "r"(trapTable));
  unsigned psr;
  __asm__ volatile("rd %%psr, %0" : "=r"(psr));
  psr |= 0xF20u; /* PIL = 15, ET = 1 */
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));

  report("faulty", ahbstat, loadWord(FAULTY_WORD));
  report("upset", ahbstat, loadWord(UPSET_WORD));

  psr &= ~0x20u;
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));
  uartPuts("edac: done\n");
  uartFlush();
  return 0;
}

/* The TI peripherals of the LEON3 board of leon3-ti.vorn: prints through
 * the SCI/LIN transmit buffer, lets RTI compare 0 (with an update compare)
 * raise request 2 into the VIM, reads the counters, the flag and the VIM's
 * index registers after each match and after clearing the flag, remaps the
 * request to another channel routed to FIQ, and freezes the counter.
 *
 * The prescale period is 100000 RTICLK cycles (50000 processor cycles at
 * 50 MHz), so a counter read a few hundred cycles after a match still
 * shows the compare value whatever the exact instruction timing. */

#define RTI ((volatile unsigned *)0x80001000u)
#define VIM ((volatile unsigned *)0x80001200u)
#define SCI ((volatile unsigned *)0x80001300u)

enum {
  RTIGCTRL = 0x00 / 4,
  RTIFRC0 = 0x10 / 4,
  RTIUC0 = 0x14 / 4,
  RTICPUC0 = 0x18 / 4,
  RTICOMP0 = 0x50 / 4,
  RTIUDCP0 = 0x54 / 4,
  RTISETINTENA = 0x80 / 4,
  RTIINTFLAG = 0x88 / 4
};
enum {
  IRQINDEX = 0x00 / 4,
  FIQINDEX = 0x04 / 4,
  FIRQPR0 = 0x10 / 4,
  INTREQ0 = 0x20 / 4,
  REQENASET0 = 0x30 / 4,
  CHANCTRL0 = 0x80 / 4
};
enum { SCIFLR = 0x1C / 4, SCITD = 0x38 / 4 };

static void putc_(char c) {
  while (!(SCI[SCIFLR] & 0x100)) /* TXRDY */
    ;
  SCI[SCITD] = (unsigned char)c;
}

static void puts_(const char *s) {
  while (*s)
    putc_(*s++);
}

static void putHex(unsigned v) {
  for (int shift = 28; shift >= 0; shift -= 4)
    putc_("0123456789abcdef"[(v >> shift) & 15]);
}

static void show(const char *name, unsigned v) {
  puts_(name);
  puts_(" = 0x");
  putHex(v);
  putc_('\n');
}

/* Waits for the compare 0 flag; the counters are read at once after it. */
static void waitForMatch(void) {
  while (!(RTI[RTIINTFLAG] & 1))
    ;
  unsigned frc = RTI[RTIFRC0];
  unsigned uc = RTI[RTIUC0];
  show("RTIINTFLAG", RTI[RTIINTFLAG]);
  show("RTIFRC0", frc);
  puts_(uc < 5000 ? "RTIUC0 below 5000\n" : "RTIUC0 too large\n");
  show("RTICOMP0", RTI[RTICOMP0]);
  show("INTREQ0", VIM[INTREQ0]);
  show("IRQINDEX", VIM[IRQINDEX]);
  show("FIQINDEX", VIM[FIQINDEX]);
}

int main(void) {
  puts_("ti: SCI/LIN console\n");
  show("SCITD", SCI[SCITD]);

  /* Channel 2 enabled as IRQ; channels 0 and 1 come with it. */
  VIM[REQENASET0] = 0x4;
  show("REQENASET0", VIM[REQENASET0]);
  show("IRQINDEX", VIM[IRQINDEX]);

  RTI[RTICPUC0] = 99999;
  RTI[RTICOMP0] = 3;
  RTI[RTIUDCP0] = 2;
  RTI[RTISETINTENA] = 1;
  RTI[RTIGCTRL] = 1;
  puts_("match 1\n");
  waitForMatch();

  RTI[RTIINTFLAG] = 1;
  puts_("flag cleared\n");
  show("RTIINTFLAG", RTI[RTIINTFLAG]);
  show("IRQINDEX", VIM[IRQINDEX]);

  /* Request 2 now drives channel 5, routed to FIQ. */
  VIM[CHANCTRL0] = 0x00010503;
  VIM[FIRQPR0] = 0x20;
  VIM[REQENASET0] = 0x20;
  show("CHANCTRL0", VIM[CHANCTRL0]);
  show("FIRQPR0", VIM[FIRQPR0]);
  puts_("match 2\n");
  waitForMatch();

  /* Frozen: a disabled counter keeps its values and takes written ones. */
  RTI[RTIGCTRL] = 0;
  unsigned before = RTI[RTIFRC0];
  for (volatile int i = 0; i < 20000; ++i)
    ;
  puts_(RTI[RTIFRC0] == before ? "frozen\n" : "still running\n");
  RTI[RTIFRC0] = 0x1234;
  RTI[RTIUC0] = 7;
  show("RTIFRC0", RTI[RTIFRC0]);
  show("RTIUC0", RTI[RTIUC0]);
  puts_("done\n");
  return 0;
}
